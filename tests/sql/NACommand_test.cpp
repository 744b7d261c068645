// The command builder's text and parameters: formatted SQL from text and values (each text also
// run through EXPLAIN on the test server), edits that move the parameters with the text, a failed
// formatting that leaves nothing behind, file values, commands added to commands, query kinds and
// value classes, the dump, and the order of the command's virtual operations.
#include "native/sql/NACommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "native/driver/NADriver.h"
#include "native/model/NAConvertVariant.h"
#include "native/sql/SQLParserInfo.h"
#include "support/PgText.h"
#include "tests/host/TempDir.h"
#include "tests/sql/CommandTestSupport.h"
#include "tests/sql/PgFixtureTables.h"

namespace {

using sqltest::CommandTest;
using sqltest::P;
using sqltest::stNarrow;
using sqltest::stNull;
using sqltest::stPiece;
using sqltest::T;

class NACommandTest : public CommandTest {};

// One row of the formatting table: the pieces alternate text made by T and values made by P, and
// pclBuild turns them into a command whose formatted wide text must equal pszExpected; pszName
// labels any failure.
struct FormatCase {
    const char* pszName;
    std::vector<stPiece> tabPieces;
    const wchar_t* pszExpected;
};

// Values become literals between the pieces of text; a blank goes before a piece of text that meets
// a literal without one, never before a literal.
const std::vector<FormatCase>& tabFormatCases() {
    // Static, so the table is built once and shared by FormattedSQLFromTextAndValues and
    // FormattedSQLRunsOnTheServer. Example of the blank rule: "(x=", 5, ")" gives "(x=5 )",
    // because ")" meets the literal without a blank, while " AND c=1" already starts with one and
    // gets none. Quotes inside a text value are doubled ("O'Br\ien" becomes 'O''Br\ien', the
    // backslash left alone), so even "x' OR '1'='1" stays a single quoted literal.
    static const std::vector<FormatCase> s_tab = {
        {"no parameter", {T(L"SELECT a FROM t")}, L"SELECT a FROM t"},
        {"blank before the text after a literal",
         {T(L"SELECT a FROM t WHERE (x="), P(5), T(L")")},
         L"SELECT a FROM t WHERE (x=5 )"},
        {"parameter at the end", {T(L"SELECT a FROM t WHERE x="), P(5)}, L"SELECT a FROM t WHERE x=5"},
        {"no second blank",
         {T(L"SELECT a FROM t WHERE x = "), P(5), T(L" AND c=1")},
         L"SELECT a FROM t WHERE x = 5 AND c=1"},
        {"values of an INSERT",
         {T(L"INSERT INTO t (a,b) VALUES ( "), P(7), T(L", "), P(std::wstring(L"O'Br\\ien")), T(L" )")},
         L"INSERT INTO t (a,b) VALUES ( 7 , 'O''Br\\ien' )"},
        {"a hostile text stays one literal",
         {T(L"SELECT a FROM t WHERE b="), P(std::wstring(L"x' OR '1'='1"))},
         L"SELECT a FROM t WHERE b='x'' OR ''1''=''1'"},
        {"parameters side by side",
         {T(L"SELECT a FROM t WHERE x IN ("), P(1), T(L","), P(2), T(L")")},
         L"SELECT a FROM t WHERE x IN (1 ,2 )"},
        {"NULL", {T(L"UPDATE t SET b = "), P(stNull{}), T(L" WHERE a="), P(3)}, L"UPDATE t SET b = NULL WHERE a=3"},
        {"8-bit text of the host's code page",
         {T(L"SELECT a FROM t WHERE b="), P(stNarrow{"caf\xE9"})},
         L"SELECT a FROM t WHERE b='caf\u00E9'"},
    };
    return s_tab;
}

// Each row gets a fresh command on the fixture's connection and is checked in both forms: the wide
// text through sFormat and the 8-bit text handed out by pszGetFormatedSQLA.
TEST_F(NACommandTest, FormattedSQLFromTextAndValues) {
    for (const FormatCase& c : tabFormatCases()) {
        CNACommand* pcl = pclBuild(pclConnection(), c.tabPieces);
        EXPECT_EQ(sFormat(pcl), c.pszExpected) << c.pszName;
        // The 8-bit form is the server's UTF-8.
        const char* pszA = pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE);
        ASSERT_NE(pszA, nullptr) << c.pszName;
        EXPECT_EQ(std::string(pszA), pgtest::sUTF8(c.pszExpected)) << c.pszName;
    }
}

// The text goes to the server in 8 bits and is written in them: a value of megabytes is held there
// once, with no wide copy of the whole text (four times its size), and a text that long, once
// sent, is released and made again alike when asked again. A host query kept as written stays
// wide, since it is edited at places counted in wide characters.
TEST_F(NACommandTest, TheTextOfALargeValueIsHeldInEightBitsAndReleasedOnceSent) {
    // The chunk mixes a quote with characters of two, three and four UTF-8 bytes and is repeated
    // until the value holds at least 2u<<20 (2,097,152) wide characters, so quote doubling and
    // multi-byte encoding both run across megabytes.
    std::wstring sValue;
    while (sValue.size() < (2u << 20)) sValue += L"abc'd \u00e9\u20ac\U0001F600 xyz";
    CNACommand* pcl = pclBuild(pclConnection(), {T(L"INSERT INTO t (b) VALUES ("), P(sValue), T(L")")});
    std::wstring sLiteral;
    // Builds the expected literal by the same rule the formatter follows: every quote doubled,
    // every other character kept.
    for (wchar_t c : sValue) sLiteral += c == L'\'' ? L"''" : std::wstring(1, c);
    const std::wstring sExpected = L"INSERT INTO t (b) VALUES ('" + sLiteral + L"' )";
    CTStringConcatAW* pclSQL = pcl->pclGetFormatedSQL(CNACommand::PARAMTYPECONV_NONE);
    ASSERT_NE(pclSQL, nullptr);
    // The formatted text is held in 8-bit mode, not wide; this is the point of the first half of
    // the test.
    EXPECT_FALSE(pclSQL->bModeWide());
    const char* pszA = pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE);
    ASSERT_NE(pszA, nullptr);
    const std::string sSent(pszA);
    EXPECT_EQ(sSent, pgtest::sUTF8(sExpected));

    // pclSQL still points at the same text object after the release, and its length drops to 0:
    // the content is freed while the object stays with the command.
    pcl->ReleaseLongFormatedSQL();
    EXPECT_EQ(pclSQL->nGetLongueur(), 0u);
    // Asked again after the release, the command rebuilds the text, and it must match the bytes
    // sent before and the wide form as well.
    pszA = pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE);
    ASSERT_NE(pszA, nullptr);
    EXPECT_EQ(std::string(pszA), sSent);
    EXPECT_EQ(sFormat(pcl), sExpected);

    // A short text is kept as it is.
    CNACommand* pclShort = pclBuild(pclConnection(), {T(L"SELECT a FROM t WHERE x="), P(5)});
    const char* pszShort = pclShort->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE);
    pclShort->ReleaseLongFormatedSQL();
    // The same pointer comes back, so the release left this short text in place rather than
    // rebuilding it.
    EXPECT_EQ(pclShort->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE), pszShort);

    // With the parsed-query flag set and the formatted text dropped, the rebuilt text is wide, as
    // the comment above the test says for a host query kept as written.
    pcl->SetParsedQuery(1);
    pcl->ResetFormatedSQL();
    ASSERT_NE(pcl->pclGetFormatedSQL(CNACommand::PARAMTYPECONV_NONE), nullptr);
    EXPECT_TRUE(pcl->pclGetFormatedSQL(CNACommand::PARAMTYPECONV_NONE)->bModeWide());
}

