// CNAStatement: moving through the rows of the executed query in the four directions, filling the
// current record from the server row, the record cache or a saved record; the next block when a
// LIMIT cut the result; the original record and the rank among equal rows; the completion of the
// record cache; the per-mille place and the counts the statement knows without asking the server;
// and the reference row and per-row table of saved records that a fetch consults.
#include <new>

#include "core/STRUtil.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NARecord.h"
#include "native/model/NAYFRecord.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NAStatement.h"
#include "native/statement/NAStatementAccess.h"
#include "native/statement/NATableCache.h"
#include "native/statement/NATableCacheIndex.h"
#include "native/table/NADataAccess.h"
#include "pgsql/NAStatementSQL.h"
#include "variant/Any.h"

namespace {

// Flags of the counts and skips the per-mille operations ask of the data access.
constexpr unsigned COUNT_OPTIONS = 16;
constexpr NA_WRITEPARSEFLAGS WPF_COUNT_BROWSE = 0x4000;
constexpr NA_WRITEPARSEFLAGS WPF_THROUGH_CACHE = 0x2000;
// The host's buffer for an item name handed back with a position.
constexpr unsigned long ITEM_BUFFER = 256;

eNA_PARSEDIRECTION _eReversed(eNA_PARSEDIRECTION e) {
    switch (e) {
        case NA_PARSE_FIRST:
            return NA_PARSE_LAST;
        case NA_PARSE_LAST:
            return NA_PARSE_FIRST;
        case NA_PARSE_NEXT:
            return NA_PARSE_PREVIOUS;
        case NA_PARSE_PREVIOUS:
            return NA_PARSE_NEXT;
        default:
            return e;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------- fetch

void CNAStatement::_OpenFetch() {
    m_clBrowse.SetFoundThisFetch(false);
    m_clBrowse.SetOriginalSetByFill(false);
    // The host's operation goes to this statement's browse: a block it sent ahead stays of use.
    if (m_pclStatementSQL != nullptr) {
        const CNAConnectionDescription* pclCnx =
            m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetConnectionNoRef() : nullptr;
        if (pclCnx != nullptr) m_pclStatementSQL->NoteHostStep(pclCnx->nGetHostOperation());
    }
}

int CNAStatement::bFetch(eNA_PARSEDIRECTION eDirection, int bReadRecord, long nCount, long* pnFetched) {
    int bOut = 1;
    _OpenFetch();
    // A command written in the order opposite to the browse reads it from the other end.
    // The rank among twins is the row's that is read: a read that finds none leaves the last one's.
    if (m_pclTableCacheIndex == nullptr && bInvertFetch()) eDirection = _eReversed(eDirection);
    // Only a browse that starts or must be brought up to date, not one under way, asks whether the
    // key has a name: its first character tells, with no count of them.
    if ((m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE || !m_clBrowse.bStarted()) &&
        m_clKey.pszGet()[0] != 0) {
        CNATableCache* pclTableCache = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
        if (eDirection == NA_PARSE_FIRST || eDirection == NA_PARSE_LAST) {
            bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
            // A browse that has not started opens on the table cache another statement fills.
            if (!m_clBrowse.bStarted() && pclTableCache != nullptr && !pclTableCache->bIsStatementParse(this) &&
                !bOpenUsingTableCache())
                return 0;
        }
        if ((eDirection == NA_PARSE_NEXT || eDirection == NA_PARSE_PREVIOUS) && pclTableCache != nullptr) {
            // Next and previous go on from the reference row, found again in the table cache.
            int bFound = 1;
            int bOk;
            if (!pclTableCache->bIsStatementParse(this)) {
                bOk = bUpdateParsePositionInCacheIndex(&bFound);
                // The index stands on the first row after the reference value (past the last row
                // when none follows): a next move is already one row further, a previous one
                // counts from there as from the reference row.
                if (bOk && !bFound && eDirection == NA_PARSE_NEXT) nCount--;
            } else {
                bOk = bUpdateParsePositionInRecordCache();
            }
            if (!bOk) {
                m_clBrowse.ReadNoRow();
                return 0;
            }
        }
    }
    m_clBrowse.BeginFetch(eDirection);

    const int bResult = bCacheEnabled() ? _bFetchCacheEnabled(eDirection, bReadRecord, nCount, pnFetched, &bOut)
                                        : _bFetchCacheDisabled(eDirection, bReadRecord, nCount, pnFetched, &bOut);
    return _bEndFetch(eDirection, bReadRecord, bResult, bOut);
}

int CNAStatement::bFetchStep(eNA_PARSEDIRECTION eDirection, int bReadRecord, long* pnFetched) {
    CNAStatementSQL* pclSQL = m_pclStatementSQL;
    // Only the row after the current one of a block read without a cache, none of its rows passed
    // over, the browse under way as it stands: whatever else the move meets (an end, a block to
    // read, a cache, a place to find again) is the whole fetch's. The move goes along the order
    // the statement reads in (its caller sends the others to the whole fetch).
    if (pclSQL == nullptr || m_pclTableCacheIndex != nullptr || bCacheEnabled() || !m_clBrowse.bStarted() ||
        m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE ||
        (m_pnRecordSaveTab != nullptr && m_nDeletedInBlock != 0) || pclSQL->llGetCurrentRow() < -1 ||
        pclSQL->llGetCurrentRow() + 1 >= pclSQL->llGetNbRow())
        return bFetch(eDirection, bReadRecord, 1, pnFetched);
    // The whole fetch's steps for this move, in its order, its end inline: the direction known
    // folds its questions about the direction away.
    _OpenFetch();
    m_clBrowse.BeginFetch(NA_PARSE_NEXT);
    int bOut = 1;
    int bResult = pclSQL->bFetch(0) ? 1 : _bSQLReadFailed();
    if (bResult) bOut = pclSQL->bIsEnd() ? 1 : 0;
    m_clBrowse.StandOn(m_clBrowse.nGetBlockBase() + pclSQL->llGetCurrentRow());
    m_bOriginalLater = false;
    if (bResult && !bOut) bResult = _bFillNextRowOfBlock(pclSQL);
    // A block's last row goes into the original at once: the next block's SELECT reads it there;
    // so does every row of a browse whose rows may be twins, whose rank the next row reads it for.
    const int64_t llRow = pclSQL->llGetCurrentRow();
    m_bOriginalLater =
        m_bOriginalLater && bResult && !bOut && llRow + 1 < pclSQL->llGetNbRow() && _bBrowseRowsHaveNoTwins();
    m_nOriginalLaterRow = static_cast<int>(llRow);
    bResult = _bReadOnPastBlock(NA_PARSE_NEXT, bReadRecord, bResult, &bOut, 1, pnFetched);
    bResult = _bEndFetchInline(NA_PARSE_NEXT, bReadRecord, bResult, bOut);
    m_bOriginalLater = false;
    return bResult;
}

// Most rows a browse compares differ in its item, whose value both roads of the whole comparison
// compare (the whole image holds it, and it leads the browse's order): told apart by it alone, as
// rows of a key always are, with nothing else asked.
[[gnu::always_inline]] inline bool CNAStatement::_bTwinItemTellsApart(const CNARecordValue* pclA,
                                                                      const CNARecordValue* pclB) const {
    const CNAYFRecord* pclReadA = pclA->pclReadNAYFRecord();
    const CNAYFRecord* pclReadB = pclB->pclReadNAYFRecord();
    if (pclReadA == nullptr || pclReadB == nullptr || m_pclRecord == nullptr ||
        !(m_nTwinItemSerial == m_pclRecord->nGetColumnsSerial() ? m_stTwinItem.bInImage : _bTwinItemInImage()))
        return false;
    const stTwinItem& st = m_stTwinItem;
    const bool bDefined = pclReadA->bPlaceDefined(st.nPlace);
    if (bDefined != pclReadB->bPlaceDefined(st.nPlace)) return true;
    const long nEnd = st.nOffset + static_cast<long>(st.nSize);
    auto bInside = [&](const CNAYFRecord* pcl) {
        return st.nOffset >= 0 && pcl->pbyGetValues() != nullptr &&
               nEnd <= static_cast<long>(pcl->nGetBufferSize()) - static_cast<long>(pcl->nGetFlagFieldSize());
    };
    if (bDefined && bInside(pclReadA) && bInside(pclReadB)) {
        const unsigned char* pbyA = pclReadA->pbyGetValues() + st.nOffset;
        const unsigned char* pbyB = pclReadB->pbyGetValues() + st.nOffset;
        // A key's values differ in their first bytes: no call for them.
        for (unsigned i = 0; i < st.nSize; i++)
            if (pbyA[i] != pbyB[i]) return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool CNAStatement::_bBrowseRowsHaveNoTwins() const {
    if (m_nTwinItemSerial != m_pclRecord->nGetColumnsSerial()) _bTwinItemInImage();
    return m_stTwinItem.bNoTwins;
}

bool CNAStatement::bTwinOf(const CNARecordValue* pclA, const CNARecordValue* pclB) const {
    if (pclA == nullptr || pclB == nullptr || _bTwinItemTellsApart(pclA, pclB)) return false;
    return _bTwinOfWhole(pclA, pclB);
}

int CNAStatement::_bEndFetch(eNA_PARSEDIRECTION eDirection, int bReadRecord, int bResult, int bOut) {
    return _bEndFetchInline(eDirection, bReadRecord, bResult, bOut);
}

[[gnu::always_inline]] inline int CNAStatement::_bEndFetchInline(eNA_PARSEDIRECTION eDirection, int bReadRecord,
                                                                 int bResult, int bOut) {
    // The access the statement was made for, remembered at its construction.
    CNAStatementAccess* pclAccess = _pclAccess();
    if (bResult && !bOut) {
        LetBrowseBeforeGo();
        const bool bSearching =
            m_pclRecherche != nullptr && m_pclRecherche->eGetState() != CNARecherche::STATE_INACTIVE;
        m_clBrowse.SetFoundThisFetch(bSearching ? m_pclRecherche->bHTrouve() : 1);
        // The row read goes into the record's original and the statement's: the statement reads it
        // in the record's while no one changes that, so that each row is copied once.
        const bool bPassesOn = m_bAccessPassesOn;
        const bool bRecordTakesRow =
            bReadRecord && (bPassesOn ? m_pclDataAccess->pclGetCurrentRecordNoRef()
                                      : pclAccess->pclGetCurrentRecordNoRef(m_pclDataAccess)) == m_pclRecord;
        bool bLend = false;
        bResult = _bSetStmtOriginalRecord(eDirection, bRecordTakesRow, &bLend);
        if (bResult && bReadRecord)
            bResult = bPassesOn
                          ? (m_bOriginalLater ? m_pclDataAccess->bSetFetchedRecordReadLater(this, m_nOriginalLaterRow)
                                              : m_pclDataAccess->bSetFetchedRecordRead())
                          : pclAccess->bSetCurrentRecordRead(m_pclDataAccess, 0);
        if (bLend && !_bTakeRowOfRecordOriginal(bResult)) bResult = 0;
    } else {
        m_clBrowse.SetFoundThisFetch(false);
    }
    if (!bResult) {
        bOut = 1;
        m_clBrowse.SetFoundThisFetch(false);
    }
    m_clBrowse.SetOutOfFile(bOut);
    // A read that met the end leaves the record as it was (the row the browse stood on, which may
    // be a row just written outside the filter): it finds nothing, whatever that record holds.
    if (bResult && !bOut && (m_bInternalSearch || m_pclTableCacheIndex != nullptr))
        m_clBrowse.SetFound(!m_clUserSearch.bIsSet() || m_clUserSearch.bGetHTrouve(m_pclRecord));
    else
        m_clBrowse.SetFound(m_clBrowse.bFoundThisFetch());
    SetParseStarted();
    return bResult;
}

int CNAStatement::_bFetchCacheDisabled(eNA_PARSEDIRECTION eDirection, int bReadRecord, long nCount, long* pnFetched,
                                       int* pbOut) {
    return _bReadOnPastBlock(eDirection, bReadRecord, _bFetch(eDirection, bReadRecord, pbOut, nCount, pnFetched), pbOut,
                             nCount, pnFetched);
}

int CNAStatement::_bReadOnPastBlock(eNA_PARSEDIRECTION eDirection, int bReadRecord, int bResult, int* pbOut,
                                    long nCount, long* pnFetched) {
    if (bResult && *pbOut && m_clBrowse.bNextBlockNeeded(bCacheCompleted(), eDirection) &&
        !_bFetchNextBloc(eDirection, bReadRecord, pbOut, nCount, pnFetched)) {
        // The rows past this block were not read: an end reported here would hide them.
        bResult = 0;
        *pbOut = 1;
    }
    m_clBrowse.SetRowReady(bResult && !*pbOut);
    return bResult;
}

int CNAStatement::_bFetchCacheEnabled(eNA_PARSEDIRECTION eDirection, int, long nCount, long* pnFetched, int* pbOut) {
    int bLast = 0;
    if (m_clBrowse.bContinuing()) {
        if (eDirection == NA_PARSE_FIRST) eDirection = NA_PARSE_NEXT;
        if (eDirection == NA_PARSE_LAST) eDirection = NA_PARSE_PREVIOUS;
        m_clBrowse.SetBlockBase(static_cast<uint32_t>(m_pclRecordCache->nGetNbRecord()));
    } else {
        bLast = eDirection == NA_PARSE_LAST;
    }
    // Last on a cache that does not hold every row yet reads the rest of the result.
    const bool bReadAll = bLast && !m_pclRecordCache->bIsComplete();
    long nToFetch = 0;
    if (!bReadAll) {
        long nTarget;
        if (m_pclTableCacheIndex != nullptr) {
            // The index gives the row in its item's order; -1 is past either end.
            int nRow = -1;
            unsigned nDuplicate = 0;
            if (!m_pclTableCacheIndex->bGetRecordPosition(eDirection, static_cast<int>(nCount), &nRow, &nDuplicate))
                return 0;
            nTarget = nRow;
        } else {
            nTarget = m_pclRecordCache->nGetPosition(static_cast<long>(m_clBrowse.llGetCurrentPosition()), eDirection,
                                                     nCount);
        }
        if (!m_pclRecordCache->bMustFetch(nTarget)) {
            *pbOut = m_pclRecordCache->bEndehors(nTarget);
            if (*pbOut) return 1;
            m_clBrowse.StandOn(nTarget);
            _RestaureRecordFromCache(nTarget);
            return 1;
        }
        nToFetch = nTarget + 1 - m_pclRecordCache->nGetNbRecord();
    }
    for (long nFetched = 0; bReadAll || nFetched < nToFetch; nFetched++) {
        if (!_bFetchAndCache(NA_PARSE_NEXT, 1, pbOut, 1, pnFetched)) {
            m_clBrowse.SetRowReady(false);
            return 0;
        }
        if (*pbOut) break;
    }
    if (*pbOut) m_pclRecordCache->SetFetchComplete();
    if (bReadAll) {
        // The last row that is still there: rows other statements deleted meanwhile stay in the
        // cache, marked.
        int nRows = m_pclRecordCache->nGetNbRecord();
        while (nRows > 0 &&
               (m_pclRecordCache->_bRecordDeleted(nRows - 1) || !m_pclRecordCache->bRecordInCache(nRows - 1)))
            nRows--;
        if (nRows > 0) {
            _RestaureRecordFromCache(nRows - 1);
            *pbOut = 0;
            m_clBrowse.SetRowReady(true);
        } else {
            *pbOut = 1;
            m_clBrowse.SetRowReady(false);
        }
    } else {
        m_clBrowse.SetRowReady(!*pbOut);
    }
    return 1;
}

int CNAStatement::_bFetchAndCache(eNA_PARSEDIRECTION eDirection, int bInsert, int* pbOut, long nCount,
                                  long* pnFetched) {
    const int bResult = _bFetch(eDirection, bInsert, pbOut, nCount, pnFetched);
    if (!bResult) return 0;
    if (*pbOut) {
        // The next block inserts its first row itself.
        if (m_clBrowse.bNextBlockNeeded(bCacheCompleted(), eDirection) &&
            !_bFetchNextBloc(eDirection, bInsert, pbOut, nCount, pnFetched)) {
            *pbOut = 1;
            return 0;
        }
        return bResult;
    }
    if (bInsert) {
        const int nRow = m_pclRecordCache->Insere(m_pclRecord->pclGetCurrentRecordValueNoRef(),
                                                  m_pclRecordCache->nGetNbRecord() + static_cast<int>(nCount) - 1);
        if (nRow < 0) {
            *pbOut = 1;
            return 0;
        }
        m_clBrowse.StandOn(nRow);
    }
    SetParseStarted();
    return bResult;
}

// ---------------------------------------------------------------------------------- the SQL result

int CNAStatement::_bFetch(eNA_PARSEDIRECTION eDirection, int, int* pbOut, long nCount, long* pnFetched) {
    *pbOut = 1;
    if (m_pclStatementSQL == nullptr || m_pclStatementSQL->llGetNbRow() < 1) return 1;
    const int64_t llRows = m_pclStatementSQL->llGetNbRow();
    if (nCount == 0 || eDirection == NA_PARSE_CURRENT) {
        *pbOut = m_pclStatementSQL->llGetCurrentRow() < 0 ? 1 : 0;
        m_clBrowse.SetCurrentPosition(m_clBrowse.nGetBlockBase() + m_pclStatementSQL->llGetCurrentRow());
        return *pbOut ? 1 : _bUpdateNARecord(NA_PARSE_CURRENT);
    }
    int64_t llFrom = m_pclStatementSQL->llGetCurrentRow();
    int64_t llStep = nCount;
    switch (eDirection) {
        case NA_PARSE_FIRST:
            llFrom = -1;
            break;
        case NA_PARSE_LAST:
            llFrom = llRows;
            llStep = -nCount;
            break;
        case NA_PARSE_PREVIOUS:
            llStep = -nCount;
            break;
        default:
            break;
    }
    const int bMoved = _bMove(llFrom, llStep, pbOut, pnFetched);
    m_clBrowse.StandOn(m_clBrowse.nGetBlockBase() + m_pclStatementSQL->llGetCurrentRow());
    if (!bMoved) return 0;
    if (*pbOut) return 1;
    return _bUpdateNARecord(eDirection);
}

int CNAStatement::_bMove(int64_t llFrom, int64_t llStep, int* pbOut, long* pnFetched) {
    int bOutOfRange = 0;
    const int64_t llEffective = _llUpdateStep(llFrom, llStep, &bOutOfRange, pnFetched);
    if (bOutOfRange) {
        *pbOut = 1;
        return 1;
    }
    const int64_t llTarget = llFrom + llEffective;
    const int64_t llCurrent = m_pclStatementSQL->llGetCurrentRow();
    if (llTarget == llCurrent) {
        *pbOut = 0;
        return 1;
    }
    if (llTarget != llCurrent + 1 && !m_pclStatementSQL->bDataSeek(static_cast<long>(llTarget))) {
        if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
        return 0;
    }
    if (!_bFetchSQL()) return 0;
    *pbOut = m_pclStatementSQL->bIsEnd() ? 1 : 0;
    return 1;
}

int64_t CNAStatement::_llUpdateStep(int64_t llFrom, int64_t llStep, int* pbOut, long* pnFetched) {
    const int64_t llRows = m_pclStatementSQL->llGetNbRow();
    if (m_pnRecordSaveTab == nullptr || m_nDeletedInBlock == 0) {
        const int64_t llTarget = llFrom + llStep;
        *pbOut = llTarget < 0 || llTarget >= llRows ? 1 : 0;
        if (*pbOut && pnFetched != nullptr) *pnFetched = static_cast<long>(llStep > 0 ? llRows - llFrom - 1 : llFrom);
        return llStep;
    }
    // Rows deleted by another statement are passed over without counting.
    const int64_t llSign = llStep < 0 ? -1 : 1;
    int64_t llLeft = llStep * llSign;
    int64_t llEffective = 0;
    long nPassed = 0;
    for (int64_t llRow = llFrom; llLeft > 0;) {
        llRow += llSign;
        llEffective += llSign;
        if (llRow < 0 || llRow >= llRows) {
            *pbOut = 1;
            if (pnFetched != nullptr) *pnFetched = nPassed;
            return llEffective;
        }
        if (llRow < m_nRecordSaveRows && m_pnRecordSaveTab[llRow] == RECORDSAVE_DELETED) continue;
        llLeft--;
        nPassed++;
    }
    *pbOut = 0;
    return llEffective;
}

int CNAStatement::_bUpdateNARecord(eNA_PARSEDIRECTION eDirection) {
    m_clBrowse.SetOriginalSetByFill(false);
    const int64_t llRow = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetCurrentRow() : -1;
    if (m_pnRecordSaveTab != nullptr && llRow >= 0 && llRow < m_nRecordSaveRows && m_pnRecordSaveTab[llRow] >= 0) {
        // Another statement changed this row: its new values were kept in a saved record.
        CNAStatementAccess* pclAccess = _pclAccess();
        LetBrowseBeforeGo();
        const int bResult = pclAccess->bRestoreOriginalRecordSave(m_pclDataAccess, m_pnRecordSaveTab[llRow]) &&
                            pclAccess->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess) &&
                            bSetStmtOriginalRecord(eDirection);
        m_clBrowse.SetOriginalSetByFill(bResult != 0);
        if (!bResult) _PutBackRowBeforeFill();
        return bResult;
    }
    if (_bUpdateNARecordFromDB()) return 1;
    _PutBackRowBeforeFill();
    return 0;
}

// A row that could not be read whole (a value the host cannot hold) left some of its values in the
// record over the row read before: the record is that row again, and the browse stands where it
// stood, so that a write designates what the host holds and the next move goes on from that row,
// wherever the row that failed lay in its block.
void CNAStatement::_PutBackRowBeforeFill() {
    m_bRowNotHeld = 1;
    if (m_pstBrowseBefore != nullptr) _SaveBrowseBeforeRow();
    if (m_pclRecord == nullptr || m_pclDataAccess == nullptr) return;
    if (m_pclRecord->bOriginalExists()) _pclAccess()->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess);
    if (m_clBrowse.bStarted() && !m_clBrowse.bNoRowRead() && m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_NONE)
        bSetParseNeedUpdate(PARSENEEDUPDATE_REPOSITION);
}

void CNAStatement::KeepBrowseBefore(stBrowseBefore* pst, bool bRowlessOnly) {
    m_bRowNotHeld = 0;
    m_pstBrowseBefore = nullptr;
    pst->bKept = false;
    // A browse of the table cache finds its place in the cache's index.
    if (m_pclTableCacheIndex != nullptr) return;
    pst->bStarted = m_clBrowse.bStarted();
    if (bStandsOnOwnRow()) {
        if (bRowlessOnly) return;
        if (m_clBrowse.nGetReferenceSlot() != -1) {
            // The row is the reference slot's, which the statement's original is made from when
            // asked: saved at once.
            pst->nSlot = _pclAccess()->nKeepOriginalRecordSave(m_pclDataAccess, this);
            if (pst->nSlot < 0) return;
        } else {
            // The value that holds the statement's row: the record's original that lends it, or
            // the statement's own. Neither changes before the read reads a row or fails.
            CNARecordValue* pclRow = m_pclOriginalLender != nullptr && m_pclOriginalLender->bLentTo(m_pclOriginalRecord)
                                         ? m_pclOriginalLender
                                         : m_pclOriginalRecord;
            if (pclRow == nullptr) return;
            pclRow->AddRef();
            pst->pclRow = pclRow;
            m_pstBrowseBefore = pst;
        }
        pst->eCause = m_clBrowse.eGetParseNeedUpdate();
        pst->nPlace = m_clBrowse.nGetDuplicatePlace();
        pst->bKept = true;
        return;
    }
    if (m_pclRecherche != nullptr && (pst->pclSearch = m_pclRecherche->pclSetAside()) == nullptr) return;
    pst->clUserSearch.Copy(&m_clUserSearch);
    pst->bInternalSearch = m_bInternalSearch;
    pst->bKept = true;
}

void CNAStatement::stBrowseBefore::DropRow() {
    if (pclRow != nullptr) pclRow->nRelease();
    pclRow = nullptr;
}

void CNAStatement::_LetBrowseBeforeGo() {
    stBrowseBefore* pst = m_pstBrowseBefore;
    m_pstBrowseBefore = nullptr;
    pst->bKept = false;
    pst->DropRow();
}

void CNAStatement::_SaveBrowseBeforeRow() {
    stBrowseBefore* pst = m_pstBrowseBefore;
    if (pst->pclRow == nullptr) return;
    pst->nSlot = _pclAccess()->nKeepRecordValueSave(m_pclDataAccess, pst->pclRow);
    if (pst->nSlot < 0) pst->bKept = false;
    pst->DropRow();
}

void CNAStatement::EndBrowseBefore(stBrowseBefore* pst, int bResult) {
    m_pstBrowseBefore = nullptr;
    if (pst->bKept && !bResult && m_bRowNotHeld) _PutBrowseBack(*pst);
    m_bRowNotHeld = 0;
    pst->DropRow();
    if (pst->nSlot >= 0) _pclAccess()->nReleaseRecordSave(m_pclDataAccess, pst->nSlot);
    pst->nSlot = -1;
    if (pst->pclSearch != nullptr) pst->pclSearch->nRelease();
    pst->pclSearch = nullptr;
    pst->bKept = false;
    pst->bBoundSeek = false;
}

void CNAStatement::_PutBrowseBack(const stBrowseBefore& st) {
    // A seek bound to its value finishes its work on the search first: the search is then
    // changed whole.
    if (s_pclBoundWork == this) DoBoundSeekWork();
    if (st.nSlot >= 0) {
        // Found again from its row at the next move, along the whole item: the part of the search
        // that failed is no place of the browse's.
        bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
        bSetParseNeedUpdate(st.eCause != PARSENEEDUPDATE_NONE ? st.eCause : PARSENEEDUPDATE_REPOSITION, st.nSlot);
        m_clBrowse.SetDuplicatePlace(st.nPlace);
        DesactivateRechercheUserAndInternal();
        return;
    }
    if (st.pclSearch != nullptr && m_pclRecherche != nullptr) {
        m_pclRecherche->TakeBack(st.pclSearch);
        // The bound seek's value is in the leaves and the kept SELECTs: the leaves take the value
        // back, the SELECTs are made again from them.
        if (st.bBoundSeek) {
            if (!m_pclRecherche->bWriteValueTakenBack()) DesactivateRecherche();
            ForgetSeekSelects();
        }
    } else {
        DesactivateRecherche();
    }
    m_clUserSearch.Copy(&st.clUserSearch);
    m_bInternalSearch = st.bInternalSearch;
    m_clBrowse.SetSearchPastTwins(nullptr);
    if (!st.bStarted) {
        Close();
        return;
    }
    // No row to find again: the next move starts afresh from the end it moves away from, where the
    // row that could not be read is met again.
    bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    bSetParseNeedUpdate(PARSENEEDUPDATE_REPOSITION, -1);
}

void CNAStatement::_RestaureRecordFromCache(int64_t llRow) {
    if (m_pclRecord != nullptr) {
        m_pclRecordCache->bGetAt(m_pclRecord->pclGetOriginalRecordValueNoRef(), static_cast<int>(llRow));
        _pclAccess()->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess);
    }
    m_clBrowse.RowRestored();
    m_clBrowse.StandOn(llRow);
}

// ---------------------------------------------------------------------------------- next block

int CNAStatement::_bFetchNextBloc(eNA_PARSEDIRECTION eDirection, int bReadRecord, int* pbOut, long nCount,
                                  long* pnFetched) {
    (void)pnFetched;
    int bResult;
    {
        // The rows the next block reads join the browse's: its place and its cached rows go on.
        const CNABrowseState::CContinuing clContinuing(m_clBrowse);
        CNAStatementAccess* pclAccess = _pclAccess();
        // The block size of the data access is worked out from the largest row met.
        if (m_pclStatementSQL != nullptr && pclAccess->bSizesBlocksByRecord(m_pclDataAccess)) {
            const int64_t llLongest = m_pclStatementSQL->llGetMaxRowLength();
            if (llLongest > 0) pclAccess->RaiseRecordSize(m_pclDataAccess, static_cast<uint64_t>(llLongest));
        }
        if (eDirection == NA_PARSE_FIRST) eDirection = NA_PARSE_NEXT;
        if (eDirection == NA_PARSE_LAST) eDirection = NA_PARSE_PREVIOUS;
        // The data access speaks in the browse's order, not in the SQL order.
        if (m_pclTableCacheIndex == nullptr && bInvertFetch()) eDirection = _eReversed(eDirection);
        if (bCacheEnabled()) {
            // The continuation starts after the last row cached; the original record is the host's
            // again when nothing follows.
            _SettleStmtOriginalRecord();
            CNARecordValue* pclKept = m_pclOriginalRecord != nullptr ? m_pclOriginalRecord->pclGetClone(-1) : nullptr;
            if (pclKept != nullptr) pclKept->AddRef();
            if (m_pclOriginalRecord != nullptr || _bAllocStmtOriginalRecord())
                m_pclRecordCache->bGetAt(m_pclOriginalRecord, m_pclRecordCache->nGetNbRecord() - 1);
            bResult = pclAccess->bGoToStmtOriginalRecord(m_pclDataAccess, 0, this, bReadRecord, eDirection, nCount);
            if ((!bResult || m_clBrowse.bOutOfFile()) && pclKept != nullptr && m_pclOriginalRecord != nullptr)
                m_pclOriginalRecord->bCopyRecordValue(pclKept, -1);
            if (pclKept != nullptr) pclKept->nRelease();
        } else {
            bResult = pclAccess->bGoToStmtOriginalRecord(m_pclDataAccess, 0, this, bReadRecord, eDirection, nCount);
        }
        *pbOut = m_clBrowse.bOutOfFile() ? 1 : 0;
        // The row the next block starts with is the original record already, its place among its
        // twins counted by the fetch that found it: the fetch this one answers counts it no further.
        if (bResult && !m_clBrowse.bOutOfFile()) m_clBrowse.SetOriginalSetByFill(true);
    }
    m_clBrowse.MarkBlockPastStart();
    return bResult;
}

int CNAStatement::bMove(long, int bReadRecord) {
    ResetQuery();
    EnableCache(0);
    CNACommand* pclWhere = _pclAllocCommand();
    if (pclWhere == nullptr) return 0;
    CNACommand* pclCommand = _pclAllocCommand();
    int bResult = pclCommand != nullptr && _bAddWHERELatestReadOfItsTable(pclWhere, 0);
    if (bResult) bResult = bBuildQuerySELECT(pclCommand, 0, nullptr, 1, pclWhere);
    if (bResult) bResult = bExecute(0, bReadRecord ? NA_ST_PREPARE : NA_ST_NOPREPARE);
    if (bResult) bResult = bFetch(NA_PARSE_FIRST, bReadRecord, 1);
    pclWhere->nRelease();
    if (pclCommand != nullptr) pclCommand->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- the original record

int CNAStatement::_bAllocStmtOriginalRecord() {
    _DropStmtOriginalLender();
    auto* pcl = new (std::nothrow) CNARecordValue(m_pclError);
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    pcl->AddRef();
    if (m_pclOriginalRecord != nullptr) m_pclOriginalRecord->nRelease();
    m_pclOriginalRecord = pcl;
    return 1;
}

void CNAStatement::_SetAsideStmtOriginalRecord() {
    if (m_pclOriginalRecord == nullptr) return;
    _DropStmtOriginalLender();
    // One that another holder shares keeps the row it holds for it: it is only let go.
    if (m_pclOriginalRecord->nGetRef() != 1) {
        m_pclOriginalRecord->nRelease();
    } else {
        if (m_pclSpareOriginalRecord != nullptr) m_pclSpareOriginalRecord->nRelease();
        m_pclSpareOriginalRecord = m_pclOriginalRecord;
    }
    m_pclOriginalRecord = nullptr;
}

int CNAStatement::bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection) {
    return _bSetStmtOriginalRecord(eDirection, false, nullptr);
}

[[gnu::always_inline]] inline int CNAStatement::_bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection,
                                                                        bool bRecordTakesRow, bool* pbLend) {
    if (m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_REPOSITION) bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    CNAStatementAccess* pclAccess = _pclAccess();
    if (eDirection == NA_PARSE_CURRENT && m_clBrowse.nGetReferenceSlot() != -1) {
        // The reference row follows the row now current; the statement holds the new slot's
        // reference in place of the old one's.
        const int nSlot = pclAccess->nKeepCurrentRecordSave(m_pclDataAccess);
        if (nSlot < 0) return 0;
        pclAccess->nReleaseRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot());
        m_clBrowse.SetReferenceSlot(nSlot);
        return 1;
    }
    if (m_pclRecord == nullptr) return 0;
    // The rank follows the browse's order, which a statement read from its other end runs against.
    const bool bReversed = m_pclTableCacheIndex == nullptr && bInvertFetch();
    const bool bBackward = (eDirection == NA_PARSE_LAST || eDirection == NA_PARSE_PREVIOUS) != bReversed;
    // The row's value asked of the record once, compared and copied straight.
    const CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    bool bFreshRank = false;
    if (m_pclOriginalRecord == nullptr) {
        // The one set aside serves when it reports into the statement's error object, as a new
        // one would; the row's copy below then leaves it as it would leave a new one.
        CNARecordValue* pclSpare = m_pclSpareOriginalRecord;
        if (pclSpare != nullptr && pclCurrent != nullptr && m_pclError != nullptr &&
            pclSpare->pclGetErrorNoRef() == m_pclError) {
            m_pclSpareOriginalRecord = nullptr;
            m_pclOriginalRecord = pclSpare;
            pclSpare->PrepareForCopyOf(pclCurrent);
        } else if (!_bAllocStmtOriginalRecord()) {
            return 0;
        }
        m_clBrowse.StartRank(bBackward);
        bFreshRank = true;
    } else if (eDirection == NA_PARSE_FIRST || eDirection == NA_PARSE_LAST) {
        m_clBrowse.StartRank(bBackward);
        bFreshRank = true;
    } else if (m_clBrowse.bOriginalSetByFill()) {
        // Counted when its saved record was restored: the original record is this row already.
    } else if (eDirection == NA_PARSE_NEXT || eDirection == NA_PARSE_PREVIOUS) {
        // A twin of the row before moves the rank; any other row starts a rank of its own, from the
        // end of its twins the browse met first.
        const CNARecordValue* pclBefore = nullptr;
        if (!_bBrowseRowsHaveNoTwins() && pclCurrent != nullptr && (pclBefore = _pclStmtOriginalRow()) != nullptr &&
            !_bTwinItemTellsApart(pclCurrent, pclBefore) && _bTwinOfWhole(pclCurrent, pclBefore)) {
            m_clBrowse.StepAmongTwins(bBackward);
        } else {
            m_clBrowse.StartRank(bBackward);
            bFreshRank = true;
        }
    }
    // A rank counted afresh counts the twins as they stand, those a rollback gave back included:
    // their gaps are filled (a gap among the twins the browse was found again from is its own).
    if (bFreshRank && !m_clBrowse.astGetTwinGaps().empty() && pclCurrent != nullptr)
        pclAccess->ForgetTwinGapsGivenBack(m_pclDataAccess, this, pclCurrent);
    m_clBrowse.RowRead();
    // The record's original takes the row as it stands, its state word included; a row without an
    // identity would leave it the one it had, which a copy of the row has not.
    if (bRecordTakesRow && pclCurrent != nullptr && pclCurrent->eGetRecordState() == NA_RECORDSTATE_PRESENT &&
        pclCurrent->pclGetRecordIdNoRef() != nullptr) {
        // The row before is not needed any more: the lending waits for this one.
        _PauseStmtOriginalLending();
        *pbLend = true;
        return 1;
    }
    // The row before is not needed any more.
    _DropStmtOriginalLender();
    return m_pclOriginalRecord->bCopyRecordValue(pclCurrent, -1);
}

