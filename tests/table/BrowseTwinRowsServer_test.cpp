// A browse of a table without a unique key, along an item whose rows have twins (rows equal in
// every column, all-NULL rows among them), goes on through the writes of its data access from the
// twin it stands on: one met going back counts from the last twin, the gap a deleted or moved
// twin leaves is passed once, a browse found again among its twins goes on past them, and a
// search's ends met on the way back and forth keep the twins not read yet. The rows expected are
// the table's as the server orders them (a, b, c, NULL last).
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseTwinRowsServerTest : public OwnTableServerTest {
protected:
    BrowseTwinRowsServerTest() : OwnTableServerTest("kx_twins_") {}
    // 1|x|p, 2|y|q twice, 3|z|r twice, three all-NULL rows; along a: in that order.
    CNADataAccess* pclFresh(const std::wstring& wsOptions = L"KX Cache Size=20;") {
        CreateShape(m_clServer, "twins", m_sTable);
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    // The same, a transaction begun on its connection.
    CNADataAccess* pclFreshInTransaction(const std::wstring& wsOptions) {
        CNADataAccess* pclAccess = pclFresh(wsOptions);
        if (pclAccess != nullptr && pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, nullptr) != 1) {
            ADD_FAILURE() << "BEGIN: " << sError();
            Release(pclAccess);
            return nullptr;
        }
        return pclAccess;
    }
    // Rolls back the transaction as the driver does for the host: the tables learn it first.
    void RollBack(CNADataAccess* pclAccess) {
        pclAccess->SetTransactionTermined();
        ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
    }
    // Blocks of 20 rows, of one, and the whole result held at once.
    static constexpr const wchar_t* EVERY_BLOCK_SIZE[] = {L"KX Cache Size=20;", L"KX Cache Size=1;",
                                                          L"KX Cache Size=0;"};
    // The current record as a|b|c, or "(end)" when the browse along the item is out of the file.
    std::string sRow(CNADataAccess* pclAccess, const wchar_t* pszItem = L"a") {
        if (bOut(pclAccess, pszItem)) return "(end)";
        return sOf(wsValue(pclAccess, L"a")) + "|" + sOf(wsValue(pclAccess, L"b")) + "|" +
               sOf(wsValue(pclAccess, L"c"));
    }
    // Reads along the item (a), n times in one direction: the rows read, "(end)" for the end of the
    // file.
    std::vector<std::string> Read(CNADataAccess* pclAccess, eNA_PARSEDIRECTION eDirection, int n,
                                  const wchar_t* pszItem = L"a") {
        std::vector<std::string> v;
        for (int i = 0; i < n; i++) {
            if (!bRead(pclAccess, pszItem, eDirection)) {
                v.push_back("failed: " + sError());
                break;
            }
            v.push_back(sRow(pclAccess, pszItem));
            if (v.back() == "(end)") break;
        }
        return v;
    }
    // A row added through the access (its record then holds it).
    void AddRow(CNADataAccess* pclAccess, long nA) {
        SetInt(pclAccess, L"a", nA);
        SetText(pclAccess, L"b", L"added");
        SetNull(pclAccess, L"c");
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    }
    // An all-NULL row added through the access, a twin of the last ones.
    void AddNullRow(CNADataAccess* pclAccess) {
        for (const wchar_t* psz : {L"a", L"b", L"c"}) SetNull(pclAccess, psz);
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    }
    static CAny Int(long n) {
        CAny cl;
        cl.SetI8(n);
        return cl;
    }
    typedef std::vector<std::string> Rows;
    const std::string NUL = "<NULL>|<NULL>|<NULL>";
};

// The last twin read going back, then a write: nothing follows it, and the twins before it come
// back, each once. With every block size.
TEST_F(BrowseTwinRowsServerTest, LastTwinReadGoingBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bRead(pclAccess, L"a", NA_PARSE_LAST), 1) << sError();
        AddRow(pclAccess, 9);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"(end)"}));
        // Not found again, the browse keeps its place among the twins for the next read.
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"(end)"}));
        ASSERT_EQ(bRead(pclAccess, L"a", NA_PARSE_LAST), 1) << sError();
        AddRow(pclAccess, 8);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 4), Rows({NUL, NUL, "9|added|<NULL>", "8|added|<NULL>"}));
        Release(pclAccess);
    }
}