// Every table row is sent to the fixture server's EXPLAIN. An empty string from sExplain counts as
// success; any other text fails the row and is reported with its name.
TEST_F(NACommandTest, FormattedSQLRunsOnTheServer) {
    KX_PG_FIXTURE_SESSION(clPg);
    for (const FormatCase& c : tabFormatCases())
        EXPECT_EQ(clPg.sExplain(sFormat(pclBuild(pclConnection(), c.tabPieces))), "") << c.pszName;
}

// Row limit and offset are appended after the formatted text, as in " LIMIT 10 OFFSET 20"; a fresh
// command formats to an empty string.
TEST_F(NACommandTest, FreshAndResetCommandsAreEmpty) {
    CNACommand* pcl = pclCommand();
    EXPECT_TRUE(pcl->bIsEmpty());
    EXPECT_EQ(sFormat(pcl), L"");
    pcl->bComplete(L"SELECT a FROM t WHERE x=");
    AddParameter(pcl, 5);
    pcl->SetRowLimit(10);
    pcl->SetRowOffset(20);
    EXPECT_FALSE(pcl->bIsEmpty());
    EXPECT_EQ(sFormat(pcl), L"SELECT a FROM t WHERE x=5 LIMIT 10 OFFSET 20");

    // Keeping the parameters: they stay for a text written anew.
    pcl->ResetCommand(1);
    EXPECT_TRUE(pcl->bIsEmpty());
    EXPECT_EQ(pcl->nGetParameterNbr(), 1);
    EXPECT_EQ(pcl->llGetRowLimit(), -1);
    EXPECT_EQ(pcl->llGetRowOffset(), -1);
    pcl->bComplete(L"SELECT a FROM t WHERE x=");
    EXPECT_EQ(sFormat(pcl), L"SELECT a FROM t WHERE x=5");

    // ResetCommand(0) drops the parameters as well, and the count goes from 1 to 0.
    pcl->ResetCommand(0);
    EXPECT_TRUE(pcl->bIsEmpty());
    EXPECT_EQ(pcl->nGetParameterNbr(), 0);
    EXPECT_EQ(sFormat(pcl), L"");
}

// Records the reference counts first, so the test can show what the command takes and later gives
// back.
TEST_F(NACommandTest, TheDriverMakesCommands) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    const unsigned nErrorRefs = m_pclError->nGetRef(), nCnxRefs = pclCnx->nGetRef();
    // The driver singleton must exist before any command can be allocated through it.
    ASSERT_NE(CNADriver::s_pclDriver, nullptr);
    CNACommand* pcl = CNADriver::s_pclDriver->pclAllocCommand(m_pclError, pclCnx);
    ASSERT_NE(pcl, nullptr);
    // Nobody holds it yet; it holds its error object and connection.
    EXPECT_EQ(pcl->nGetRef(), 0u);
    EXPECT_EQ(pcl->pclGetConnectionNoRef(), pclCnx);
    EXPECT_EQ(m_pclError->nGetRef(), nErrorRefs + 1);
    EXPECT_EQ(pclCnx->nGetRef(), nCnxRefs + 1);
    // The defaults of a driver-made command: column mode 3, and a row limit of -1, which no LIMIT
    // clause is written for in the other tests.
    EXPECT_EQ(pcl->nGetColumnMode(), 3u);
    EXPECT_EQ(pcl->llGetRowLimit(), -1);
    pcl->AddRef();
    // Bringing the count from 1 back to 0 gives back both references, seen in the error and
    // connection counts returning to the values recorded at the start.
    pcl->nRelease();
    EXPECT_EQ(m_pclError->nGetRef(), nErrorRefs);
    EXPECT_EQ(pclCnx->nGetRef(), nCnxRefs);
}

TEST_F(NACommandTest, TextAppendsOfTheirOwn) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    CNACommand* pcl = pclBuild(pclCnx, {T(L"INSERT INTO t (a) VALUES ( "), P(1), T(L" )")});
    // bAddReturning appends " RETURNING " plus the given text after the formatted values.
    EXPECT_TRUE(pcl->bAddReturning(L"\"a\""));
    EXPECT_EQ(sFormat(pcl), L"INSERT INTO t (a) VALUES ( 1 ) RETURNING \"a\"");

    CNACommand* pclNumber = pclCommand(pclCnx);
    pclNumber->bComplete(L"SELECT a FROM t WHERE x=");
    // bCompleteWithNumber writes the number straight into the original SQL text instead of adding
    // a parameter, so pszGetOriginalSQL already shows -12.
    EXPECT_TRUE(pclNumber->bCompleteWithNumber(-12));
    EXPECT_STREQ(pclNumber->pszGetOriginalSQL(), L"SELECT a FROM t WHERE x=-12");
    // n characters only.
    pclNumber->bComplete(L" AND c=1 trailing", 8);
    EXPECT_STREQ(pclNumber->pszGetOriginalSQL(), L"SELECT a FROM t WHERE x=-12 AND c=1");

    // The record-lock hint only when the connection has one.
    CNACommand* pclLock = pclCommand(pclCnx);
    pclLock->bComplete(L"SELECT a FROM t");
    // With no lock hint on the connection, bAddRecordLock still reports success but leaves the
    // text as it was.
    EXPECT_TRUE(pclLock->bAddRecordLock());
    EXPECT_STREQ(pclLock->pszGetOriginalSQL(), L"SELECT a FROM t");
    pclCnx->SetNoLockHint(L"FOR UPDATE");
    EXPECT_TRUE(pclLock->bAddRecordLock());
    EXPECT_STREQ(pclLock->pszGetOriginalSQL(), L"SELECT a FROM t FOR UPDATE");

    CNACommand* pclInternal = pclCommand(pclCnx);
    pclInternal->SetColumnMode(1);
    // Setting an internal query puts the column mode back from 1 to 3.
    EXPECT_TRUE(pclInternal->bSetInternalQuery(L"SELECT 1"));
    EXPECT_EQ(pclInternal->nGetColumnMode(), 3u);
}

