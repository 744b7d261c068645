// CNAStatement: keeping the place of a browse while the host moves between the browses of a data
// access: the reference row and the rebuild cause, finding the reference row again in the record
// cache or the table cache's index, the saved records of rows other statements changed or deleted,
// saved positions taken and restored, the search and filter objects, and the reactions to the
// writes made through other statements.
#include <cstring>
#include <cwchar>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAPosition.h"
#include "native/model/NARecord.h"
#include "native/model/NATransactionWork.h"
#include "native/model/NAYFRecord.h"
#include "native/sql/NAFilter.h"
#include "native/sql/NARecherche.h"
#include "native/sql/ParsedQueryServices.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordID.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NAStatement.h"
#include "native/statement/NAStatementAccess.h"
#include "native/statement/NATableCache.h"
#include "native/statement/NATableCacheIndex.h"
#include "native/table/NADataAccess.h"
#include "pgsql/NAStatementSQL.h"
#include "variant/Any.h"
#include "variant/VQCalc.h"

namespace {

// Debug sites of this unit (file 4).
constexpr int SITE_REFERENCE_LOST = 8;
constexpr int SITE_POSITION_LOST = 11;
constexpr int SITE_SEARCH_UNKNOWN_ITEM = 15;
constexpr int SITE_FILTER_UNKNOWN_ITEM = 16;
constexpr unsigned USER_ERROR_UNKNOWN_ITEM = 5;
constexpr unsigned USER_ERROR_POSITION_LOST = 11;

// Browse flags: the host query's own order; counts and inserted rows follow the cache.
constexpr NA_WRITEPARSEFLAGS WPF_QUERY_ORDER = 0x20000;
constexpr NA_WRITEPARSEFLAGS WPF_COUNT_BROWSE = 0x4000;
// Write flag: the row written becomes the browse's current row.
constexpr NA_WRITEPARSEFLAGS WPF_MOVE_TO_WRITTEN = 0x40;
// Restoring a position restores its filter too.
constexpr unsigned POSITION_WITH_FILTER = 1;

}  // namespace

// ---------------------------------------------------------------------------------- reference row

int CNAStatement::bCanUpdateParse() {
    if (_bRequeteSansCorrection()) return 0;
    // In the query's own order a rebuilt query can only find its place again by an ORDER BY.
    if (_bSourceIsQuery() && (m_clBrowse.nGetBrowseFlags() & WPF_QUERY_ORDER) != 0)
        return NA_nGetOrderByItemNbr(_pclGetParsedQueryNoRef()) > 0 ? 1 : 0;
    return 1;
}

int CNAStatement::bEqualStmtOriginalRecordId(const CNARecordId* pclId) {
    if (pclId == nullptr) return 0;
    CNARecordValue* pclOriginal = pclGetStmtOriginalRecord();
    const CNARecordId* pclOwn = pclOriginal != nullptr ? pclOriginal->pclGetRecordIdNoRef() : nullptr;
    return pclOwn != nullptr && pclOwn->bEqualRecordId(pclId) ? 1 : 0;
}

int CNAStatement::bCopyOriginalRecordToCurrentRecord() {
    return _pclAccess()->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess);
}

int CNAStatement::_bRestaureOriginalRecord() {
    _SettleStmtOriginalRecord();
    if (m_clBrowse.nGetReferenceSlot() == -1) return 1;
    if (m_pclOriginalRecord == nullptr && !_bAllocStmtOriginalRecord()) return 0;
    return _pclAccess()->bCopySaveToRecord(m_pclDataAccess, m_clBrowse.nGetReferenceSlot(), m_pclOriginalRecord);
}

int CNAStatement::_bIsReferenceRow(const CNARecordValue* pclValue) {
    if (pclValue == nullptr) return 0;
    CNARecordValue* pclOriginal = pclGetStmtOriginalRecord();
    if (pclOriginal == nullptr) return 0;
    const CNARecordId* pclOwn = pclOriginal->pclGetRecordIdNoRef();
    const CNARecordId* pclOther = pclValue->pclGetRecordIdNoRef();
    if (pclOwn != nullptr && pclOther != nullptr) return pclOwn->bEqualRecordId(pclOther) ? 1 : 0;
    return pclOriginal->bEquals(pclValue, 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------------- re-positioning

int CNAStatement::bUpdateParsePositionInCacheIndex(int* pbFound) {
    _SettleStmtOriginalRecord();
    int bFound = 1;
    if (pbFound == nullptr) pbFound = &bFound;
    if (m_clBrowse.nGetReferenceSlot() == -1) {
        *pbFound = 1;
        return 1;
    }
    if (m_pclTableCacheIndex == nullptr && !_bCreateTableCacheIndex()) return 0;
    if (!_pclAccess()->bRestoreOriginalRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot())) return 0;
    if (!m_pclTableCacheIndex->bSetCurrentPos(-1, static_cast<int>(m_clBrowse.nGetDuplicateRank()), pbFound)) return 0;
    m_clBrowse.StandOn(m_pclTableCacheIndex->nGetCurrentRecordId());
    // Past every key the index stays past its last row: a next move from there is the end of the
    // file and a previous one the last row, which putting it on the last row would get wrong by one.
    if (*pbFound) {
        if (m_pclOriginalRecord == nullptr && !_bAllocStmtOriginalRecord()) return 0;
        CNARecordCache* pclCache = m_pclTableCacheIndex->pclGetCacheNoRef();
        if (pclCache == nullptr ||
            !pclCache->bGetAt(m_pclOriginalRecord, static_cast<int>(m_clBrowse.llGetCurrentPosition())))
            return 0;
        bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    }
    return 1;
}

int CNAStatement::bUpdateParsePositionInRecordCache() {
    while (m_clBrowse.nGetReferenceSlot() != -1) {
        if (!_pclAccess()->bRestoreOriginalRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot()) ||
            m_pclRecord == nullptr)
            return 0;
        const int nRow = m_pclRecordCache != nullptr
                             ? m_pclRecordCache->nGetRecordIndice(m_pclRecord->pclGetOriginalRecordValueNoRef())
                             : -1;
        if (nRow >= 0) {
            m_clBrowse.StandOn(nRow);
            break;
        }
        if (m_pclRecordCache == nullptr) return 0;
        // A cache that has every row and not this one: the row is gone.
        if (!m_pclRecordCache->bIsComplete()) {
            if (!_bCompleteCache()) return 0;
            // A completion that left the cache incomplete would only be repeated.
            if (m_pclRecordCache->bIsComplete()) continue;
        }
        CurrentRecordNotFound(m_clItemName.pszGet(), CNAError::FILE_STATEMENT, SITE_REFERENCE_LOST);
        return 0;
    }
    return bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
}

// ---------------------------------------------------------------------------------- rows changed by others

int CNAStatement::bKeepModifiedRecordSave(int64_t llRow, int nSlot) {
    if (llRow == -1) llRow = (m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetCurrentRow() : -1) + 1;
    if (!_bAllocRecordSaveTab()) return 0;
    if (llRow < 0 || llRow >= static_cast<int64_t>(m_nRecordSaveRows)) return 0;
    int32_t* pnEntry = &m_pnRecordSaveTab[llRow];
    // The new slot is held before the old one goes: they may be the same.
    if (nSlot >= 0) _pclAccess()->AddRefRecordSave(m_pclDataAccess, nSlot);
    if (*pnEntry >= 0) _pclAccess()->nReleaseRecordSave(m_pclDataAccess, *pnEntry);
    // A row with new values is no longer one of the deleted ones.
    if (*pnEntry == RECORDSAVE_DELETED && m_nDeletedInBlock > 0) m_nDeletedInBlock--;
    *pnEntry = nSlot;
    return 1;
}

// ---------------------------------------------------------------------------------- saved positions

CNAPosition* CNAStatement::pclGetSavedPosition(int n) {
    CNAPosition* pcl = nullptr;
    m_tabSavedPositions.bGet(n, &pcl);
    return pcl;
}

