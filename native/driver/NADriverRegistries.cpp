// The driver object's registries: connection descriptions and table objects by identification
// text (compared and hashed without regard to case or accents, with a one-entry cache), and its
// records of the host contexts by context id. Every find and create answers the object with one
// reference for the caller; a registry holds one reference on each entry.
#include <cwchar>

#include "core/STRCompare.h"
#include "native/driver/INAConnectionDescription.h"
#include "native/driver/INAContext.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAContext.h"
#include "native/driver/NADriver.h"
#include "native/driver/NADriverLock.h"
#include "native/driver/NAError.h"
#include "native/model/NAInterfaces.h"
#include "native/table/NATable.h"

namespace {

// A missing field is written as the fixed text "NULL", so the identification text is always built
// in full and every field always has its place in it.
const wchar_t* _pszOrNULL(const wchar_t* psz) {
    return psz != nullptr ? psz : L"NULL";
}

// Table and query keys use an empty text for a missing name or connection key, so a null
// description or name still yields a key.
const wchar_t* _pszOrEmpty(const wchar_t* psz) {
    return psz != nullptr ? psz : L"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Identification texts

int CNADriver::bBuildCnxIdentification(CTString* pclOut, INAConnectionDescription* piCnx) {
    // Without an output or a host description nothing is built and 0 comes back; the find and get
    // paths then answer null.
    if (pclOut == nullptr || piCnx == nullptr) return 0;
    // Every field below, the password included, is part of the key: descriptions differing in any
    // one of them are registered as separate connections.
    const stNAConnectionInfo* pstInfo = piCnx->pclGetConnectionInfo();
    pclOut->Set(L"Connection=");
    pclOut->Add(_pszOrNULL(pstInfo != nullptr ? pstInfo->pszName : nullptr));
    pclOut->Add(L";Provider=");
    pclOut->Add(_pszOrNULL(piCnx->pszGetProvider()));
    pclOut->Add(L";ExtendedInformation=");
    pclOut->Add(_pszOrNULL(piCnx->pszGetExtendedInfo()));
    pclOut->Add(L";Data source=");
    pclOut->Add(_pszOrNULL(piCnx->pszGetDataBase()));
    pclOut->Add(L";user id=");
    pclOut->Add(_pszOrNULL(piCnx->pszGetUserName()));
    pclOut->Add(L";password=");
    pclOut->Add(_pszOrNULL(piCnx->pszGetPassword()));
    pclOut->Add(L";access=");
    // Read-only gives one suffix and any other access the other, so the same connection asked
    // read-only and read-write is registered twice.
    pclOut->Add(piCnx->eGetAccess() == NA_ACCESS_READONLY ? L"R" : L"RW");
    return 1;
}

// Key shape, traced: table "T" on connection key K gives "Table=T;K", so one table name on two
// connections gives two registry entries.
void CNADriver::bBuildTableIdentification(CTString* pclOut, const wchar_t* pszTable, const wchar_t* pszCnxKey) {
    pclOut->Set(L"Table=");
    pclOut->Add(_pszOrEmpty(pszTable));
    pclOut->Add(L";");
    pclOut->Add(_pszOrEmpty(pszCnxKey));
}

void CNADriver::bBuildQueryIdentification(CTString* pclOut, const wchar_t* pszName, const wchar_t* pszCnxKey,
                                          INAContext* piContext) {
    // The whole 64-bit id: two contexts whose ids agree in their low half must not share their
    // query results.
    wchar_t szId[32];
    // A null context counts as id 0, so every query built without a context shares one key per
    // name and connection.
    swprintf(szId, sizeof(szId) / sizeof(szId[0]), L"%lu", piContext != nullptr ? piContext->nGetContextId() : 0UL);
    pclOut->Set(L"CTX=");
    pclOut->Add(szId);
    pclOut->Add(L";Table=");
    pclOut->Add(_pszOrEmpty(pszName));
    pclOut->Add(L";");
    pclOut->Add(_pszOrEmpty(pszCnxKey));
}

// ---------------------------------------------------------------------------------------------------------------
// Connections

CNAConnectionDescription* CNADriver::_pclFindConnection(const wchar_t* pszKey) {
    // The registry's lookup result is handed back as is; on a miss the pointer stays null.
    CNAConnectionDescription* pclCnx = nullptr;
    m_clConnections.bGet(pszKey, &pclCnx);
    return pclCnx;
}

CNAConnectionDescription* CNADriver::_pclFindConnection(INAConnectionDescription* piCnx) {
    CTString clKey;
    if (!bBuildCnxIdentification(&clKey, piCnx)) return nullptr;
    return _pclFindConnection(clKey.pszGet());
}

// Creates and registers a description; on success it holds only the registry's reference, and
// _pclGetConnection adds the caller's.
CNAConnectionDescription* CNADriver::_pclAddConnection(const wchar_t* pszKey, INAConnectionDescription* piCnx) {
    CNAConnectionDescription* pclCnx = _pclAllocConnectionDescription(pszKey, piCnx);
    if (pclCnx == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        return nullptr;
    }
    // The key is read back from the new description, so the registry and the later removals use
    // the same text.
    if (!m_clConnections.bSet(pclCnx->pszGetIdentification(), pclCnx)) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclCnx);
        // The pair brings an unregistered description to a count of zero, so it is freed rather
        // than left holding nothing.
        pclCnx->AddRef();
        pclCnx->nRelease();
        return nullptr;
    }
    return pclCnx;
}

