// The data access's reads: along a browse item (first, last, next, previous), skips, reads by record
// number, the fetch they share, the browse SELECT with the size of its blocks, and the
// re-positioning of a statement on the record the host holds.
#include <cwchar>
#include <new>
#include <vector>

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/model/NAParameter.h"
#include "native/model/NARecord.h"
#include "native/model/NATransactionWork.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NAReadStamp.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NATableCache.h"
#include "native/table/NADataAccess.h"

namespace {

// Debug sites of this unit.
constexpr int SITE_RECORD_NUMBER = 14;
constexpr int SITE_QUERY_FILTERED = 15;
constexpr int SITE_OUT_UNKNOWN_ITEM = 17;
constexpr int SITE_FOUND_UNKNOWN_ITEM = 18;
constexpr int SITE_CANNOT_GO_BACK = 27;
constexpr int SITE_CANNOT_REPOSITION = 28;

constexpr unsigned USER_ERROR_UNKNOWN_ITEM = 5;
constexpr unsigned USER_ERROR_RECORD_NUMBER = 18;
constexpr unsigned USER_ERROR_QUERY_FILTERED = 35;
constexpr unsigned USER_ERROR_CANNOT_GO_BACK = 82;
constexpr unsigned USER_ERROR_CANNOT_REPOSITION = 83;

// Automatic block size: about one megabyte of rows, never fewer than this many.
constexpr int64_t AUTOMATIC_BLOCK_BYTES = 0x100000;
constexpr int64_t AUTOMATIC_BLOCK_MIN_ROWS = 20;
constexpr int64_t CACHE_SIZE_AUTOMATIC = -2;

// The lock types that take a position before a fetch, to come back when the lock fails.
constexpr unsigned LOCK_WITH_POSITION_LOW = 2;
constexpr unsigned LOCK_WITH_POSITION_HIGH = 3;

bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || psz[0] == 0;
}

// Whether the condition passes the rows whose column is NULL and no other: the column sought equal
// to NULL (written IS NULL), alone or ANDed with other conditions.
bool _bOnlyNullsPass(const CNAExpression* pclCondition, const CNAColumn* pclColumn) {
    if (pclCondition == nullptr || pclColumn == nullptr) return false;
    if (pclCondition->eGetOperator() == NAOP_AND)
        return _bOnlyNullsPass(pclCondition->pclGetLeftNoRef(), pclColumn) ||
               _bOnlyNullsPass(pclCondition->pclGetRightNoRef(), pclColumn);
    const CNAColumn* pclOf = pclCondition->pclGetColumnNoRef();
    if (!pclCondition->bIsLeaf() ||
        (pclOf != pclColumn && (_bEmpty(pclOf->pszGetName()) || _bEmpty(pclColumn->pszGetName()) ||
                                wcscmp(pclOf->pszGetName(), pclColumn->pszGetName()) != 0)))
        return false;
    if (pclCondition->eGetOperator() == NAOP_ISNULL) return true;
    const CNAConvertVariant* pclValue = pclCondition->pclGetValueNoRef();
    return pclCondition->eGetOperator() == NAOP_EQUAL && (pclValue == nullptr || pclValue->bIsNull());
}

// The statement is to be rebuilt or re-positioned from a fresh save of the access's original
// record; the statement holds the save with its own reference.
void _MarkOnFreshSave(CNADataAccess* pclAccess, CNAStatement* pclStatement,
                      CNAStatement::ePARSENEEDUPDATECAUSE eCause) {
    const int nSlot = pclAccess->nKeepOriginalRecordSave(nullptr);
    pclStatement->bSetParseNeedUpdate(eCause, nSlot);
    pclAccess->nReleaseRecordSave(nSlot);
}

}  // namespace

// ---------------------------------------------------------------------------------- along an item

int CNADataAccess::bHLitxxx(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock,
                            eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags) {
    if (pszItem == nullptr) pszItem = L"";
    int bResult = 0;
    if (!_bReadOnFromLastRow(pszItem, eDirection, bReadRecord, eLock, peLockOut, nFlags, &bResult))
        bResult = _bReadAlongItem(pszItem, eDirection, bReadRecord, eLock, peLockOut, nFlags);
    _KeepPlainRead(eDirection, bReadRecord, eLock, nFlags, bResult);
    if (bReadRecord) NoteRecordAfterRead(bResult);
    return bResult;
}

void CNADataAccess::NoteRecordAfterRead(int bResult) {
    if (bResult)
        m_bNoCurrentRecord =
            m_pclCurrentStatement != nullptr && m_pclCurrentStatement->clGetBrowse().bOutOfFile() ? 1u : 0u;
    else if (m_pclRecord == nullptr || !m_pclRecord->bOriginalExists())
        m_bNoCurrentRecord = 1;
}

[[gnu::always_inline]] inline bool CNADataAccess::_bReadOnFromLastRow(const wchar_t* pszItem,
                                                                      eNA_PARSEDIRECTION eDirection, int bReadRecord,
                                                                      eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                                                      NA_WRITEPARSEFLAGS nFlags, int* pbResult) {
    const stPlainRead& stLast = m_stPlainRead;
    CNAStatement* pclStatement = stLast.pclStatement;
    if (pclStatement == nullptr || CNAReadStamp::nGet() != stLast.nStamp + 1 || eDirection != stLast.eDirection ||
        bReadRecord != stLast.bReadRecord || eLock != stLast.eLock || nFlags != stLast.nFlags)
        return false;
    // What the whole road would find, each step of it as it stands: the statement of the item the
    // current one, no browse to resume, no table cache.
    if (m_bResumeBrowse || m_pclTableCache != nullptr || m_pclCurrentStatement != pclStatement ||
        m_pclLastStatement != pclStatement || !_bIsLastStatementKey(pszItem))
        return false;
    // The browse under way on a row of its own, ready to move from it: nothing to find again, its
    // filter the one it started with, and a statement that reads either way.
    const CNABrowseState& clBrowse = pclStatement->clGetBrowse();
    if (!clBrowse.bStarted() || clBrowse.bRowLost() || clBrowse.bOutOfFile() ||
        clBrowse.eGetParseNeedUpdate() != CNAStatement::PARSENEEDUPDATE_NONE ||
        pclStatement->bFilterChangedSinceStart())
        return false;
    const bool bAgainstOrder = (eDirection == NA_PARSE_PREVIOUS) != (pclStatement->bInvertFetch() != 0);
    if (bAgainstOrder && !pclStatement->bCanFetchBackward()) return false;
    pclStatement->AddRef();
    int bResult = 0;
    if (pclStatement->bSetLockType(eLock)) {
        // The shared fetch's steps for a lock that keeps no position: the row read and locked as
        // asked; a search goes on only from a read that went out of its rows.
        long nFetched = 0;
        pclStatement->GoBackFromUndoneWrites(true);
        bResult = bAgainstOrder ? pclStatement->bFetch(eDirection, bReadRecord, 1, &nFetched)
                                : pclStatement->bFetchStep(eDirection, bReadRecord, &nFetched);
        if (bResult && !pclStatement->clGetBrowse().bOutOfFile() &&
            !bLockUnlockRecord(pclStatement, eLock, 0, peLockOut))
            bResult = 0;
        if (bResult && pclStatement->clGetBrowse().bOutOfFile()) {
            const stFetchRead st{pclStatement, pszItem, eDirection, 1, bReadRecord, eLock, peLockOut, nFlags};
            bResult = _bGoOnWithSearch(st, bResult, nFetched);
        }
    }
    if (!bResult) bResult = _bRetryFailedRead(pclStatement, pszItem, eDirection, eLock, peLockOut, nFlags);
    pclStatement->nRelease();
    *pbResult = bResult;
    return true;
}

void CNADataAccess::_KeepPlainRead(eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock,
                                   NA_WRITEPARSEFLAGS nFlags, int bResult) {
    const unsigned nLock = static_cast<unsigned>(eLock);
    CNAStatement* pclStatement = m_pclCurrentStatement;
    const bool bPlain = bResult && (eDirection == NA_PARSE_NEXT || eDirection == NA_PARSE_PREVIOUS) &&
                        nLock != LOCK_WITH_POSITION_LOW && nLock != LOCK_WITH_POSITION_HIGH &&
                        pclStatement != nullptr && !pclStatement->clGetBrowse().bOutOfFile();
    m_stPlainRead = bPlain ? stPlainRead{pclStatement, CNAReadStamp::nGet(), eDirection, bReadRecord, eLock, nFlags}
                           : stPlainRead{nullptr, 0, NA_PARSE_NEXT, 0, eNA_LOCKTYPE{}, 0};
}

int CNADataAccess::_bReadAlongItem(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bReadRecord,
                                   eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags) {
    CNAStatement* pclStatement = _pclStatementToRead(pszItem, eDirection, &nFlags);
    if (pclStatement == nullptr) return 0;
    // A row the read cannot hold leaves the browse where it stood (a first or a last opens it
    // afresh; a next or a previous from a row goes back to that row by itself).
    const bool bEnd = eDirection == NA_PARSE_FIRST || eDirection == NA_PARSE_LAST;
    CNAStatement::stBrowseBefore stBefore;
    if (m_nQuery == 0) pclStatement->KeepBrowseBefore(&stBefore, !bEnd);
    const bool bFilterChanged = pclStatement->bFilterChangedSinceStart();
    int bReopen = 0;
    bool bFetch = true;
    if (eDirection == NA_PARSE_NEXT || eDirection == NA_PARSE_PREVIOUS) {
        if (bFilterChanged) pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION);
    } else {
        _ForgetTwinGapsGivenBack(pclStatement);
        bReopen = _bReopenForEnd(pclStatement, eDirection, &nFlags, bFilterChanged);
        pclStatement->SetBrowseFlags(nFlags);
        pclStatement->SetItemName((nFlags & WPF_QUERY_ORDER) != 0 ? pszGetBestParseItemName() : pszItem);
        bFetch = _bPrepareTableCacheForEnd(pclStatement, pszItem, nFlags, bFilterChanged, &bReopen);
    }
    int bResult = 0;
    if (bFetch) bResult = _bFetch(pclStatement, pszItem, eDirection, 1, bReadRecord, eLock, peLockOut, nFlags, bReopen);
    if (!bResult) bResult = _bRetryFailedRead(pclStatement, pszItem, eDirection, eLock, peLockOut, nFlags);
    pclStatement->EndBrowseBefore(&stBefore, bResult);
    pclStatement->nRelease();
    // A query run as written reads its first or last record again through what it already holds.
    if (bResult && (eDirection == NA_PARSE_FIRST || eDirection == NA_PARSE_LAST) && bRequeteSansCorrection() &&
        (nFlags & (WPF_QUERY_ORDER | WPF_READ_ONLY_WHAT_IS_THERE)) == 0)
        return bHLitxxx(pszItem, eDirection, bReadRecord, eLock, peLockOut, nFlags | WPF_READ_ONLY_WHAT_IS_THERE);
    return bResult;
}

