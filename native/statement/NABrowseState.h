// CNABrowseState: where the browse of one statement stands, apart from the SQL result itself: the
// row it stands on (its place in the browse, whether that row is there and filled, the found and
// out-of-file flags the host reads, the reference row it must find again and why), whether it has
// started and with which flags, the block of rows its result holds (limit, base, whether it begins
// the browse, whether a next block is being fetched), and its place among the rows equal to its own
// in the browse's order (its twins). The statement holds one; the statement's fetches and the data
// access's reads change it only through the operations below, each named for what the caller does
// to the browse. The reference row's saved record itself (its slot's reference count) stays the
// statement's, which holds it with the data access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "native/sql/NABrowseTypes.h"

class CNARecherche;
class CNARecordValue;
class CNATransactionWork;

class CNABrowseState {
public:
    // A block limit of -1: the whole result is on the client.
    static constexpr int32_t NO_LIMIT = -1;
    // The bit of a duplicate place that says its rank counts from the last twin.
    static constexpr uint32_t DUPLICATE_FROM_END = 0x80000000u;

    // A row that left the browse's twins inside a transaction: as it was read (its locator with it,
    // one reference held), with the rank of the gap it left and the end that rank counts from. A
    // rollback gives the row back at that place, where the browse may have passed it since. The
    // work of the transaction level the write that took it away was made in (one reference held;
    // null when unknown) tells whether a rollback has undone that write.
    struct stTwinGap {
        CNARecordValue* pclRow;
        uint32_t nRank;
        uint32_t bFromEnd;
        CNATransactionWork* pclWork;
    };
    // The browse's place among its twins while a search for its row runs, kept for when the row is
    // not found.
    struct stTwinPlace {
        uint32_t nPlace;
        uint32_t bLeft;
    };

    CNABrowseState() = default;
    CNABrowseState(const CNABrowseState&) = delete;
    CNABrowseState& operator=(const CNABrowseState&) = delete;
    ~CNABrowseState();

    // Why a browse must be rebuilt before its next move; a pending rebuild is never replaced by a
    // re-positioning.
    enum ePARSENEEDUPDATECAUSE : uint32_t {
        PARSENEEDUPDATE_NONE = 0,
        PARSENEEDUPDATE_REBUILD = 1,     // the query must be run again
        PARSENEEDUPDATE_REPOSITION = 2,  // the browse must find its reference row again
    };
    // The reference row and its cause taken off while other reads move the data access, to be put
    // back afterwards (a table cache read whole, a record cache completed).
    struct stReferenceAside {
        int32_t nSlot;
        ePARSENEEDUPDATECAUSE eCause;
    };
    // Marks the browse as fetching a next block (or the part of a search after the one that ended)
    // for as long as it lives: the result run meanwhile goes on with the browse, its place and its
    // cached rows. Its end gives back the mark it found: a next block fetched inside a search that
    // goes on leaves the search continuing for the rest of its read (the NULL group read ahead),
    // and the outermost end leaves no mark (left set, every later run of the statement would keep
    // the browse's place and cached rows as if it were its next block). With bOn false it marks
    // nothing, and its end clears the mark whatever set it.
    class CContinuing {
    public:
        explicit CContinuing(CNABrowseState& clBrowse, bool bOn = true)
            : m_clBrowse(clBrowse), m_bOn(bOn), m_bBefore(clBrowse.m_bContinuing) {
            if (bOn) m_clBrowse.m_bContinuing = 1;
        }
        CContinuing(const CContinuing&) = delete;
        CContinuing& operator=(const CContinuing&) = delete;
        ~CContinuing() { m_clBrowse.m_bContinuing = m_bOn ? m_bBefore : 0; }

    private:
        CNABrowseState& m_clBrowse;
        const bool m_bOn;
        const uint32_t m_bBefore;
    };

