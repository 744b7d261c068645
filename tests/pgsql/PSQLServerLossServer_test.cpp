// A server that dies in the middle of a statement: a private PostgreSQL sandbox of this test
// (never the shared one) is stopped with pg_ctl -m immediate while a SQL-command connection waits
// in pg_sleep. The statement fails with a reason the host can read (the client library's message,
// the broken-connection kind); results already on the client stay readable. A session the server
// ends while the connection is idle (on the shared sandbox: only the test's own session ends).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "native/driver/NAError.h"
#include "tests/pgsql/SQLCommandTestSupport.h"
#include "tests/support/PgSession.h"
#include "tests/support/PrivateSandbox.h"

using namespace pgtest;

namespace {

class PSQLServerLossServerTest : public CSQLCommandTest {};

TEST_F(PSQLServerLossServerTest, ServerStoppedDuringAStatement) {
    KX_REQUIRE_PG_SERVER();
    CPrivateSandbox clSandbox;
    if (!clSandbox.bStarted()) {
        if (pgsandbox::bUnderCI()) FAIL() << "no private sandbox: " << clSandbox.sOutput();
        GTEST_SKIP() << "no private sandbox: " << clSandbox.sOutput();
    }
    // The fixture's description (which outlives the driver object's connections) names the
    // private server.
    m_clHost.m_sDataBase = wsOf(clSandbox.sEnv("PGHOST"));
    m_clHost.m_sUserName = wsOf(clSandbox.sEnv("PGUSER"));
    m_clHost.m_sExtendedInfo =
        L"Server Port=" + wsOf(clSandbox.sEnv("PGPORT")) + L";Initial Catalog=" + wsOf(clSandbox.sEnv("PGDATABASE"));
    {
        const int nCnx = nOpen();
        ASSERT_NE(nCnx, 0);
        const int nKept = nRun(nCnx, L"SELECT generate_series(1, 3)");
        ASSERT_NE(nKept, 0);

        // Once the server has the statement, it is stopped at once.
        const std::string sLog = clSandbox.sEnv("KX_PG_STATEMENT_LOG");
        std::thread clStopper([&] {
            for (int i = 0; i < 3000; i++) {
                std::ifstream is(sLog);
                std::string sText((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
                if (sText.find("statement: SELECT pg_sleep(30)") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clSandbox.Stop();
        });
        const auto tStart = std::chrono::steady_clock::now();
        int nStmt = 77;
        const int bOk = bExecute(nCnx, L"SELECT pg_sleep(30)", &nStmt);
        const auto tElapsed = std::chrono::steady_clock::now() - tStart;
        clStopper.join();

        EXPECT_EQ(bOk, 0);
        EXPECT_EQ(nStmt, 0);
        EXPECT_LT(tElapsed, std::chrono::seconds(25));
        const std::wstring sError = wsLastError();
        EXPECT_EQ(nLastErrorId(), 22u) << sOf(sError.c_str());
        EXPECT_EQ(nLastErrorType(), NA_ERRORTYPE_CONNECTIONLOST);
        EXPECT_TRUE(
            bContains(sError, L"The connection to the server " + wsOf(clSandbox.sEnv("PGHOST")) + L" was lost"));
        EXPECT_FALSE(bContains(sError, L"Cannot connect"));
        EXPECT_TRUE(bContains(sError, L"IEKXPSQL=100.19"));
        EXPECT_TRUE(bContains(sError, L"SELECT pg_sleep(30)"));

        // The next statement on the dead connection says so too.
        EXPECT_EQ(bExecute(nCnx, L"SELECT 1", &nStmt), 0);
        EXPECT_EQ(nLastErrorId(), 22u);
        EXPECT_EQ(nLastErrorType(), NA_ERRORTYPE_CONNECTIONLOST);

        // What the client already holds is still there.
        for (const wchar_t* psz : {L"1", L"2", L"3"}) {
            ASSERT_EQ(bFetch(nCnx, nKept), 1);
            EXPECT_EQ(osValue(nCnx, nKept, 1), psz);
        }
        EXPECT_EQ(bFetch(nCnx, nKept), 0);
        EXPECT_EQ(nLastErrorId(), 0u);
        bFree(nCnx, nKept);
        EXPECT_EQ(HostCall<int>(m_pSQL, SQL_CLOSE, nCnx), 1);
    }
}

// A session the server ends while the connection is idle (another session terminates it, or it
// stays idle in a transaction past idle_in_transaction_session_timeout): the next statement fails
// with user error 22 saying the connection was lost, the server's own reason and its SQLSTATE,
// whose number the host reads as the database's code; a connection that was open is never said
// to be one that cannot be made.
TEST_F(PSQLServerLossServerTest, SessionEndedByTheServerWhileIdle) {
    KX_REQUIRE_PG_SERVER();
    const struct {
        const char* pszName;
        bool bTimeout;
        const wchar_t* pszState;
        uint32_t nCode;
        const wchar_t* pszReason;
    } aCases[] = {
        {"terminated by another session", false, L"57P01", 57,
         L"FATAL:  terminating connection due to administrator command"},
        {"idle in a transaction too long", true, L"25P03", 25,
         L"FATAL:  terminating connection due to idle-in-transaction timeout"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        const int nCnx = nOpen();
        ASSERT_NE(nCnx, 0);
        const long nPid = nBackendPid(nCnx);
        ASSERT_NE(nPid, 0);
        int nStmt = -1;
        if (c.bTimeout) {
            ASSERT_EQ(bExecute(nCnx, L"SET idle_in_transaction_session_timeout = 200", &nStmt), 1);
            ASSERT_EQ(bExecute(nCnx, L"BEGIN", &nStmt), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        } else {
            // Waits until the session has ended: its error is then on the connection's way.
            CPgSession clOther;
            clOther.Run("SELECT pg_terminate_backend(" + std::to_string(nPid) + ", 10000)");
        }
        EXPECT_EQ(bExecute(nCnx, L"SELECT 1", &nStmt), 0);
        const std::wstring sError = wsLastError();
        EXPECT_EQ(nLastErrorId(), 22u) << sOf(sError.c_str());
        EXPECT_EQ(nLastErrorType(), NA_ERRORTYPE_CONNECTIONLOST);
        EXPECT_TRUE(bContains(sError, L"The connection to the server " + wsOf(pgsandbox::sEnv("PGHOST")) +
                                          L" was lost (SQLSTATE " + c.pszState + L")."))
            << sOf(sError.c_str());
        EXPECT_TRUE(bContains(sError, c.pszReason)) << sOf(sError.c_str());
        EXPECT_FALSE(bContains(sError, L"Cannot connect")) << sOf(sError.c_str());
        const auto* pclError = static_cast<const CNAError*>(static_cast<const INAError*>(piLastError()));
        EXPECT_EQ(pclError->dwGetDataBaseErrorCode(), c.nCode);
        // The next statement on the dead connection gives the same reason.
        EXPECT_EQ(bExecute(nCnx, L"SELECT 1", &nStmt), 0);
        EXPECT_EQ(nLastErrorId(), 22u);
        EXPECT_TRUE(bContains(wsLastError(), c.pszState));
        EXPECT_EQ(HostCall<int>(m_pSQL, SQL_CLOSE, nCnx), 1);
    }
}

}  // namespace
