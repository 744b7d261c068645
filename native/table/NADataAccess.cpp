// The data access: construction and destruction, the small accessors, the statements per browse
// item, saved records, and the way every operation of the access raises its errors.
#include "native/table/NADataAccess.h"

#include <cstdarg>
#include <cwchar>
#include <new>

#include "core/MyModuleInfo.h"
#include "core/XErrorModule.h"
#include "native/driver/INAContext.h"
#include "native/driver/INADriver.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAContext.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/driver/NAIDAuto.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/model/NARecord.h"
#include "native/model/NAYFRecord.h"
#include "native/sql/NAFilter.h"
#include "native/sql/SQLParserInfo.h"
#include "native/statement/NAReadStamp.h"
#include "native/statement/NARecordCachePosition.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NAStatementAccess.h"
#include "native/statement/NATableCache.h"

// Static, so one counter shared by every data access in the process; it starts at 1.
int CNADataAccess::ms_nPositionID = 1;
// Also static and shared by every access; it starts at 0.
int CNADataAccess::ms_nIndexNameCounter = 0;

namespace {

// The longest dump kept of an error that nobody receives.
constexpr long IGNORED_ERROR_DUMP_MAX = 1000;
// The user error number that _bNotAvailable raises; _AddError also records it as the native code.
constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;

// The same characters: identical names are equal under any folding. The host gives the item's
// name at each read of a browse: a short one is compared here, the rest of a long one by the C
// library, many characters at a time.
inline bool bMemeTexte(const wchar_t* psz1, const wchar_t* psz2) {
    // Compares at most four characters itself. It answers as soon as a pair differs or both end,
    // so "AB" against "AB" stops at i = 2 with both at 0 and gives true. Both pointers must be
    // non-null.
    for (int i = 0; i < 4; i++, psz1++, psz2++)
        if (*psz1 != *psz2 || *psz1 == 0) return *psz1 == *psz2;
    // Only reached when the first four characters matched and none ended; both pointers now sit on
    // the fifth character.
    return wcscmp(psz1, psz2) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------- life

CNADataAccess::CNADataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclCnx,
                             CNAError* pclError)
    : m_pclError(pclError), m_pclCnx(pclCnx), m_piDescription(piDescription), m_eHMode(static_cast<_eNA_HMODE>(1)) {
    // Each non-null collaborator gets a reference here. The destructor gives back the error's
    // reference, and hands the connection's to the driver.
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_pclCnx != nullptr) m_pclCnx->AddRef();
    // Allocated with nothrow: the saved-record pool may be null, and every saved-record method
    // below checks for that before using it.
    m_pclRecordSave = new (std::nothrow) CNARecordCachePosition();
    if (m_pclRecordSave != nullptr) {
        m_pclRecordSave->AddRef();
        // Passing 0 as the second argument leaves that grow setting as it is; only the first one
        // is changed.
        m_pclRecordSave->SetGrowStep(RECORD_SAVE_GROW_STEP, 0);
    }
    if (m_piDescription != nullptr) {
        m_piDescription->ExternalAddRef();
        const wchar_t* pszTable = m_piDescription->pszGetPhysicalName();
        // A description without a physical name is handled as an empty name rather than a null
        // one.
        if (pszTable == nullptr) pszTable = L"";
        // With no connection, or when the connection cannot format the name, the raw physical name
        // becomes the database table name.
        if (m_pclCnx == nullptr || !m_pclCnx->bFormatTableName(m_pclError, pszTable, &m_clDBTableName))
            m_clDBTableName.Set(pszTable);
    }
}

// The order matters. The table cache walks m_tabStatement to destroy the statements' cache
// indexes, so it is freed before the statement table is emptied at the end.
CNADataAccess::~CNADataAccess() {
    // From here on the object is only an access: the services of what derived from it are gone,
    // and the statements closed below must not reach them.
    m_bOwnStatementAccessKnown = false;
    // An access let go without closing still gives its table cache back.
    _FreeTableCache();
    if (m_pclRecordSave != nullptr) {
        m_pclRecordSave->nRelease();
        m_pclRecordSave = nullptr;
    }
    // Runs after the pool of saved records is released, so what it resets can no longer reach that
    // pool through m_pclRecordSave.
    _ResetDataAccess();
    _ForgetRecordWrites();
    _ForgetPositionRecordWrites();
    // The connection's reference goes back through the driver rather than through a plain release.
    if (m_pclCnx != nullptr) CNADriver::s_ReleaseConnection(m_pclCnx);
    if (m_pclError != nullptr) m_pclError->nRelease();
    m_tabPosition.RemoveAll();
    m_tabStatement.RemoveAll();
}