[[gnu::always_inline]] inline int CNAStatement::_bTakeRowOfRecordOriginal(int bRead) {
    CNARecordValue* pclOriginal = m_pclRecord->pclGetOriginalRecordValueNoRef();
    if (bRead && pclOriginal != nullptr && pclOriginal != m_pclOriginalRecord) {
        // The lending put aside for this row goes on, its references as they were.
        CNARecordValue* pclPaused = m_pclPausedBorrower;
        if (pclPaused != nullptr && pclPaused == m_pclOriginalRecord && m_pclOriginalLender == pclOriginal &&
            pclOriginal->bResumeLending(pclPaused)) {
            m_pclPausedBorrower = nullptr;
            return 1;
        }
        _DropStmtOriginalLender();
        pclOriginal->LendTo(m_pclOriginalRecord);
        pclOriginal->AddRef();
        m_pclOriginalLender = pclOriginal;
        return 1;
    }
    _DropStmtOriginalLender();
    return m_pclOriginalRecord->bCopyRecordValue(m_pclRecord->pclGetCurrentRecordValueNoRef(), -1);
}

void CNAStatement::_SettleStmtOriginalRecord() {
    _EndStmtOriginalLending(1);
}

void CNAStatement::_DropStmtOriginalLender() {
    _EndStmtOriginalLending(0);
}

