// The prepared form of a SELECT: each literal the writers write read back as the server's lexer
// reads it, its values taken out into placeholders typed as the server types the literal, the
// rest left in the text; and the texts that cannot be read for certain, which stay text.
#include "pgsql/PSQLPreparedSQL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string HEAD = "SELECT \"id\" FROM \"t\" WHERE \"c\"=";
const std::string TAIL = " ORDER BY \"id\" LIMIT 100";

struct stCase {
    const char* pszLiteral;
    bool bTextColumn;
    bool bBackslashEscapes;
    // The literal's part of the prepared text; null when the text is unfit.
    const char* pszPrepared;
    std::vector<std::string> vValues;
    bool bMayBeRefused;
};

TEST(PSQLPreparedSQLTest, LiteralsBecomePlaceholders) {
    const stCase tabCases[] = {
        // Numbers take the type the server gives the literal: integer, bigint, numeric.
        {"7", false, false, "$1::pg_catalog.int4", {"7"}, false},
        {"-7", false, false, "$1::pg_catalog.int4", {"-7"}, false},
        {"2147483647", false, false, "$1::pg_catalog.int4", {"2147483647"}, false},
        {"-2147483648", false, false, "$1::pg_catalog.int4", {"-2147483648"}, false},
        {"2147483648", false, false, "$1::pg_catalog.int8", {"2147483648"}, false},
        {"-9223372036854775808", false, false, "$1::pg_catalog.int8", {"-9223372036854775808"}, false},
        {"9223372036854775808", false, false, "$1::pg_catalog.numeric", {"9223372036854775808"}, false},
        {"12.50", false, false, "$1::pg_catalog.numeric", {"12.50"}, false},
        {"-0.5", false, false, "$1::pg_catalog.numeric", {"-0.5"}, false},
        {"1.5E-3", false, false, "$1::pg_catalog.numeric", {"1.5E-3"}, false},
        // Casts around a number stay.
        {"CAST(1.5 AS REAL)", false, false, "CAST($1::pg_catalog.numeric AS REAL)", {"1.5"}, false},
        {"(12.50)::money", false, false, "($1::pg_catalog.numeric)::money", {"12.50"}, false},
        // Quoted texts are untyped, as the literal was; the server converts them to a column that
        // holds no text, and may refuse them there.
        {"'abc'", true, false, "$1", {"abc"}, false},
        {"'abc'", false, false, "$1", {"abc"}, true},
        {"''", true, false, "$1", {""}, false},
        {"'O''Brien'", true, false, "$1", {"O'Brien"}, false},
        {"'t'", false, false, "$1", {"t"}, true},
        {"'2024-01-08 10:11:12.345'", false, false, "$1", {"2024-01-08 10:11:12.345"}, true},
        // Backslashes: the escape form always reads them, a plain text only when the server does.
        {"'back\\slash'", true, false, "$1", {"back\\slash"}, false},
        {"E'back\\\\slash'", true, false, "$1", {"back\\slash"}, false},
        {"E'it''s \\\\ both'", true, true, "$1", {"it's \\ both"}, false},
        {"E'it\\'s'", true, false, "$1", {"it's"}, false},
        {"'a\\\\b'", true, true, "$1", {"a\\b"}, false},
        {"'\\x0aff'", false, false, "$1", {"\\x0aff"}, true},
        {"E'\\\\x0aff'", false, true, "$1", {"\\x0aff"}, true},
        // NULL, a pattern's escape clause and a type name's literal are part of the text.
        {"NULL", false, false, "NULL", {}, false},
        {"'Name000%' ESCAPE '\\'", true, false, "$1 ESCAPE '\\'", {"Name000%"}, false},
        {"E'50\\\\%%' ESCAPE E'\\\\'", true, true, "$1 ESCAPE E'\\\\'", {"50\\%%"}, false},
        {"'a%' OR 'b'", true, false, "$1 OR $2", {"a%", "b"}, false},
        {"'2024-01-08 10:00:00.000'::timestamp + interval '1 millisecond'",
         false,
         false,
         "$1::timestamp + interval '1 millisecond'",
         {"2024-01-08 10:00:00.000"},
         true},
        {"DATE '2024-01-08'", false, false, "DATE '2024-01-08'", {}, false},
        // A subtraction is no sign.
        {"(10 -3)", false, false, "($1::pg_catalog.int4 -$2::pg_catalog.int4)", {"10", "3"}, false},
        {"(10-3)", false, false, "($1::pg_catalog.int4-$2::pg_catalog.int4)", {"10", "3"}, false},
        // What the writers never write, or what cannot be read for certain.
        {"'abc", true, false, nullptr, {}, false},
        {"E'\\n'", true, false, nullptr, {}, false},
        {"'a\\nb'", true, true, nullptr, {}, false},
        {"U&'\\0041'", true, false, nullptr, {}, false},
        {"$$abc$$", true, false, nullptr, {}, false},
        {"$1", true, false, nullptr, {}, false},
        {"7 -- comment", false, false, nullptr, {}, false},
        {"7 /* comment */", false, false, nullptr, {}, false},
        {"7abc", false, false, nullptr, {}, false},
        {"1.2.3", false, false, nullptr, {}, false},
    };
    CPSQLPreparedSQL cl;
    for (const stCase& st : tabCases) {
        SCOPED_TRACE(st.pszLiteral);
        const std::string sSQL = HEAD + st.pszLiteral + TAIL;
        const stNALiteralSpan stSpan{HEAD.size(), strlen(st.pszLiteral), st.bTextColumn};
        const bool bFit = cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, st.bBackslashEscapes);
        ASSERT_EQ(bFit, st.pszPrepared != nullptr);
        if (!bFit) continue;
        EXPECT_EQ(cl.sGetText(), HEAD + st.pszPrepared + TAIL);
        std::vector<std::string> vValues(cl.papszGetValues(), cl.papszGetValues() + cl.nGetValueNbr());
        EXPECT_EQ(vValues, st.vValues);
        EXPECT_EQ(cl.bValueMayBeRefused(), st.bMayBeRefused);
    }
}