// A twin deleted through the browse, then a write: the twin after the gap comes next, the one
// before it comes back.
TEST_F(BrowseTwinRowsServerTest, GapOfADeletedTwin) {
    KX_REQUIRE_PG_SERVER();
    for (bool bForward : {true, false}) {
        SCOPED_TRACE(bForward ? "next" : "previous");
        CNADataAccess* pclAccess = pclFresh();
        ASSERT_NE(pclAccess, nullptr);
        // The first of the 2|y|q twins going forward, the second going back.
        if (bForward) {
            ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
            ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        } else {
            CAny clThree = Int(3);
            ASSERT_EQ(bSeek(pclAccess, L"a", clThree), 1) << sError();
            ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 1), Rows({"2|y|q"}));
        }
        ASSERT_EQ(bDelete(pclAccess), 1) << sError();
        AddRow(pclAccess, 0);
        const eNA_PARSEDIRECTION eOn = bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
        const Rows aOn = bForward ? Rows({"2|y|q", "3|z|r"}) : Rows({"2|y|q", "1|x|p"});
        EXPECT_EQ(Read(pclAccess, eOn, 2), aOn);
        Release(pclAccess);
    }
}

// A host that deletes the twin it stands on and reads the next one, each time in a transaction of
// its own that it commits, reading nothing outside them: the browse keeps no gap of a committed
// delete from one transaction to the next (no rollback can give the row back), and still reads
// every twin left once.
TEST_F(BrowseTwinRowsServerTest, TwinsDeletedInTransactionAfterTransactionKeepNoGapOfEach) {
    KX_REQUIRE_PG_SERVER();
    constexpr int TWINS = 700, DELETES = 600;
    CreateTable(
        m_clServer, m_sTable, "a int, b varchar(10), c varchar(10)",
        "INSERT INTO " + m_sTable + " SELECT 1, 'x', 'p' FROM generate_series(1, " + std::to_string(TWINS) + ")");
    CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str());
    ASSERT_NE(pclAccess, nullptr);
    auto* pclCnx = pclAccess->pclGetConnectionNoRef();
    CNAStatement* pclStatement = pclAccess->_pclGetStatement(L"a");
    ASSERT_NE(pclStatement, nullptr);
    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
    for (int i = 0; i < DELETES; i++) {
        ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
        ASSERT_EQ(bDelete(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"1|x|p"})) << i;
        ASSERT_EQ(pclCnx->bTransactionCommit(m_pclError, nullptr), 1) << sError();
    }
    EXPECT_LE(pclStatement->clGetBrowse().astGetTwinGaps().size(), 1u);
    EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable), std::to_string(TWINS - DELETES));
    // On the first twin left: the others come after it, once each.
    Rows aRest(TWINS - DELETES - 1, "1|x|p");
    aRest.push_back("(end)");
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, TWINS), aRest);
    pclStatement->nRelease();
    Release(pclAccess);
}

// Back on a twin through a saved position (after a seek that read no row), the twin deleted: the
// other twin comes next.
TEST_F(BrowseTwinRowsServerTest, TwinDeletedAfterAReturnToAPosition) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=0;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        CAny clOne = Int(1), clThree = Int(3), clNine = Int(9);
        ASSERT_EQ(pclAccess->bHFiltre(L"a", &clOne, 1, &clThree, 1, nullptr), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        int nPosition = 0;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
        ASSERT_EQ(bSeek(pclAccess, L"a", clNine), 1) << sError();
        wchar_t szItem[255] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        ASSERT_EQ(sRow(pclAccess), "2|y|q");
        ASSERT_EQ(bDelete(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"2|y|q", "3|z|r"}));
        Release(pclAccess);
    }
}