// Each case applies one edit to "SELECT a FROM t WHERE x=" 5 " AND c=" 6 and checks where the
// parameters end up and what text they format to. bValidSQL says whether that text is also sent to
// EXPLAIN.
TEST_F(NACommandTest, EditsMoveTheParametersWithTheText) {
    // "SELECT a FROM t WHERE x=" holds 24 characters, " AND c=" 7 more.
    struct Case {
        const char* pszName;
        std::function<void(CNACommand*)> Edit;
        std::vector<unsigned long> tabPositions;
        const wchar_t* pszExpected;
        bool bValidSQL;
    };
    // Worked positions: inserting 9 characters at 7 shifts both to 33 and 40; inserting at exactly
    // 24 moves that parameter as well (25, 32); inserting 7 characters at 25 leaves 24 alone and
    // moves 31 to 38; replacing 5 characters by 9 at 16 adds 4 (28, 35).
    const Case tab[] = {
        {"insert before both",
         [](CNACommand* p) { p->Insert(7, L"DISTINCT "); },
         {33, 40},
         L"SELECT DISTINCT a FROM t WHERE x=5 AND c=6",
         true},
        {"insert at a parameter moves it",
         [](CNACommand* p) { p->Insert(24, L"-"); },
         {25, 32},
         L"SELECT a FROM t WHERE x=-5 AND c=6",
         true},
        {"insert between",
         [](CNACommand* p) { p->Insert(25, L"OR c=1 "); },
         {24, 38},
         L"SELECT a FROM t WHERE x=5 OR c=1 AND c=6",
         true},
        {"replace by a longer text",
         [](CNACommand* p) { p->Replace(16, 5, L"WHERE NOT"); },
         {28, 35},
         L"SELECT a FROM t WHERE NOT x=5 AND c=6",
         true},
        {"replace by a shorter text",
         [](CNACommand* p) { p->Replace(9, 6, L"FROM t"); },
         {24, 31},
         L"SELECT a FROM t WHERE x=5 AND c=6",
         true},
        {"a cut at a parameter drops it",
         [](CNACommand* p) { p->Tronque(31); },
         {24},
         L"SELECT a FROM t WHERE x=5 AND c=",
         false},
        {"a cut before both", [](CNACommand* p) { p->Tronque(15); }, {}, L"SELECT a FROM t", true},
        {"offset from a place",
         [](CNACommand* p) { p->_OffsetParameter(25, -3); },
         {24, 28},
         L"SELECT a FROM t WHERE x=5 AND6 c=",
         false},
        {"never in front of the place",
         [](CNACommand* p) { p->_OffsetParameter(25, -20); },
         {24, 25},
         L"SELECT a FROM t WHERE x=5 6 AND c=",
         false},
    };
    // The fixture session may be null, in which case the EXPLAIN checks below are skipped and only
    // the positions and text are compared.
    const std::unique_ptr<pgtest::CPgSession> pclPg = sqltest::pclFixtureSession();
    for (const Case& c : tab) {
        CNACommand* pcl = pclBuild(pclConnection(), {T(L"SELECT a FROM t WHERE x="), P(5), T(L" AND c="), P(6)});
        // Guards the starting positions every case's arithmetic depends on: 24 and 24 + 7 = 31.
        ASSERT_EQ(tabPositions(pcl), (std::vector<unsigned long>{24, 31}));
        c.Edit(pcl);
        EXPECT_EQ(tabPositions(pcl), c.tabPositions) << c.pszName;
        const std::wstring sFormatted = sFormat(pcl);
        EXPECT_EQ(sFormatted, c.pszExpected) << c.pszName;
        if (pclPg != nullptr && c.bValidSQL) {
            EXPECT_EQ(pclPg->sExplain(sFormatted), "") << c.pszName;
        }
    }
}