    // ------------------------------------------------------------------ the row it stands on
    // The row's place in the browse: a row of the record cache, or the block base plus the row of
    // the SQL result; -1 none.
    int64_t llGetCurrentPosition() const { return m_llCurrentPosition; }
    // The browse stands on that row, which is there.
    void StandOn(int64_t llRow) {
        m_llCurrentPosition = llRow;
        m_bCurrentRowDeleted = 0;
    }
    // The browse stands on no row (its result closed).
    void StandOnNoRow() { StandOn(-1); }
    // The SQL result's cursor moved: the place follows it, the row's deleted mark stays.
    void SetCurrentPosition(int64_t llRow) { m_llCurrentPosition = llRow; }
    // The row the browse stands on was deleted (by this data access or another statement's write).
    bool bCurrentRowDeleted() const { return m_bCurrentRowDeleted != 0; }
    void MarkCurrentRowDeleted() { m_bCurrentRowDeleted = 1; }
    // HEndehors: the last read met an end and read no row.
    bool bOutOfFile() const { return m_bOutOfFile != 0; }
    void SetOutOfFile(bool b) { m_bOutOfFile = b ? 1u : 0u; }
    // HTrouve: the row read is one the host's search asked for.
    bool bFound() const { return m_bFound != 0; }
    void SetFound(bool b) { m_bFound = b ? 1u : 0u; }
    // The read found no row: out of the file, nothing found.
    void ReadNoRow() {
        m_bOutOfFile = 1;
        m_bFound = 0;
    }
    // The found flag the fetch under way computed for its row.
    bool bFoundThisFetch() const { return m_bFoundThisFetch != 0; }
    void SetFoundThisFetch(bool b) { m_bFoundThisFetch = b ? 1u : 0u; }
    // A fetch starts in that direction (after the reverse swap): until it ends it has read no row,
    // and it reports the found flag of the fetch before it.
    void BeginFetch(eNA_PARSEDIRECTION eDirection) {
        m_eLastDirection = eDirection;
        m_bRestoredFromCache = 0;
        m_bRowReady = 0;
        m_bOutOfFile = 1;
        m_bFound = m_bFoundThisFetch;
    }
    eNA_PARSEDIRECTION eGetLastDirection() const { return m_eLastDirection; }
    // Whether the record holds the current row of the SQL result, filled by the fetch that read it.
    bool bRowReady() const { return m_bRowReady != 0; }
    void SetRowReady(bool b) { m_bRowReady = b ? 1u : 0u; }
    // The record was filled from a kept row (record cache, saved record), not from the SQL result.
    bool bRestoredFromCache() const { return m_bRestoredFromCache != 0; }
    void RowRestored() {
        m_bRestoredFromCache = 1;
        m_bRowReady = 0;
    }
    // The saved-record slot of the data access that holds the row the browse goes on from; -1 none.
    int32_t nGetReferenceSlot() const { return m_nReferenceSlot; }
    void SetReferenceSlot(int32_t nSlot) { m_nReferenceSlot = nSlot; }
    ePARSENEEDUPDATECAUSE eGetParseNeedUpdate() const { return m_eParseNeedUpdate; }
    // The browse needs this before its next move; a rebuild pending stays one, re-positioning
    // would not be enough.
    void AskUpdate(ePARSENEEDUPDATECAUSE eCause) {
        if (!(eCause == PARSENEEDUPDATE_REPOSITION && m_eParseNeedUpdate == PARSENEEDUPDATE_REBUILD))
            m_eParseNeedUpdate = eCause;
    }
    // The browse needs nothing any more (opened afresh, or found again).
    void ForgetUpdate() { m_eParseNeedUpdate = PARSENEEDUPDATE_NONE; }
    // The reference row and its cause taken off, and put back.
    stReferenceAside stSetReferenceAside();
    void PutReferenceBack(const stReferenceAside& st) {
        m_nReferenceSlot = st.nSlot;
        m_eParseNeedUpdate = st.eCause;
    }

    // ------------------------------------------------------------------ the browse
    bool bStarted() const { return m_bStarted != 0; }
    // The browse has started: its first fetch, or its place taken back.
    void Start() { m_bStarted = 1; }
    // The statement closed its result. A next block keeps the browse: its rows join the ones already
    // read. Any other close ends the browse, and the next result starts at the browse's first row.
    // The row stood on is not marked deleted in the next result either way.
    void Close() {
        if (!m_bContinuing) {
            m_bStarted = 0;
            m_nBlockBase = 0;
        }
        m_bBlockAtStart = 1;
        m_bCurrentRowDeleted = 0;
    }
    NA_WRITEPARSEFLAGS nGetBrowseFlags() const { return m_nBrowseFlags; }
    // The flags the data access last started or restarted a browse of this statement with.
    void SetBrowseFlags(NA_WRITEPARSEFLAGS nFlags) { m_nBrowseFlags = nFlags; }
    // The row the browse stood on was found missing: a next or previous has nowhere to go from.
    bool bRowLost() const { return m_bRowLost != 0; }
    void LoseRow() { m_bRowLost = 1; }
    void ForgetRowLost() { m_bRowLost = 0; }
    // No row was read since the statement was opened for a browse (a search that found none, an
    // empty result): the browse has no row of its own to be found again.
    bool bNoRowRead() const { return m_bNoRowRead != 0; }
    void StartWithoutRow() { m_bNoRowRead = 1; }
    // A transaction ended since the browse read its row: the row may be gone with a rollback of the
    // add that made it, which among twins leaves the browse in the gap of a row the browse itself
    // did not see leave. The next search for the browse's row asks (once).
    void AfterTransaction() { m_bRowToFindAfterTransaction = 1; }
    bool bTakeRowToFindAfterTransaction();
    // The browse stands on a row it read (or restored): its place among twins is that row's.
    void RowRead() {
        m_bOriginalSetByFill = 0;
        m_bDuplicateLeft = 0;
        m_bRowToFindAfterTransaction = 0;
        m_bNoRowRead = 0;
    }

