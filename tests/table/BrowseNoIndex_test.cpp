// A browse along an item the server has no index for reads its blocks from a cursor over the rows
// sorted once, and reads exactly what the browse that sorts the table for each block reads: along
// integers and texts with ties and NULLs, both ways, with writes, seeks, transactions and turns
// between the reads. Reads of other statements leave the cursor open; anything else run on the
// connection closes it first; the server is never left with one open. The road that sorts for each
// block is the one a client library without the asynchronous calls takes.

#include <algorithm>
#include <chrono>
#include <thread>

#include "pgsql/PSQLConnection.h"
#include "tests/table/BrowseRoadFixture.h"

using namespace seektest;

namespace {

class BrowseNoIndexTest : public BrowseRoadTest {
protected:
    BrowseNoIndexTest() : BrowseRoadTest("kx_bni_") {}
    // 300 rows, id 1 to 300 the key; v an integer of seven values and NULLs, s a text of fifteen
    // values whose order the collation decides (case, accents, blanks, punctuation) and NULLs;
    // neither has an index. Blocks of 20 rows.
    CNADataAccess* pclFresh() {
        return pclFresh(
            " SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE (i * 5) % 7 END,"
            " CASE WHEN i % 13 = 0 THEN NULL ELSE (ARRAY['apple','Apple','APPLE','banana','Banana',"
            "'\xC3\xA9"
            "clair','Eclair','eclair','zebra','Zebra','_x','-y',' z','a b','ab'])[1 + (i * 7) % 15] END"
            " FROM generate_series(1, 300) AS i");
    }
    // The table (id, v, s) afresh with the rows of the SELECT, and an access over it.
    CNADataAccess* pclFresh(const std::string& sSelect) {
        CreateTable(m_clServer, m_sTable, "id integer PRIMARY KEY, v integer, s text",
                    "INSERT INTO " + m_sTable + sSelect);
        return pclOpen(wsOf(m_sTable).c_str());
    }

    // Browses along items read in turn, so many rows a turn, each to its end, then each held to the
    // server's rows in its order.
    struct stBrowse {
        const wchar_t* pszItem;
        std::vector<std::string> aIds = {};
        bool bStarted = false, bEnded = false;
    };
    void ReadInTurns(CNADataAccess* pclAccess, std::vector<stBrowse>* pastBrowse, int nRowsATurn) {
        for (size_t nTurn = 0; nTurn < 1000; nTurn++) {
            stBrowse& st = (*pastBrowse)[nTurn % pastBrowse->size()];
            for (int n = 0; n < nRowsATurn && !st.bEnded; n++) {
                ASSERT_EQ(bRead(pclAccess, st.pszItem, st.bStarted ? NA_PARSE_NEXT : NA_PARSE_FIRST), 1) << sError();
                st.bStarted = true;
                st.bEnded = bOut(pclAccess, st.pszItem) != 0;
                if (!st.bEnded) st.aIds.push_back(sOf(wsValue(pclAccess, L"id")));
            }
            if (std::all_of(pastBrowse->begin(), pastBrowse->end(), [](const stBrowse& stB) { return stB.bEnded; }))
                break;
        }
        for (const stBrowse& st : *pastBrowse) {
            EXPECT_EQ(st.aIds, PeerIds(sOf(st.pszItem))) << sOf(st.pszItem);
        }
    }

    // n rows of 100-byte texts, v of 101 values, read with a working memory of 64 kB: a browse
    // cursor along v holds a few blocks.
    CNADataAccess* pclWithSmallWorkMem(int n) {
        CNADataAccess* pclAccess = pclFresh(
            " SELECT i, (i * 37) % 101, repeat(chr(97 + i % 26), 100) FROM "
            "generate_series(1, " +
            std::to_string(n) + ") AS i");
        if (pclAccess != nullptr && bExec(pclAccess, "SET work_mem = '64kB'") != 1) ADD_FAILURE() << sError();
        return pclAccess;
    }

    // The LIMIT of each cursor the statements declared, in turn ("ALL" for the rest of the rows).
    static std::vector<std::string> CursorLimits(const std::vector<std::string>& aStatements) {
        std::vector<std::string> aLimits;
        for (const std::string& s : aStatements)
            if (s.rfind("DECLARE kx_browse_", 0) == 0 || s.find("; DECLARE kx_browse_") != std::string::npos) {
                const size_t nLimit = s.rfind(" LIMIT ");
                aLimits.push_back(s.substr(nLimit + 7, s.find(';', nLimit) - nLimit - 7));
            }
        return aLimits;
    }

