// Writes after a browse went past its first block, while the next block is on its way (sent ahead
// along the key, fetched from the cursor of a browse along an item without an index, or read for
// a table cache held on the client): the write finishes or drops what is pending on the connection
// before it asks whether a transaction is open, so it runs in a transaction of its own, not in a
// savepoint the server refuses outside one. Checked from a second session and in the server's log.
#include "tests/table/BrowseRoadFixture.h"

using namespace seektest;

namespace {

class WriteAfterBrowseServerTest : public BrowseRoadTest {
protected:
    WriteAfterBrowseServerTest() : BrowseRoadTest("kx_wab_") {}
    // 250 rows: id 1 to 250, v = 251 - id (no index), note = 'n' || id.
    CNADataAccess* pclFresh(const std::wstring& wsOptions) {
        CreateTable(m_clServer, m_sTable, "id integer PRIMARY KEY, v integer, note varchar(20)",
                    "INSERT INTO " + m_sTable + " SELECT i, 251 - i, 'n' || i FROM generate_series(1, 250) AS i");
        CNADataAccess* pcl = m_clServerDriver.pclOpen(wsOf(m_sTable).c_str(), wsOptions);
        if (pcl == nullptr) ADD_FAILURE() << m_clServerDriver.sFailure();
        return pcl;
    }
};

// Along the key, along an item without an index and on a table cache: 150 rows read, then every
// record from there on modified (or deleted) as the host's loop does, each write with the next block
// pending. Every row from the 151st on is written, none before; no write uses a savepoint.
TEST_F(WriteAfterBrowseServerTest, EveryRecordAfterTheFirstBlocksIsWritten) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        const wchar_t* pszItem;
        const wchar_t* pszOptions;
        bool bDelete;
    } astCases[] = {
        {"modify along the key", L"id", L"KX Cache Size=20;", false},
        {"delete along the key", L"id", L"KX Cache Size=20;", true},
        {"modify along an item without an index", L"v", L"KX Cache Size=20;", false},
        {"delete on a table cache", L"id", L"KX Cache Size=20;KX Cursor Location=CLIENT;", true},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclFresh(st.pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        const long nPid = nBackendPid(pclAccess);
        pgsandbox::CStatementLog clLog;
        const uint64_t nSent = CPSQLPrefetch::s_nSent, nCursors = CPSQLPrefetch::s_nCursorsDeclared;
        ASSERT_EQ(bFirst(pclAccess, st.pszItem), 1) << sError();
        for (int i = 1; i < 150; i++) ASSERT_EQ(bNext(pclAccess, st.pszItem), 1) << sError();
        // The order of the browse: the 150th row along id is 150, along v 101.
        const int nFirstWritten = wcscmp(st.pszItem, L"id") == 0 ? 150 : 101;
        ASSERT_EQ(wsValue(pclAccess, L"id"), std::to_wstring(nFirstWritten));
        int nWritten = 0;
        while (!bOut(pclAccess, st.pszItem)) {
            if (st.bDelete) {
                ASSERT_EQ(bDelete(pclAccess), 1) << "record " << nWritten + 1 << ": " << sError();
            } else {
                SetText(pclAccess, L"note", L"m");
                ASSERT_EQ(bModify(pclAccess), 1) << "record " << nWritten + 1 << ": " << sError();
            }
            nWritten++;
            ASSERT_EQ(bNext(pclAccess, st.pszItem), 1) << sError();
        }
        EXPECT_EQ(nWritten, 101);
        // What was pending when the writes came: a fetch from the cursor, or a block sent ahead.
        if (wcscmp(st.pszItem, L"v") == 0) {
            EXPECT_GT(CPSQLPrefetch::s_nCursorsDeclared, nCursors);
        } else if (wcsstr(st.pszOptions, L"CLIENT") == nullptr) {
            EXPECT_GT(CPSQLPrefetch::s_nSent, nSent);
        }
        const std::string sRange = wcscmp(st.pszItem, L"id") == 0 ? "id >= 150" : "id <= 101";
        if (st.bDelete) {
            EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable), "149");
            EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE " + sRange), "0");
        } else {
            EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE note = 'm'"), "101");
            EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE note = 'm' AND " + sRange), "101");
        }
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
        EXPECT_EQ(std::count(aStatements.begin(), aStatements.end(), "BEGIN"), 101);
        for (const std::string& s : aStatements) EXPECT_EQ(s.find("SAVEPOINT"), std::string::npos) << s;
    }
}

// Inside a transaction of the host's, the write after the first block runs in a savepoint, and the
// commit keeps it.
TEST_F(WriteAfterBrowseServerTest, InsideATransactionTheWriteTakesASavepoint) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh(L"KX Cache Size=20;");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    ASSERT_EQ(bFirst(pclAccess, L"id"), 1) << sError();
    for (int i = 1; i < 30; i++) ASSERT_EQ(bNext(pclAccess, L"id"), 1) << sError();
    ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, L"T"), 1) << sError();
    pgsandbox::CStatementLog clLog;
    SetText(pclAccess, L"note", L"in");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(bNext(pclAccess, L"id"), 1) << sError();
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommit(m_pclError, L"T"), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT note FROM " + m_sTable + " WHERE id = 30"), "in");
    EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE id = 31"), "0");
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
    EXPECT_EQ(std::count(aStatements.begin(), aStatements.end(), "SAVEPOINT kx_one_record"), 2);
    EXPECT_EQ(std::count(aStatements.begin(), aStatements.end(), "BEGIN"), 0);
}

}  // namespace