// Found again among its twins after a write, the browse reads the twins after it and goes on past
// them; back past the first of them too.
TEST_F(BrowseTwinRowsServerTest, FoundAgainAmongTwinsGoesOnPastThem) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
    ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
    AddRow(pclAccess, 0);
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({"2|y|q", "3|z|r", "3|z|r"}));
    AddRow(pclAccess, 0);
    EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 4), Rows({"3|z|r", "2|y|q", "2|y|q", "1|x|p"}));
    Release(pclAccess);
}

// A seek on twins, forward past them and back: the search's other end is empty, and the next read
// takes the twin after the last one read, not the rows past the twins.
TEST_F(BrowseTwinRowsServerTest, BackPastTheSoughtTwinsAndForwardAgain) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    // 1|x|p stands alone: the twins of 2 are the first rows of a filter from 2.
    CAny clTwo = Int(2), clThree = Int(3);
    ASSERT_EQ(pclAccess->bHFiltre(L"a", &clTwo, 1, &clThree, 1, nullptr), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"a", clTwo), 1) << sError();
    ASSERT_EQ(sRow(pclAccess), "2|y|q");
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"2|y|q", "3|z|r"}));
    EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 3), Rows({"2|y|q", "2|y|q", "(end)"}));
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({"2|y|q", "3|z|r", "3|z|r"}));
    Release(pclAccess);
}

// A seek that finds nothing in the filter, then the twins before its value read going back and
// forward to the end: the browse stands on the last twin read, which its seek's value (another
// one) does not find again.
TEST_F(BrowseTwinRowsServerTest, TwinsReadAfterASeekThatFoundNothing) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    CAny clOne = Int(1), clThree = Int(3), clNine = Int(9);
    ASSERT_EQ(pclAccess->bHFiltre(L"a", &clOne, 1, &clThree, 1, nullptr), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"a", clNine), 1) << sError();
    EXPECT_EQ(bFound(pclAccess, L"a"), 0);
    EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2), Rows({"3|z|r", "3|z|r"}));
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"3|z|r", "(end)"}));
    EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 3), Rows({"3|z|r", "2|y|q", "2|y|q"}));
    // A write after a seek that read no row: the browse starts again from the seek's value.
    ASSERT_EQ(bSeek(pclAccess, L"a", clNine), 1) << sError();
    AddRow(pclAccess, 2);
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"(end)"}));
    Release(pclAccess);
}

// A twin whose other columns a modify changes keeps its place (the browse item's value is
// unchanged), though the browse orders by every column: the other twin comes next, then the rows
// after them; the row written, already read, is not read again at its new place.
TEST_F(BrowseTwinRowsServerTest, ModifyOfAColumnAfterTheItem) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclFresh();
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
    ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
    SetText(pclAccess, L"c", L"s");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({"2|y|q", "3|z|r", "3|z|r"}));
    Release(pclAccess);
}

// A modify from NULL to an empty text (or back) moves the row from one end of the browse item's
// order to the other, though the host takes the two for equal: the browse goes on from the place
// the row left, and meets the row again at its new place. With every block size.
TEST_F(BrowseTwinRowsServerTest, ModifyBetweenNullAndEmptyTextMovesTheRow) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        // The last of the all-NULL twins along b becomes the first row.
        ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1, L"b"), Rows({NUL}));
        SetText(pclAccess, L"b", L"");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 9, L"b"),
                  Rows({NUL, NUL, "3|z|r", "3|z|r", "2|y|q", "2|y|q", "1|x|p", "<NULL>||<NULL>", "(end)"}));
        // And back: the first row becomes the last.
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1, L"b"), Rows({"<NULL>||<NULL>"}));
        SetNull(pclAccess, L"b");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 9, L"b"),
                  Rows({"1|x|p", "2|y|q", "2|y|q", "3|z|r", "3|z|r", NUL, NUL, NUL, "(end)"}));
        Release(pclAccess);
    }
}

