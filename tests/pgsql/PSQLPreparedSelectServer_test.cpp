// SELECTs run as statements prepared on the test server (CPSQLStatementSQL::bExecuteSelect): for
// literals of every kind the writers write compared with columns of every common type, the
// prepared road gives the rows, or the error with its very words, that the text gives, inside and
// outside a transaction block; the statements survive a rolled-back transaction and a DISCARD
// ALL sent on the connection (prepared again, never failing inside a block), are made again on a
// new connection, and the text is run where the client library lacks the calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/XYString.h"
#include "core/XYStringConcat.h"
#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLPreparedStatements.h"
#include "pgsql/PSQLStatementSQL.h"
#include "tests/pgsql/PSQLTestSupport.h"
#include "tests/support/PgSandbox.h"
#include "tests/support/PgSession.h"
#include "tests/support/ServerTables.h"
#include "variant/Any.h"

using namespace pgtest;

namespace {

class PSQLPreparedSelectServerTest : public CConnectionTest {
protected:
    void SetUp() override {
        CConnectionTest::SetUp();
        m_sTable = "kx_prepared_" + std::to_string(getpid());
    }
    void TearDown() override {
        if (m_pcl != nullptr) m_pcl->nRelease();
        m_pcl = nullptr;
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) pgtest::CPgSession().Run("DROP TABLE IF EXISTS " + m_sTable);
        CConnectionTest::TearDown();
    }
    void Open() {
        pgsandbox::DescribeHost(&m_clCnx.clHost);
        ASSERT_EQ(m_clCnx->bOpen(m_clError.p()), 1) << sOf(m_clError->pszGetError());
        m_pcl = new CPSQLStatementSQL(m_clCnx.pcl(), m_clError.p());
        m_pcl->AddRef();
    }
    void MakeTable() {
        pgtest::CPgSession clServer;
        pgtest::CreateTable(
            clServer, m_sTable,
            "k int4 PRIMARY KEY, i int4, b int8, n numeric(10,2), r float8, t text, v varchar(10), "
            "c char(5), d date, ts timestamp, tm time, bo bool, by bytea, m money",
            "INSERT INTO " + m_sTable +
                " VALUES (1, 7, 3000000000, 12.50, 1.5, 'abc', 'O''Brien', 'x', '2024-01-08', "
                "'2024-01-08 10:11:12.345', '10:11:12', true, '\\x41', 12.5), "
                "(2, -7, -7, -0.5, 1000, 'back\\slash', '7', '7', '2000-02-29', '2000-02-29 00:00:00', "
                "'00:00:00', false, '\\x', 0), (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                "NULL, NULL, NULL, NULL)");
    }
    void Exec(const char* pszSQL) {
        CPSQLStatementSQL* pcl = new CPSQLStatementSQL(m_clCnx.pcl(), m_clError.p());
        pcl->AddRef();
        EXPECT_EQ(pcl->bExecuteDirect(pszSQL, 0), 1) << pszSQL << ": " << sOf(m_clError->pszGetError());
        pcl->nRelease();
    }

    // Row k of the table, its key and i, read by the one shape of statement the tests of a table
    // changed between runs share (the key its literal).
    std::string sRunKI(const char* pszKey) {
        const std::string sHead = "SELECT \"k\",\"i\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
        return sSelect(sHead + pszKey + " ORDER BY \"k\" LIMIT 20", sHead.size(), 1, false);
    }
    // The table made and opened, and row k's shape run until the server holds it prepared.
    void OpenWithKIPrepared() {
        MakeTable();
        Open();
        for (const char* pszKey : {"1", "2", "1"})
            ASSERT_EQ(sRunKI(pszKey), std::string(pszKey) + (*pszKey == '1' ? "|7\n" : "|-7\n"));
    }
    // The server's type of i as the last run described it; -1 when it described none.
    int nTypeOfI() {
        const CNAColumnSQL* pcl = m_pcl->pclGetNAColumnSQL(1);
        return pcl != nullptr ? pcl->m_nServerType : -1;
    }