int CNAStatement::bAddSavedPosition(int n, CNAPosition* pclPosition) {
    return m_tabSavedPositions.bSet(n, pclPosition);
}

int CNAStatement::bRemoveSavedPosition(int n) {
    return m_tabSavedPositions.bRemove(n);
}

void CNAStatement::_InvalidateSavedRowIds() {
    unsigned nCursor = 0;
    CNAPosition* pcl = nullptr;
    while (m_tabSavedPositions.bParse(&nCursor, &pcl, nullptr))
        if (pcl != nullptr) pcl->InvalidateRowID();
}

void CNAStatement::_MarkSavedPositionsDeleted(int nRow) {
    if (nRow < 0) return;
    if (nRow == m_clBrowse.llGetCurrentPosition()) m_clBrowse.MarkCurrentRowDeleted();
    unsigned nCursor = 0;
    CNAPosition* pcl = nullptr;
    while (m_tabSavedPositions.bParse(&nCursor, &pcl, nullptr))
        if (pcl != nullptr && pcl->nGetRowId() == nRow) pcl->SetRowDeleted();
}

void CNAStatement::_UpdateSavedPositionAfterDelete(const CNARecordId* pclId) {
    if (m_pclRecordCache == nullptr || pclId == nullptr) return;
    _MarkSavedPositionsDeleted(m_pclRecordCache->nGetRecordIndice(pclId));
}

int CNAStatement::bGetPosition(CNAPosition* pclPosition, unsigned) {
    _SettleStmtOriginalRecord();
    if (pclPosition == nullptr) return 0;
    CNAStatementAccess* pclAccess = _pclAccess();
    pclPosition->SetStatement(this);
    // The filter of the browse when it is the one it started with, else the one the access last
    // browsed with.
    pclPosition->bKeepFilter(m_clFilterAtStart.bFilterEquals(m_pclFilter)
                                 ? m_pclFilter
                                 : pclAccess->pclGetLatestFilterNoRef(m_pclDataAccess));
    const auto nPlace = static_cast<int>(m_clBrowse.nGetDuplicatePlace());
    if (m_clBrowse.bStarted() && m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_NONE &&
        m_clBrowse.llGetCurrentPosition() >= 0 && !m_clBrowse.bCurrentRowDeleted()) {
        const int nSlot = pclAccess->nKeepOriginalRecordSave(m_pclDataAccess, this);
        if (nSlot < 0) return 0;
        // The position holds the slot with its own reference; the keeping one goes back.
        pclPosition->bSetParameters(static_cast<int>(m_clBrowse.llGetCurrentPosition()), nSlot, &m_clUserSearch,
                                    nPlace);
        pclAccess->nReleaseRecordSave(m_pclDataAccess, nSlot);
        return _bSetPositionParametersEx(pclPosition);
    }
    if (m_clBrowse.nGetReferenceSlot() != -1)
        return pclPosition->bSetParameters(-1, m_clBrowse.nGetReferenceSlot(), &m_clUserSearch, nPlace);
    if (m_pclOriginalRecord != nullptr) {
        const int nSlot = pclAccess->nKeepOriginalRecordSave(m_pclDataAccess, this);
        if (nSlot < 0) return 0;
        pclPosition->bSetParameters(-1, nSlot, &m_clUserSearch, nPlace);
        pclAccess->nReleaseRecordSave(m_pclDataAccess, nSlot);
        return 1;
    }
    const int nLastRead = pclAccess->nGetLastReadSave(m_pclDataAccess);
    if (nLastRead != -1) return pclPosition->bSetParameters(-1, nLastRead, &m_clUserSearch, nPlace);
    // Nothing read yet: the access's record, which no row of this browse identifies.
    const int nSlot = pclAccess->nKeepOriginalRecordSave(m_pclDataAccess, nullptr);
    if (nSlot < 0) return 0;
    pclPosition->bSetParameters(-1, nSlot, &m_clUserSearch, nPlace);
    pclAccess->nReleaseRecordSave(m_pclDataAccess, nSlot);
    pclPosition->InvalidateRowID();
    return 1;
}

int CNAStatement::bSetPositionInitParcours(CNAPosition* pclPosition, unsigned nKind) {
    return bSetPosition(pclPosition, nKind);
}

int CNAStatement::bSetPosition(CNAPosition* pclPosition, unsigned nKind) {
    if (pclPosition == nullptr) return 0;
    CNAStatementAccess* pclAccess = _pclAccess();
    const int nSlot = pclPosition->nGetRecordSaveID();
    if (nSlot != -1) {
        const int bToRow = pclPosition->bRowIdValid() && !pclAccess->bRecordDeleted(m_pclDataAccess, nSlot) &&
                           !pclPosition->bRowDeleted() && pclPosition->nGetRowId() != -1 &&
                           m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_REBUILD && !m_bKeptRowOutOfOrder;
        const int bResult =
            bToRow ? _bGoToRowId(pclPosition->nGetRowId(), pclPosition) : _bSetPositionBySearch(pclPosition);
        // A position that could not be restored leaves the browse's search and filter as they are.
        if (!bResult) return 0;
    }
    _RestaureUserSearch(pclPosition->pclGetUserSearch());
    if (nKind & POSITION_WITH_FILTER) {
        _SetFilter(pclPosition->pclGetFilterSave());
        pclAccess->SetLatestFilter(m_pclDataAccess, m_pclFilter);
    }
    return 1;
}

int CNAStatement::_bGoToRowId(int64_t llRow, CNAPosition* pclPosition) {
    const uint32_t nPlace = pclPosition != nullptr ? pclPosition->nGetExtra() : 0;
    if (m_pclRecord == nullptr) return 0;
    if (bCacheEnabled()) {
        if (llRow < 0 ||
            !m_pclRecordCache->bGetAt(m_pclRecord->pclGetOriginalRecordValueNoRef(), static_cast<int>(llRow))) {
            _AddError(NA_ERRORTYPE_GENERAL, SITE_POSITION_LOST, _pszGetLogicalName(), m_clItemName.pszGet(),
                      USER_ERROR_POSITION_LOST, _pszGetLogicalName());
            return 0;
        }
        if (!_pclAccess()->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess)) return 0;
        m_clBrowse.SetDuplicatePlace(nPlace);
        int bResult = 1;
        if (m_pclTableCacheIndex == nullptr) {
            bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
            bResult = bSetStmtOriginalRecord(NA_PARSE_CURRENT);
        } else if (pclPosition != nullptr) {
            // The index finds its place again from the position's saved record at the next move.
            bSetParseNeedUpdate(PARSENEEDUPDATE_REPOSITION, pclPosition->nGetRecordSaveID());
        }
        m_clBrowse.RowRestored();
        m_clBrowse.StandOn(llRow);
        return bResult;
    }
    bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    m_clBrowse.SetDuplicatePlace(nPlace);
    // The row is one of the SQL result's: a row outside it cannot be gone to, and the current row
    // is read again in place.
    const int64_t llSQLRow = llRow - m_clBrowse.nGetBlockBase();
    const int64_t llRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    if (llSQLRow < 0 || llSQLRow >= llRows) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_POSITION_LOST, _pszGetLogicalName(), m_clItemName.pszGet(),
                  USER_ERROR_POSITION_LOST, _pszGetLogicalName());
        return 0;
    }
    int bOut = 1;
    int bResult;
    if (llSQLRow == m_pclStatementSQL->llGetCurrentRow()) {
        bOut = 0;
        m_clBrowse.StandOn(llRow);
        bResult = _bUpdateNARecord(NA_PARSE_CURRENT);
    } else {
        if (!m_pclStatementSQL->bDataSeek(static_cast<long>(llSQLRow))) {
            if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
            return 0;
        }
        bResult = _bFetch(NA_PARSE_NEXT, 1, &bOut, 1, nullptr);
    }
    m_clBrowse.SetOutOfFile(bOut);
    if (bResult && !bOut) {
        // The row was just read from the server: the mark a delete of another row left on the
        // record is not this row's, and kept, a modify refused later would take the record for one
        // the host deleted and add it again.
        CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
        if (pclCurrent != nullptr) pclCurrent->SetRecordState(NA_RECORDSTATE_PRESENT);
        bResult = m_pclRecord->bCopyCurrentRecordToOriginalRecord();
        m_clBrowse.SetDuplicatePlace(nPlace);
        if (bResult) bResult = bSetStmtOriginalRecord(NA_PARSE_CURRENT);
    }
    m_clBrowse.SetDuplicatePlace(nPlace);
    return bResult && !bOut;
}