void CNAStatement::_EndStmtOriginalLending(int bCopy) {
    CNARecordValue* pclLender = m_pclOriginalLender;
    if (pclLender == nullptr) return;
    m_pclOriginalLender = nullptr;
    CNARecordValue* pclPaused = m_pclPausedBorrower;
    if (pclPaused != nullptr) {
        // Put aside, the lender holds a row the statement's value never read: nothing to copy.
        m_pclPausedBorrower = nullptr;
        pclPaused->nRelease();
    } else if (pclLender->bLentTo(m_pclOriginalRecord)) {
        pclLender->EndLending(bCopy);
    }
    pclLender->nRelease();
}

[[gnu::always_inline]] inline void CNAStatement::_PauseStmtOriginalLending() {
    CNARecordValue* pclLender = m_pclOriginalLender;
    if (pclLender == nullptr || m_pclPausedBorrower != nullptr || !pclLender->bLentTo(m_pclOriginalRecord)) {
        _DropStmtOriginalLender();
        return;
    }
    m_pclPausedBorrower = pclLender->pclPauseLending();
}

[[gnu::always_inline]] inline const CNARecordValue* CNAStatement::_pclStmtOriginalRow() const {
    const CNARecordValue* pclLender = m_pclOriginalLender;
    return pclLender != nullptr && pclLender->bLentTo(m_pclOriginalRecord) ? pclLender : m_pclOriginalRecord;
}

