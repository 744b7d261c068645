// Many host threads on one driver: the library loaded as the host loads it (kxhost's host side on
// the emulated host), 8 threads each with its own context, on one shared connection or one each,
// browsing, seeking, counting, writing rows of their own in and out of transactions and reading the
// errors of calls that fail on purpose, for a bounded time (KX_STRESS_SECONDS a run, 8 by default).
// Afterwards each thread's rows are compared with what the server holds, through a client-library
// session of the test's own. A watchdog ends a run that makes no progress for 30 s with every
// thread's stack. The same run with the server restarted under it: every thread gets a clear error,
// nothing reported done is missing, and the host goes on once it has closed and opened its
// connection again.
//
// A ThreadSanitizer build of it (README): cmake -DKX_SANITIZE_THREAD=ON, target
// stress_DriverStress_test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/stress/StressThread.h"
#include "tests/stress/StressWatchdog.h"
#include "tests/support/PgSession.h"
#include "tests/support/PrivateSandbox.h"
#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"

namespace {

// KX_STRESS_THREADS changes it, to look into a fault with fewer.
int nThreads() {
    const char* psz = getenv("KX_STRESS_THREADS");
    const int n = psz != nullptr ? atoi(psz) : 0;
    return n > 0 ? n : 8;
}
constexpr int BASE_ROWS = 3000;
constexpr std::chrono::seconds WATCHDOG_PATIENCE{30};

std::chrono::seconds tRunSeconds() {
    const char* psz = getenv("KX_STRESS_SECONDS");
    const int n = psz != nullptr ? atoi(psz) : 0;
    return std::chrono::seconds(n > 0 ? n : 8);
}

// The stress table, made afresh: rows 1 to BASE_ROWS that no thread changes.
void MakeTable(pgtest::CPgSession* pclSession, const std::string& sTable) {
    pclSession->Run("DROP TABLE IF EXISTS " + sTable);
    pclSession->Run("CREATE TABLE " + sTable +
                    " (id integer PRIMARY KEY, owner integer NOT NULL, val integer NOT NULL, note varchar(40))");
    pclSession->Run("INSERT INTO " + sTable + " SELECT n, 0, n * 7 % 1000, 'base ' || n FROM generate_series(1, " +
                    std::to_string(BASE_ROWS) + ") n");
}

// One run: the library loaded, a session per thread, the threads started; fnDrive moves the
// phases on (the run stops when it returns). Then each thread's failures and rows are checked.
class DriverStressTest : public testing::Test {
protected:
    typedef std::vector<std::unique_ptr<CStressThread>> Threads;

    void RunThreads(const stStressPlan& stPlan, const std::function<void(std::atomic<int>*)>& fnDrive) {
        CDriverHost clLoaded;
        std::string sError;
        ASSERT_TRUE(clLoaded.bLoad(KX_DRIVER_LIBRARY, &sError)) << sError;
        // Every session is made before any thread starts: a session's construction sets the host's
        // services up.
        for (int n = 0; n < nThreads(); n++) m_aThreads.push_back(std::make_unique<CStressThread>(n, clLoaded, stPlan));
        m_nPhase = STRESS_RUN;
        {
            CStressWatchdog clWatchdog([this] { return nProgress(); }, WATCHDOG_PATIENCE,
                                       "the stress run on " + g_sToUtf8(stPlan.wsTable));
            std::vector<std::thread> aRunning;
            for (auto& p : m_aThreads) aRunning.emplace_back([this, pcl = p.get()] { pcl->Run(m_nPhase); });
            fnDrive(&m_nPhase);
            m_nPhase = STRESS_STOP;
            for (std::thread& cl : aRunning) cl.join();
        }
        clLoaded.Close();
    }