CNAStatement* CNADataAccess::_pclStatementToRead(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                                 NA_WRITEPARSEFLAGS* pnFlags) {
    CNAStatement* pclCurrent = m_pclCurrentStatement;
    // A browse the host resumes, without a filter or a search in between, reads what its statement
    // (or the table cache) already holds when it goes on in the same item and order.
    if (m_bResumeBrowse && m_pclLatestFilter == nullptr && pclCurrent != nullptr &&
        !pclCurrent->bExistRechercheObject()) {
        const wchar_t* pszCurrentItem = pclCurrent->pszGetItemName();
        if ((m_nQueryFlags & QUERYFLAG_AS_WRITTEN) != 0 || (*pnFlags & WPF_QUERY_ORDER) != 0 ||
            (STR_nCompareW(pszCurrentItem != nullptr ? pszCurrentItem : L"", pszItem, 3) == 0 &&
             (pclCurrent->nGetBrowseFlags() & WPF_QUERY_ORDER) == 0)) {
            *pnFlags |= WPF_READ_ONLY_WHAT_IS_THERE;
            if ((*pnFlags & WPF_NO_CACHE) != 0) {
                pclCurrent->EnableCache(0);
                _FreeTableCache();
            }
        }
    }
    CNAStatement* pclStatement = nullptr;
    if (m_bResumeBrowse && (*pnFlags & WPF_RESUME) != 0 && pclCurrent != nullptr &&
        CHashTableBounce::nStringLogiqueCompare(
            pszItem, pclCurrent->pszGetKey() != nullptr ? pclCurrent->pszGetKey() : L"") == 0) {
        pclStatement = pclCurrent;
        pclStatement->AddRef();
        pclStatement->SetParseStarted();
    } else {
        pclStatement = _pclGetNewItemStatement(pszItem, eDirection, *pnFlags);
    }
    m_bResumeBrowse = 0;
    return pclStatement;
}

int CNADataAccess::_bReopenForEnd(CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection,
                                  NA_WRITEPARSEFLAGS* pnFlags, bool bFilterChanged) {
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    // A browse asked in another order than the one it runs in starts afresh.
    if ((*pnFlags & WPF_READ_ONLY_WHAT_IS_THERE) != 0 && pclBrowse->bStarted() &&
        (*pnFlags & WPF_QUERY_ORDER) != (pclBrowse->nGetBrowseFlags() & WPF_QUERY_ORDER) && m_pclTableCache == nullptr)
        *pnFlags &= ~WPF_READ_ONLY_WHAT_IS_THERE;
    const NA_WRITEPARSEFLAGS nFlags = *pnFlags;
    // The end the statement does not run towards is only there when the whole result is.
    int bReopen = bFilterChanged ? 1 : 0;
    if ((nFlags & WPF_READ_ONLY_WHAT_IS_THERE) != 0 && (nFlags & WPF_RESUME) != 0 && m_nQuery == 0) {
        const int bInverted = pclStatement->bInvertFetch();
        const bool bOtherEnd =
            (eDirection == NA_PARSE_LAST && !bInverted) || (eDirection == NA_PARSE_FIRST && bInverted);
        if (bOtherEnd && !(!pclStatement->bExistRechercheObject() && pclBrowse->bBlockIsWholeBrowse() &&
                           pclStatement->bCacheCompleted()))
            bReopen = 1;
    }
    // A search left on the statement is over.
    if (pclStatement->bExistRechercheObject()) {
        pclStatement->DesactivateRechercheUserAndInternal();
        if (!(m_pclTableCache != nullptr && !bReopen && (nFlags & WPF_READ_ONLY_WHAT_IS_THERE) != 0)) bReopen = 1;
    }
    pclStatement->AnnuleRechercheUser();
    return bReopen;
}

bool CNADataAccess::_bPrepareTableCacheForEnd(CNAStatement* pclStatement, const wchar_t* pszItem,
                                              NA_WRITEPARSEFLAGS nFlags, bool bFilterChanged, int* pbReopen) {
    if (*pbReopen || (nFlags & WPF_READ_ONLY_WHAT_IS_THERE) == 0) _FreeTableCache();
    // The table cache serves queries browsed as a whole.
    const bool bTableCacheUsed = (bRequeteSansCorrection() || (nFlags & WPF_RESUME) != 0 || bQueryResultsetLimited()) &&
                                 (nFlags & (WPF_NO_CACHE | WPF_SQLCOMMAND_NO_CACHE)) == 0 && m_nQuery != 0;
    if (bTableCacheUsed) return _bUseTableCacheForEnd(pclStatement, pszItem, nFlags, bFilterChanged, pbReopen);
    // A connection of SQL commands reads without a record cache when asked to.
    if (m_pclCnx != nullptr && m_pclCnx->bGetConnectionSQL() &&
        (nFlags & (WPF_SQLCOMMAND_NO_CACHE | WPF_READ_ONLY_WHAT_IS_THERE)) == WPF_SQLCOMMAND_NO_CACHE)
        pclStatement->EnableCache(0);
    return true;
}

bool CNADataAccess::_bUseTableCacheForEnd(CNAStatement* pclStatement, const wchar_t* pszItem, NA_WRITEPARSEFLAGS nFlags,
                                          bool bFilterChanged, int* pbReopen) {
    if ((nFlags & WPF_READ_ONLY_WHAT_IS_THERE) == 0 || *pbReopen) {
        *pbReopen = 1;
        return _bCreateNewTableCache() != 0;
    }
    if (m_pclTableCache == nullptr) {
        // A statement that already holds its whole result in its record cache feeds the new table
        // cache as it is; any other starts afresh.
        if (!_bCreateNewTableCache()) return false;
        if (pclStatement->bCacheEnabled() && !bFilterChanged && !pclStatement->bExistRechercheObject() &&
            pclStatement->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE &&
            pclStatement->clGetBrowse().bBlockIsWholeBrowse())
            m_pclTableCache->bSetStatementParse(pclStatement);
        else
            *pbReopen = 1;
        return true;
    }
    // The table cache there serves the browse through an index of its own, unless the browse reads
    // the cache's own statement at once.
    const bool bQueryOrder = (nFlags & WPF_QUERY_ORDER) != 0;
    const bool bComplete = m_pclTableCache->bCacheCompleted() != 0;
    const bool bAtOnce =
        (bQueryOrder && bRequeteSansCorrection()) ||
        (!bComplete && CHashTableBounce::nStringLogiqueCompare(_pszOrEmpty(m_clTableCacheItem), pszItem) == 0) ||
        (!bComplete && bQueryOrder) || (m_pclCnx != nullptr && m_pclCnx->bGetConnectionSQL());
    return bAtOnce || pclStatement->bOpenUsingTableCache();
}

int CNADataAccess::_bRetryFailedRead(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                     eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags) {
    const int bResult = _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLock, peLockOut, nFlags);
    // A table cache this browse was making or feeding is no good afterwards.
    if (!bResult && m_pclTableCache != nullptr &&
        (m_pclTableCache->bInitDone() || m_pclTableCache->bIsStatementParse(pclStatement)))
        _FreeTableCache();
    return bResult;
}

int CNADataAccess::bSkipRecord(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, long nCount, int bReadRecord,
                               eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags) {
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDirection, nFlags);
    if (pclStatement == nullptr) return 0;
    int bResult = _bFetch(pclStatement, pszItem, eDirection, nCount, bReadRecord, eLock, peLockOut, nFlags, 0);
    if (!bResult) bResult = _bRepriseErreurParcours(pclStatement, pszItem, eDirection, eLock, peLockOut, nFlags);
    pclStatement->nRelease();
    if (bReadRecord) NoteRecordAfterRead(bResult);
    return bResult;
}

// ---------------------------------------------------------------------------------- the shared fetch

int CNADataAccess::_bFetch(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                           long nCount, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                           NA_WRITEPARSEFLAGS nFlags, int bReopen) {
    if (pclStatement == nullptr || !pclStatement->bSetLockType(eLock)) return 0;
    pclStatement->GoBackFromUndoneWrites(eDirection != NA_PARSE_CURRENT);
    stFetchRead st{pclStatement, pszItem, eDirection, nCount, bReadRecord, eLock, peLockOut, nFlags};
    if (!bReopen) {
        int bResult = 0;
        const eFETCHSTART eStart = _eFetchStart(st, &bResult);
        if (eStart == FETCH_DONE) return bResult;
        bReopen = eStart == FETCH_REOPEN ? 1 : 0;
    }
    if (bReopen) {
        const int bOpened = _bReopenStatement(&st);
        // Opened only: nothing to read.
        if (!bOpened || (!st.bReadRecord && st.nCount == 0)) return bOpened;
    }
    long nFetched = 0;
    const int bResult = _bFetchRow(st, &nFetched);
    return _bGoOnWithSearch(st, bResult, nFetched);
}

CNADataAccess::eFETCHSTART CNADataAccess::_eFetchStart(const stFetchRead& st, int* pbResult) {
    if (st.eDirection == NA_PARSE_NEXT || st.eDirection == NA_PARSE_PREVIOUS) return _eFetchStartMoving(st, pbResult);
    if ((st.nFlags & WPF_READ_ONLY_WHAT_IS_THERE) == 0) return FETCH_REOPEN;
    if (m_pclTableCache != nullptr) {
        // The table cache serves the browse when it is this statement's or already whole.
        if (!m_pclTableCache->bIsStatementParse(st.pclStatement) &&
            m_pclTableCache->pclGetFullCacheNoRef() == nullptr) {
            *pbResult = 0;
            return FETCH_DONE;
        }
        return FETCH_AS_IS;
    }
    return _bResultServesEnd(st) ? FETCH_AS_IS : FETCH_REOPEN;
}

