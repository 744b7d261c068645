// The table object: construction, counts, names, the lookups of the contexts' data accesses with
// the process-wide one-entry cache, the last error a context reads, and the operations that run on
// every data access of the table.
#include "native/table/NATable.h"

#include <vector>

#include "core/STRCompare.h"
#include "native/driver/HostQueryParameters.h"
#include "native/driver/INAContext.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAContext.h"
#include "native/driver/NADriver.h"
#include "native/driver/NADriverLock.h"
#include "native/driver/NAError.h"
#include "native/model/NAInterfaces.h"
#include "native/sql/SQLParserInterfaces.h"

// Holds no reference of its own, so a hit in __pclFindDataAccess adds one before handing the
// access out, just as the miss path hands out the reference the context gave.
CNADataAccess* gpclLastDataAccess = nullptr;
uint64_t gdwCtxID = 0;
uint64_t gdwDataID = 0;

namespace {

// A reference the table took on an access, given back on every way out.
class CAccessRef {
public:
    // Adopts a reference the caller already took: it adds none itself and gives back exactly one
    // in the destructor; null is allowed and then nothing is released.
    explicit CAccessRef(CNADataAccess* pcl) : m_pcl(pcl) {}
    ~CAccessRef() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    // Copies are deleted so the one adopted reference cannot be given back twice.
    CAccessRef(const CAccessRef&) = delete;
    CAccessRef& operator=(const CAccessRef&) = delete;

private:
    CNADataAccess* m_pcl;
};

// The accesses of a table taken out of its set for a walk that may change the set, each with a
// reference, given back on every way out.
class CAccessList {
public:
    CAccessList() = default;
    ~CAccessList() {
        // Each entry got one AddRef in Add, so each gets one nRelease here, even if the table's
        // set has since dropped it.
        for (CNADataAccess* pcl : m_tab) pcl->nRelease();
    }
    CAccessList(const CAccessList&) = delete;
    CAccessList& operator=(const CAccessList&) = delete;

    void Add(CNADataAccess* pcl) {
        // The reference is taken before storing so the access outlives its removal from the
        // table's set during the walk, as _RemoveDataAccess does in bCloseAllDataAccess(piContext,
        // name).
        pcl->AddRef();
        m_tab.push_back(pcl);
    }
    const std::vector<CNADataAccess*>& tab() const { return m_tab; }

private:
    std::vector<CNADataAccess*> m_tab;
};

}  // namespace

// m_pclError and m_pclCnx are stored even when null; m_piDescription stays null without a
// description, and the name getters then answer "".
CNATable::CNATable(const wchar_t* pszIdentification, INADataSourceDescription* piDescription,
                   CNAConnectionDescription* pclCnx, CNAError* pclError)
    : m_pclError(pclError), m_pclCnx(pclCnx), m_clIdentification(pszIdentification) {
    // This reference is given back in the destructor through CNADriver::s_ReleaseConnection, not
    // through nRelease.
    if (m_pclCnx != nullptr) m_pclCnx->AddRef();
    if (piDescription != nullptr) {
        m_piDescription = piDescription;
        m_piDescription->ExternalAddRef();
    }
    if (m_pclError != nullptr) m_pclError->AddRef();
}