    // The answer of a run: its rows, or the error the host reads (its message and its debug
    // information, the query's dump among it).
    std::string sAnswer(int bRan) {
        if (!bRan) {
            const stError st = stGetError(m_clError.p());
            return "error " + std::to_string(st.nCode) + ": " + sOf(st.sUser.c_str()) + " | " + sOf(st.sDebug.c_str());
        }
        std::string s;
        while (m_pcl->bFetch(0) && !m_pcl->bIsEnd()) {
            CXYStringConcat<wchar_t> clRow;
            m_pcl->bGetRow(&clRow, L"|", 0, 0);
            s += sOf(clRow.pszGet() != nullptr ? clRow.pszGet() : L"") + "\n";
        }
        return s;
    }
    std::string sText(const std::string& sSQL) {
        m_clError->Reset();
        return sAnswer(m_pcl->bExecuteDirect(sSQL.c_str(), 0));
    }
    std::string sSelect(const std::string& sSQL, size_t nAt, size_t nLength, bool bTextColumn) {
        m_clError->Reset();
        const stNALiteralSpan stSpan{nAt, nLength, bTextColumn};
        return sAnswer(m_pcl->bExecuteSelect(sSQL.c_str(), &stSpan, 1, 0));
    }

    std::string m_sTable;
    CPSQLStatementSQL* m_pcl = nullptr;
};

struct stCase {
    const char* pszColumn;
    const char* pszLiteral;
};

// Every column of the table against literals of every kind: what the prepared statement answers is
// what the text answers, rows and errors alike; outside a transaction block a statement the server
// refuses runs again as text for the server's own words on it; inside one, a quoted value for a
// column that holds no text runs as text at once.
TEST_F(PSQLPreparedSelectServerTest, AnswersAsTheText) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    const char* const tabTextColumns[] = {"t", "v", "c"};
    const stCase tabCases[] = {
        {"i", "7"},
        {"i", "-7"},
        {"i", "3000000000"},
        {"i", "12.5"},
        {"i", "'7'"},
        {"i", "'abc'"},
        {"i", "'12.5'"},
        {"i", "NULL"},
        {"b", "3000000000"},
        {"b", "-7"},
        {"b", "9223372036854775808"},
        {"n", "12.50"},
        {"n", "12.5"},
        {"n", "-0.5"},
        {"n", "'12.5'"},
        {"n", "7"},
        {"r", "1.5"},
        {"r", "CAST(1.5 AS REAL)"},
        {"r", "1E3"},
        {"r", "'1e3'"},
        {"t", "'abc'"},
        {"t", "'ABC'"},
        {"t", "7"},
        {"t", "'back\\slash'"},
        {"t", "E'back\\\\slash'"},
        {"v", "'O''Brien'"},
        {"v", "'7'"},
        {"v", "7"},
        {"c", "'x'"},
        {"c", "'x    '"},
        {"c", "'7'"},
        {"d", "'2024-01-08'"},
        {"d", "'2024-13-08'"},
        {"d", "'20240108'"},
        {"ts", "'2024-01-08 10:11:12.345'"},
        {"ts", "'2024-01-08 10:11:12.345'::timestamp + interval '1 millisecond'"},
        {"ts", "'2024-01-08'"},
        {"tm", "'10:11:12'"},
        {"tm", "'25:00:00'"},
        {"bo", "'t'"},
        {"bo", "'f'"},
        {"bo", "'maybe'"},
        {"by", "'\\x41'"},
        {"by", "'\\x'"},
        {"by", "'\\xZZ'"},
        {"m", "(12.50)::money"},
        {"m", "(0)::money"},
        {"k", "1 OR \"k\"=2"},
    };
    for (bool bInBlock : {false, true}) {
        for (const stCase& st : tabCases) {
            const std::string sHead = "SELECT \"k\",\"" + std::string(st.pszColumn) + "\" FROM \"" + m_sTable +
                                      "\" WHERE \"" + st.pszColumn + "\"=";
            const std::string sSQL = sHead + st.pszLiteral + " ORDER BY \"k\" LIMIT 20";
            SCOPED_TRACE(sSQL + (bInBlock ? " (in a transaction block)" : ""));
            bool bTextColumn = false;
            for (const char* psz : tabTextColumns) bTextColumn = bTextColumn || strcmp(psz, st.pszColumn) == 0;
            const std::string sExpected = sText(sSQL);
            const bool bRefused = sExpected.rfind("error ", 0) == 0;
            // As text the first time, then prepared.
            for (int nRun = 0; nRun < 3; nRun++) {
                if (bInBlock) Exec("BEGIN");
                const uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
                EXPECT_EQ(sSelect(sSQL, sHead.size(), strlen(st.pszLiteral), bTextColumn), sExpected) << "run " << nRun;
                const bool bPrepared = CPSQLPreparedStatements::s_nExecuted != nExecuted;
                // Inside a block a statement already prepared runs as text the first time (another
                // session may have changed its table since), then prepared unless its value may be
                // refused.
                bool bPreparedAgain = false;
                if (bInBlock && !bRefused) {
                    const uint64_t nBefore = CPSQLPreparedStatements::s_nExecuted;
                    EXPECT_EQ(sSelect(sSQL, sHead.size(), strlen(st.pszLiteral), bTextColumn), sExpected)
                        << "run " << nRun << " again";
                    bPreparedAgain = CPSQLPreparedStatements::s_nExecuted != nBefore;
                }
                if (bInBlock) Exec("ROLLBACK");
                const bool bMayBeRefused = !bTextColumn && strchr(st.pszLiteral, '\'') != nullptr;
                if (bInBlock) {
                    EXPECT_FALSE(bPrepared);
                }
                if (bInBlock && !bRefused) {
                    EXPECT_EQ(bPreparedAgain, !bMayBeRefused);
                }
            }
        }
    }
    // Every shape the server answered was prepared, once.
    EXPECT_GT(m_clCnx->pclGetPrepared()->nGetCount(), 20u);
}