int CNAStatement::_bSetPositionBySearch(CNAPosition* pclPosition) {
    const ePARSENEEDUPDATECAUSE eBefore = m_clBrowse.eGetParseNeedUpdate();
    CNAStatementAccess* pclAccess = _pclAccess();
    bSetParseNeedUpdate(PARSENEEDUPDATE_REPOSITION, pclPosition->nGetRecordSaveID());
    // The host's record shows the saved row until the browse finds it again.
    int bResult = pclAccess->bRestoreOriginalRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot()) &&
                  pclAccess->bCopyOriginalRecordToCurrentRecord(m_pclDataAccess);
    m_clBrowse.RowRestored();
    m_clBrowse.SetDuplicatePlace(pclPosition->nGetExtra());
    if (bResult && eBefore != PARSENEEDUPDATE_REBUILD && !m_bKeptRowOutOfOrder && !pclPosition->bRowDeleted() &&
        bCacheEnabled() && m_pclTableCacheIndex == nullptr &&
        pclPosition->pclGetFilterSave()->bFilterEquals(m_pclFilter) && m_pclRecord != nullptr) {
        const int nRow = m_pclRecordCache->nGetRecordIndice(m_pclRecord->pclGetCurrentRecordValueNoRef());
        if (nRow >= 0) return _bGoToRowId(nRow, pclPosition);
    }
    // Found again from the saved row, the browse goes on from there: the part of a search it was
    // reading before the return is not the position's, nor the search it set aside among twins.
    m_clBrowse.SetSearchPastTwins(nullptr);
    DesactivateRecherche();
    return bResult;
}

// ---------------------------------------------------------------------------------- searches

int CNAStatement::_bSetRecherche(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection,
                                 int bGeneric) {
    INAItemDescription* piItem = _pclGetItem(pszItem);
    if (piItem == nullptr) return 0;
    const int bResult = _bSetRecherche(piItem, pclValue, eDirection, bGeneric);
    piItem->nExternalRelease();
    return bResult;
}

int CNAStatement::_bSetRecherche(INAItemDescription* piItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection,
                                 int bGeneric) {
    CNARecherche* pclSearch = pclGetRecherche();
    int bResult = 0;
    if (pclSearch != nullptr) {
        bResult = pclSearch->bSetRecherche(m_pclRecord, piItem, pclValue, eDirection, bGeneric ? 0 : 1, 0) & 1;
        pclSearch->nRelease();
    } else if (m_pclError != nullptr) {
        m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
    }
    return bResult;
}

