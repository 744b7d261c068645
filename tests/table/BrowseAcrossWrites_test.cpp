// Several browses of one data access on the test server keep their place through the writes made
// through another browse: a delete of the row a browse stands on or of its neighbour, an update
// that leaves the browse's item alone or changes it, and a saved position whose row was deleted
// (through the access or by another session) before it is restored. The rows each browse reads
// afterwards are checked against the server's own order of what the table then holds.

#include <sstream>

#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseAcrossWritesTest : public OwnTableServerTest {
protected:
    // 250 rows: id 1 to 250, v = id % 7, s = 'r' || id; both items indexed, so both can be browsed.
    BrowseAcrossWritesTest() : OwnTableServerTest("kx_bxw_") {}
    // The table afresh and an access over it, with blocks small enough that every browse below
    // crosses several of them.
    CNADataAccess* pclFresh(const std::wstring& wsOptions = L"KX Cache Size=20;") {
        CreateShape(m_clServer, "keyed", m_sTable, 250);
        m_clServer.Run("CREATE INDEX ON " + m_sTable + " (s)");
        m_clServer.Run("CREATE INDEX ON " + m_sTable + " (v)");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }

    static CAny Int(long n) {
        CAny cl;
        cl.SetI8(n);
        return cl;
    }
    // Reads in one direction until out of the file: the values of the item, in the order read.
    std::vector<std::string> ReadOn(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection) {
        std::vector<std::string> v;
        for (int i = 0; i < 400; i++) {
            if (!bRead(pclAccess, pszItem, eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            if (bOut(pclAccess, pszItem)) break;
            v.push_back(sOf(wsValue(pclAccess, pszItem)));
        }
        return v;
    }
    // The values of s the server orders after (or before) a value, in its order; all of them
    // without a value.
    std::vector<std::string> After(const std::string& sValue, bool bForward) {
        const std::string sWhere =
            sValue.empty() ? "" : std::string(" WHERE s ") + (bForward ? ">" : "<") + " '" + sValue + "'";
        std::istringstream in(m_clServer.sValue("SELECT coalesce(string_agg(s, '|' ORDER BY s " +
                                                std::string(bForward ? "ASC" : "DESC") + "), '') FROM " + m_sTable +
                                                sWhere));
        std::vector<std::string> v;
        for (std::string s; std::getline(in, s, '|');) v.push_back(s);
        return v;
    }
    // Stands the "s" browse on a value by reading from its first row.
    void StandOn(CNADataAccess* pclAccess, const std::string& sValue) {
        const std::vector<std::string> vOrder = After("", true);
        ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_FIRST), 1) << sError();
        for (const std::string& s : vOrder) {
            ASSERT_EQ(sOf(wsValue(pclAccess, L"s")), s);
            if (s == sValue) return;
            ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_NEXT), 1) << sError();
        }
        FAIL() << sValue << " is not in the table";
    }
    void DeleteThroughId(CNADataAccess* pclAccess, long nId) {
        ASSERT_EQ(bSeek(pclAccess, L"id", Int(nId)), 1) << sError();
        ASSERT_EQ(bFound(pclAccess, L"id"), 1);
        ASSERT_EQ(pclAccess->bHSupprime(0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
        ASSERT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE id = " + std::to_string(nId)), "0");
    }
};

// A delete through the "id" browse of the row the "s" browse stands on, or of the row just after
// or before it: the "s" browse then reads on, in either direction, every remaining row once and
// never the deleted one.
TEST_F(BrowseAcrossWritesTest, DeleteThroughAnotherBrowse) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszStand;  // the row the "s" browse stands on
        long nDeleted;         // the id deleted through the "id" browse
        bool bForward;
    } astCases[] = {
        {"r100", 100, true}, {"r100", 100, false},  // the row it stands on
        {"r10", 100, true},  {"r101", 100, false},  // the row it is about to read
        {"r101", 100, true}, {"r10", 100, false},   // the row it has just read
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(std::string(st.pszStand) + (st.bForward ? " next" : " previous"));
        CNADataAccess* pclAccess = pclFresh();
        ASSERT_NE(pclAccess, nullptr);
        StandOn(pclAccess, st.pszStand);
        DeleteThroughId(pclAccess, st.nDeleted);
        const std::vector<std::string> vRead = ReadOn(pclAccess, L"s", st.bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS);
        EXPECT_EQ(vRead, After(st.pszStand, st.bForward));
        Release(pclAccess);
    }
}

