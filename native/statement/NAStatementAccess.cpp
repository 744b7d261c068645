// What a statement asks of its data access: the data access's own operations (see
// NAStatementAccess.h). A statement without a data access gets the answers of an access that has
// nothing: no record, no saved record, no position, no count.
#include "native/statement/NAStatementAccess.h"

#include "native/driver/NAError.h"
#include "native/driver/NAIDAuto.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NARecord.h"
#include "native/statement/NARecordCache.h"
#include "native/table/NADataAccess.h"

// Asked at every fetch: the access remembers what it is rather than being cast again each time.
CNAStatementAccess* CNAStatementAccess::s_pclOf(CNADataAccess* pclAccess) {
    // One instance shared by every caller whose access has no services of its own: its members
    // pass each question on to the access, or give the empty answers when there is none.
    // s_pclOf(nullptr) always returns it, which is what s_bPassesOn compares against.
    static CNAStatementAccess s_clAccess;
    // A null access, or one that answers pclGetOwnStatementAccess with null, falls back to the
    // shared instance. For example, an access that does not derive from this class gets
    // &s_clAccess, and s_bPassesOn is then true for it.
    CNAStatementAccess* pcl = pclAccess != nullptr ? pclAccess->pclGetOwnStatementAccess() : nullptr;
    return pcl != nullptr ? pcl : &s_clAccess;
}

CNARecord* CNAStatementAccess::pclGetCurrentRecordNoRef(CNADataAccess* pclAccess) {
    // Without an access there is no record to fill, so a new statement gets null.
    return pclAccess != nullptr ? pclAccess->pclGetCurrentRecordNoRef() : nullptr;
}

void CNAStatementAccess::ClosingStatement(CNADataAccess* pclAccess, CNAStatement* pclStatement) {
    if (pclAccess != nullptr) pclAccess->ClosingStatement(pclStatement);
}

int CNAStatementAccess::bHasImportedDataSourceDesc(CNADataAccess* pclAccess) {
    // Without an access this answers 1, as if a description were already held. _bExecute then asks
    // for one only for a parsed query, and bInitImportedDataSourceDesc also answers 1 for a null
    // access.
    if (pclAccess == nullptr) return 1;
    return pclAccess->bHasImportedDataSourceDesc() ? 1 : 0;
}

// What the access does with the result of a query it runs: the result's columns, read into a new
// description, describe the source as the server gives it. A result without columns leaves the
// access as it was.
int CNAStatementAccess::bInitImportedDataSourceDesc(CNADataAccess* pclAccess, CNAStatement* pclStatement) {
    // A statement without an access counts as done, with no description built.
    if (pclAccess == nullptr) return 1;
    // The description is made on the access's own connection. If that fails, the no-memory error
    // is set only when the access has an error object, and 0 is returned.
    CNADataSourceDescription* pclDescription = pclAccess->_pclAllocDataSource(pclAccess->pclGetConnectionNoRef());
    if (pclDescription == nullptr) {
        if (pclAccess->pclGetErrorNoRef() != nullptr)
            pclAccess->pclGetErrorNoRef()->SetErrorNoMemory(pclAccess->pclGetConnectionNoRef());
        return 0;
    }
    // This reference is dropped by the nRelease below on every path. Whatever the access keeps
    // through _SetImportedDataSourceDesc is its own business.
    pclDescription->AddRef();
    // The names come first, then the statement's result fills in the items, so the description
    // carries both the logical and the physical name of the access.
    pclDescription->SetLogicalName(pclAccess->pszGetLogicalName());
    pclDescription->SetDBName(pclAccess->pszGetPhysicalName());
    // bGetQueryStructure reads the current result's columns into the description. It also gives a
    // command still typed NONE the type SELECT when items were found.
    const int bResult = pclStatement->bGetQueryStructure(pclDescription);
    // A result with no columns still returns the read's own success, but the access keeps whatever
    // description it had before.
    if (bResult && pclDescription->nGetNumItems() > 0) pclAccess->_SetImportedDataSourceDesc(pclDescription);
    pclDescription->nRelease();
    return bResult;
}

int CNAStatementAccess::bBuildSelect(CNADataAccess* pclAccess, CNACommand* pclCommand, CNAStatement* pclStatement,
                                     const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags, long* pnCount) {
    // Without an access no SELECT is built: 0, so _bGetNbEnr_NoSubQuery stops before it executes.
    return pclAccess != nullptr ? pclAccess->bBuildSelect(pclCommand, pclStatement, pszItem, bForward, nFlags, pnCount)
                                : 0;
}