// A DISCARD ALL sent on the connection drops the statements: inside a transaction block the
// shape then runs as text (a missing statement would abort the host's transaction), outside one
// the statement is prepared again; a text that only names the word leaves the statement in place.
TEST_F(PSQLPreparedSelectServerTest, StatementsDroppedByTheHostsSQL) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    const std::string sHead = "SELECT \"k\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
    const std::string sSQL = sHead + "2 ORDER BY \"k\" LIMIT 20";
    for (int n = 0; n < 3; n++) ASSERT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
    const uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared;
    for (const char* pszDrop : {"DISCARD ALL", "deallocate all", "DeAllocate ALL; SELECT 1"}) {
        SCOPED_TRACE(pszDrop);
        Exec(pszDrop);
        Exec("BEGIN");
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
        Exec("COMMIT");
        // Outside a block the statement, found missing, is prepared again and runs.
        uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
        EXPECT_GT(CPSQLPreparedStatements::s_nExecuted, nExecuted);
        // And inside a block again, after its first run there as text.
        Exec("BEGIN");
        nExecuted = CPSQLPreparedStatements::s_nExecuted;
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
        EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted + 1);
        Exec("COMMIT");
    }
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 3);
    // Only the word: the statement stays as it was, and is not prepared again.
    Exec("SELECT 'nothing to discard' AS deallocate");
    EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 3);
}

