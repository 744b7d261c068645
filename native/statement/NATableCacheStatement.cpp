// The statement's side of the table cache (members of CNAStatement): opening a browse on the data
// access's full table cache, taking an index over it on the browse item, and letting it go with
// the browse's row kept as its reference row (the mark of a browse to re-position or rebuild).
#include <cwchar>

#include "native/model/NARecord.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NAStatement.h"
#include "native/statement/NAStatementAccess.h"
#include "native/statement/NATableCache.h"
#include "native/statement/NATableCacheIndex.h"
#include "native/table/NADataAccess.h"
#include "pgsql/NAStatementSQL.h"

namespace {

CNATableCache* _pclTableCacheOf(CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->pclGetTableCacheNoRef() : nullptr;
}

}  // namespace

int CNAStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause) {
    if (eCause == PARSENEEDUPDATE_NONE) return bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    // Without a saved record to keep there is nothing to go back to, which is not a failure.
    if (m_pclDataAccess == nullptr) return 1;
    const int nSlot = m_pclDataAccess->nKeepOriginalRecordSave(this);
    if (nSlot == -1) return 1;
    const int bResult = bSetParseNeedUpdate(eCause, nSlot);
    // The statement holds the slot with a reference of its own; the keeping one goes back.
    m_pclDataAccess->nReleaseRecordSave(nSlot);
    return bResult;
}

void CNAStatement::SetRunAgain() {
    if (bReadNoRow())
        bSetParseNeedUpdate(PARSENEEDUPDATE_REBUILD, -1);
    else
        bSetParseNeedUpdate(PARSENEEDUPDATE_REBUILD);
}

int CNAStatement::bOpenUsingTableCache() {
    if (m_pclTableCacheIndex != nullptr) return bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    CNATableCache* pclTableCache = _pclTableCacheOf(m_pclDataAccess);
    if (pclTableCache == nullptr || pclTableCache->pclGetFullCache() == nullptr) return 0;
    Close();
    const int bResult = _bCreateTableCacheIndex();
    SetParseStarted();
    return bResult;
}

int CNAStatement::_bCreateTableCacheIndex() {
    CNATableCache* pclTableCache = _pclTableCacheOf(m_pclDataAccess);
    if (pclTableCache == nullptr) return 0;
    // The full cache may still have to be read, which moves the data access; the browse's pending
    // re-positioning is not part of that.
    const CNABrowseState::stReferenceAside stAside = m_clBrowse.stSetReferenceAside();
    const wchar_t* pszKey = m_clKey.pszGet() != nullptr ? m_clKey.pszGet() : L"";
    const wchar_t* pszItem = m_clItemName.pszGet() != nullptr ? m_clItemName.pszGet() : L"";
    if (wcscmp(pszKey, pszItem) != 0) SetItemName(pszKey);
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(pszGetItemName()) : nullptr;
    CNATableCacheIndex* pclIndex = pclColumn != nullptr ? pclTableCache->pclGetCacheIndex(this, pclColumn) : nullptr;
    if (pclIndex != nullptr) {
        pclIndex->AddRef();
        if (m_pclTableCacheIndex != nullptr) m_pclTableCacheIndex->dwRelease();
        m_pclTableCacheIndex = pclIndex;
        _SetRecordCache(pclIndex->pclGetCacheNoRef());
    }
    m_clBrowse.PutReferenceBack(stAside);
    if (pclIndex == nullptr) return 0;
    // A browse of the table cache never reaches the server.
    _FreeRecordSaveTab();
    if (m_pclStatementSQL != nullptr) {
        CNAStatementSQL* pcl = m_pclStatementSQL;
        m_pclStatementSQL = nullptr;
        pcl->nRelease();
    }
    return 1;
}

int CNAStatement::DestroyCacheIndex() {
    if (m_pclTableCacheIndex == nullptr) return 1;
    int bResult = 1;
    if (m_clBrowse.bStarted()) {
        if (m_clBrowse.llGetCurrentPosition() == -1) {
            m_clBrowse.LoseRow();
            m_clBrowse.ReadNoRow();
        } else {
            bResult = bSetParseNeedUpdate(PARSENEEDUPDATE_REPOSITION);
        }
    }
    CNATableCacheIndex* pclIndex = m_pclTableCacheIndex;
    m_pclTableCacheIndex = nullptr;
    pclIndex->dwRelease();
    _SetRecordCache(nullptr);
    _InvalidatePositionRowIds();
    return bResult;
}