int CNAStatementAccess::bGetMaxCurrentValue(CNADataAccess* pclAccess, CNAColumn* pclColumn, CNAError* pclError,
                                            CAny* pclValue, int* pbHasObject) {
    CNAIDAuto* pclIDAuto = pclAccess != nullptr ? pclAccess->pclGetIDAuto() : nullptr;
    // pbHasObject is optional. It is set before the early return, so a caller learns "no
    // identifier object" even though the call succeeds.
    if (pbHasObject != nullptr) *pbHasObject = pclIDAuto != nullptr ? 1 : 0;
    // Without an identifier object the value stays empty.
    if (pclIDAuto == nullptr) return 1;
    // The identifier object arrives with a reference, which the nRelease below gives back once the
    // value has been asked for.
    const int bResult = pclIDAuto->bGetMaxCurrentValue(pclAccess, pclColumn, pclError, pclValue);
    pclIDAuto->nRelease();
    return bResult;
}

int CNAStatementAccess::bSetNewAutoId(CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->bSetNewAutoId() : 0;
}

void CNAStatementAccess::RaiseRecordSize(CNADataAccess* pclAccess, uint64_t nSize) {
    if (pclAccess != nullptr) pclAccess->SetRecordSize(nSize);
}

bool CNAStatementAccess::bSizesBlocksByRecord(CNADataAccess* pclAccess) {
    return pclAccess != nullptr && pclAccess->bSizesBlocksByRecord();
}

int CNAStatementAccess::bHasTableCache(CNADataAccess* pclAccess) {
    // The table cache pointer is not kept, only whether it exists, reported as 1 or 0. Close and
    // _bAfterSelectRun use this to decide on position invalidation and block prefetch.
    return pclAccess != nullptr && pclAccess->pclGetTableCacheNoRef() != nullptr ? 1 : 0;
}

int CNAStatementAccess::bGoToStmtOriginalRecord(CNADataAccess* pclAccess, int bKeep, CNAStatement* pclStatement,
                                                int bReadRecord, eNA_PARSEDIRECTION eDirection, long nCount) {
    return pclAccess != nullptr
               ? pclAccess->bGoToStmtOriginalRecord(bKeep, pclStatement, bReadRecord, eDirection, nCount)
               : 0;
}

int CNAStatementAccess::bSetCurrentRecordRead(CNADataAccess* pclAccess, int bKeep) {
    // Without an access there is nothing to mark as read, and that counts as success (1), unlike
    // most of the other operations here, which fail with 0.
    return pclAccess != nullptr ? pclAccess->bSetCurrentRecordRead(bKeep) : 1;
}

int CNAStatementAccess::bCopyOriginalRecordToCurrentRecord(CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->bCopyOriginalRecordToCurrentRecord() : 0;
}

void CNAStatementAccess::PlaceAmongTwinsNow(CNADataAccess* pclAccess, CNAStatement* pclStatement) {
    if (pclAccess != nullptr) pclAccess->PlaceAmongTwinsNow(pclStatement);
}

int CNAStatementAccess::bGetNbEnr(CNADataAccess* pclAccess, int64_t* pllCount, unsigned nOptions,
                                  NA_WRITEPARSEFLAGS nFlags, CNAStatement* pclStatement, int nDirection) {
    if (pclAccess != nullptr) return pclAccess->bGetNbEnr(pllCount, nOptions, nFlags, pclStatement, nDirection);
    *pllCount = -1;
    return 0;
}

int CNAStatementAccess::bSkipRecord(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                    long nCount, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                    NA_WRITEPARSEFLAGS nFlags) {
    return pclAccess != nullptr
               ? pclAccess->bSkipRecord(pszItem, eDirection, nCount, bReadRecord, eLock, peLockOut, nFlags)
               : 0;
}

int CNAStatementAccess::bHLitxxx(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                 int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                 NA_WRITEPARSEFLAGS nFlags) {
    return pclAccess != nullptr ? pclAccess->bHLitxxx(pszItem, eDirection, bReadRecord, eLock, peLockOut, nFlags) : 0;
}

int CNAStatementAccess::bHEndehors(CNADataAccess* pclAccess, const wchar_t* pszItem, int* pbOut) {
    if (pclAccess != nullptr) return pclAccess->bHEndehors(pszItem, pbOut);
    *pbOut = 1;
    return 0;
}

int CNAStatementAccess::bHSauvePosition(CNADataAccess* pclAccess, int* pnId, const wchar_t* pszItem, unsigned nKind) {
    return pclAccess != nullptr ? pclAccess->bHSauvePosition(pnId, pszItem, nKind) : 0;
}