// Several literals, numbered in their order; the text between them kept; a placeholder never runs
// into a word on either side.
TEST(PSQLPreparedSQLTest, SeveralLiteralsAndTheirNeighbours) {
    const std::string sSQL = "SELECT \"a\" FROM \"t\" WHERE \"a\">=2 AND \"a\"<=20 AND \"n\" LIKE 'x%' ORDER BY \"a\"";
    const size_t nTwo = sSQL.find("2 AND"), nTwenty = sSQL.find("20 AND"), nPattern = sSQL.find("'x%'");
    const stNALiteralSpan tabSpans[] = {{nTwo, 1, false}, {nTwenty, 2, false}, {nPattern, 4, true}};
    CPSQLPreparedSQL cl;
    ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), tabSpans, 3, false));
    EXPECT_EQ(cl.sGetText(),
              "SELECT \"a\" FROM \"t\" WHERE \"a\">=$1::pg_catalog.int4 AND \"a\"<=$2::pg_catalog.int4 AND "
              "\"n\" LIKE $3 ORDER BY \"a\"");
    ASSERT_EQ(cl.nGetValueNbr(), 3);
    EXPECT_STREQ(cl.papszGetValues()[0], "2");
    EXPECT_STREQ(cl.papszGetValues()[1], "20");
    EXPECT_STREQ(cl.papszGetValues()[2], "x%");
    EXPECT_FALSE(cl.bValueMayBeRefused());

    const std::string sGlued = "SELECT (x)7y";
    const stNALiteralSpan stSpan{sGlued.find('7'), 1, false};
    ASSERT_TRUE(cl.bBuild(sGlued.c_str(), sGlued.size(), &stSpan, 1, false));
    EXPECT_EQ(cl.sGetText(), "SELECT (x)$1::pg_catalog.int4 y");
    const std::string sWords = "SELECT a 7 b";
    const stNALiteralSpan stBetween{9, 1, false};
    ASSERT_TRUE(cl.bBuild(sWords.c_str(), sWords.size(), &stBetween, 1, false));
    EXPECT_EQ(cl.sGetText(), "SELECT a $1::pg_catalog.int4 b");
    // A quoted text after a type's name in the text belongs to it; after a key word it is a value.
    const std::string sTyped = "SELECT a WHERE d > DATE '2024-01-08'";
    const stNALiteralSpan stTyped{sTyped.find('\''), 12, false};
    ASSERT_TRUE(cl.bBuild(sTyped.c_str(), sTyped.size(), &stTyped, 1, false));
    EXPECT_EQ(cl.sGetText(), sTyped);
    EXPECT_EQ(cl.nGetValueNbr(), 0);
    const std::string sLike = "SELECT a WHERE n like 'x%'";
    const stNALiteralSpan stLike{sLike.find('\''), 4, true};
    ASSERT_TRUE(cl.bBuild(sLike.c_str(), sLike.size(), &stLike, 1, false));
    EXPECT_EQ(cl.sGetText(), "SELECT a WHERE n like $1");
    const std::string sAfterParen = "SELECT (7)b";
    const stNALiteralSpan stSeven{8, 1, false};
    ASSERT_TRUE(cl.bBuild(sAfterParen.c_str(), sAfterParen.size(), &stSeven, 1, false));
    EXPECT_EQ(cl.sGetText(), "SELECT ($1::pg_catalog.int4)b");
}