bool CNADataAccess::_bResultServesEnd(const stFetchRead& st) const {
    const CNAStatement* pclStatement = st.pclStatement;
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    // The start of the result is the browse's when the block begins the browse, its end when no row
    // follows the block on the server; a statement written backward holds them the other way.
    const int bInverted = pclStatement->bInvertFetch();
    const bool bNoLimit = pclBrowse->nGetBlockLimit() == CNAStatement::NO_LIMIT;
    bool bEndServed;
    if (st.eDirection == NA_PARSE_FIRST)
        bEndServed = bInverted ? bNoLimit : pclBrowse->bBlockAtStart();
    else
        bEndServed = bInverted ? pclBrowse->bBlockAtStart() : bNoLimit;
    return pclBrowse->bStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE &&
           (bNoLimit || st.nCount <= pclBrowse->nGetBlockLimit()) && bEndServed;
}

CNADataAccess::eFETCHSTART CNADataAccess::_eFetchStartMoving(const stFetchRead& st, int* pbResult) {
    CNAStatement* pclStatement = st.pclStatement;
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    if (pclBrowse->bRowLost()) {
        *pbResult = 1;
        return FETCH_DONE;
    }
    // A statement that can only read forward goes back by finding its row again. This driver's
    // statements all read backward (bCanFetchBackward answers 1), but the browse is defined for
    // one that cannot, and a test's statement takes this road.
    const int bInverted = pclStatement->bInvertFetch();
    const bool bAgainstOrder =
        (st.eDirection == NA_PARSE_PREVIOUS && !bInverted) || (st.eDirection == NA_PARSE_NEXT && bInverted);
    if (pclBrowse->bStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE &&
        !pclStatement->bCanFetchBackward() && m_pclTableCache == nullptr && !pclStatement->bCacheEnabled() &&
        bAgainstOrder) {
        if (!pclStatement->bCanUpdateParse()) {
            _AddError(NA_ERRORTYPE_GENERAL, SITE_CANNOT_GO_BACK, st.pszItem, USER_ERROR_CANNOT_GO_BACK,
                      pszGetLogicalName(), st.pszItem != nullptr ? st.pszItem : L"");
            *pbResult = 0;
            return FETCH_DONE;
        }
        pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION);
    }
    if ((pclStatement->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE && pclBrowse->bStarted()) ||
        m_pclTableCache != nullptr)
        return FETCH_AS_IS;
    // A browse that read no row has none to find again: it starts afresh from the end it moves away
    // from, its search (a seek that found nothing) where it stands.
    if (pclBrowse->bStarted() && pclBrowse->bNoRowRead()) {
        *pbResult = _bFetch(pclStatement, st.pszItem, st.eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST,
                            st.nCount, st.bReadRecord, st.eLock, st.peLockOut, st.nFlags, 1);
        return FETCH_DONE;
    }
    // Found again from its row; a prefix search given back once its browse was found again goes on
    // past its part. The search starts from the browse's row, which is not the record the host
    // holds once it added or wrote another row: a read that fails leaves the host's record, the
    // row a write after it designates.
    CNARecordValue* pclCurrent = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValueNoRef() : nullptr;
    CNARecordValue* pclOriginal = m_pclRecord != nullptr ? m_pclRecord->pclGetOriginalRecordValueNoRef() : nullptr;
    CNARecordValue* pclKeptCurrent = pclCurrent != nullptr ? _pclKeepRecordValue(pclCurrent) : nullptr;
    CNARecordValue* pclKeptOriginal = pclOriginal != nullptr ? _pclKeepRecordValue(pclOriginal) : nullptr;
    if ((pclCurrent != nullptr && pclKeptCurrent == nullptr) ||
        (pclOriginal != nullptr && pclKeptOriginal == nullptr)) {
        _GiveBackKeptRecordValue(pclKeptCurrent);
        _GiveBackKeptRecordValue(pclKeptOriginal);
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        *pbResult = 0;
        return FETCH_DONE;
    }
    *pbResult = _bGoOnWithSearch(st, _bUpdateParse(0, pclStatement, st.bReadRecord, st.eDirection, st.nCount), 0);
    if (!*pbResult) {
        if (pclKeptCurrent != nullptr) pclCurrent->bCopyRecordValue(pclKeptCurrent, CNARecordValue::COPY_ALL);
        if (pclKeptOriginal != nullptr) pclOriginal->bCopyRecordValue(pclKeptOriginal, CNARecordValue::COPY_ALL);
    }
    _GiveBackKeptRecordValue(pclKeptOriginal);
    _GiveBackKeptRecordValue(pclKeptCurrent);
    return FETCH_DONE;
}

int CNADataAccess::_bReopenStatement(stFetchRead* pst) {
    CNAStatement* pclStatement = pst->pclStatement;
    pclStatement->PrepareReopen();
    const int bAsWritten = bRequeteSansCorrection();
    if (bAsWritten && pclStatement->bExistFilter()) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_QUERY_FILTERED, pst->pszItem, USER_ERROR_QUERY_FILTERED);
        return 0;
    }
    const int bForward =
        (pst->eDirection == NA_PARSE_LAST || pst->eDirection == NA_PARSE_PREVIOUS) && !bAsWritten ? 0 : 1;
    // A table's statement runs no query of the host's.
    const auto ePrepare = static_cast<CNAStatement::eNA_ST_PREPARE>(m_nQuery != 0 && bHPrepareRequeteCalled() ? 3 : 1);
    return _bOpenStatement(pclStatement, pst->pszItem, bForward, pst->nFlags, &pst->nCount, ePrepare);
}

int CNADataAccess::_bFetchRow(const stFetchRead& st, long* pnFetched) {
    CNAStatement* pclStatement = st.pclStatement;
    // A lock that fails puts the browse back where it stood.
    CNAPosition* pclPosition = nullptr;
    const unsigned nLock = static_cast<unsigned>(st.eLock);
    if (nLock == LOCK_WITH_POSITION_LOW || nLock == LOCK_WITH_POSITION_HIGH) {
        pclPosition = pclAllocPosition();
        if (pclPosition != nullptr) {
            CRefTraits<CNAPosition>::_AddRef(pclPosition);
            pclStatement->bGetPosition(pclPosition, 0);
        }
    }
    int bResult = pclStatement->bFetch(st.eDirection, st.bReadRecord, st.nCount, pnFetched);
    int bOut = 1;
    if (bResult) {
        pclStatement->HEndehors(&bOut);
        if (!bOut && !bLockUnlockRecord(pclStatement, st.eLock, 0, st.peLockOut)) {
            bResult = 0;
            if (pclPosition != nullptr) pclStatement->bSetPosition(pclPosition, 0);
        }
    }
    if (pclPosition != nullptr) CRefTraits<CNAPosition>::_Release(pclPosition);
    return bResult;
}

// ---------------------------------------------------------------------------------- a search into its next part

int CNADataAccess::_bGoOnWithSearch(const stFetchRead& st, int bResult, long nFetched) {
    CNAStatement* pclStatement = st.pclStatement;
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    if (st.eDirection == NA_PARSE_CURRENT || (st.nFlags & WPF_REPOSITIONING) != 0) return bResult;
    // A search that ran out of one end goes on from its value: forward for first and next, backward
    // for last and previous.
    const eNA_PARSEDIRECTION eOther =
        st.eDirection == NA_PARSE_NEXT || st.eDirection == NA_PARSE_FIRST ? NA_PARSE_FIRST : NA_PARSE_LAST;
    int bOut = 1;
    if (bResult) pclStatement->HEndehors(&bOut);
    if (bResult && bOut && m_pclTableCache == nullptr && pclStatement->bExistRechercheObject() &&
        (pclBrowse->nGetBrowseFlags() & WPF_REPOSITIONING) == 0) {
        CNARecherche* pclSearch = pclStatement->pclGetRecherche();
        const bool bGoesOn = pclSearch != nullptr && pclSearch->bPeutContinuerParcours(eOther);
        // The end of a part kept between the values the server found at the seek: rows of it written
        // past them since are read before the next part.
        if (bGoesOn && (st.eDirection == NA_PARSE_NEXT || st.eDirection == NA_PARSE_PREVIOUS) &&
            pclSearch->eGetState() == CNARecherche::STATE_EQUAL && pclStatement->bHasOwnRow()) {
            int bMoved = 0;
            bResult = _bPartBoundsMoved(pclStatement, pclSearch, &bMoved);
            if (bResult && bMoved) {
                const CNABrowseState::CContinuing clContinuing = pclStatement->clContinuing();
                bResult = bGoToStmtOriginalRecord(0, pclStatement, st.bReadRecord, st.eDirection, st.nCount - nFetched);
                if (bResult) pclStatement->HEndehors(&bOut);
            }
        }
        if (bResult && bOut && bGoesOn) bResult = _bContinueSearch(st, pclSearch, eOther, st.nCount - nFetched);
        if (pclSearch != nullptr) pclSearch->nRelease();
    }
    bOut = 1;
    if (bResult) pclStatement->HEndehors(&bOut);
    if (bResult && bOut && m_pclTableCache == nullptr && pclBrowse->pclGetSearchPastTwinsNoRef() != nullptr) {
        // The search found again among twins is over at the end of the host's search part: the
        // host's search takes over and goes on past its part, as its own browse would.
        CNARecherche* pclSearch = pclStatement->pclGetRecherche();
        if (pclSearch != nullptr) {
            pclStatement->GiveSearchPastTwinsBack(pclSearch);
            if (pclSearch->bPeutContinuerParcours(eOther)) {
                bResult = _bContinueSearch(st, pclSearch, eOther, st.nCount - nFetched);
            } else {
                // The host's search is already on its part past the twins, whose rows on this side
                // of them alone the result holds: read back past its first row, the browse fetches
                // the twins and the rest of the part, not the next part.
                pclStatement->MarkBlockPastStart();
            }
            pclSearch->nRelease();
        }
    }
    return bResult;
}