// ---------------------------------------------------------------------------------- accessors

CNAStatementAccess* CNADataAccess::pclGetOwnStatementAccess() {
    // The cast is done once and cached. It gives null when the object is not a CNAStatementAccess.
    // The destructor clears the flag so that the cast is worked out again there.
    if (!m_bOwnStatementAccessKnown) {
        m_pclOwnStatementAccess = dynamic_cast<CNAStatementAccess*>(this);
        m_bOwnStatementAccessKnown = true;
    }
    return m_pclOwnStatementAccess;
}

const wchar_t* CNADataAccess::pszGetDBTableName() const {
    return _pszOrEmpty(m_clDBTableName);
}

const wchar_t* CNADataAccess::pszGetLogicalName() const {
    // Both a missing description and a missing name give an empty text, so callers never get null.
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : nullptr;
    return psz != nullptr ? psz : L"";
}

const wchar_t* CNADataAccess::pszGetPhysicalName() const {
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetPhysicalName() : nullptr;
    return psz != nullptr ? psz : L"";
}

INADataSourceDescription* CNADataAccess::piGetDataSourceDescription() {
    // The caller receives its own reference; with no description it gets null and no reference.
    if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
    return m_piDescription;
}

CNADataSourceDescription* CNADataAccess::pclGetImportedDataSourceDesc() {
    // Same rule as for the description: a reference for the caller, or null.
    if (m_pclImportedDescription != nullptr) m_pclImportedDescription->AddRef();
    return m_pclImportedDescription;
}

CNARecord* CNADataAccess::pclGetCurrentRecord() {
    // The caller owns the added reference on the current record.
    if (m_pclRecord != nullptr) m_pclRecord->AddRef();
    return m_pclRecord;
}

int CNADataAccess::bSupportROWID() {
    // Only the ROWID kind of record identity counts; every other kind answers 0.
    return eEvaluateRecordIdType() == NA_RECORDID_ROWID ? 1 : 0;
}

// The mode is stored without any check, and the call always succeeds.
int CNADataAccess::bHMode(_eNA_HMODE eMode) {
    m_eHMode = eMode;
    return 1;
}

INAItemDescription* CNADataAccess::piGetBestParseItemDesc() {
    return m_piDescription != nullptr ? m_piDescription->piGetBestParseItemDesc() : nullptr;
}

const wchar_t* CNADataAccess::pszGetBestParseItemName() {
    // The item comes with a reference, which is given back below once its name has been read.
    INAItemDescription* piItem = piGetBestParseItemDesc();
    if (piItem == nullptr) return L"";
    // The name lives as long as the description, which holds the item.
    const wchar_t* psz = piItem->pszGetName();
    piItem->nExternalRelease();
    return psz != nullptr ? psz : L"";
}

INAItemDescription* CNADataAccess::piGetItemDescription(const wchar_t* pszName) {
    return m_piDescription != nullptr && pszName != nullptr ? m_piDescription->piNAGetItem(pszName) : nullptr;
}

// Gives the first item whose type is either automatic-identifier kind, keeping its reference for
// the caller. Every item passed over has its reference given back, and null items are skipped.
INAItemDescription* CNADataAccess::pclGetIdAutoItem() {
    if (m_piDescription == nullptr) return nullptr;
    const unsigned nItems = m_piDescription->nGetNumItems();
    for (unsigned i = 0; i < nItems; i++) {
        INAItemDescription* piItem = m_piDescription->piNAGetItem(i);
        if (piItem == nullptr) continue;
        const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
        if (eType == NA_IT_IDAUTO4 || eType == NA_IT_IDAUTO) return piItem;
        piItem->nExternalRelease();
    }
    return nullptr;
}

