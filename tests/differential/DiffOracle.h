// CDiffOracle: what the host must see, asked of the server on connections of the client library
// alone. It keeps a mirror of the table (the same definition under another name) equal to what the
// table must hold: every write the host makes and every statement of the other client is made on
// the mirror too, inside transactions and savepoints that follow the host's. Each expected row is
// a row of the mirror, in the browse's order (the item, then the columns that tell equal values
// apart), under the same bounds as the host's filter and seek, written by the server in the host's
// forms; the whole table is compared with the mirror after every write outside a transaction.
//
// The browse model: a browse is on one item; its place is the order key of the row last read (the
// server's exact values) and how many rows of that key were passed (twin rows of a keyless table),
// on the row or just after it when the row left (deleted, or moved by a write). Along a unique item
// (the key among them) whose values there hold no NULL, the place of a row that left is those
// values alone: the browse goes on after them and back before them, and a row that came to them
// since is read neither way. A seek divides the rows into those equal to the value, those after
// and those before it: the browse reads the equal rows, then goes on with the rows after them going
// forward and before them going backward, and comes back the same way. Date-time values the host
// gives have its precision (milliseconds): a column of finer precision is compared at that
// precision. After another client's write (outside its phase and the blocks ahead, which have rules
// of their own) a browse starts anew and no position saved before is taken back: the rows it holds
// are the driver's to give as it read them.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/differential/DiffOperation.h"
#include "tests/differential/DiffTable.h"

namespace pgtest {
class CPgSession;
}

namespace difftest {

class CDiffOracle {
public:
    // The two sessions: the oracle's own (mirror, expected rows) and the other client's.
    CDiffOracle(const stDiffTable& stTable, pgtest::CPgSession* pclSession, pgtest::CPgSession* pclOther);

    // Makes the table and its mirror afresh and fills both; false with the reason.
    bool bSetUp(int nRows, int nSeedParameter, std::string* psError);
    // Ends a run: an open transaction of the mirror is rolled back.
    void Finish();

    // Whether the operation can be made in the model's state (a subsequence being replayed may hold
    // operations that no longer apply: a read of a browse never started, a write without a record).
    bool bApplicable(const stDiffOperation& st) const;
    // The answer the host must get; the model moves on. Add, modify and the phase's reads look at
    // what the host got (the identifier the server gave, the rows the host read).
    stDiffAnswer Expect(const stDiffOperation& st, const stDiffAnswer& stActual);
    // After an operation: "" when the rules hold, else what is wrong (the whole table against the
    // mirror after a write outside a transaction, the other client's phase at its end).
    std::string sCheck(const stDiffOperation& st);
    // The query that prints every row of the table as kxhost prints rows, in a fixed order, and
    // the mirror's rows printed so: what the table must hold (a check of a case file).
    std::string sTableRowsQuery() const;
    std::vector<std::string> asMirrorRows();

    // What the generator needs to know.
    const stDiffTable& Table() const { return m_stTable; }
    int nDepth() const { return m_nDepth; }
    bool bInPhase() const { return m_bInPhase; }
    // The item of the browse that next and previous continue, or "" when none is started.
    std::string sBrowseItem() const { return m_stCursor.bStarted ? m_stCursor.sItem : std::string(); }
    // The browse stands on a row with no seek going on (a position can be saved).
    bool bOnPlainRow() const;
    bool bHasCurrentRow() const { return m_oCurrent.has_value(); }
    // The last operation of the host failed (a read that met a row the host cannot hold, a refused
    // write, seek or filter).
    bool bLastFailed() const { return m_bLastFailed; }
    // The identity of the host's current record in the phase (printed texts), if any.
    std::optional<std::vector<std::string>> oPhaseCurrent() const;
    std::vector<std::string> asValidPositions() const;
    // A keyed table's positions follow their rows: a return to one whose row is gone fails, one
    // whose row another client left alone shows the row as saved.
    bool bPositionsFollowRows() const {
        return !m_stTable.bKeyless && !m_stTable.bDesignatedByValues && !m_stTable.bChildRows;
    }
    std::optional<std::string> oFilterItem() const;
    // Rows of the mirror, and the values (host texts, nullopt for NULL) of the row at that place of
    // the item's order.
    long nRows();
    std::vector<std::optional<std::string>> aRowValues(const stDiffItem& stItem, long nOffset, bool bOwnRows = false);
    // Identities (server texts) of rows other than the host's current one, for the other client.
    std::vector<std::vector<std::string>> aOtherIdentities(long nMax);
    // The host's current record's identity (server texts, nullopt for NULL) when it is a row of the
    // table.
    std::optional<std::vector<std::optional<std::string>>> oCurrentIdentity() const { return m_oCurrent; }