int CNAStatement::bSetUserSearch(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection,
                                 int bGeneric) {
    bool bHeld = false;
    INAItemDescription* piItem = _piFindItem(pszItem, &bHeld);
    if (piItem == nullptr) {
        // Said, not only failed: the host learns which item the table lacks.
        _AddError(NA_ERRORTYPE_GENERAL, SITE_SEARCH_UNKNOWN_ITEM, _pszGetLogicalName(), pszItem,
                  USER_ERROR_UNKNOWN_ITEM, _pszGetLogicalName(), pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    if (m_clBrowse.pclGetSearchPastTwinsNoRef() != nullptr) m_clBrowse.SetSearchPastTwins(nullptr);
    m_clUserSearch.SetUserSearch(piItem, pclValue, bGeneric ? uint32_t{CNAUserSearch::OPTION_GENERIC} : 0u);
    m_bInternalSearch = 0;
    // The item found once serves the search as well.
    const int bResult = _bSetRecherche(piItem, pclValue, eDirection, bGeneric);
    if (bHeld) piItem->nExternalRelease();
    // A value refused is no search of the host's to come back to.
    if (!bResult) m_clUserSearch.CancelUserSearch();
    if (bResult) bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    return bResult;
}

void CNAStatement::AnnuleRecherche() {
    if (m_pclRecherche != nullptr) m_pclRecherche->Cancel();
}

void CNAStatement::AnnuleRechercheUser() {
    m_clUserSearch.CancelUserSearch();
    if (!m_bInternalSearch) AnnuleRecherche();
}

void CNAStatement::DesactivateRechercheUserAndInternal() {
    m_clBrowse.SetSearchPastTwins(nullptr);
    m_clUserSearch.CancelUserSearch();
    DesactivateRecherche();
    m_bInternalSearch = 0;
}

void CNAStatement::_RestaureUserSearch(const CNAUserSearch* pclUserSearch) {
    m_clUserSearch.Copy(pclUserSearch);
    m_bInternalSearch = 1;
    m_clBrowse.SetOutOfFile(false);
    m_clBrowse.SetFound(m_clUserSearch.bGetHTrouve(m_pclRecord));
}

int CNAStatement::bSetContinueParcours(unsigned nDirection) {
    CNARecherche* pclSearch = pclGetRecherche();
    if (pclSearch == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    const int bResult = pclSearch->bSetContinueParcours(nDirection);
    pclSearch->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- filters

int CNAStatement::bSetFilter(const wchar_t* pszItem, const CAny* pclMin, int bMinIncluded, const CAny* pclMax,
                             int bMaxIncluded, ISQLParserInformation* piCondition) {
    INAItemDescription* piItem = _pclGetItem(pszItem);
    if (piItem == nullptr) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_FILTER_UNKNOWN_ITEM, _pszGetLogicalName(), pszItem,
                  USER_ERROR_UNKNOWN_ITEM, _pszGetLogicalName(), pszItem != nullptr ? pszItem : L"");
        return 0;
    }
    // A filter another holder keeps (a saved position, the access's latest, the one in force) stays
    // as it is, and stays the statement's when the new one is refused (a bound it cannot write):
    // the browse keeps to the filter in force.
    CNAFilter* pclHeld = nullptr;
    if (m_pclFilter != nullptr && m_pclFilter->nGetRef() >= 2) {
        pclHeld = m_pclFilter;
        pclHeld->AddRef();
        _SetFilter(static_cast<CNAFilter*>(nullptr));
    }
    int bResult = 0;
    if (m_pclFilter == nullptr) {
        CNAFilter* pcl = pclAllocFilter(m_pclError);
        if (pcl == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        } else {
            _SetFilter(pcl);
        }
    }
    if (m_pclFilter != nullptr)
        bResult =
            m_pclFilter->bSetFilter(m_pclRecord, piItem, pclMin, bMinIncluded, pclMax, bMaxIncluded, piCondition, 0);
    if (!bResult && pclHeld != nullptr) _SetFilter(pclHeld);
    if (pclHeld != nullptr) pclHeld->nRelease();
    piItem->nExternalRelease();
    return bResult;
}

CNAFilter* CNAStatement::_pclGetFilter() {
    if (m_pclFilter == nullptr) {
        CNAFilter* pcl = pclAllocFilter(m_pclError);
        if (pcl == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
            return nullptr;
        }
        _SetFilter(pcl);
    }
    return m_pclFilter;
}

CNAFilter* CNAStatement::pclActivateFilter() {
    CNAFilter* pcl = _pclGetFilter();
    if (pcl != nullptr && !pcl->bIsFilterActive()) pcl->ActivateFilter(1);
    return pcl;
}

void CNAStatement::SwitchOffSearchAndFilter() {
    if (m_pclRecherche != nullptr) m_pclRecherche->Desactivate();
    if (m_pclFilter != nullptr) m_pclFilter->ActivateFilter(0);
}

void CNAStatement::DesactivateFilter() {
    if (m_pclFilter != nullptr && m_pclFilter->bIsFilterActive()) m_pclFilter->ActivateFilter(0);
}

void CNAStatement::_SetFilter(const CNAFilterSave* pclSave) {
    if (pclSave == nullptr) return;
    _SetFilter(pclSave->pclGetFilterNoRef());
    if (m_pclFilter != nullptr) m_pclFilter->ActivateFilter(pclSave->bIsActive() ? 1 : 0);
}

// ---------------------------------------------------------------------------------- notifications

CNARecordValue* CNAStatement::_pclNotifiedValue(CNAStatement* pclSource) const {
    CNARecord* pclRecord =
        pclSource != nullptr ? pclSource->pclGetRecordNoRef() : _pclAccess()->pclGetCurrentRecordNoRef(m_pclDataAccess);
    return pclRecord != nullptr ? pclRecord->pclGetCurrentRecordValueNoRef() : nullptr;
}

// A delete removes the row the record was read as, which the record's own values may no longer
// show: a write the server refused leaves the host's values in it.
CNARecordValue* CNAStatement::_pclNotifiedDeletedRow(CNAStatement* pclSource) const {
    CNARecord* pclRecord =
        pclSource != nullptr ? pclSource->pclGetRecordNoRef() : _pclAccess()->pclGetCurrentRecordNoRef(m_pclDataAccess);
    if (pclRecord == nullptr) return nullptr;
    if (pclRecord->bOriginalExists() && pclRecord->pclGetOriginalRecordValueNoRef() != nullptr)
        return pclRecord->pclGetOriginalRecordValueNoRef();
    return pclRecord->pclGetCurrentRecordValueNoRef();
}

// Whether the column holds the same bytes in both values (a memo, whose value is not in the
// record's image, never does), and the same server's text when both rows keep one: a date-time
// the host holds to the millisecond is told apart from its neighbours a few microseconds away by
// that text alone. A composite key, each of its components.
static bool _bSameItemBytes(CNAColumn* pclColumn, const CNARecordValue* pclA, const CNARecordValue* pclB) {
    if (pclColumn->bIsMemo() || pclA == nullptr || pclB == nullptr) return false;
    if (pclColumn->bIsComposedKey()) {
        const CNARefArray<CNAColumn>* pTab = pclColumn->pclGetTabComponent();
        if (pTab == nullptr || pTab->nGetNbElement() == 0) return false;
        // (A memo component is taken as its own item is: the caller compared its values.)
        for (int i = 0; i < pTab->nGetNbElement(); i++)
            if (!pTab->GetAt(i)->bIsMemo() && !_bSameItemBytes(pTab->GetAt(i), pclA, pclB)) return false;
        return true;
    }
    const CNAYFRecord* pclImageA = pclA->pclGetNAYFRecord();
    const CNAYFRecord* pclImageB = pclB->pclGetNAYFRecord();
    if (pclImageA == nullptr || pclImageB == nullptr) return false;
    const INAItemDescription* piItem = pclColumn->piGetItemNoRef();
    if (pclImageA->bItemValueDefined(piItem, 0) != pclImageB->bItemValueDefined(piItem, 0)) return false;
    const unsigned char* pbyA = pclImageA->pbyGetItemValue(piItem, -1);
    const unsigned char* pbyB = pclImageB->pbyGetItemValue(piItem, -1);
    if (pbyA == nullptr || pbyB == nullptr || memcmp(pbyA, pbyB, piItem->nGetTotalSize()) != 0) return false;
    const CNARecord* pclRecord = pclColumn->pclGetRecordNoRef();
    const int nText = pclRecord != nullptr ? pclRecord->nGetServerTextIndice(pclColumn) : -1;
    return nText < 0 ||
           CNAConvertVariant::g_bSameServerTexts(pclA->pclGetMemoValueNoRef(nText), pclB->pclGetMemoValueNoRef(nText));
}

void CNAStatement::OnNotifyOperation(eNAQUERYTYPE eType, int64_t llRow, CNAStatement* pclSource,
                                     NA_WRITEPARSEFLAGS nFlags, const CNARecordValue* pclOldValue) {
    _SettleStmtOriginalRecord();
    // A seek after a write builds its SELECT afresh, and so does the next block.
    ForgetSeekSelects();
    ForgetNextBlockSelect();
    if (pclSource != this) {
        if (m_pclTableCacheIndex != nullptr) {
            m_pclTableCacheIndex->OnNotifyOperation(eType, llRow, nFlags);
        } else {
            // The data access's table cache follows the writes itself.
            CNATableCache* pclTableCache =
                m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
            const bool bTableCacheRows = pclTableCache != nullptr && m_pclRecordCache != nullptr &&
                                         pclTableCache->bIsRecordCache(m_pclRecordCache) &&
                                         m_pclRecordCache->bIsComplete();
            if (!bTableCacheRows) {
                if (eType == NAQUERYTYPE_INSERT)
                    OnNotifyInsertOperation(pclSource, nFlags);
                else if (eType == NAQUERYTYPE_DELETE)
                    OnNotifyDeleteOperation(pclSource, nFlags);
                else if (eType == NAQUERYTYPE_UPDATE)
                    OnNotifyUpdateOperation(pclSource, nFlags);
            }
        }
    }
    // A browse put back on a saved row and not moved since, still to find its place again, stands
    // on that row all the same.
    if (eType == NAQUERYTYPE_UPDATE && (!m_clBrowse.bStarted() || m_clBrowse.llGetCurrentPosition() == -1) &&
        m_clBrowse.nGetReferenceSlot() != -1 && pclOldValue != nullptr && m_pclRecord != nullptr) {
        const CNARecordValue* pclRow = pclGetStmtOriginalRecord();
        if (pclRow != nullptr && pclOldValue->bEquals(pclRow, 1)) _bFollowRowWritten(pclOldValue, pclSource);
    }
    if (!m_clBrowse.bStarted()) return;
    // The browse's own row deleted, or moved away from its twins: the browse stands in the gap it
    // left, be it on the row or still to find it again.
    if (eType == NAQUERYTYPE_DELETE || eType == NAQUERYTYPE_UPDATE) {
        const CNARecordValue* pclWritten = _pclNotifiedValue(pclSource);
        const CNARecordValue* pclRow = eType == NAQUERYTYPE_DELETE ? _pclNotifiedDeletedRow(pclSource) : pclOldValue;
        // (A row whose item's value is unchanged keeps its place among them.)
        if (pclRow != nullptr && _bIsReferenceRow(pclRow) &&
            (eType == NAQUERYTYPE_DELETE || !_bKeepsItemValue(pclOldValue, pclWritten))) {
            // Only a rollback gives the row back, and only inside a transaction is there one to come;
            // the work of the level the write was made in says whether one did, and the row's locator
            // finds it again then (rows with a key of their own have no twins). The gap is the place
            // of the browse the host was reading: another item's statement that once stood on the row
            // begins its browse anew, and a row given back is then one more twin it has to read.
            CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
            const bool bHostsBrowse =
                m_pclDataAccess == nullptr || m_pclDataAccess->pclGetCurrentStatementNoRef() == this;
            CNARecordValue* pclGap = bHostsBrowse && pclCnx != nullptr && pclCnx->_bTransactionOpened() &&
                                             m_pclOriginalRecord != nullptr && _bDesignatesByRowLocator()
                                         ? m_pclOriginalRecord->pclGetClone(CNARecordValue::COPY_ALL)
                                         : nullptr;
            m_clBrowse.LeaveTwins(pclGap, pclGap != nullptr ? pclCnx->pclGetCurrentWorkNoRef() : nullptr);
        }
    }
    // A twin of the browse's row added, or a row a modify makes one of them: a row that joins the
    // rows equal to it comes after them, so the browse reads it going forward and not going back.
    // Its place, counted from the last twin, is counted from the first one from now on, which the
    // new twin leaves as it is whether the write is kept or rolled back. (The access's record
    // holds the row written, which the count of the twins runs on.)
    if (eType == NAQUERYTYPE_INSERT || eType == NAQUERYTYPE_UPDATE)
        _CountTwinPlacesFromFirst(eType, pclSource, pclOldValue);
    if (eType == NAQUERYTYPE_UPDATE) _FollowRowWrittenBack(pclOldValue, pclSource);
    if (eType != NAQUERYTYPE_INSERT && m_clBrowse.llGetCurrentPosition() == -1) return;
    bool bMove = true;
    if (eType == NAQUERYTYPE_UPDATE) {
        if (pclOldValue != nullptr && m_pclOriginalRecord != nullptr && pclOldValue->bEquals(m_pclOriginalRecord, 1) &&
            m_pclRecord != nullptr) {
            // The row this browse stands on: it keeps its place in the rows the browse holds when
            // the browse item's value is unchanged, whatever else the write changed (a loop that
            // modifies each row it reads goes on with the next one), and its new values are read
            // from a saved record from now on.
            bMove = !_bFollowRowWritten(pclOldValue, pclSource);
            // A browse still to find its place again has no row of its SQL result to keep them in.
            if (!bMove && m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_NONE) {
                const int nSlot = _pclAccess()->nKeepCurrentRecordSave(m_pclDataAccess);
                if (nSlot >= 0) {
                    const int64_t llSQLRow = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetCurrentRow() : -1;
                    if (llSQLRow >= 0 && bKeepModifiedRecordSave(llSQLRow, nSlot) &&
                        !_bSameTieBreakBytes(m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet()), pclOldValue,
                                             _pclNotifiedValue(pclSource), true))
                        m_bKeptRowOutOfOrder = 1;
                    _pclAccess()->nReleaseRecordSave(m_pclDataAccess, nSlot);
                }
            } else if (!bMove) {
                // The rows held still show the row as it was, at a place not known until the
                // browse finds it again: a return into them would read it so. Saved positions find
                // their rows again from the server instead.
                _InvalidatePositionRowIds();
            }
        }
    } else if (eType == NAQUERYTYPE_DELETE) {
        if (m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_REBUILD) {
            const CNARecordValue* pclDeleted = _pclNotifiedDeletedRow(pclSource);
            if (pclDeleted == nullptr)
                bMove = true;
            else if (m_pclRecordCache != nullptr)
                bMove = m_pclRecordCache->nGetRecordIndice(pclDeleted) < 0;
            else
                bMove = !_bIsReferenceRow(pclDeleted);
        }
    }
    if (nFlags & WPF_MOVE_TO_WRITTEN) bSetStmtOriginalRecord(NA_PARSE_CURRENT);
    if (!bMove) return;
    // A browse that has read no row yet starts afresh at its next read, from the end it moves away
    // from, where the rows written since are.
    if (bReadNoRow()) {
        SetRunAgain();
        return;
    }
    if (m_pclOriginalRecord == nullptr && m_clBrowse.nGetReferenceSlot() == -1) return;
    const ePARSENEEDUPDATECAUSE eCause =
        m_pclTableCacheIndex == nullptr && !bCacheEnabled() ? PARSENEEDUPDATE_REBUILD : PARSENEEDUPDATE_REPOSITION;
    if (m_pclTableCacheIndex == nullptr && m_clBrowse.nGetReferenceSlot() == -1 && !m_clBrowse.bNoRowRead() &&
        m_pclOriginalRecord != nullptr) {
        // The browse goes on from its own row as it read it, not from the record the host holds
        // after the write (the row written, which a modify may have moved elsewhere in the order).
        const int nSlot = _pclAccess()->nKeepOriginalRecordSave(m_pclDataAccess, this);
        if (nSlot >= 0) {
            bSetParseNeedUpdate(eCause, nSlot);
            _pclAccess()->nReleaseRecordSave(m_pclDataAccess, nSlot);
            return;
        }
    }
    bSetParseNeedUpdate(eCause);
}

void CNAStatement::_CountTwinPlacesFromFirst(eNAQUERYTYPE eType, CNAStatement* pclSource,
                                             const CNARecordValue* pclOldValue) {
    _SettleStmtOriginalRecord();
    const CNARecordValue* pclJoined = _pclNotifiedValue(pclSource);
    if (pclJoined == nullptr) return;
    // Whether the row written joined the twins of a row: added as one, or modified into one.
    auto bJoins = [&](const CNARecordValue* pclRow) {
        return pclRow != nullptr && bTwinOf(pclJoined, pclRow) &&
               (eType == NAQUERYTYPE_INSERT || (pclOldValue != nullptr && !bTwinOf(pclOldValue, pclRow)));
    };
    int64_t llTwins = -1;
    auto bCount = [&]() {
        if (llTwins < 0 &&
            !(_pclAccess()->bGetNbEnr(m_pclDataAccess, &llTwins, 16, 0, nullptr, NA_PARSE_CURRENT) && llTwins >= 1))
            llTwins = 0;
        return llTwins >= 1;
    };
    // The twins before a place among those that were there (the new one apart).
    auto nFromFirst = [&](uint32_t nRank, bool bLeft) {
        const int64_t llBefore = llTwins - 1 - static_cast<int64_t>(nRank) - (bLeft ? 0 : 1);
        return static_cast<uint32_t>(llBefore > 0 ? llBefore : 0);
    };
    if (m_clBrowse.bDuplicateRankFromEnd() && bJoins(pclGetStmtOriginalRecord())) {
        // The count holds the rows a rollback gave back since the browse last found its place,
        // its own row among them: the place is settled first, as the next read would settle it,
        // or the browse would count its row as away and put itself one twin too far.
        if (m_clBrowse.bDuplicateLeft() || !m_clBrowse.astGetTwinGaps().empty())
            _pclAccess()->PlaceAmongTwinsNow(m_pclDataAccess, this);
        if (bCount())
            m_clBrowse.CountRankFromFirst(nFromFirst(m_clBrowse.nGetDuplicateRank(), m_clBrowse.bDuplicateLeft()));
    }
    // A position saved among the twins counted from the last one moves by the new twin the same.
    if (m_tabSavedPositions.dwGetNumElement() == 0 || m_pclOriginalRecord == nullptr) return;
    CNARecordValue* pclSaved = nullptr;
    unsigned nCursor = 0;
    CNAPosition* pcl = nullptr;
    while (m_tabSavedPositions.bParse(&nCursor, &pcl, nullptr)) {
        if (pcl == nullptr || (pcl->nGetExtra() & DUPLICATE_FROM_END) == 0 || pcl->nGetRecordSaveID() == -1) continue;
        if (pclSaved == nullptr) {
            if ((pclSaved = m_pclOriginalRecord->pclGetClone(CNARecordValue::COPY_ALL)) == nullptr) return;
            pclSaved->AddRef();
        }
        if (!_pclAccess()->bCopySaveToRecord(m_pclDataAccess, pcl->nGetRecordSaveID(), pclSaved) || !bJoins(pclSaved) ||
            !bCount())
            continue;
        pcl->SetExtra(nFromFirst(pcl->nGetExtra() & ~DUPLICATE_FROM_END, false));
    }
    if (pclSaved != nullptr) pclSaved->nRelease();
}

// The browse's own row written: when it keeps the browse item's value it keeps its place, and the
// browse's row is the row as it is now (a later write of it is still a write of this row, a
// position saved on it shows its values, a re-position starts from it). Only when the item's value
// is the very same: one only equal for the host (a text with trailing blanks and one without) has
// another place on the server, and the browse stays where the row was read.
bool CNAStatement::_bFollowRowWritten(const CNARecordValue* pclOldValue, CNAStatement* pclSource) {
    _SettleStmtOriginalRecord();
    const CNARecordValue* pclWritten = _pclNotifiedValue(pclSource);
    CNAColumn* pclItem = m_clItemName.nTaille() != 0 ? m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet()) : nullptr;
    if (pclItem == nullptr || !_bKeepsItemValue(pclOldValue, pclWritten)) return false;
    if ((pclItem->bIsMemo() || _bSameItemBytes(pclItem, pclOldValue, pclWritten)) &&
        _bSameTieBreakBytes(pclItem, pclOldValue, pclWritten) &&
        m_pclOriginalRecord->bCopyRecordValue(pclWritten, -1)) {
        _FollowRowInReferenceSlot();
        _KeepFollowedWrite(pclOldValue);
    }
    return true;
}