// An update through the "s" browse of the row the "id" browse stands on, leaving id alone: the
// "id" browse goes on from its place, and reading that row back gives the new value.
TEST_F(BrowseAcrossWritesTest, UpdateKeepsTheOtherBrowseInPlace) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_FIRST), 1) << sError();
    for (int i = 1; i < 20; i++) ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_NEXT), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"id"), L"20");

    ASSERT_EQ(bSeek(pclAccess, L"s", Text(L"r20")), 1) << sError();
    SetInt(pclAccess, L"v", 99);
    ASSERT_EQ(pclAccess->bHModifie(0, 0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
    ASSERT_EQ(m_clServer.sValue("SELECT v FROM " + m_sTable + " WHERE id = 20"), "99");

    ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_NEXT), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"21");
    ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_PREVIOUS), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"20");
    EXPECT_EQ(wsValue(pclAccess, L"v"), L"99");
    ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_PREVIOUS), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"19");
}

// An update through the "id" browse that changes the "s" value of the row the "s" browse stands
// on: the "s" browse goes on from where that row stood, and meets the row again at its new place.
TEST_F(BrowseAcrossWritesTest, UpdateOfTheBrowsedItemKeepsThePlace) {
    KX_REQUIRE_PG_SERVER();
    for (bool bForward : {true, false}) {
        SCOPED_TRACE(bForward ? "next" : "previous");
        CNADataAccess* pclAccess = pclFresh();
        ASSERT_NE(pclAccess, nullptr);
        StandOn(pclAccess, "r20");
        ASSERT_EQ(bSeek(pclAccess, L"id", Int(20)), 1) << sError();
        SetText(pclAccess, L"s", L"z20");
        ASSERT_EQ(pclAccess->bHModifie(0, 0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
        ASSERT_EQ(m_clServer.sValue("SELECT s FROM " + m_sTable + " WHERE id = 20"), "z20");
        const std::vector<std::string> vRead = ReadOn(pclAccess, L"s", bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS);
        EXPECT_EQ(vRead, After("r20", bForward));
        Release(pclAccess);
    }
}

// The same, the "s" browse put back on its row by a return to a position saved on it (the row then
// held in a saved record, the one the write of the row brings up to date): it still goes on from
// where the row stood, not from the row's new value. Whether the "s" browse went elsewhere before
// the return or not, both ways.
TEST_F(BrowseAcrossWritesTest, UpdateOfTheBrowsedItemKeepsThePlaceOfABrowseReturnedToAPosition) {
    KX_REQUIRE_PG_SERVER();
    for (bool bElsewhere : {false, true}) {
        for (bool bForward : {true, false}) {
            SCOPED_TRACE(std::string(bElsewhere ? "gone elsewhere, " : "") + (bForward ? "next" : "previous"));
            CNADataAccess* pclAccess = pclFresh();
            ASSERT_NE(pclAccess, nullptr);
            StandOn(pclAccess, "r20");
            int nPosition = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"s", 0), 1) << sError();
            if (bElsewhere) {
                for (int i = 0; i < 30; i++) ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_NEXT), 1) << sError();
            }
            wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
            ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
            ASSERT_EQ(wsValue(pclAccess, L"s"), L"r20");
            ASSERT_EQ(bSeek(pclAccess, L"id", Int(20)), 1) << sError();
            SetText(pclAccess, L"s", L"z20");
            ASSERT_EQ(pclAccess->bHModifie(0, 0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
            ASSERT_EQ(m_clServer.sValue("SELECT s FROM " + m_sTable + " WHERE id = 20"), "z20");
            EXPECT_EQ(ReadOn(pclAccess, L"s", bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS), After("r20", bForward));
            Release(pclAccess);
        }
    }
}