    // The rows of a browse's block, as the driver's options set them (0: the whole result at once;
    // -1: the driver chooses, from the size of a row).
    void SetBlockRows(long nRows) { m_nBlockRows = nRows; }
    // The other client connects through a transaction pooler: each of its transactions may run in
    // any server session (one the driver had, or will have), so nothing it sets outlives one.
    void SetOtherPooled(bool bPooled) { m_bOtherPooled = bPooled; }
    long nBlockRows() const { return m_nBlockRows; }
    // The item a browse reads the blocks ahead along: a single column, unique and never NULL, of a
    // type whose last value read the driver writes into its next block's text as the server wrote
    // it ("" when the table has none).
    std::string sAheadItem() const;
    // The identities (server texts) of the rows after the last one the browse among blocks ahead
    // read, as the table holds them now.
    std::vector<std::vector<std::string>> aAheadIdentities(long nMax);
    // A browse among blocks ahead is going on, and its end was read.
    bool bAheadEnded() const { return m_oAhead.has_value() && m_oAhead->bEnded; }

private:
    typedef std::vector<std::optional<std::string>> Values;
    struct stRow {
        std::string sPrinted;
        Values aKey;       // the order columns, server texts
        Values aIdentity;  // the identity columns, server texts
        // The row holds a value the host cannot hold: reading it fails.
        bool bUnheld = false;
    };
    struct stCursor {
        bool bStarted = false;
        std::string sItem;
        // 0 no seek, 1 the equal rows, 2 the rows after, 3 the rows before.
        int nSegment = 0;
        bool bAt = false;
        bool bOnRow = false;
        Values aKey;
        long nPassed = 0;
        // The row the browse stands on: its identity and its printed text.
        Values aIdentity;
        std::string sPrinted;
        // The seek's values and whether it looks for a start (prefix or fewer components).
        std::vector<std::string> asSought;
        bool bGeneric = false;
        // The transaction level at which the browse's row left its place (-1: it did not), so that
        // a rollback of that level puts the browse back on the row it gives back.
        int nLeftAtDepth = -1;
        // The browse met the twins it stands among going back: it counts its place from the last.
        bool bFromEnd = false;
    };
    struct stFilter {
        std::string sItem;
        std::vector<std::string> asLow, asHigh;
    };
    struct stPosition {
        stCursor stAt;
        std::string sPrinted;
        Values aIdentity;
        bool bValid = true;
        // The table stored anew since the row was read: a return gives the driver the place it
        // had, by which twins of one statement cannot be told apart.
        bool bMoved = false;
        // The row was deleted since (by the host or another client): a return fails with error 13
        // and leaves the record and the browse as they were.
        bool bGone = false;
        // The host wrote the row inside a transaction open still: a rollback that gives the row
        // back as it was saved makes the position good again.
        bool bRestorable = false;
        // Another client wrote since: the return shows the row as saved, and reading goes on from
        // a first, last or seek (the blocks are the driver's).
        bool bAfterOther = false;
        // The host wrote the row since (a key it changed designates the row still: the return
        // follows it, and no other client's write makes it gone).
        bool bHostWrote = false;
    };