CNAIDAuto* CNADataAccess::pclGetIDAuto() {
    // The first call creates the object and keeps one reference for the access; _CloseAllStatement
    // releases that one. Every successful call then adds one more reference for the caller.
    if (m_pclIDAuto == nullptr) {
        m_pclIDAuto = _pclAllocIDAuto();
        if (m_pclIDAuto == nullptr) {
            // _pclAllocIDAuto also gives null when no driver is installed, and that case is
            // reported as a memory error too.
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
            return nullptr;
        }
        m_pclIDAuto->AddRef();
    }
    m_pclIDAuto->AddRef();
    return m_pclIDAuto;
}

void CNADataAccess::SetContext(CNAContext* pclContext) {
    // Stored without a reference: the context must outlive its use by this access.
    m_pclContext = pclContext;
}

uint64_t CNADataAccess::dwGetContextID() const {
    // With no context the answer is all bits set (static_cast of -1).
    return m_pclContext != nullptr ? m_pclContext->nGetContextId() : static_cast<uint64_t>(-1);
}

int CNADataAccess::bRequeteAutoriseModifierFichier() const {
    // With no query (m_nQuery == 0), modification is always allowed. With a query, only the
    // QUERYFLAG_MAY_MODIFY flag allows it.
    return m_nQuery == 0 || (m_nQueryFlags & QUERYFLAG_MAY_MODIFY) != 0 ? 1 : 0;
}

int CNADataAccess::bRequeteAPreparer() const {
    return m_nQuery != 0 && (m_nQueryFlags & QUERYFLAG_PREPARE) != 0 ? 1 : 0;
}

int CNADataAccess::bHPrepareRequeteCalled() const {
    return m_nQuery != 0 && m_pclParsedQuery != nullptr && m_pclParsedQuery->bHPrepareRequeteCalled() ? 1 : 0;
}

CNADataAccess* CNADataAccess::pclFindDataAccessByDBTableName(const wchar_t* pszName) {
    return m_pclContext != nullptr ? m_pclContext->pclFindDataAccessByDBTableName(m_pclCnx, pszName) : nullptr;
}

CNACommand* CNADataAccess::pclAllocCommand() {
    // The installed driver's allocator is used when there is one, otherwise the global
    // pclAllocCommand. On success the caller gets the reference added below.
    CNACommand* pcl = CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocCommand(m_pclError, m_pclCnx)
                                                        : ::pclAllocCommand(m_pclError, m_pclCnx);
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return nullptr;
    }
    pcl->AddRef();
    return pcl;
}

// ---------------------------------------------------------------------------------- factories

CNAStatement* CNADataAccess::_pclAllocStatement() {
    // Null when no driver is installed. Callers such as _pclInitStatement then fail without
    // raising an error of their own.
    return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocStatement(this, m_pclCnx, m_pclError)
                                             : nullptr;
}

CNADataSourceDescription* CNADataAccess::_pclAllocDataSource(CNAConnectionDescription* pclCnx) {
    return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocDataSourceDescription(pclCnx, m_pclError)
                                             : nullptr;
}

CNARecord* CNADataAccess::_pclAllocRecord() {
    return new (std::nothrow) CNARecord(m_pclError, this);
}

CNAIDAuto* CNADataAccess::_pclAllocIDAuto() {
    return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocIDAuto() : nullptr;
}

// ---------------------------------------------------------------------------------- statements

bool CNADataAccess::_bIsLastStatementKeyFolded(const wchar_t* pszKey) const {
    // An exact match is tried first, as the cheap case. Otherwise the keys are compared with the
    // hash table's logical comparison, so keys equal under its folding also match.
    return bMemeTexte(pszKey, m_pszLastStatementKey) ||
           CHashTableBounce::nStringLogiqueCompare(pszKey, m_pszLastStatementKey) == 0;
}

