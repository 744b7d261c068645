// A browse whose next block is sent ahead while the host reads the current one reads exactly what
// the browse that waits for each block reads: with writes (through the connection and through the
// access), a transaction and nothing at all between the reads, at every block boundary. The server
// receives the same statements, plus the blocks sent ahead that something else on the connection
// made useless. The road that waits is the one a client library without the asynchronous calls
// takes.
#include "host/StandInContext.h"
#include "native/table/INATable.h"
#include "native/table/NATable.h"
#include "tests/table/AnnotatedSpans.h"
#include "tests/table/BrowseRoadFixture.h"

using namespace seektest;

namespace {

class BrowseAheadTest : public BrowseRoadTest {
protected:
    BrowseAheadTest() : BrowseRoadTest("kx_bah_") {}
    // 300 rows: id 1 to 300, v = id % 7, s = 'r' || id; blocks of 20 rows.
    CNADataAccess* pclFresh() {
        CreateShape(m_clServer, "keyed", m_sTable, 300);
        m_clServer.Run("CREATE INDEX ON " + m_sTable + " (s)");
        return pclOpen(wsOf(m_sTable).c_str());
    }

    // What is done between two reads, after the row read last (nRead rows so far).
    enum eAction { NOTHING, DELETE_AHEAD, TRANSACTION, WRITE_THROUGH_ACCESS, CYCLE };