    // psql's ids of the table in the order of a browse along the column.
    std::vector<std::string> PeerIds(const std::string& sColumn) {
        std::vector<std::string> a;
        for (const pgtest::Row& r : m_clServer.Query("SELECT id FROM " + m_sTable + " ORDER BY " + sColumn + ", id"))
            a.push_back(r[0].value_or(""));
        return a;
    }

    std::string sRow(CNADataAccess* pclAccess) {
        return sOf(wsValue(pclAccess, L"id") + L"/" + wsValue(pclAccess, L"v") + L"/" + wsValue(pclAccess, L"s"));
    }

    // What is done between two reads.
    enum eAction {
        NOTHING,
        INSERT_AHEAD,          // a row of the current row's value with a greater id, through the connection
        DELETE,                // a row of another id, through the connection
        TRANSACTION,           // BEGIN, a row moved to the current row's value, COMMIT
        WRITE_THROUGH_ACCESS,  // a seek by the key, then the row found changed through the access
        SEEK,                  // a seek by the key, nothing written
        TURN,                  // 25 rows read back, then 25 forth again (rows read kept too)
        CYCLE,                 // each of the above in turn
    };

    // Browses the table along the item, first to last (or last to first), doing eAction after every
    // nEvery-th row read; every row read as "id/v/s".
    std::vector<std::string> Browse(CNADataAccess* pclAccess, const wchar_t* pszItem, eAction eEvery, int nEvery,
                                    bool bForward) {
        std::vector<std::string> aRows;
        const eNA_PARSEDIRECTION eOn = bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
        const eNA_PARSEDIRECTION eBack = bForward ? NA_PARSE_PREVIOUS : NA_PARSE_NEXT;
        eNA_PARSEDIRECTION eDirection = bForward ? NA_PARSE_FIRST : NA_PARSE_LAST;
        for (int nRead = 0; nRead < 500; nRead++) {
            if (!bRead(pclAccess, pszItem, eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            eDirection = eOn;
            if (bOut(pclAccess, pszItem)) break;
            const long nId = std::stol(wsValue(pclAccess, L"id"));
            const std::wstring wsV = wsValue(pclAccess, L"v");
            const std::wstring wsS = wsValue(pclAccess, L"s");
            aRows.push_back(sRow(pclAccess));
            if (nEvery < 1 || (nRead + 1) % nEvery != 0) continue;
            const eAction eNow = eEvery == CYCLE ? static_cast<eAction>(1 + (nRead / nEvery) % 6) : eEvery;
            const std::string sOther = std::to_string((nId * 37) % 300 + 1);
            const std::string sItem = sOf(pszItem);
            const std::wstring& wsItemValue = sItem == "v" ? wsV : wsS;
            const std::string sValue = wsItemValue == L"<NULL>" ? "NULL" : "'" + std::string(sOf(wsItemValue)) + "'";
            switch (eNow) {
                case INSERT_AHEAD:
                    EXPECT_EQ(bExec(pclAccess, "INSERT INTO " + m_sTable + " (id, " + sItem + ") VALUES (" +
                                                   std::to_string(1000 + nRead) + ", " + sValue + ")"),
                              1)
                        << sError();
                    break;
                case DELETE:
                    EXPECT_EQ(bExec(pclAccess, "DELETE FROM " + m_sTable + " WHERE id = " + sOther), 1) << sError();
                    break;
                case TRANSACTION:
                    EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBeginDirect(m_pclError), 1) << sError();
                    EXPECT_EQ(bExec(pclAccess,
                                    "UPDATE " + m_sTable + " SET " + sItem + " = " + sValue + " WHERE id = " + sOther),
                              1)
                        << sError();
                    EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommitDirect(m_pclError), 1) << sError();
                    break;
                case WRITE_THROUGH_ACCESS:
                case SEEK: {
                    // Another statement of the access (by the key) finds a row; the browse then goes
                    // on from its own place.
                    eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
                    CAny clKey;
                    clKey.SetI4(std::stoi(sOther));
                    EXPECT_EQ(
                        pclAccess->bHRecherche(L"id", &clKey, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0), 1)
                        << sError();
                    if (eNow == WRITE_THROUGH_ACCESS && bFound(pclAccess, L"id")) {
                        SetInt(pclAccess, L"v", (nId * 3) % 7);
                        EXPECT_EQ(pclAccess->bHModifie(0, 0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
                    }
                    break;
                }
                case TURN:
                    for (int n = 0; n < 50; n++) {
                        if (!bRead(pclAccess, pszItem, n < 25 ? eBack : eOn)) {
                            ADD_FAILURE() << "read: " << sError();
                            break;
                        }
                        aRows.push_back(bOut(pclAccess, pszItem) ? "<out>" : sRow(pclAccess));
                    }
                    break;
                default:
                    break;
            }
        }
        return aRows;
    }

    // The same browse on a fresh table, by the road that sorts for each block and by the road
    // that may read from a cursor; the statements each sent, from the server's log.
    struct stRun {
        std::vector<std::string> aRows;
        std::vector<std::string> aStatements;
        uint64_t nDeclared = 0, nClosed = 0;
    };
    stRun Run(bool bCursor, const wchar_t* pszItem, eAction eEvery, int nEvery, bool bForward,
              bool bInTransaction = false) {
        stRun st;
        CNADataAccess* pclAccess = pclFresh();
        if (pclAccess == nullptr) return st;
        // After the open, which binds the client library's functions.
        if (!bCursor) WithoutAsynchronousCalls();
        const long nPid = nBackendPid(pclAccess);
        pgsandbox::CStatementLog clLog;
        const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared, nClosed = CPSQLPrefetch::s_nCursorsClosed;
        if (bInTransaction) {
            EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBeginDirect(m_pclError), 1) << sError();
        }
        st.aRows = Browse(pclAccess, pszItem, eEvery, nEvery, bForward);
        if (bInTransaction) {
            EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommitDirect(m_pclError), 1) << sError();
        }
        st.nDeclared = CPSQLPrefetch::s_nCursorsDeclared - nDeclared;
        st.nClosed = CPSQLPrefetch::s_nCursorsClosed - nClosed;
        WaitLogged(pclAccess, clLog, nPid);
        st.aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
        return st;
    }