// Commands formatted one after the other through one kept skeleton, as a statement sends its seeks:
// each gives its whole text, its own value, row limit and offset in it, whether the skeleton serves
// it (the same text, another value, two texts in turn) or not (another text, limit or offset, two
// values, a TOP, a LIMIT 0 of the text's own); and the command still gives that whole text when
// asked afterwards.
TEST_F(NACommandTest, SkeletonOfOneValueGivesEachWholeText) {
    // Shared head for most steps, so that consecutive steps differ only in the value, the tail,
    // the limit or the offset.
    const std::wstring sById = L"SELECT a FROM t WHERE x=";
    const struct {
        const char* pszName;
        std::vector<stPiece> tabPieces;
        int64_t llLimit, llOffset;
        const wchar_t* pszExpected;
    } tabSteps[] = {
        {"first", {T(sById), P(5), T(L" ORDER BY x")}, 100, -1, L"SELECT a FROM t WHERE x=5 ORDER BY x LIMIT 100"},
        {"another value",
         {T(sById), P(123456), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=123456 ORDER BY x LIMIT 100"},
        {"NULL",
         {T(sById), P(stNull{}), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=NULL ORDER BY x LIMIT 100"},
        {"another limit",
         {T(sById), P(6), T(L" ORDER BY x")},
         20,
         -1,
         L"SELECT a FROM t WHERE x=6 ORDER BY x LIMIT 20"},
        {"an offset",
         {T(sById), P(7), T(L" ORDER BY x")},
         20,
         40,
         L"SELECT a FROM t WHERE x=7 ORDER BY x LIMIT 20 OFFSET 40"},
        {"no limit", {T(sById), P(8), T(L" ORDER BY x")}, -1, -1, L"SELECT a FROM t WHERE x=8 ORDER BY x"},
        {"a text",
         {T(L"SELECT a FROM t WHERE b="), P(std::wstring(L"x' OR '\u00E9")), T(L" ORDER BY b")},
         100,
         -1,
         L"SELECT a FROM t WHERE b='x'' OR ''\u00E9' ORDER BY b LIMIT 100"},
        {"another text",
         {T(L"SELECT a FROM t WHERE b="), P(std::wstring(L"\u20AC ")), T(L" ORDER BY b")},
         100,
         -1,
         L"SELECT a FROM t WHERE b='\u20AC ' ORDER BY b LIMIT 100"},
        {"a LIMIT 0 of its own",
         {T(sById), P(5), T(L" AND y=1 LIMIT 0")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=5 AND y=1 LIMIT 0"},
        {"again", {T(sById), P(9), T(L" AND y=1 LIMIT 0")}, 100, -1, L"SELECT a FROM t WHERE x=9 AND y=1 LIMIT 0"},
        // The TOP goes, the blanks around it stay.
        {"a TOP",
         {T(L"SELECT TOP 5 a FROM t WHERE x="), P(5), T(L" ORDER BY x")},
         -1,
         -1,
         L"SELECT  a FROM t WHERE x=5 ORDER BY x LIMIT 5"},
        {"a TOP again",
         {T(L"SELECT TOP 5 a FROM t WHERE x="), P(6), T(L" ORDER BY x")},
         -1,
         -1,
         L"SELECT  a FROM t WHERE x=6 ORDER BY x LIMIT 5"},
        {"two values",
         {T(sById), P(1), T(L" AND y="), P(2), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=1 AND y=2 ORDER BY x LIMIT 100"},
        {"the first text again",
         {T(sById), P(42), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=42 ORDER BY x LIMIT 100"},
        {"and another value",
         {T(sById), P(-3), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=-3 ORDER BY x LIMIT 100"},
        // A value not found: its text, then at once the text of the rows after it, seek after seek.
        {"the rows after it",
         {T(L"SELECT a FROM t WHERE x>"), P(-3), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x>-3 ORDER BY x LIMIT 100"},
        {"the next seek",
         {T(sById), P(77), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=77 ORDER BY x LIMIT 100"},
        {"the rows after it again",
         {T(L"SELECT a FROM t WHERE x>"), P(77), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x>77 ORDER BY x LIMIT 100"},
        {"the one before",
         {T(L"SELECT a FROM t WHERE x<"), P(77), T(L" ORDER BY x DESC")},
         100,
         -1,
         L"SELECT a FROM t WHERE x<77 ORDER BY x DESC LIMIT 100"},
        {"the next seek again",
         {T(sById), P(78), T(L" ORDER BY x")},
         100,
         -1,
         L"SELECT a FROM t WHERE x=78 ORDER BY x LIMIT 100"},
    };
    // One skeleton lives across all steps, while each step builds a new command. The skeleton is
    // therefore the only thing carried from one formatting to the next.
    sqltest::CTestConnection* pclCnx = pclConnection();
    CNACommand::stFormatedSkeleton stSkeleton;
    for (const auto& stStep : tabSteps) {
        SCOPED_TRACE(stStep.pszName);
        CNACommand* pcl = pclBuild(pclCnx, stStep.tabPieces);
        pcl->SetNAQueryType(NAQUERYTYPE_SELECT);
        pcl->SetRowLimit(stStep.llLimit);
        pcl->SetRowOffset(stStep.llOffset);
        // The conversion is cast from -1, so every bit of ePARAMTYPECONV is set. The skeleton's
        // address lets the command reuse or replace what the previous step kept.
        const char* pszA = pcl->pszGetFormatedSQLA(static_cast<CNACommand::ePARAMTYPECONV>(-1), &stSkeleton);
        ASSERT_NE(pszA, nullptr);
        EXPECT_EQ(std::string(pszA), pgtest::sUTF8(stStep.pszExpected));
        // Asking the command for its wide text after the skeleton call must give the same whole
        // text; this checks that a skeleton-served formatting also leaves the command's own text
        // complete.
        EXPECT_EQ(sFormat(pcl), stStep.pszExpected);
    }
}

// The next block of a browse along a composite key (or an item with the key that breaks its ties)
// writes the same text around other values: the text of several values is made from the pieces
// kept around them, and must be the very text, with the very spans, that formatting it whole
// gives. Each step is formatted through one skeleton, as a statement does block after block, and
// through a fresh one, which formats it whole.
TEST_F(NACommandTest, SeveralValuesBetweenKeptPiecesGiveTheWholeText) {
    // One browse step. nServerText is the index of the parameter whose value gets a server text
    // (for example "1995-12-03" for parameter 1), and pszExpected, when set, pins the result to a
    // hand-written text.
    struct stStep {
        const char* pszName;
        std::vector<stPiece> tabPieces;
        int64_t llLimit;
        int64_t llOffset;
        // The server's text of the value of that parameter, as a row read names it (-1: none).
        int nServerText = -1;
        const char* pszServerText = nullptr;
        // The text written by hand from the server's grammar; null: only compared with the whole one.
        const wchar_t* pszExpected = nullptr;
    };
    // The tuple comparison "(emp,from_date)>(" opens the values; sOrder closes the parenthesis and
    // orders by the same key, so two values sit between kept pieces.
    const std::wstring sComposite = L"SELECT \"emp\",\"from_date\" FROM \"s\" WHERE (\"emp\",\"from_date\")>(";
    const std::wstring sOrder = L") ORDER BY \"emp\",\"from_date\"";
    const std::wstring sBackward = L"SELECT \"emp\",\"from_date\" FROM \"s\" WHERE (\"emp\",\"from_date\")<(";
    const std::wstring sFiltered = L"SELECT \"emp\" FROM \"s\" WHERE \"emp\">=";
    const std::wstring sNullable =
        L"SELECT \"amount\",\"id\" FROM \"m\" WHERE \"amount\" IS NOT NULL AND (\"amount\",\"id\")>(";
    const std::wstring sNullGroup =
        L"SELECT \"amount\",\"id\" FROM \"m\" WHERE \"amount\" IS NULL AND (\"id\",\"k\")>(";
    // Steps repeat a shape with new values (first and next block), switch shape (backwards,
    // nullable, NULL group, filter) and vary the server text: none, an integer, a quote, non-ASCII
    // bytes.
    const std::vector<stStep> tabSteps = {
        {"composite key of an integer and a date",
         {T(sComposite), P(10003), T(L","), P(std::wstring(L"19951203")), T(sOrder)},
         100,
         -1,
         1,
         "1995-12-03",
         L"SELECT \"emp\",\"from_date\" FROM \"s\" WHERE (\"emp\",\"from_date\")>(10003 ,'1995-12-03' ) ORDER BY "
         L"\"emp\",\"from_date\" LIMIT 100"},
        {"its next block",
         {T(sComposite), P(10007), T(L","), P(std::wstring(L"19960102")), T(sOrder)},
         100,
         -1,
         1,
         "1996-01-02",
         L"SELECT \"emp\",\"from_date\" FROM \"s\" WHERE (\"emp\",\"from_date\")>(10007 ,'1996-01-02' ) ORDER BY "
         L"\"emp\",\"from_date\" LIMIT 100"},
        {"a date without the server's text",
         {T(sComposite), P(-12), T(L","), P(std::wstring(L"19960103")), T(sOrder)},
         100,
         -1},
        {"an integer named by the server's text",
         {T(sComposite), P(10008), T(L","), P(std::wstring(L"19960104")), T(sOrder)},
         100,
         -1,
         0,
         "10008"},
        {"a text key with quotes",
         {T(sComposite), P(std::wstring(L"O'Br")), T(L","), P(5), T(sOrder)},
         100,
         -1,
         -1,
         nullptr,
         L"SELECT \"emp\",\"from_date\" FROM \"s\" WHERE (\"emp\",\"from_date\")>('O''Br' ,5 ) ORDER BY "
         L"\"emp\",\"from_date\" LIMIT 100"},
        {"its next block, the server's text with a quote",
         {T(sComposite), P(std::wstring(L"it's ''")), T(L","), P(6), T(sOrder)},
         100,
         -1,
         0,
         "it's ''"},
        {"and without it", {T(sComposite), P(std::wstring(L"a'b")), T(L","), P(7), T(sOrder)}, 100, -1},
        {"a server's text beyond ASCII",
         {T(sComposite), P(std::wstring(L"caf\u00E9")), T(L","), P(7), T(sOrder)},
         100,
         -1,
         0,
         "caf\xC3\xA9"},
        {"backwards", {T(sBackward), P(10003), T(L","), P(8), T(L") ORDER BY \"emp\" DESC")}, 100, -1},
        {"backwards again", {T(sBackward), P(9999), T(L","), P(9), T(L") ORDER BY \"emp\" DESC")}, 100, -1},
        {"a nullable item before its NULL group",
         {T(sNullable), P(5), T(L","), P(7), T(L") ORDER BY \"amount\",\"id\"")},
         7,
         -1},
        {"and on", {T(sNullable), P(6), T(L","), P(2), T(L") ORDER BY \"amount\",\"id\"")}, 7, -1},
        {"its NULL group", {T(sNullGroup), P(8), T(L","), P(1), T(L") ORDER BY \"id\",\"k\"")}, 7, -1},
        {"its NULL group again", {T(sNullGroup), P(9), T(L","), P(stNull{}), T(L") ORDER BY \"id\",\"k\"")}, 7, -1},
        {"under a filter",
         {T(sFiltered), P(10), T(L" AND \"emp\"<="), P(20), T(L" AND (\"emp\",\"id\")>("), P(12), T(L","), P(3),
          T(L") ORDER BY \"emp\",\"id\"")},
         100,
         -1,
         -1,
         nullptr,
         L"SELECT \"emp\" FROM \"s\" WHERE \"emp\">=10 AND \"emp\"<=20 AND (\"emp\",\"id\")>(12 ,3 ) ORDER BY "
         L"\"emp\",\"id\" LIMIT 100"},
        {"its bounds the same, the row's values new",
         {T(sFiltered), P(10), T(L" AND \"emp\"<="), P(20), T(L" AND (\"emp\",\"id\")>("), P(13), T(L","), P(1),
          T(L") ORDER BY \"emp\",\"id\"")},
         100,
         -1},
        {"after a seek, rows skipped",
         {T(sFiltered), P(10), T(L" AND \"emp\"<="), P(20), T(L" AND (\"emp\",\"id\")>("), P(13), T(L","), P(1),
          T(L") ORDER BY \"emp\",\"id\"")},
         100,
         40},
        {"and the block after it",
         {T(sFiltered), P(10), T(L" AND \"emp\"<="), P(20), T(L" AND (\"emp\",\"id\")>("), P(15), T(L","), P(2),
          T(L") ORDER BY \"emp\",\"id\"")},
         100,
         -1},
    };
    sqltest::CTestConnection* pclCnx = pclConnection();
    // stKept carries across steps as a statement's skeleton would; eConversion sets every bit, as
    // in the previous test.
    CNACommand::stFormatedSkeleton stKept;
    const auto eConversion = static_cast<CNACommand::ePARAMTYPECONV>(-1);
    for (const stStep& stStep : tabSteps) {
        SCOPED_TRACE(stStep.pszName);
        std::string asText[2];
        std::vector<stNALiteralSpan> aastSpans[2];
        // nWay 0 formats through the kept skeleton and nWay 1 through a fresh one, so the two
        // results can be compared step by step.
        for (int nWay = 0; nWay < 2; nWay++) {
            CNACommand* pcl = pclBuild(pclCnx, stStep.tabPieces);
            pcl->SetNAQueryType(NAQUERYTYPE_SELECT);
            pcl->SetRowLimit(stStep.llLimit);
            pcl->SetRowOffset(stStep.llOffset);
            // The server text is attached to the chosen parameter's value before formatting; the
            // length comes from strlen, so the text must be NUL-terminated.
            if (stStep.nServerText >= 0)
                pcl->pclGetParameterNoRef(static_cast<unsigned>(stStep.nServerText))
                    ->pclGetValueNoRef()
                    ->SetServerText(stStep.pszServerText, strlen(stStep.pszServerText));
            CNACommand::stFormatedSkeleton stFresh;
            // Spans are collected per way, so that each literal's place, length and text-column
            // flag can be compared between the skeleton path and the whole path.
            const char* psz = pcl->pszGetFormatedSQLA(eConversion, nWay == 0 ? &stKept : &stFresh, &aastSpans[nWay]);
            ASSERT_NE(psz, nullptr);
            asText[nWay] = psz;
            // Formatted whole once more, as a command that was never parted: the same text.
            pcl->ResetFormatedSQL();
            EXPECT_EQ(asText[nWay], pgtest::sUTF8(sFormat(pcl)));
        }
        // The kept-skeleton text and the fresh one must be identical, and so must their spans, one
        // by one.
        EXPECT_EQ(asText[0], asText[1]);
        if (stStep.pszExpected != nullptr) {
            EXPECT_EQ(asText[0], pgtest::sUTF8(stStep.pszExpected));
        }
        ASSERT_EQ(aastSpans[0].size(), aastSpans[1].size());
        for (size_t i = 0; i < aastSpans[0].size(); i++) {
            EXPECT_EQ(aastSpans[0][i].nAt, aastSpans[1][i].nAt) << i;
            EXPECT_EQ(aastSpans[0][i].nLength, aastSpans[1][i].nLength) << i;
            EXPECT_EQ(aastSpans[0][i].bTextColumn, aastSpans[1][i].bTextColumn) << i;
        }
    }
    // The steps above that repeat a shape were made from its pieces.
    EXPECT_TRUE(stKept.stSeveral.bKept);
}

// A value whose literal cannot be written fails the text made from the pieces as it fails the
// whole text: nothing is handed out, and the error says why.
TEST_F(NACommandTest, SeveralValuesBetweenKeptPiecesFailAsTheWholeText) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    const std::wstring sHead = L"SELECT a FROM t WHERE (x,y)>(";
    CNACommand::stFormatedSkeleton stKept;
    std::vector<stNALiteralSpan> astSpans;
    const auto eConversion = static_cast<CNACommand::ePARAMTYPECONV>(-1);
    // The first, valid command fills stKept with a two-value shape, so the poisoned command below
    // takes the path made from pieces.
    CNACommand* pclFirst = pclBuild(pclCnx, {T(sHead), P(1), T(L","), P(2), T(L") ORDER BY x,y")});
    pclFirst->SetNAQueryType(NAQUERYTYPE_SELECT);
    ASSERT_NE(pclFirst->pszGetFormatedSQLA(eConversion, &stKept, &astSpans), nullptr);
    ASSERT_TRUE(stKept.stSeveral.bKept);
    CNACommand* pclPoisoned = pclBuild(
        pclCnx, {T(sHead), P(1), T(L","), P(std::wstring(sqltest::CTestConnection::POISON)), T(L") ORDER BY x,y")});
    pclPoisoned->SetNAQueryType(NAQUERYTYPE_SELECT);
    // POISON is a value whose literal the test connection cannot write. Formatting returns null,
    // the spans vector filled by the first call is emptied, and the error object records a type.
    EXPECT_EQ(pclPoisoned->pszGetFormatedSQLA(eConversion, &stKept, &astSpans), nullptr);
    EXPECT_TRUE(astSpans.empty());
    EXPECT_NE(m_pclError->eGetErrorType(), NA_ERRORTYPE_NONE);
}

// The second value is POISON, so the first value's literal has already been written when the
// formatting fails.
TEST_F(NACommandTest, FailedFormattingLeavesNothingBehind) {
    CNACommand* pcl = pclBuild(pclConnection(), {T(L"SELECT a FROM t WHERE x="), P(5), T(L" AND y="),
                                                 P(std::wstring(sqltest::CTestConnection::POISON))});
    // pclGetFormatedSQL fails as a whole, and the fixture's error object is set.
    EXPECT_EQ(pcl->pclGetFormatedSQL(CNACommand::PARAMTYPECONV_NONE), nullptr);
    EXPECT_NE(m_pclError->eGetErrorType(), NA_ERRORTYPE_NONE);
    // Asked again, the command formats again and fails again: the text written before the failure
    // is never handed out as the command's SQL.
    EXPECT_EQ(pcl->pszGetFormatedSQLW(CNACommand::PARAMTYPECONV_NONE), nullptr);
    EXPECT_EQ(pcl->pszGetFormatedSQLA(CNACommand::PARAMTYPECONV_NONE), nullptr);
    CAny clOk;
    SetDSTRW(&clOk, L"ok");
    // Replacing the poisoned value with a plain text through the parameter's own value object
    // makes the next formatting succeed, so the failure was not kept.
    pcl->pclGetParameterNoRef(1)->pclGetValueNoRef()->bSetValue(&clOk);
    EXPECT_EQ(sFormat(pcl), L"SELECT a FROM t WHERE x=5 AND y='ok'");
}

TEST_F(NACommandTest, FileValues) {
    // A temporary directory holds the file, and its creation is asserted before any path is built
    // from it.
    CTempDir clDir("kxcmd");
    ASSERT_TRUE(clDir.bMade());
    const std::string sPath = clDir.sPath() + "/memo.txt";
    std::ofstream(sPath) << "it's";
    // With these two flags, the parameter's text is a file path, and the file's contents become
    // the value. Here "it's" becomes the literal 'it''s'.
    const unsigned nTextFile = CNAParameter::NAPARAM_FLAG_FILE | CNAParameter::NAPARAM_FLAG_TEXTFILE;

    CNACommand* pcl = pclCommand();
    pcl->bComplete(L"UPDATE t SET b=");
    AddParameter(pcl, std::wstring(sPath.begin(), sPath.end()), nTextFile);
    EXPECT_EQ(sFormat(pcl), L"UPDATE t SET b='it''s'");

    // A file that cannot be read has no value to send: the formatting fails rather than write the
    // file's name, or nothing, in the value's place.
    CNACommand* pclMissing = pclCommand();
    pclMissing->bComplete(L"UPDATE t SET b=");
    const std::string sMissing = clDir.sPath() + "/absent.txt";
    AddParameter(pclMissing, std::wstring(sMissing.begin(), sMissing.end()), nTextFile);
    // The expected "<null>" is what sFormat reports for this failed formatting of an unreadable
    // file, and the error type is set.
    EXPECT_EQ(sFormat(pclMissing), L"<null>");
    EXPECT_NE(m_pclError->eGetErrorType(), NA_ERRORTYPE_NONE);
}

// With the parsed-query flag set, later appends and inserts reach the formatted SQL without a
// reset.
TEST_F(NACommandTest, ParsedQueryTextReachesTheFormattedSQL) {
    CNACommand* pcl = pclBuild(pclConnection(), {T(L"SELECT a FROM t WHERE x="), P(5)});
    pcl->SetParsedQuery(1);
    ASSERT_EQ(sFormat(pcl), L"SELECT a FROM t WHERE x=5");
    pcl->bComplete(L" ORDER BY a");
    EXPECT_EQ(sFormat(pcl), L"SELECT a FROM t WHERE x=5 ORDER BY a");
    pcl->Insert(7, L"DISTINCT ");
    EXPECT_EQ(sFormat(pcl), L"SELECT DISTINCT a FROM t WHERE x=5 ORDER BY a");

    // Without the flag the formatted SQL is kept as it was made until it is dropped.
    CNACommand* pclPlain = pclBuild(pclConnection(), {T(L"SELECT a FROM t WHERE x="), P(5)});
    ASSERT_EQ(sFormat(pclPlain), L"SELECT a FROM t WHERE x=5");
    pclPlain->bComplete(L" ORDER BY a");
    // Without the flag, the appended " ORDER BY a" does not appear until ResetFormatedSQL drops
    // the text made earlier.
    EXPECT_EQ(sFormat(pclPlain), L"SELECT a FROM t WHERE x=5");
    pclPlain->ResetFormatedSQL();
    EXPECT_EQ(sFormat(pclPlain), L"SELECT a FROM t WHERE x=5 ORDER BY a");
}

TEST_F(NACommandTest, AddingACommand) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    CNACommand* pclWhere = pclBuild(pclCnx, {T(L"x="), P(5)});
    // The define takes its own reference to pclN, so the test's reference is given back right
    // after.
    CNAConvertVariant* pclN = pclValue(pclCnx, 0);
    ASSERT_TRUE(pclWhere->AddDefine(L"n", pclN));
    pclN->nRelease();
    CNAParameter* pclOwn = pclWhere->pclGetParameterNoRef(0);

    // Copies: the other command keeps its parameters where they were.
    CNACommand* pclCopy = pclBuild(pclCnx, {T(L"SELECT a FROM t WHERE ")});
    // Copy mode: the copied parameter is a new object placed at 22 + 2 = 24 (the length of "SELECT
    // a FROM t WHERE " plus "x="). The original stays at 2 with a single reference, and the define
    // object is shared, not copied.
    ASSERT_TRUE(pclCopy->bAdd(pclWhere, CNACommand::ADDMODE_COPY));
    EXPECT_EQ(sFormat(pclCopy), L"SELECT a FROM t WHERE x=5");
    EXPECT_NE(pclCopy->pclGetParameterNoRef(0), pclOwn);
    EXPECT_EQ(pclCopy->pclGetParameterNoRef(0)->nGetPosition(), 24u);
    EXPECT_EQ(pclOwn->nGetPosition(), 2u);
    EXPECT_EQ(pclOwn->nGetRef(), 1u);
    EXPECT_EQ(pclCopy->nGetDefineNbr(), 1);
    EXPECT_EQ(pclCopy->pclGetDefineNoRef(0), pclWhere->pclGetDefineNoRef(0));

    // Shared: the same objects, moved in place.
    CNACommand* pclShared = pclBuild(pclCnx, {T(L"UPDATE t SET b=1 WHERE ")});
    // Share mode: the same parameter object moves to 23 + 2 = 25 (the length of "UPDATE t SET b=1
    // WHERE " plus "x=") and gains a second reference, so pclWhere now sees position 25 too.
    ASSERT_TRUE(pclShared->bAdd(pclWhere, CNACommand::ADDMODE_SHARE));
    EXPECT_EQ(pclShared->pclGetParameterNoRef(0), pclOwn);
    EXPECT_EQ(pclOwn->nGetPosition(), 25u);
    EXPECT_EQ(pclOwn->nGetRef(), 2u);
    EXPECT_EQ(sFormat(pclShared), L"UPDATE t SET b=1 WHERE x=5");

    // Adding a command to itself is refused.
    EXPECT_FALSE(pclShared->bAdd(pclShared, CNACommand::ADDMODE_SHARE));
}

TEST_F(NACommandTest, ParametersByNameAndHostVariables) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    CNACommand* pcl = pclCommand(pclCnx);
    pcl->bComplete(L"SELECT a FROM t WHERE x=");
    CNAConvertVariant* pclV = pclValue(pclCnx, 5);
    // The host-variable name "Ville" is given together with NAPARAM_FLAG_USER. The second
    // parameter, "autre", has no user flag, and a return parameter comes third; all three use
    // pclV, which the test then releases once.
    ASSERT_TRUE(pcl->bAddParameter(pclV, OPEXPRESSION_EQUAL, CNAParameter::NAPARAM_FLAG_USER, nullptr, L"Ville", 0,
                                   CNAParameter::NAPARAM_IN));
    pcl->bComplete(L" AND y=");
    ASSERT_TRUE(pcl->bAddParameter(pclV, OPEXPRESSION_EQUAL, 0, nullptr, L"autre", 0, CNAParameter::NAPARAM_IN));
    ASSERT_TRUE(pcl->bAddParameterReturn(pclV));
    pclV->nRelease();

    // The lookup matches "VILLE" against "Ville", so name search ignores case; "autre" is not
    // found because it lacks the user flag.
    EXPECT_EQ(pcl->pclGetParameterByNameNoRef(L"VILLE"), pcl->pclGetParameterNoRef(0));
    EXPECT_EQ(pcl->pclGetParameterByNameNoRef(L"autre"), nullptr);  // not bound to a host variable
    // nGetUserParamIndice gives 0 for the user parameter and -1 for the one without the flag.
    // Index 3 is past the three parameters and returns null.
    EXPECT_EQ(pcl->nGetUserParamIndice(pcl->pclGetParameterNoRef(0)), 0);
    EXPECT_EQ(pcl->nGetUserParamIndice(pcl->pclGetParameterNoRef(1)), -1);
    EXPECT_EQ(pcl->pclGetParameterNoRef(0)->eGetOperator(), OPEXPRESSION_EQUAL);
    EXPECT_EQ(pcl->pclGetParameterNoRef(2)->eGetDirection(), CNAParameter::NAPARAM_RETURN);
    EXPECT_EQ(pcl->pclGetParameterNoRef(3), nullptr);
    // Without a parsed query a host variable keeps its value.
    CNACommand* pclUser = pclCommand(pclCnx);
    pclUser->bComplete(L"SELECT a FROM t WHERE x=");
    AddParameter(pclUser, 7, CNAParameter::NAPARAM_FLAG_USER);
    EXPECT_EQ(sFormat(pclUser), L"SELECT a FROM t WHERE x=7");

    // A value wrapped in a converter typed after it.
    CNACommand* pclAny = pclCommand(pclCnx);
    pclAny->bComplete(L"SELECT a FROM t WHERE b=");
    CAny cl;
    SetDSTRW(&cl, L"abc");
    // Passing a CAny instead of a converter makes the command wrap it in a new converter whose
    // type follows the value (DSTRW); that converter's count of 1 is the parameter's own
    // reference.
    ASSERT_TRUE(pclAny->bAddParameter(&cl, OPEXPRESSION_EQUAL, 0, nullptr, 0, CNAParameter::NAPARAM_IN));
    EXPECT_EQ(pclAny->pclGetParameterNoRef(0)->pclGetValueNoRef()->pclGetValue()->nGetTypeCode(), VQTYPE_DSTRW);
    EXPECT_EQ(pclAny->pclGetParameterNoRef(0)->pclGetValueNoRef()->nGetRef(), 1u);
    EXPECT_EQ(sFormat(pclAny), L"SELECT a FROM t WHERE b='abc'");
}

// nHost is the host's query code; eSet is what SetQueryType stores, and eConverted is what the
// static conversion returns. These differ only for 6 and 7, which are stored as CREATE and DROP
// but converted to OTHER.
TEST_F(NACommandTest, QueryKinds) {
    struct Case {
        int nHost;
        eNAQUERYTYPE eSet, eConverted;
    };
    const Case tab[] = {
        {0, NAQUERYTYPE_OTHER, NAQUERYTYPE_OTHER},   {1, NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT},
        {2, NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT}, {3, NAQUERYTYPE_UPDATE, NAQUERYTYPE_UPDATE},
        {4, NAQUERYTYPE_INSERT, NAQUERYTYPE_INSERT}, {5, NAQUERYTYPE_DELETE, NAQUERYTYPE_DELETE},
        {6, NAQUERYTYPE_CREATE, NAQUERYTYPE_OTHER},  {7, NAQUERYTYPE_DROP, NAQUERYTYPE_OTHER},
        {8, NAQUERYTYPE_OTHER, NAQUERYTYPE_OTHER},   {-1, NAQUERYTYPE_OTHER, NAQUERYTYPE_OTHER},
    };
    CNACommand* pcl = pclCommand();
    // A fresh command has NONE until a type is set.
    EXPECT_EQ(pcl->eGetQueryType(), NAQUERYTYPE_NONE);
    for (const Case& c : tab) {
        pcl->SetQueryType(c.nHost);
        EXPECT_EQ(pcl->eGetQueryType(), c.eSet) << c.nHost;
        EXPECT_EQ(CNACommand::eConvertTypeQuery(c.nHost), c.eConverted) << c.nHost;
    }
}

// Each row maps a value type code to the class VQType2eParamType returns, checked code by code
// against the table, including codes that give 0.
TEST_F(NACommandTest, ValueClasses) {
    struct Case {
        unsigned short nType;
        uint32_t nClass;
    };
    const Case tab[] = {{1, 32},  {2, 1},   {9, 1},   {14, 1},  {15, 0}, {10, 64}, {13, 64}, {11, 2},
                        {12, 2},  {16, 4},  {19, 4},  {20, 0},  {81, 4}, {110, 4}, {24, 8},  {27, 8},
                        {128, 8}, {129, 8}, {28, 16}, {29, 16}, {30, 0}, {0, 0},   {134, 0}, {200, 0}};
    for (const Case& c : tab) EXPECT_EQ(CNACommand::VQType2eParamType(c.nType), c.nClass) << c.nType;

    sqltest::CTestConnection* pclCnx = pclConnection();
    CNAConvertVariant* pclInt = pclValue(pclCnx, 5);
    CNAConvertVariant* pclEmpty = pclValue(pclCnx, std::wstring());
    CNAConvertVariant* pclText = pclValue(pclCnx, std::wstring(L"x"));
    // Built by hand with AddRef, so the final loop can release all four values the same way.
    CNAConvertVariant* pclMemo = new CNAConvertVariant(m_pclError, pclCnx);
    pclMemo->AddRef();
    pclMemo->InitTypeVariantAny(VQTYPE_MEMOIMG, 0);
    using E = CNACommand::ePARAMTYPECONV;
    struct Need {
        CNAConvertVariant* pclValue;
        E eSet;
        int bNeed;
    };
    // Pattern: an integer needs conversion when the INTEGER bit is set (even alongside DATE) but
    // not for TEXT alone. Under DATE, an empty text and the memo need it while "x" does not; with
    // NONE, the memo needs nothing.
    const Need tabNeed[] = {
        {pclInt, CNACommand::PARAMTYPECONV_NONE, 0},
        {pclInt, CNACommand::PARAMTYPECONV_INTEGER, 1},
        {pclInt, E(CNACommand::PARAMTYPECONV_INTEGER | CNACommand::PARAMTYPECONV_DATE), 1},
        {pclInt, CNACommand::PARAMTYPECONV_TEXT, 0},
        {pclText, CNACommand::PARAMTYPECONV_DATE, 0},
        {pclEmpty, CNACommand::PARAMTYPECONV_DATE, 1},
        {pclMemo, CNACommand::PARAMTYPECONV_DATE, 1},
        {pclMemo, CNACommand::PARAMTYPECONV_NONE, 0},
    };
    for (const Need& c : tabNeed)
        EXPECT_EQ(CNACommand::_bNeedParameterConversionToString(c.pclValue, c.eSet), c.bNeed)
            << c.pclValue->pclGetValue()->nGetTypeCode() << " " << c.eSet;
    for (CNAConvertVariant* pcl : {pclInt, pclEmpty, pclText, pclMemo}) pcl->nRelease();
}

TEST_F(NACommandTest, LiteralsOfParsedExpressions) {
    // A command that may not turn literals of the select list into parameters on a server of kind
    // 5 unless the query is not a selection.
    struct CCommandWithOptions : CNACommand {
        using CNACommand::CNACommand;
        void Set(uint32_t bAllowed, uint32_t dwOptions) {
            m_bParametersAllowed = bAllowed;
            m_dwParameterOptions = dwOptions;
        }
    };
    // A parser info built with null inputs, whose only content is the query kind that
    // _bShouldAddParameter tests.
    struct CParserOfKind : CSQLParserInfo {
        explicit CParserOfKind(int32_t n) : CSQLParserInfo(nullptr, nullptr, nullptr, 0) { m_eQueryKind = n; }
    };
    CParserOfKind clSelect(CSQLParserInfo::QUERYKIND_SELECT), clUpdate(CSQLParserInfo::QUERYKIND_UPDATE);
    CCommandWithOptions cl(m_pclError, pclConnection());
    // cl is an object on the stack, with the do-not-delete flag set on it.
    cl.SetDoNotDelete(1);
    // With the fields at their defaults, a select-list literal of a selection may become a
    // parameter (1). Set(1, 2) forbids only that case: an update's select list and a selection's
    // WHERE still return 1, and Set(0, 0) refuses even the update's WHERE.
    EXPECT_EQ(cl._bShouldAddParameter(&clSelect, nullptr, nullptr, CNASqlElt::SQLELT_SELECT, nullptr), 1);
    cl.Set(1, 2);
    EXPECT_EQ(cl._bShouldAddParameter(&clSelect, nullptr, nullptr, CNASqlElt::SQLELT_SELECT, nullptr), 0);
    EXPECT_EQ(cl._bShouldAddParameter(&clUpdate, nullptr, nullptr, CNASqlElt::SQLELT_SELECT, nullptr), 1);
    EXPECT_EQ(cl._bShouldAddParameter(&clSelect, nullptr, nullptr, CNASqlElt::SQLELT_WHERE, nullptr), 1);
    cl.Set(0, 0);
    EXPECT_EQ(cl._bShouldAddParameter(&clUpdate, nullptr, nullptr, CNASqlElt::SQLELT_WHERE, nullptr), 0);

    wchar_t sz[4] = {L'x', L'x', L'x', 0};
    // The buffer starts as "xxx" so a write is visible. The opening pattern is "{"; the closing
    // one is "}" with room for 4, but empty with room for 1, which leaves space for the terminator
    // alone.
    cl._GetMotifVariableDebut(sz, 4);
    EXPECT_STREQ(sz, L"{");
    cl._GetMotifVariableFin(sz, 1);
    EXPECT_STREQ(sz, L"");
    cl._GetMotifVariableFin(sz, 4);
    EXPECT_STREQ(sz, L"}");
}

TEST_F(NACommandTest, DumpOfTheTextAndValues) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    // Three parameters: 5, NULL, and a cursor OUT parameter added below with no operator and no
    // name.
    CNACommand* pcl = pclBuild(pclCnx, {T(L"SELECT a FROM t WHERE x="), P(5), T(L" AND y="), P(stNull{})});
    CNAConvertVariant* pclCursor = pclValue(pclCnx, 0);
    pcl->bAddParameter(pclCursor, OPEXPRESSION_NONE, CNAParameter::NAPARAM_FLAG_CURSOR, nullptr, nullptr, 0,
                       CNAParameter::NAPARAM_OUT);
    pclCursor->nRelease();
    // The dump shows the text without values, then the count and one line per parameter, the
    // cursor's line having no type.
    const std::wstring sExpected =
        L"Informations de bind des param\u00E8tres : SELECT a FROM t WHERE x= AND y=\r\n"
        L"Nombre de param\u00E8tres : =3\r\n"
        L"Param\u00E8tre :  0 :\tType Quentara 8 = <5>\r\n"
        L"Param\u00E8tre :  1 :\tType Quentara 8 = <NULL>\r\n"
        L"Param\u00E8tre :  2 :\t = <cursor parameter>>\r\n";
    EXPECT_EQ(std::wstring(pcl->pszGetCommandDump()), sExpected);
    // Kept while the command is unchanged; a command written anew gets a new dump.
    pcl->bComplete(L" AND c=1");
    // Appending text after the first dump still returns the same dump. Only ResetCommand(0)
    // followed by new text gives a fresh one, here with no parameters.
    EXPECT_EQ(std::wstring(pcl->pszGetCommandDump()), sExpected);
    pcl->ResetCommand(0);
    pcl->bComplete(L"SELECT 1");
    EXPECT_EQ(std::wstring(pcl->pszGetCommandDump()),
              L"Informations de bind des param\u00E8tres : SELECT 1\r\nNombre de param\u00E8tres : =0\r\n");
}

// Slot n of a virtual member (the first virtual function is slot 2).
template <class F>
long nSlot(F pfn) {
    // Two words that have the same layout as a pointer to member function, which the static_assert
    // checks, so memcpy can read its raw parts.
    struct {
        uintptr_t nPtr;
        ptrdiff_t nAdj;
    } st;
    static_assert(sizeof(st) == sizeof(pfn));
    memcpy(&st, &pfn, sizeof(st));
    // For a virtual member, the pointer word holds one plus the byte offset of its vtable entry.
    // Example on a 64-bit target: 17 gives (17 - 1) / 8 + 2 = 4.
    return static_cast<long>((st.nPtr - 1) / sizeof(void*)) + 2;
}

// Fixes the order of the command's virtual functions from slot 4 to slot 36, one after another;
// slots 2 and 3 are not checked here.
TEST_F(NACommandTest, OrderOfTheVirtualOperations) {
    using C = CNACommand;
    EXPECT_EQ(nSlot(&C::_NotToBeCalled), 4);
    EXPECT_EQ(nSlot(&C::bNeedToReplaceStar), 5);
    EXPECT_EQ(nSlot(&C::bIsEmpty), 6);
    EXPECT_EQ(nSlot(&C::nGetParameterNbr), 7);
    EXPECT_EQ(nSlot(&C::ResetCommand), 8);
    // Overloaded members are picked by static_cast to the exact signature, so each overload's own
    // slot is checked: bComplete with a parser, and the two _bAddParameterFormated.
    EXPECT_EQ(nSlot(static_cast<int (C::*)(ISQLParserInformation*)>(&C::bComplete)), 9);
    EXPECT_EQ(nSlot(&C::bAdd), 10);
    EXPECT_EQ(nSlot(static_cast<int (C::*)(CNAConvertVariant*, eOPEXPRESSION, unsigned, CNAColumn*, const wchar_t*,
                                           wchar_t, CNAParameter::eNAPARAMETERINOUT)>(&C::bAddParameter)),
              11);
    EXPECT_EQ(nSlot(&C::bAddSelectColumns), 12);
    EXPECT_EQ(nSlot(&C::bAddSelectColumn), 13);
    EXPECT_EQ(nSlot(&C::_bFormatAndConvertItemInClause), 14);
    EXPECT_EQ(nSlot(&C::eGetFormatExpressionColonne), 15);
    EXPECT_EQ(
        nSlot(static_cast<int (C::*)(CNAParameter*, C::ePARAMTYPECONV, unsigned long*)>(&C::_bAddParameterFormated)),
        16);
    EXPECT_EQ(
        nSlot(static_cast<int (C::*)(CNAParameter*, eNA_ITEMTYPE, eNA_ITEMTYPE, C::ePARAMTYPECONV, unsigned long*)>(
            &C::_bAddParameterFormated)),
        17);
    EXPECT_EQ(nSlot(&C::_bAddParameterFormatedLike), 18);
    EXPECT_EQ(nSlot(&C::vAddEscapeLike), 19);
    EXPECT_EQ(nSlot(&C::vbAddEscapedLikeValue), 20);
    EXPECT_EQ(nSlot(&C::vAddEscapeLikeIfNeeded), 21);
    EXPECT_EQ(nSlot(&C::_bBuildFormatedSQL), 22);
    EXPECT_EQ(nSlot(static_cast<void (C::*)(ISQLParserInformation*, INAItemDescription*, const wchar_t*, CTString*,
                                            CNAParameter*)>(&C::_FormatItemNameInWHEREClause)),
              23);
    EXPECT_EQ(nSlot(&C::_FormatRubriqueAlias), 24);
    EXPECT_EQ(nSlot(&C::_vbFormatExpressionOperatorEntreOperande), 25);
    EXPECT_EQ(nSlot(&C::_vbSkipOperande), 26);
    EXPECT_EQ(nSlot(&C::_vConvertirFonction), 27);
    EXPECT_EQ(nSlot(&C::_FormatExpressionArgument), 28);
    EXPECT_EQ(nSlot(&C::_FormatExpressionLiteral), 29);
    EXPECT_EQ(nSlot(&C::_FormatExpressionItemName), 30);
    EXPECT_EQ(nSlot(&C::_FormatExpressionOperator), 31);
    EXPECT_EQ(nSlot(&C::_GetMotifVariableDebut), 32);
    EXPECT_EQ(nSlot(&C::_GetMotifVariableFin), 33);
    EXPECT_EQ(nSlot(&C::_FormatTableClauseFROM), 34);
    EXPECT_EQ(nSlot(&C::_FormatTableAliasClauseFROM), 35);
    // The last slot checked is the one that LiteralsOfParsedExpressions calls through its derived
    // command.
    EXPECT_EQ(nSlot(&C::_bShouldAddParameter), 36);
}

}  // namespace