CNAStatement* CNADataAccess::_pclFindStatement(const wchar_t* pszKey) {
    // A null key and an empty key designate the same statement, which is the query statement of
    // _pclGetQueryStatement.
    if (pszKey == nullptr) pszKey = L"";
    // Fast path: the statement found last is answered with an added reference, without any table
    // lookup.
    if (m_pclLastStatement != nullptr && _bIsLastStatementKey(pszKey)) {
        m_pclLastStatement->AddRef();
        return m_pclLastStatement;
    }
    CNAStatement* pclStatement = nullptr;
    if (!m_tabStatement.bGet(pszKey, &pclStatement)) return nullptr;
    // The key is copied into the access, so the remembered key does not depend on the caller's
    // string staying alive.
    m_clLastStatementKey.Set(pszKey);
    m_pszLastStatementKey = _pszOrEmpty(m_clLastStatementKey);
    m_pclLastStatement = pclStatement;
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclInitStatement(const wchar_t* pszKey) {
    if (pszKey == nullptr) pszKey = L"";
    // On success the table holds the new statement under its key. If the table cannot take it, the
    // reference taken here is given back and a memory error is raised.
    CNAStatement* pclStatement = _pclAllocStatement();
    if (pclStatement == nullptr) return nullptr;
    pclStatement->AddRef();
    if (!m_tabStatement.bSet(pszKey, pclStatement)) {
        pclStatement->nRelease();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return nullptr;
    }
    // The statement keeps its own key; _bChangeStatementKey falls back on it when no old key is
    // given.
    pclStatement->SetKey(pszKey);
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclGetStatement(const wchar_t* pszKey) {
    CNAStatement* pclStatement = _pclFindStatement(pszKey);
    return pclStatement != nullptr ? pclStatement : _pclInitStatement(pszKey);
}

CNAStatement* CNADataAccess::_pclGetNewItemStatement(const wchar_t* pszItem, eNA_PARSEDIRECTION,
                                                     NA_WRITEPARSEFLAGS nFlags) {
    // The direction argument is not used. The statement named by the item becomes the current
    // statement.
    CNAStatement* pclStatement = _pclGetStatement(pszItem);
    if (pclStatement == nullptr) return nullptr;
    CNAStatement* pclPrevious = m_pclCurrentStatement;
    m_pclCurrentStatement = pclStatement;
    // With WPF_KEEP_FILTER, the filter of the previous current statement is carried over when the
    // statement actually changes.
    if ((nFlags & WPF_KEEP_FILTER) != 0 && pclPrevious != nullptr && pclPrevious != pclStatement)
        _bKeepFilter(pclPrevious, pclStatement);
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclGetLastStatement() {
    if (m_pclCurrentStatement != nullptr) {
        m_pclCurrentStatement->AddRef();
        return m_pclCurrentStatement;
    }
    // With no current statement yet, the statement of the best parse item is used and becomes the
    // current one.
    CNAStatement* pclStatement = _pclGetStatement(pszGetBestParseItemName());
    if (pclStatement != nullptr) m_pclCurrentStatement = pclStatement;
    return pclStatement;
}

CNAStatement* CNADataAccess::_pclGetQueryStatement() {
    return _pclGetStatement(L"");
}

void CNADataAccess::_CloseAllStatement() {
    // The raw pointers and the remembered key are cleared before the table is emptied, so none of
    // them points at a released statement.
    m_pclCurrentStatement = nullptr;
    m_pclLastStatement = nullptr;
    m_clLastStatementKey.Vide();
    m_pszLastStatementKey = L"";
    m_tabStatement.RemoveAll();
    // Gives back the reference the access kept in pclGetIDAuto.
    if (m_pclIDAuto != nullptr) {
        m_pclIDAuto->nRelease();
        m_pclIDAuto = nullptr;
    }
}

int CNADataAccess::_bChangeStatementKey(const wchar_t* pszNewKey, const wchar_t* pszOldKey,
                                        CNAStatement* pclStatement) {
    if (pszNewKey == nullptr) pszNewKey = L"";
    // A reference is held across the removal and the re-insertion, and given back at the end. If
    // no statement is given and none is found under the old key, there is nothing to move and the
    // call still answers 1.
    CNAStatement* pclHeld = pclStatement;
    if (pclHeld != nullptr) {
        pclHeld->AddRef();
    } else {
        pclHeld = _pclFindStatement(pszOldKey);
        if (pclHeld == nullptr) return 1;
    }
    // The remembered statement's key is about to change, so the fast lookup of _pclFindStatement
    // is reset rather than left on a stale key.
    if (m_pclLastStatement == pclHeld) {
        m_pclLastStatement = nullptr;
        m_clLastStatementKey.Vide();
        m_pszLastStatementKey = L"";
    }
    const wchar_t* pszKey = pclHeld->pszGetKey();
    // The old key is the one given, otherwise the statement's own key. The results of the removal
    // and insertion are not checked, so the method always answers 1.
    m_tabStatement.bRemove(pszOldKey != nullptr ? pszOldKey : (pszKey != nullptr ? pszKey : L""));
    m_tabStatement.bSet(pszNewKey, pclHeld);
    pclHeld->SetKey(pszNewKey);
    pclHeld->nRelease();
    return 1;
}

// ---------------------------------------------------------------------------------- table cache

int CNADataAccess::bRowLocatorAvailable() {
    // The base access offers no row locator, no child tables, and never needs bounds for a prefix
    // seek.
    return 0;
}

int CNADataAccess::bHasChildTables() {
    return 0;
}

int CNADataAccess::bPrefixSeekNeedsBounds(CNAColumn*) {
    return 0;
}

CNATableCache* CNADataAccess::_AllocTableCache() {
    return new (std::nothrow) CNATableCache(m_pclError, this);
}

int CNADataAccess::_bCreateNewTableCache() {
    // The new cache is allocated before the old one is freed, so a failed allocation leaves the
    // current cache in place.
    CNATableCache* pcl = _AllocTableCache();
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return 0;
    }
    pcl->AddRef();
    _FreeTableCache();
    m_pclTableCache = pcl;
    // The read stamp is moved on every change of cache, here and in _FreeTableCache.
    CNAReadStamp::Move();
    return 1;
}

// The statements browsing the cache let their indexes go first: an index holds the full cache.
void CNADataAccess::_FreeTableCache() {
    if (m_pclTableCache == nullptr) return;
    unsigned nCursor = 0;
    CNAStatement* pclStatement = nullptr;
    // Walks every statement in the table with a cursor; null entries are skipped.
    while (m_tabStatement.bParse(&nCursor, &pclStatement, nullptr))
        if (pclStatement != nullptr) pclStatement->DestroyCacheIndex();
    CNATableCache* pcl = m_pclTableCache;
    // The field is cleared before the release, so anything reached during the release sees no
    // cache.
    m_pclTableCache = nullptr;
    pcl->dwRelease();
    CNAReadStamp::Move();
}

int CNADataAccess::bFreeCache() {
    _FreeTableCache();
    return 1;
}

void CNADataAccess::ClosingStatement(CNAStatement* pclStatement) {
    // The cache is only dropped when the statement being closed is the one whose browse it serves.
    if (m_pclTableCache != nullptr && m_pclTableCache->bIsStatementParse(pclStatement)) _FreeTableCache();
}

// ---------------------------------------------------------------------------------- saved records

void CNADataAccess::AddRefRecordSave(int nSlot) {
    // Negative slots, and an access without a pool, are ignored.
    if (m_pclRecordSave != nullptr && nSlot >= 0) m_pclRecordSave->AddRefRecordSave(nSlot);
}

int CNADataAccess::nReleaseRecordSave(int nSlot) {
    if (m_pclRecordSave == nullptr || nSlot < 0) return 0;
    return m_pclRecordSave->nReleaseRecordSave(nSlot);
}

int CNADataAccess::nKeepCurrentRecordSave() {
    // Answers -1 when there is no pool, no record or no current value. Otherwise the slot comes
    // back with one reference, which the caller gives back through nReleaseRecordSave.
    if (m_pclRecordSave == nullptr || m_pclRecord == nullptr) return -1;
    CNARecordValue* pclValue = m_pclRecord->pclGetCurrentRecordValueNoRef();
    if (pclValue == nullptr) return -1;
    const int nSlot = m_pclRecordSave->nKeepRecordSave(pclValue);
    if (nSlot >= 0) m_pclRecordSave->AddRefRecordSave(nSlot);
    return nSlot;
}

int CNADataAccess::bCopySaveToRecord(int nSlot, CNARecordValue* pclValue) {
    if (m_pclRecordSave == nullptr || pclValue == nullptr || nSlot < 0) return 0;
    // Copies the saved slot into the given value; 0 when any input is missing or the slot is
    // negative.
    return m_pclRecordSave->bGetAt(pclValue, nSlot);
}

int CNADataAccess::bRestoreOriginalRecordSave(int nSlot) {
    if (m_pclRecord == nullptr) return 0;
    // The restore goes into the record's original value, not into its current value.
    return bCopySaveToRecord(nSlot, m_pclRecord->pclGetOriginalRecordValueNoRef());
}

int CNADataAccess::bRestoreOriginalRecordSave(CNAStatement* pclStatement) {
    if (pclStatement == nullptr) return 0;
    return bRestoreOriginalRecordSave(pclStatement->nGetRecordSaveID());
}

int CNADataAccess::bRecordDeleted(int nSlot) {
    // Out-of-range slots answer 0; only a slot whose state is deleted answers 1.
    if (m_pclRecordSave == nullptr || nSlot < 0 || nSlot >= m_pclRecordSave->nGetNbRecord()) return 0;
    return m_pclRecordSave->eGetRecordState(nSlot) == NA_RECORDSTATE_DELETED ? 1 : 0;
}

int CNADataAccess::nKeepOriginalRecordSave(CNAStatement* pclStatement) {
    if (m_pclRecordSave == nullptr) return -1;
    CNARecordValue* pclValue = nullptr;
    // A given statement supplies its own original record; otherwise the current record's original
    // value is kept.
    if (pclStatement != nullptr)
        pclValue = pclStatement->pclGetStmtOriginalRecord();
    else if (m_pclRecord != nullptr)
        pclValue = m_pclRecord->pclGetOriginalRecordValueNoRef();
    return nKeepRecordValueSave(pclValue);
}

int CNADataAccess::nKeepRecordValueSave(const CNARecordValue* pclValue) {
    if (m_pclRecordSave == nullptr) return -1;
    // A record without an image (a browse that has read no row yet) designates no row to go back to.
    if (pclValue == nullptr || pclValue->pclGetNAYFRecord() == nullptr) return -1;
    const int nSlot = m_pclRecordSave->nKeepRecordSave(pclValue);
    if (nSlot >= 0) m_pclRecordSave->AddRefRecordSave(nSlot);
    return nSlot;
}

int CNADataAccess::_bGetItemValueInRecordSave(CAny* pclValue, int nSlot, const wchar_t* pszItem) {
    if (pclValue == nullptr || m_pclRecord == nullptr) return 0;
    // A temporary value receives the saved slot and the item is read from it. Its reference is
    // given back on every path once it exists.
    CNARecordValue* pclSaved = new (std::nothrow) CNARecordValue(m_pclError);
    if (pclSaved == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return 0;
    }
    pclSaved->AddRef();
    int bResult = 0;
    // The column is looked up by name in the current record; an unknown item gives 0.
    CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(pszItem);
    if (pclColumn != nullptr && bCopySaveToRecord(nSlot, pclSaved))
        bResult = pclSaved->bGetItemValue(pclValue, pclColumn->piGetItemNoRef());
    pclSaved->nRelease();
    return bResult;
}

int CNADataAccess::nSetRecordDeletedInCache(CNARecordCache* pclCache) {
    if (pclCache == nullptr || m_pclRecord == nullptr) return -1;
    CNARecordValue* pclOriginal = m_pclRecord->pclGetOriginalRecordValueNoRef();
    if (pclOriginal == nullptr) return -1;
    // Finds the original row in the cache and marks it deleted. Answers the row's index, or -1
    // when the row is not in the cache.
    const int n = pclCache->nGetRecordIndice(pclOriginal);
    if (n >= 0) pclCache->SetRecordState(n, NA_RECORDSTATE_DELETED);
    return n;
}

int CNADataAccess::bSetCurrentRecordRead(int bKeep) {
    return _bSetCurrentRecordRead(bKeep);
}

int CNADataAccess::bCopyOriginalRecordToCurrentRecord() {
    if (m_pclRecord == nullptr) return 0;
    CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    // The current value is marked present before the original value is copied over it.
    if (pclCurrent != nullptr) pclCurrent->SetRecordState(NA_RECORDSTATE_PRESENT);
    return m_pclRecord->bCopyOriginalRecordToCurrentRecord();
}

int CNADataAccess::bGetRecord(CNAYFRecord** ppclRecord) {
    if (ppclRecord == nullptr || !m_bOpened || m_pclRecord == nullptr) return 0;
    // The current row's image, taken from its value here: the host asks it at every read.
    const CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    CNAYFRecord* pclImage = pclCurrent != nullptr ? pclCurrent->pclGetNAYFRecord() : nullptr;
    if (pclImage == nullptr) return 0;
    // The caller owns the added reference on the image.
    pclImage->AddRef();
    *ppclRecord = pclImage;
    return 1;
}

int CNADataAccess::bSetRecord(CNAYFRecord* pclRecord) {
    if (!m_bOpened || m_pclRecord == nullptr || pclRecord == nullptr) return 0;
    const int bResult = m_pclRecord->bSetNAYFRecord(pclRecord);
    // Once the checks above pass, the caller's reference on the image passes to this call whatever
    // the result. On the early return the caller still holds it.
    pclRecord->nRelease();
    return bResult;
}

CNARecordId* CNADataAccess::pclAllocRecordID(const CNARecordValue* pclValue) {
    // Only the record-values kind of identity is built; every other kind answers null.
    switch (eEvaluateRecordIdType()) {
        case NA_RECORDID_RECORDVALUES:
            return new (std::nothrow) CNARecordId_RecordValues(pclValue);
        default:
            // Row ids come from the server's own identifier, which no server of this driver gives.
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------- errors

void CNADataAccess::_AddError(eNA_ERRORTYPE eType, int nSite, const wchar_t* pszItem, unsigned nUserError, ...) {
    va_list arguments;
    // The variadic arguments fill in the user message of error nUserError.
    va_start(arguments, nUserError);
    _CXErrorModule39 clError;
    clError.SetUserErrorList(&gstMyModuleInfo39, nUserError, arguments);
    va_end(arguments);
    // The user error number is also recorded as the native code.
    uint32_t dwCode = nUserError;
    clError.AddInfo(CXError::EIT_NATIVECODE, &dwCode);
    CNAError::g_AddDebugInfo(&clError, CNAError::FILE_DATAACCESS, nSite);
    CNAError::g_SetInfoNames(&clError, pszGetLogicalName(), pszItem);
    // With an error object, the error is handed to it together with the connection. Without one,
    // it is only formatted by _DumpIgnoredError.
    if (m_pclError != nullptr) {
        m_pclError->AddError(eType, &clError, m_pclCnx);
        return;
    }
    CTString clDump;
    _DumpIgnoredError(&clError, pszGetLogicalName(), pszItem, &clDump);
}

int CNADataAccess::_bNotAvailable(int nSite) {
    // Always answers 0, so that a caller can return the result directly as its own failure.
    _AddError(NA_ERRORTYPE_NOTAVAILABLE, nSite, nullptr, USER_ERROR_NOT_AVAILABLE);
    return 0;
}

void CNADataAccess::_DumpIgnoredError(const CXError* pclError, const wchar_t* pszTable, const wchar_t* pszItem,
                                      CTString* pclOut) {
    CTString& cl = *pclOut;
    cl.Set(L"Message d'erreur ignoré :");
    cl.Add(L"Dump du CXError\r\n");
    cl.Add(L"fichier <");
    cl.Add(pszTable != nullptr ? pszTable : L"");
    cl.Add(L">, rubrique <");
    cl.Add(pszItem != nullptr ? pszItem : L"");
    cl.Add(L">");
    cl.Add(L"Message d'erreur utilisateur : \r\n");
    cl.Add(pclError->pszGetUserMessage());
    cl.Add(L"\r\nMessage d'erreur système : \r\n");
    cl.Add(pclError->pszGetSystemErrorMessage());
    cl.Add(L"\r\nInformations de debug : \r\n");
    cl.Add(pclError->pszGetDebugMessage());
    // A longer dump keeps only its first IGNORED_ERROR_DUMP_MAX characters: a 1500-character dump
    // is cut to 1000.
    if (cl.nTaille() > IGNORED_ERROR_DUMP_MAX) cl.Set(cl.pszGet(), IGNORED_ERROR_DUMP_MAX);
}