// A write of the record (an add, or a modify that moves the row the browse stands on) brings the
// browse back to its place with a search that reads the rows from there on. Reading back past the
// first of them reads the rows before it, and the count is the table's, not that of the rows the
// search read: with every block size, the whole result in one block or not.
TEST_F(BrowseAcrossWritesTest, BrowseBroughtBackByAWriteReadsBackAndCountsTheTable) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions :
         {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=1000;", L"KX Cache Size=0;"})
        for (bool bAdd : {false, true}) {
            SCOPED_TRACE(sOf(pszOptions) + (bAdd ? " add" : " modify"));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            auto Count = [&]() {
                long nCount = -1;
                EXPECT_EQ(pclAccess->bHNbEnr(&nCount, 16, 0), 1) << sError();
                return std::to_string(nCount);
            };
            auto Write = [&](long nId, const wchar_t* pszValue) {
                if (bAdd) SetInt(pclAccess, L"id", nId);
                SetText(pclAccess, L"s", pszValue);
                ASSERT_EQ(bAdd ? pclAccess->bHAjoute(0, NO_LOCK) : pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
            };
            StandOn(pclAccess, "r150");
            Write(1000, bAdd ? L"r1000" : L"r150x");
            ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_NEXT), 1) << sError();
            const std::string sNext = sOf(wsValue(pclAccess, L"s"));
            EXPECT_EQ(sNext, After("r150", true)[0]);
            EXPECT_EQ(Count(), m_clServer.sValue("SELECT count(*) FROM " + m_sTable));
            EXPECT_EQ(ReadOn(pclAccess, L"s", NA_PARSE_PREVIOUS), After(sNext, false));

            // Read on to the end after the write: every row after the place, and still the
            // table's count.
            const std::string sStand = bAdd ? "r150" : "r150x";
            StandOn(pclAccess, sStand);
            Write(1001, bAdd ? L"r1001" : L"r150y");
            EXPECT_EQ(ReadOn(pclAccess, L"s", NA_PARSE_NEXT), After(sStand, true));
            EXPECT_EQ(Count(), m_clServer.sValue("SELECT count(*) FROM " + m_sTable));
            Release(pclAccess);
        }
}

// Two modifies of the row a browse stands on, through a view (no key the catalogue tells: its rows
// are designated by their values and ordered by every column), each changing a column the browse's
// item leaves alone: the browse stays on the row as it now is, and reads on from there, every
// other row once and that row not again.
TEST_F(BrowseAcrossWritesTest, TwoModifiesOfTheRowABrowseStandsOn) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=0;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        const std::string sView = m_sTable + "_v";
        CreateShape(m_clServer, "named", m_sTable, 40);
        m_clServer.Run("CREATE VIEW " + sView + " AS SELECT id, name, qty FROM " + m_sTable);
        CNADataAccess* pclAccess = pclOpen(wsOf(sView).c_str(), pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_FIRST), 1) << sError();
        ASSERT_EQ(wsValue(pclAccess, L"id"), L"3");
        for (long nQty : {13, 11}) {
            SetInt(pclAccess, L"qty", nQty);
            ASSERT_EQ(pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
        }
        EXPECT_EQ(m_clServer.sValue("SELECT qty FROM " + m_sTable + " WHERE id = 3"), "11");
        std::vector<std::string> vExpected;
        for (int i = 2; i <= 40; i++) vExpected.push_back(std::to_string(i * 3));
        EXPECT_EQ(ReadOn(pclAccess, L"id", NA_PARSE_NEXT), vExpected);
        Release(pclAccess);
        m_clServer.Run("DROP VIEW " + sView);
    }
}