// A prefix seek on twins, one of them moved out of the prefix's rows by a modify: found again among
// the twins, the browse reads the twin left, then goes on past the prefix's rows both ways as the
// seek's own browse does. With every block size.
TEST_F(BrowseTwinRowsServerTest, PrefixSeekGoesOnPastTwinsFoundAgain) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        // A row of the prefix after the twins: the twins' search has rows past them inside it.
        m_clServer.Run("INSERT INTO " + m_sTable + " VALUES (4, 'y', 's')");
        ASSERT_EQ(bSeek(pclAccess, L"b", Text(L"y"), 1), 1) << sError();
        ASSERT_EQ(sRow(pclAccess, L"b"), "2|y|q");
        SetText(pclAccess, L"b", L"a");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 4, L"b"), Rows({"2|y|q", "4|y|s", "3|z|r", "3|z|r"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 6, L"b"),
                  Rows({"3|z|r", "4|y|s", "2|y|q", "1|x|p", "2|a|q", "(end)"}));
        Release(pclAccess);
    }
}

// The last twin moved away by a modify inside a transaction that is rolled back: the row is back at
// its place and the browse on it; the rows before it come back, the row itself not. Read again from
// the last row afterwards, the browse counts the twins as they stand, the row given back among
// them: a write that has it find its place again (an add of another row) does not put that row back
// a second time, and nothing follows the last row.
TEST_F(BrowseTwinRowsServerTest, TwinMovedAwayThenRolledBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (bool bReadAgain : {false, true}) {
            SCOPED_TRACE(sOf(pszOptions) + (bReadAgain ? " read again from the end" : ""));
            CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
            SetInt(pclAccess, L"a", 48);
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
            RollBack(pclAccess);
            if (!bReadAgain) {
                EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 8),
                          Rows({NUL, NUL, "3|z|r", "3|z|r", "2|y|q", "2|y|q", "1|x|p", "(end)"}));
            } else {
                ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
                AddRow(pclAccess, 26);
                EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"(end)"}));
                EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 3), Rows({NUL, NUL, "26|added|<NULL>"}));
            }
            Release(pclAccess);
        }
    }
}

// A twin taken away inside a transaction (deleted or moved), the browse gone on among the other
// twins, the transaction rolled back: the row is back at its place, on whichever side of the
// browse's row that is, and the browse reads it once going that way. The rank the browse keeps
// counts from either end of the twins, the gap on its side or on the other.
TEST_F(BrowseTwinRowsServerTest, TwinGivenBackByARollbackBehindTheBrowse) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        // Meets the twins and takes one away: true from the last twin going back, else from the first
        // going forward; bDelete, or a modify that moves it.
        bool bFromEnd;
        bool bDelete;
        // After the write: how the browse goes on among the twins before the rollback.
        eNA_PARSEDIRECTION eThen;
        Rows aThen;
        // After the rollback.
        eNA_PARSEDIRECTION eAfter;
        Rows aAfter;
    };
    const std::vector<stCase> aCases = {
        // The last twin deleted, the browse back on the one before: the row given back follows it.
        {"last deleted, back one", true, true, NA_PARSE_PREVIOUS, {NUL}, NA_PARSE_NEXT, {NUL, "(end)"}},
        {"last moved, back one", true, false, NA_PARSE_PREVIOUS, {NUL}, NA_PARSE_NEXT, {NUL, "(end)"}},
        // The first twin deleted, the browse on to the next: the row given back comes before it.
        {"first deleted, on one",
         false,
         true,
         NA_PARSE_NEXT,
         {"2|y|q"},
         NA_PARSE_PREVIOUS,
         {"2|y|q", "1|x|p", "(end)"}},
        // The browse back at the other end of the twins, past the gap: the row given back is behind it.
        {"first deleted, last read", false, true, NA_PARSE_LAST, {NUL}, NA_PARSE_PREVIOUS, {NUL, NUL, "3|z|r"}},
    };
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (const stCase& st : aCases) {
            SCOPED_TRACE(sOf(pszOptions) + " " + st.pszName);
            CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            if (st.bFromEnd) {
                ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
            } else if (st.eThen == NA_PARSE_LAST) {
                // The first all-NULL twin, met going forward.
                CAny clThree = Int(3);
                ASSERT_EQ(bSeek(pclAccess, L"a", clThree), 1) << sError();
                ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"3|z|r", NUL}));
            } else {
                ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
                ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
            }
            if (st.bDelete) {
                ASSERT_EQ(bDelete(pclAccess), 1) << sError();
            } else {
                SetInt(pclAccess, L"a", 48);
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
            }
            ASSERT_EQ(Read(pclAccess, st.eThen, static_cast<int>(st.aThen.size())), st.aThen);
            RollBack(pclAccess);
            EXPECT_EQ(Read(pclAccess, st.eAfter, static_cast<int>(st.aAfter.size())), st.aAfter);
            Release(pclAccess);
        }
    }
}