// A write followed inside a transaction may be rolled back: the row is then the row before it again,
// and a browse that went on from the values written would find its place among rows the write
// never really passed (the columns after the item order the rows that share its value). A write
// outside one is there for good, and so are the writes followed before it.
void CNAStatement::_KeepFollowedWrite(const CNARecordValue* pclBefore) {
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    CNATransactionWork* pclWork = pclCnx != nullptr ? pclCnx->pclGetCurrentWorkNoRef() : nullptr;
    // (A browse of the table cache finds its place in the cache's index, which follows the row.)
    if (pclWork == nullptr || pclBefore == nullptr || m_pclTableCacheIndex != nullptr) {
        _ForgetFollowedWrites();
        return;
    }
    CNARecordValue* pclKeptBefore = pclBefore->pclGetClone(CNARecordValue::COPY_ALL);
    if (pclKeptBefore != nullptr) pclKeptBefore->AddRef();
    CNARecordValue* pclKeptWritten =
        pclKeptBefore != nullptr ? m_pclOriginalRecord->pclGetClone(CNARecordValue::COPY_ALL) : nullptr;
    if (pclKeptWritten == nullptr) {
        // Without them a rollback could not be followed back: the browse keeps the row written.
        if (pclKeptBefore != nullptr) pclKeptBefore->nRelease();
        _ForgetFollowedWrites();
        return;
    }
    pclKeptWritten->AddRef();
    // A rollback goes back to the row before the earliest write it undoes, and every write a
    // rollback of this one's level undoes is undone with it: the writes kept last that are of this
    // level or of a level begun inside it, or that a rollback already undid, give this one their
    // row before and go. A host that writes its row again and again in transactions of its own
    // keeps one write, not one a transaction.
    while (!m_astFollowedWrites.empty()) {
        const stFollowedWrite& stLast = m_astFollowedWrites.back();
        if (!stLast.pclWork->bUndone() && !stLast.pclWork->bWithin(pclWork)) break;
        pclKeptBefore->nRelease();
        pclKeptBefore = stLast.pclBefore;
        stLast.pclWritten->nRelease();
        stLast.pclWork->nRelease();
        m_astFollowedWrites.pop_back();
    }
    // A write of a transaction that has ended since, and was not rolled back, is there for good:
    // no rollback goes back past it, and it goes with the writes before it.
    const CNATransactionWork* pclOutermost = pclWork->pclGetOutermost();
    size_t nForGood = 0;
    for (size_t n = 0; n < m_astFollowedWrites.size(); n++) {
        const CNATransactionWork* pcl = m_astFollowedWrites[n].pclWork;
        if (pcl->pclGetOutermost() != pclOutermost && !pcl->bUndone()) nForGood = n + 1;
    }
    for (size_t n = 0; n < nForGood; n++) {
        const stFollowedWrite& st = m_astFollowedWrites[n];
        st.pclBefore->nRelease();
        st.pclWritten->nRelease();
        st.pclWork->nRelease();
    }
    m_astFollowedWrites.erase(m_astFollowedWrites.begin(), m_astFollowedWrites.begin() + nForGood);
    pclWork->AddRef();
    m_astFollowedWrites.push_back(stFollowedWrite{pclKeptBefore, pclKeptWritten, pclWork});
}