CNAConnectionDescription* CNADriver::_pclGetConnection(INAConnectionDescription* piCnx) {
    CTString clKey;
    if (!bBuildCnxIdentification(&clKey, piCnx)) return nullptr;
    // A found description comes with the caller's reference from the find; a new one gets it at
    // the AddRef below.
    CNAConnectionDescription* pclCnx = _pclFindConnection(clKey.pszGet());
    if (pclCnx != nullptr) return pclCnx;
    pclCnx = _pclAddConnection(clKey.pszGet(), piCnx);
    if (pclCnx != nullptr) pclCnx->AddRef();
    return pclCnx;
}

unsigned CNADriver::nReleaseConnection(CNAConnectionDescription* pclCnx) {
    // A description already at zero has nothing left to give back and is left untouched.
    if (pclCnx == nullptr || pclCnx->nGetRef() == 0) return 0;
    // At 0 the description is gone (unless static); above 1 others still use it.
    unsigned nLeft = pclCnx->nRelease();
    if (nLeft != 1) return nLeft;
    // An open lowers auto-close, so an opened connection survives with just the registry's
    // reference until a close raises it again.
    if (!pclCnx->bAutoCloseEnabled()) return 1;
    // The last reference must be the registry's own: a description that left the registry (a
    // failed open) may still be held by a table, and a fresh description may be registered under
    // the same text since.
    void* pRegistered = nullptr;
    if (!m_clConnections.bGetElement(pclCnx->pszGetIdentification(), &pRegistered, nullptr) || pRegistered != pclCnx)
        return 1;
    // Closed before it leaves the registry, while the description is still whole.
    if (pclCnx->bIsOpen()) pclCnx->bClose(m_pclError);
    _bRemoveConnection(pclCnx);
    return 0;
}

// Answers false, doing nothing, when the text is unregistered or registered to another object.
bool CNADriver::_bRemoveConnection(CNAConnectionDescription* pclCnx) {
    void* pRegistered = nullptr;
    if (!m_clConnections.bGetElement(pclCnx->pszGetIdentification(), &pRegistered, nullptr) || pRegistered != pclCnx)
        return false;
    // Whatever the opens took goes with the entry: nothing could find the description to give it
    // back afterwards.
    unsigned nOpen = _nForgetOpenReferences(pclCnx);
    // The temporary reference keeps the description alive while the registry drops its own and the
    // opens' references are given back. Example: registry 1 plus two opens is 3, 4 after this, 3
    // after removal, 1 after the loop, 0 at the last release.
    pclCnx->AddRef();
    m_clConnections.bRemove(pclCnx->pszGetIdentification());
    for (; nOpen > 0; nOpen--) pclCnx->nRelease();
    pclCnx->nRelease();
    return true;
}