// Rows of two kinds of twins taken away in one transaction, the browse back among the first kind
// afterwards: the rollback gives both back, and the first kind's row stands before the browse's
// again. With every block size.
TEST_F(BrowseTwinRowsServerTest, TwinsOfTwoKindsGivenBackByOneRollback) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        SetInt(pclAccess, L"a", 48);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"2|y|q", "3|z|r"}));
        ASSERT_EQ(bDelete(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        RollBack(pclAccess);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 3), Rows({"2|y|q", "1|x|p", "(end)"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 5), Rows({"2|y|q", "2|y|q", "3|z|r", "3|z|r", NUL}));
        Release(pclAccess);
    }
}

// The first all-NULL twin deleted inside a transaction, the browse on to the last twin, the
// transaction rolled back: the row given back is behind the browse, and the browse, at the end,
// stays there read after read. With every block size.
TEST_F(BrowseTwinRowsServerTest, AtTheEndAfterATwinGivenBackBehind) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        CAny clThree = Int(3);
        ASSERT_EQ(bSeek(pclAccess, L"a", clThree), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"3|z|r", NUL}));
        ASSERT_EQ(bDelete(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({NUL, NUL, "(end)"}));
        RollBack(pclAccess);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"(end)"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"(end)"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 3), Rows({NUL, NUL, "3|z|r"}));
        Release(pclAccess);
    }
}

// A twin deleted inside a transaction that is rolled back, then a seek or a read from an end in
// the next transaction, and a write that puts the browse back in place: the seek counted the twins
// with the row given back, and the browse goes on from the twin it found, each once.
TEST_F(BrowseTwinRowsServerTest, SeekAmongTwinsGivenBackByAnEarlierRollback) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (bool bSeekAgain : {true, false}) {
            SCOPED_TRACE(sOf(pszOptions) + (bSeekAgain ? " seek" : " first"));
            CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
            ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
            ASSERT_EQ(bDelete(pclAccess), 1) << sError();
            RollBack(pclAccess);
            ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            if (bSeekAgain) {
                CAny clTwo = Int(2);
                ASSERT_EQ(bSeek(pclAccess, L"a", clTwo), 1) << sError();
                ASSERT_EQ(sRow(pclAccess), "2|y|q");
            } else {
                ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
                ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
            }
            AddRow(pclAccess, 26);
            EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({"2|y|q", "3|z|r", "3|z|r"}));
            RollBack(pclAccess);
            Release(pclAccess);
        }
    }
}

// Rows equal along the item and in every other column but a text without a length (a memo): the
// text orders them, both ways, so that a browse put back among them by a saved position goes on
// to the rows it has not read, each once.
TEST_F(BrowseTwinRowsServerTest, RowsEqualButForATextFromASavedPosition) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CreateTable(m_clServer, m_sTable, "a int, b varchar(10), c text",
                    "INSERT INTO " + m_sTable +
                        " VALUES (2, 'y', 'q3'), (2, 'y', 'q1'), (1, 'x', 'p'), (2, 'y', 'q2'), (3, 'z', 'r')");
        CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str(), pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({"3|z|r"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2), Rows({"2|y|q3", "2|y|q2"}));
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
        for (eNA_PARSEDIRECTION eDirection : {NA_PARSE_NEXT, NA_PARSE_PREVIOUS}) {
            ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
            EXPECT_EQ(sRow(pclAccess), "2|y|q2");
            EXPECT_EQ(Read(pclAccess, eDirection, 4), eDirection == NA_PARSE_NEXT ? Rows({"2|y|q3", "3|z|r", "(end)"})
                                                                                  : Rows({"2|y|q1", "1|x|p", "(end)"}));
        }
        Release(pclAccess);
    }
}