void CNAStatement::_ForgetFollowedWrites(size_t nFrom) {
    while (m_astFollowedWrites.size() > nFrom) {
        const stFollowedWrite& st = m_astFollowedWrites.back();
        st.pclBefore->nRelease();
        st.pclWritten->nRelease();
        st.pclWork->nRelease();
        m_astFollowedWrites.pop_back();
    }
}

void CNAStatement::_GoBackFromUndoneWrites(bool bMoving) {
    // A rollback undoes the writes of its level and of the levels inside it, the latest ones: the
    // row is as it was before the earliest of them.
    size_t nKept = m_astFollowedWrites.size();
    while (nKept > 0 && m_astFollowedWrites[nKept - 1].pclWork->bUndone()) nKept--;
    if (nKept < m_astFollowedWrites.size()) {
        // Only a browse still on the row as the latest write left it: one that found another place
        // since goes on from there.
        CNARecordValue* pclRow = pclGetStmtOriginalRecord();
        if (pclRow != nullptr && pclRow->bEquals(m_astFollowedWrites.back().pclWritten, 1) &&
            pclRow->bCopyRecordValue(m_astFollowedWrites[nKept].pclBefore, CNARecordValue::COPY_ALL))
            _FollowRowInReferenceSlot();
        _ForgetFollowedWrites(nKept);
    }
    if (bMoving) _ForgetFollowedWrites();
}

// The browse's row, which an earlier write moved away, written back to the very place the browse
// stands in (the row of the same key, alike in the browse item and the keys after it): the browse
// is on it again, and its row is the row as it is now, as for a write that never moved it (a
// position saved there shows its values). The place the browse goes on from is the same bytes.
// Only a row a key designates alone: a key that a row of an inheriting table may hold too, a memo
// in the item, or no key, and the browse keeps the row as it read it.
void CNAStatement::_FollowRowWrittenBack(const CNARecordValue* pclOldValue, CNAStatement* pclSource) {
    if (!m_clBrowse.bStarted() || m_clBrowse.nGetReferenceSlot() == -1 ||
        m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_NONE || pclOldValue == nullptr || m_pclRecord == nullptr ||
        m_clItemName.nTaille() == 0)
        return;
    const CNARecordValue* pclWritten = _pclNotifiedValue(pclSource);
    CNARecordValue* pclRow = pclGetStmtOriginalRecord();
    CNAColumn* pclItem = m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet());
    if (pclWritten == nullptr || pclRow == nullptr || pclItem == nullptr || pclOldValue->bEquals(pclRow, 1)) return;
    auto bHasMemo = [](CNAColumn* pcl) {
        if (pcl->bIsMemo()) return true;
        const CNARefArray<CNAColumn>* pTab = pcl->bIsComposedKey() ? pcl->pclGetTabComponent() : nullptr;
        for (int i = 0; pTab != nullptr && i < pTab->nGetNbElement(); i++)
            if (pTab->GetAt(i) == nullptr || pTab->GetAt(i)->bIsMemo()) return true;
        return false;
    };
    CNAColumn* pclKey = nullptr;
    for (int i = 0; pclKey == nullptr && i < m_pclRecord->nGetNumColumns(); i++)
        if (m_pclRecord->pclGetColumnNoRef(i)->bUniqueNotNull()) pclKey = m_pclRecord->pclGetColumnNoRef(i);
    if (pclKey == nullptr || bHasMemo(pclKey) || bHasMemo(pclItem) || _bDesignatesByTable() ||
        !_bSameItemBytes(pclKey, pclRow, pclWritten) || !_bSameItemBytes(pclItem, pclRow, pclWritten) ||
        !_bSameTieBreakBytes(pclItem, pclRow, pclWritten))
        return;
    if (m_pclOriginalRecord->bCopyRecordValue(pclWritten, -1)) _FollowRowInReferenceSlot();
}