// A SELECT whose one value is an integer runs again with another integer sent alone, in binary,
// and answers what its text answers, for int4 and int8 columns and at the edges of their casts;
// where that cannot be (the statement not yet prepared, a transaction block, a statement dropped
// or refused since, another type of value) nothing is sent and the text's road answers.
TEST_F(PSQLPreparedSelectServerTest, IntegerRerunsAnswerAsTheText) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    Exec(("INSERT INTO " + m_sTable + " (k, i, b) VALUES (2147483647, 1, 2147483648), (4, 2, 0)").c_str());
    struct stShape {
        const char* pszColumn;
        const char* pszFirst;
        std::vector<int64_t> vValues;
    };
    const stShape tabShapes[] = {
        {"k", "1", {2, 3, 5, 0, 2147483647, 2147483648LL, 4, 1}},
        {"b", "3000000000", {3000000001LL, 2147483648LL, 2147483647, 0, 999999999999999999LL, 3000000000LL}}};
    for (const stShape& st : tabShapes) {
        SCOPED_TRACE(st.pszColumn);
        const std::string sHead = "SELECT \"k\",\"i\" FROM \"" + m_sTable + "\" WHERE \"" + st.pszColumn + "\"=";
        const std::string sTail = " ORDER BY \"k\" LIMIT 20";
        const std::string sFirst = sHead + st.pszFirst + sTail;
        // Its first run is a text, whose form is not prepared yet: no rerun.
        ASSERT_EQ(sSelect(sFirst, sHead.size(), strlen(st.pszFirst), false), sText(sFirst));
        ASSERT_NE(m_pcl->nGetLastIntegerForm(), 0u);
        EXPECT_EQ(m_pcl->nExecuteIntegerForm(m_pcl->nGetLastIntegerForm(), 2, 0), -1);
        ASSERT_EQ(sSelect(sFirst, sHead.size(), strlen(st.pszFirst), false), sText(sFirst));
        const uint64_t nForm = m_pcl->nGetLastIntegerForm();
        ASSERT_NE(nForm, 0u);
        for (int64_t llValue : st.vValues) {
            SCOPED_TRACE(llValue);
            const std::string sSQL = sHead + std::to_string(llValue) + sTail;
            const std::string sExpected = sText(sSQL);
            m_clError->Reset();
            const uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
            const int nRan = m_pcl->nExecuteIntegerForm(nForm, llValue, 0);
            // A value of the other cast is another form: refused before anything is sent.
            const bool bSameCast = (llValue > 2147483647LL) == (strlen(st.pszFirst) > 9);
            if (!bSameCast) {
                EXPECT_EQ(nRan, -1);
                EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted);
                continue;
            }
            ASSERT_EQ(nRan, 1) << sOf(m_clError->pszGetError());
            EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted + 1);
            EXPECT_EQ(sAnswer(1), sExpected);
            EXPECT_EQ(m_pcl->nGetLastIntegerForm(), nForm);
        }
    }
    const std::string sHead = "SELECT \"k\",\"i\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
    const std::string sSQL = sHead + "1 ORDER BY \"k\" LIMIT 20";
    auto nForm = [&] {
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1|7\n");
        return m_pcl->nGetLastIntegerForm();
    };
    nForm();
    ASSERT_EQ(m_pcl->nExecuteIntegerForm(nForm(), 2, 0), 1);
    EXPECT_EQ(sAnswer(1), "2|-7\n");
    // Inside a transaction block: the text's road, which decides how each run goes there.
    Exec("BEGIN");
    uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
    EXPECT_EQ(m_pcl->nExecuteIntegerForm(nForm(), 2, 0), -1);
    Exec("COMMIT");
    // A statement dropped since, and one the server refuses (its columns changed): the exec fails,
    // nothing of it reaches the host, and the text's road prepares it again or runs the text.
    for (const char* pszChange : {"DISCARD ALL", "ALTER TABLE {t} ALTER COLUMN i TYPE int8"}) {
        SCOPED_TRACE(pszChange);
        const uint64_t nLastForm = nForm();
        std::string sChange = pszChange;
        if (sChange.find("{t}") != std::string::npos) sChange.replace(sChange.find("{t}"), 3, m_sTable);
        Exec(sChange.c_str());
        m_clError->Reset();
        EXPECT_EQ(m_pcl->nExecuteIntegerForm(nLastForm, 2, 0), -1);
        EXPECT_EQ(stGetError(m_clError.p()).nCode, 0u) << sOf(m_clError->pszGetError());
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1|7\n");
    }
    nForm();
    nExecuted = CPSQLPreparedStatements::s_nExecuted;
    ASSERT_EQ(m_pcl->nExecuteIntegerForm(nForm(), 2, 0), 1);
    EXPECT_EQ(sAnswer(1), "2|-7\n");
    EXPECT_EQ(nTypeOfI(), 20);
    EXPECT_GE(CPSQLPreparedStatements::s_nExecuted, nExecuted + 2);
    // A form of a quoted text runs no integer.
    const std::string sQuoted = "SELECT \"k\" FROM \"" + m_sTable + "\" WHERE \"t\"='abc' ORDER BY \"k\" LIMIT 20";
    for (int n = 0; n < 2; n++) ASSERT_EQ(sSelect(sQuoted, sQuoted.find('\''), 5, true), "1\n");
    EXPECT_EQ(m_pcl->nGetLastIntegerForm(), 0u);
}

// A statement prepared inside a transaction block that is rolled back stays prepared (statements
// are the session's, not the transaction's); one prepared in an aborted block is not, and the
// error is the text's.
TEST_F(PSQLPreparedSelectServerTest, StatementsOutliveRolledBackTransactions) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    const std::string sHead = "SELECT \"k\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
    const std::string sSQL = sHead + "1 ORDER BY \"k\" LIMIT 20";
    ASSERT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1\n");
    const uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared;
    Exec("BEGIN");
    EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1\n");
    Exec("ROLLBACK");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);
    for (bool bInBlock : {false, true}) {
        if (bInBlock) Exec("BEGIN");
        const uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
        EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1\n");
        // (In a block, prepared from its second run there on.)
        if (bInBlock) {
            EXPECT_EQ(sSelect(sSQL, sHead.size(), 1, false), "1\n");
        }
        EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted + 1);
        if (bInBlock) Exec("ROLLBACK");
    }
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);

    // A shape whose first preparation comes in an aborted block: refused as the text is.
    const std::string sOther = sHead + "3 AND \"i\" IS NULL ORDER BY \"k\" LIMIT 20";
    ASSERT_EQ(sSelect(sOther, sHead.size(), 1, false), "3\n");
    Exec("BEGIN");
    CPSQLStatementSQL* pclFailing = new CPSQLStatementSQL(m_clCnx.pcl(), m_clError.p());
    pclFailing->AddRef();
    EXPECT_EQ(pclFailing->bExecuteDirect("SELECT 1/0", 0), 0);
    pclFailing->nRelease();
    const std::string sAborted = sText(sOther);
    EXPECT_NE(sAborted.find("25P02"), std::string::npos) << sAborted;
    EXPECT_EQ(sSelect(sOther, sHead.size(), 1, false), sAborted);
    Exec("ROLLBACK");
    EXPECT_EQ(sSelect(sOther, sHead.size(), 1, false), "3\n");
}