    // ------------------------------------------------------------------ the block
    int32_t nGetBlockLimit() const { return m_nBlockLimit; }
    bool bBlockAtStart() const { return m_bBlockAtStart != 0; }
    uint32_t nGetBlockBase() const { return m_nBlockBase; }
    // The result just run: the row limit of its block when more rows may follow on the server
    // (NO_LIMIT otherwise), and whether it begins at the browse's first row.
    void SetBlock(int32_t nLimit, bool bAtStart);
    // The rows before the block's first one are not in the result (a next block, a search that
    // starts at its value): a read back past its first row fetches them.
    void MarkBlockPastStart() { m_bBlockAtStart = 0; }
    // The number of browse rows before the current block.
    void SetBlockBase(uint32_t n) { m_nBlockBase = n; }
    // Whether the block is the whole browse: no row before it and none after it on the server.
    bool bBlockIsWholeBrowse() const { return m_nBlockLimit == NO_LIMIT && m_bBlockAtStart != 0; }
    // Whether a fetch that met the end of the SQL result goes on with the next block of the browse. A
    // complete record cache already holds every row; reading back past the first row of a block that
    // does not start the browse needs the rows before it.
    bool bNextBlockNeeded(int bCacheComplete, eNA_PARSEDIRECTION eDirection) const;
    // A next block (or the part of a search after the one that ended) is being fetched: the result
    // run meanwhile goes on with the browse, its place and its cached rows.
    // (CContinuing marks it.)
    bool bContinuing() const { return m_bContinuing != 0; }

    // ------------------------------------------------------------------ the place among twins
    // Count of consecutive rows read in the same direction whose values equal the row before: the
    // browse's row among identical rows, counted from the end of its twins the browse met first.
    uint32_t nGetDuplicateRank() const { return m_nDuplicateRank; }
    // The rank counts from the last of the twins in the browse's order (it was met going back).
    bool bDuplicateRankFromEnd() const { return m_bDuplicateRankFromEnd != 0; }
    // A write of the data access deleted the row the browse stands on or moved it away from its
    // twins: the rank is that of the gap it left, until the browse reads a row again.
    bool bDuplicateLeft() const { return m_bDuplicateLeft != 0; }
    // The place among its twins as a saved position keeps it: the rank, and DUPLICATE_FROM_END when
    // it counts from the last twin.
    uint32_t nGetDuplicatePlace() const;
    // A place is set on a row: the browse has one to go back to.
    void SetDuplicatePlace(uint32_t nPlace);
    // A new result: the rank of the row read before means nothing in it.
    void ForgetRank() { m_nDuplicateRank = 0; }
    // A row read apart from the rows before it (first, last, or one that is no twin of them): its rank
    // starts at 0 from the end it was met from.
    void StartRank(bool bBackward) {
        m_nDuplicateRank = 0;
        m_bDuplicateRankFromEnd = bBackward ? 1u : 0u;
    }
    // A twin of the row read before, read going backward or forward: one further from the end the
    // rank counts from, or one nearer when the browse turned back among the twins. Away from a gap,
    // the twin read took the place of the row that left: the rank stays.
    void StepAmongTwins(bool bBackward) {
        if (bBackward == (m_bDuplicateRankFromEnd != 0)) {
            if (!m_bDuplicateLeft) m_nDuplicateRank++;
        } else if (m_nDuplicateRank > 0) {
            m_nDuplicateRank--;
        }
    }
    // The row just read came from a saved record, whose restore counted its rank already: the fetch
    // that read it must not take it for a twin of itself.
    bool bOriginalSetByFill() const { return m_bOriginalSetByFill != 0; }
    void SetOriginalSetByFill(bool b) { m_bOriginalSetByFill = b ? 1u : 0u; }
    // A twin added ahead of the browse's row while its rank counted from the last twin: the rank
    // counts from the first one from now on.
    void CountRankFromFirst(uint32_t nRank);
    // The browse's row left its twins (deleted, or moved away by a write of its item): the browse
    // stands in its gap, which it keeps with the row as read when a rollback may give it back (a
    // null row keeps none).
    void LeaveTwins(CNARecordValue* pclGap, CNATransactionWork* pclWork = nullptr);
    // The browse's row left its twins last with no gap of its own kept (outside a transaction, no
    // rollback can give it back): the gaps kept are older ones', and a row its locator finds is
    // not the row.
    bool bLeftWithoutGap() const { return m_bLeftWithoutGap != 0; }
    // The gap the browse's row left last, when it kept one of its own (null otherwise).
    const stTwinGap* pstGetOwnGap() const {
        return m_bLeftWithoutGap || m_astTwinGaps.empty() ? nullptr : &m_astTwinGaps.back();
    }
    // Whether the browse's row is there again: a rollback undid the write that took it away, or
    // not: a rollback took away a row added inside the transaction.
    // The search for the row that learns it keeps what it learned when it does not find the row.
    void RowFoundAgain() {
        m_bDuplicateLeft = 0;
        m_nLeftLearnt = 0;
    }
    void RowLeftAfterTransaction() {
        m_bDuplicateLeft = 1;
        m_nLeftLearnt = 1;
    }
    // A search for the browse's row starts: the place it stands on, which the search must keep when
    // the row is not found; the twins the search puts back before the row are counted anew.
    stTwinPlace stStartFindingRow();
    // The row was not found again: the browse keeps the place it had, with the twins the search put
    // back before it, on the row or in its gap as the search learnt the row is there or not.
    void KeepPlaceOfRowNotFound(const stTwinPlace& st);