// Returns the matched description with one reference for the caller, or null.
CNAConnectionDescription* CNADriver::pclGetConnectionByID(int nNumber) {
    CNADriverLock clLock;
    unsigned nCursor = 0;
    CNAConnectionDescription* pclCnx = nullptr;
    while (m_clConnections.bParse(&nCursor, &pclCnx, nullptr)) {
        // Held before the test so the description cannot go while it is looked at; each non-match
        // is released at once.
        pclCnx->AddRef();
        if (static_cast<int>(pclCnx->nGetCnxNumber()) == nNumber) {
            // The walk ends early here, so the registry is told the parse is over.
            m_clConnections.StopParsing();
            return pclCnx;
        }
        pclCnx->nRelease();
    }
    return nullptr;
}

// Same walk as by id, matched on the connection name instead of the number.
CNAConnectionDescription* CNADriver::pclGetConnectionByName(const wchar_t* pszName) {
    CNADriverLock clLock;
    unsigned nCursor = 0;
    CNAConnectionDescription* pclCnx = nullptr;
    while (m_clConnections.bParse(&nCursor, &pclCnx, nullptr)) {
        pclCnx->AddRef();
        if (STR_nEmptyNullCompare(pclCnx->pszGetConnectionName(), pszName, 3) == 0) {
            m_clConnections.StopParsing();
            return pclCnx;
        }
        pclCnx->nRelease();
    }
    return nullptr;
}

void CNADriver::s_ReleaseConnection(CNAConnectionDescription* pclCnx) {
    if (pclCnx == nullptr) return;
    // The host may drop the last hold on a description (and with it on its connection) outside
    // any entry of the driver: the registry is still changed under the lock.
    CNADriverLock clLock;
    // With no driver object there is no registry to consult, so the reference is dropped directly.
    if (s_pclDriver != nullptr)
        s_pclDriver->nReleaseConnection(pclCnx);
    else
        pclCnx->nRelease();
}

// ---- the references that opens took

unsigned CNADriver::nGetOpenReferences(CNAConnectionDescription* pclCnx) const {
    // The count lives in the table's value pointer itself; a description with no entry has zero
    // opens.
    void* pCount = nullptr;
    if (!m_clOpenReferences.bGetElement(pclCnx, &pCount, nullptr)) return 0;
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pCount));
}

// A first open adds an entry of 1, later ones raise it; false only when a new entry cannot be
// added.
bool CNADriver::_bAddOpenReference(CNAConnectionDescription* pclCnx) {
    void** ppCount = m_clOpenReferences.pGetElement(pclCnx);
    if (ppCount != nullptr) {
        *ppCount = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(*ppCount) + 1);
        return true;
    }
    return m_clOpenReferences.bAddElement(pclCnx, reinterpret_cast<void*>(uintptr_t{1})) != 0;
}

// False when no open is recorded, which _bCloseConnection uses to leave the registry's reference
// alone. A count of 1 removes the entry, so a present entry always means at least one.
bool CNADriver::_bDropOpenReference(CNAConnectionDescription* pclCnx) {
    void** ppCount = m_clOpenReferences.pGetElement(pclCnx);
    if (ppCount == nullptr) return false;
    uintptr_t n = reinterpret_cast<uintptr_t>(*ppCount);
    if (n > 1)
        *ppCount = reinterpret_cast<void*>(n - 1);
    else
        m_clOpenReferences.bDeleteElement(pclCnx, nullptr, nullptr);
    return true;
}

// Removes the whole count at once and answers it, for _bRemoveConnection to release that many
// times.
unsigned CNADriver::_nForgetOpenReferences(CNAConnectionDescription* pclCnx) {
    void* pCount = nullptr;
    if (!m_clOpenReferences.bDeleteElement(pclCnx, &pCount, nullptr)) return 0;
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pCount));
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