// A view's row the browse stands on, deleted or moved away from the browse item's value by a write
// inside a transaction: a rollback gives the row back where it was, and the browse, which stood on
// it, goes on with the row after it (before it going back); a commit keeps the gap the row left.
// A view has no place of its row to find it again by, only the values read. With every block size.
TEST_F(BrowseAcrossWritesTest, ViewRowWrittenInATransactionThenRolledBack) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const wchar_t* pszItem;
        bool bForward;
        bool bDelete;      // else a modify of the item's value
        bool bBeginFirst;  // the transaction begun before the browse reads its row
        bool bRollBack;    // else a commit
    };
    const stCase aCases[] = {
        {L"id", true, true, false, true},   {L"id", false, true, true, true},     {L"name", true, true, true, true},
        {L"name", true, false, true, true}, {L"name", false, false, false, true}, {L"id", true, false, false, true},
        {L"id", true, true, false, false},  {L"name", true, false, true, false},  {L"name", false, false, false, false},
    };
    const std::string sView = m_sTable + "_v";
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=0;"})
        for (const stCase& st : aCases) {
            const std::string sItem = sOf(st.pszItem);
            SCOPED_TRACE(sOf(pszOptions) + " " + sItem + (st.bForward ? " next" : " previous") +
                         (st.bDelete ? " delete" : " modify") + (st.bBeginFirst ? " begun first" : "") +
                         (st.bRollBack ? " rollback" : " commit"));
            CreateShape(m_clServer, "named", m_sTable, 40);
            m_clServer.Run("CREATE VIEW " + sView + " AS SELECT id, name, qty FROM " + m_sTable);
            CNADataAccess* pclAccess = pclOpen(wsOf(sView).c_str(), pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            auto* pclCnx = pclAccess->pclGetConnectionNoRef();
            if (st.bBeginFirst) {
                ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            }
            // The fifth row from the end the browse starts at.
            const eNA_PARSEDIRECTION eOn = st.bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
            ASSERT_EQ(bRead(pclAccess, st.pszItem, st.bForward ? NA_PARSE_FIRST : NA_PARSE_LAST), 1) << sError();
            for (int i = 0; i < 4; i++) ASSERT_EQ(bRead(pclAccess, st.pszItem, eOn), 1) << sError();
            const std::string sStand = sOf(wsValue(pclAccess, st.pszItem));
            if (!st.bBeginFirst) {
                ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            }
            if (st.bDelete) {
                ASSERT_EQ(bDelete(pclAccess), 1) << sError();
            } else {
                // To the other end of the order: met again at its new place after a commit.
                if (sItem == "id")
                    SetInt(pclAccess, L"id", st.bForward ? 1000 : 1);
                else
                    SetText(pclAccess, L"name", st.bForward ? L"z" : L"a");
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
            }
            const int bEnded = st.bRollBack ? pclCnx->bTransactionRollBack(m_pclError, nullptr)
                                            : pclCnx->bTransactionCommit(m_pclError, nullptr);
            ASSERT_EQ(bEnded, 1) << sError();
            // The server's rows past the one the browse stood on, in its order (the item's values
            // are unique).
            const std::string sLiteral = sItem == "id" ? sStand : "'" + sStand + "'";
            std::istringstream in(m_clServer.sValue("SELECT coalesce(string_agg(" + sItem + "::text, '|' ORDER BY " +
                                                    sItem + (st.bForward ? " ASC" : " DESC") + "), '') FROM " + sView +
                                                    " WHERE " + sItem + (st.bForward ? " > " : " < ") + sLiteral));
            std::vector<std::string> vExpected;
            for (std::string s; std::getline(in, s, '|');) vExpected.push_back(s);
            EXPECT_EQ(ReadOn(pclAccess, st.pszItem, eOn), vExpected);
            Release(pclAccess);
            m_clServer.Run("DROP VIEW " + sView);
        }
}