// A position saved on the last twin read going back, a twin of it added, the position returned
// to: the twin added comes after it, as it does for the browse itself.
TEST_F(BrowseTwinRowsServerTest, PositionSavedOnTheLastTwinThenATwinAdded) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
        AddNullRow(pclAccess);
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({NUL, "(end)"}));
        Release(pclAccess);
    }
}

// A prefix seek, its row moved away by a modify, the browse found again among the row's twins
// (the seek set aside meanwhile), then a return to a position saved before the seek: the browse
// goes on from the position's row along the whole item, not along the seek's rows.
TEST_F(BrowseTwinRowsServerTest, ReturnToAPositionAfterASeekFoundAgainAmongTwins) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1, L"b"), Rows({"1|x|p"}));
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"b", 0), 1) << sError();
        CAny clY;
        clY.__SetType(VQTYPE_DSTRW, 0);
        clY.pclGetValeur()->SetValue(L"y", sizeof(wchar_t));
        ASSERT_EQ(bSeek(pclAccess, L"b", clY, 1), 1) << sError();
        ASSERT_EQ(sRow(pclAccess, L"b"), "2|y|q");
        SetText(pclAccess, L"b", L"a");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1, L"b"), Rows({"2|y|q"}));
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2, L"b"), Rows({"2|a|q", "(end)"}));
        Release(pclAccess);
    }
}

// A twin moved away inside a nested transaction, the browse taken back to a position saved on a
// row the nested transaction added, that transaction rolled back (the outer one still open): the
// browse comes to the twins afresh from the gap of the row that went, counts them as they stand,
// the row given back among them, and reads each once.
TEST_F(BrowseTwinRowsServerTest, TwinsReachedAfreshAfterARollbackGaveOneBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        // A transaction inside the transaction: the rollback ends the inner one only.
        ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, nullptr), 1) << sError();
        AddRow(pclAccess, 2);
        ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|added|<NULL>"}));
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        SetInt(pclAccess, L"a", 0);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        RollBack(pclAccess);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2), Rows({"1|x|p", "(end)"}));
        RollBack(pclAccess);
        Release(pclAccess);
    }
}

// A twin added inside a transaction and read by the browse (the server gives twins of a few rows
// in the order they were written: the added one last of them), the transaction rolled back: the
// browse stands in the gap the row left, not on another twin.
TEST_F(BrowseTwinRowsServerTest, TwinAddedReadThenRolledBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (bool bForward : {true, false}) {
            SCOPED_TRACE(sOf(pszOptions) + (bForward ? " next" : " previous"));
            CreateTable(m_clServer, m_sTable, "a int, b varchar(10), c varchar(10)",
                        "INSERT INTO " + m_sTable + " VALUES (1, 'x', 'p'), (NULL, NULL, NULL), (NULL, NULL, NULL)");
            CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str(), pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            AddNullRow(pclAccess);
            ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
            ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2), Rows({NUL, NUL}));
            RollBack(pclAccess);
            if (bForward)
                EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({NUL, NUL, "(end)"}));
            else
                EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2), Rows({"1|x|p", "(end)"}));
            Release(pclAccess);
        }
    }
}

// The browse found again among its twins, met going back: a twin that a rollback gives back,
// which the browse never saw (it left before the browse began), comes beyond the end of the twins
// the browse has not read, not among those it has.
TEST_F(BrowseTwinRowsServerTest, FoundAgainFromTheLastTwinThenOneGivenBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        // An all-NULL twin moved away along b, before the browse along a begins.
        ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1, L"b"), Rows({NUL}));
        SetInt(pclAccess, L"a", 48);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
        AddRow(pclAccess, 9);
        ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 1), Rows({NUL}));
        RollBack(pclAccess);
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({NUL, "(end)"}));
        Release(pclAccess);
    }
}

