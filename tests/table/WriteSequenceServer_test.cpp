// The sequence of an automatic identifier after a record the host deleted is written again with
// its identifier: moved past it in the insert's own transaction, only when it would give it, by
// nextval alone (what a user with USAGE on the sequence may call), so that no session is ever given
// a value twice, even while other sessions take values from it; an identifier at the end of the
// sequence's range is written without a false failure. Checked from a second session, in the
// server's log and against sessions racing on the sequence.
#include <atomic>
#include <set>
#include <thread>

#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class WriteSequenceServerTest : public SeekServerTest {
protected:
    std::string sRows(const std::string& sQuery) { return m_clServer.sValue(sQuery); }
    // The record of that identifier deleted and then modified: written again, with the host's name.
    int bDeleteAndWriteAgain(CNADataAccess* pclAccess, long nId, const wchar_t* pszName) {
        CAny clId;
        clId.SetI8(nId);
        if (!bSeek(pclAccess, L"id", clId) || bFound(pclAccess, L"id") != 1 || !bDelete(pclAccess)) return 0;
        SetText(pclAccess, L"name", pszName);
        return bModify(pclAccess);
    }

    pgtest::CPgSession m_clServer;
};

// A user with USAGE on the sequence alone (the usual grant): the sequence standing past the
// identifier is left alone; standing behind it, it is moved by nextval; the user allowed nothing
// on the sequence sees the write refused, and the row is not stored.
TEST_F(WriteSequenceServerTest, UserWithUsageOnTheSequence) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_seq_usage", "id serial PRIMARY KEY, name varchar(10)",
                "INSERT INTO kx_seq_usage (name) SELECT 'n' || i FROM generate_series(1, 10) AS i");
    CNADataAccess* pclAccess = pclOpen(L"kx_seq_usage");
    ASSERT_NE(pclAccess, nullptr);
    ActAsNewRole(m_clServer, pclAccess, "kx_seq_usage_user",
                 {"SELECT, INSERT, UPDATE, DELETE ON kx_seq_usage", "USAGE ON SEQUENCE kx_seq_usage_id_seq"});
    const long nPid = nBackendPid(pclAccess);

    // Past it: nothing sent to the sequence.
    pgsandbox::CStatementLog clLog;
    ASSERT_EQ(bDeleteAndWriteAgain(pclAccess, 5, L"five"), 1) << sError();
    EXPECT_EQ(sRows("SELECT name FROM kx_seq_usage WHERE id = 5"), "five");
    WaitLogged(pclAccess, clLog, nPid);
    EXPECT_TRUE(Sent(clLog, nPid, "setval").empty());
    EXPECT_TRUE(Sent(clLog, nPid, "nextval").empty());
    EXPECT_EQ(sRows("SELECT last_value FROM kx_seq_usage_id_seq"), "10");

    // Behind it: moved by nextval, in the insert's transaction.
    m_clServer.Run("SELECT setval('kx_seq_usage_id_seq', 3)");
    clLog.Mark();
    ASSERT_EQ(bDeleteAndWriteAgain(pclAccess, 7, L"seven"), 1) << sError();
    EXPECT_EQ(sRows("SELECT name FROM kx_seq_usage WHERE id = 7"), "seven");
    EXPECT_EQ(sRows("SELECT nextval('kx_seq_usage_id_seq')"), "8");
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aSent = clLog.Statements(nPid);
    EXPECT_TRUE(Sent(clLog, nPid, "setval").empty());
    const auto itInsert =
        std::find_if(aSent.begin(), aSent.end(), [](const std::string& s) { return s.rfind("INSERT INTO", 0) == 0; });
    ASSERT_NE(itInsert, aSent.end());
    ASSERT_NE(itInsert, aSent.begin());
    EXPECT_EQ(*(itInsert - 1), "BEGIN");
    const auto itStep = std::find_if(itInsert, aSent.end(),
                                     [](const std::string& s) { return s.find("nextval(") != std::string::npos; });
    ASSERT_NE(itStep, aSent.end());
    EXPECT_TRUE(std::find(itStep, aSent.end(), "COMMIT") != aSent.end());

    // Nothing allowed on the sequence: its state cannot be read, and the row written with it is
    // undone with the failure reported.
    m_clServer.Run("REVOKE USAGE ON SEQUENCE kx_seq_usage_id_seq FROM kx_seq_usage_user");
    m_clServer.Run("SELECT setval('kx_seq_usage_id_seq', 3)");
    EXPECT_EQ(bDeleteAndWriteAgain(pclAccess, 9, L"nine"), 0);
    EXPECT_NE(sError().find("42501"), std::string::npos) << sError();
    EXPECT_EQ(sRows("SELECT count(*) FROM kx_seq_usage WHERE id = 9"), "0");
    DropTableAndRole(m_clServer, pclAccess, "kx_seq_usage", "kx_seq_usage_user");
}