namespace {

// A unique column, or a part of a unique key of several columns: the other parts as they are, its
// value alone sets the row's place.
bool _bUniqueKeyPart(const CNARecord* pclRecord, const CNAColumn* pclColumn) {
    const INAItemDescription* piColumn = pclColumn->piGetItemNoRef();
    if (piColumn != nullptr && piColumn->bUnique()) return true;
    const CRefArray<CNAColumn>* pTab = pclRecord != nullptr ? pclRecord->pclGetTabComposedUniqueKey() : nullptr;
    for (int i = 0; pTab != nullptr && i < pTab->nGetNbElement(); i++)
        if (pTab->GetAt(i)->bIsComposedKeyComponent(pclColumn)) return true;
    return false;
}

}  // namespace

// A key after the item in the browse's order sets the row's place among the rows of the item's
// value: written to another value, it puts the row elsewhere among them, past rows the browse has
// not read yet or back before rows it has. A block read afresh then goes on from the row as it was
// read, not from where the write put it. (A column that is no key, which orders rows alike in every
// column before it, as a view's do, moves the row past none of them: the browse follows it.)
// Asked with bEveryColumn of a row the browse holds in its SQL result, every column counts: each
// sets where the server now puts the row among the rows it holds, a keyless table's all of them.
bool CNAStatement::_bSameTieBreakBytes(CNAColumn* pclItem, const CNARecordValue* pclOldValue,
                                       const CNARecordValue* pclWritten, bool bEveryColumn) const {
    if (m_piDataSource == nullptr || pclOldValue == nullptr || pclWritten == nullptr) return true;
    INAItemDescription* piItem = m_piDataSource->piNAGetItem(m_clItemName.pszGet());
    if (piItem == nullptr) return true;
    CNARefArray<CNAColumn> tabOrder(10, 10);
    const bool bOrder = bGetBrowseOrderColumns(piItem, &tabOrder) != 0;
    piItem->nExternalRelease();
    if (!bOrder) return true;
    for (int i = 0; i < tabOrder.nGetNbElement(); i++) {
        CNAColumn* pcl = tabOrder.GetAt(i);
        if (pcl == pclItem || (!bEveryColumn && !_bUniqueKeyPart(m_pclRecord, pcl))) continue;
        if (pcl->bIsMemo() ? !pclOldValue->bSameMemo(pclWritten, pcl->nGetMemoIndice())
                           : !_bSameItemBytes(pcl, pclOldValue, pclWritten))
            return false;
    }
    return true;
}

bool CNAStatement::_bKeepsItemValue(const CNARecordValue* pclOld, const CNARecordValue* pclNew) {
    CNAColumn* pclItem = m_clItemName.nTaille() != 0 && m_pclRecord != nullptr
                             ? m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet())
                             : nullptr;
    if (pclItem == nullptr || pclOld == nullptr || pclNew == nullptr) return false;
    // A composite key keeps its value when each of its components does: a write of the other
    // columns leaves the row where it was, as for a key of one column (else the browse would be
    // found again from the row as it was read, and a position saved on it would show the values
    // the write replaced).
    if (pclItem->bIsComposedKey()) {
        const CNARefArray<CNAColumn>* pTab = pclItem->pclGetTabComponent();
        if (pTab == nullptr || pTab->nGetNbElement() == 0) return false;
        for (int i = 0; i < pTab->nGetNbElement(); i++) {
            CNAColumn* pclComponent = pTab->GetAt(i);
            if (pclComponent == nullptr) return false;
            if (pclComponent->bIsMemo()) {
                if (!_bSameMemoValue(pclComponent, pclOld, pclNew)) return false;
                continue;
            }
            CAny clBefore;
            if (!pclComponent->bGetOriginalValue(&clBefore, 0)) return false;
            // A part written from NULL to its empty value or back moves the row, as the item alone
            // does (below).
            if (clBefore.bIsNull() != pclComponent->bNull() || !pclComponent->bSameValue(&clBefore, 0)) return false;
        }
        return true;
    }
    if (!pclItem->bIsMemo()) {
        CAny clBefore;
        if (!pclItem->bGetOriginalValue(&clBefore, 0)) return false;
        // NULL and an empty value compare equal for the host, yet the server orders NULL after
        // every value: a write from one to the other moves the row.
        if (clBefore.bIsNull() != pclItem->bNull()) return false;
        return pclItem->bSameValue(&clBefore, 0);
    }
    return _bSameMemoValue(pclItem, pclOld, pclNew);
}