    // Browses the table by id, first to last (or last to first), doing eAction after every
    // nEvery-th row read (CYCLE: each action in turn); every row read as "id/v/s".
    std::vector<std::string> Browse(CNADataAccess* pclAccess, eAction eEvery, int nEvery, bool bForward) {
        std::vector<std::string> aRows;
        eNA_PARSEDIRECTION eDirection = bForward ? NA_PARSE_FIRST : NA_PARSE_LAST;
        for (int nRead = 0; nRead < 400; nRead++) {
            if (!bRead(pclAccess, L"id", eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            eDirection = bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
            if (bOut(pclAccess, L"id")) break;
            const long nId = std::stol(wsValue(pclAccess, L"id"));
            aRows.push_back(
                sOf(wsValue(pclAccess, L"id") + L"/" + wsValue(pclAccess, L"v") + L"/" + wsValue(pclAccess, L"s")));
            if (nEvery < 1 || (nRead + 1) % nEvery != 0) continue;
            eAction eNow = eEvery == CYCLE ? static_cast<eAction>(1 + (nRead / nEvery) % 3) : eEvery;
            const long nAhead = bForward ? nId + 9 : nId - 9;
            switch (eNow) {
                case DELETE_AHEAD:
                    EXPECT_EQ(bExec(pclAccess, "DELETE FROM " + m_sTable + " WHERE id = " + std::to_string(nAhead)), 1)
                        << sError();
                    break;
                case TRANSACTION:
                    EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBeginDirect(m_pclError), 1) << sError();
                    EXPECT_EQ(bExec(pclAccess, "UPDATE " + m_sTable + " SET v = v + 100 WHERE id = " +
                                                   std::to_string(nAhead - (bForward ? 4 : -4))),
                              1)
                        << sError();
                    EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommitDirect(m_pclError), 1) << sError();
                    break;
                case WRITE_THROUGH_ACCESS: {
                    // Another browse of the access (by s) finds a row ahead and changes it; the id
                    // browse then goes on from its own place.
                    eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
                    const CAny clKey = Text(wsOf("r" + std::to_string(nAhead - (bForward ? 2 : -2))).c_str());
                    EXPECT_EQ(pclAccess->bHRecherche(L"s", &clKey, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0),
                              1)
                        << sError();
                    if (bFound(pclAccess, L"s")) {
                        SetInt(pclAccess, L"v", 1000 + nId);
                        EXPECT_EQ(pclAccess->bHModifie(0, 0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
                    }
                    break;
                }
                default:
                    break;
            }
        }
        return aRows;
    }

    // The same browse on a fresh table, by the road that waits and by the road that sends ahead;
    // the statements each sent, from the server's log.
    struct stRun {
        std::vector<std::string> aRows;
        std::vector<std::string> aStatements;
        uint64_t nSent = 0, nTaken = 0, nDiscarded = 0;
    };
    stRun Run(bool bAhead, eAction eEvery, int nEvery, bool bForward) {
        stRun st;
        CNADataAccess* pclAccess = pclFresh();
        if (pclAccess == nullptr) return st;
        // After the open, which binds the client library's functions.
        if (!bAhead) WithoutAsynchronousCalls();
        const long nPid = nBackendPid(pclAccess);
        pgsandbox::CStatementLog clLog;
        const uint64_t nSent = CPSQLPrefetch::s_nSent, nTaken = CPSQLPrefetch::s_nTaken,
                       nDiscarded = CPSQLPrefetch::s_nDiscarded;
        st.aRows = Browse(pclAccess, eEvery, nEvery, bForward);
        st.nSent = CPSQLPrefetch::s_nSent - nSent;
        st.nTaken = CPSQLPrefetch::s_nTaken - nTaken;
        WaitLogged(pclAccess, clLog, nPid);
        st.nDiscarded = CPSQLPrefetch::s_nDiscarded - nDiscarded;
        st.aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
        return st;
    }
};

// Same rows, same statements: what was sent ahead is either the statement the browse sends next
// (taken) or, when something else ran first, an extra one the log holds where it was sent.
TEST_F(BrowseAheadTest, SameRowsAndStatementsAsTheBrowseThatWaits) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        eAction eEvery;
        int nEvery;
        bool bForward;
    } astCases[] = {
        {"nothing between the reads", NOTHING, 0, true},
        {"nothing between the reads, backward", NOTHING, 0, false},
        {"a delete ahead after every row", DELETE_AHEAD, 1, true},
        {"a transaction after every row", TRANSACTION, 1, true},
        {"a write through the access after every row", WRITE_THROUGH_ACCESS, 1, true},
        // Some blocks with something else read, some without.
        {"each in turn after every 47th row", CYCLE, 47, true},
        {"each in turn after every 53rd row, backward", CYCLE, 53, false},
    };
    for (const stCase& stTest : astCases) {
        SCOPED_TRACE(stTest.pszName);
        const stRun stWait = Run(false, stTest.eEvery, stTest.nEvery, stTest.bForward);
        const stRun stAhead = Run(true, stTest.eEvery, stTest.nEvery, stTest.bForward);
        ASSERT_GT(stWait.aRows.size(), 150u);
        EXPECT_EQ(stWait.nSent, 0u);
        EXPECT_EQ(stAhead.aRows, stWait.aRows);
        // Every block sent ahead was taken or discarded.
        EXPECT_EQ(stAhead.nSent, stAhead.nTaken + stAhead.nDiscarded);
        if (stTest.eEvery == NOTHING) {
            // Nothing got between: every block after the second came ahead of its read.
            EXPECT_GE(stAhead.nTaken, 12u);
            EXPECT_EQ(stAhead.nDiscarded, 0u);
        }
        if (stTest.eEvery == CYCLE) {
            EXPECT_GT(stAhead.nTaken, 0u);
        }
        // The log of the road ahead is that of the road that waits with the discarded blocks
        // inserted: each extra statement is a SELECT of the table.
        size_t nWait = 0;
        uint64_t nExtra = 0;
        for (const std::string& s : stAhead.aStatements) {
            if (nWait < stWait.aStatements.size() && s == stWait.aStatements[nWait]) {
                nWait++;
                continue;
            }
            nExtra++;
            EXPECT_EQ(s.rfind("SELECT ", 0), 0u) << s;
            EXPECT_NE(s.find(m_sTable), std::string::npos) << s;
        }
        EXPECT_EQ(nWait, stWait.aStatements.size()) << "a statement of the road that waits is missing";
        EXPECT_EQ(nExtra, stAhead.nDiscarded);
    }
}

// A browse that starts afresh (first, last, a seek) while a block it sent ahead is still pending
// cannot use that block; the fresh browse then sends its own blocks ahead again, with the same rows
// and statements as the road that waits.
TEST_F(BrowseAheadTest, AFreshStartAfterAnUnusedBlockSendsAheadAgain) {
    KX_REQUIRE_PG_SERVER();
    enum eRestart { FIRST, LAST, SEEK };
    struct stCase {
        const char* pszName;
        eRestart eHow;
    } astCases[] = {
        {"first again", FIRST},
        {"last", LAST},
        {"a seek", SEEK},
    };
    for (const stCase& stTest : astCases) {
        SCOPED_TRACE(stTest.pszName);
        struct stRoad {
            std::vector<std::string> aRows, aStatements;
            uint64_t nSentAfter = 0, nTakenAfter = 0, nDiscarded = 0;
        } astRoad[2];
        for (int bAhead = 0; bAhead < 2; bAhead++) {
            stRoad& st = astRoad[bAhead];
            CNADataAccess* pclAccess = pclFresh();
            ASSERT_NE(pclAccess, nullptr);
            if (!bAhead) WithoutAsynchronousCalls();
            const long nPid = nBackendPid(pclAccess);
            pgsandbox::CStatementLog clLog;
            const uint64_t nDiscarded = CPSQLPrefetch::s_nDiscarded;
            auto Row = [&] { st.aRows.push_back(sOf(wsValue(pclAccess, L"id") + L"/" + wsValue(pclAccess, L"s"))); };
            // 45 rows forward: the third block came ahead, the fourth is on its way.
            for (int n = 0; n < 45; n++) {
                ASSERT_EQ(bRead(pclAccess, L"id", n == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT), 1) << sError();
                Row();
            }
            const uint64_t nSent = CPSQLPrefetch::s_nSent, nTaken = CPSQLPrefetch::s_nTaken;
            eNA_PARSEDIRECTION eOn = NA_PARSE_NEXT;
            if (stTest.eHow == FIRST) {
                ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_FIRST), 1) << sError();
            } else if (stTest.eHow == LAST) {
                ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_LAST), 1) << sError();
                eOn = NA_PARSE_PREVIOUS;
            } else {
                CAny clKey;
                clKey.SetI4(150);
                eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
                ASSERT_EQ(pclAccess->bHRecherche(L"id", &clKey, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0), 1)
                    << sError();
                EXPECT_EQ(bFound(pclAccess, L"id"), 1);
            }
            Row();
            // 80 rows on from there: four blocks more.
            for (int n = 0; n < 80; n++) {
                ASSERT_EQ(bRead(pclAccess, L"id", eOn), 1) << sError();
                ASSERT_EQ(bOut(pclAccess, L"id"), 0);
                Row();
            }
            st.nSentAfter = CPSQLPrefetch::s_nSent - nSent;
            st.nTakenAfter = CPSQLPrefetch::s_nTaken - nTaken;
            WaitLogged(pclAccess, clLog, nPid);
            st.nDiscarded = CPSQLPrefetch::s_nDiscarded - nDiscarded;
            st.aStatements = StatementsThenRelease(pclAccess, clLog, nPid);
        }
        const stRoad &stWait = astRoad[0], &stAhead = astRoad[1];
        EXPECT_EQ(stAhead.aRows, stWait.aRows);
        EXPECT_EQ(stWait.aRows.size(), 126u);
        // The block pending at the fresh start was read and dropped, and so was the one pending
        // at the end; in between the fresh browse sent its blocks ahead and used them.
        EXPECT_EQ(stAhead.nDiscarded, 2u);
        EXPECT_GE(stAhead.nTakenAfter, 2u);
        EXPECT_EQ(stAhead.nSentAfter, stAhead.nTakenAfter + 1);
        // The statements of the road that waits, with the dropped blocks where they were sent.
        std::vector<std::string> aExtra;
        size_t nWait = 0;
        for (const std::string& s : stAhead.aStatements) {
            if (nWait < stWait.aStatements.size() && s == stWait.aStatements[nWait])
                nWait++;
            else
                aExtra.push_back(s);
        }
        EXPECT_EQ(nWait, stWait.aStatements.size()) << "a statement of the road that waits is missing";
        EXPECT_EQ(aExtra.size(), 2u);
        for (const std::string& s : aExtra) EXPECT_NE(s.find(m_sTable), std::string::npos) << s;
    }
}