CNARecordValue* CNAStatement::pclGetStmtOriginalRecord() {
    _SettleStmtOriginalRecord();
    if (m_pclOriginalRecord == nullptr && !_bAllocStmtOriginalRecord()) return nullptr;
    if (m_clBrowse.nGetReferenceSlot() != -1)
        _pclAccess()->bCopySaveToRecord(m_pclDataAccess, m_clBrowse.nGetReferenceSlot(), m_pclOriginalRecord);
    return m_pclOriginalRecord;
}

int CNAStatement::bUpdateChangedTypeInCurrentRecord() {
    _DropStmtOriginalLender();
    // The row waiting is of the types before: the record of the rows read again goes with it.
    _DropPendingOriginal();
    if (m_pclRebuildRecord != nullptr) {
        m_pclRebuildRecord->nRelease();
        m_pclRebuildRecord = nullptr;
    }
    m_nTwinItemSerial = 0;
    if (m_pclOriginalRecord != nullptr) {
        m_pclOriginalRecord->nRelease();
        m_pclOriginalRecord = nullptr;
    }
    // Rows of the new types are copied into new values only.
    if (m_pclSpareOriginalRecord != nullptr) {
        m_pclSpareOriginalRecord->nRelease();
        m_pclSpareOriginalRecord = nullptr;
    }
    m_clBrowse.ForgetRank();
    return _bAllocStmtOriginalRecord();
}