// An identifier at the end of an int sequence's range: written again with success. A sequence far
// behind it is left where it stands (it gives the values below first); one close behind it gives
// its last values and then no more.
TEST_F(WriteSequenceServerTest, IdentifierAtTheEndOfTheRange) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_seq_end", "id serial PRIMARY KEY, name varchar(10)",
                "INSERT INTO kx_seq_end (name) SELECT 'n' || i FROM generate_series(1, 10) AS i");
    m_clServer.Run("INSERT INTO kx_seq_end VALUES (2147483647, 'last')");
    CNADataAccess* pclAccess = pclOpen(L"kx_seq_end");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bDeleteAndWriteAgain(pclAccess, 2147483647, L"again"), 1) << sError();
    EXPECT_EQ(sRows("SELECT name FROM kx_seq_end WHERE id = 2147483647"), "again");
    EXPECT_EQ(sRows("SELECT nextval('kx_seq_end_id_seq')"), "11");

    m_clServer.Run("SELECT setval('kx_seq_end_id_seq', 2147483640)");
    ASSERT_EQ(bDeleteAndWriteAgain(pclAccess, 2147483647, L"end"), 1) << sError();
    EXPECT_EQ(sRows("SELECT name FROM kx_seq_end WHERE id = 2147483647"), "end");
    pgtest::Rows aRows;
    EXPECT_FALSE(m_clServer.bQuery("SELECT nextval('kx_seq_end_id_seq')", &aRows));
    EXPECT_EQ(m_clServer.sState(), "2200H") << m_clServer.sError();
}

// Sessions take values from the sequence without pause while the driver writes again, one after the
// other, records whose identifiers lie ahead of the sequence: no value is ever given twice, and each
// session sees the sequence only move forward.
TEST_F(WriteSequenceServerTest, NoValueGivenTwiceWhileOthersTakeValues) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_seq_race", "id bigserial PRIMARY KEY, name varchar(10)");
    CNADataAccess* pclAccess = pclOpen(L"kx_seq_race");
    ASSERT_NE(pclAccess, nullptr);

    constexpr int SESSIONS = 4;
    std::vector<std::unique_ptr<pgtest::CPgSession>> apclSessions;
    for (int i = 0; i < SESSIONS; i++) {
        apclSessions.push_back(std::make_unique<pgtest::CPgSession>());
        ASSERT_TRUE(apclSessions.back()->bOpen()) << apclSessions.back()->sError();
    }
    std::atomic<bool> bStop{false};
    std::vector<std::vector<long long>> aaValues(SESSIONS);
    std::vector<std::thread> aThreads;
    for (int i = 0; i < SESSIONS; i++) {
        aThreads.emplace_back([&, i] {
            std::vector<std::optional<std::string>> v;
            while (!bStop.load()) {
                if (!apclSessions[i]->bColumn("SELECT nextval('kx_seq_race_id_seq')", &v) || v.empty() || !v[0]) break;
                aaValues[i].push_back(std::stoll(*v[0]));
            }
        });
    }
    // Records written again whole, then the driver's step alone, many times, each past a value
    // kept ahead of the racing sessions.
    int nRounds = 0;
    for (; nRounds < 20; nRounds++) {
        const long long llAhead = std::stoll(sRows("SELECT last_value FROM kx_seq_race_id_seq")) + 50;
        m_clServer.Run("INSERT INTO kx_seq_race VALUES (" + std::to_string(llAhead) + ", 'ahead')");
        if (!bDeleteAndWriteAgain(pclAccess, static_cast<long>(llAhead), L"again")) {
            ADD_FAILURE() << "round " << nRounds << ": " << sError();
            break;
        }
    }
    CNAColumn* pclId = pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"id");
    long long llPast = std::stoll(sRows("SELECT last_value FROM kx_seq_race_id_seq"));
    int nSteps = 0;
    for (; nSteps < 500; nSteps++) {
        llPast += 40;
        if (pclAccess->_nMoveSequencePast(pclId, llPast) != 1) {
            ADD_FAILURE() << "step " << nSteps << ": " << sError();
            break;
        }
    }
    bStop = true;
    for (std::thread& cl : aThreads) cl.join();
    EXPECT_EQ(nRounds, 20);
    EXPECT_EQ(nSteps, 500);

    std::set<long long> aSeen;
    size_t nTaken = 0, nBack = 0;
    for (int i = 0; i < SESSIONS; i++) {
        EXPECT_GT(aaValues[i].size(), 10u) << "session " << i;
        for (size_t k = 1; k < aaValues[i].size(); k++)
            if (aaValues[i][k] <= aaValues[i][k - 1]) nBack++;
        aSeen.insert(aaValues[i].begin(), aaValues[i].end());
        nTaken += aaValues[i].size();
    }
    EXPECT_EQ(nBack, 0u) << "times a session saw the sequence go back";
    EXPECT_EQ(nTaken - aSeen.size(), 0u) << "values given twice, of " << nTaken;
}

}  // namespace