// Spans out of order or outside the text are refused, and the form's room serves again.
TEST(PSQLPreparedSQLTest, SpansOutsideTheTextAreRefused) {
    const std::string sSQL = HEAD + "7" + TAIL;
    CPSQLPreparedSQL cl;
    const stNALiteralSpan stOutside{sSQL.size(), 1, false};
    EXPECT_FALSE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stOutside, 1, false));
    const stNALiteralSpan tabBackwards[] = {{HEAD.size(), 1, false}, {2, 1, false}};
    EXPECT_FALSE(cl.bBuild(sSQL.c_str(), sSQL.size(), tabBackwards, 2, false));
    const stNALiteralSpan stSpan{HEAD.size(), 1, false};
    ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false));
    EXPECT_EQ(cl.nGetValueNbr(), 1);
    ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), nullptr, 0, false));
    EXPECT_EQ(cl.nGetValueNbr(), 0);
    EXPECT_EQ(cl.sGetText(), sSQL);
}

// One form serves text after text, as a statement's seeks of one shape do: whatever came before,
// each text gives what a form that never saw another one gives it (a text of the same shape takes
// only its new values; any other change, a value of another type or kind included, is built anew).
TEST(PSQLPreparedSQLTest, EachTextGivesWhatAFreshFormGives) {
    struct stText {
        std::string sSQL;
        std::vector<stNALiteralSpan> vSpans;
        bool bBackslashEscapes;
    };
    auto stOne = [](const char* pszLiteral, bool bTextColumn = false, const std::string& sTail = TAIL,
                    bool bBackslashEscapes = false) {
        return stText{HEAD + pszLiteral + sTail, {{HEAD.size(), strlen(pszLiteral), bTextColumn}}, bBackslashEscapes};
    };
    const std::string sTwo = "SELECT \"a\" FROM \"t\" WHERE \"a\">=";
    auto stPair = [&](const char* pszFirst, const char* pszSecond) {
        const std::string sSQL = sTwo + pszFirst + " AND \"n\"=" + pszSecond + TAIL;
        return stText{
            sSQL,
            {{sTwo.size(), strlen(pszFirst), false}, {sTwo.size() + strlen(pszFirst) + 9, strlen(pszSecond), true}},
            false};
    };
    const std::vector<std::vector<stText>> tabSequences = {
        // The value alone changes, its length and its type kept or not.
        {stOne("7"), stOne("123456"), stOne("2147483647"), stOne("2147483648"), stOne("99"),
         stOne("123456789012345678"), stOne("1234567890123456789"), stOne("5")},
        // Digits turned into another kind of literal, and back.
        {stOne("7"), stOne("-7"), stOne("7"), stOne("7.5"), stOne("7"), stOne("NULL"), stOne("8"), stOne("'8'"),
         stOne("9")},
        // Quoted texts, plain and not; the column's kind changes what the server may refuse.
        {stOne("'abc'", true), stOne("'abd'", true), stOne("''", true), stOne("'a''b'", true), stOne("'ab'", true),
         stOne("'ab'", false), stOne("'a\\\\b'", true, TAIL, true), stOne("'a\\\\b'", true, TAIL, false),
         stOne("E'x'", true), stOne("'y'", true)},
        // The text around the value changes.
        {stOne("7"), stOne("7", false, " ORDER BY \"id\" LIMIT 1000"), stOne("8", false, " ORDER BY \"id\" LIMIT 100"),
         stOne("8", false, "x"), stText{"SELECT 8", {{7, 1, false}}, false}},
        // A type name's literal is no value of its own, however often it comes.
        {stOne("DATE '2024-01-08'"), stOne("DATE '2024-01-09'"),
         stText{"SELECT a WHERE d > DATE '2024-01-08'", {{24, 12, false}}, false},
         stText{"SELECT a WHERE d > DATE '2024-01-09'", {{24, 12, false}}, false},
         stText{"SELECT a WHERE d > '2024-01-09'", {{19, 12, false}}, false}},
        // Several values; their number changes.
        {stPair("2", "'x'"), stPair("30", "'yz'"), stPair("30", "NULL"), stPair("4", "'w'"), stOne("4"),
         stPair("5", "'v'")},
        // Two shapes in turn (a seek that finds nothing goes on past its value), then a third.
        {stOne("7"), stOne("7", false, " AND x ORDER BY 1"), stOne("8"), stOne("9", false, " AND x ORDER BY 1"),
         stOne("'8'", true), stOne("10", false, " AND x ORDER BY 1"), stOne("11"), stOne("'12'", true),
         stOne("2147483648"), stOne("13", false, " AND x ORDER BY 1"), stOne("'12'", true)},
        // A text the form refuses, then the shape of before.
        {stOne("7"), stOne("'abc"), stOne("8"), stOne("7abc"), stOne("9")},
    };
    for (size_t nSequence = 0; nSequence < tabSequences.size(); nSequence++) {
        CPSQLPreparedSQL clKept;
        for (const stText& st : tabSequences[nSequence]) {
            SCOPED_TRACE(std::to_string(nSequence) + ": " + st.sSQL);
            CPSQLPreparedSQL clFresh;
            const bool bFresh = clFresh.bBuild(st.sSQL.c_str(), st.sSQL.size(), st.vSpans.data(), st.vSpans.size(),
                                               st.bBackslashEscapes);
            const bool bKept = clKept.bBuild(st.sSQL.c_str(), st.sSQL.size(), st.vSpans.data(), st.vSpans.size(),
                                             st.bBackslashEscapes);
            ASSERT_EQ(bKept, bFresh);
            if (!bFresh) continue;
            EXPECT_EQ(clKept.sGetText(), clFresh.sGetText());
            ASSERT_EQ(clKept.nGetValueNbr(), clFresh.nGetValueNbr());
            for (int i = 0; i < clFresh.nGetValueNbr(); i++)
                EXPECT_STREQ(clKept.papszGetValues()[i], clFresh.papszGetValues()[i]);
            EXPECT_EQ(clKept.bValueMayBeRefused(), clFresh.bValueMayBeRefused());
        }
    }
    // The values are the ones the texts hold, not the ones of the first text of the shape.
    CPSQLPreparedSQL cl;
    for (const char* psz : {"41", "4000000000", "42"}) {
        const std::string sSQL = HEAD + psz + TAIL;
        const stNALiteralSpan stSpan{HEAD.size(), strlen(psz), false};
        ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false));
        ASSERT_EQ(cl.nGetValueNbr(), 1);
        EXPECT_STREQ(cl.papszGetValues()[0], psz);
        EXPECT_EQ(cl.sGetText(), HEAD + (strlen(psz) > 9 ? "$1::pg_catalog.int8" : "$1::pg_catalog.int4") + TAIL);
    }
}