    // The statements that make the server read and sort the table: its SELECTs and the cursors'
    // declarations.
    size_t nSorts(const std::vector<std::string>& aStatements) const {
        size_t n = 0;
        for (const std::string& s : aStatements)
            if ((s.rfind("SELECT ", 0) == 0 || s.rfind("DECLARE ", 0) == 0) && s.find(m_sTable) != std::string::npos &&
                s.find(" ORDER BY ") != std::string::npos)
                n++;
        return n;
    }
};

// Same rows in the same order as the road that sorts for each block, whatever is done between the
// reads; every cursor declared is closed.
TEST_F(BrowseNoIndexTest, SameRowsAsTheBrowseThatSortsForEachBlock) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        const wchar_t* pszItem;
        eAction eEvery;
        int nEvery;
        bool bForward;
    } astCases[] = {
        {"integers, nothing between the reads", L"v", NOTHING, 0, true},
        {"integers, nothing between the reads, backward", L"v", NOTHING, 0, false},
        {"texts, nothing between the reads", L"s", NOTHING, 0, true},
        {"texts, nothing between the reads, backward", L"s", NOTHING, 0, false},
        // At every block boundary (20 rows a block).
        {"integers, a row inserted ahead at every block boundary", L"v", INSERT_AHEAD, 20, true},
        {"texts, a row inserted ahead at every block boundary", L"s", INSERT_AHEAD, 20, true},
        {"integers, a transaction at every block boundary", L"v", TRANSACTION, 20, true},
        {"texts, a write through the access at every block boundary, backward", L"s", WRITE_THROUGH_ACCESS, 20, false},
        {"integers, a seek at every block boundary", L"v", SEEK, 20, true},
        {"texts, a turn at every block boundary", L"s", TURN, 20, true},
        {"integers, a turn at every block boundary, backward", L"v", TURN, 20, false},
        // Some blocks with something else run, some without.
        {"integers, each in turn after every 47th row", L"v", CYCLE, 47, true},
        {"texts, each in turn after every 43rd row", L"s", CYCLE, 43, true},
        {"texts, each in turn after every 53rd row, backward", L"s", CYCLE, 53, false},
        {"integers, each in turn after every 61st row, backward", L"v", CYCLE, 61, false},
    };
    for (const stCase& stTest : astCases) {
        SCOPED_TRACE(stTest.pszName);
        const stRun stSort = Run(false, stTest.pszItem, stTest.eEvery, stTest.nEvery, stTest.bForward);
        const stRun stCursor = Run(true, stTest.pszItem, stTest.eEvery, stTest.nEvery, stTest.bForward);
        ASSERT_GE(stSort.aRows.size(), 250u);
        EXPECT_EQ(stSort.nDeclared, 0u);
        EXPECT_EQ(stCursor.aRows, stSort.aRows);
        EXPECT_EQ(stCursor.nClosed, stCursor.nDeclared);
        for (const auto& stCursorSeen : Cursors(stCursor.aStatements))
            EXPECT_TRUE(stCursorSeen.second) << stCursorSeen.first << " left open";
        switch (stTest.eEvery) {
            case SEEK:
                // A read of another statement leaves the cursor open: the browse goes on reading it.
                EXPECT_GT(stCursor.nDeclared, 0u);
                EXPECT_LT(nSorts(stCursor.aStatements), nSorts(stSort.aStatements));
                break;
            case NOTHING:
                EXPECT_GT(stCursor.nDeclared, 0u);
                // Far fewer sorts of the table than blocks.
                EXPECT_LT(nSorts(stCursor.aStatements) * 2, nSorts(stSort.aStatements));
                // The cursor is closed when its rows run out, not by the statement that follows.
                EXPECT_EQ(stCursor.aStatements.back().rfind("CLOSE kx_browse_", 0), 0u) << stCursor.aStatements.back();
                break;
            case TURN:
            case CYCLE:
                // Cursors ended early make the browse wait longer before the next: a few sorts
                // more than blocks at most.
                EXPECT_LE(nSorts(stCursor.aStatements), nSorts(stSort.aStatements) + 3);
                break;
            default:
                // A write ran at every block boundary: every block is read as it always was, and
                // nothing is sorted for a cursor that would not serve.
                EXPECT_EQ(stCursor.nDeclared, 0u);
                EXPECT_EQ(nSorts(stCursor.aStatements), nSorts(stSort.aStatements));
                break;
        }
    }
}