// ---------------------------------------------------------------------------------- small members

void CNAStatement::EvalHTrouve(int* pbFound, int* pbInside) const {
    if (pbFound != nullptr) *pbFound = m_clBrowse.bFound() ? 1 : 0;
    if (pbInside != nullptr) *pbInside = m_clBrowse.bOutOfFile() ? 0 : 1;
}

void CNAStatement::_SetCurrentRecord(int64_t ll) {
    m_clBrowse.StandOn(ll);
}

void CNAStatement::PrepareReopen() {
    m_clBrowse.ForgetRowLost();
    m_clBrowse.ForgetUpdate();
}

void CNAStatement::SetParseStarted() {
    m_clBrowse.Start();
    m_clFilterAtStart.SetFilter(m_pclFilter);
}

int CNAStatement::bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOut, CAny* ptabValues, int nValues) {
    int bResult = bFetch(eDirection, 1, 1);
    if (bResult && m_clBrowse.bFound() && m_pclRecord != nullptr) {
        const int n = nValues < m_pclRecord->nGetNumColumns() ? nValues : m_pclRecord->nGetNumColumns();
        for (int i = 0; i < n && bResult; i++)
            bResult = m_pclRecord->pclGetColumnNoRef(i)->bGetCurrentValue(&ptabValues[i], 0);
    }
    if (pbOut != nullptr) *pbOut = m_clBrowse.bOutOfFile() ? 1 : 0;
    return bResult;
}