    // Each thread's rows against the server's, its failures, and what it did.
    void CheckThreads(pgtest::CPgSession* pclSession) {
        for (auto& p : m_aThreads) p->CheckStored(pclSession);
        for (size_t n = 0; n < m_aThreads.size(); n++) {
            const CStressThread& cl = *m_aThreads[n];
            printf(
                "thread %zu: %llu operations (%s); %ld errors read; %ld failures while the server was away, "
                "%ld operations done after the connection was opened again\n",
                n, static_cast<unsigned long long>(cl.nProgress()), cl.sCounts().c_str(), cl.nErrorsRead(),
                cl.nFailuresWhileLost(), cl.nDoneAfterReconnect());
            if (!cl.sLostReasons().empty()) printf("  while the server was away: %s\n", cl.sLostReasons().c_str());
            for (const std::string& s : cl.asFailures()) ADD_FAILURE() << s;
            EXPECT_GT(cl.nErrorsRead(), 0) << "thread " << n << " never read the error of a failed call";
        }
    }

    uint64_t nProgress() const {
        uint64_t n = 0;
        for (const auto& p : m_aThreads) n += p->nProgress();
        return n;
    }

    // Waits until every thread has finished the operation it was doing and started another (under
    // the phase just set); false when one has not within the time given.
    bool bEveryThreadMovedOn(std::chrono::seconds tWait) {
        std::vector<uint64_t> anAt;
        for (const auto& p : m_aThreads) anAt.push_back(p->nProgress());
        const auto tEnd = std::chrono::steady_clock::now() + tWait;
        for (size_t n = 0; n < m_aThreads.size(); n++)
            while (m_aThreads[n]->nProgress() < anAt[n] + 2) {
                if (std::chrono::steady_clock::now() > tEnd) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        return true;
    }

    static void RunFor(std::chrono::seconds t) { std::this_thread::sleep_for(t); }

    // Waits until fn holds for every thread; false when it does not within the time given.
    bool bEveryThread(const std::function<bool(const CStressThread&)>& fn, std::chrono::seconds tWait) {
        const auto tEnd = std::chrono::steady_clock::now() + tWait;
        for (const auto& p : m_aThreads)
            while (!fn(*p)) {
                if (std::chrono::steady_clock::now() > tEnd) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        return true;
    }
    static constexpr std::chrono::seconds PHASE_PATIENCE{60};

    Threads m_aThreads;
    std::atomic<int> m_nPhase{STRESS_RUN};
};

stStressPlan stPlanOf(const std::string& sTable, bool bShared, const std::string& sConnect) {
    stStressPlan st;
    st.wsTable = std::wstring(sTable.begin(), sTable.end());
    st.nBaseRows = BASE_ROWS;
    st.sConnect = sConnect;
    st.bSharedConnection = bShared;
    st.bTransactions = true;
    // A thread's rollback on a shared connection would undo the others' work done in its
    // transaction, which they were told was done.
    st.bRollbacks = !bShared;
    return st;
}

// A table of this process's own on the run's shared server: two runs at once (a sanitized build
// and another) must not write each other's rows, nor wait on each other's transactions.
std::string sTableOfThisProcess(const char* pszName) {
    return std::string(pszName) + "_" + std::to_string(getpid());
}

TEST_F(DriverStressTest, EightThreadsOnOneConnection) {
    KX_PG_SESSION(clSession);
    const std::string sTable = sTableOfThisProcess("kx_stress_shared");
    MakeTable(&clSession, sTable);
    RunThreads(stPlanOf(sTable, true, pgsandbox::sConnInfo()), [](std::atomic<int>*) { RunFor(tRunSeconds()); });
    CheckThreads(&clSession);
    clSession.Run("DROP TABLE " + sTable);
}

TEST_F(DriverStressTest, EightThreadsOnAConnectionEach) {
    KX_PG_SESSION(clSession);
    const std::string sTable = sTableOfThisProcess("kx_stress_own");
    MakeTable(&clSession, sTable);
    RunThreads(stPlanOf(sTable, false, pgsandbox::sConnInfo()), [](std::atomic<int>*) { RunFor(tRunSeconds()); });
    CheckThreads(&clSession);
    clSession.Run("DROP TABLE " + sTable);
}

// The server restarted under the threads (a private server, never the run's shared one): every
// thread gets a clear error while it is away, nothing reported done is missing afterwards, and once
// each thread has closed its connection and opened it again its work goes on.
class DriverStressRestartTest : public DriverStressTest {
protected:
    void RunWithRestart(bool bShared) {
        pgtest::CPrivateSandbox clSandbox;
        if (!clSandbox.bStarted()) {
            if (pgsandbox::bUnderCI()) FAIL() << "no private sandbox: " << clSandbox.sOutput();
            GTEST_SKIP() << "no private sandbox: " << clSandbox.sOutput();
        }
        const std::string sTable = bShared ? "kx_stress_restart_shared" : "kx_stress_restart_own";
        {
            pgtest::CPgSession clSetup(pgtest::CPgSession::CONNINFO, clSandbox.sConnInfo());
            ASSERT_TRUE(clSetup.bOpen()) << clSetup.sError();
            // A commit the server answered must outlive its stop: the sandbox's own setting lets the
            // server answer before the commit is written, which a stop at once then loses.
            clSetup.Run("ALTER SYSTEM SET synchronous_commit = on");
            clSetup.Run("SELECT pg_reload_conf()");
            MakeTable(&clSetup, sTable);
        }
        stStressPlan st = stPlanOf(sTable, bShared, clSandbox.sConnInfo());
        // A write done in another thread's transaction is lost with it when the server goes: on a
        // shared connection the threads write without transactions here.
        st.bTransactions = !bShared;
        const std::chrono::seconds tPhase = std::max(std::chrono::seconds(2), tRunSeconds() / 3);
        bool bMovedOn = false, bRestarted = false;
        RunThreads(st, [&](std::atomic<int>* pnPhase) {
            RunFor(tPhase);
            *pnPhase = STRESS_SERVER_LOST;
            // The operations under way finish before the server goes (however slowly a loaded
            // machine runs them; the limit only ends a hang).
            bMovedOn = bEveryThreadMovedOn(PHASE_PATIENCE);
            bRestarted = clSandbox.bRestart();
            // Each phase lasts until every thread has met what it is there for, however slowly a
            // loaded machine runs them (under a fixed time, a thread still opening its connection
            // again when the run ended failed it).
            RunFor(std::chrono::seconds(1));
            bEveryThread([](const CStressThread& cl) { return cl.nFailuresWhileLost() > 0; }, PHASE_PATIENCE);
            *pnPhase = STRESS_RECONNECT;
            RunFor(tPhase);
            bEveryThread([](const CStressThread& cl) { return cl.nDoneAfterReconnect() > 0; }, PHASE_PATIENCE);
        });
        EXPECT_TRUE(bMovedOn) << "a thread was still busy when the server was restarted";
        ASSERT_TRUE(bRestarted) << "the private server did not restart";
        pgtest::CPgSession clCheck(pgtest::CPgSession::CONNINFO, clSandbox.sConnInfo());
        ASSERT_TRUE(clCheck.bOpen()) << clCheck.sError();
        CheckThreads(&clCheck);
        for (size_t n = 0; n < m_aThreads.size(); n++) {
            EXPECT_GT(m_aThreads[n]->nFailuresWhileLost(), 0) << "thread " << n << " never saw the server go";
            EXPECT_GT(m_aThreads[n]->nDoneAfterReconnect(), 0)
                << "thread " << n << " did nothing after it opened its connection again";
        }
    }
};

TEST_F(DriverStressRestartTest, ServerRestartOnOneConnection) {
    RunWithRestart(true);
}

TEST_F(DriverStressRestartTest, ServerRestartOnAConnectionEach) {
    RunWithRestart(false);
}

// One session through a restart, step by step: the transaction under way when the server went is
// not reported committed, neither before nor after the connection is opened again, and once it is
// the session's work goes on and is stored.
TEST_F(DriverStressRestartTest, ALostTransactionIsNeverReportedCommitted) {
    pgtest::CPrivateSandbox clSandbox;
    if (!clSandbox.bStarted()) {
        if (pgsandbox::bUnderCI()) FAIL() << "no private sandbox: " << clSandbox.sOutput();
        GTEST_SKIP() << "no private sandbox: " << clSandbox.sOutput();
    }
    {
        pgtest::CPgSession clSetup(pgtest::CPgSession::CONNINFO, clSandbox.sConnInfo());
        ASSERT_TRUE(clSetup.bOpen()) << clSetup.sError();
        clSetup.Run("ALTER SYSTEM SET synchronous_commit = on");
        clSetup.Run("SELECT pg_reload_conf()");
        MakeTable(&clSetup, "kx_restart_steps");
    }
    CDriverHost clHost;
    std::string sError;
    ASSERT_TRUE(clHost.bLoad(KX_DRIVER_LIBRARY, &sError)) << sError;
    ASSERT_TRUE(clHost.bSetConnection(clSandbox.sConnInfo(), {}, &sError)) << sError;
    INADriver* piDriver = clHost.piGetDriver();
    INAConnectionDescription* piCnx = clHost.piGetConnection();
    {
        CHostScript clScript(&clHost);
        ASSERT_TRUE(clScript.bRunLine("begin"));
        ASSERT_TRUE(clScript.bRunLine("add kx_restart_steps id=1000001 owner=1 val=1"));
        ASSERT_TRUE(clSandbox.bRestart());
        EXPECT_EQ(piDriver->bTransactionCommit(piCnx, nullptr), 0);
        EXPECT_NE(piDriver->piGetLastError()->dwGetErrorId(), 0u);
        EXPECT_FALSE(clScript.bRunLine("seek kx_restart_steps id 1"));

        // The host goes on: it closes its connection and opens it again.
        EXPECT_EQ(piDriver->bCloseConnection(piCnx), 1);
        ASSERT_EQ(piDriver->bOpenConnection(piCnx), 1) << g_sToUtf8(clHost.wsDriverError());
        // The transaction went with the server's session: there is none to commit.
        EXPECT_EQ(piDriver->bTransactionCommit(piCnx, nullptr), 0);
        EXPECT_NE(piDriver->piGetLastError()->dwGetErrorId(), 0u);
        EXPECT_TRUE(clScript.bRunLine("seek kx_restart_steps id 1"));
        EXPECT_TRUE(clScript.bRunLine("add kx_restart_steps id=1000002 owner=1 val=2"));
        EXPECT_TRUE(clScript.bRunLine("begin"));
        EXPECT_TRUE(clScript.bRunLine("add kx_restart_steps id=1000003 owner=1 val=3"));
        EXPECT_TRUE(clScript.bRunLine("commit"));
    }
    clHost.Close();
    pgtest::CPgSession clCheck(pgtest::CPgSession::CONNINFO, clSandbox.sConnInfo());
    ASSERT_TRUE(clCheck.bOpen()) << clCheck.sError();
    EXPECT_EQ(
        clCheck.sValue("SELECT string_agg(id || ':' || val, ',' ORDER BY id) FROM kx_restart_steps WHERE owner = 1"),
        "1000002:2,1000003:3");
}

// The watchdog itself: a run that stops moving ends the process with every thread's stack.
TEST(StressWatchdogTest, AStuckRunEndsWithEveryThreadsStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread clIdle([] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
            CStressWatchdog clWatchdog([] { return uint64_t{7}; }, std::chrono::seconds(2), "an idle run");
            clIdle.join();
        },
        testing::ExitedWithCode(3), "WATCHDOG: an idle run made no progress for 2 s(.|\n)*thread");
}

}  // namespace