// A host that writes the row its browse stands on again and again, each time in a transaction of
// its own, committed, rolled back, or nested and rolled back around a committed inner level: the
// browse keeps only what a rollback could still undo, not a copy of the row for every transaction
// of the day. A rollback after them still gives the row back, and the browse goes on from it.
TEST_F(BrowseAcrossWritesTest, RowWrittenInTransactionAfterTransactionKeepsNoCopyOfEach) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    StandOn(pclAccess, "r50");
    auto* pclCnx = pclAccess->pclGetConnectionNoRef();
    CNAStatement* pclStatement = pclAccess->_pclGetStatement(L"s");
    ASSERT_NE(pclStatement, nullptr);
    constexpr int TRANSACTIONS = 900;
    for (int i = 0; i < TRANSACTIONS; i++) {
        const bool bCommit = i % 3 == 0, bNested = i % 3 == 2;
        ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
        if (bNested) {
            ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
        }
        SetInt(pclAccess, L"v", 1000 + i);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        if (bNested) {
            ASSERT_EQ(pclCnx->bTransactionCommit(m_pclError, nullptr), 1) << sError();
        }
        ASSERT_EQ(bCommit ? pclCnx->bTransactionCommit(m_pclError, nullptr)
                          : pclCnx->bTransactionRollBack(m_pclError, nullptr),
                  1)
            << sError();
    }
    EXPECT_LE(pclStatement->nGetFollowedWriteCount(), 1u);
    EXPECT_EQ(m_clServer.sValue("SELECT v FROM " + m_sTable + " WHERE s = 'r50'"),
              std::to_string(1000 + TRANSACTIONS - 3));
    // Two writes of one more transaction, rolled back: the row is the one the last commit left.
    ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
    for (long n : {7, 8}) {
        SetInt(pclAccess, L"v", n);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
    }
    ASSERT_EQ(pclCnx->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
    EXPECT_LE(pclStatement->nGetFollowedWriteCount(), 2u);
    EXPECT_EQ(ReadOn(pclAccess, L"s", NA_PARSE_NEXT), After("r50", true));
    pclStatement->nRelease();
}