namespace {
bool s_bIntegerItem(eNA_ITEMTYPE eType) {
    switch (eType) {
        case NA_IT_IDAUTO:
        case NA_IT_IDAUTO4:
        case NA_IT_I1:
        case NA_IT_I2:
        case NA_IT_I4:
        case NA_IT_I8:
        case NA_IT_UI1:
        case NA_IT_UI2:
        case NA_IT_UI4:
        case NA_IT_UI8:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool CNAStatement::_bTwinItemInImage() const {
    if (m_pclRecord == nullptr) return false;
    const uint64_t nSerial = m_pclRecord->nGetColumnsSerial();
    if (m_nTwinItemSerial == nSerial) return m_stTwinItem.bInImage;
    CNAColumn* pclItem = m_clItemName.nTaille() != 0 ? m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet()) : nullptr;
    const INAItemDescription* piItem = pclItem != nullptr ? pclItem->piGetItemNoRef() : nullptr;
    m_stTwinItem = stTwinItem();
    if (piItem != nullptr && !pclItem->bIsMemo() && !pclItem->bIsComposedKey()) {
        m_stTwinItem.bInImage = true;
        m_stTwinItem.nPlace = piItem->nGetPhysicalIndice();
        m_stTwinItem.nOffset = static_cast<long>(piItem->nGetOffset(0));
        m_stTwinItem.nSize = pclItem->nGetItemSize();
        // An integer of the server held as an integer has its value for image, one to one, where a
        // text, a real or a date-time of the host may hold two values of the server alike; the
        // server's own constraint says the rows are apart (a description of the host may call a
        // key unique that the table does not hold so); the rows of tables inheriting from this
        // one may repeat its key.
        const CNAItemDescription* pclServer = pclItem->piGetImportedItemDescNoRef();
        m_stTwinItem.bNoTwins =
            pclServer != nullptr && s_bIntegerItem(pclItem->eNAGetItemType()) &&
            s_bIntegerItem(pclServer->eNAGetItemType()) &&
            (pclServer->bPrimary() || (pclServer->bUnique() && (pclServer->dwGetItemFlags() & NA_ITEM_NOTNULL) != 0)) &&
            !_bSourceIsQuery() && m_pclDataAccess != nullptr && !m_pclDataAccess->bHasChildTables();
    }
    m_nTwinItemSerial = nSerial;
    return m_stTwinItem.bInImage;
}

bool CNAStatement::_bTwinOfWhole(const CNARecordValue* pclA, const CNARecordValue* pclB) const {
    // Read with the rows of tables that inherit from its own, a table's key may be a row's of each:
    // rows alike in every column the browse orders by are twins, whatever else they hold (the
    // SELECT orders them by their table, the browse by its place among them).
    if (m_pclRecord != nullptr && m_pclDataAccess != nullptr && !_bSourceIsQuery() &&
        m_pclDataAccess->bHasChildTables() && m_piDataSource != nullptr && m_clItemName.nTaille() != 0) {
        INAItemDescription* piItem = m_piDataSource->piNAGetItem(m_clItemName.pszGet());
        CNARefArray<CNAColumn> tabOrder(10, 10);
        const bool bOrder = piItem != nullptr && bGetBrowseOrderColumns(piItem, &tabOrder) != 0;
        if (piItem != nullptr) piItem->nExternalRelease();
        const CNAYFRecord* pclImageA = pclA->pclGetNAYFRecord();
        const CNAYFRecord* pclImageB = pclB->pclGetNAYFRecord();
        if (bOrder && pclImageA != nullptr && pclImageB != nullptr) {
            for (int i = 0; i < tabOrder.nGetNbElement(); i++) {
                CNAColumn* pcl = tabOrder.GetAt(i);
                if (pcl->bIsMemo()) {
                    if (!pclA->bSameMemo(pclB, pcl->nGetMemoIndice())) return false;
                    continue;
                }
                // The item's value as the images hold it, or no value in both.
                const INAItemDescription* piColumnItem = pcl->piGetItemNoRef();
                const int bDefined = pclImageA->bItemValueDefined(piColumnItem, 0);
                if (bDefined != pclImageB->bItemValueDefined(piColumnItem, 0)) return false;
                if (!bDefined) continue;
                const unsigned char* pbyA = pclImageA->pbyGetItemValue(piColumnItem, 0);
                const unsigned char* pbyB = pclImageB->pbyGetItemValue(piColumnItem, 0);
                if (pbyA == nullptr || pbyB == nullptr || memcmp(pbyA, pbyB, pcl->nGetItemSize()) != 0) return false;
            }
            return true;
        }
    }
    if (!pclA->bEquals(pclB, 0)) return false;
    if (m_pclRecord == nullptr) return true;
    // Equal images: the memos the rows are ordered by, which no image holds, tell them apart too
    // (else a row equal to another but for a text would count as its twin, and the browse's place
    // among its twins would be wrong by it).
    auto bSame = [&](const CNAColumn* pcl) {
        return pcl == nullptr || !pcl->bIsMemo() || pclA->bSameMemo(pclB, pcl->nGetMemoIndice());
    };
    for (int i = 0; i < m_pclRecord->nGetNumColumnsOrder(); i++)
        if (!bSame(m_pclRecord->pclGetColumnOrderNoRef(i))) return false;
    CNAColumn* pclItem = m_clItemName.nTaille() != 0 ? m_pclRecord->pclGetColumnNoRef(m_clItemName.pszGet()) : nullptr;
    if (pclItem != nullptr && pclItem->bIsComposedKey()) {
        const CNARefArray<CNAColumn>* pTab = pclItem->pclGetTabComponent();
        for (int i = 0; pTab != nullptr && i < pTab->nGetNbElement(); i++)
            if (!bSame(pTab->GetAt(i))) return false;
        return true;
    }
    return bSame(pclItem);
}

// A memo's value is not in the record's image: the two records' memos are compared.
bool CNAStatement::_bSameMemoValue(CNAColumn* pclMemo, const CNARecordValue* pclOld, const CNARecordValue* pclNew) {
    CAny clOld, clNew;
    if (!pclOld->bGetMemoValue(&clOld, pclMemo->nGetMemoIndice()) ||
        !pclNew->bGetMemoValue(&clNew, pclMemo->nGetMemoIndice()))
        return false;
    if (clOld.bIsNull() || clNew.bIsNull()) return clOld.bIsNull() && clNew.bIsNull();
    int bEqual = 0;
    return nEgalite(clOld, clNew, &bEqual, 0) <= 99 && bEqual != 0;
}

// A browse holding its row in a slot (put back on it by a return to a saved position) has that
// slot copied over its record at each read of it: the record as it now stands goes into a slot of
// the statement's own.
void CNAStatement::_FollowRowInReferenceSlot() {
    if (m_clBrowse.nGetReferenceSlot() == -1) return;
    CNAStatementAccess* pclAccess = _pclAccess();
    const int32_t nShared = m_clBrowse.nGetReferenceSlot();
    m_clBrowse.SetReferenceSlot(-1);
    const int nSlot = pclAccess->nKeepOriginalRecordSave(m_pclDataAccess, this);
    m_clBrowse.SetReferenceSlot(nShared);
    if (nSlot < 0) return;
    bSetParseNeedUpdate(m_clBrowse.eGetParseNeedUpdate(), nSlot);
    pclAccess->nReleaseRecordSave(m_pclDataAccess, nSlot);
}

void CNAStatement::KeepReferenceAsBefore(const CNARecordValue* pclOldValue) {
    _SettleStmtOriginalRecord();
    // The saved records of a row follow its writes; the browse's place is the row as it was when
    // it was read, in a slot of its own.
    // (A browse of the table cache finds its place in the cache's index, which follows the row.)
    if (m_clBrowse.nGetReferenceSlot() == -1 || pclOldValue == nullptr || m_pclTableCacheIndex != nullptr) return;
    if (m_pclOriginalRecord == nullptr && !_bAllocStmtOriginalRecord()) return;
    if (!m_pclOriginalRecord->bCopyRecordValue(pclOldValue, -1)) return;
    _FollowRowInReferenceSlot();
}

void CNAStatement::OnNotifyInsertOperation(CNAStatement* pclSource, NA_WRITEPARSEFLAGS nFlags) {
    const bool bCountBrowse = (m_clBrowse.nGetBrowseFlags() & WPF_COUNT_BROWSE) != 0;
    const bool bMoveToWritten = (nFlags & WPF_MOVE_TO_WRITTEN) != 0;
    if ((!bCountBrowse && !bMoveToWritten) || m_pclRecordCache == nullptr) return;
    const CNARecordValue* pclValue = _pclNotifiedValue(pclSource);
    if (pclValue == nullptr) return;
    // In a reversed browse the rows that come last in SQL order are read first.
    const int bAtFront = m_pclTableCacheIndex == nullptr && bInvertFetch() ? 1 : 0;
    const int nRow = m_pclRecordCache->nOnNotifyOperation(NAQUERYTYPE_INSERT, pclValue, nullptr, nFlags, bAtFront);
    if (nRow < 0) return;
    if (m_pclRecordCache->bIsComplete() || (bCountBrowse && bMoveToWritten)) {
        m_clBrowse.StandOn(bAtFront ? 0 : m_pclRecordCache->nGetNbRecord() - 1);
    }
}

void CNAStatement::OnNotifyUpdateOperation(CNAStatement*, NA_WRITEPARSEFLAGS nFlags) {
    if (bCacheEnabled()) _pclAccess()->nUpdateRecordInCache(m_pclDataAccess, nFlags, m_pclRecordCache);
}

int CNAStatement::OnNotifyDeleteOperation(CNAStatement* pclSource, NA_WRITEPARSEFLAGS nFlags) {
    const CNARecordValue* pclDeleted = _pclNotifiedDeletedRow(pclSource);
    if (pclDeleted == nullptr) return 1;
    if (m_pclRecordCache != nullptr) {
        _MarkSavedPositionsDeleted(m_pclRecordCache->nGetRecordIndice(pclDeleted));
        m_pclRecordCache->nOnNotifyOperation(NAQUERYTYPE_DELETE, nullptr, pclDeleted, nFlags, 0);
    }
    if (!_bIsReferenceRow(pclDeleted)) return 1;
    if (m_clBrowse.eGetParseNeedUpdate() == PARSENEEDUPDATE_REPOSITION)
        return bSetParseNeedUpdate(PARSENEEDUPDATE_REBUILD);
    if (m_clBrowse.eGetParseNeedUpdate() != PARSENEEDUPDATE_NONE) return 1;
    const int64_t llSQLRow = m_clBrowse.llGetCurrentPosition() - m_clBrowse.nGetBlockBase();
    const int64_t llRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    if (m_clBrowse.llGetCurrentPosition() < 0 || llSQLRow < 0 || llSQLRow >= llRows) return 1;
    if (!_bAllocRecordSaveTab()) {
        m_clBrowse.MarkCurrentRowDeleted();
        return 0;
    }
    int32_t* pnEntry = &m_pnRecordSaveTab[llSQLRow];
    if (*pnEntry >= 0) _pclAccess()->nReleaseRecordSave(m_pclDataAccess, *pnEntry);
    if (*pnEntry != RECORDSAVE_DELETED) m_nDeletedInBlock++;
    *pnEntry = RECORDSAVE_DELETED;
    m_clBrowse.MarkCurrentRowDeleted();
    return 1;
}