// A new connection prepares its statements again; a session the server ended fails as the text
// fails, and the connection opened again prepares afresh.
TEST_F(PSQLPreparedSelectServerTest, StatementsAreTheSessions) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    const std::string sHead = "SELECT \"k\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
    const std::string sSQL = sHead + "2 ORDER BY \"k\" LIMIT 20";
    for (int n = 0; n < 3; n++) ASSERT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
    EXPECT_EQ(m_clCnx->pclGetPrepared()->nGetCount(), 1u);
    ASSERT_EQ(m_clCnx->bClose(m_clError.p()), 1);
    EXPECT_EQ(m_clCnx->pclGetPrepared()->nGetCount(), 0u);
    ASSERT_EQ(m_clCnx->bOpen(m_clError.p()), 1);
    uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared;
    for (int n = 0; n < 3; n++) ASSERT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);

    // The server ends the session.
    pgtest::CPgSession clServer;
    Exec("SELECT 1");
    const std::string sPid = [&] {
        CPSQLStatementSQL* pcl = new CPSQLStatementSQL(m_clCnx.pcl(), m_clError.p());
        pcl->AddRef();
        CAny clPid;
        pcl->bGetRequestedValue(&clPid, 0, L"SELECT pg_backend_pid()");
        pcl->nRelease();
        CXYString<wchar_t> clText;
        clPid.__nFillString(clText, nullptr);
        return sOf(clText.pszGet());
    }();
    clServer.Run("SELECT pg_terminate_backend(" + sPid + ")");
    usleep(200000);
    const std::string sLost = sSelect(sSQL, sHead.size(), 1, false);
    EXPECT_EQ(sLost.rfind("error ", 0), 0u) << sLost;
    ASSERT_EQ(m_clCnx->bClose(m_clError.p()), 1);
    ASSERT_EQ(m_clCnx->bOpen(m_clError.p()), 1);
    nPrepared = CPSQLPreparedStatements::s_nPrepared;
    for (int n = 0; n < 3; n++) ASSERT_EQ(sSelect(sSQL, sHead.size(), 1, false), "2\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);
}