// A host that writes one row again and again inside one transaction: a rollback gives back the row
// as the transaction found it, which is all the data access keeps of the writes (one pair a level
// of work, not one for each write); a nested level rolled back gives back the row as that level
// found it.
TEST_F(BrowseAcrossWritesTest, RowWrittenAgainAndAgainInOneTransactionKeepsOneCopy) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    StandOn(pclAccess, "r50");
    auto* pclCnx = pclAccess->pclGetConnectionNoRef();
    const std::string sBefore = m_clServer.sValue("SELECT v FROM " + m_sTable + " WHERE s = 'r50'");
    ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
    for (int i = 0; i < 500; i++) {
        SetInt(pclAccess, L"v", 2000 + i);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
    }
    EXPECT_EQ(pclAccess->nGetRecordWriteCount(), 1u);
    ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
    for (int i = 0; i < 50; i++) {
        SetInt(pclAccess, L"v", 3000 + i);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
    }
    EXPECT_EQ(pclAccess->nGetRecordWriteCount(), 2u);
    // The connection's own rollback, then what the driver tells the tables of it once it is done.
    ASSERT_EQ(pclCnx->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
    pclAccess->GoBackFromUndoneRecordWrites();
    EXPECT_EQ(pclAccess->nGetRecordWriteCount(), 1u);
    EXPECT_EQ(sOf(wsValue(pclAccess, L"v")), "2499");
    ASSERT_EQ(pclCnx->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
    pclAccess->GoBackFromUndoneRecordWrites();
    EXPECT_EQ(pclAccess->nGetRecordWriteCount(), 0u);
    EXPECT_EQ(sOf(wsValue(pclAccess, L"v")), sBefore);
    EXPECT_EQ(m_clServer.sValue("SELECT v FROM " + m_sTable + " WHERE s = 'r50'"), sBefore);
    EXPECT_EQ(ReadOn(pclAccess, L"s", NA_PARSE_NEXT), After("r50", true));
}

// On a composite key, a modify of the row the browse stands on that leaves the key alone: the
// row keeps its place as on a key of one column, so a position saved on it afterwards shows the
// row as written (not as read before), and the browse goes on from it both ways. Components of
// unbounded text are memos, whose values are not in the record's image. (The texts order as the
// integers do for these rows: '0' '1' '10' ... with '1' '1' after '1' '0'.)
TEST_F(BrowseAcrossWritesTest, PositionSavedAfterAModifyOnACompositeKeyShowsTheRowAsWritten) {
    KX_REQUIRE_PG_SERVER();
    const wchar_t* const pszKey = L"kx_bxw_pair_pkey";
    for (const char* pszComponent : {"integer", "text"})
        for (const wchar_t* pszOptions : {L"KX Cache Size=1000;", L"KX Cache Size=7;", L"KX Cache Size=1;", L""}) {
            SCOPED_TRACE(std::string(pszComponent) + " " + sOf(pszOptions));
            CreateTable(
                m_clServer, "kx_bxw_pair",
                std::string("a ") + pszComponent + ", b " + pszComponent + ", v varchar(20), PRIMARY KEY (a, b)",
                std::string("INSERT INTO kx_bxw_pair SELECT (i / 3)::") + pszComponent + ", (i % 3)::" + pszComponent +
                    ", 'r' || i FROM generate_series(0, 59) AS i");
            CNADataAccess* pclAccess = pclOpen(L"kx_bxw_pair", pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(bRead(pclAccess, pszKey, NA_PARSE_FIRST), 1) << sError();
            for (int i = 0; i < 4; i++) ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
            ASSERT_EQ(wsValue(pclAccess, L"v"), L"r4");
            SetText(pclAccess, L"v", L"");
            ASSERT_EQ(pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
            EXPECT_EQ(m_clServer.sValue("SELECT v FROM kx_bxw_pair WHERE a = '1' AND b = '1'"), "");
            int nPosition = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, pszKey, 0), 1) << sError();
            for (int i = 0; i < 20; i++) ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
            wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
            for (eNA_PARSEDIRECTION eDirection : {NA_PARSE_NEXT, NA_PARSE_PREVIOUS}) {
                ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
                EXPECT_EQ(wsValue(pclAccess, L"a") + L"," + wsValue(pclAccess, L"b") + L"," + wsValue(pclAccess, L"v"),
                          L"1,1,");
                ASSERT_EQ(bRead(pclAccess, pszKey, eDirection), 1) << sError();
                EXPECT_EQ(wsValue(pclAccess, L"v"), eDirection == NA_PARSE_NEXT ? L"r5" : L"r3");
            }
            Release(pclAccess);
        }
}

// The browse put back on a row by a return to a saved position, the row modified there, a
// position saved on it: that position shows the row as written, whether the browse had gone
// elsewhere or past the end of the file before the return, and the browse goes on from the row.
TEST_F(BrowseAcrossWritesTest, PositionSavedOnARowReturnedToThenModifiedShowsTheRowAsWritten) {
    KX_REQUIRE_PG_SERVER();
    const wchar_t* const pszKey = L"kx_bxw_back_pkey";
    CreateShape(m_clServer, "composite", "kx_bxw_back", 60);
    int nRound = 0;
    for (bool bPastTheEnd : {false, true})
        for (const wchar_t* pszOptions : {L"KX Cache Size=1000;", L"KX Cache Size=7;", L"KX Cache Size=1;", L""}) {
            SCOPED_TRACE(std::string(bPastTheEnd ? "past the end" : "elsewhere") + " " + sOf(pszOptions));
            const std::wstring wsWritten = L"w" + std::to_wstring(++nRound);
            CNADataAccess* pclAccess = pclOpen(L"kx_bxw_back", pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(bRead(pclAccess, pszKey, NA_PARSE_FIRST), 1) << sError();
            for (int i = 0; i < 4; i++) ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
            int nBefore = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nBefore, pszKey, 0), 1) << sError();
            auto GoAway = [&] {
                if (bPastTheEnd) {
                    ASSERT_EQ(bRead(pclAccess, pszKey, NA_PARSE_LAST), 1) << sError();
                    ASSERT_EQ(bRead(pclAccess, pszKey, NA_PARSE_NEXT), 1) << sError();
                    ASSERT_TRUE(bOut(pclAccess, pszKey));
                } else {
                    for (int i = 0; i < 20; i++) ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
                }
            };
            GoAway();
            wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
            ASSERT_EQ(pclAccess->bHRetourPosition(nBefore, szItem, 1, 0), 1) << sError();
            SetText(pclAccess, L"v", wsWritten.c_str());
            ASSERT_EQ(pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
            EXPECT_EQ(m_clServer.sValue("SELECT v FROM kx_bxw_back WHERE a = 1 AND b = 1"), sOf(wsWritten));
            int nAfter = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nAfter, pszKey, 0), 1) << sError();
            GoAway();
            for (int nPosition : {nAfter, nBefore}) {
                ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
                EXPECT_EQ(wsValue(pclAccess, L"a") + L"," + wsValue(pclAccess, L"b") + L"," + wsValue(pclAccess, L"v"),
                          L"1,1," + wsWritten);
            }
            ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
            EXPECT_EQ(wsValue(pclAccess, L"v"), L"r5");
            Release(pclAccess);
        }
}