// A guess of the next block that turns out wrong stops sending ahead for the rest of that browse,
// rather than sending a query at every block that may miss again; the next browse from the first
// row sends ahead again. The miss here: 25 rows read at once from the end of the fifth block, which
// the server reads past with an OFFSET, not in the block foreseen.
TEST_F(BrowseAheadTest, AMissStopsSendingAheadUntilTheBrowseStartsAfresh) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    for (int nBrowse = 0; nBrowse < 2; nBrowse++) {
        SCOPED_TRACE(nBrowse == 0 ? "first browse" : "second browse");
        const uint64_t nTaken = CPSQLPrefetch::s_nTaken;
        uint64_t nSentBeforeMiss = 0, nSentAfterMiss = 0;
        bool bMissed = false;
        std::vector<long> anIds;
        for (int nRead = 0; nRead < 400; nRead++) {
            const uint64_t nSent = CPSQLPrefetch::s_nSent, nDiscarded = CPSQLPrefetch::s_nDiscarded;
            eNA_LOCKTYPE eLockOut = NO_LOCK;
            const int bResult = nRead == 100
                                    ? pclAccess->bSkipRecord(L"id", NA_PARSE_NEXT, 25, 1, NO_LOCK, &eLockOut, 0)
                                    : bRead(pclAccess, L"id", nRead == 0 ? NA_PARSE_FIRST : NA_PARSE_NEXT);
            ASSERT_EQ(bResult, 1) << sError();
            if (CPSQLPrefetch::s_nDiscarded != nDiscarded) bMissed = true;
            (bMissed ? nSentAfterMiss : nSentBeforeMiss) += CPSQLPrefetch::s_nSent - nSent;
            if (bOut(pclAccess, L"id")) break;
            anIds.push_back(std::stol(wsValue(pclAccess, L"id")));
        }
        // Every row once, in order, but for the 24 passed over.
        std::vector<long> anPeer;
        for (long n = 1; n <= 300; n++)
            if (n <= 100 || n >= 125) anPeer.push_back(n);
        ASSERT_EQ(anIds, anPeer);
        EXPECT_TRUE(bMissed);
        // Blocks sent ahead before the miss, used; after it, nothing more in this browse.
        EXPECT_GE(nSentBeforeMiss, 3u);
        EXPECT_EQ(CPSQLPrefetch::s_nTaken - nTaken, nSentBeforeMiss - 1);
        EXPECT_EQ(nSentAfterMiss, 0u);
    }
    Release(pclAccess);
}