// The columns a run describes are its own when the table changed between runs of one shape: the
// statement the server then refuses, or prepares again after a DISCARD ALL, gives the new type,
// name and row, and the runs after it describe them alike.
TEST_F(PSQLPreparedSelectServerTest, ColumnsFollowTheTableBetweenRuns) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    for (const char* pszKey : {"1", "2", "1", "2"})
        ASSERT_EQ(sRunKI(pszKey), std::string(pszKey) + (*pszKey == '1' ? "|7\n" : "|-7\n"));
    EXPECT_EQ(nTypeOfI(), 23);
    // Statements of the same columns in turn (a seek that finds nothing and goes on), and one of
    // other columns between them.
    const std::string sTable = "\" FROM \"" + m_sTable + "\" WHERE \"k\"";
    struct stShape {
        std::string sHead;
        const char* pszFirst;
        const char* pszRow;
    };
    const stShape tabShapes[] = {{"SELECT \"k\",\"i" + sTable + "=", "k", "1|7\n"},
                                 {"SELECT \"k\",\"i" + sTable + ">", "k", "2|-7\n"},
                                 {"SELECT \"i\",\"k" + sTable + "=", "i", "7|1\n"}};
    for (int nShape : {0, 1, 0, 1, 0, 1, 2, 0, 2, 1, 2, 2, 1, 0, 1}) {
        const stShape& st = tabShapes[nShape];
        SCOPED_TRACE(st.sHead);
        ASSERT_EQ(sSelect(st.sHead + "1 ORDER BY \"k\" LIMIT 1", st.sHead.size(), 1, false), st.pszRow);
        const CNAColumnSQL* pcl = m_pcl->pclGetNAColumnSQL(0);
        ASSERT_NE(pcl, nullptr);
        EXPECT_EQ(sOf(pcl->m_csName.pszGet()), st.pszFirst);
    }
    // The same session: the prepared statement's columns would change, which the server refuses.
    Exec(("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE int8").c_str());
    for (int n = 0; n < 4; n++) {
        ASSERT_EQ(sRunKI(n % 2 == 0 ? "1" : "2"), n % 2 == 0 ? "1|7\n" : "2|-7\n");
        EXPECT_EQ(nTypeOfI(), 20);
    }
    // Statements dropped, the table changed: prepared again, with the new columns.
    Exec("DISCARD ALL");
    Exec(("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE text").c_str());
    Exec(("UPDATE " + m_sTable + " SET i = 'seven' WHERE k = 1").c_str());
    for (int n = 0; n < 4; n++) {
        ASSERT_EQ(sRunKI(n % 2 == 0 ? "1" : "2"), n % 2 == 0 ? "1|seven\n" : "2|-7\n");
        EXPECT_EQ(nTypeOfI(), 25);
    }
    Exec("DISCARD ALL");
    Exec(("ALTER TABLE " + m_sTable + " RENAME COLUMN i TO j").c_str());
    Exec(("ALTER TABLE " + m_sTable + " ADD COLUMN i int4 DEFAULT 70").c_str());
    for (int n = 0; n < 4; n++) {
        ASSERT_EQ(sRunKI("1"), "1|70\n");
        EXPECT_EQ(nTypeOfI(), 23);
    }
}

// Another session switches the type of a column a prepared statement reads: inside a transaction
// block the statement would be refused, aborting the block. Its first run in a block goes as text
// and answers with the new type, and the block goes on; a statement whose rows the text describes
// alike runs prepared from its second run there, until a rollback to a savepoint frees the table
// (another session may then change it again).
TEST_F(PSQLPreparedSelectServerTest, ColumnsSwitchedByAnotherSessionInsideABlock) {
    KX_REQUIRE_PG_SERVER();
    ASSERT_NO_FATAL_FAILURE(OpenWithKIPrepared());
    pgtest::CPgSession clOther;
    clOther.Run("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE int8");
    Exec("BEGIN");
    uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
    for (const char* pszKey : {"1", "2"}) {
        EXPECT_EQ(sRunKI(pszKey), std::string(pszKey) + (*pszKey == '1' ? "|7\n" : "|-7\n"));
        EXPECT_EQ(nTypeOfI(), 20);
    }
    EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted);
    Exec("COMMIT");
    // Prepared afresh outside the block.
    for (int n = 0; n < 3; n++) ASSERT_EQ(sRunKI("1"), "1|7\n");

    Exec("BEGIN");
    Exec("SAVEPOINT kx_test");
    nExecuted = CPSQLPreparedStatements::s_nExecuted;
    EXPECT_EQ(sRunKI("1"), "1|7\n");
    EXPECT_EQ(sRunKI("2"), "2|-7\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted + 1);
    Exec("ROLLBACK TO SAVEPOINT kx_test");
    clOther.Run("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE int4");
    EXPECT_EQ(sRunKI("1"), "1|7\n");
    EXPECT_EQ(nTypeOfI(), 23);
    Exec("COMMIT");
}