// A position saved on a row, the row deleted through the access or by another session, the
// return refused (error 13: the row is gone, whose values the saved record still holds): the
// record and the browse stay where they were, and the browse goes on from there.
TEST_F(BrowseAcrossWritesTest, PositionRestoredAfterItsRowWasDeleted) {
    KX_REQUIRE_PG_SERVER();
    for (bool bThroughAccess : {true, false})
        for (bool bForward : {true, false}) {
            SCOPED_TRACE(std::string(bThroughAccess ? "through the access" : "by another session") +
                         (bForward ? ", next" : ", previous"));
            CNADataAccess* pclAccess = pclFresh();
            ASSERT_NE(pclAccess, nullptr);
            StandOn(pclAccess, "r100");
            int nPosition = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"s", 0), 1) << sError();
            // Elsewhere in the meantime: the browse moves on, the row goes.
            for (int i = 0; i < 30; i++) ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_NEXT), 1) << sError();
            if (bThroughAccess)
                DeleteThroughId(pclAccess, 100);
            else
                m_clServer.Run("DELETE FROM " + m_sTable + " WHERE id = 100");
            // (A delete through the access leaves no current record: the browse's row is read again.)
            if (bThroughAccess) {
                ASSERT_EQ(bRead(pclAccess, L"s", NA_PARSE_NEXT), 1) << sError();
            }
            const std::string sStand = sOf(wsValue(pclAccess, L"s"));
            wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
            EXPECT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 0, 0), 0);
            EXPECT_NE(sError().find("no longer exists"), std::string::npos) << sError();
            EXPECT_EQ(std::wstring(szItem), L"s");
            EXPECT_EQ(sOf(wsValue(pclAccess, L"s")), sStand);
            const std::vector<std::string> vRead =
                ReadOn(pclAccess, L"s", bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS);
            EXPECT_EQ(vRead, After(sStand, bForward));
            Release(pclAccess);
        }
}