// Inside a transaction block nothing is sent ahead: a statement that failed there would abort the
// host's transaction.
TEST_F(BrowseAheadTest, NothingIsSentAheadInsideATransaction) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBeginDirect(m_pclError), 1) << sError();
    const uint64_t nSent = CPSQLPrefetch::s_nSent;
    const std::vector<std::string> aRows = Browse(pclAccess, NOTHING, 0, true);
    EXPECT_EQ(aRows.size(), 300u);
    EXPECT_EQ(CPSQLPrefetch::s_nSent, nSent);
    EXPECT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommitDirect(m_pclError), 1) << sError();
}

// A bound of a filter that the row a block went on from holds too (the bound 5 of id, and v = 5 in
// row 124, where the seventh block starts) stays as it is in the block sent ahead, which is the
// block the browse then asks for: every block after the second comes ahead of its read, and none
// is sent for nothing.
TEST_F(BrowseAheadTest, AFilterBoundAlikeAValueOfTheRowStaysInTheBlockSentAhead) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    CAny clLow, clHigh;
    clLow.SetI4(5);
    clHigh.SetI4(280);
    ASSERT_EQ(pclAccess->bHFiltre(L"id", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    const uint64_t nTaken = CPSQLPrefetch::s_nTaken, nDiscarded = CPSQLPrefetch::s_nDiscarded;
    std::vector<long> anRead;
    for (eNA_PARSEDIRECTION eDirection = NA_PARSE_FIRST; anRead.size() < 400; eDirection = NA_PARSE_NEXT) {
        ASSERT_EQ(bRead(pclAccess, L"id", eDirection), 1) << sError();
        if (bOut(pclAccess, L"id")) break;
        anRead.push_back(std::stol(wsValue(pclAccess, L"id")));
    }
    WaitLogged(pclAccess, clLog, nPid);
    std::vector<long> anPeer;
    for (long n = 5; n <= 280; n++) anPeer.push_back(n);
    EXPECT_EQ(anRead, anPeer);
    EXPECT_EQ(CPSQLPrefetch::s_nDiscarded - nDiscarded, 0u);
    EXPECT_GE(CPSQLPrefetch::s_nTaken - nTaken, 11u);
    // The bound is in every block as the host gave it.
    for (const std::string& s : Sent(clLog, nPid, "FROM \"" + m_sTable + "\" WHERE"))
        EXPECT_NE(s.find("\"id\">=5 AND \"id\"<=280"), std::string::npos) << s;
    Release(pclAccess);
}

// Another session writes a row of the next block after that block was sent ahead, and the host
// does something else on the table between two reads (saves a position, which runs nothing on the
// server): the block sent ahead, though it is the very SELECT the browse sends next, was computed
// before an operation of the host's, and the browse reads the rows as they are now. Through the
// table as the host calls it, which counts the host's operations.
TEST_F(BrowseAheadTest, ABlockSentAheadIsNotUsedAfterAnotherOperationOfTheHost) {
    KX_REQUIRE_PG_SERVER();
    CreateShape(m_clServer, "keyed", m_sTable, 300);
    standin::CStandInConnectionDescription* pclHost = m_clServerDriver.pclHost(L"AHEADCNX", L"KX Cache Size=20;");
    INADataSourceDescription* piDescription = m_clServerDriver.piDescription(wsOf(m_sTable).c_str(), pclHost);
    ASSERT_NE(piDescription, nullptr) << m_clServerDriver.sFailure();
    INATable* piTable = m_pclDriver->piGetTable(pclHost, piDescription);
    ASSERT_NE(piTable, nullptr);
    standin::CStandInContext clContext(401, 1);
    ASSERT_EQ(piTable->bHOuvre(&clContext, static_cast<eNA_ACCESS>(0), L""), 1);
    CNADataAccess* pclAccess = static_cast<CNATable*>(piTable)->_pclFindDataAccess(&clContext);
    ASSERT_NE(pclAccess, nullptr);
    auto Read = [&](eNA_PARSEDIRECTION eDirection) {
        eNA_LOCKTYPE eLockOut = NO_LOCK;
        EXPECT_EQ(piTable->bHLitxxx(&clContext, L"id", eDirection, 1, NO_LOCK, &eLockOut, 0), 1) << sError();
        return sOf(wsValue(pclAccess, L"id") + L"/" + wsValue(pclAccess, L"s"));
    };
    // Two blocks read: the third (rows 41 to 60) is sent ahead, and the server has answered it.
    const uint64_t nSent = CPSQLPrefetch::s_nSent;
    std::vector<std::string> aRows = {Read(NA_PARSE_FIRST)};
    while (aRows.size() < 30) aRows.push_back(Read(NA_PARSE_NEXT));
    ASSERT_EQ(CPSQLPrefetch::s_nSent, nSent + 1);
    pgsandbox::CStatementLog().Mark();
    m_clServer.Run("UPDATE " + m_sTable + " SET s = 'changed' WHERE id = 45");
    int nPosition = -1;
    ASSERT_EQ(piTable->bHSauvePosition(&clContext, L"id", &nPosition, 0), 1);
    std::vector<std::string> aAfter;
    while (aAfter.size() < 30) aAfter.push_back(Read(NA_PARSE_NEXT));
    std::vector<std::string> aPeer;
    for (const pgtest::Row& r :
         m_clServer.Query("SELECT id || '/' || s FROM " + m_sTable + " WHERE id BETWEEN 31 AND 60 ORDER BY id"))
        aPeer.push_back(r[0].value_or(""));
    EXPECT_EQ(aAfter, aPeer);
    pclAccess->nRelease();
    EXPECT_EQ(piTable->bHFerme(&clContext), 1);
    piTable->nExternalRelease();
}

// The next block's text foreseen from the current one: the literals that hold values of the row the
// current block went on from become those of its last row, in their places; every other literal
// (a filter's bound, a value the host sought) stays, whatever value it holds.
TEST(BrowseAheadText, TheNextBlockFollowsTheLastRow) {
    using F = CPSQLPrefetch::Fields;
    struct stCase {
        const char* pszSQL;  // the places of the literals marked (AnnotatedSpans.h)
        F aBefore, aLast;
        const char* pszNext;  // null: nothing foreseen
    } astCases[] = {
        {"SELECT id,s FROM t WHERE id>{0|20} ORDER BY id LIMIT 20",
         {"20", "r20"},
         {"40", "r40"},
         "SELECT id,s FROM t WHERE id>40 ORDER BY id LIMIT 20"},
        // Another value, even one written as the row's, stays: a bound of a filter that equals the
        // row's value, and the digits of the LIMIT.
        {"SELECT id FROM t WHERE id<{0|20} AND x={-|120} ORDER BY id DESC LIMIT 20",
         {"20"},
         {"7"},
         "SELECT id FROM t WHERE id<7 AND x=120 ORDER BY id DESC LIMIT 20"},
        {"SELECT a,d FROM t WHERE (a,d)>({0|8} ,{1|'2000-01-02'} ) AND ((a,d)>=({-|5} ,{-|'2000-01-02'} ) AND "
         "(a,d)<=({-|50} ,{-|'2000-01-01'} )) ORDER BY a,d LIMIT 10",
         {"8", "2000-01-02"},
         {"11", "2000-01-03"},
         "SELECT a,d FROM t WHERE (a,d)>(11 ,'2000-01-03' ) AND ((a,d)>=(5 ,'2000-01-02' ) AND "
         "(a,d)<=(50 ,'2000-01-01' )) ORDER BY a,d LIMIT 10"},
        // Texts between quotes, a quote doubled; two fields of one text, each in its own place.
        {"SELECT s,id FROM t WHERE (s,id)>({0|'O''Hara'},{1|5}) ORDER BY s,id LIMIT 9",
         {"O'Hara", "5"},
         {"Smith", "12"},
         "SELECT s,id FROM t WHERE (s,id)>('Smith',12) ORDER BY s,id LIMIT 9"},
        {"SELECT a,b FROM t WHERE (a,b)>({0|5},{1|5}) ORDER BY a,b LIMIT 5",
         {"5", "5"},
         {"6", "7"},
         "SELECT a,b FROM t WHERE (a,b)>(6,7) ORDER BY a,b LIMIT 5"},
        // A literal that names its type around the text.
        {"SELECT d FROM t WHERE d>{0|'2024-01-01'::date} ORDER BY d LIMIT 5",
         {"2024-01-01"},
         {"2024-02-29"},
         "SELECT d FROM t WHERE d>'2024-02-29'::date ORDER BY d LIMIT 5"},
        // Decimals and negative numbers as the server writes them, and as the browse writes them
        // without the zeros of their scale.
        {"SELECT a FROM t WHERE a>{0|-2.50} ORDER BY a LIMIT 5",
         {"-2.50"},
         {"3.75"},
         "SELECT a FROM t WHERE a>3.75 ORDER BY a LIMIT 5"},
        {"SELECT a,id FROM t WHERE (a,id)>({0|290.6},{1|7}) ORDER BY a,id LIMIT 5",
         {"290.60", "7"},
         {"300.00", "9"},
         "SELECT a,id FROM t WHERE (a,id)>(300,9) ORDER BY a,id LIMIT 5"},
        {"SELECT a FROM t WHERE a>{0|290.60} ORDER BY a LIMIT 5",
         {"290.60"},
         {"300.00"},
         "SELECT a FROM t WHERE a>300.00 ORDER BY a LIMIT 5"},
        {"SELECT a FROM t WHERE a>{0|290.61} ORDER BY a LIMIT 5",
         {"290.61"},
         {"300.50"},
         "SELECT a FROM t WHERE a>300.5 ORDER BY a LIMIT 5"},
        // A literal that is not its field of the row before: the text was not written from that row.
        {"SELECT a FROM t WHERE a>{0|290.61} ORDER BY a LIMIT 5", {"290.60"}, {"300.00"}, nullptr},
        {"SELECT s FROM t WHERE s>{0|'a''b'} ORDER BY s LIMIT 5", {"b"}, {"c"}, nullptr},
        // A field that became NULL, a number that became a word: no guess.
        {"SELECT a FROM t WHERE a>{0|5} ORDER BY a LIMIT 5", {"5"}, {std::nullopt}, nullptr},
        {"SELECT a FROM t WHERE a>{0|5} ORDER BY a LIMIT 5", {"5"}, {"x"}, nullptr},
        // No value of the row in the text (a filter alone), the same row again, fields of different
        // counts: no guess.
        {"SELECT a FROM t WHERE a>{-|5} ORDER BY a LIMIT 5", {"5"}, {"6"}, nullptr},
        {"SELECT a FROM t WHERE a>{0|5} ORDER BY a LIMIT 5", {"5"}, {"5"}, nullptr},
        {"SELECT a FROM t WHERE a>{0|5} ORDER BY a LIMIT 5", {"5"}, {"6", "7"}, nullptr},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszSQL);
        std::vector<stNALiteralSpan> astSpans;
        const std::string sSQL = annotated::sParse(st.pszSQL, &astSpans);
        std::string sNext;
        const bool b = CPSQLPrefetch::s_bNextBlockText(sSQL, astSpans, st.aBefore, st.aLast, &sNext);
        EXPECT_EQ(b, st.pszNext != nullptr);
        if (st.pszNext != nullptr) {
            EXPECT_EQ(sNext, st.pszNext);
        }
    }
}

}  // namespace