// A block the host's SQL begins or changes with no BEGIN of its own: COMMIT AND CHAIN opens the
// next transaction at once (the locks of the one before let go, so another session may switch the
// column before the statement's next run), and a change of the table in the block itself, on the
// same session, alters what the prepared statement would answer. Either way the run answers the
// table as it is, and the block goes on.
TEST_F(PSQLPreparedSelectServerTest, BlocksChangedWithoutABegin) {
    KX_REQUIRE_PG_SERVER();
    ASSERT_NO_FATAL_FAILURE(OpenWithKIPrepared());
    pgtest::CPgSession clOther;
    struct stCase {
        const char* pszChain;  // the host's text that ends the block and opens the next one
        const char* pszType;
        int nType;
    };
    for (const stCase& st : {stCase{"COMMIT AND CHAIN", "int8", 20}, stCase{"end and chain", "int4", 23}}) {
        SCOPED_TRACE(st.pszChain);
        Exec("BEGIN");
        EXPECT_EQ(sRunKI("1"), "1|7\n");
        EXPECT_EQ(sRunKI("2"), "2|-7\n");
        Exec(st.pszChain);
        clOther.Run("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE " + st.pszType);
        EXPECT_EQ(sRunKI("1"), "1|7\n");
        EXPECT_EQ(nTypeOfI(), st.nType);
        EXPECT_EQ(sRunKI("2"), "2|-7\n");
        Exec("COMMIT");
        for (int n = 0; n < 3; n++) ASSERT_EQ(sRunKI("1"), "1|7\n");
    }
    // The same session changes the column inside the block, after the statement ran prepared there.
    Exec("BEGIN");
    EXPECT_EQ(sRunKI("1"), "1|7\n");
    EXPECT_EQ(sRunKI("2"), "2|-7\n");
    Exec(("ALTER TABLE " + m_sTable + " ALTER COLUMN i TYPE int8").c_str());
    EXPECT_EQ(sRunKI("1"), "1|7\n");
    EXPECT_EQ(nTypeOfI(), 20);
    EXPECT_EQ(sRunKI("2"), "2|-7\n");
    Exec("COMMIT");
}

// Without the client library's calls the text runs, with the same answers.
TEST_F(PSQLPreparedSelectServerTest, TextWhereTheLibraryLacksTheCalls) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    const auto pfnPrepare = __PQprepare;
    __PQprepare = &DefaultError_PQprepare;
    const std::string sHead = "SELECT \"k\",\"t\" FROM \"" + m_sTable + "\" WHERE \"t\"=";
    const std::string sSQL = sHead + "'abc' ORDER BY \"k\" LIMIT 20";
    const uint64_t nExecuted = CPSQLPreparedStatements::s_nExecuted;
    for (int n = 0; n < 4; n++) EXPECT_EQ(sSelect(sSQL, sHead.size(), 5, true), "1|abc\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted);
    __PQprepare = pfnPrepare;
    for (int n = 0; n < 2; n++) EXPECT_EQ(sSelect(sSQL, sHead.size(), 5, true), "1|abc\n");
    EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted + 1);
}

// The names of the statements a connection prepares on its session, and a statement run behind
// the connection's back (as another client of the same session would), read with the client
// library alone.
std::vector<std::string> PreparedNames(PGconn* pConn) {
    std::vector<std::string> a;
    PGresult* pResult = __PQexec(pConn, "SELECT name FROM pg_prepared_statements ORDER BY prepare_time");
    for (int n = 0; n < __PQntuples(pResult); n++) a.push_back(__PQgetvalue(pResult, n, 0));
    __PQclear(pResult);
    return a;
}
void RunBehind(PGconn* pConn, const char* pszSQL) {
    PGresult* pResult = __PQexec(pConn, pszSQL);
    EXPECT_EQ(__PQresultStatus(pResult), PGRES_COMMAND_OK) << pszSQL;
    __PQclear(pResult);
}