int CNAStatementAccess::bHRetourPosition(CNADataAccess* pclAccess, int nId, wchar_t* pszItem, int bKeep,
                                         unsigned nKind) {
    return pclAccess != nullptr ? pclAccess->bHRetourPosition(nId, pszItem, bKeep, nKind) : 0;
}

int CNAStatementAccess::bHLiberePosition(CNADataAccess* pclAccess, int nId) {
    return pclAccess != nullptr ? pclAccess->bHLiberePosition(nId) : 0;
}

int CNAStatementAccess::nKeepCurrentRecordSave(CNADataAccess* pclAccess) {
    // -1 is the "no saved record" slot here, as it is for the other nKeep members and
    // nGetLastReadSave.
    return pclAccess != nullptr ? pclAccess->nKeepCurrentRecordSave() : -1;
}

int CNAStatementAccess::bRestoreOriginalRecordSave(CNADataAccess* pclAccess, int nSlot) {
    return pclAccess != nullptr ? pclAccess->bRestoreOriginalRecordSave(nSlot) : 0;
}

int CNAStatementAccess::bCopySaveToRecord(CNADataAccess* pclAccess, int nSlot, CNARecordValue* pclValue) {
    return pclAccess != nullptr ? pclAccess->bCopySaveToRecord(nSlot, pclValue) : 0;
}

void CNAStatementAccess::AddRefRecordSave(CNADataAccess* pclAccess, int nSlot) {
    if (pclAccess != nullptr) pclAccess->AddRefRecordSave(nSlot);
}

int CNAStatementAccess::nReleaseRecordSave(CNADataAccess* pclAccess, int nSlot) {
    // Returns 0 when there is no access, the same value as when no references are left.
    return pclAccess != nullptr ? pclAccess->nReleaseRecordSave(nSlot) : 0;
}

int CNAStatementAccess::nKeepOriginalRecordSave(CNADataAccess* pclAccess, CNAStatement* pclStatement) {
    return pclAccess != nullptr ? pclAccess->nKeepOriginalRecordSave(pclStatement) : -1;
}

int CNAStatementAccess::nKeepRecordValueSave(CNADataAccess* pclAccess, const CNARecordValue* pclValue) {
    return pclAccess != nullptr ? pclAccess->nKeepRecordValueSave(pclValue) : -1;
}

int CNAStatementAccess::bRecordDeleted(CNADataAccess* pclAccess, int nSlot) {
    // Without an access no kept record reads as deleted.
    return pclAccess != nullptr ? pclAccess->bRecordDeleted(nSlot) : 0;
}

void CNAStatementAccess::ForgetTwinGapsGivenBack(CNADataAccess* pclAccess, CNAStatement* pclStatement,
                                                 const CNARecordValue* pclTwinsOf) {
    if (pclAccess != nullptr) pclAccess->_ForgetTwinGapsGivenBack(pclStatement, pclTwinsOf);
}

int CNAStatementAccess::nGetLastReadSave(CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->nGetLastReadSave() : -1;
}

CNAFilter* CNAStatementAccess::pclGetLatestFilterNoRef(CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->pclGetLatestFilterNoRef() : nullptr;
}

void CNAStatementAccess::SetLatestFilter(CNADataAccess* pclAccess, CNAFilter* pclFilter) {
    if (pclAccess != nullptr) pclAccess->SetLatestFilter(pclFilter);
}

// The row the access's record was read from (its original value's identity) takes the values
// written (its current value).
int CNAStatementAccess::nUpdateRecordInCache(CNADataAccess* pclAccess, NA_WRITEPARSEFLAGS nFlags,
                                             CNARecordCache* pclCache) {
    // -1 when any of these is missing: the access, its current record, the cache, or either the
    // current or the original value of the record.
    CNARecord* pclRecord = pclAccess != nullptr ? pclAccess->pclGetCurrentRecordNoRef() : nullptr;
    if (pclRecord == nullptr || pclCache == nullptr || pclRecord->pclGetCurrentRecordValueNoRef() == nullptr ||
        pclRecord->pclGetOriginalRecordValueNoRef() == nullptr)
        return -1;
    // The current value is passed as the new content and the original value as the row's identity.
    // The cache's answer is returned as the row.
    return pclCache->nOnNotifyOperation(NAQUERYTYPE_UPDATE, pclRecord->pclGetCurrentRecordValueNoRef(),
                                        pclRecord->pclGetOriginalRecordValueNoRef(), nFlags, 0);
}