void CNAStatement::CurrentRecordNotFound(const wchar_t* pszItem, int nFileId, int nSite) {
    m_clBrowse.LoseRow();
    m_clBrowse.ReadNoRow();
    _AddRecordLostError(NA_ERRORTYPE_GENERAL, nFileId, nSite, pszItem);
}

// ---------------------------------------------------------------------------------- the record cache

void CNAStatement::_EnableCache(int bOn) {
    if (bOn) {
        if (m_pclRecordCache == nullptr) {
            m_pclRecordCache = new (std::nothrow) CNARecordCache;
            if (m_pclRecordCache == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
                return;
            }
            m_pclRecordCache->AddRef();
        }
        m_pclRecordCache->SetActive(1);
        if (m_pclRecordCache->nGetNbRecord() == 0) _SetBestCacheMethod();
        return;
    }
    if (m_pclRecordCache == nullptr) return;
    if (m_pclRecordCache->nGetRef() != 1) {
        // Shared with the table cache or an index: the others keep it as it is.
        CNARecordCache* pcl = m_pclRecordCache;
        m_pclRecordCache = nullptr;
        pcl->nRelease();
    } else {
        m_pclRecordCache->SupprimeTout();
        m_pclRecordCache->SetActive(0);
    }
}

void CNAStatement::EmptyCache() {
    if (m_pclRecordCache != nullptr) m_pclRecordCache->SupprimeTout();
}