// A form whose one value is digits runs again with another integer: the text it gives, and the
// prepared text it names, are what a fresh form of that text gives, or it refuses (another type,
// a sign, too many digits, a form no longer kept); only digits forms are offered.
TEST(PSQLPreparedSQLTest, IntegerFormsGiveWhatAFreshFormGives) {
    const int64_t tabValues[] = {0,          7,           2147483647,         2147483648LL,         -1, 4000000000LL,
                                 1000000000, 99999999999, 999999999999999999, 1000000000000000000LL};
    const char* tabLiterals[] = {"7", "2147483648", "123456789012345678"};
    for (const char* pszLiteral : tabLiterals) {
        SCOPED_TRACE(pszLiteral);
        const std::string sSQL = HEAD + pszLiteral + TAIL;
        const stNALiteralSpan stSpan{HEAD.size(), strlen(pszLiteral), false, 2};
        CPSQLPreparedSQL cl;
        ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false));
        const uint64_t nForm = cl.nGetIntegerForm();
        ASSERT_NE(nForm, 0u);
        // One text kept from run to run takes each integer in place of the one before; the first,
        // of no form, is written whole.
        std::string sHeld = "a text of another form";
        uint64_t nHeldForm = 0;
        for (int64_t llValue : tabValues) {
            SCOPED_TRACE(llValue);
            const std::string sDigits = std::to_string(llValue);
            const std::string sExpected = HEAD + sDigits + TAIL;
            const stNALiteralSpan stFreshSpan{HEAD.size(), sDigits.size(), false};
            CPSQLPreparedSQL clFresh;
            ASSERT_TRUE(clFresh.bBuild(sExpected.c_str(), sExpected.size(), &stFreshSpan, 1, false));
            const bool bSameForm = clFresh.sGetText() == cl.sGetText() && clFresh.nGetIntegerForm() != 0;
            std::string sGiven;
            stNALiteralSpan stGiven{};
            const std::string* psText = nullptr;
            ASSERT_EQ(cl.bTextWithInteger(nForm, llValue, &sGiven, &stGiven, &psText), bSameForm);
            // The answer remembered from the value before, of the same form, is this one's.
            const std::string* psFit = nullptr;
            ASSERT_EQ(cl.bIntegerFormText(nForm, llValue, &psFit), bSameForm);
            if (bSameForm) {
                EXPECT_EQ(psFit, psText);
            }
            stNALiteralSpan stHeld{};
            const std::string* psHeldText = nullptr;
            ASSERT_EQ(cl.bTextWithInteger(nForm, llValue, &sHeld, &stHeld, &psHeldText, &nHeldForm), bSameForm);
            EXPECT_EQ(nHeldForm, bSameForm ? nForm : 0u);
            if (!bSameForm) continue;
            EXPECT_EQ(sHeld, sExpected);
            EXPECT_EQ(stHeld.nAt, HEAD.size());
            EXPECT_EQ(stHeld.nLength, sDigits.size());
            EXPECT_EQ(sGiven, sExpected);
            EXPECT_EQ(*psText, clFresh.sGetText());
            EXPECT_EQ(stGiven.nAt, HEAD.size());
            EXPECT_EQ(stGiven.nLength, sDigits.size());
            EXPECT_EQ(stGiven.nRowField, 2);
            EXPECT_STREQ(clFresh.papszGetValues()[0], sDigits.c_str());
        }
        // The values taken stay the latest text's.
        EXPECT_STREQ(cl.papszGetValues()[0], pszLiteral);
    }
    // Forms of other values are none; a form goes once two others were built after it.
    const struct {
        const char* pszLiteral;
        bool bTextColumn;
    } tabOthers[] = {{"'7'", true}, {"-7", false}, {"7.5", false}, {"NULL", false}, {"1234567890123456789", false}};
    for (const auto& st : tabOthers) {
        const std::string sSQL = HEAD + st.pszLiteral + TAIL;
        const stNALiteralSpan stSpan{HEAD.size(), strlen(st.pszLiteral), st.bTextColumn};
        CPSQLPreparedSQL cl;
        ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false)) << sSQL;
        EXPECT_EQ(cl.nGetIntegerForm(), 0u) << sSQL;
    }
    const std::string sBackslash = "SELECT \"a\\b\" FROM \"t\" WHERE \"c\"=7" + TAIL;
    const stNALiteralSpan stBackslashSpan{sBackslash.size() - TAIL.size() - 1, 1, false};
    CPSQLPreparedSQL clBackslash;
    ASSERT_TRUE(clBackslash.bBuild(sBackslash.c_str(), sBackslash.size(), &stBackslashSpan, 1, false));
    EXPECT_EQ(clBackslash.nGetIntegerForm(), 0u);

    CPSQLPreparedSQL cl;
    std::vector<uint64_t> vForms;
    for (const std::string& sTail : {TAIL, std::string(" ORDER BY 1"), std::string(" ORDER BY 2"), TAIL}) {
        const std::string sSQL = HEAD + "5" + sTail;
        const stNALiteralSpan stSpan{HEAD.size(), 1, false};
        ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false));
        vForms.push_back(cl.nGetIntegerForm());
    }
    std::string sGiven;
    stNALiteralSpan stGiven{};
    const std::string* psText = nullptr;
    EXPECT_FALSE(cl.bTextWithInteger(vForms[0], 6, &sGiven, &stGiven, &psText));
    EXPECT_FALSE(cl.bTextWithInteger(vForms[1], 6, &sGiven, &stGiven, &psText));
    ASSERT_TRUE(cl.bTextWithInteger(vForms[2], 6, &sGiven, &stGiven, &psText));
    EXPECT_EQ(sGiven, HEAD + "6 ORDER BY 2");
    // The last text, built afresh, is a form of its own, never one given before.
    EXPECT_NE(vForms[3], vForms[0]);
    EXPECT_TRUE(cl.bTextWithInteger(vForms[3], 6, &sGiven, &stGiven, &psText));
    EXPECT_FALSE(cl.bTextWithInteger(0, 6, &sGiven, &stGiven, &psText));
    // A text held of one form, asked of the other: written whole.
    uint64_t nHeldForm = 0;
    ASSERT_TRUE(cl.bTextWithInteger(vForms[2], 61, &sGiven, &stGiven, &psText, &nHeldForm));
    EXPECT_EQ(sGiven, HEAD + "61 ORDER BY 2");
    ASSERT_TRUE(cl.bTextWithInteger(vForms[3], 7, &sGiven, &stGiven, &psText, &nHeldForm));
    EXPECT_EQ(sGiven, HEAD + "7" + TAIL);
    EXPECT_EQ(nHeldForm, vForms[3]);
    ASSERT_TRUE(cl.bTextWithInteger(vForms[2], 612, &sGiven, &stGiven, &psText, &nHeldForm));
    EXPECT_EQ(sGiven, HEAD + "612 ORDER BY 2");
}