// A browse by the key that another browse of the access interrupts with a write goes on from its
// own place by the SELECT it keeps for a value of the key, run prepared with the integer alone:
// the next block is foreseen from that run's text, with its own value, and comes ahead again. A
// text of another run would foresee a block the browse never asks for, and sending ahead would
// stop for the rest of the browse.
TEST_F(BrowseAheadTest, TheBlockAfterAWriteElsewhereIsForeseenFromItsOwnRun) {
    KX_REQUIRE_PG_SERVER();
    const stRun stWait = Run(false, WRITE_THROUGH_ACCESS, 50, true);
    const stRun stAhead = Run(true, WRITE_THROUGH_ACCESS, 50, true);
    ASSERT_EQ(stWait.aRows.size(), 300u);
    EXPECT_EQ(stAhead.aRows, stWait.aRows);
    // One block was on its way at each of the five writes; after each, the blocks came ahead.
    EXPECT_EQ(stAhead.nDiscarded, 5u);
    EXPECT_GE(stAhead.nTaken, 6u);
    EXPECT_EQ(stAhead.nSent, stAhead.nTaken + stAhead.nDiscarded);
}

// The block sent ahead is cancelled on the server (pg_cancel_backend, as psql's Ctrl-C or kxhost's
// interruption asks, while it waits on a lock another session holds): the read that needs it fails
// with the cancel (user error 80, SQLSTATE 57014) and the driver sends nothing more for it, whether
// the read comes next or after another operation of the host that read the cancel off the
// connection first. The read after it goes on from the browse's place.
TEST_F(BrowseAheadTest, ACancelledBlockSentAheadEndsTheReadThatNeedsIt) {
    KX_REQUIRE_PG_SERVER();
    CreateShape(m_clServer, "keyed", m_sTable, 300);
    for (const bool bCountFirst : {false, true}) {
        SCOPED_TRACE(bCountFirst ? "a count between" : "the read next");
        standin::CStandInConnectionDescription* pclHost =
            m_clServerDriver.pclHost(bCountFirst ? L"CANCELCNX2" : L"CANCELCNX1", L"KX Cache Size=20;");
        INADataSourceDescription* piDescription = m_clServerDriver.piDescription(wsOf(m_sTable).c_str(), pclHost);
        ASSERT_NE(piDescription, nullptr) << m_clServerDriver.sFailure();
        INATable* piTable = m_pclDriver->piGetTable(pclHost, piDescription);
        ASSERT_NE(piTable, nullptr);
        standin::CStandInContext clContext(bCountFirst ? 411 : 410, 1);
        ASSERT_EQ(piTable->bHOuvre(&clContext, static_cast<eNA_ACCESS>(0), L""), 1);
        CNADataAccess* pclAccess = static_cast<CNATable*>(piTable)->_pclFindDataAccess(&clContext);
        ASSERT_NE(pclAccess, nullptr);
        const long nPid = nBackendPid(pclAccess);
        ASSERT_GT(nPid, 0);
        auto bReadNext = [&](eNA_PARSEDIRECTION eDirection) {
            eNA_LOCKTYPE eLockOut = NO_LOCK;
            return piTable->bHLitxxx(&clContext, L"id", eDirection, 1, NO_LOCK, &eLockOut, 0) == 1;
        };
        ASSERT_TRUE(bReadNext(NA_PARSE_FIRST));
        for (int n = 2; n <= 30; n++) ASSERT_TRUE(bReadNext(NA_PARSE_NEXT)) << sError();
        // Rows 41 to 60 came ahead; once they are taken, rows 61 to 80 are sent ahead and wait for
        // the lock, until the cancel.
        pgtest::CPgSession clLocker;
        clLocker.Run("BEGIN");
        clLocker.Run("LOCK TABLE " + m_sTable + " IN ACCESS EXCLUSIVE MODE");
        const uint64_t nSent = CPSQLPrefetch::s_nSent;
        for (int n = 31; n <= 41; n++) ASSERT_TRUE(bReadNext(NA_PARSE_NEXT)) << sError();
        ASSERT_EQ(CPSQLPrefetch::s_nSent, nSent + 1);
        const std::string sSession = "FROM pg_stat_activity WHERE pid = " + std::to_string(nPid);
        auto WaitFor = [&](const std::string& sCondition) {
            for (int i = 0; i < 600 && m_clServer.sValue("SELECT count(*) " + sSession + " AND " + sCondition) != "1";
                 i++)
                usleep(50000);
            ASSERT_EQ(m_clServer.sValue("SELECT count(*) " + sSession + " AND " + sCondition), "1") << sCondition;
        };
        WaitFor("wait_event_type = 'Lock'");
        m_clServer.Run("SELECT pg_cancel_backend(" + std::to_string(nPid) + ")");
        WaitFor("state <> 'active'");
        clLocker.Run("ROLLBACK");
        pgsandbox::CStatementLog clLog;
        if (bCountFirst) {
            long nCount = 0;
            EXPECT_EQ(piTable->bHNbEnr(&clContext, &nCount, 16, 0), 1);
            EXPECT_EQ(nCount, 300);
        }
        for (int n = 42; n <= 60; n++) ASSERT_TRUE(bReadNext(NA_PARSE_NEXT)) << sError();
        EXPECT_FALSE(bReadNext(NA_PARSE_NEXT));
        const INAError* piError = piTable->piGetLastError(&clContext);
        ASSERT_NE(piError, nullptr);
        EXPECT_EQ(piError->dwGetErrorId(), 80u) << sOf(piError->pszGetError());
        EXPECT_NE(sOf(piError->pszGetError()).find("(SQLSTATE 57014)"), std::string::npos)
            << sOf(piError->pszGetError());
        // Nothing was sent for the block cancelled: the count's statements alone, if any.
        WaitLogged(pclAccess, clLog, nPid);
        std::vector<std::string> aSent = clLog.Statements(nPid);
        if (!aSent.empty()) aSent.pop_back();
        for (const std::string& s : aSent) EXPECT_EQ(s.find("SELECT \"id\""), std::string::npos) << s;
        // The browse goes on from row 60.
        ASSERT_TRUE(bReadNext(NA_PARSE_NEXT)) << sError();
        EXPECT_EQ(wsValue(pclAccess, L"id"), L"61");
        pclAccess->nRelease();
        EXPECT_EQ(piTable->bHFerme(&clContext), 1);
        piTable->nExternalRelease();
    }
}