int CNAStatement::bCacheEnabled() const {
    return m_pclRecordCache != nullptr && m_pclRecordCache->bIsActive();
}

int CNAStatement::bCacheCompleted() const {
    return bCacheEnabled() && m_pclRecordCache->bIsComplete();
}

void CNAStatement::_SetRecordCache(CNARecordCache* pclCache) {
    if (pclCache != nullptr) pclCache->AddRef();
    if (m_pclRecordCache != nullptr) m_pclRecordCache->nRelease();
    m_pclRecordCache = pclCache;
}

int CNAStatement::bIndexCache() const {
    if (!_bSourceIsQuery()) return 0;
    return (m_clBrowse.nGetBrowseFlags() & WPF_COUNT_BROWSE) != 0 || _bRequeteSansCorrection() ? 1 : 0;
}

CNARecordCache* CNAStatement::pclGetFullRecordCache() {
    if (m_pclRecordCache == nullptr) return nullptr;
    if (m_pclRecordCache->bIsComplete()) return m_pclRecordCache;
    return _bCompleteCache() ? m_pclRecordCache : nullptr;
}

int CNAStatement::_bCompleteCache() {
    const eNA_PARSEDIRECTION eDirection =
        m_pclTableCacheIndex == nullptr && bInvertFetch() ? NA_PARSE_PREVIOUS : NA_PARSE_NEXT;
    // A closed result is run again without emptying the cache: a completion that began with
    // Close would hand out a cache without the rows already read.
    if ((m_pclStatementSQL == nullptr || !m_pclStatementSQL->bIsResultOpen()) && !_bExecuteAgainKeepingCache())
        return 0;
    CNAStatementAccess* pclAccess = _pclAccess();
    const wchar_t* pszKey = m_clKey.pszGet() != nullptr ? m_clKey.pszGet() : L"";
    int nPosition = 0;
    if (!pclAccess->bHSauvePosition(m_pclDataAccess, &nPosition, pszKey, 0)) return 0;
    const int nRows = m_pclRecordCache != nullptr ? m_pclRecordCache->nGetNbRecord() : 0;
    m_clBrowse.SetCurrentPosition(m_clBrowse.nGetBlockLimit() != NO_LIMIT && nRows > 0 ? nRows - 2 : nRows - 1);
    const CNABrowseState::stReferenceAside stAside = m_clBrowse.stSetReferenceAside();
    int bResult = 1;
    for (int bOut = 0; bResult && !bOut;) {
        eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
        bResult = pclAccess->bHLitxxx(m_pclDataAccess, pszKey, eDirection, 0, static_cast<eNA_LOCKTYPE>(1), &eLockOut,
                                      m_clBrowse.nGetBrowseFlags());
        if (bResult) bResult = pclAccess->bHEndehors(m_pclDataAccess, pszKey, &bOut);
    }
    // The host's place comes back even after a failed read, and the saved position never outlives
    // the completion.
    wchar_t szItem[ITEM_BUFFER];
    STR_nCopy(szItem, ITEM_BUFFER, pszKey, -1);
    const int bReturned = pclAccess->bHRetourPosition(m_pclDataAccess, nPosition, szItem, 0, 0);
    if (!bReturned) pclAccess->bHLiberePosition(m_pclDataAccess, nPosition);
    m_clBrowse.PutReferenceBack(stAside);
    return bResult && bReturned;
}

