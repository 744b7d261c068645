// Where a browse stands, on its own: its place among twins as rows are read, leave and come back;
// a row searched for and not found; a block that does not start the browse; the rebuild a browse
// waits for; what a fetch and a close leave of the row it stands on; the mark of a next block.
#include "native/statement/NABrowseState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/statement/NARecordValue.h"
#include "tests/statement/StatementTestSupport.h"

namespace {

constexpr uint32_t FROM_END = CNABrowseState::DUPLICATE_FROM_END;

// A row as a gap keeps it (its values are not looked at here).
CNARecordValue* pclRow() {
    return new CNARecordValue(nullptr);
}

// ------------------------------------------------------------------------------- the rank among twins

// Reads among twins: 'f' a row read forward that is no twin of the one before (the rank starts
// there), 'b' the same backward, 'F' / 'B' a twin of the row before read forward / backward, 'L' the
// browse's row leaves its twins (deleted), 'R' a row read again.
struct stTwinReads {
    const char* pszName;
    const char* pszReads;
    uint32_t nRank;
    bool bFromEnd;
    bool bLeft;
};

class BrowseStateTwinsTest : public testing::TestWithParam<stTwinReads> {};

TEST_P(BrowseStateTwinsTest, RankFollowsTheTwinsRead) {
    CNABrowseState cl;
    for (const char* p = GetParam().pszReads; *p != 0; p++) {
        switch (*p) {
            case 'f':
            case 'b':
                cl.StartRank(*p == 'b');
                cl.RowRead();
                break;
            case 'F':
            case 'B':
                cl.StepAmongTwins(*p == 'B');
                cl.RowRead();
                break;
            case 'L':
                cl.LeaveTwins(nullptr);
                break;
            default:
                FAIL() << "unknown read " << *p;
        }
    }
    EXPECT_EQ(cl.nGetDuplicateRank(), GetParam().nRank);
    EXPECT_EQ(cl.bDuplicateRankFromEnd(), GetParam().bFromEnd);
    EXPECT_EQ(cl.bDuplicateLeft(), GetParam().bLeft);
    EXPECT_EQ(cl.nGetDuplicatePlace(), GetParam().nRank | (GetParam().bFromEnd ? FROM_END : 0u));
}

// Three twins t0 t1 t2 in the browse's order.
INSTANTIATE_TEST_SUITE_P(Reads, BrowseStateTwinsTest,
                         testing::Values(
                             // Forward over all three: on t2, the third from the first.
                             stTwinReads{"ForwardToTheThird", "fFF", 2, false, false},
                             // Back over all three from the end: on t0, the third from the last.
                             stTwinReads{"BackwardToTheFirst", "bBB", 2, true, false},
                             // Forward to t2, then back to t1: one nearer the first again.
                             stTwinReads{"TurnBack", "fFFB", 1, false, false},
                             // Turned back past the twin the rank started on: it stays on the first, never below it.
                             stTwinReads{"TurnBackPastTheStart", "fB", 0, false, false},
                             stTwinReads{"TurnBackPastTheEnd", "bF", 0, true, false},
                             // On t1, which is deleted: the browse stands in its gap; the next twin read forward takes
                             // the gap's place, still the second from the first.
                             stTwinReads{"NextAfterAGap", "fFLF", 1, false, false},
                             // A gap passed going back from the last twin: t1 left while the browse stood on it, the
                             // twin read back is the second from the last too.
                             stTwinReads{"PreviousAfterAGap", "bBLB", 1, true, false},
                             // Turned back out of a gap: one nearer the end the rank counts from.
                             stTwinReads{"TurnBackOutOfAGap", "fFLB", 0, false, false},
                             // The gap stays the browse's place until a row is read.
                             stTwinReads{"InTheGap", "fFFL", 2, false, true},
                             // A row that is no twin starts afresh from the side it was met.
                             stTwinReads{"NewValueForward", "bBBf", 0, false, false}),
                         [](const testing::TestParamInfo<stTwinReads>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(BrowseStateTest, PlaceRoundTripsThroughASavedPosition) {
    CNABrowseState cl;
    EXPECT_TRUE(cl.bNoRowRead());
    // A saved position gives back a place counted from the last twin, in the gap a row left.
    cl.LeaveTwins(nullptr);
    cl.SetDuplicatePlace(5 | FROM_END);
    EXPECT_EQ(cl.nGetDuplicateRank(), 5u);
    EXPECT_TRUE(cl.bDuplicateRankFromEnd());
    EXPECT_EQ(cl.nGetDuplicatePlace(), 5u | FROM_END);
    // A place is on a row: the browse has a row of its own and stands in no gap.
    EXPECT_FALSE(cl.bNoRowRead());
    EXPECT_FALSE(cl.bDuplicateLeft());
    cl.SetDuplicatePlace(0);
    EXPECT_FALSE(cl.bDuplicateRankFromEnd());
    EXPECT_EQ(cl.nGetDuplicatePlace(), 0u);
}

TEST(BrowseStateTest, TwinAddedAheadCountsTheRankFromTheFirst) {
    CNABrowseState cl;
    cl.SetDuplicatePlace(1 | FROM_END);
    cl.CountRankFromFirst(3);
    EXPECT_EQ(cl.nGetDuplicatePlace(), 3u);
}

// ------------------------------------------------------------------------------- rows given back

// Twins t0..t3 counted with the rows given back. Each gap was left where the browse stood then
// (its rank and end at the time); the browse then moved on.
struct stGivenBack {
    const char* pszName;
    uint32_t nGapPlace;      // the browse's place when the row left (its gap)
    uint32_t nBrowsePlace;   // the browse's place when the row comes back
    int64_t llTwins;         // the twins counted, the row given back among them
    uint32_t nRankExpected;  // the browse's rank afterwards, counted from the same end
};

class BrowseStateGivenBackTest : public testing::TestWithParam<stGivenBack> {};

TEST_P(BrowseStateGivenBackTest, RowBackBeforeTheBrowseCountsOneMore) {
    const stGivenBack& st = GetParam();
    CHeld<CNARecordValue> clRow(pclRow());
    CNABrowseState cl;
    cl.SetDuplicatePlace(st.nGapPlace);
    cl.LeaveTwins(clRow.get());
    ASSERT_EQ(cl.astGetTwinGaps().size(), 1u);
    cl.SetDuplicatePlace(st.nBrowsePlace);
    cl.PutBackAmongTwins({0}, true, st.llTwins);
    EXPECT_EQ(cl.nGetDuplicateRank(), st.nRankExpected);
    EXPECT_EQ(cl.nGetDuplicatePlace() & FROM_END, st.nBrowsePlace & FROM_END);
    // The gap is filled: forgotten, its row released (the sanitizer's leak check holds that).
    EXPECT_TRUE(cl.astGetTwinGaps().empty());
}

INSTANTIATE_TEST_SUITE_P(Gaps, BrowseStateGivenBackTest,
                         testing::Values(
                             // t0 left (rank 0 from the first); the browse on t1 of the three left was the second:
                             // t0 back before it makes it the third.
                             stGivenBack{"BeforeItFromTheFirst", 0, 1, 4, 2},
                             // The row left at the browse's own place: it is back before the twin that took its place.
                             stGivenBack{"AtItsPlace", 1, 1, 4, 2},
                             // t3 left past the browse, which stays where it is.
                             stGivenBack{"AfterItFromTheFirst", 3, 1, 4, 1},
                             // Counted from the last: the last twin left (rank 0 from the last), the browse on the
                             // second from the last: the row back after it in the order, before it from the last.
                             stGivenBack{"BeforeItFromTheLast", 0 | FROM_END, 1 | FROM_END, 4, 2},
                             // Ends apart: the row left at the last twin (rank 0 from the last) of four; the browse,
                             // counted from the first, on t1 of the three left: the row comes back after it.
                             stGivenBack{"FromTheOtherEndAfterIt", 0 | FROM_END, 1, 4, 1},
                             // Ends apart: the row left at the first twin (rank 3 from the last of four); the browse
                             // on t1 of the three left, counted from the first: the row comes back before it.
                             stGivenBack{"FromTheOtherEndBeforeIt", 3 | FROM_END, 1, 4, 2}),
                         [](const testing::TestParamInfo<stGivenBack>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(BrowseStateTest, GapsNotCountedLeaveTheRankAndAreForgotten) {
    CHeld<CNARecordValue> clA(pclRow());
    CHeld<CNARecordValue> clB(pclRow());
    CNABrowseState cl;
    cl.LeaveTwins(clA.get());
    cl.AddTwinGap(clB.get());
    cl.SetDuplicatePlace(2);
    cl.PutBackAmongTwins({0, 1}, false, 0);
    EXPECT_EQ(cl.nGetDuplicateRank(), 2u);
    EXPECT_TRUE(cl.astGetTwinGaps().empty());
    // A gap kept without a row keeps nothing.
    cl.LeaveTwins(nullptr);
    EXPECT_TRUE(cl.astGetTwinGaps().empty());
}

TEST(BrowseStateTest, ForgetOneGapKeepsTheOthersInOrder) {
    CHeld<CNARecordValue> clA(pclRow());
    CHeld<CNARecordValue> clB(pclRow());
    CHeld<CNARecordValue> clC(pclRow());
    CNABrowseState cl;
    for (CNARecordValue* p : {clA.get(), clB.get(), clC.get()}) cl.AddTwinGap(p);
    cl.ForgetTwinGap(1);
    cl.ForgetTwinGap(7);  // no such gap: nothing happens
    ASSERT_EQ(cl.astGetTwinGaps().size(), 2u);
    EXPECT_EQ(cl.astGetTwinGaps()[0].pclRow, clA.get());
    EXPECT_EQ(cl.astGetTwinGaps()[1].pclRow, clC.get());
    // The state's own references go with it.
}

// ------------------------------------------------------------------------------- a row not found

// A search for the browse's row that does not find it: the browse keeps the place it had, on its
// row or in its gap as the search learnt, with the twins a rollback gave back before it counted.
struct stNotFound {
    const char* pszName;
    bool bLeftBefore;
    int nLearnt;  // -1 nothing learnt, 0 the row is there, 1 it is gone
    bool bLeftAfter;
};

class BrowseStateNotFoundTest : public testing::TestWithParam<stNotFound> {};

TEST_P(BrowseStateNotFoundTest, KeepsItsPlace) {
    const stNotFound& st = GetParam();
    CNABrowseState cl;
    cl.SetDuplicatePlace(2 | FROM_END);
    if (st.bLeftBefore) cl.LeaveTwins(nullptr);
    const CNABrowseState::stTwinPlace stPlace = cl.stStartFindingRow();
    // The search reads other twins meanwhile: the rank moves.
    cl.StartRank(false);
    cl.StepAmongTwins(false);
    if (st.nLearnt == 1) cl.RowLeftAfterTransaction();
    if (st.nLearnt == 0) cl.RowFoundAgain();
    cl.KeepPlaceOfRowNotFound(stPlace);
    EXPECT_EQ(cl.nGetDuplicatePlace(), 2u | FROM_END);
    EXPECT_EQ(cl.bDuplicateLeft(), st.bLeftAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, BrowseStateNotFoundTest,
    testing::Values(stNotFound{"OnItsRow", false, -1, false}, stNotFound{"InItsGap", true, -1, true},
                    stNotFound{"LearntGone", false, 1, true}, stNotFound{"LearntBack", true, 0, false}),
    [](const testing::TestParamInfo<stNotFound>& info) { return std::string(info.param.pszName); });

TEST(BrowseStateTest, RowNotFoundKeepsTheTwinsGivenBackDuringTheSearch) {
    CHeld<CNARecordValue> clRow(pclRow());
    CNABrowseState cl;
    // t0 left; the browse went on to the second of the twins left.
    cl.SetDuplicatePlace(0);
    cl.LeaveTwins(clRow.get());
    cl.SetDuplicatePlace(1);
    const CNABrowseState::stTwinPlace stPlace = cl.stStartFindingRow();
    // The search counts four twins, t0 back among them, before the browse's row.
    cl.PutBackAmongTwins({0}, true, 4);
    cl.KeepPlaceOfRowNotFound(stPlace);
    EXPECT_EQ(cl.nGetDuplicatePlace(), 2u);
    // A search that puts nothing back starts its count afresh.
    const CNABrowseState::stTwinPlace stAgain = cl.stStartFindingRow();
    cl.KeepPlaceOfRowNotFound(stAgain);
    EXPECT_EQ(cl.nGetDuplicatePlace(), 2u);
}

TEST(BrowseStateTest, RowToFindAfterATransactionIsAskedOnce) {
    CNABrowseState cl;
    EXPECT_FALSE(cl.bTakeRowToFindAfterTransaction());
    cl.AfterTransaction();
    EXPECT_TRUE(cl.bTakeRowToFindAfterTransaction());
    EXPECT_FALSE(cl.bTakeRowToFindAfterTransaction());
    // A row read since the transaction is the browse's for sure.
    cl.AfterTransaction();
    cl.RowRead();
    EXPECT_FALSE(cl.bTakeRowToFindAfterTransaction());
}

// ------------------------------------------------------------------------------- the block

struct stBlock {
    const char* pszName;
    int32_t nLimit;
    bool bPastStart;
    int bCacheComplete;
    eNA_PARSEDIRECTION eDirection;
    bool bNextNeeded;
    bool bWhole;
};

class BrowseStateBlockTest : public testing::TestWithParam<stBlock> {};

TEST_P(BrowseStateBlockTest, EndOfTheResultGoesOnWhenRowsLieBeyond) {
    const stBlock& st = GetParam();
    CNABrowseState cl;
    cl.SetBlock(st.nLimit, true);
    if (st.bPastStart) cl.MarkBlockPastStart();
    EXPECT_EQ(cl.bNextBlockNeeded(st.bCacheComplete, st.eDirection), st.bNextNeeded);
    EXPECT_EQ(cl.bBlockIsWholeBrowse(), st.bWhole);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BrowseStateBlockTest,
    testing::Values(
        // The whole result on the client from the first row: nothing lies beyond either end.
        stBlock{"WholeForward", CNABrowseState::NO_LIMIT, false, 0, NA_PARSE_NEXT, false, true},
        stBlock{"WholeBackward", CNABrowseState::NO_LIMIT, false, 0, NA_PARSE_PREVIOUS, false, true},
        // A limited block: more rows may follow on the server, unless a complete cache holds them.
        stBlock{"LimitedForward", 100, false, 0, NA_PARSE_NEXT, true, false},
        stBlock{"LimitedCacheComplete", 100, false, 1, NA_PARSE_NEXT, false, false},
        // A block past the start (a next block, a seek's rows from its value): a read back past
        // its first row needs the rows before it, even with nothing after it.
        stBlock{"PastStartBackward", CNABrowseState::NO_LIMIT, true, 0, NA_PARSE_PREVIOUS, true, false},
        stBlock{"PastStartBackwardCacheComplete", CNABrowseState::NO_LIMIT, true, 1, NA_PARSE_PREVIOUS, true, false},
        stBlock{"PastStartForward", CNABrowseState::NO_LIMIT, true, 0, NA_PARSE_NEXT, false, false}),
    [](const testing::TestParamInfo<stBlock>& info) { return std::string(info.param.pszName); });

TEST(BrowseStateTest, CloseEndsTheBrowseUnlessANextBlockIsFetched) {
    CNABrowseState cl;
    cl.Start();
    cl.SetBlock(100, true);
    cl.MarkBlockPastStart();
    cl.SetBlockBase(200);
    cl.StandOn(250);
    cl.MarkCurrentRowDeleted();
    {
        const CNABrowseState::CContinuing clContinuing(cl);
        EXPECT_TRUE(cl.bContinuing());
        // The next block's result replaces this one: the browse, its base and its place go on.
        cl.Close();
        EXPECT_TRUE(cl.bStarted());
        EXPECT_EQ(cl.nGetBlockBase(), 200u);
        EXPECT_EQ(cl.llGetCurrentPosition(), 250);
        EXPECT_FALSE(cl.bCurrentRowDeleted());
        // The new result is marked past the start by the fetch of the next block, not by the close.
        EXPECT_TRUE(cl.bBlockAtStart());
    }
    EXPECT_FALSE(cl.bContinuing());
    cl.MarkBlockPastStart();
    cl.Close();
    EXPECT_FALSE(cl.bStarted());
    EXPECT_EQ(cl.nGetBlockBase(), 0u);
    EXPECT_TRUE(cl.bBlockAtStart());
}

TEST(BrowseStateTest, ContinuingEndsWithItsScope) {
    CNABrowseState cl;
    {
        // Marks nothing, and still clears a mark another left.
        const CNABrowseState::CContinuing clOff(cl, false);
        EXPECT_FALSE(cl.bContinuing());
    }
    {
        const CNABrowseState::CContinuing clOuter(cl);
        { const CNABrowseState::CContinuing clOff(cl, false); }
        EXPECT_FALSE(cl.bContinuing());
    }
    {
        // A next block fetched inside a search that goes on: the search is still continuing after
        // it, and nothing is once the search ends.
        const CNABrowseState::CContinuing clSearch(cl);
        { const CNABrowseState::CContinuing clNextBlock(cl); }
        EXPECT_TRUE(cl.bContinuing());
    }
    EXPECT_FALSE(cl.bContinuing());
    // A guard ended early by a failure (a return out of its scope) still clears the mark.
    auto bFetchFails = [&cl]() {
        const CNABrowseState::CContinuing clContinuing(cl);
        if (cl.bContinuing()) return false;
        return true;
    };
    EXPECT_FALSE(bFetchFails());
    EXPECT_FALSE(cl.bContinuing());
}

// ------------------------------------------------------------------------------- the row it stands on

// What the browse needs before its next move, asked over what was pending.
struct stUpdate {
    CNABrowseState::ePARSENEEDUPDATECAUSE ePending;
    CNABrowseState::ePARSENEEDUPDATECAUSE eAsked;
    CNABrowseState::ePARSENEEDUPDATECAUSE eAfter;
};

TEST(BrowseStateTest, RebuildPendingIsNeverLoweredToARepositioning) {
    using B = CNABrowseState;
    const stUpdate ast[] = {
        {B::PARSENEEDUPDATE_NONE, B::PARSENEEDUPDATE_REPOSITION, B::PARSENEEDUPDATE_REPOSITION},
        {B::PARSENEEDUPDATE_NONE, B::PARSENEEDUPDATE_REBUILD, B::PARSENEEDUPDATE_REBUILD},
        {B::PARSENEEDUPDATE_REPOSITION, B::PARSENEEDUPDATE_REBUILD, B::PARSENEEDUPDATE_REBUILD},
        {B::PARSENEEDUPDATE_REBUILD, B::PARSENEEDUPDATE_REPOSITION, B::PARSENEEDUPDATE_REBUILD},
        // Found again or opened afresh: nothing pending any more, whatever was.
        {B::PARSENEEDUPDATE_REBUILD, B::PARSENEEDUPDATE_NONE, B::PARSENEEDUPDATE_NONE},
        {B::PARSENEEDUPDATE_REPOSITION, B::PARSENEEDUPDATE_NONE, B::PARSENEEDUPDATE_NONE},
    };
    for (const stUpdate& st : ast) {
        CNABrowseState cl;
        cl.AskUpdate(st.ePending);
        cl.AskUpdate(st.eAsked);
        EXPECT_EQ(cl.eGetParseNeedUpdate(), st.eAfter) << "pending " << st.ePending << ", asked " << st.eAsked;
    }
}

TEST(BrowseStateTest, ReferenceSetAsideComesBackAsItWas) {
    CNABrowseState cl;
    cl.SetReferenceSlot(7);
    cl.AskUpdate(CNABrowseState::PARSENEEDUPDATE_REPOSITION);
    const CNABrowseState::stReferenceAside st = cl.stSetReferenceAside();
    EXPECT_EQ(cl.nGetReferenceSlot(), -1);
    EXPECT_EQ(cl.eGetParseNeedUpdate(), CNABrowseState::PARSENEEDUPDATE_NONE);
    // Reads meanwhile find their own rows again.
    cl.SetReferenceSlot(9);
    cl.AskUpdate(CNABrowseState::PARSENEEDUPDATE_REBUILD);
    cl.PutReferenceBack(st);
    EXPECT_EQ(cl.nGetReferenceSlot(), 7);
    EXPECT_EQ(cl.eGetParseNeedUpdate(), CNABrowseState::PARSENEEDUPDATE_REPOSITION);
}

TEST(BrowseStateTest, FetchStartsOutOfTheFileWithTheFoundFlagOfTheOneBefore) {
    CNABrowseState cl;
    // A new browse is out of the file, found nothing, stands on no row.
    EXPECT_TRUE(cl.bOutOfFile());
    EXPECT_FALSE(cl.bFound());
    EXPECT_EQ(cl.llGetCurrentPosition(), -1);
    // A fetch that read a found row.
    cl.SetFoundThisFetch(true);
    cl.SetOutOfFile(false);
    cl.SetFound(true);
    cl.SetRowReady(true);
    cl.RowRestored();
    EXPECT_TRUE(cl.bRestoredFromCache());
    EXPECT_FALSE(cl.bRowReady());
    // The next one starts: nothing read yet, the row no longer filled from the result.
    cl.SetFoundThisFetch(false);
    cl.SetRowReady(true);
    cl.BeginFetch(NA_PARSE_PREVIOUS);
    EXPECT_TRUE(cl.bOutOfFile());
    EXPECT_FALSE(cl.bFound());
    EXPECT_FALSE(cl.bRowReady());
    EXPECT_FALSE(cl.bRestoredFromCache());
    EXPECT_EQ(cl.eGetLastDirection(), NA_PARSE_PREVIOUS);
    // A row that no read finds: out of the file and not found, whatever was found before.
    cl.SetOutOfFile(false);
    cl.SetFound(true);
    cl.ReadNoRow();
    EXPECT_TRUE(cl.bOutOfFile());
    EXPECT_FALSE(cl.bFound());
}

TEST(BrowseStateTest, DeletedMarkFollowsTheRowNotTheCursor) {
    CNABrowseState cl;
    cl.StandOn(4);
    cl.MarkCurrentRowDeleted();
    // The result's cursor moved without a row read: the browse still stands in the deleted row's
    // place.
    cl.SetCurrentPosition(5);
    EXPECT_TRUE(cl.bCurrentRowDeleted());
    // A row read is there.
    cl.StandOn(5);
    EXPECT_FALSE(cl.bCurrentRowDeleted());
    cl.MarkCurrentRowDeleted();
    cl.StandOnNoRow();
    EXPECT_EQ(cl.llGetCurrentPosition(), -1);
    EXPECT_FALSE(cl.bCurrentRowDeleted());
}

}  // namespace