int CNADataAccess::_bContinueSearch(const stFetchRead& st, CNARecherche* pclSearch, eNA_PARSEDIRECTION eOther,
                                    long nLeft) {
    CNAStatement* pclStatement = st.pclStatement;
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    const unsigned nSaved = pclSearch->eGetDirection();
    // The row the browse stands on, if it has read one: the place it keeps when the search finds
    // nothing further.
    const int nPlace = pclStatement->bHasOwnRow() ? nKeepOriginalRecordSave(pclStatement) : -1;
    // Held so that its place cannot be taken by another: the read below may give it back.
    CNARecherche* pclTwinsAside = pclBrowse->pclGetSearchPastTwinsNoRef();
    if (pclTwinsAside != nullptr) pclTwinsAside->AddRef();
    pclSearch->bSetContinueParcours(eOther);
    int bResult;
    {
        // Continuing only while the search goes on.
        const CNABrowseState::CContinuing clContinuing = pclStatement->clContinuing();
        m_bPartStarting = true;
        bResult = _bFetch(pclStatement, st.pszItem, eOther, nLeft, st.bReadRecord, static_cast<eNA_LOCKTYPE>(1),
                          st.peLockOut, st.nFlags, 1);
        m_bPartStarting = false;
        bool bNulls = false;
        int bOutOfPart = 1;
        if (bResult) pclStatement->HEndehors(&bOutOfPart);
        if (bResult && bOutOfPart && pclStatement->pszGetGroupAhead(&bNulls) != nullptr) {
            // The part past the value holds the other NULL group too, which its SELECT left to a block of
            // its own: read by the driver's search on that group, the host's search kept as it is.
            CNARecherche* pclHost = pclSearch->pclSetAside();
            if (pclHost == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
                bResult = 0;
            } else {
                int bGroupRead = 0;
                // The rows past a value are kept within the part of the host's search they go on in.
                CNAConvertVariant* pclPast = nullptr;
                CNAExpression* pclPart = pclStatement->eGetGroupAheadPast(&pclPast) != NAOP_EMPTY
                                             ? pclHost->pclGetExpressionNoRef(3)
                                             : nullptr;
                pclStatement->PrepareInternalSearch();
                bResult = _bReadGroupAhead(pclStatement, st.pszItem, pclSearch, pclPart, eOther, nLeft, st.bReadRecord,
                                           static_cast<eNA_LOCKTYPE>(1), st.peLockOut, st.nFlags, &bGroupRead);
                pclSearch->TakeBack(pclHost);
                pclHost->nRelease();
            }
        }
    }
    // The search past twins given back (or set) by that read: the statement's search is no longer
    // the one continued here but the host's, which the read left on the part it stands on; turned
    // back here, it would be taken to the part before that one.
    const bool bSearchReplaced = pclBrowse->pclGetSearchPastTwinsNoRef() != pclTwinsAside;
    if (pclTwinsAside != nullptr) pclTwinsAside->nRelease();
    int bOutAgain = 1;
    pclStatement->HEndehors(&bOutAgain);
    if (bOutAgain) {
        // The search is back on the part it was on and the browse on the row it stood on. The SQL
        // result is now the rows of the part that had none, no longer those of the part the search
        // is back on: the next read starts again from that place.
        if (!bSearchReplaced) pclSearch->bReviensParcoursPrecedent(nSaved);
        if (nPlace != -1) pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION, nPlace);
    }
    if (nPlace != -1) nReleaseRecordSave(nPlace);
    return bResult;
}

int CNADataAccess::_bReadGroupAhead(CNAStatement* pclStatement, const wchar_t* pszItem, CNARecherche* pclSearch,
                                    CNAExpression* pclRestriction, eNA_PARSEDIRECTION eDirection, long nCount,
                                    int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                    NA_WRITEPARSEFLAGS nFlags, int* pbRead, bool bWhole) {
    *pbRead = 0;
    bool bNulls = false;
    const wchar_t* pszColumn = pclStatement->pszGetGroupAhead(&bNulls);
    int bOut = 1;
    pclStatement->HEndehors(&bOut);
    if (pszColumn == nullptr || !bOut) return 1;
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(pszColumn) : nullptr;
    // A part of the host's search that holds no NULL of the column has none to read, nor has a
    // filter that holds none (as its condition was written last): the server would read the whole
    // table along the key for them.
    if (bNulls && pclColumn != nullptr && pclRestriction != nullptr &&
        !pclRestriction->bColumnValuesNullSelected(pclColumn))
        return 1;
    // Nor has a part that holds its NULLs alone any value to read (a seek of NULL gone back past
    // the NULLs before the record): its SELECT could hold no row, and the server would read the
    // whole table along the key to find none.
    if (!bNulls && _bOnlyNullsPass(pclRestriction, pclColumn)) return 1;
    if (bNulls && pclColumn != nullptr && pclStatement->bExistFilter()) {
        CNAFilter* pclFilter = pclStatement->pclGetFilter();
        CNAExpression* pclFiltered = pclFilter != nullptr ? pclFilter->pclGetExpressionNoRef(0) : nullptr;
        const bool bNone = pclFiltered != nullptr && !pclFiltered->bColumnValuesNullSelected(pclColumn);
        if (pclFilter != nullptr) pclFilter->nRelease();
        if (bNone) return 1;
    }
    // The restriction and the value are held across the search's new conditions, which may release
    // them with the command.
    CNAConvertVariant* pclPast = nullptr;
    const eNAOperator ePast = pclStatement->eGetGroupAheadPast(&pclPast);
    if (pclRestriction != nullptr) pclRestriction->AddRef();
    if (pclPast != nullptr) pclPast->AddRef();
    // The values of the column, written beside its IS NOT NULL: the NULLs the restriction keeps
    // otherwise are left out of its text, where they would give the server no bound on the item's
    // index (it would read every value row for a part that holds few values).
    CNAExpression* pclValuesOnly = nullptr;
    const bool bPastGroup = pclPast != nullptr && (ePast == NAOP_GREATER || ePast == NAOP_LESS);
    if (!bNulls && !bPastGroup && pclRestriction != nullptr && pclColumn != nullptr) {
        pclValuesOnly = pclRestriction->pclCloneValuesOnly(pclColumn);
        if (pclValuesOnly != nullptr) pclValuesOnly->AddRef();
    }
    int bResult = pclSearch->bSetGroup(pclColumn, bNulls, pclValuesOnly != nullptr ? pclValuesOnly : pclRestriction,
                                       ePast, pclPast);
    if (pclValuesOnly != nullptr) pclValuesOnly->nRelease();
    // The group past a value follows a block kept to that value, which held a block's rows: the
    // values past it are likely as large, and a block ordered by the value would make the server
    // read and sort every row of the next one. Its first value is asked for (one descent of the
    // item's index), and its rows alone read along the key; the rows past it follow as they follow
    // any block kept to a value.
    // Not for a read that skips rows: its block reads both groups at once (see bBuildSelect).
    bool bFirstOnly = false;
    const int64_t llLimit = _llGetBlockLimit(pszItem);
    if (bResult && !bWhole && ePast != NAOP_EMPTY && pclColumn != nullptr && llLimit >= 1 && nCount < llLimit) {
        CNAConvertVariant* pclFirst = _pclFirstValuePast(pclStatement, pclColumn, ePast, &bResult);
        if (pclFirst != nullptr) {
            bResult = pclSearch->bSetGroup(pclColumn, false, pclRestriction, ePast, pclPast, pclFirst);
            bFirstOnly = bResult != 0;
            pclFirst->nRelease();
        }
    }
    if (pclPast != nullptr) pclPast->nRelease();
    *pbRead = bResult;
    // The group is the end of the part it stands for: no search goes on past it from here.
    if (bResult)
        bResult = _bFetch(pclStatement, pszItem, eDirection, nCount, bReadRecord, eLock, peLockOut,
                          nFlags | WPF_REPOSITIONING, 1);
    // The first value's rows gone meanwhile (another session's write): the values past the value
    // are read whole.
    int bOutOfFirst = 0;
    if (bResult && bFirstOnly) pclStatement->HEndehors(&bOutOfFirst);
    if (bOutOfFirst) {
        int bWholeRead = 0;
        bResult = _bReadGroupAhead(pclStatement, pszItem, pclSearch, pclRestriction, eDirection, nCount, bReadRecord,
                                   eLock, peLockOut, nFlags, &bWholeRead, true);
        if (pclRestriction != nullptr) pclRestriction->nRelease();
        return bResult;
    }
    // Past the values past a value come the NULLs the order puts after them, which that group's
    // SELECT left to a block of their own: read now when it held no row (one that held some went on
    // to them as any block does).
    CNAConvertVariant* pclPastNow = nullptr;
    bool bNullsNow = false;
    if (bResult && ePast != NAOP_EMPTY && pclStatement->pszGetGroupAhead(&bNullsNow) != nullptr && bNullsNow &&
        pclStatement->eGetGroupAheadPast(&pclPastNow) == NAOP_EMPTY) {
        int bNullsRead = 0;
        bResult = _bReadGroupAhead(pclStatement, pszItem, pclSearch, pclRestriction, eDirection, nCount, bReadRecord,
                                   eLock, peLockOut, nFlags, &bNullsRead);
    }
    if (pclRestriction != nullptr) pclRestriction->nRelease();
    return bResult;
}

CNAConvertVariant* CNADataAccess::_pclFirstValuePast(CNAStatement* pclStatement, CNAColumn* pclColumn, eNAOperator eOp,
                                                     int* pbResult) {
    *pbResult = 1;
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    // A value whose host copy may name another one than the server's (a date-time finer than the
    // host's) would be sought at the host's precision: such an item reads the values past whole.
    if (pclDriver == nullptr || pclColumn->bKeepsServerText() || (eOp != NAOP_GREATER && eOp != NAOP_LESS))
        return nullptr;
    CNACommand* pclCommand = pclAllocCommand();
    if (pclCommand == nullptr) {
        *pbResult = 0;
        return nullptr;
    }
    // A statement of its own: the browse's holds the block just read, and the access's other ones
    // may hold a browse of their own.
    CNAStatement* pclProbe = _pclAllocStatement();
    if (pclProbe != nullptr) pclProbe->AddRef();
    CNAConvertVariant* pclFirst =
        pclProbe != nullptr
            ? pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, pclColumn, static_cast<unsigned short>(0))
            : nullptr;
    if (pclFirst != nullptr) pclFirst->AddRef();
    int bResult = pclFirst != nullptr &&
                  pclStatement->bBuildQueryFirstValue(pclCommand, pclColumn, eOp == NAOP_GREATER ? 1 : 0) &&
                  pclProbe->bExecuteDirectNewCommand(pclCommand, 0, CNAStatement::NA_ST_PREPARE) &&
                  pclProbe->bGetResultField(pclFirst, 0);
    if (pclProbe != nullptr) {
        pclProbe->ResetStatement();
        pclProbe->nRelease();
    }
    pclCommand->nRelease();
    if (!bResult || pclFirst->bIsNull()) {
        // No row past the value: the group's own block finds none, as it always did.
        *pbResult = bResult;
        if (pclFirst != nullptr) pclFirst->nRelease();
        return nullptr;
    }
    return pclFirst;
}