// A browse's cursor that the server session no longer holds, closed behind the connection's back
// (as when a pooler lends the connection another session than the one it was declared in): the
// block it would have given is read by its SELECT, the browse's rows are the server's, and no
// cursor is declared on the connection any more. Each cursor declared takes a name never given
// before on the connection, the token of its session in it.
TEST_F(BrowseNoIndexTest, CursorGoneWithTheSession) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    auto* pclCnx = static_cast<CPSQLConnection*>(pclAccess->pclGetConnectionNoRef());
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared;
    std::vector<std::string> aIds;
    uint64_t nDeclaredBefore = 0;
    std::string sName;
    for (int nRead = 0; nRead < 400; nRead++) {
        ASSERT_EQ(bRead(pclAccess, L"v", nRead == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
        if (bOut(pclAccess, L"v")) break;
        aIds.push_back(sOf(wsValue(pclAccess, L"id")));
        if (nDeclaredBefore != 0 || CPSQLPrefetch::s_nCursorsDeclared == nDeclared || aIds.size() % 20 != 10) continue;
        // A cursor serves the browse: the session loses it, a block of it read ahead kept.
        pclCnx->SettlePending();
        PGresult* pResult = __PQexec(pclCnx->pstGetPGConn(), "SELECT name FROM pg_cursors");
        ASSERT_EQ(__PQntuples(pResult), 1);
        sName = __PQgetvalue(pResult, 0, 0);
        __PQclear(pResult);
        pResult = __PQexec(pclCnx->pstGetPGConn(), "CLOSE ALL");
        __PQclear(pResult);
        nDeclaredBefore = CPSQLPrefetch::s_nCursorsDeclared;
    }
    ASSERT_NE(nDeclaredBefore, 0u) << "no cursor served the browse";
    EXPECT_TRUE(std::regex_match(sName, std::regex("kx_browse_[0-9a-f]{16}_[0-9]+"))) << sName;
    EXPECT_EQ(aIds, PeerIds("v"));
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared, nDeclaredBefore);
    EXPECT_TRUE(pclCnx->bSessionChanged());
    Release(pclAccess);
}

