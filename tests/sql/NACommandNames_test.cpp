// Names, dialect functions and row limits: the formatted SQL's row limit and offset in each dialect
// (LIMIT n OFFSET m on PostgreSQL, TOP after SELECT elsewhere), table and item names with their
// quotes doubled, the dialects' names and types of the host's functions, and the date and time
// columns compared as compact text. PostgreSQL texts also run through EXPLAIN on the test server.
#include <gtest/gtest.h>

#include "native/sql/NACommand.h"
#include "tests/sql/CommandTestSupport.h"
#include "tests/sql/PgFixtureTables.h"

namespace {

using sqltest::CommandTest;

// Checks the command builder's naming and dialect helpers against tables of cases. Each LimitCase
// builds a command on a connection of its kind, sets the limit, the offset and the parsed-query
// flag, then compares the formatted SQL. Each NameCase compares how a name is quoted as an item
// and as a table. The CommandTest fixture supplies pclCommand, pclConnection and sFormat, and
// keeps the commands it hands out in m_tabCommands. The server tests pass the kind 6 texts through
// KX_PG_FIXTURE_SESSION's EXPLAIN, where an empty result means the server accepted the text, and
// the other tests call the static and underscore-prefixed helpers directly.
class NACommandNamesTest : public CommandTest {};

// One row-limit case: nKind picks the connection's dialect, a value of -1 in llLimit or llOffset
// means none is set, and bParsedQuery marks a command whose text the host parsed, which the
// formatter then writes as it stands.
struct LimitCase {
    const char* pszName;
    unsigned nKind;
    const wchar_t* pszText;
    int64_t llLimit, llOffset;
    const wchar_t* pszExpected;
    bool bParsedQuery = false;
};

// Kind 6 writes LIMIT n OFFSET m, drops an offset of 0 and adds nothing for a limit of 0. Kind 5
// puts the offset first, so limit 10 with offset 20 gives LIMIT 20, 10. Kind 2 turns one trailing
// LIMIT n outside a literal into TOP n after SELECT, and keeps two numbers unless the second is 0.
// Kind 7 keeps the text. A TOP already in the text wins over the limit that was set: TOP 5 with a
// limit of 10 gives LIMIT 5, and TOP 0 gives no LIMIT at all, leaving two blanks where it stood.
const LimitCase s_tabLimits[] = {
    {"limit", 6, L"SELECT a FROM t", 10, -1, L"SELECT a FROM t LIMIT 10"},
    {"limit and offset", 6, L"SELECT a FROM t ORDER BY a", 10, 20, L"SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"},
    {"offset 0 is none", 6, L"SELECT a FROM t", 10, 0, L"SELECT a FROM t LIMIT 10"},
    {"no limit", 6, L"SELECT a FROM t", -1, 20, L"SELECT a FROM t"},
    {"limit 0 adds nothing", 6, L"SELECT a FROM t", 0, -1, L"SELECT a FROM t"},
    {"64-bit limit and offset", 6, L"SELECT a FROM t", 3000000000LL, 5000000000LL,
     L"SELECT a FROM t LIMIT 3000000000 OFFSET 5000000000"},
    {"TOP becomes LIMIT", 6, L"SELECT TOP 10 a FROM t", -1, -1, L"SELECT  a FROM t LIMIT 10"},
    {"TOP in any case, with offset", 6, L"select\ttop 5 a from t", 10, 3, L"select\t a from t LIMIT 5 OFFSET 3"},
    {"TOP 0 goes with no LIMIT", 6, L"SELECT TOP 0 a FROM t", 10, -1, L"SELECT  a FROM t"},
    {"already LIMIT 0", 6, L"SELECT a FROM t LIMIT 0", 10, -1, L"SELECT a FROM t LIMIT 0"},
    {"already LIMIT 0 with blanks", 6, L"SELECT a FROM t LIMIT 0  ", 10, -1, L"SELECT a FROM t LIMIT 0  "},
    {"not a SELECT", 6, L"UPDATE t SET a=1", 10, -1, L"UPDATE t SET a=1"},
    {"a word that starts with TOP", 6, L"SELECT TOPMOST FROM t", -1, -1, L"SELECT TOPMOST FROM t"},
    {"parsed query left as written", 6, L"SELECT a FROM t", 10, 20, L"SELECT a FROM t", true},
    {"offset before count on kind 5", 5, L"SELECT a FROM t", 10, 20, L"SELECT a FROM t LIMIT 20, 10"},
    {"LIMIT becomes TOP", 2, L"SELECT a FROM t LIMIT 5", -1, -1, L"SELECT TOP 5  a FROM t"},
    {"a parenthesis before LIMIT stays", 2, L"SELECT COUNT(*) FROM (SELECT a FROM t) LIMIT 5", -1, -1,
     L"SELECT TOP 5  COUNT(*) FROM (SELECT a FROM t)"},
    {"two numbers stay", 2, L"SELECT a FROM t LIMIT 5, 10", -1, -1, L"SELECT a FROM t LIMIT 5, 10"},
    {"a zero offset goes", 2, L"SELECT a FROM t LIMIT 5, 0", -1, -1, L"SELECT TOP 5  a FROM t"},
    {"LIMIT in a literal stays", 2, L"SELECT a FROM t WHERE b='LIMIT 3'", -1, -1, L"SELECT a FROM t WHERE b='LIMIT 3'"},
    {"LIMIT without a number stays", 2, L"SELECT a FROM t LIMIT x", -1, -1, L"SELECT a FROM t LIMIT x"},
    {"other kinds keep the text", 7, L"SELECT TOP 5 a FROM t", 10, -1, L"SELECT TOP 5 a FROM t"},
};

TEST_F(NACommandNamesTest, RowLimitAndOffsetInEachDialect) {
    for (const LimitCase& c : s_tabLimits) {
        // Each case gets a new connection and command, so no limit, offset or flag carries over
        // from one case to the next.
        CNACommand* pcl = pclCommand(pclConnection(c.nKind, 15));
        // The text is only appended here; the limit and offset set afterwards are applied when
        // sFormat formats the command.
        pcl->bComplete(c.pszText);
        pcl->SetRowLimit(c.llLimit);
        pcl->SetRowOffset(c.llOffset);
        // With this flag set the limit and offset are not written, as the "parsed query left as
        // written" case shows.
        pcl->SetParsedQuery(c.bParsedQuery);
        EXPECT_EQ(sFormat(pcl), c.pszExpected) << c.pszName;
    }
    // TOP gives its number as the limit and takes the command's place.
    CNACommand* pcl = pclCommand(pclConnection());
    pcl->bComplete(L"SELECT TOP 10 a FROM t");
    pcl->SetRowLimit(50);
    EXPECT_EQ(sFormat(pcl), L"SELECT  a FROM t LIMIT 10");
    // Reading the limit back after formatting shows the 50 was cleared to -1 rather than kept
    // beside the TOP's 10.
    EXPECT_EQ(pcl->llGetRowLimit(), -1);
}

TEST_F(NACommandNamesTest, RowLimitsRunOnTheServer) {
    KX_PG_FIXTURE_SESSION(clPg);
    for (const LimitCase& c : s_tabLimits) {
        // Only kind 6 texts go to the server, since that is the dialect the server speaks.
        if (c.nKind != 6) continue;
        CNACommand* pcl = pclCommand(pclConnection(c.nKind, 15));
        pcl->bComplete(c.pszText);
        pcl->SetRowLimit(c.llLimit);
        pcl->SetRowOffset(c.llOffset);
        pcl->SetParsedQuery(c.bParsedQuery);
        const std::wstring s = sFormat(pcl);
        // The server reads no TOP: a text that keeps one is not the server's.
        if (s.find(L"TOP") != std::wstring::npos) continue;
        // An empty EXPLAIN result means the server parsed and planned the text.
        EXPECT_EQ(clPg.sExplain(s), "") << c.pszName;
    }
    // The form the server refuses, which an offset must never produce.
    EXPECT_NE(clPg.sExplain(L"SELECT a FROM t LIMIT 20, 10"), "");
}

// Item names are quoted as one identifier, so a dot stays inside the quotes. Table names are split
// at the dot into schema and table, and each part is quoted on its own. A part already wrapped in
// balanced quotes is kept as it is; in any other part every quote is doubled inside new quotes.
struct NameCase {
    const wchar_t* pszName;
    const wchar_t* pszItem;   // as an item name
    const wchar_t* pszTable;  // as a table name
    bool bKnown;              // the table name is one of the test server's tables
};

// Worked example: as a table, "pg_temp".we"ird splits into "pg_temp", already quoted and kept, and
// we"ird, whose quote is doubled, giving "pg_temp"."we""ird". As an item the whole text is one
// name, so all four of its quotes are doubled. The names holding a quote and then a second
// statement must come out as one quoted identifier.
const NameCase s_tabNames[] = {
    {L"t", L"\"t\"", L"\"t\"", true},
    {L"we\"ird", L"\"we\"\"ird\"", L"\"we\"\"ird\"", true},
    {L"\"we\"\"ird\"", L"\"we\"\"ird\"", L"\"we\"\"ird\"", true},
    {L"x\" ; DROP TABLE t; --", L"\"x\"\" ; DROP TABLE t; --\"", L"\"x\"\" ; DROP TABLE t; --\"", false},
    {L"\" ; DROP TABLE t; --", L"\"\"\" ; DROP TABLE t; --\"", L"\"\"\" ; DROP TABLE t; --\"", false},
    {L"\"a\"b", L"\"\"\"a\"\"b\"", L"\"\"\"a\"\"b\"", false},
    {L"\"a", L"\"\"\"a\"", L"\"\"\"a\"", false},
    {L"pg_temp.t", L"\"pg_temp.t\"", L"\"pg_temp\".\"t\"", true},
    {L"\"pg_temp\".\"t\"", L"\"pg_temp\".\"t\"", L"\"pg_temp\".\"t\"", true},
    {L"\"pg_temp\".we\"ird", L"\"\"\"pg_temp\"\".we\"\"ird\"", L"\"pg_temp\".\"we\"\"ird\"", true},
    {L"\"pg_temp.t", L"\"\"\"pg_temp.t\"", L"\"\"\"pg_temp\".\"t\"", false},
};

TEST_F(NACommandNamesTest, NamesWithTheirQuotesDoubled) {
    CNACommand* pcl = pclCommand();
    for (const NameCase& c : s_tabNames) {
        CTString clItem, clTable;
        // One command formats every name; each result goes into the CTString passed in.
        pcl->_FormatItemName(c.pszName, &clItem);
        pcl->_FormatTableName(c.pszName, &clTable);
        EXPECT_STREQ(clItem.pszGet(), c.pszItem) << c.pszName;
        EXPECT_STREQ(clTable.pszGet(), c.pszTable) << c.pszName;
    }
}

TEST_F(NACommandNamesTest, NamesStayOneIdentifierOnTheServer) {
    KX_PG_FIXTURE_SESSION(clPg);
    CNACommand* pcl = pclCommand();
    for (const NameCase& c : s_tabNames) {
        CTString clTable;
        pcl->_FormatTableName(c.pszName, &clTable);
        // Each quoted table name is put in a SELECT and explained, so a name that left its quotes
        // would show up as a syntax error instead of an unknown table.
        const std::string s = clPg.sExplain(std::wstring(L"SELECT * FROM ") + clTable.pszGet());
        // A table of the fixture is read; any other name is one the server does not know, never a
        // piece of SQL it tries to run.
        if (c.bKnown)
            EXPECT_EQ(s, "") << c.pszName;
        else
            EXPECT_EQ(s.substr(0, 5), "42P01") << c.pszName << ": " << s;
    }
}

TEST_F(NACommandNamesTest, FunctionNamesOfTheDialects) {
    // PostgreSQL renames the substring functions only.
    for (int nCode = -1; nCode < 200; nCode++) {
        const wchar_t* psz = CNACommand::s_pszGetFunctionName(6, nCode);
        if (nCode == 42 || nCode == 43 || nCode == 44 || nCode == 50)
            EXPECT_STREQ(psz, L"SUBSTRING") << nCode;
        else
            EXPECT_EQ(psz, nullptr) << nCode;
    }
    // One dialect lookup: the dialect kind, the host's function code, and the name expected, where
    // nullptr means the dialect keeps the host's own name.
    struct Case {
        unsigned nKind;
        int nCode;
        const wchar_t* pszName;
    };
    // A name may be only the start of a longer call: kind 11 gives SUBSTR(HEX for code 92, which
    // the writer closes around the arguments, as FunctionsOfEachDialect shows. Kind 2 names no
    // code 42 and kind 3 no code 44, although kinds 1 and 7 do.
    const Case tab[] = {
        {11, 7, L"NVL"},           {11, 8, L"NVL"},     {1, 42, L"SUBSTR"},      {2, 42, nullptr},
        {7, 44, L"SYSIBM.SUBSTR"}, {2, 54, L"LEN"},     {4, 54, L"CHAR_LENGTH"}, {13, 55, L"LENGTH"},
        {1, 72, L"CEIL"},          {1, 79, L"LENGTHB"}, {11, 92, L"SUBSTR(HEX"}, {1, 92, L"TO_CHAR"},
        {3, 44, nullptr},          {11, 52, L"TRIM"},   {7, 45, L"UCASE"},
    };
    for (const Case& c : tab) {
        const wchar_t* psz = CNACommand::s_pszGetFunctionName(c.nKind, c.nCode);
        if (c.pszName == nullptr)
            EXPECT_EQ(psz, nullptr) << c.nKind << " " << c.nCode;
        else
            EXPECT_STREQ(psz, c.pszName) << c.nKind << " " << c.nCode;
    }
}

TEST_F(NACommandNamesTest, DateAndTimeColumnsComparedAsCompactText) {
    CNACommand* pcl = pclCommand();  // its connection writes no time items of its own
    using K = CNASqlElt;
    // eKind is the clause the column is written in, eType its item type and nOperator the operator
    // applied to it. nExpected is the format the method returns: 2 where the column is compared as
    // compact text, 0 where it is written as it stands.
    struct Case {
        K::eSQLELT eKind;
        eNA_ITEMTYPE eType;
        int nOperator;
        int nExpected;
    };
    // The result depends on type, operator and clause together. A NULL test never converts, and
    // neither does a text item. Under operator 15 a DATE8 converts but a DATE6 does not. A time
    // item converts under equality in WHERE and in SELECT, and under 100 in ORDER BY, but not
    // under 60 in SELECT. A DATE8 stays as it is under equality.
    const Case tab[] = {
        {K::SQLELT_WHERE, NA_IT_DATE8, OPEXPRESSION_ISNULL, 0},
        {K::SQLELT_WHERE, NA_IT_HEURE, OPEXPRESSION_ISNULL, 0},
        {K::SQLELT_WHERE, NA_IT_TEXTE, 15, 0},
        {K::SQLELT_WHERE, NA_IT_DATE6, 15, 0},
        {K::SQLELT_WHERE, NA_IT_HEURE, OPEXPRESSION_EQUAL, 2},
        {K::SQLELT_ORDERBY, NA_IT_HEURE, 100, 2},
        {K::SQLELT_SELECT, NA_IT_HEURE, OPEXPRESSION_EQUAL, 2},
        {K::SQLELT_SELECT, NA_IT_HEURE, 60, 0},
        {K::SQLELT_WHERE, NA_IT_DATE8, OPEXPRESSION_EQUAL, 0},
        {K::SQLELT_WHERE, NA_IT_DATE8, 23, 0},
        {K::SQLELT_WHERE, NA_IT_DATE8, 15, 2},
        {K::SQLELT_WHERE, NA_IT_DATE8, 21, 2},
        {K::SQLELT_WHERE, NA_IT_DATETIME, OPEXPRESSION_LIKE, 2},
        {K::SQLELT_WHERE, NA_IT_DATETIME, 44, 2},
        {K::SQLELT_WHERE, NA_IT_DATETIME, 47, 0},
        {K::SQLELT_WHERE, NA_IT_DATETIME, 57, 2},
        {K::SQLELT_WHERE, NA_IT_DATETIME, 58, 0},
        {K::SQLELT_WHERE, NA_IT_DATETIME, 24, 0},
    };
    for (const Case& c : tab)
        EXPECT_EQ(pcl->eGetFormatExpressionColonne(c.eKind, c.eType, static_cast<eOPEXPRESSION>(c.nOperator), nullptr),
                  c.nExpected)
            << c.eKind << " " << c.eType << " " << c.nOperator;
}

TEST_F(NACommandNamesTest, TypesOfFunctionArgumentsAndResults) {
    CNACommand* pcl = pclCommand();
    // nArgument is the zero-based place of the argument and bLast marks the last argument.
    // eItemType is the type of the item written there, or NA_IT_EMPTY when there is none.
    // eExpected is the type the method returns, and bRelease the flag it should leave.
    struct Case {
        int nCode;
        unsigned nArgument;
        bool bLast;
        eNA_ITEMTYPE eItemType;  // NA_IT_EMPTY: no item
        eNA_ITEMTYPE eExpected;
        bool bRelease;
    };
    // Worked examples: for code 98, argument 0 becomes NA_IT_DATETIME with no item or a text item,
    // but NA_IT_EMPTY when the item is already a DATE8. For code 44, argument 0 is NA_IT_EMPTY
    // with no item or an I4 item, and NA_IT_TEXTE with a DATE8 item. For code 94, argument 1
    // releases only when it is the last one.
    const Case tab[] = {
        {1, 0, false, NA_IT_TEXTE, NA_IT_DATE8, false},     {1, 1, true, NA_IT_TEXTE, NA_IT_EMPTY, false},
        {59, 0, false, NA_IT_TEXTE, NA_IT_EMPTY, false},    {59, 1, true, NA_IT_TEXTE, NA_IT_EMPTY, true},
        {74, 2, true, NA_IT_TEXTE, NA_IT_EMPTY, true},      {88, 0, false, NA_IT_TEXTE, NA_IT_TEXTE, true},
        {94, 1, true, NA_IT_TEXTE, NA_IT_EMPTY, true},      {94, 1, false, NA_IT_TEXTE, NA_IT_EMPTY, false},
        {106, 2, false, NA_IT_TEXTE, NA_IT_EMPTY, true},    {106, 3, false, NA_IT_TEXTE, NA_IT_EMPTY, false},
        {98, 0, false, NA_IT_EMPTY, NA_IT_DATETIME, false}, {98, 0, false, NA_IT_DATE8, NA_IT_EMPTY, false},
        {98, 0, false, NA_IT_TEXTE, NA_IT_DATETIME, false}, {98, 1, false, NA_IT_TEXTE, NA_IT_I4, true},
        {99, 0, false, NA_IT_TEXTE, NA_IT_DATE8, false},    {100, 4, true, NA_IT_TEXTE, NA_IT_DATE8, false},
        {101, 1, false, NA_IT_TEXTE, NA_IT_EMPTY, true},    {102, 2, false, NA_IT_TEXTE, NA_IT_TEXTE, true},
        {102, 3, false, NA_IT_TEXTE, NA_IT_EMPTY, false},   {44, 0, false, NA_IT_EMPTY, NA_IT_EMPTY, false},
        {44, 0, false, NA_IT_DATE8, NA_IT_TEXTE, false},    {44, 0, false, NA_IT_I4, NA_IT_EMPTY, false},
    };
    for (const Case& c : tab) {
        // bRelease starts true every time, so a case that expects false proves the method cleared
        // it; a case that expects true cannot tell a written true from an untouched flag.
        bool bRelease = true;
        // The fifth argument is NA_IT_DATE8 in every case, and the seventh says whether an item
        // type is given, worked out from eItemType.
        EXPECT_EQ(pcl->_eTypeParameterByCode(CNASqlElt::SQLELT_WHERE, c.nCode, c.nArgument, c.bLast, NA_IT_DATE8,
                                             c.eItemType, c.eItemType != NA_IT_EMPTY, &bRelease),
                  c.eExpected)
            << c.nCode << " " << c.nArgument;
        EXPECT_EQ(bRelease, c.bRelease) << c.nCode << " " << c.nArgument;
    }

    // bKeeps is whether the function's result keeps the item's type. Code 44 keeps text and
    // Unicode text but not I4; code 98 keeps a DATETIME but not text.
    struct Result {
        int nCode;
        eNA_ITEMTYPE eItemType;
        bool bKeeps;
    };
    const Result tabResult[] = {
        {9, NA_IT_TEXTE, false},   {33, NA_IT_DATE8, false}, {155, NA_IT_TEXTE, false},   {44, NA_IT_TEXTE, true},
        {44, NA_IT_UNICODE, true}, {44, NA_IT_I4, false},    {88, NA_IT_MEMOTEXTE, true}, {98, NA_IT_DATETIME, true},
        {98, NA_IT_TEXTE, false},  {1, NA_IT_I4, true},      {27, NA_IT_I4, true},        {156, NA_IT_TEXTE, true},
    };
    for (const Result& c : tabResult)
        EXPECT_EQ(CNACommand::s_bTypeRetourKeepsItem(c.nCode, c.eItemType), c.bKeeps) << c.nCode << " " << c.eItemType;
}

TEST_F(NACommandNamesTest, ConnectionThatCodesItsTextInUnicode) {
    sqltest::CTestConnection* pclCnx = pclConnection();
    CNACommand* pcl = pclCommand(pclCnx);
    // bRelease starts false here, so the second call has to set it to true.
    bool bRelease = false;
    // On the default connection, code 88's first argument with no item comes out as 8-bit text.
    EXPECT_EQ(
        pcl->_eTypeParameterByCode(CNASqlElt::SQLELT_WHERE, 88, 0, false, NA_IT_EMPTY, NA_IT_EMPTY, false, &bRelease),
        NA_IT_TEXTE);
    // A local subclass of the test connection, only so that m_nCodePage can be set.
    struct CUnicodeConnection : sqltest::CTestConnection {
        using sqltest::CTestConnection::CTestConnection;
        void SetCodePage(unsigned n) { m_nCodePage = n; }
    };
    // Built on the stack with the fixture's host, kind 6 and the same second argument as the table
    // cases, so it is destroyed when the test ends.
    CUnicodeConnection clUnicode(&m_clHost, 6, 15);
    // The code page set here is one the command treats as Unicode, so the same call now gives
    // NA_IT_UNICODE and sets bRelease.
    clUnicode.SetCodePage(65001);
    CNACommand* pclUnicode = pclCommand(&clUnicode);
    EXPECT_EQ(pclUnicode->_eTypeParameterByCode(CNASqlElt::SQLELT_WHERE, 88, 0, false, NA_IT_EMPTY, NA_IT_EMPTY, false,
                                                &bRelease),
              NA_IT_UNICODE);
    EXPECT_TRUE(bRelease);
    // The command goes before the connection it holds.
    pclUnicode->nRelease();
    // The fixture's list still holds this command; popping it stops teardown from releasing it a
    // second time after the stack connection is gone.
    m_tabCommands.pop_back();
}

}  // namespace
