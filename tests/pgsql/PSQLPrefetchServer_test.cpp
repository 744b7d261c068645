// The blocks of browse cursors a connection keeps for their browse when another statement comes
// first, on the test server: a block kept is handed only to the browse that sent it, and only for
// the very text it sent. Asked anything else by that browse, the block is dropped and its cursor
// closed on the server, so that the browse's statement runs as it always did; asked by another
// browse, it stays for its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLPrefetch.h"
#include "tests/pgsql/PSQLTestSupport.h"
#include "tests/support/PgSandbox.h"
#include "tests/support/PgSession.h"

using namespace pgtest;

namespace {

class PSQLPrefetchServerTest : public CConnectionTest {
protected:
    void SetUp() override {
        CConnectionTest::SetUp();
        m_sTable = "kx_prefetch_" + std::to_string(getpid());
    }
    void TearDown() override {
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) pgtest::CPgSession().Run("DROP TABLE IF EXISTS " + m_sTable);
        CConnectionTest::TearDown();
    }
    // The table (id 1 to 100) and the connection opened on it; its session.
    PGconn* pOpen() {
        pgtest::CPgSession clServer;
        clServer.Run("DROP TABLE IF EXISTS " + m_sTable);
        clServer.Run("CREATE TABLE " + m_sTable + " (id int4 PRIMARY KEY, s text)");
        clServer.Run("INSERT INTO " + m_sTable + " SELECT i, 'r' || i FROM generate_series(1, 100) AS i");
        pgsandbox::DescribeHost(&m_clCnx.clHost);
        if (m_clCnx->bOpen(m_clError.p()) != 1) {
            ADD_FAILURE() << sOf(m_clError->pszGetError());
            return nullptr;
        }
        return m_clCnx->pstGetPGConn();
    }
    // The first column of a result's rows, the result cleared.
    static std::vector<std::string> Column(PGresult* pResult) {
        std::vector<std::string> v;
        if (pResult == nullptr) return v;
        for (int i = 0; i < __PQntuples(pResult); i++) v.push_back(__PQgetvalue(pResult, i, 0));
        __PQclear(pResult);
        return v;
    }
    // The cursors open on the connection's session, as its server tells.
    static std::vector<std::string> Cursors(PGconn* pConn) {
        return Column(__PQexec(pConn, "SELECT name FROM pg_cursors ORDER BY name"));
    }

    std::string m_sTable;
};

// A browse's cursor declared with its first block sent ahead, the block read off the connection
// and kept (another statement came first), then asked for: by its browse with the text sent (the
// block is the answer, the cursor stays open), by its browse with another text (a fetch of another
// count: nothing is taken, the block is dropped and the cursor closed on the server), by another
// browse with the same text (nothing is taken, the block stays for its browse).
TEST_F(PSQLPrefetchServerTest, AKeptBlockGoesOnlyToItsBrowseForTheTextSent) {
    KX_REQUIRE_PG_SERVER();
    PGconn* pConn = pOpen();
    ASSERT_NE(pConn, nullptr);
    const std::string sDeclare = "DECLARE kx_browse_1 NO SCROLL CURSOR WITH HOLD FOR SELECT id FROM " + m_sTable +
                                 " ORDER BY id LIMIT 60; FETCH FORWARD 20 FROM kx_browse_1";
    std::vector<std::string> aFirstBlock;
    for (const pgtest::Row& r : pgtest::CPgSession().Query("SELECT id FROM " + m_sTable + " ORDER BY id LIMIT 20"))
        aFirstBlock.push_back(r[0].value_or(""));
    struct stCase {
        const char* pszName;
        uint32_t nAsker;
        std::string sAsked;
        bool bTaken;
    };
    const stCase aCases[] = {
        {"its browse, the text sent", 1, sDeclare, true},
        {"its browse, another text", 1, "FETCH FORWARD 30 FROM kx_browse_1", false},
        {"another browse, the text sent", 2, sDeclare, false},
    };
    for (const stCase& st : aCases) {
        SCOPED_TRACE(st.pszName);
        CPSQLPrefetch clPrefetch;
        ASSERT_TRUE(clPrefetch.bSend(pConn, 1, sDeclare.c_str(), true));
        clPrefetch.Settle(pConn);
        ASSERT_TRUE(clPrefetch.bKept(1));
        ASSERT_EQ(Cursors(pConn), std::vector<std::string>({"kx_browse_1"}));
        bool bTaken = !st.bTaken;
        PGresult* pResult = clPrefetch.pTake(pConn, st.nAsker, st.sAsked.c_str(), &bTaken);
        EXPECT_EQ(bTaken, st.bTaken);
        EXPECT_EQ(Column(pResult), st.bTaken ? aFirstBlock : std::vector<std::string>());
        // Dropped and closed only when its own browse asked for something else.
        const bool bStays = st.bTaken || st.nAsker != 1;
        EXPECT_EQ(clPrefetch.bKept(1), !st.bTaken && bStays);
        EXPECT_EQ(clPrefetch.bCursorOpen(1), bStays);
        EXPECT_EQ(Cursors(pConn), bStays ? std::vector<std::string>({"kx_browse_1"}) : std::vector<std::string>());
        clPrefetch.CloseCursors(pConn);
        EXPECT_EQ(Cursors(pConn), std::vector<std::string>());
    }
}

}  // namespace