// A twin taken away (deleted or moved) inside a savepoint that is rolled back while the transaction
// goes on, or inside a transaction rolled back before the next one begins; then, in the open
// transaction, a read from the first row (not a twin), a return to a position saved on the middle
// one of the three all-NULL twins, and an add that has the browse find its place again. The read
// from an end counted the twins as they stand, the row given back among them: the browse reads the
// last twin, then the end, and going back the twins before that one, each once.
TEST_F(BrowseTwinRowsServerTest, ReturnAmongTwinsAfterARollbackGaveOneBackThenAReadFromAnEnd) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        bool bSavepoint;  // else the whole transaction, then a new one
        bool bDelete;     // else a modify that moves the twin
    };
    const stCase aCases[] = {
        {"savepoint, deleted", true, true},
        {"savepoint, moved", true, false},
        {"transaction, deleted", false, true},
        {"transaction, moved", false, false},
    };
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (const stCase& st : aCases) {
            SCOPED_TRACE(sOf(pszOptions) + " " + st.pszName);
            CNADataAccess* pclAccess = pclFreshInTransaction(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
            // A transaction inside the transaction: its rollback ends the inner one only.
            if (st.bSavepoint) {
                ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            }
            CAny clThree = Int(3);
            ASSERT_EQ(bSeek(pclAccess, L"a", clThree), 1) << sError();
            ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 3), Rows({"3|z|r", NUL, NUL}));
            int nPosition = -1;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
            ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 1), Rows({NUL}));
            if (st.bDelete) {
                ASSERT_EQ(bDelete(pclAccess), 1) << sError();
            } else {
                SetInt(pclAccess, L"a", 48);
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
            }
            RollBack(pclAccess);
            if (!st.bSavepoint) {
                ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
            }
            EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM " + m_sTable + " WHERE a IS NULL"), "3");
            ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
            wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
            ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
            ASSERT_EQ(sRow(pclAccess), NUL);
            AddRow(pclAccess, 26);
            EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({NUL, "(end)"}));
            EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 4), Rows({NUL, NUL, "26|added|<NULL>", "3|z|r"}));
            RollBack(pclAccess);
            Release(pclAccess);
        }
    }
}

// A position saved on one of the three all-NULL twins (the first or the second met, going forward
// or going back), then the browse started afresh from the first row: the return finds the row
// again by its values, and the position's place among the twins, counted from the end the browse
// met first, tells which twin it is, not the browse's rank on the first row. Read on both ways from
// there, the rows are the server's in its order, each twin once.
TEST_F(BrowseTwinRowsServerTest, ReturnToAPositionAmongTwinsAfterTheBrowseStartedAfresh) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (bool bFromEnd : {false, true}) {
            for (int nTwinsRead : {1, 2}) {
                for (eNA_PARSEDIRECTION eDirection : {NA_PARSE_NEXT, NA_PARSE_PREVIOUS}) {
                    SCOPED_TRACE(sOf(pszOptions) + (bFromEnd ? " going back" : " going forward") + ", twin " +
                                 std::to_string(nTwinsRead) + (eDirection == NA_PARSE_NEXT ? ", next" : ", previous"));
                    CNADataAccess* pclAccess = pclFresh(pszOptions);
                    ASSERT_NE(pclAccess, nullptr);
                    // The table in the server's order; the place of the position's row in it.
                    Rows aOrder;
                    for (const pgtest::Row& r :
                         m_clServer.Query("SELECT concat_ws('|', coalesce(a::text, '<NULL>'), coalesce(b, '<NULL>'), "
                                          "coalesce(c, '<NULL>')) FROM " +
                                          m_sTable + " ORDER BY a, b, c"))
                        aOrder.push_back(r[0].value_or(""));
                    ASSERT_EQ(aOrder.size(), 8u);
                    size_t nPlace = 0;
                    if (bFromEnd) {
                        ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1), Rows({NUL}));
                        ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, nTwinsRead - 1), Rows(nTwinsRead - 1, NUL));
                        nPlace = aOrder.size() - static_cast<size_t>(nTwinsRead);
                    } else {
                        CAny clThree = Int(3);
                        ASSERT_EQ(bSeek(pclAccess, L"a", clThree), 1) << sError();
                        ASSERT_EQ(sRow(pclAccess), "3|z|r");
                        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1 + nTwinsRead).back(), NUL);
                        nPlace = aOrder.size() - 3 + static_cast<size_t>(nTwinsRead) - 1;
                    }
                    int nPosition = -1;
                    ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"a", 0), 1) << sError();
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({aOrder.front()}));
                    wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
                    ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
                    EXPECT_EQ(sRow(pclAccess), aOrder[nPlace]);
                    Rows aExpected;
                    if (eDirection == NA_PARSE_NEXT) {
                        aExpected.assign(aOrder.begin() + static_cast<long>(nPlace) + 1, aOrder.end());
                        aExpected.push_back("(end)");
                    } else {
                        for (size_t n = nPlace; n-- > 0 && aExpected.size() < 4;) aExpected.push_back(aOrder[n]);
                    }
                    EXPECT_EQ(Read(pclAccess, eDirection, static_cast<int>(aExpected.size())), aExpected);
                    Release(pclAccess);
                }
            }
        }
    }
}