// Inside a transaction block no cursor is declared: it would end with the transaction, or keep its
// rows past it. The rows are those of the road that sorts for each block.
TEST_F(BrowseNoIndexTest, NoCursorInsideATransaction) {
    KX_REQUIRE_PG_SERVER();
    const stRun stSort = Run(false, L"s", NOTHING, 0, true, true);
    const stRun stCursor = Run(true, L"s", NOTHING, 0, true, true);
    EXPECT_EQ(stSort.aRows.size(), 300u);
    EXPECT_EQ(stCursor.aRows, stSort.aRows);
    EXPECT_EQ(stCursor.nDeclared, 0u);
    EXPECT_EQ(stCursor.aStatements, stSort.aStatements);
}

// A browse left half-way closes its cursor when it starts again, and when the access goes.
TEST_F(BrowseNoIndexTest, ABrowseLeftHalfWayClosesItsCursor) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    auto ReadRows = [&](int nRows) {
        std::vector<std::string> a;
        for (int n = 0; n < nRows; n++) {
            EXPECT_EQ(bRead(pclAccess, L"v", n == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
            a.push_back(sRow(pclAccess));
        }
        return a;
    };
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared, nClosed = CPSQLPrefetch::s_nCursorsClosed;
    const std::vector<std::string> aFirst = ReadRows(110);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared, nDeclared + 1);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed, nClosed);
    // From the first row again: the cursor goes before the new browse's first block.
    EXPECT_EQ(ReadRows(110), aFirst);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared, nDeclared + 2);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed, nClosed + 1);
    Release(pclAccess);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed, nClosed + 2);
    // The server's log holds a CLOSE after each DECLARE.
    std::vector<std::pair<std::string, bool>> aCursors;
    for (int i = 0; i < 100; i++) {
        aCursors = Cursors(clLog.Statements(nPid));
        if (aCursors.size() == 2 && aCursors[0].second && aCursors[1].second) break;
        usleep(50000);
    }
    ASSERT_EQ(aCursors.size(), 2u);
    EXPECT_TRUE(aCursors[0].second);
    EXPECT_TRUE(aCursors[1].second);
}

// Two browses along two items without an index read in turn, fifty rows at a time, each to its end:
// each declares one cursor, which the other's reads leave open, and each gives the server's rows
// in its order.
TEST_F(BrowseNoIndexTest, TwoBrowsesInTurnDeclareOneCursorEach) {
    KX_REQUIRE_PG_SERVER();
    // Without NULLs, whose place in the order ends the text the next block is foreseen by.
    CNADataAccess* pclAccess = pclFresh(
        " SELECT i, (i * 5) % 7, (ARRAY['apple','Apple','banana','Eclair','zebra','_x',' z','a b'])[1 + (i * 7) % 8]"
        " FROM generate_series(1, 300) AS i");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared;
    std::vector<stBrowse> astBrowse = {{L"v"}, {L"s"}};
    ReadInTurns(pclAccess, &astBrowse, 50);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared - nDeclared, 2u);
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
    const auto aCursors = Cursors(aStatements);
    EXPECT_EQ(aCursors.size(), 2u);
    for (const auto& st : aCursors) EXPECT_TRUE(st.second) << st.first << " left open";
}

// A cursor holds no more rows than the server's working memory keeps: a browse left half-way with
// its cursor open leaves no temporary file on the server while the host is idle. Read on to its
// end, it gives the server's rows in their order through eight such cursors declared one after the
// other, then one over the rest of the rows: a browse through a large table sorts it a few times,
// not once for each working memory of rows.
TEST_F(BrowseNoIndexTest, ACursorKeepsNoTemporaryFile) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclWithSmallWorkMem(6000);
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared, nClosed = CPSQLPrefetch::s_nCursorsClosed;
    const std::string sTemporaryFiles =
        "SELECT count(*) FROM pg_ls_tmpdir() WHERE name LIKE 'pgsql_tmp" + std::to_string(nPid) + ".%'";
    std::vector<std::string> aIds;
    for (int n = 0; n < 100; n++) {
        ASSERT_EQ(bRead(pclAccess, L"v", n == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
        aIds.push_back(sOf(wsValue(pclAccess, L"id")));
    }
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared, nDeclared + 1);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed, nClosed);
    // The host idle, its browse's cursor open on the server.
    pgsandbox::CStatementLog().Mark();
    EXPECT_EQ(m_clServer.sValue(sTemporaryFiles), "0");
    for (;;) {
        ASSERT_EQ(bRead(pclAccess, L"v", NA_PARSE_NEXT), 1) << sError();
        if (bOut(pclAccess, L"v") || aIds.size() > 6000) break;
        aIds.push_back(sOf(wsValue(pclAccess, L"id")));
    }
    EXPECT_EQ(aIds, PeerIds("v"));
    // Eight cursors of a few blocks each, then the rest, all closed and their files gone.
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared - nDeclared, 9u);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed - nClosed, CPSQLPrefetch::s_nCursorsDeclared - nDeclared);
    EXPECT_EQ(m_clServer.sValue(sTemporaryFiles), "0");
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
    const std::vector<std::string> aLimits = CursorLimits(aStatements);
    ASSERT_EQ(aLimits.size(), 9u);
    for (size_t i = 1; i < 8; i++) EXPECT_EQ(aLimits[i], aLimits[0]);
    EXPECT_NE(aLimits[0], "ALL");
    EXPECT_LT(std::stol(aLimits[0]), 1000);
    EXPECT_EQ(aLimits[8], "ALL");
}

