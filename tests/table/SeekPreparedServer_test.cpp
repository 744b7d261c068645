// Seeks run as statements prepared on the server, through the data access as the host seeks: the
// rows, the found flags and the errors are those of the text, each shape prepared once on the
// session and run with each seek's value; a DISCARD ALL the host sends on the connection never
// costs it its transaction; a session lost and opened again prepares afresh.
#include <string>
#include <vector>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLPreparedStatements.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class SeekPreparedServerTest : public SeekServerTest {
protected:
    void TearDown() override {
        if (m_pfnPrepare != nullptr) __PQprepare = m_pfnPrepare;
        SeekServerTest::TearDown();
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) pgtest::CPgSession().Run("DROP TABLE IF EXISTS " + m_sTable);
    }
    CNADataAccess* pclTable() {
        pgtest::CPgSession clServer;
        CreateTable(clServer, m_sTable, "id int PRIMARY KEY, name varchar(20), code int",
                    "INSERT INTO " + m_sTable + " SELECT i * 2, 'n' || i, i FROM generate_series(1, 50) AS i");
        return pclOpen(wsOf(m_sTable).c_str());
    }
    // The seek's answer: found or not, and the row it stands on.
    std::string sSeek(CNADataAccess* pclAccess, const CAny& clValue) {
        m_pclError->Reset();
        if (!bSeek(pclAccess, L"id", clValue)) return "failed: " + sError();
        return std::to_string(bFound(pclAccess, L"id")) + " " + sOf(wsValue(pclAccess, L"id")) + " " +
               sOf(wsValue(pclAccess, L"name"));
    }
    static CAny Int(int n) {
        CAny cl;
        cl.SetI4(n);
        return cl;
    }
    void WithoutPreparedStatements() {
        m_pfnPrepare = __PQprepare;
        __PQprepare = &DefaultError_PQprepare;
    }
    void WithPreparedStatements() {
        __PQprepare = m_pfnPrepare;
        m_pfnPrepare = nullptr;
    }

    const std::string m_sTable = "kx_seek_prepared_" + std::to_string(getpid());
    decltype(__PQprepare) m_pfnPrepare = nullptr;
};

// Found and missing values, seek after seek: the first of a shape runs as text, the next ones as
// the statement prepared for it, with the same rows and the texts they stand for.
TEST_F(SeekPreparedServerTest, SeeksRunPrepared) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclTable();
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    const std::string sSelect = "SELECT \"id\",\"name\",\"code\" FROM \"" + m_sTable + "\" WHERE \"id\"";
    for (int n = 1; n <= 6; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sSeek(pclAccess, Int(10 * n)), "1 " + std::to_string(10 * n) + " n" + std::to_string(5 * n));
        // An odd value is missing: the seek goes on with the row after it.
        EXPECT_EQ(sSeek(pclAccess, Int(10 * n + 1)),
                  "0 " + std::to_string(10 * n + 2) + " n" + std::to_string(5 * n + 1));
    }
    WaitLogged(pclAccess, clLog, nPid);
    std::vector<std::string> vExpected, vSent;
    std::vector<bool> vPrepared;
    // The first seek that finds nothing sends the equal SELECT, then the one past the value: from
    // then on each seek sends both as one, whose part past the value runs only without an equal row.
    const std::string sTail = " ORDER BY \"id\" LIMIT 20";
    const std::string sColumns = "\"id\",\"name\",\"code\"";
    const std::string sFrom = " FROM \"" + m_sTable + "\" WHERE \"id\"";
    for (int n = 1; n <= 6; n++) {
        for (int nValue : {10 * n, 10 * n + 1}) {
            const std::string sValue = std::to_string(nValue);
            if (n == 1) {
                vExpected.push_back(sSelect + "=" + sValue + sTail);
                if (nValue % 2 != 0) vExpected.push_back(sSelect + ">" + sValue + sTail);
                continue;
            }
            vExpected.push_back("(SELECT " + sColumns + ",0" + sFrom + "=" + sValue + sTail + ") UNION ALL (SELECT " +
                                sColumns + ",1 FROM \"" + m_sTable + "\" WHERE (\"id\">" + sValue +
                                ") AND NOT EXISTS (SELECT 1" + sFrom + "=" + sValue + ")" + sTail + ")" + sTail);
        }
    }
    // (The catalogue's answer whether other tables inherit from it names the table too.)
    for (const auto& st : clLog.Executions(nPid))
        if (st.sText.find(m_sTable) != std::string::npos && st.sText.find(" FROM pg_") == std::string::npos) {
            vSent.push_back(st.sText);
            vPrepared.push_back(!st.sPrepared.empty());
            if (!st.sPrepared.empty()) {
                EXPECT_EQ(st.sPrepared.rfind("kx200pg_prepared_", 0), 0u) << st.sPrepared;
            }
        }
    EXPECT_EQ(vSent, vExpected);
    // Each shape runs as text the first time, as its prepared statement from the second on; the
    // SELECT of both parts is prepared at once, made only when a seek went on past its value.
    ASSERT_EQ(vPrepared.size(), 13u);
    std::vector<bool> vExpectedRoads(13, true);
    vExpectedRoads[0] = vExpectedRoads[2] = false;
    EXPECT_EQ(vPrepared, vExpectedRoads);
    Release(pclAccess);
}