CNATable::~CNATable() {
    m_clDataAccess.RemoveAll();
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    if (m_pclCnx != nullptr) CNADriver::s_ReleaseConnection(m_pclCnx);
    if (m_pclError != nullptr) m_pclError->nRelease();
    if (m_piQueryBindVariable != nullptr) {
        // The try/catch keeps an exception from the parameters' release from leaving the
        // destructor.
        try {
            NA_QueryParametersRelease(m_piQueryBindVariable);
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Counts

unsigned CNATable::nRelease() {
    // A release at 0 is ignored and answers 0, so an extra call cannot wrap the unsigned count
    // around.
    if (m_nRef == 0) return 0;
    unsigned nLeft = --m_nRef;
    // A table the host still holds externally survives the internal count reaching 0;
    // nExternalRelease deletes it once the external count also reaches 0.
    if (nLeft == 0 && m_nExternalRef == 0) delete this;
    return nLeft;
}

void CNATable::ExternalAddRef() {
    // Taken under the driver lock because nExternalRelease reads both counts and may call the
    // driver's registry under the same lock.
    CNADriverLock clLock;
    m_nExternalRef++;
}

int CNATable::nExternalRelease() {
    CNADriverLock clLock;
    if (m_nExternalRef == 0) return 0;
    unsigned nLeft = --m_nExternalRef;
    if (nLeft != 0) return static_cast<int>(nLeft);
    if (m_nRef == 1 && CNADriver::s_pclDriver != nullptr) {
        // Only the registry holds it: the driver drops one reference, sees the registry's left and
        // takes it out, which drops the last.
        m_nRef = 2;
        return static_cast<int>(CNADriver::s_pclDriver->nReleaseTable(this));
    }
    // A table nobody holds any more (taken out of the registry while the host still held it)
    // must not outlive the host's last reference.
    if (m_nRef == 0) delete this;
    // With an internal count above 1 the table stays alive; since the external count is now 0, the
    // nRelease that brings the internal count to 0 deletes it.
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Names, description, bind variables

const wchar_t* CNATable::pszGetLogicalName() const {
    // Both name getters fall back to "" when there is no description or it answers null, so
    // callers never receive null.
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : nullptr;
    return psz != nullptr ? psz : L"";
}

const wchar_t* CNATable::pszGetDBTableName() const {
    const wchar_t* psz = m_piDescription != nullptr ? m_piDescription->pszGetDBTableName() : nullptr;
    return psz != nullptr ? psz : L"";
}

INAError* CNATable::piGetLastError() const {
    return m_pclError;
}

INADataSourceDescription* CNATable::piGetDataSourceDescription() {
    CNADriverLock clLock;
    // Every call adds one external reference, which the caller must give back with
    // nExternalRelease.
    if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
    return m_piDescription;
}

void CNATable::SetQueryBindVariable(INAQueryParametersValue* piValues) {
    // Passing the values already kept does nothing, so they are neither released nor counted
    // twice.
    if (piValues == m_piQueryBindVariable) return;
    if (m_piQueryBindVariable != nullptr) {
        INAQueryParametersValue* piOld = m_piQueryBindVariable;
        // The field is cleared before the release, so the table never points at values being given
        // back.
        m_piQueryBindVariable = nullptr;
        piOld->nRelease();
    }
    if (piValues != nullptr) {
        piValues->AddRef();
        m_piQueryBindVariable = piValues;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Contexts

CNAContext* CNATable::_pclFindContext(INAContext* piContext) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    // A missing driver object or a null context answers null without any lookup.
    return pclDriver != nullptr && piContext != nullptr ? pclDriver->pclFindContext(piContext) : nullptr;
}

CNAContext* CNATable::_pclGetContext(INAContext* piContext, int* pbCreated) {
    // Reset first so *pbCreated reads 0 on every null answer.
    if (pbCreated != nullptr) *pbCreated = 0;
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    return pclDriver != nullptr && piContext != nullptr ? pclDriver->pclGetContext(piContext, pbCreated) : nullptr;
}

unsigned CNATable::_nReleaseContext(INAContext* piContext, CNAContext* pclContext) {
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    // Without a driver object the context is released directly; a null context then answers 0.
    if (pclDriver != nullptr) return pclDriver->nReleaseContext(piContext, pclContext);
    return pclContext != nullptr ? pclContext->nRelease() : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Data accesses

void CNATable::s_ForgetDataAccess(const CNADataAccess* pclAccess) {
    CNADriverLock clLock;
    if (pclAccess == nullptr || gpclLastDataAccess == pclAccess) gpclLastDataAccess = nullptr;
}

CNADataAccess* CNATable::_pclFindDataAccess(INAContext* piContext) {
    CNADriverLock clLock;
    return __pclFindDataAccess(piContext);
}

CNADataAccess* CNATable::__pclFindDataAccess(INAContext* piContext) {
    if (piContext == nullptr) return nullptr;
    // The context id first, the data id only when it matched.
    if (gpclLastDataAccess != nullptr && piContext->nGetContextId() == gdwCtxID &&
        piContext->nGetDataId() == gdwDataID) {
        gpclLastDataAccess->AddRef();
        return gpclLastDataAccess;
    }
    // On a miss the context comes from the driver with a reference, given back both on the normal
    // path and before an exception is rethrown.
    CNAContext* pclContext = _pclFindContext(piContext);
    if (pclContext == nullptr) return nullptr;
    CNADataAccess* pclAccess = nullptr;
    try {
        pclAccess = pclContext->pclFindDataAccess(piContext);
    } catch (...) {
        pclContext->nRelease();
        throw;
    }
    pclContext->nRelease();
    // Only a found access is cached; a miss leaves the previous entry in place. Example: context
    // ids (5, 9) found, so the cache is keyed (5, 9), and the next lookup with (5, 9) returns
    // without a driver lookup.
    if (pclAccess != nullptr) {
        gdwCtxID = piContext->nGetContextId();
        gdwDataID = piContext->nGetDataId();
        gpclLastDataAccess = pclAccess;
    }
    return pclAccess;
}

CNADataAccess* CNATable::_pclGetDataAccess(INAContext* piContext, int* pbCreated) {
    CNADriverLock clLock;
    if (pbCreated != nullptr) *pbCreated = 0;
    int bContextCreated = 0;
    // Unlike the find path, this makes the context when the driver has none; a null context or
    // missing driver object answers null with *pbCreated still 0.
    CNAContext* pclContext = _pclGetContext(piContext, &bContextCreated);
    if (pclContext == nullptr) return nullptr;
    int bCreated = 0;
    CNADataAccess* pclAccess = nullptr;
    try {
        // The table's own connection and description are passed, so an access made here is built
        // for this table.
        pclAccess = pclContext->pclGetDataAccess(piContext, m_pclCnx, m_piDescription, &bCreated);
    } catch (...) {
        pclContext->nRelease();
        throw;
    }
    // Only a newly made access joins the table's set and is told its table; one that already
    // existed is left as it is.
    if (pclAccess != nullptr && bCreated) {
        __AddDataAccess(pclAccess);
        pclAccess->SetTable(this);
    }
    pclContext->nRelease();
    if (pbCreated != nullptr) *pbCreated = bCreated;
    return pclAccess;
}

void CNATable::__AddDataAccess(CNADataAccess* pclAccess) {
    CNADriverLock clLock;
    m_clDataAccess.bSet(pclAccess, pclAccess);
}

void CNATable::_RemoveDataAccess(INAContext* piContext, CNADataAccess* pclAccess) {
    CNAContext* pclContext = _pclFindContext(piContext);
    // A context the driver does not know leaves the table's set untouched, even for a non-null
    // access.
    if (pclContext == nullptr) return;
    if (pclAccess != nullptr) {
        pclContext->RemoveDataAccess(piContext, pclAccess);
        // The context forgets the access it held under the data id; the one given leaves the
        // cache all the same, whichever it was.
        if (gpclLastDataAccess == pclAccess) gpclLastDataAccess = nullptr;
        m_clDataAccess.bRemove(pclAccess);
    }
    // Given back through the driver object when there is one, not by a direct nRelease.
    _nReleaseContext(piContext, pclContext);
}

CNADataAccess* CNATable::pclFindDataAccessByContext(uint64_t dwContextId) {
    CNADriverLock clLock;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    // A linear walk over the set: with several accesses of one context, the set's order decides
    // which comes first.
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) {
        if (pclAccess->dwGetContextID() != dwContextId) continue;
        // The walk is stopped explicitly because the loop is left before bParse reports its end.
        m_clDataAccess.StopParsing();
        pclAccess->AddRef();
        return pclAccess;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Errors

INAError* CNATable::piGetLastError(INAContext* piContext) {
    CNADriverLock clLock;
    CNAContext* pclContext = _pclFindContext(piContext);
    // Without a known context, the table's own error object is answered.
    if (pclContext == nullptr) return m_pclError;
    INAError* piError = pclContext->pclGetErrorNoRef();
    pclContext->nRelease();
    return piError != nullptr ? piError : m_pclError;
}

void CNATable::_SetContextLastNAError(INAContext* piContext, const INAError* piError) {
    CNADriverLock clLock;
    CNAContext* pclContext = _pclFindContext(piContext);
    if (pclContext == nullptr) return;
    // The error is copied only into an existing error object; a context without one gets nothing.
    if (pclContext->pclGetErrorNoRef() != nullptr) pclContext->pclGetErrorNoRef()->Copy(piError);
    pclContext->nRelease();
}

void CNATable::_SetLastNAError(INAContext* piContext, const INAError* piError) {
    CNADriverLock clLock;
    // _SetContextLastNAError takes the driver lock again while this call already holds it.
    _SetContextLastNAError(piContext, piError);
    if (m_pclError != nullptr) m_pclError->Copy(piError);
}

// ---------------------------------------------------------------------------------------------------------------
// Operations on every data access of the table

int CNATable::bCloseAllDataAccess() {
    CNADriverLock clLock;
    // The accesses are first collected with references, then closed, so whatever closing does to
    // the set does not disturb the walk.
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) clList.Add(pclAccess);
    int bResult = 1;
    for (CNADataAccess* pcl : clList.tab())
        if (!pcl->bHFerme()) bResult = 0;
    return bResult;
}

int CNATable::bCloseAllDataAccess(INAContext* piContext, const wchar_t* pszLogicalName) {
    CNADriverLock clLock;
    // A null context answers 1 and closes nothing.
    if (piContext == nullptr) return 1;
    const uint64_t dwContextId = piContext->nGetContextId();
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) {
        if (pclAccess->dwGetContextID() != dwContextId) continue;
        // A null logical name is compared as "".
        if (STR_nCompareW(pclAccess->pszGetLogicalName(), _pszOrEmpty(pszLogicalName), 3) != 0) continue;
        clList.Add(pclAccess);
    }
    int bResult = 1;
    for (CNADataAccess* pcl : clList.tab()) {
        if (!pcl->bHFerme()) bResult = 0;
        // Each access is removed even when its close failed; the list's reference keeps it alive
        // until the list is destroyed.
        _RemoveDataAccess(piContext, pcl);
    }
    return bResult;
}

int CNATable::bFiltreAuto(INAContext* piContext, int nFlags, const wchar_t* pszLogicalName, const wchar_t* pszText,
                          INADataSourceDescription* piDescription) {
    CNADriverLock clLock;
    if (piContext == nullptr) return 1;
    const uint64_t dwContextId = piContext->nGetContextId();
    // A name starting with '*' selects every access of the context; the name itself is still
    // passed on to each access.
    const bool bAll = pszLogicalName != nullptr && pszLogicalName[0] == L'*';
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) {
        if (pclAccess->dwGetContextID() != dwContextId) continue;
        if (!bAll && STR_nCompareW(pclAccess->pszGetLogicalName(), _pszOrEmpty(pszLogicalName), 3) != 0) continue;
        clList.Add(pclAccess);
    }
    int bResult = 1;
    for (CNADataAccess* pcl : clList.tab())
        if (!pcl->bSetFiltreAuto(nFlags, pszLogicalName, pszText, piDescription)) bResult = 0;
    return bResult;
}

int CNATable::bFiltreAuto(INAContext* piContext, int nFlags, const wchar_t* pszLogicalName) {
    CNADriverLock clLock;
    if (piContext == nullptr) return 1;
    const uint64_t dwContextId = piContext->nGetContextId();
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) {
        if (pclAccess->dwGetContextID() != dwContextId) continue;
        if (STR_nCompareW(pclAccess->pszGetLogicalName(), _pszOrEmpty(pszLogicalName), 3) != 0) continue;
        // Only the first match is used; the list holds a reference only while SetFiltreAuto runs.
        // The answer is 1 whether or not an access matched.
        m_clDataAccess.StopParsing();
        CAccessList clList;
        clList.Add(pclAccess);
        pclAccess->SetFiltreAuto(nFlags);
        break;
    }
    return 1;
}

void CNATable::NotifyDataAccessOperation(CNADataAccess* pclAccess, eNAQUERYTYPE eType, CNAStatement* pclStatement,
                                         NA_WRITEPARSEFLAGS nFlags) {
    CNADriverLock clLock;
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclOther = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclOther, nullptr))
        if (pclOther != pclAccess) clList.Add(pclOther);
    for (CNADataAccess* pcl : clList.tab()) pcl->NotifyOperation(eType, pclStatement, nFlags);
}

int CNATable::bNeedCloseQuery(INAContext* piContext, ISQLParserInformation* piQuery) {
    CNADriverLock clLock;
    int bCreated = 0;
    // _pclGetDataAccess takes the driver lock again while this call holds it, and makes the access
    // when missing.
    CNADataAccess* pclAccess = _pclGetDataAccess(piContext, &bCreated);
    if (pclAccess == nullptr) return 0;
    CAccessRef clRef(pclAccess);
    // A newly made access was running no query, so nothing needs closing: 0.
    if (bCreated) return 0;
    // Example: the access exists and runs the same query, so 0; it runs another, so 1.
    return pclAccess->bSameQuery(piQuery) ? 0 : 1;
}

void CNATable::SetTransactionTermined() {
    CNADriverLock clLock;
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) clList.Add(pclAccess);
    // Same pattern: referenced first, then each is told outside the walk.
    for (CNADataAccess* pcl : clList.tab()) pcl->SetTransactionTermined();
}