// ---------------------------------------------------------------------------------- the browse SELECT

bool CNADataAccess::bSizesBlocksByRecord() const {
    return (m_pclCnx != nullptr ? m_pclCnx->llGetCacheSize() : CACHE_SIZE_AUTOMATIC) == CACHE_SIZE_AUTOMATIC;
}

int64_t CNADataAccess::_llGetBlockLimit(const wchar_t* pszItem) {
    const int64_t llCacheSize = m_pclCnx != nullptr ? m_pclCnx->llGetCacheSize() : CACHE_SIZE_AUTOMATIC;
    if (llCacheSize != CACHE_SIZE_AUTOMATIC) return llCacheSize;
    // Until a block told the size of the rows, for the first block of a search's next part, and
    // along an item without an index, whose blocks come from server cursors of as many rows as the
    // server's working memory sorts (a block of a megabyte of narrow rows would outgrow them, and
    // each block would sort the whole table): the driver's default.
    if (m_llRecordSize == 0 || m_bPartStarting || !_bItemIndexed(pszItem))
        return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->llGetDefaultBlockRowCount() : -1;
    const int64_t llRows = AUTOMATIC_BLOCK_BYTES / static_cast<int64_t>(m_llRecordSize);
    return llRows < AUTOMATIC_BLOCK_MIN_ROWS ? AUTOMATIC_BLOCK_MIN_ROWS : llRows;
}

int CNADataAccess::_bEnableRecordLimit(const wchar_t* pszItem) {
    auto bReal = [](INAItemDescription* piItem) {
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        return eType == NA_IT_R4 || eType == NA_IT_R8;
    };
    // Blocks are continued after the last row read, which the order must set apart from every
    // other: a unique column that allows NULL does not (its rows of NULL may be twins).
    auto bRowsApart = [this](INAItemDescription* piItem) {
        CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
        if (pclColumn != nullptr) return pclColumn->bUniqueNotNull();
        return piItem->bUnique() != 0;
    };
    if (!_bEmpty(pszItem)) {
        INAItemDescription* piItem = piGetItemDescription(pszItem);
        if (piItem != nullptr) {
            const bool bRefuse = bReal(piItem);
            const bool bUnique = bRowsApart(piItem);
            piItem->nExternalRelease();
            if (bRefuse) return 0;
            if (bUnique) return 1;
        }
    }
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest == nullptr) return 0;
    const bool bBestUnique = bRowsApart(piBest);
    const wchar_t* pszBest = piBest->pszGetName();
    int bResult = 0;
    if (bBestUnique && m_piDescription != nullptr) {
        const unsigned nItems = m_piDescription->nGetNumItems();
        for (unsigned i = 0; i < nItems; i++) {
            INAItemDescription* piItem = m_piDescription->piNAGetItem(i);
            if (piItem == nullptr) continue;
            const bool bReached = piItem == piBest || (pszBest != nullptr && CHashTableBounce::nStringLogiqueCompare(
                                                                                 piItem->pszGetName(), pszBest) == 0);
            const bool bRefuse = bReal(piItem);
            piItem->nExternalRelease();
            if (bReached) {
                bResult = 1;
                break;
            }
            if (bRefuse) break;
        }
    }
    piBest->nExternalRelease();
    return bResult;
}

bool CNADataAccess::_bItemIndexed(const wchar_t* pszItem) {
    // The catalogue's indexes are the description's keys.
    if (_bEmpty(pszItem)) return false;
    INAItemDescription* piItem = piGetItemDescription(pszItem);
    if (piItem == nullptr) return false;
    // An index of the item and then the key reads the item's order, its NULLs and the rows of one
    // of its values a block at a time, as the item's own index would.
    const bool bKey = piItem->bIsKey() != 0 || CNAStatement::s_bIndexOfItemThenKey(m_piDescription, piItem);
    piItem->nExternalRelease();
    return bKey;
}

const CNAColumn* CNADataAccess::_pclColumnTiesBrokenByKey(const wchar_t* pszItem) {
    if (_bEmpty(pszItem) || m_pclRecord == nullptr) return nullptr;
    INAItemDescription* piItem = piGetItemDescription(pszItem);
    if (piItem == nullptr) return nullptr;
    const CNAColumn* pclColumn =
        !piItem->bIsComposedKey() && !piItem->bUnique() ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
    piItem->nExternalRelease();
    return pclColumn;
}

int CNADataAccess::bBuildSelect(CNACommand* pclCommand, CNAStatement* pclStatement, const wchar_t* pszItem,
                                int bForward, NA_WRITEPARSEFLAGS nFlags, long* pnCount) {
    if (pclCommand == nullptr || pclStatement == nullptr) return 0;
    pclCommand->SetNAQueryType(NAQUERYTYPE_SELECT);
    // The SELECT of the block before this one, kept: nothing else ran on the statement since.
    const bool bKeptBefore = pclStatement->bCommandIsKeptNextBlock();
    // The value of the item in the row the block before went on from, as its condition held it.
    CNAConvertVariant* pclValueBefore = nullptr;
    const CNAColumn* pclColumnBefore = nullptr;
    const CNACommand* pclBefore = pclStatement->pclGetCommandNoRef();
    if (pclBefore != nullptr && pclBefore->bKeepsToValue() && pclBefore->nGetRowValueNbr() > 0) {
        const CNAParameter* pclParameter = pclBefore->pclGetRowValueParameterNoRef(0);
        CNAConvertVariant* pclValue = pclParameter != nullptr ? pclParameter->pclGetValueNoRef() : nullptr;
        // A copy: renewing the kept SELECT's values may write into the parameter's.
        pclValueBefore = pclValue != nullptr ? pclValue->pclGetCloneVariant() : nullptr;
        if (pclValueBefore != nullptr) {
            pclValueBefore->AddRef();
            pclColumnBefore = pclBefore->pclGetRowValueColumnNoRef(0);
        }
    }
    // The block before's rows all held one value of the item's column, noted when it ran.
    const CNAColumn* pclWithinBefore =
        pclBefore != nullptr && pclBefore->bRowsWithinOneValue() ? pclBefore->pclGetKeptColumnNoRef() : nullptr;
    struct stValueGuard {
        CNAConvertVariant* pcl;
        ~stValueGuard() {
            if (pcl != nullptr) pcl->nRelease();
        }
    } stValueBefore{pclValueBefore};
    pclStatement->ResetQuery();
    const bool bBlocks = !(bRequeteSansCorrection() || (m_nQuery != 0 && (m_nQueryFlags & QUERYFLAG_JOIN) != 0) ||
                           bQueryResultsetLimited() || !_bEnableRecordLimit(pszItem));
    const int64_t llLimit = bBlocks ? _llGetBlockLimit(pszItem) : -1;
    const bool bLarge = llLimit >= 1 && pnCount != nullptr && *pnCount >= 1 && *pnCount >= llLimit;
    const long nMargin = llLimit < 21 ? static_cast<long>(llLimit / 3 + 1) : 10;
    // A browse's next block, which goes on from the row read last.
    const bool bContinues = llLimit >= 1 && !bLarge && m_nQuery == 0 && m_pclTableCache == nullptr &&
                            pclStatement->clGetBrowse().bContinuing() && (nFlags & WPF_REPOSITIONING) != 0;
    const CNAStatement::stNextBlockShape stShape{pszItem, bForward, nFlags, llLimit};
    // Its search renewed in place on that row: the kept SELECT takes the values, nothing written.
    if (bContinues && bKeptBefore && pclStatement->bRenewNextBlockSelect(stShape)) return 1;
    CNACommand* pclWhere = pclAllocCommand();
    if (pclWhere == nullptr) return 0;
    // A table read in blocks one after the other along an index: a condition that goes on past a
    // value keeps to one NULL group of its column, within the index's range, the other read once
    // this one's rows are done (see _bReadGroupAhead). A block the server skips rows into reads
    // both at once, not knowing how many of them the first group held; so does a browse along an
    // item without an index, which no range bounds.
    const bool bBrowseBlock = llLimit >= 1 && !(bLarge && *pnCount > nMargin) && m_nQuery == 0 &&
                              m_pclTableCache == nullptr && _bItemIndexed(pszItem);
    pclWhere->SetBrowseBlock(bBrowseBlock);
    // Along an item of its own whose ties the key breaks, a block may keep to one value's rows.
    const CNAColumn* pclTies = bBrowseBlock ? _pclColumnTiesBrokenByKey(pszItem) : nullptr;
    if (pclTies != nullptr) {
        pclWhere->SetKeepsToValue(pclTies);
        pclWhere->SetValueBefore(pclColumnBefore, pclValueBefore);
        pclWhere->SetBlockBeforeWithinValue(pclWithinBefore == pclTies);
    }
    int bResult = pclStatement->bGetClauseWHERE(pclWhere);
    // A browse's next block whose condition holds several values (a row comparison, a filter's
    // bounds beside it): the SELECT of the block before, of the same shape, takes its values.
    const bool bNextBlock = bResult && bContinues && pclWhere->nGetParameterNbr() > 1;
    if (bNextBlock && bKeptBefore && pclStatement->bReuseNextBlockSelect(stShape, pclWhere)) {
        pclWhere->nRelease();
        return 1;
    }
    bResult = bResult && pclStatement->bBuildQuerySELECT(pclCommand, nFlags, pszItem, bForward, pclWhere);
    if (bResult && bNextBlock) {
        pclCommand->SetRowLimit(llLimit);
        pclStatement->KeepNextBlockSelect(stShape, pclWhere);
    } else {
        pclStatement->ForgetNextBlockSelect();
    }
    pclWhere->nRelease();
    if (!bResult) return 0;
    if (!bBlocks) return 1;
    if (bLarge) {
        // The server skips what the browse passes over; the first block brings only a margin
        // before the row asked for, so that a step back is still served from it.
        pclCommand->SetRowOffset(*pnCount - nMargin);
        *pnCount = nMargin;
    }
    pclCommand->SetRowLimit(llLimit);
    return 1;
}