// The fit of an integer form is remembered while the form stands: asked again after other texts
// were built, a form built over answers no more, and one still kept answers as before.
TEST(PSQLPreparedSQLTest, IntegerFormFitGoesWithItsForm) {
    CPSQLPreparedSQL cl;
    std::vector<uint64_t> vForms;
    const std::string* psText = nullptr;
    auto Build = [&](const std::string& sTail) {
        const std::string sSQL = HEAD + "5" + sTail;
        const stNALiteralSpan stSpan{HEAD.size(), 1, false};
        ASSERT_TRUE(cl.bBuild(sSQL.c_str(), sSQL.size(), &stSpan, 1, false));
        vForms.push_back(cl.nGetIntegerForm());
    };
    Build(TAIL);
    const std::string sFirst = cl.sGetText();
    Build(" ORDER BY 1");
    // The older form, still kept, asked after the newer one was built.
    ASSERT_TRUE(cl.bIntegerFormText(vForms[1], 6, &psText));
    EXPECT_EQ(*psText, cl.sGetText());
    ASSERT_TRUE(cl.bIntegerFormText(vForms[0], 6, &psText));
    EXPECT_EQ(*psText, sFirst);
    ASSERT_TRUE(cl.bIntegerFormText(vForms[0], 7, &psText));
    EXPECT_EQ(*psText, sFirst);
    // Built over by the third text: it answers no more, with any integer.
    Build(" ORDER BY 2");
    EXPECT_FALSE(cl.bIntegerFormText(vForms[0], 7, &psText));
    EXPECT_FALSE(cl.bIntegerFormText(vForms[0], 8, &psText));
    ASSERT_TRUE(cl.bIntegerFormText(vForms[1], 8, &psText));
    ASSERT_TRUE(cl.bIntegerFormText(vForms[2], 8, &psText));
    EXPECT_EQ(*psText, cl.sGetText());
    // Another cast, a sign, too many digits: refused, as bTextWithInteger refuses them.
    EXPECT_FALSE(cl.bIntegerFormText(vForms[2], 2147483648LL, &psText));
    EXPECT_FALSE(cl.bIntegerFormText(vForms[2], -6, &psText));
    EXPECT_TRUE(cl.bIntegerFormText(vForms[2], 2147483647LL, &psText));
    EXPECT_FALSE(cl.bIntegerFormText(0, 6, &psText));
}