void CNATable::SetTransactionUndone() {
    CNADriverLock clLock;
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) clList.Add(pclAccess);
    // Every access of the table, whatever its context, goes back from its undone record writes.
    for (CNADataAccess* pcl : clList.tab()) pcl->GoBackFromUndoneRecordWrites();
}

// Only the accesses that work on that host connection hold locks of its transaction: the one the
// driver keeps for it, or one made for that very description.
void CNATable::CancelRecordLock(INAConnectionDescription* piCnx, CNATransaction* pclTransaction) {
    CNADriverLock clLock;
    // The registered connection comes back with a reference, given back once the walk is done.
    CNAConnectionDescription* pclRegistered = CNADriver::s_pclDriver != nullptr && piCnx != nullptr
                                                  ? CNADriver::s_pclDriver->_pclFindConnection(piCnx)
                                                  : nullptr;
    CAccessList clList;
    unsigned nCursor = 0;
    CNADataAccess* pclAccess = nullptr;
    while (m_clDataAccess.bParse(&nCursor, &pclAccess, nullptr)) {
        CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
        // Kept: an access on the registered connection, or one whose own connection has piCnx as
        // its host description; an access without a connection is skipped.
        if (pclCnx == nullptr || (pclCnx != pclRegistered && pclCnx->piGetHostDescription() != piCnx)) continue;
        clList.Add(pclAccess);
    }
    if (pclRegistered != nullptr) pclRegistered->nRelease();
    for (CNADataAccess* pcl : clList.tab()) pcl->CancelRecordLock(piCnx, pclTransaction);
}