int CNADataAccess::_bOpenStatement(CNAStatement* pclStatement, const wchar_t* pszItem, int bForward,
                                   NA_WRITEPARSEFLAGS nFlags, long* pnCount, CNAStatement::eNA_ST_PREPARE ePrepare) {
    // A seek of the same shape as one before on this statement sends the SELECT that one built,
    // with its own value.
    const bool bSeekOfTable = m_nQuery == 0 && m_pclTableCache == nullptr && !bRequeteSansCorrection() &&
                              pnCount != nullptr && pclStatement->bExistRechercheObject() &&
                              !pclStatement->bExistFilter();
    CNAStatement::stSeekAccessShape stShape;
    if (bSeekOfTable) {
        stShape.pszItem = pszItem;
        stShape.bForward = bForward;
        stShape.nFlags = nFlags;
        stShape.nCountAsked = *pnCount;
        stShape.llBlockLimit = _llGetBlockLimit(pszItem);
    }
    int bResult = 0;
    if (bSeekOfTable && pclStatement->bReuseSeekSelect(stShape, pnCount)) {
        bResult = pclStatement->bExecute(nFlags, ePrepare);
        if (!bResult) pclStatement->ForgetSeekSelects();
    } else {
        const bool bChained = pclStatement->bCommandIsKeptSeek();
        CNACommand* pclCommand = pclAllocCommand();
        if (pclCommand == nullptr) return 0;
        bResult = bBuildSelect(pclCommand, pclStatement, pszItem, bForward, nFlags, pnCount);
        if (bResult) bResult = pclStatement->bExecute(nFlags, ePrepare);
        pclCommand->nRelease();
        if (bResult && bSeekOfTable)
            pclStatement->KeepSeekSelect(stShape, *pnCount, bChained);
        else
            pclStatement->ForgetSeekSelects();
    }
    if (!bResult) return 0;
    if ((nFlags & (WPF_NO_CACHE | WPF_SQLCOMMAND_NO_CACHE)) != 0) {
        pclStatement->EnableCache(0);
    } else if (m_nQuery != 0 && ((nFlags & WPF_RESUME) != 0 || bRequeteSansCorrection() || bQueryResultsetLimited()) &&
               m_pclTableCache != nullptr) {
        m_pclTableCache->bSetStatementParse(pclStatement);
    } else if (pclStatement->bDefaultParseNeedRecordCache()) {
        pclStatement->EnableCache(1);
    }
    return 1;
}

// ---------------------------------------------------------------------------------- by record number

int CNADataAccess::_bIsValidRecordNumber(long nRecord) {
    if (nRecord == 0) return 1;
    _AddError(NA_ERRORTYPE_GENERAL, SITE_RECORD_NUMBER, nullptr, USER_ERROR_RECORD_NUMBER);
    return 0;
}

int CNADataAccess::bHLit(long nRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut) {
    if (m_nLastReadSave == -1) return bMove(nRecord, 1, eLock, peLockOut);
    const int nSlot = m_nLastReadSave;
    AddRefRecordSave(nSlot);
    bSetCurrentRecordRead(1);
    const int bResult = bMove(nRecord, 1, eLock, peLockOut);
    // The move may have given the save up: the read keeps the one it had.
    if (m_nLastReadSave != nSlot)
        nReleaseRecordSave(m_nLastReadSave);
    else
        nReleaseRecordSave(nSlot);
    m_nLastReadSave = nSlot;
    return bResult;
}

int CNADataAccess::bMove(long nRecord, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut) {
    if (!_bIsValidRecordNumber(nRecord)) return 0;
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    int bResult = bLockRecord(pclStatement, eLock, nRecord, peLockOut);
    if (bResult) bResult = _bMove(nRecord, bReadRecord);
    pclStatement->nRelease();
    return bResult;
}

int CNADataAccess::_bMove(long nRecord, int bReadRecord) {
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    const int bResult = pclStatement->bMove(nRecord, bReadRecord);
    int bOut = 0;
    pclStatement->HEndehors(&bOut);
    if (bOut && m_pclRecord != nullptr) {
        m_pclRecord->bCopyOriginalRecordToCurrentRecord();
        m_pclRecord->SetDeleted();
    }
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- out and found

int CNADataAccess::_bHEndehorsFound(const wchar_t* pszItem, int* pbOut) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_OUT_UNKNOWN_ITEM, pszItem, USER_ERROR_UNKNOWN_ITEM, pszGetLogicalName(),
                  pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    pclStatement->HEndehors(pbOut);
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::bEvalHTrouve(const wchar_t* pszItem, int* pbFound, int* pbInside) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_FOUND_UNKNOWN_ITEM, pszItem, USER_ERROR_UNKNOWN_ITEM, pszGetLogicalName(),
                  pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    pclStatement->EvalHTrouve(pbFound, pbInside);
    pclStatement->nRelease();
    return 1;
}

// ---------------------------------------------------------------------------------- re-positioning

int CNADataAccess::_bUpdateParse(int bKeep, CNAStatement* pclStatement, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                                 long nCount) {
    if (!pclStatement->bCanUpdateParse() && (pclStatement->nGetBrowseFlags() & WPF_NO_CACHE) != 0) {
        const wchar_t* pszItem = pclStatement->pszGetItemName();
        _AddError(NA_ERRORTYPE_GENERAL, SITE_CANNOT_REPOSITION, pszItem, USER_ERROR_CANNOT_REPOSITION,
                  pszGetLogicalName(), pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    bRestoreOriginalRecordSave(pclStatement);
    return bGoToOriginalRecord(bKeep, pclStatement, bReadRecord, eDirection, nCount);
}

int CNADataAccess::_bUpdateCurrentParsePosition(int bKeep, CNAStatement* pclStatement) {
    if (m_pclTableCache == nullptr) return _bUpdateParse(bKeep, pclStatement, 1, NA_PARSE_CURRENT, 0);
    int bFound = 0;
    if (!pclStatement->bUpdateParsePositionInCacheIndex(&bFound)) return 0;
    if (bFound) return 1;
    pclStatement->CurrentRecordNotFound(pclStatement->pszGetItemName(), CNAError::FILE_DATAACCESS, 22);
    return 0;
}

int CNADataAccess::bGoToOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord,
                                       eNA_PARSEDIRECTION eDirection, long nCount) {
    INAItemDescription* piItem = piGetItemDescription(pclStatement->pszGetItemName());
    if (piItem == nullptr) return 1;
    piItem->nExternalRelease();
    return _bGoToOriginalRecord(bKeep, pclStatement, bReadRecord, eDirection, nCount);
}

// A value given back is copied over at its next use; it starts as a clone would: without a memo
// table, made only when the source holds memo values.
CNARecordValue* CNADataAccess::_pclKeepRecordValue(const CNARecordValue* pclSource) {
    CNARecordValue* pclKept = nullptr;
    while (pclKept == nullptr && m_nKeptRecordValues > 0) {
        pclKept = m_apclKeptRecordValue[--m_nKeptRecordValues];
        m_apclKeptRecordValue[m_nKeptRecordValues] = nullptr;
        // A clone reports into the source's error object: a copy made for another one is dropped.
        if (pclKept->pclGetErrorNoRef() != pclSource->pclGetErrorNoRef()) {
            pclKept->nRelease();
            pclKept = nullptr;
        }
    }
    if (pclKept == nullptr) {
        pclKept = new (std::nothrow) CNARecordValue(pclSource->pclGetErrorNoRef());
        if (pclKept == nullptr) return nullptr;
        pclKept->AddRef();
    } else {
        // A part the source lacks is left as it was by a copy: the reused value drops its own,
        // so that putting it back leaves that part of the records alone, as a clone would.
        pclKept->PrepareForCopyOf(pclSource);
    }
    if (!pclKept->bCopyRecordValue(pclSource, CNARecordValue::COPY_ALL)) {
        pclKept->nRelease();
        return nullptr;
    }
    return pclKept;
}

void CNADataAccess::_GiveBackKeptRecordValue(CNARecordValue* pclKept) {
    if (pclKept == nullptr) return;
    if (m_nKeptRecordValues < KEPT_RECORD_VALUES)
        m_apclKeptRecordValue[m_nKeptRecordValues++] = pclKept;
    else
        pclKept->nRelease();
}

void CNADataAccess::_FreeKeptRecordValues() {
    while (m_nKeptRecordValues > 0) {
        CNARecordValue* pcl = m_apclKeptRecordValue[--m_nKeptRecordValues];
        m_apclKeptRecordValue[m_nKeptRecordValues] = nullptr;
        pcl->nRelease();
    }
}

int CNADataAccess::_bGoToOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord,
                                        eNA_PARSEDIRECTION eDirection, long nCount) {
    if (m_pclRecord == nullptr) return 0;
    CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    CNARecordValue* pclOriginal = m_pclRecord->pclGetOriginalRecordValueNoRef();
    if (pclCurrent == nullptr || pclOriginal == nullptr) return 0;
    CNARecordValue* pclKeptCurrent = _pclKeepRecordValue(pclCurrent);
    CNARecordValue* pclKeptOriginal = _pclKeepRecordValue(pclOriginal);
    if (pclKeptCurrent == nullptr || pclKeptOriginal == nullptr) {
        _GiveBackKeptRecordValue(pclKeptCurrent);
        _GiveBackKeptRecordValue(pclKeptOriginal);
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return 0;
    }
    // The search runs on the key of the record the host holds.
    m_pclRecord->bCopyOriginalRecordToCurrentRecord();
    // The record's place among its twins, which the new result starts afresh.
    const CNABrowseState::stTwinPlace stPlace = pclStatement->stStartFindingRow();
    const int bResult =
        _bGoToCurrentRecord(pclStatement, pclStatement->pszGetItemName(), bReadRecord, eDirection, nCount);
    int bOut = 0;
    pclStatement->HEndehors(&bOut);
    if (!bResult || bKeep || bOut) {
        pclCurrent->bCopyRecordValue(pclKeptCurrent, CNARecordValue::COPY_ALL);
        pclOriginal->bCopyRecordValue(pclKeptOriginal, CNARecordValue::COPY_ALL);
    }
    // Still to be found again, the record keeps its place among its twins too.
    if (!bResult || bOut) pclStatement->KeepPlaceOfRowNotFound(stPlace);
    if (!bResult || bOut) _MarkOnFreshSave(this, pclStatement, CNAStatement::PARSENEEDUPDATE_REPOSITION);
    // Given back in the reverse order of their taking, so that the next block's keeps take each the
    // value that copied the same row's value before: its memos then take the short road of a copy
    // from the same variants (CNAConvertVariant::bCopyHeldValue), not a whole copy from the other's.
    _GiveBackKeptRecordValue(pclKeptOriginal);
    _GiveBackKeptRecordValue(pclKeptCurrent);
    return bResult;
}