// A seek's equal SELECT and the one past its value become one; any other shape stays apart: a
// clause the UNION cannot take (an offset, a lock), parts that differ, an order by what is no
// column of the list, key words within names or texts taken for the clauses.
TEST(PSQLPreparedSQLTest, SeekPairTextOnlyOfTwoSelectsOfOneShape) {
    const std::string sList = R"(SELECT "id","name" FROM "t" WHERE )";
    struct stCase {
        const char* pszName;
        std::string sEqual, sAfter;
        const char* pszPair;  // null: no pair
    } astCases[] = {
        {"key", sList + R"("id"=$1::pg_catalog.int4 ORDER BY "id" LIMIT 20)",
         sList + R"("id">$1::pg_catalog.int4 ORDER BY "id" LIMIT 20)",
         R"((SELECT "id","name",0 FROM "t" WHERE "id"=$1::pg_catalog.int4 ORDER BY "id" LIMIT 20) UNION ALL )"
         R"((SELECT "id","name",1 FROM "t" WHERE ("id">$1::pg_catalog.int4) AND NOT EXISTS (SELECT 1 FROM "t" )"
         R"(WHERE "id"=$1::pg_catalog.int4) ORDER BY "id" LIMIT 20) ORDER BY "id" LIMIT 20)"},
        {"backward, names with key words and parentheses",
         R"(SELECT "a FROM b","x(" FROM "t WHERE u" WHERE "a FROM b"=$1::pg_catalog.int4 OR "x("='ORDER BY ' )"
         R"(ORDER BY "a FROM b" DESC,"x(" COLLATE "C" NULLS LAST LIMIT 5)",
         R"(SELECT "a FROM b","x(" FROM "t WHERE u" WHERE "a FROM b"<$1::pg_catalog.int4 )"
         R"(ORDER BY "a FROM b" DESC,"x(" COLLATE "C" NULLS LAST LIMIT 5)",
         R"((SELECT "a FROM b","x(",0 FROM "t WHERE u" WHERE "a FROM b"=$1::pg_catalog.int4 OR "x("='ORDER BY ' )"
         R"(ORDER BY "a FROM b" DESC,"x(" COLLATE "C" NULLS LAST LIMIT 5) UNION ALL (SELECT "a FROM b","x(",1 FROM )"
         R"("t WHERE u" WHERE ("a FROM b"<$1::pg_catalog.int4) AND NOT EXISTS (SELECT 1 FROM "t WHERE u" WHERE )"
         R"("a FROM b"=$1::pg_catalog.int4 OR "x("='ORDER BY ') ORDER BY "a FROM b" DESC,"x(" COLLATE "C" NULLS )"
         R"(LAST LIMIT 5) ORDER BY "a FROM b" DESC,"x(" COLLATE "C" NULLS LAST LIMIT 5)"},
        {"limits differ", sList + R"("id"=$1 ORDER BY "id" LIMIT 20)", sList + R"("id">$1 ORDER BY "id" LIMIT 19)",
         nullptr},
        {"orders differ", sList + R"("id"=$1 ORDER BY "id" LIMIT 20)", sList + R"("id">$1 ORDER BY "id" DESC LIMIT 20)",
         nullptr},
        {"lists differ", sList + R"("id"=$1 ORDER BY "id" LIMIT 20)",
         R"(SELECT "id" FROM "t" WHERE "id">$1 ORDER BY "id" LIMIT 20)", nullptr},
        {"an offset", sList + R"("id"=$1 ORDER BY "id" LIMIT 20 OFFSET 3)",
         sList + R"("id">$1 ORDER BY "id" LIMIT 20 OFFSET 3)", nullptr},
        {"a lock", sList + R"("id"=$1 ORDER BY "id" LIMIT 20 FOR UPDATE)",
         sList + R"("id">$1 ORDER BY "id" LIMIT 20 FOR UPDATE)", nullptr},
        {"no limit", sList + R"("id"=$1 ORDER BY "id")", sList + R"("id">$1 ORDER BY "id")", nullptr},
        {"ordered by a column out of the list", sList + R"("id"=$1 ORDER BY "id",tableoid LIMIT 20)",
         sList + R"("id">$1 ORDER BY "id",tableoid LIMIT 20)", nullptr},
        {"ordered by an expression", sList + R"("id"=$1 ORDER BY lower("name") LIMIT 20)",
         sList + R"("id">$1 ORDER BY lower("name") LIMIT 20)", nullptr},
        {"a name that does not end", sList + R"("id"=$1 ORDER BY "id LIMIT 20)",
         sList + R"("id">$1 ORDER BY "id LIMIT 20)", nullptr},
        {"a backslash", sList + R"("name"=E'\'' ORDER BY "id" LIMIT 20)",
         sList + R"("name">E'\'' ORDER BY "id" LIMIT 20)", nullptr},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        std::string sPair = "left as it was";
        const bool bPair = CPSQLPreparedSQL::s_bSeekPairText(st.sEqual, st.sAfter, &sPair);
        if (st.pszPair == nullptr) {
            EXPECT_FALSE(bPair) << sPair;
        } else {
            EXPECT_TRUE(bPair);
            EXPECT_EQ(sPair, st.pszPair);
        }
    }
}

}  // namespace