// The statements a connection prepares are named with a token of its session's own, drawn anew at
// each open, so that no other client of a server session (behind a pooler) ever runs one, nor the
// connection one of theirs. A statement the session lost without the connection dropping it (as
// it does when a pooler lends the connection another session than the one it was prepared on):
// outside a transaction block the run answers as the text does, and nothing is prepared any more
// on that connection; inside a block, where the server's refusal cancels the transaction, the
// error says that the session changed under the connection. A session of the connection's own
// is told from one a pooler lends.
TEST_F(PSQLPreparedSelectServerTest, StatementsOfTheirSessionOnly) {
    KX_REQUIRE_PG_SERVER();
    ASSERT_NO_FATAL_FAILURE(OpenWithKIPrepared());
    EXPECT_TRUE(m_clCnx->bSessionOwn());
    const std::regex clName("kx200pg_prepared_([0-9a-f]{16})_[0-9]+");
    std::vector<std::string> asTokens;
    auto Token = [&] {
        const std::vector<std::string> asNames = PreparedNames(m_clCnx->pstGetPGConn());
        std::smatch m;
        EXPECT_EQ(asNames.size(), 1u);
        if (asNames.empty() || !std::regex_match(asNames[0], m, clName)) return std::string("none");
        return m[1].str();
    };
    asTokens.push_back(Token());
    // Row k's answer, psql's.
    auto sRow = [](const char* pszKey) { return std::string(pszKey) + (*pszKey == '1' ? "|7\n" : "|-7\n"); };

    // Outside a block.
    RunBehind(m_clCnx->pstGetPGConn(), "DEALLOCATE ALL");
    EXPECT_EQ(sRunKI("2"), "2|-7\n");
    uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared, nExecuted = CPSQLPreparedStatements::s_nExecuted;
    for (const char* pszKey : {"1", "2", "1", "2"}) EXPECT_EQ(sRunKI(pszKey), sRow(pszKey));
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared);
    EXPECT_EQ(CPSQLPreparedStatements::s_nExecuted, nExecuted);
    EXPECT_TRUE(PreparedNames(m_clCnx->pstGetPGConn()).empty());

    // Inside a block, on a session opened afresh: its first run there as text, then the statement
    // lost.
    m_pcl->nRelease();
    m_pcl = nullptr;
    ASSERT_EQ(m_clCnx->bClose(m_clError.p()), 1);
    Open();
    for (const char* pszKey : {"1", "2", "1"}) ASSERT_EQ(sRunKI(pszKey), sRow(pszKey));
    asTokens.push_back(Token());
    Exec("BEGIN");
    EXPECT_EQ(sRunKI("1"), "1|7\n");
    RunBehind(m_clCnx->pstGetPGConn(), "DEALLOCATE ALL");
    const std::string sLost = sRunKI("2");
    EXPECT_NE(sLost.find("(SQLSTATE 26000)"), std::string::npos) << sLost;
    const std::string sTold = "The server session under the connection is not the one the driver prepared ";
    EXPECT_NE(sLost.find(sTold + "kx200pg_prepared_" + asTokens.back()), std::string::npos) << sLost;
    Exec("ROLLBACK");
    nPrepared = CPSQLPreparedStatements::s_nPrepared;
    for (const char* pszKey : {"1", "2", "1"}) EXPECT_EQ(sRunKI(pszKey), sRow(pszKey));
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared);

    // Another connection of the process.
    CConnection clOther;
    pgsandbox::DescribeHost(&clOther.clHost);
    ASSERT_EQ(clOther->bOpen(m_clError.p()), 1) << sOf(m_clError->pszGetError());
    {
        CPSQLStatementSQL* pcl = new CPSQLStatementSQL(clOther.pcl(), m_clError.p());
        pcl->AddRef();
        const std::string sHead = "SELECT \"k\",\"i\" FROM \"" + m_sTable + "\" WHERE \"k\"=";
        for (int n = 0; n < 2; n++) {
            const stNALiteralSpan stSpan{sHead.size(), 1, false};
            EXPECT_EQ(pcl->bExecuteSelect((sHead + "1 ORDER BY \"k\" LIMIT 20").c_str(), &stSpan, 1, 0), 1);
        }
        pcl->nRelease();
    }
    const std::vector<std::string> asOther = PreparedNames(clOther->pstGetPGConn());
    std::smatch m;
    ASSERT_EQ(asOther.size(), 1u);
    ASSERT_TRUE(std::regex_match(asOther[0], m, clName)) << asOther[0];
    asTokens.push_back(m[1].str());
    EXPECT_NE(asTokens[0], asTokens[1]);
    EXPECT_NE(asTokens[0], asTokens[2]);
    EXPECT_NE(asTokens[1], asTokens[2]);
}

// With standard_conforming_strings off the server reads backslashes in plain texts: quoted values
// written for it come out the same either way.
TEST_F(PSQLPreparedSelectServerTest, BackslashesWithoutStandardStrings) {
    KX_REQUIRE_PG_SERVER();
    MakeTable();
    Open();
    Exec("SET standard_conforming_strings = off");
    Exec("SET escape_string_warning = off");
    const std::string sHead = "SELECT \"k\",\"t\" FROM \"" + m_sTable + "\" WHERE \"t\"=";
    for (const char* pszLiteral : {"E'back\\\\slash'", "'back\\\\slash'", "'abc'", "E'it\\'s'"}) {
        SCOPED_TRACE(pszLiteral);
        const std::string sSQL = sHead + pszLiteral + " ORDER BY \"k\" LIMIT 20";
        const std::string sExpected = sText(sSQL);
        for (int n = 0; n < 3; n++) EXPECT_EQ(sSelect(sSQL, sHead.size(), strlen(pszLiteral), true), sExpected);
    }
    EXPECT_EQ(sText(sHead + "E'back\\\\slash' ORDER BY \"k\" LIMIT 20"), "2|back\\slash\n");
}

}  // namespace