// A browse under a filter that holds no row (its first or last read finds nothing), then rows
// that come inside the filter: added through the access, or deleted inside a transaction before
// the read and given back by its rollback. The next read in either direction starts afresh and
// reads them, as another browse would.
TEST_F(BrowseAcrossWritesTest, BrowseThatFoundNothingReadsTheRowsThatCameSince) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=0;"})
        for (bool bRollback : {false, true})
            for (bool bForward : {true, false}) {
                SCOPED_TRACE(sOf(pszOptions) + (bRollback ? " given back" : " added") +
                             (bForward ? ", first, next" : ", last, previous"));
                CNADataAccess* pclAccess = pclFresh(pszOptions);
                ASSERT_NE(pclAccess, nullptr);
                const std::string sLow = bRollback ? "r100" : "added 1", sHigh = bRollback ? "r101" : "added 2";
                const CAny clLow = Text(wsOf(sLow).c_str()), clHigh = Text(wsOf(sHigh).c_str());
                ASSERT_EQ(pclAccess->bHFiltre(L"s", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
                CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
                if (bRollback) {
                    ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
                    for (long nId : {100, 101}) {
                        ASSERT_EQ(bSeek(pclAccess, L"id", Int(nId)), 1) << sError();
                        ASSERT_EQ(pclAccess->bHSupprime(0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
                    }
                }
                ASSERT_EQ(bRead(pclAccess, L"s", bForward ? NA_PARSE_FIRST : NA_PARSE_LAST), 1) << sError();
                ASSERT_TRUE(bOut(pclAccess, L"s"));
                if (bRollback) {
                    pclAccess->SetTransactionTermined();
                    ASSERT_EQ(pclCnx->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
                } else {
                    for (long nId : {901, 902}) {
                        SetInt(pclAccess, L"id", nId);
                        SetInt(pclAccess, L"v", 0);
                        SetText(pclAccess, L"s", wsOf(nId == 901 ? sLow : sHigh).c_str());
                        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
                    }
                }
                const std::vector<std::string> vExpected =
                    bForward ? std::vector<std::string>{sLow, sHigh} : std::vector<std::string>{sHigh, sLow};
                EXPECT_EQ(ReadOn(pclAccess, L"s", bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS), vExpected);
                Release(pclAccess);
            }
}

// A text without a length (a memo) as the browse's item, on the row the browse stands on, written
// from NULL to a value and back, and from NULL to an empty text and back: the server orders NULL
// after every value (the empty text first of them), so each write moves the row. The browse goes on
// from the place the row left and meets the row again at its new place: the values read are the
// server's in its order. With every block size.
TEST_F(BrowseAcrossWritesTest, MemoItemWrittenFromNullToAValueAndBackMovesTheRow) {
    KX_REQUIRE_PG_SERVER();
    const std::string& sTable = m_sTable;
    // The values of t the server gives for a condition, in an order (NULL as <NULL>).
    auto Values = [&](const std::string& sWhere, const std::string& sOrder) {
        std::vector<std::string> v;
        for (const pgtest::Row& r : m_clServer.Query("SELECT coalesce(t, '<NULL>') FROM " + sTable + " WHERE " +
                                                     sWhere + " ORDER BY " + sOrder))
            v.push_back(r[0].value_or("?"));
        return v;
    };
    // The memo written through the access (the table's one memo), NULL for a null pszValue.
    auto WriteMemo = [&](CNADataAccess* pclAccess, const wchar_t* pszValue) {
        CAny cl = Text(pszValue != nullptr ? pszValue : L"");
        if (pszValue == nullptr) cl.SetNull(1);
        ASSERT_EQ(pclAccess->bSetBLOB(0, &cl), 1) << sError();
        ASSERT_EQ(pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
    };
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=0;"}) {
        for (const wchar_t* pszValue : {L"e", L""}) {
            const std::string sValue = sOf(pszValue);
            SCOPED_TRACE(sOf(pszOptions) + " '" + sValue + "'");
            CreateTable(m_clServer, sTable, "id integer PRIMARY KEY, t text, v varchar(20)",
                        "INSERT INTO " + sTable +
                            " VALUES (1, 'b', 'r1'), (2, NULL, 'r2'), (3, 'd', 'r3'), (4, '', 'r4'), (5, 'f', 'r5'),"
                            " (6, 'h', 'r6')");
            m_clServer.Run("CREATE INDEX ON " + sTable + " (t)");
            CNADataAccess* pclAccess = pclOpen(wsOf(sTable).c_str(), pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            // The NULL row, last along t, written to the value: read back from where it stood.
            ASSERT_EQ(bRead(pclAccess, L"t", NA_PARSE_LAST), 1) << sError();
            ASSERT_EQ(wsValue(pclAccess, L"id"), L"2");
            WriteMemo(pclAccess, pszValue);
            ASSERT_EQ(m_clServer.sValue("SELECT coalesce(t, '<NULL>') FROM " + sTable + " WHERE id = 2"), sValue);
            EXPECT_EQ(ReadOn(pclAccess, L"t", NA_PARSE_PREVIOUS), Values("t IS NOT NULL", "t DESC, id DESC"));
            // And back to NULL, from its place among the values: read on to the end, where it is now.
            ASSERT_EQ(bRead(pclAccess, L"t", NA_PARSE_FIRST), 1) << sError();
            for (int i = 0; i < 6 && wsValue(pclAccess, L"id") != L"2"; i++)
                ASSERT_EQ(bRead(pclAccess, L"t", NA_PARSE_NEXT), 1) << sError();
            ASSERT_EQ(wsValue(pclAccess, L"id"), L"2");
            WriteMemo(pclAccess, nullptr);
            ASSERT_EQ(m_clServer.sValue("SELECT coalesce(t, '<NULL>') FROM " + sTable + " WHERE id = 2"), "<NULL>");
            EXPECT_EQ(ReadOn(pclAccess, L"t", NA_PARSE_NEXT),
                      Values("t > '" + sValue + "' OR (t = '" + sValue + "' AND id > 2) OR t IS NULL", "t, id"));
            Release(pclAccess);
        }
    }
}

}  // namespace