CNATable* CNADriver::_pclFindTable(const wchar_t* pszKey) {
    CNATable* pclTable = nullptr;
    m_clTables.bGet(pszKey, &pclTable);
    return pclTable;
}

// The key is built into the caller's string so that _pclGetTable can register a new table under
// exactly that text.
CNATable* CNADriver::_pclFindTable(INADataSourceDescription* piDesc, CNAConnectionDescription* pclCnx,
                                   CTString* pclKey) {
    bBuildTableIdentification(pclKey, piDesc != nullptr ? piDesc->pszGetDBTableName() : nullptr,
                              pclCnx->pszGetIdentification());
    return _pclFindTable(pclKey->pszGet());
}

// A table already registered under its text is left in place, even when that entry is another
// object; a failed insert is recorded as out of memory and the table stays unregistered.
void CNADriver::_AddTable(CNATable* pclTable) {
    void* pRegistered = nullptr;
    if (m_clTables.bGetElement(pclTable->pszGetIdentification(), &pRegistered, nullptr)) return;
    if (!m_clTables.bSet(pclTable->pszGetIdentification(), pclTable) && m_pclError != nullptr)
        m_pclError->SetErrorNoMemory(pclTable->pclGetConnectionNoRef());
}

// The new table is handed back with only the registry's reference; _pclGetTable adds the caller's.
CNATable* CNADriver::_pclAddTable(const wchar_t* pszKey, INADataSourceDescription* piDesc,
                                  CNAConnectionDescription* pclCnx) {
    CNATable* pclTable = _pclAllocTable(pszKey, piDesc, pclCnx, m_pclError);
    if (pclTable == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclCnx);
        return nullptr;
    }
    _AddTable(pclTable);
    return pclTable;
}

CNATable* CNADriver::_pclGetTable(INADataSourceDescription* piDesc, CNAConnectionDescription* pclCnx) {
    CTString clKey;
    CNATable* pclTable = _pclFindTable(piDesc, pclCnx, &clKey);
    if (pclTable != nullptr) return pclTable;
    pclTable = _pclAddTable(clKey.pszGet(), piDesc, pclCnx);
    if (pclTable != nullptr) pclTable->AddRef();
    return pclTable;
}

// Removes the entry only when it is this very table; 0 when it is absent or another object holds
// the text.
int CNADriver::_bReleaseTable(CNATable* pclTable) {
    CNADriverLock clLock;
    void* pRegistered = nullptr;
    if (!m_clTables.bGetElement(pclTable->pszGetIdentification(), &pRegistered, nullptr) || pRegistered != pclTable)
        return 0;
    return m_clTables.bRemove(pclTable->pszGetIdentification());
}

// Closes the table for the context before taking it out of the registry.
int CNADriver::_bReleaseTable(INAContext* piContext, CNATable* pclTable) {
    pclTable->bHFerme(piContext);
    return _bReleaseTable(pclTable);
}

// When one reference is left it is taken to be the registry's and the entry goes: 0 means it left
// the registry, 1 that it was not registered under its text and is still held.
unsigned CNADriver::nReleaseTable(CNATable* pclTable) {
    unsigned nLeft = pclTable->nRelease();
    if (nLeft != 1) return nLeft;
    return _bReleaseTable(pclTable) ? 0 : 1;
}

// The cursor belongs to the caller, so successive calls go on from the previous match; each match
// carries a reference for the caller.
CNATable* CNADriver::pclEnumTableByConnection(unsigned* pnCursor, CNAConnectionDescription* pclCnx) {
    CNADriverLock clLock;
    CNATable* pclTable = nullptr;
    while (m_clTables.bParse(pnCursor, &pclTable, nullptr)) {
        if (pclTable->pclGetConnectionNoRef() == pclCnx) {
            m_clTables.StopParsing();
            pclTable->AddRef();
            return pclTable;
        }
    }
    return nullptr;
}