// A DISCARD ALL the host runs on the connection drops the statements: the seeks of its next
// transaction run as text and the transaction commits what it wrote; after it the statements are
// prepared again.
TEST_F(SeekPreparedServerTest, DiscardAllLeavesTheTransactionWhole) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclTable();
    ASSERT_NE(pclAccess, nullptr);
    for (int n = 0; n < 3; n++)
        ASSERT_EQ(sSeek(pclAccess, Int(20 + 2 * n)), "1 " + std::to_string(20 + 2 * n) + " n" + std::to_string(10 + n));
    ASSERT_EQ(bExec(pclAccess, "DISCARD ALL"), 1) << sError();
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    ASSERT_EQ(pclCnx->bTransactionBeginDirect(m_pclError), 1) << sError();
    ASSERT_EQ(sSeek(pclAccess, Int(40)), "1 40 n20");
    SetText(pclAccess, L"name", L"changed");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sSeek(pclAccess, Int(42)), "1 42 n21");
    ASSERT_EQ(pclCnx->bTransactionCommitDirect(m_pclError), 1) << sError();
    pgtest::CPgSession clServer;
    EXPECT_EQ(clServer.sValue("SELECT name FROM " + m_sTable + " WHERE id = 40"), "changed");
    const uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared;
    EXPECT_EQ(sSeek(pclAccess, Int(44)), "1 44 n22");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);
    Release(pclAccess);
}

// A value the server refuses: the same error, with the same words, whether the statement is
// prepared or not, inside a transaction block and outside one.
TEST_F(SeekPreparedServerTest, ErrorsKeepTheirWords) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclTable();
    ASSERT_NE(pclAccess, nullptr);
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    const CAny clWrong = Text(L"abc");
    WithoutPreparedStatements();
    const std::string sExpected = sSeek(pclAccess, clWrong);
    ASSERT_EQ(sExpected.rfind("failed: ", 0), 0u) << sExpected;
    WithPreparedStatements();
    for (bool bInBlock : {false, true}) {
        SCOPED_TRACE(bInBlock ? "in a transaction block" : "outside a transaction block");
        for (int n = 0; n < 4; n++) {
            // A seek that succeeds first, so that the shape is prepared.
            ASSERT_EQ(sSeek(pclAccess, Int(2)), "1 2 n1");
            if (bInBlock) {
                ASSERT_EQ(pclCnx->bTransactionBeginDirect(m_pclError), 1) << sError();
            }
            EXPECT_EQ(sSeek(pclAccess, clWrong), sExpected) << "seek " << n;
            if (bInBlock) {
                ASSERT_EQ(pclCnx->bTransactionRollBackDirect(m_pclError), 1) << sError();
            }
        }
    }
    Release(pclAccess);
}

// The session lost: the seek fails as the text would, and once the connection is opened again
// the shapes are prepared on the new session.
TEST_F(SeekPreparedServerTest, ANewSessionPreparesAgain) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclTable();
    ASSERT_NE(pclAccess, nullptr);
    for (int n = 0; n < 3; n++) ASSERT_EQ(sSeek(pclAccess, Int(2)), "1 2 n1");
    pgtest::CPgSession clServer;
    clServer.Run("SELECT pg_terminate_backend(" + std::to_string(nBackendPid(pclAccess)) + ")");
    usleep(200000);
    const std::string sLost = sSeek(pclAccess, Int(4));
    EXPECT_EQ(sLost.rfind("failed: ", 0), 0u) << sLost;
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    ASSERT_EQ(pclCnx->bClose(m_pclError), 1) << sError();
    ASSERT_EQ(pclCnx->bOpen(m_pclError), 1) << sError();
    const uint64_t nPrepared = CPSQLPreparedStatements::s_nPrepared;
    for (int n = 0; n < 3; n++) EXPECT_EQ(sSeek(pclAccess, Int(4)), "1 4 n2");
    EXPECT_EQ(CPSQLPreparedStatements::s_nPrepared, nPrepared + 1);
    Release(pclAccess);
}

}  // namespace