int CNADataAccess::bGoToStmtOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord,
                                           eNA_PARSEDIRECTION eDirection, long nCount) {
    if (m_pclRecord == nullptr) return 0;
    CNARecordValue* pclOriginal = m_pclRecord->pclGetOriginalRecordValueNoRef();
    CNARecordValue* pclStmtOriginal = pclStatement->pclGetStmtOriginalRecord();
    if (pclOriginal == nullptr || pclStmtOriginal == nullptr) return 0;
    CNARecordValue* pclKept = _pclKeepRecordValue(pclOriginal);
    if (pclKept == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return 0;
    }
    pclOriginal->bCopyRecordValue(pclStmtOriginal, CNARecordValue::COPY_ALL);
    const int bResult = _bGoToOriginalRecord(bKeep, pclStatement, bReadRecord, eDirection, nCount);
    int bOut = 0;
    pclStatement->HEndehors(&bOut);
    if (!bResult || bKeep || bOut) pclOriginal->bCopyRecordValue(pclKept, CNARecordValue::COPY_ALL);
    _GiveBackKeptRecordValue(pclKept);
    return bResult;
}

int CNADataAccess::_bGoToCurrentRecord(CNAStatement* pclStatement, const wchar_t* pszItem, int bReadRecord,
                                       eNA_PARSEDIRECTION eDirection, long nCount) {
    if (m_pclRecord == nullptr) return 0;
    // The record's key shared with another row is this search's alone.
    struct stKeySharedGuard {
        CNAStatement*& rpcl;
        ~stKeySharedGuard() { rpcl = nullptr; }
    } stKeyShared{m_pclKeyShared};
    const bool bDuplicates = _bRecordMayHaveTwins(pclStatement);
    INAItemDescription* piItem = piGetItemDescription(pszItem);
    CNARecherche* pclSearch = pclStatement->pclGetRecherche();
    if (piItem == nullptr || pclSearch == nullptr) {
        if (piItem != nullptr) piItem->nExternalRelease();
        if (pclSearch != nullptr) pclSearch->nRelease();
        return 0;
    }
    CNARecherche* pclAside = nullptr;
    int bResult = _bSearchRecordAgain(pclStatement, piItem, pclSearch, bDuplicates, eDirection, &pclAside);
    piItem->nExternalRelease();
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    const bool bRowToFind = pclStatement->bTakeRowToFindAfterTransaction();
    if (bResult && bDuplicates) _PlaceAmongTwinsNow(pclStatement, bRowToFind);
    // The end of the twins the browse counts its place from, and how many they are now.
    const bool bRankFromEnd = pclBrowse->bDuplicateRankFromEnd();
    int64_t llTwins = 0;
    if (bResult && bDuplicates)
        bResult =
            _bGotoCurrentRecord_DuplicateProcess(pclBrowse->nGetDuplicateRank(), pclBrowse->bDuplicateRankFromEnd(),
                                                 pclBrowse->bDuplicateLeft(), &eDirection, &nCount, &llTwins);
    // The record is found again among its twins, in a result of the twins alone.
    const bool bAmongTwins = bDuplicates && eDirection == NA_PARSE_CURRENT;
    if (bResult) {
        const NA_WRITEPARSEFLAGS nFlags = pclBrowse->nGetBrowseFlags() | WPF_REPOSITIONING;
        const auto eNoLock = static_cast<eNA_LOCKTYPE>(0);
        switch (eDirection) {
            case NA_PARSE_FIRST:
            case NA_PARSE_NEXT:
            case NA_PARSE_LAST:
            case NA_PARSE_PREVIOUS: {
                const eNA_PARSEDIRECTION eEnd =
                    eDirection == NA_PARSE_FIRST || eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST;
                pclSearch->bSetContinueParcours(eEnd);
                bResult = _bFetch(pclStatement, pszItem, eEnd, nCount, bReadRecord, eNoLock, nullptr, nFlags, 1);
                // The rows past the record in its NULL group are done: the other group follows.
                int bGroupRead = 0;
                if (bResult)
                    bResult = _bReadGroupAhead(pclStatement, pszItem, pclSearch,
                                               pclAside != nullptr ? pclAside->pclGetExpressionNoRef(3) : nullptr, eEnd,
                                               nCount, bReadRecord, eNoLock, nullptr, nFlags, &bGroupRead);
                break;
            }
            default: {
                const stTwinsCounted stTwins{llTwins, bRankFromEnd};
                bResult = _bFetchRecordItself(pclStatement, pszItem, bReadRecord, nCount, nFlags,
                                              bAmongTwins ? &stTwins : nullptr);
                break;
            }
        }
    }
    _EndSearchForRecord(pclStatement, pclSearch, pclAside, bResult && bAmongTwins);
    if (pclAside != nullptr) pclAside->nRelease();
    pclSearch->nRelease();
    return bResult;
}

bool CNADataAccess::_bRecordMayHaveTwins(CNAStatement* pclStatement) {
    // Without a unique best item that has a value, the record may have twins in the browse.
    bool bDuplicates = true;
    INAItemDescription* piBest = piGetBestParseItemDesc();
    if (piBest != nullptr) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(piBest);
        if (piBest->bUnique() && pclColumn != nullptr && pclColumn->bKeyValueDefined()) {
            bDuplicates = false;
            // Read with the rows of tables that inherit from this one, a key unique among each
            // table's own rows may be a row's of each: where another row holds the record's, the
            // record's twins are the rows alike in the browse's order (the SELECT orders them by
            // their tables), and the record is designated by those columns.
            int64_t llKeyRows = 0;
            if (bHasChildTables() && bGetNbEnr(&llKeyRows, 16, 0, nullptr, NA_PARSE_CURRENT) && llKeyRows > 1) {
                bDuplicates = true;
                m_pclKeyShared = pclStatement;
            }
        }
        piBest->nExternalRelease();
    }
    return bDuplicates;
}

int CNADataAccess::_bSearchRecordAgain(CNAStatement* pclStatement, INAItemDescription* piItem, CNARecherche* pclSearch,
                                       bool bDuplicates, eNA_PARSEDIRECTION eDirection, CNARecherche** ppclAside) {
    // The rows of a part of the host's search need not follow each other in the server's order,
    // nor those after it: those of a prefix, and those equal to a date-time at the host's precision
    // (a millisecond holds rows of other values of the next parts of a composite key between them).
    // A browse found again inside a part of the search (its next block, a write) stays in that
    // part, and the search is given back afterwards to go on with the next part, whichever way the
    // browse goes: read back against the search, the part's rows come back in reverse, then those
    // of the parts the search went through (read back in the server's order from the row instead,
    // the rows of the part before the value that the server puts after the row were never read).
    // A search of a whole value is kept so only where the record has no twins (found again among
    // them, the browse goes on past them as a seek's browse does).
    // Found again among twins before, the browse's search is the host's set aside then.
    pclStatement->GiveSearchPastTwinsBack(pclSearch);
    CNARecherche* pclAside = nullptr;
    const uint32_t nSearchFlags = pclSearch->nGetFlags();
    if (pclSearch->eGetState() != CNARecherche::STATE_INACTIVE && (nSearchFlags & NARECH_CURRENTRECORD) == 0 &&
        ((nSearchFlags & NARECH_GENERIC) != 0 || (!bDuplicates && eDirection != NA_PARSE_CURRENT)))
        pclAside = pclSearch->pclSetAside();
    *ppclAside = pclAside;
    pclStatement->PrepareInternalSearch();
    // The browse goes on from the record in the order its SELECT sorts the rows by.
    CNARefArray<CNAColumn> tabOrder(10, 10);
    const bool bOrder = pclStatement->bGetBrowseOrderColumns(piItem, &tabOrder) != 0 ||
                        pclStatement->bGetQueryOrderColumns(&tabOrder) != 0;
    int bResult =
        pclSearch->bRechercheEnreg(m_pclRecord, piItem, NA_PARSE_FIRST, 0, nullptr, bOrder ? &tabOrder : nullptr) & 1;
    if (bResult && pclAside != nullptr) bResult = pclSearch->bRestrictTo(pclAside->pclGetExpressionNoRef(3));
    return bResult;
}

// Whether the row of a gap kept among twins is back, as nRowLocatorFound answers. Only a rollback
// that undid the write that took the row away gives it back: until one has, what its locator finds
// is a twin of one statement that VACUUM FULL or CLUSTER moved to its place (the write may have
// committed since). Given back, then stored anew, the row is elsewhere with its table, version and
// values: its locator misses it there, its digest alone does not. Without the level's work known,
// the locator alone answers.
static int _nTwinGapRowBack(CNAStatement* pclCounter, const CNABrowseState::stTwinGap& st) {
    if (st.pclWork != nullptr && !st.pclWork->bUndone()) return 0;
    const int nFound = pclCounter->nRowLocatorFound(st.pclRow);
    return nFound == 0 && st.pclWork != nullptr ? pclCounter->nRowLocatorFound(st.pclRow, true) : nFound;
}