    stDiffAnswer _Expect(const stDiffOperation& st, const stDiffAnswer& stActual);
    // The answer by kind of operation.
    stDiffAnswer _ExpectBrowse(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectSeek(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectFilter(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectCount(const stDiffAnswer& stActual);
    stDiffAnswer _ExpectAdd(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectChange(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectTransaction(const stDiffOperation& st);
    stDiffAnswer _ExpectPosition(const stDiffOperation& st, const stDiffAnswer& stActual);
    stDiffAnswer _ExpectOther(const stDiffOperation& st);
    stDiffAnswer _ExpectPhase(const stDiffOperation& st);
    stDiffAnswer _ExpectAhead(const stDiffOperation& st);
    // A read of the browse among blocks ahead.
    stDiffAnswer _ExpectAheadRead(const stDiffOperation& st, const stDiffAnswer& stActual);
    // The driver's answer goes on from its row nFrom with the rows of aBlock from nBlockFrom (as
    // far as either goes; none left in the block: the answer ends there, at the end of the file).
    static bool _bAnswerGoesOn(const std::vector<stRow>& aBlock, size_t nBlockFrom, const stDiffAnswer& stActual,
                               size_t nFrom);
    // The next nRows rows of the ahead item after aKey (all from the first with no key; every
    // one with nRows 0), as they are now.
    std::vector<stRow> _aBlockAfter(const std::optional<Values>& oKey, long nRows);
    // Before another client writes: the statement the driver sent ahead has its snapshot (the
    // server runs it, or has, or is handing its rows over).
    void _WaitSentAhead();
    // The block sent ahead as the other client's write just made leaves it, kept as one the driver may
    // have read.
    void _KeepSentAheadAfterWrite();
    static bool _bSameBlock(const std::vector<stRow>& a1, const std::vector<stRow>& a2);
    // The row the host's record holds as read or written, after the operation's answer.
    void _FollowRecord(const stDiffOperation& st, const stDiffAnswer& stExpected);
    // The browse the driver counts with after the operation (sPositionItem: the item of the position
    // a return takes back).
    void _FollowCountedBrowse(const stDiffOperation& st, const stDiffAnswer& stExpected,
                              const std::string& sPositionItem);
    // The items of a modify that change the record as read: the host sends only those.
    std::vector<std::pair<std::string, std::optional<std::string>>> _aChanged(
        const std::vector<std::pair<std::string, std::optional<std::string>>>& aHeld);

    // SQL pieces.
    std::string _sPrintExpression(const std::string& sAlias = "") const;
    std::string _sTextList(const std::vector<std::string>& asColumns) const;
    std::string _sHostValue(const std::string& sColumn, const std::string& sValue, bool bPlusOneMs) const;
    std::string _sCompare(const std::string& sColumn, const std::string& sValue, const char* pszOp,
                          bool bNullPasses) const;
    std::string _sEqual(const std::string& sColumn, const std::string& sValue, bool bPrefix) const;
    std::string _sFilterPredicate(const std::string& sItem) const;
    std::string _sSegmentPredicate(int nSegment) const;
    std::string _sKeyLess(const std::vector<std::string>& asOrder, const Values& aKey, size_t n = 0) const;
    std::string _sKeyEqual(const std::vector<std::string>& asOrder, const Values& aKey) const;
    std::string _sOrderBy(const std::vector<std::string>& asOrder) const;
    std::string _sIdentityWhere(const Values& aIdentity) const;

    // The model's reads.
    bool _bQuery(const std::string& sSQL, std::vector<std::vector<std::optional<std::string>>>* paRows);
    long _nScalar(const std::string& sSQL);
    std::vector<stRow> _aRows(const std::string& sPredicate, long nOffset, long nLimit);
    // Reads n rows in one direction from the cursor; the rows read, and whether the end was met, or a
    // row the host cannot hold (the read fails there, the cursor on the last row read before it).
    std::vector<std::string> _asRead(bool bForward, long nCount, bool* pbEndOfFile, bool* pbUnheld = nullptr);
    // The answer to an operation that must fail with that error code ("53": a read that met a row
    // the host cannot hold, a write whose row it cannot read back; "88": a key's text part too
    // long), the rows read before it kept for the record: a failure of another code differs.
    static stDiffAnswer _Failure(const stDiffAnswer& stActual, const std::string& sCode,
                                 std::vector<std::string> asRead = {});
    // A seek's or a filter's value the driver refuses before sending anything: a text part of a
    // composite key longer than its room (255 characters).
    bool _bTooLongForKey(const std::string& sItem, const std::vector<std::string>& asValues) const;
    void _SetOn(const stRow& st, const std::string& sPredicate, long nIndex);
    void _LeaveRow(const Values& aIdentity, bool bKeyChanged);
    // The browse's row left its place, and the values of the browse's item there told that row
    // from every other (a unique item, no NULL among them): the browse goes on after those values
    // and back before them, passing a row that came to them since.
    bool _bPastItemValue() const;
    void _Invalidate(const Values& aIdentity);
    // The host wrote the row of that identity (deleted it with bDeleted), or made a row of it.
    void _PositionRowWritten(const Values& aIdentity, bool bDeleted);
    void _PositionRowMade(const Values& aIdentity);
    // With bUnheldLast, the statement returns last whether its row holds a value the host cannot
    // hold (taken off the rows): such a write, which the host cannot read back, is undone.
    bool _bExecMirror(const std::string& sSQL, std::vector<std::vector<std::optional<std::string>>>* paRows,
                      std::string* psError, bool bUnheldLast = false);
    // What a statement's RETURNING adds for _bExecMirror's bUnheldLast ("" when no column may hold
    // such a value).
    std::string _sUnheldReturned() const;
    std::string _sCompareTables();
    std::string _sPhaseRule();
    Values _aIdentityFromPrinted(const std::string& sPrinted) const;
    // Whether the row of the key that printed so is the child's (bChildRows).
    std::optional<std::string> _oChildMarker(const Values& aKey, const std::string& sPrinted) const;

    const stDiffTable& m_stTable;
    pgtest::CPgSession* m_pclSession;
    pgtest::CPgSession* m_pclOther;
    stCursor m_stCursor;
    // The items whose values the server keeps unique: a unique index on their columns, in their
    // order (a column that allows NULL too).
    std::set<std::string> m_setUniqueItems;
    std::optional<stFilter> m_oFilter;
    std::map<std::string, stPosition> m_mapPositions;
    // The host's current record: its identity (server texts) when it is a row of the table.
    std::optional<Values> m_oCurrent;
    // The current record is a row the host added, not the browse's row: a twin of that row in a
    // keyless table is another row all the same.
    bool m_bCurrentAdded = false;
    // The places of a keyless table's twin rows that the host's writes took away inside the
    // transaction levels open: the row's values, the twins before it in the browse's order then,
    // the level. A rollback gives the row back at that place, before or after the browse's row.
    struct stTwinGap {
        Values aIdentity;
        long nBefore = 0;
        int nDepth = 0;
        // The values the row took when a modify left its place in the browse alone (else empty).
        Values aInPlace;
        // The browse's item: a browse along another item began after the row left, and the row
        // given back is one it has not read.
        std::string sItem;
    };
    std::vector<stTwinGap> m_aTwinGaps;
    // The rows of a keyless table written inside the transaction (added, or modified into other
    // values): their values and the level that wrote them.
    std::vector<std::pair<Values, int>> m_aTwinsWritten;
    // Another client stored the table anew (VACUUM FULL) since the browse last began: the rows the
    // driver fetched before may be designated by where they were stored, which twins of one
    // statement (alike in values and version) then cannot be told apart by.
    bool m_bMovedSinceBrowse = false;
    // The row the host's record holds as it read or wrote it (printed): what a modify compares the
    // items it sets with. Unknown after a failed add, a delete, the end of the file.
    std::optional<std::string> m_oRecordPrinted;
    int m_nDepth = 0;
    bool m_bLastFailed = false;
    // The phase of the other client: the rows there at its start, those it touched, what was read.
    bool m_bInPhase = false;
    std::vector<Values> m_aPhaseStart;
    std::set<Values> m_setTouched;
    std::vector<Values> m_aPhaseRead;
    std::optional<Values> m_oPhaseCurrent;
    // The host's current record in the phase as the host read it (printed), "" when unknown.
    std::string m_sPhasePrinted;
    std::string m_sPhaseItem;
    // The rule holds for a browse of the whole table: from its first row to the end of the file.
    bool m_bPhaseFromFirst = false;
    bool m_bPhaseToEnd = false;

    long m_nBlockRows = -1;
    // A browse among blocks ahead: the driver reads a block of the browse from the server when it
    // needs the block's first row and, from the browse's second block on, may send for the block
    // after it at once (when the rows it holds tell that block's text). Another client's writes
    // meanwhile change neither: the browse reads the rows of the block it holds, then those of the
    // block sent ahead as they were when it was sent for, or, when none was, of the block read
    // afresh after the last row it holds. A block short of its rows is the last.
    struct stAhead {
        std::string sItem;
        std::vector<stRow> aCurrent;
        size_t nNext = 0;
        bool bCurrentShort = false;
        std::optional<std::vector<stRow>> oSentAhead;
        // The block the driver read at the crossing if it sent none ahead, and the one it then sent
        // for, while the rows it gave fit both.
        std::optional<std::vector<stRow>> oReadNow;
        std::optional<std::vector<stRow>> oReadNowAhead;
        // The block sent ahead as it stands after each of the other client's writes made since it
        // was sent: the wait before a write sees a statement only once the server has started it,
        // and a busy server may start it after the write, its snapshot then showing the write. At
        // the crossing, the rows the driver gave tell which one it read; while they fit several,
        // the others stay in reserve for the reads after.
        std::vector<std::vector<stRow>> aSentAheadLater;
        std::vector<std::vector<stRow>> aSentAheadReserve;
        bool bEnded = false;
        bool bStarted = false;
    };
    std::optional<stAhead> m_oAhead;
    std::string m_sOtherPid;
    bool m_bOtherPooled = false;
    // A browse that holds every row it selected (its one block read from an end, with no seek or
    // filter) counts the rows it holds, less those the host deleted among them, without asking the
    // server; the host's add sends the count to the server. The items whose browse the count may be
    // asked of (the driver's current one: the item of the last read, seek or filter, or of the
    // position taken back; several where a refusal may have left the one before), and for each
    // item the changes another client's writes made to the number of rows since its browse last
    // read from an end or sought, oldest first: the browse's rows may be any of those states.
    std::set<std::string> m_setCountItems;
    std::map<std::string, std::vector<long>> m_mapOtherCounts;
};

}  // namespace difftest