// The browse's row, written by a modify through its own item or another one, keeps its place in
// the rows the browse holds (its item's value is unchanged), though its new value of a column after
// the item orders it elsewhere. A return to a position saved on another row reads on from there in
// the server's order, not in the order of the rows held. With every block size, both ways.
TEST_F(BrowseTwinRowsServerTest, ReturnToAPositionAfterTheBrowsesRowWasOrderedElsewhere) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : EVERY_BLOCK_SIZE) {
        for (const wchar_t* pszWriteAlong : {L"a", L"b"}) {
            for (eNA_PARSEDIRECTION eDirection : {NA_PARSE_NEXT, NA_PARSE_PREVIOUS}) {
                SCOPED_TRACE(sOf(pszOptions) + " written along " + sOf(pszWriteAlong) +
                             (eDirection == NA_PARSE_NEXT ? ", next" : ", previous"));
                CreateTable(
                    m_clServer, m_sTable, "a int, b varchar(10), c text",
                    "INSERT INTO " + m_sTable + " VALUES (1, 'x', 'p'), (2, 'y', 'q'), (3, 'y', 'r'), (4, 'z', 's')");
                CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str(), pszOptions);
                ASSERT_NE(pclAccess, nullptr);
                // The position on the first row along b going forward, on the last going back; the
                // browse then stands on 2|y|q.
                int nPosition = -1;
                if (eDirection == NA_PARSE_NEXT) {
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1, L"b"), Rows({"1|x|p"}));
                    ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"b", 0), 1) << sError();
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1, L"b"), Rows({"2|y|q"}));
                } else {
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_LAST, 1, L"b"), Rows({"4|z|s"}));
                    ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"b", 0), 1) << sError();
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 2, L"b"), Rows({"3|y|r", "2|y|q"}));
                }
                if (pszWriteAlong[0] == L'a') {
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_FIRST, 1), Rows({"1|x|p"}));
                    ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 1), Rows({"2|y|q"}));
                }
                // Along b the row now comes after 3|y|r.
                SetInt(pclAccess, L"a", 5);
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
                Rows aOrder;
                for (const pgtest::Row& r : m_clServer.Query(
                         "SELECT concat_ws('|', a, b, c) FROM " + m_sTable +
                         (eDirection == NA_PARSE_NEXT ? " ORDER BY b, a, c" : " ORDER BY b DESC, a DESC, c DESC")))
                    aOrder.push_back(r[0].value_or(""));
                ASSERT_EQ(aOrder.size(), 4u);
                wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
                ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
                EXPECT_EQ(sRow(pclAccess, L"b"), aOrder.front());
                Rows aExpected(aOrder.begin() + 1, aOrder.end());
                aExpected.push_back("(end)");
                EXPECT_EQ(Read(pclAccess, eDirection, 4, L"b"), aExpected);
                Release(pclAccess);
            }
        }
    }
}

}  // namespace