void CNADriver::_SetTransactionTermined(CNAConnectionDescription* pclCnx) {
    unsigned nCursor = 0;
    CNATable* pclTable = nullptr;
    // Each table of the connection is held across the call so that its reference cannot drop out
    // from under it mid-walk.
    while (m_clTables.bParse(&nCursor, &pclTable, nullptr)) {
        if (pclTable->pclGetConnectionNoRef() != pclCnx) continue;
        pclTable->AddRef();
        pclTable->SetTransactionTermined();
        pclTable->nRelease();
    }
}

void CNADriver::_SetTransactionUndone(CNAConnectionDescription* pclCnx) {
    unsigned nCursor = 0;
    CNATable* pclTable = nullptr;
    // Same walk as above, marking the connection's tables' transaction as undone rather than
    // ended.
    while (m_clTables.bParse(&nCursor, &pclTable, nullptr)) {
        if (pclTable->pclGetConnectionNoRef() != pclCnx) continue;
        pclTable->AddRef();
        pclTable->SetTransactionUndone();
        pclTable->nRelease();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Contexts

CNAContext* CNADriver::pclFindContext(INAContext* piContext) {
    CNADriverLock clLock;
    CNAContext* pclContext = nullptr;
    // Contexts are keyed by the host context's id; a null host context finds nothing.
    if (piContext != nullptr) m_clContexts.bGet(piContext->nGetContextId(), &pclContext);
    return pclContext;
}

int CNADriver::__AddContext(INAContext* piContext, CNAContext* pclContext) {
    // The record takes the host's id before insertion, so its key and its own id always agree.
    pclContext->SetContextId(piContext->nGetContextId());
    return m_clContexts.bSet(pclContext->nGetContextId(), pclContext);
}

CNAContext* CNADriver::_pclAddContext(INAContext* piContext) {
    CNAContext* pclContext = pclAllocContext();
    if (pclContext == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        return nullptr;
    }
    if (!__AddContext(piContext, pclContext)) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        // A record that could not be registered is brought to zero and freed, as for connections.
        pclContext->AddRef();
        pclContext->nRelease();
        return nullptr;
    }
    // The registry's reference is taken by the insert; this one is the caller's.
    pclContext->AddRef();
    return pclContext;
}

CNAContext* CNADriver::pclGetContext(INAContext* piContext, int* pbCreated) {
    CNADriverLock clLock;
    // Cleared first so every failure path reports that nothing was created; it is set only when a
    // new record was registered.
    if (pbCreated != nullptr) *pbCreated = 0;
    if (piContext == nullptr) return nullptr;
    CNAContext* pclContext = pclFindContext(piContext);
    if (pclContext != nullptr) return pclContext;
    pclContext = _pclAddContext(piContext);
    if (pclContext != nullptr && pbCreated != nullptr) *pbCreated = 1;
    return pclContext;
}

unsigned CNADriver::nReleaseContext(INAContext*, CNAContext* pclContext) {
    CNADriverLock clLock;
    if (pclContext == nullptr) return 0;
    // The caller's reference is dropped first; the rest decides whether the registry's may go too.
    unsigned nLeft = pclContext->nRelease();
    // At 0 it is gone (it was not registered); otherwise one that holds no access leaves the
    // registry, when it is the one registered under its id.
    if (nLeft == 0 || pclContext->nGetNbDataAccess() != 0) return nLeft;
    CNAContext* pclRegistered = nullptr;
    void* pValue = nullptr;
    // The key is built the way the registry hashes numeric ids, to read which object is under this
    // id.
    if (m_clContexts.bGetElement(CNARefHashTable<unsigned long, CNAContext*>::_pvCle(pclContext->nGetContextId()),
                                 &pValue, nullptr))
        pclRegistered = static_cast<CNAContext*>(pValue);
    // A different record under the same id is not this one's to remove; it stays registered.
    if (pclRegistered != pclContext) return nLeft;
    m_clContexts.bRemove(pclContext->nGetContextId());
    return 0;
}