// ---------------------------------------------------------------------------------- per mille and counts

int CNAStatement::bHPositionne(int nPerThousand, int, NA_WRITEPARSEFLAGS nFlags) {
    CNAStatementAccess* pclAccess = _pclAccess();
    int64_t llTarget = 1;
    if (nPerThousand != 0) {
        int64_t llCount = 0;
        if (!pclAccess->bGetNbEnr(m_pclDataAccess, &llCount, COUNT_OPTIONS, WPF_COUNT_BROWSE, this, -1)) return 0;
        llTarget = static_cast<int64_t>(nPerThousand) * llCount / 1000;
        if (llTarget < 1) llTarget = 1;
    }
    eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
    return pclAccess->bSkipRecord(m_pclDataAccess, m_clItemName.pszGet() != nullptr ? m_clItemName.pszGet() : L"",
                                  NA_PARSE_FIRST, static_cast<long>(llTarget), 1, static_cast<eNA_LOCKTYPE>(0),
                                  &eLockOut, nFlags | WPF_THROUGH_CACHE);
}

int CNAStatement::bHPositionCourante(int* pnPerThousand, int) {
    *pnPerThousand = 1;
    CNAStatementAccess* pclAccess = _pclAccess();
    int64_t llCount = 0;
    int64_t llPosition = 0;
    if (m_pclDataAccess != nullptr && m_pclDataAccess->pclGetTableCacheNoRef() != nullptr) {
        // The whole table is on the client: the count is the complete cache's, the place the index's.
        CNARecordCache* pclCache = pclGetFullRecordCache();
        if (pclCache == nullptr) return 0;
        llCount = pclCache->nGetNbRecord();
        if (llCount > 0) {
            int bFound = 1;
            if (m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE && !bUpdateParsePositionInCacheIndex(&bFound))
                return 0;
            llPosition = m_pclTableCacheIndex != nullptr ? m_pclTableCacheIndex->nGetPreviousRecordNbr() + 1
                                                         : m_clBrowse.llGetCurrentPosition() + 1;
            // An index left past its last row counts as on it.
            if (llPosition > llCount) llPosition = llCount;
        }
    } else if (!pclAccess->bGetNbEnr(m_pclDataAccess, &llCount, COUNT_OPTIONS, WPF_COUNT_BROWSE, this, -1)) {
        return 0;
    } else if (llCount != 0 && (bExistRechercheObject() || m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE ||
                                !m_clBrowse.bBlockAtStart())) {
        // The statement's own place is not the browse's: the rows before the current one are
        // counted.
        int64_t llBefore = 0;
        if (!pclAccess->bGetNbEnr(m_pclDataAccess, &llBefore, COUNT_OPTIONS, WPF_COUNT_BROWSE, this, NA_PARSE_PREVIOUS))
            return 0;
        llPosition = llBefore + 1;
    } else if (m_pclTableCacheIndex == nullptr && bInvertFetch()) {
        llPosition = llCount - m_clBrowse.llGetCurrentPosition();
    } else {
        llPosition = m_clBrowse.llGetCurrentPosition() + 1;
    }
    if (llCount < 1) return 1;
    const int64_t llScaled = llPosition * 1000;
    *pnPerThousand = static_cast<int>(llScaled / llCount + (llScaled % llCount != 0 ? 1 : 0));
    return 1;
}

int CNAStatement::bGetNbEnrCurrentParse(int64_t* pllCount, NA_WRITEPARSEFLAGS nFlags, int bWithFilter) {
    const int bSameFilter = m_clFilterAtStart.bFilterEquals(m_pclFilter);
    const int bFilterAllowed = !bWithFilter || !bExistFilter();
    if (bCacheCompleted() && !bExistRechercheObject() && bSameFilter && bFilterAllowed &&
        (m_clBrowse.nGetBrowseFlags() & WPF_COUNT_BROWSE) != 0 && (nFlags & WPF_COUNT_BROWSE) != 0) {
        *pllCount = m_pclRecordCache->nGetNbRecord() - static_cast<int64_t>(m_pclRecordCache->nGetNbDeleted());
        return 1;
    }
    if (m_clBrowse.bStarted() && m_clBrowse.bBlockIsWholeBrowse() && !bExistRechercheObject() && bSameFilter &&
        bFilterAllowed && m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_REBUILD) {
        if (m_pclTableCacheIndex != nullptr) {
            *pllCount = m_pclTableCacheIndex->nGetRecordNbr();
            return 1;
        }
        // A browse that must find its place again may hold another query's rows: a return to a
        // saved position after a seek leaves the seek's rows, the search gone.
        if (m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE) return 0;
        const int64_t llRows =
            m_pclStatementSQL != nullptr && m_pclStatementSQL->llGetNbRow() > 0 ? m_pclStatementSQL->llGetNbRow() : 0;
        *pllCount = llRows - m_nDeletedInBlock;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------- reference row and saved rows

int CNAStatement::_bSetParseNeedUpdateSlot(int nSlot) {
    CNAStatementAccess* pclAccess = _pclAccess();
    if (m_clBrowse.nGetReferenceSlot() != -1)
        pclAccess->nReleaseRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot());
    m_clBrowse.SetReferenceSlot(nSlot);
    if (nSlot != -1) pclAccess->AddRefRecordSave(m_pclDataAccess, nSlot);
    if (m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_REBUILD && m_pclStatementSQL != nullptr)
        _bResetStatementSQL();
    return 1;
}

int CNAStatement::_bAllocRecordSaveTab() {
    if (m_pnRecordSaveTab != nullptr) return 1;
    const int64_t llRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    if (llRows < 1) return 0;
    m_pnRecordSaveTab = new (std::nothrow) int32_t[static_cast<size_t>(llRows)];
    if (m_pnRecordSaveTab == nullptr) return 0;
    for (int64_t i = 0; i < llRows; i++) m_pnRecordSaveTab[i] = RECORDSAVE_NONE;
    m_nRecordSaveRows = static_cast<uint32_t>(llRows);
    m_nDeletedInBlock = 0;
    return 1;
}

void CNAStatement::_ReleaseRecordSaveTab() {
    CNAStatementAccess* pclAccess = _pclAccess();
    for (uint32_t i = 0; i < m_nRecordSaveRows; i++)
        if (m_pnRecordSaveTab[i] >= 0) pclAccess->nReleaseRecordSave(m_pclDataAccess, m_pnRecordSaveTab[i]);
    delete[] m_pnRecordSaveTab;
    m_pnRecordSaveTab = nullptr;
}