// A cursor gives the rows as they stood when it was declared. Once it has served for longer than
// its life (a second here, the time its sort took being far less), the browse declares it again from
// its place, of the same size: a cursor of the working memory's rows stays one and does not bring
// the rest of the rows nearer, and the rest of the rows stays the rest. Another session's write to
// the rows ahead, made while the host idles past that life, is seen once the block at hand and the
// one sent ahead are read; every row comes in the server's order and every cursor is closed.
TEST_F(BrowseNoIndexTest, ACursorOlderThanItsLifeIsDeclaredAgainAndSeesOtherSessionsWrites) {
    KX_REQUIRE_PG_SERVER();
    CPSQLStatementSQL::s_dCursorLifeFloor = CPSQLStatementSQL::CURSOR_LIFE_FLOOR;
    // A cursor lives four times what its declaration took, and at least the floor. A declaration
    // takes place within one read, so the longest read so far bounds it: the idle outlasts the
    // life of whichever cursor is open however slowly a loaded machine declared it (a fixed idle
    // just past the floor fell short of it once a declaration took more than a quarter of it).
    std::chrono::steady_clock::duration dLongestRead{};
    auto dIdle = [&] {
        return std::max<std::chrono::steady_clock::duration>(CPSQLStatementSQL::CURSOR_LIFE_FLOOR, 4 * dLongestRead) +
               std::chrono::milliseconds(300);
    };
    CNADataAccess* pclAccess = pclWithSmallWorkMem(6000);
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared;
    std::vector<std::string> aIds;
    // The writes of the other session, each with the rows read before it: the rows read after the
    // latest, once the two blocks read before it went, hold its text.
    std::vector<std::pair<size_t, std::string>> aWrites;
    auto ReadOn = [&](size_t nUpTo) {
        while (aIds.size() < nUpTo) {
            const auto tRead = std::chrono::steady_clock::now();
            ASSERT_EQ(bRead(pclAccess, L"v", aIds.empty() ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
            dLongestRead = std::max(dLongestRead, std::chrono::steady_clock::now() - tRead);
            if (bOut(pclAccess, L"v")) break;
            aIds.push_back(sOf(wsValue(pclAccess, L"id")));
            if (!aWrites.empty() && aIds.size() > aWrites.back().first + 40) {
                EXPECT_EQ(sOf(wsValue(pclAccess, L"s")), aWrites.back().second) << "row " << aIds.size();
            }
        }
    };
    auto WriteAndIdle = [&](const std::string& sText) {
        m_clServer.Run("UPDATE " + m_sTable + " SET s = '" + sText + "'");
        aWrites.emplace_back(aIds.size(), sText);
        std::this_thread::sleep_for(dIdle());
    };
    // In the first cursor of the working memory's size (declared at the third block of 20 rows,
    // four blocks long here), with two of its blocks to come after the one sent ahead.
    ReadOn(50);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared, nDeclared + 1);
    WriteAndIdle("first write");
    // Past eight cursors that ran out, in the one over the rest of the rows.
    ReadOn(5000);
    ASSERT_FALSE(HasFatalFailure());
    WriteAndIdle("second write");
    ReadOn(6001);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(aIds, PeerIds("v"));
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
    const std::vector<std::string> aLimits = CursorLimits(aStatements);
    // The cursor declared again after the first idle is of the first one's size, and eight more
    // ran out before the rest (on a slow machine some may have been declared again too); the rest
    // declared again after the second idle is the rest.
    std::string sLimits;
    for (const std::string& s : aLimits) sLimits += s + " ";
    SCOPED_TRACE("the cursors' limits: " + sLimits);
    ASSERT_GE(aLimits.size(), 11u);
    EXPECT_NE(aLimits[0], "ALL");
    const auto nAll = static_cast<size_t>(std::count(aLimits.begin(), aLimits.end(), "ALL"));
    EXPECT_GE(nAll, 2u);
    for (size_t i = 0; i < aLimits.size(); i++)
        EXPECT_EQ(aLimits[i], i < aLimits.size() - nAll ? aLimits[0] : "ALL") << i;
    EXPECT_GE(aLimits.size() - nAll, 9u);
    for (const auto& st : Cursors(aStatements)) EXPECT_TRUE(st.second) << st.first << " left open";
}

// A server that refuses the cursor over the rest of the rows (its temporary files over the limit
// the administrator set) leaves the browse reading on from cursors of the working memory's size,
// never asking for the rest again: the rows are all the server's, in its order, and every cursor
// declared is closed.
TEST_F(BrowseNoIndexTest, TheRestRefusedIsReadByCursorsOfTheSameSize) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclWithSmallWorkMem(3000);
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    ASSERT_EQ(bExec(pclAccess, "SET temp_file_limit = '64kB'"), 1) << sError();
    pgsandbox::CStatementLog clLog;
    const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared, nClosed = CPSQLPrefetch::s_nCursorsClosed;
    std::vector<std::string> aIds;
    for (int n = 0; n <= 3000; n++) {
        ASSERT_EQ(bRead(pclAccess, L"v", n == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
        if (bOut(pclAccess, L"v")) break;
        aIds.push_back(sOf(wsValue(pclAccess, L"id")));
    }
    EXPECT_EQ(aIds, PeerIds("v"));
    // Eight cursors served, the rest refused, then cursors of the same size to the end.
    EXPECT_GT(CPSQLPrefetch::s_nCursorsDeclared - nDeclared, 8u);
    EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed - nClosed, CPSQLPrefetch::s_nCursorsDeclared - nDeclared);
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
    EXPECT_EQ(std::count_if(aStatements.begin(), aStatements.end(),
                            [](const std::string& s) { return s.find(" LIMIT ALL; FETCH") != std::string::npos; }),
              1);
    // The cursor whose rows had run out, which the refused text was to close, is closed all the same.
    const auto aCursors = Cursors(aStatements);
    ASSERT_FALSE(aCursors.empty());
    for (const auto& st : aCursors) EXPECT_TRUE(st.second) << st.first << " left open";
    long nSorts = 0;
    for (const std::string& s : aStatements)
        if (s.rfind("SELECT ", 0) == 0 && s.find(" ORDER BY ") != std::string::npos) nSorts++;
    // Blocks read by a SELECT of their own (each a sort of the table): the first two and the one
    // the refusal left.
    EXPECT_LE(nSorts, 3);
}

// With a working memory that holds a few blocks, browses without an index read their rows through
// many cursors, each declared again after the browse's last row when the one before ran out: the
// next one sent ahead of the browse, taken by it or kept for it while another browse reads. The
// cursors the driver counts as declared and closed are those whose DECLARE and CLOSE the server
// received, and the rows are the server's in its order. One browse alone, and two in turn.
TEST_F(BrowseNoIndexTest, CursorsCountedAsTheServerReceivedThem) {
    KX_REQUIRE_PG_SERVER();
    for (bool bTwo : {false, true}) {
        SCOPED_TRACE(bTwo ? "two browses in turn" : "one browse");
        CNADataAccess* pclAccess = pclFresh(
            " SELECT i, (i * 37) % 101,"
            " (ARRAY['apple','Apple','banana','Eclair','zebra','_x',' z','a b'])[1 + (i * 7) % 8]"
            " || repeat('-', 60) FROM generate_series(1, 3000) AS i");
        ASSERT_NE(pclAccess, nullptr);
        const long nPid = nBackendPid(pclAccess);
        ASSERT_EQ(bExec(pclAccess, "SET work_mem = '64kB'"), 1) << sError();
        pgsandbox::CStatementLog clLog;
        const uint64_t nDeclared = CPSQLPrefetch::s_nCursorsDeclared, nClosed = CPSQLPrefetch::s_nCursorsClosed;
        std::vector<stBrowse> astBrowse = {{L"v"}};
        if (bTwo) astBrowse.push_back({L"s"});
        ReadInTurns(pclAccess, &astBrowse, 30);
        ASSERT_FALSE(HasFatalFailure());
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
        auto nCount = [&](const std::string& sPart) {
            uint64_t n = 0;
            for (const std::string& s : aStatements)
                for (size_t nAt = s.find(sPart); nAt != std::string::npos; nAt = s.find(sPart, nAt + 1)) n++;
            return n;
        };
        // Nine cursors a browse: eight of a few blocks, then the rest.
        EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared - nDeclared, bTwo ? 18u : 9u);
        EXPECT_EQ(CPSQLPrefetch::s_nCursorsDeclared - nDeclared, nCount("DECLARE kx_browse_"));
        EXPECT_EQ(CPSQLPrefetch::s_nCursorsClosed - nClosed, nCount("CLOSE kx_browse_"));
    }
}