    // ------------------------------------------------------------------ gaps among twins
    // The rows that left the browse's twins inside the transaction, in the order they left.
    const std::vector<stTwinGap>& astGetTwinGaps() const { return m_astTwinGaps; }
    // Keeps the row (a reference added) at the browse's rank, with the work of the level its
    // write was made in (a reference added), the gaps of transactions committed since dropped;
    // drops one, or all.
    void AddTwinGap(CNARecordValue* pclRow, CNATransactionWork* pclWork = nullptr);
    void ForgetTwinGap(size_t n);
    void ForgetTwinGaps();
    // The rows of the gaps at these indexes (in the order they left) are back among the browse's
    // twins, nTwins counting them: each is one more twin before the browse's row when its gap lies
    // between the end the rank counts from and the browse's row. With bCounted false the twins
    // could not be counted and the ranks stay. The gaps are forgotten either way.
    void PutBackAmongTwins(const std::vector<size_t>& anBack, bool bCounted, int64_t nTwins);

    // ------------------------------------------------------------------ the search past twins
    // The host's search part (a prefix) set aside while a browse found again among twins reads them
    // and the rows after them inside that part: the search goes on past the part from it (held).
    CNARecherche* pclGetSearchPastTwinsNoRef() const { return m_pclSearchPastTwins; }
    // Keeps (a reference added) or drops (null) the search part that goes on past twins found again.
    void SetSearchPastTwins(CNARecherche* pclAside);
    // The part set aside, when there is one, becomes the search's again and is dropped here.
    void GiveSearchPastTwinsBack(CNARecherche* pclSearch);

private:
    int64_t m_llCurrentPosition = -1;
    uint32_t m_bCurrentRowDeleted = 0;
    uint32_t m_bOutOfFile = 1;
    uint32_t m_bFound = 0;
    uint32_t m_bFoundThisFetch = 0;
    eNA_PARSEDIRECTION m_eLastDirection = NA_PARSE_FIRST;
    uint32_t m_bRowReady = 0;
    uint32_t m_bRestoredFromCache = 0;
    int32_t m_nReferenceSlot = -1;
    ePARSENEEDUPDATECAUSE m_eParseNeedUpdate = PARSENEEDUPDATE_NONE;
    uint32_t m_bStarted = 0;
    uint32_t m_bRowLost = 0;
    int32_t m_nBlockLimit = NO_LIMIT;
    uint32_t m_bBlockAtStart = 1;
    uint32_t m_bContinuing = 0;
    uint32_t m_nBlockBase = 0;
    NA_WRITEPARSEFLAGS m_nBrowseFlags = 0;
    uint32_t m_bNoRowRead = 1;
    uint32_t m_bRowToFindAfterTransaction = 0;
    uint32_t m_nDuplicateRank = 0;
    uint32_t m_bDuplicateRankFromEnd = 0;
    uint32_t m_bDuplicateLeft = 0;
    uint32_t m_bLeftWithoutGap = 0;
    uint32_t m_bOriginalSetByFill = 0;
    std::vector<stTwinGap> m_astTwinGaps;
    // The twins put back before the browse's row by the search for it under way: a search that
    // leaves the browse's place as it was keeps them in its rank.
    uint32_t m_nTwinsPutBack = 0;
    // Whether the search under way learnt that the browse's row is there (0) or gone (1); -1: not
    // asked. A fetch that ends out of the file does not undo it.
    int32_t m_nLeftLearnt = -1;
    CNARecherche* m_pclSearchPastTwins = nullptr;
};