void CNADataAccess::_PlaceAmongTwinsNow(CNAStatement* pclStatement, bool bRowToFind) {
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    // Whether the browse's row is there, where that may have changed since it was read:
    // - a transaction ended since: a row whose add was rolled back is gone, and the browse stands
    //   in its gap (the twins cannot tell which one it was);
    // - the row left its twins by a write that a rollback has undone since: the browse stands on
    //   it again, not in the gap it had left. A row without a locator (a view's) is found by the
    //   values read.
    if (bRowToFind || pclBrowse->bDuplicateLeft()) {
        CNAStatement* pclCounter = _pclGetQueryStatement();
        if (pclCounter != nullptr && !pclBrowse->bDuplicateLeft()) {
            // Stored anew since it was read, the row is elsewhere with its version and values: only
            // a row whose add was rolled back has none left.
            if (pclCounter->nRowLocatorFound() == 0 && pclCounter->nRowLocatorFound(nullptr, true) == 0)
                pclStatement->RowLeftAfterTransaction();
        } else if (pclCounter != nullptr) {
            // Left with a gap of its own, the row is back as its gap's row is. A row that left
            // outside a transaction (no gap of its own kept) is back by no rollback: its locator
            // finds a twin of one statement that VACUUM FULL or CLUSTER moved to its place (the
            // same version and values), not the row. The gaps kept then are those of rows that left
            // inside a transaction ended since.
            const CNABrowseState::stTwinGap* pstOwn = pclBrowse->pstGetOwnGap();
            int nFound = pstOwn != nullptr && pstOwn->pclWork != nullptr ? _nTwinGapRowBack(pclCounter, *pstOwn)
                                                                         : pclCounter->nRowLocatorFound();
            if (nFound == 1 && pstOwn == nullptr) nFound = 0;
            if (nFound == -1) nFound = pclCounter->nRowFoundByValues();
            if (nFound == 1) {
                pclStatement->RowFoundAgain();
                // Its own gap, the last one kept, is filled: the browse is on the row.
                const std::vector<CNABrowseState::stTwinGap>& astGaps = pclBrowse->astGetTwinGaps();
                const CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
                if (!astGaps.empty() && pclCurrent != nullptr &&
                    pclStatement->bTwinOf(astGaps.back().pclRow, pclCurrent))
                    pclStatement->ForgetTwinGap(astGaps.size() - 1);
            }
        }
        if (pclCounter != nullptr) pclCounter->nRelease();
    }
    // Rows a rollback gave back to the twins the browse stands among.
    if (!pclBrowse->bDuplicateLeft() && !pclBrowse->astGetTwinGaps().empty()) _TakeBackTwinGaps(pclStatement);
}

int CNADataAccess::_bFetchRecordItself(CNAStatement* pclStatement, const wchar_t* pszItem, int bReadRecord, long nCount,
                                       NA_WRITEPARSEFLAGS nFlags, const stTwinsCounted* pstTwins) {
    int bResult = _bFetch(pclStatement, pszItem, NA_PARSE_FIRST, nCount > 0 ? nCount : 1, bReadRecord,
                          static_cast<eNA_LOCKTYPE>(0), nullptr, nFlags, 1);
    // The result holds the rows equal to the record alone: a row read is the record.
    // (The statement's found state answers the host's seek, whose value may be another.)
    int bInside = 0;
    pclStatement->EvalHTrouve(nullptr, &bInside);
    if (!bInside) {
        pclStatement->CurrentRecordNotFound(pszItem, CNAError::FILE_DATAACCESS, 23);
        return 0;
    }
    if (pstTwins != nullptr) {
        // Among twins the fetch counted its rows from the first twin; the rank is the record's own,
        // still counted from the end the browse counted it from (a twin a rollback gives back,
        // which the browse never saw, comes beyond the other end).
        const int64_t llFromFirst = nCount > 0 ? nCount - 1 : 0;
        const int64_t llFromLast = pstTwins->llTwins - 1 - llFromFirst;
        pclStatement->SetDuplicatePlace(pstTwins->bRankFromEnd && llFromLast >= 0
                                            ? static_cast<uint32_t>(llFromLast) | CNAStatement::DUPLICATE_FROM_END
                                            : static_cast<uint32_t>(llFromFirst));
    }
    return bResult;
}

void CNADataAccess::_EndSearchForRecord(CNAStatement* pclStatement, CNARecherche* pclSearch, CNARecherche* pclAside,
                                        bool bAmongTwins) {
    // Among twins the search stays on their value: the browse goes on past the last (or before the
    // first) of them as a seek's browse does, where a result of the twins alone would end there.
    if (bAmongTwins) {
        // The rows of the host's search part end the twins' search: past them, the host's goes on.
        if (pclAside != nullptr) pclStatement->SetSearchPastTwins(pclAside);
        return;
    }
    pclSearch->Desactivate();
    if (pclAside != nullptr) pclSearch->TakeBack(pclAside);
    // The rows before the search's value are not in the result: a read back past its first row
    // fetches them, and no count takes the result for the whole browse.
    pclStatement->MarkBlockPastStart();
}

void CNADataAccess::_ForgetTwinGapsGivenBack(CNAStatement* pclStatement, const CNARecordValue* pclTwinsOf) {
    // A read from an end or a seek counts the twins as they stand: once the transaction is over the
    // rows a rollback gave back are among them, and their gaps are no longer to fill; inside it, so
    // are those a rollback of a savepoint gave back (counted again, they would be twice).
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    const std::vector<CNABrowseState::stTwinGap>& astGaps = pclBrowse->astGetTwinGaps();
    if (astGaps.empty()) return;
    CNAConnectionDescription* pclCnx = pclStatement->pclGetConnectionNoRef();
    if (pclCnx == nullptr || !pclCnx->_bTransactionOpened()) {
        pclStatement->ForgetTwinGaps();
        return;
    }
    // (The server is asked only about the gaps among those twins.)
    CNAStatement* pclCounter = nullptr;
    for (size_t n = astGaps.size(); n-- > 0;) {
        if (pclTwinsOf != nullptr && !pclStatement->bTwinOf(astGaps[n].pclRow, pclTwinsOf)) continue;
        if (pclCounter == nullptr && (pclCounter = _pclGetQueryStatement()) == nullptr) return;
        if (_nTwinGapRowBack(pclCounter, astGaps[n]) == 1) pclStatement->ForgetTwinGap(n);
    }
    if (pclCounter != nullptr) pclCounter->nRelease();
}

void CNADataAccess::_TakeBackTwinGaps(CNAStatement* pclStatement) {
    // Gaps among other twins are not theirs: they wait for the browse to come back to them.
    const CNABrowseState* pclBrowse = &pclStatement->clGetBrowse();
    const std::vector<CNABrowseState::stTwinGap>& astGaps = pclBrowse->astGetTwinGaps();
    const CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    std::vector<size_t> anBack;
    CNAStatement* pclCounter = pclCurrent != nullptr ? _pclGetQueryStatement() : nullptr;
    if (pclCounter != nullptr) {
        for (size_t n = 0; n < astGaps.size(); n++)
            if (pclStatement->bTwinOf(astGaps[n].pclRow, pclCurrent) && _nTwinGapRowBack(pclCounter, astGaps[n]) == 1)
                anBack.push_back(n);
        pclCounter->nRelease();
    }
    int64_t llNumber = 0;
    const bool bCounted = !anBack.empty() && bGetNbEnr(&llNumber, 16, 0, nullptr, NA_PARSE_CURRENT);
    pclStatement->PutBackAmongTwins(anBack, bCounted, llNumber);
    // Outside a transaction the rows still away are away for good (their writes committed).
    CNAConnectionDescription* pclCnx = pclStatement->pclGetConnectionNoRef();
    if (pclCnx == nullptr || !pclCnx->_bTransactionOpened()) pclStatement->ForgetTwinGaps();
}

int CNADataAccess::_bGotoCurrentRecord_DuplicateProcess(unsigned nRank, int bFromEnd, int bLeft,
                                                        eNA_PARSEDIRECTION* peDirection, long* pnCount,
                                                        int64_t* pllTwins) {
    int64_t llNumber = 0;
    if (!bGetNbEnr(&llNumber, 16, 0, nullptr, NA_PARSE_CURRENT)) return 0;
    if (pllTwins != nullptr) *pllTwins = llNumber;
    // The twins before the record (or before the gap it left), then k, its place from the first
    // one; a gap is passed going forward, so that the twin after it comes next.
    const int64_t llRank = static_cast<int64_t>(nRank);
    int64_t llBefore = llRank;
    if (bFromEnd) llBefore = llNumber - llRank - (bLeft ? 0 : 1);
    if (llBefore < 0) llBefore = 0;
    const int64_t k = bLeft && *peDirection == NA_PARSE_NEXT ? llBefore : llBefore + 1;
    const int64_t llCount = *pnCount;
    switch (*peDirection) {
        case NA_PARSE_CURRENT:
            if (k <= llNumber)
                *pnCount = static_cast<long>(k);
            else if (llNumber > 0)
                *pnCount = static_cast<long>(llNumber);
            break;
        case NA_PARSE_NEXT:
            if (llCount + k <= llNumber) {
                *peDirection = NA_PARSE_CURRENT;
                *pnCount = static_cast<long>(llCount + k);
            } else if (k <= llNumber) {
                *pnCount = static_cast<long>(k - llNumber + llCount);
            }
            break;
        case NA_PARSE_PREVIOUS:
            // Behind a gap the twin before it is there even when it is the only one left.
            if (k > llCount && (bLeft || llCount < llNumber)) {
                *peDirection = NA_PARSE_CURRENT;
                *pnCount = static_cast<long>(k - llCount);
            } else {
                *pnCount = static_cast<long>(llCount - k + 1);
            }
            break;
        default:
            break;
    }
    return 1;
}

int CNADataAccess::_bRelanceParcoursSurErreur(CNAStatement* pclStatement, const wchar_t*, eNA_PARSEDIRECTION eDirection,
                                              eNA_LOCKTYPE, eNA_LOCKTYPE*, NA_WRITEPARSEFLAGS nFlags) {
    _MarkOnFreshSave(this, pclStatement, CNAStatement::PARSENEEDUPDATE_REBUILD);
    const bool bQuery = m_nQuery != 0;
    if (bQuery) {
        pclStatement->SetBrowseFlags(nFlags);
        if ((nFlags & WPF_RESUME) != 0 && m_pclTableCache == nullptr) _bCreateNewTableCache();
    }
    int bResult = 1;
    {
        // A query's browse goes on with the rows it read; no browse goes on continuing afterwards,
        // not even one this relaunch is part of.
        const CNABrowseState::CContinuing clEndsEveryMark = pclStatement->clContinuing(false);
        const CNABrowseState::CContinuing clContinuing = pclStatement->clContinuing(bQuery);
        if (eDirection != NA_PARSE_CURRENT) bResult = _bUpdateParse(0, pclStatement, 1, eDirection, 1);
    }
    pclStatement->ForgetRowLost();
    return bResult;
}