// The texts that read a browse's blocks from a cursor, from the SELECT of a block: the SELECT
// limited to the cursor's rows.
TEST(BrowseNoIndexText, TheCursorReadsTheSelectLimitedToItsRows) {
    struct stCase {
        const char* pszSelect;
        const char* pszDeclare;  // null: no cursor
        const char* pszFetch;
        long nBlock;
    } astCases[] = {
        {"SELECT id,v FROM t WHERE (v>3 OR (v=3 AND id>40)) ORDER BY v,id LIMIT 20",
         "DECLARE kx_browse_7 NO SCROLL CURSOR WITH HOLD FOR SELECT id,v FROM t WHERE (v>3 OR (v=3 AND id>40)) "
         "ORDER BY v,id LIMIT 2000; FETCH FORWARD 20 FROM kx_browse_7",
         "FETCH FORWARD 20 FROM kx_browse_7", 20},
        // The outer LIMIT only: one inside a derived table stays.
        {"SELECT * FROM (SELECT a FROM t LIMIT 5) KX_SUBQUERY ORDER BY a LIMIT 100",
         "DECLARE kx_browse_7 NO SCROLL CURSOR WITH HOLD FOR SELECT * FROM (SELECT a FROM t LIMIT 5) KX_SUBQUERY "
         "ORDER BY a LIMIT 2000; FETCH FORWARD 100 FROM kx_browse_7",
         "FETCH FORWARD 100 FROM kx_browse_7", 100},
        // No count at the very end, an offset, a lock, a count of 0, no SELECT: no cursor.
        {"SELECT a FROM t ORDER BY a", nullptr, nullptr, 0},
        {"SELECT a FROM t ORDER BY a LIMIT 20 OFFSET 3", nullptr, nullptr, 0},
        {"SELECT a FROM t ORDER BY a LIMIT 20 FOR UPDATE", nullptr, nullptr, 0},
        {"SELECT a FROM t ORDER BY a LIMIT 0", nullptr, nullptr, 0},
        {"SELECT a FROM t ORDER BY a LIMIT ", nullptr, nullptr, 0},
        {"SELECT a FROM t ORDER BY a LIMIT 1234567890", nullptr, nullptr, 0},
        {"UPDATE t SET a = 1 WHERE a IN (SELECT a FROM t LIMIT 3)", nullptr, nullptr, 0},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszSelect);
        std::string sDeclare, sFetch;
        long nBlock = 0;
        // The cursor over the rest of the rows: unlimited.
        std::string sRest;
        EXPECT_EQ(CPSQLPrefetch::s_bCursorTexts(st.pszSelect, "kx_browse_7", CPSQLPrefetch::CURSOR_REST, &sRest,
                                                &sFetch, &nBlock),
                  st.pszDeclare != nullptr);
        if (st.pszDeclare != nullptr) {
            std::string sExpected = st.pszDeclare;
            sExpected.replace(sExpected.find(" LIMIT 2000;"), 12, " LIMIT ALL;");
            EXPECT_EQ(sRest, sExpected);
        }
        const bool b = CPSQLPrefetch::s_bCursorTexts(st.pszSelect, "kx_browse_7", 2000, &sDeclare, &sFetch, &nBlock);
        EXPECT_EQ(b, st.pszDeclare != nullptr);
        if (st.pszDeclare != nullptr) {
            EXPECT_EQ(sDeclare, st.pszDeclare);
            EXPECT_EQ(sFetch, st.pszFetch);
            EXPECT_EQ(nBlock, st.nBlock);
        }
    }
}

}  // namespace
