// Named transactions: begin, commit and roll back by name along the chain of open transactions,
// and the server statements of each level.
#include "native/driver/NATransaction.h"

#include <new>

#include "core/XErrorModule.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/NATransactionWork.h"

namespace {

// Sites of this unit's debug lines.
constexpr int SITE_COMMIT_OVER_NESTED = 1;
// Each site number goes with FILE_TRANSACTION into the error's debug info, so a report shows which
// test in this file raised it.
constexpr int SITE_ROLLBACK_UNKNOWN_NAME = 2;
constexpr int SITE_COMMIT_UNKNOWN_NAME = 3;

// User errors raised here.
constexpr unsigned USER_ERROR_NO_TRANSACTION = 9;
// Error 10 carries two names, the one asked for and the open nested transaction's; error 9 carries
// only the one asked for.
constexpr unsigned USER_ERROR_NESTED_OPEN = 10;

// Null and empty names are treated alike: both mean the innermost open transaction.
bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

}  // namespace

CNATransaction::CNATransaction(CNAConnectionDescription* pclConnection) : m_pclConnection(pclConnection) {}

// The nested level and the work each lose one reference here; no server statement is sent, so a
// transaction open on the server is left as it is.
CNATransaction::~CNATransaction() {
    if (m_pclNested != nullptr) m_pclNested->nRelease();
    m_pclNested = nullptr;
    if (m_pclWork != nullptr) m_pclWork->nRelease();
    m_pclWork = nullptr;
}

// These three send nothing and always answer 1.
int CNATransaction::bDetach(CNAError*) {
    return 1;
}

int CNATransaction::bSetActive(CNAError*, int) {
    return 1;
}

int CNATransaction::bResume(CNAError*) {
    return 1;
}

// For example, depth 2 gives KX_SP2. A depth always maps to the same name, so each new nested
// begin at a depth reuses the name that the last one at that depth released.
CTString CNATransaction::s_clSavepointName(unsigned nDepth) {
    CTString cl;
    cl.printf(L"KX_SP%u", nDepth);
    return cl;
}

// The internal flag stored by bBegin chooses between the connection's own BEGIN and a savepoint
// named after this level's depth.
int CNATransaction::_bNABegin(CNAError* pclError) {
    if (!m_bInternal) return m_pclConnection->bTransactionBeginDirect(pclError);
    CTString clQuery(L"SAVEPOINT ");
    clQuery.Add(s_clSavepointName(m_nDepth).pszGet());
    return m_pclConnection->bExecuteQueryNoResult(pclError, clQuery.pszGet());
}

int CNATransaction::_bNACommit(CNAError* pclError) {
    if (!m_bInternal) return m_pclConnection->bTransactionCommitDirect(pclError);
    CTString clQuery(L"RELEASE SAVEPOINT ");
    clQuery.Add(s_clSavepointName(m_nDepth).pszGet());
    return m_pclConnection->bExecuteQueryNoResult(pclError, clQuery.pszGet());
}

int CNATransaction::_bNARollBack(CNAError* pclError) {
    if (!m_bInternal) return m_pclConnection->bTransactionRollBackDirect(pclError);
    // The name is built once and used by both statements, the rollback and the release.
    CTString clName = s_clSavepointName(m_nDepth);
    CTString clQuery(L"ROLLBACK TO SAVEPOINT ");
    clQuery.Add(clName.pszGet());
    if (!m_pclConnection->bExecuteQueryNoResult(pclError, clQuery.pszGet())) return 0;
    // The rollback keeps the savepoint; releasing it leaves the server's stack as the driver's
    // chain is, so the next nested begin at this depth starts a fresh one.
    CTString clRelease(L"RELEASE SAVEPOINT ");
    clRelease.Add(clName.pszGet());
    return m_pclConnection->bExecuteQueryNoResult(pclError, clRelease.pszGet());
}

// ---------------------------------------------------------------------------------- begin

int CNATransaction::bBegin(CNAError* pclError, const wchar_t* pszName, int bInternal) {
    m_csName.Set(pszName);
    m_bInternal = bInternal ? 1 : 0;
    return _bBegin(pclError);
}

int CNATransaction::_bBegin(CNAError* pclError) {
    // Active takes the server's answer, so a failed begin leaves the level inactive and keeps the
    // work of its previous begin.
    m_bActive = _bNABegin(pclError) ? 1 : 0;
    if (m_bActive) {
        // The writes of the level begun now are undone with it, or with a level that holds it.
        CNATransactionWork* pclWork =
            new (std::nothrow) CNATransactionWork(m_pclHolder != nullptr ? m_pclHolder->m_pclWork : nullptr);
        if (pclWork != nullptr) pclWork->AddRef();
        // The previous begin's work is dropped only now, after the new one is ready, and the fresh
        // work replaces it.
        if (m_pclWork != nullptr) m_pclWork->nRelease();
        m_pclWork = pclWork;
    }
    return m_bActive;
}

int CNATransaction::bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszName) {
    CNATransaction* pcl = this;
    while (pcl->m_pclNested != nullptr && pcl->m_pclNested->m_bActive) pcl = pcl->m_pclNested;
    return pcl->_bInternalTransactionBegin(pclError, pszName);
}

int CNATransaction::_bInternalTransactionBegin(CNAError* pclError, const wchar_t* pszName) {
    // Each level makes its nested object once and keeps it; later nested begins here reuse it
    // together with its reference.
    if (m_pclNested == nullptr) {
        m_pclNested = m_pclConnection->pclAllocTransaction();
        if (m_pclNested == nullptr) {
            if (pclError != nullptr) pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
        m_pclNested->AddRef();
    }
    // Depth and holder are set before bBegin because the savepoint name and the new work's parent
    // come from them. From depth 0, the nested begin sends SAVEPOINT KX_SP1.
    m_pclNested->m_nDepth = m_nDepth + 1;
    m_pclNested->m_pclHolder = this;
    return m_pclNested->bBegin(pclError, pszName, 1);
}

int CNATransaction::_bInternalTransactionOpened() const {
    return m_pclNested != nullptr && m_pclNested->m_bActive ? 1 : 0;
}

// ---------------------------------------------------------------------------------- end

bool CNATransaction::_bSameName(const wchar_t* pszName) const {
    return m_csName.bEstEgalI(pszName);
}

int CNATransaction::_bCommit(CNAError* pclError) {
    m_bActive = 0;
    if (_bNACommit(pclError)) return 1;
    // The server ends a transaction whose COMMIT fails by rolling it back: its writes are undone,
    // those of the levels it holds with them.
    if (!m_bInternal && m_pclWork != nullptr) m_pclWork->Undo();
    return 0;
}

int CNATransaction::_bRollBack(CNAError* pclError) {
    if (!m_bActive) return 1;
    m_bActive = 0;
    // The driver-side work is undone before the server statement, so it is undone even when that
    // statement fails.
    if (m_pclWork != nullptr) m_pclWork->Undo();
    return _bNARollBack(pclError);
}

// Take a chain where A (outermost) holds an open B. A commit of A fails with error 10 naming A and
// B. An empty name commits B, and so does the name B, once A has passed it down.
int CNATransaction::bCommit(CNAError* pclError, const wchar_t* pszName) {
    if (_bEmpty(pszName)) {
        if (_bInternalTransactionOpened()) return m_pclNested->bCommit(pclError, nullptr);
        return _bCommit(pclError);
    }
    if (_bSameName(pszName)) {
        if (_bInternalTransactionOpened()) {
            _AddError(pclError, SITE_COMMIT_OVER_NESTED, USER_ERROR_NESTED_OPEN, pszName, m_pclNested->pszGetName());
            return 0;
        }
        return _bCommit(pclError);
    }
    if (_bInternalTransactionOpened()) return m_pclNested->bCommit(pclError, pszName);
    // No open transaction has this name: a failure the host can read, as for a rollback.
    _AddError(pclError, SITE_COMMIT_UNKNOWN_NAME, USER_ERROR_NO_TRANSACTION, pszName, nullptr);
    return 0;
}

int CNATransaction::bRollBack(CNAError* pclError, const wchar_t* pszName) {
    if (_bEmpty(pszName)) {
        if (_bInternalTransactionOpened()) return m_pclNested->bRollBack(pclError, nullptr);
        return _bRollBack(pclError);
    }
    if (_bSameName(pszName)) {
        // The nested transactions go; this one stays open.
        if (_bInternalTransactionOpened()) return m_pclNested->bRollBackAll(pclError);
        return _bRollBack(pclError);
    }
    if (_bInternalTransactionOpened()) return m_pclNested->bRollBack(pclError, pszName);
    _AddError(pclError, SITE_ROLLBACK_UNKNOWN_NAME, USER_ERROR_NO_TRANSACTION, pszName, nullptr);
    return 0;
}

int CNATransaction::bRollBackAll(CNAError* pclError) {
    // The nested rollback runs first, and this level still rolls back when that one failed; the
    // answer is 1 only when both succeed.
    int bNested = _bInternalTransactionOpened() ? m_pclNested->bRollBackAll(pclError) : 1;
    int bThis = _bRollBack(pclError);
    return bNested && bThis ? 1 : 0;
}

// ---------------------------------------------------------------------------------- errors

void CNATransaction::_AddError(CNAError* pclError, int nSite, unsigned nCode, const wchar_t* pszName,
                               const wchar_t* pszNested) const {
    // With no error object, the caller still answers 0, but no record of the failure is kept.
    if (pclError == nullptr) return;
    _CXErrorModule39 clNew;
    clNew.SetUserError(&gstMyModuleInfo39, nCode, pszName != nullptr ? pszName : L"",
                       pszNested != nullptr ? pszNested : L"");
    // The native code reported is the user error number itself.
    uint32_t dwCode = nCode;
    clNew.AddInfo(CXError::EIT_NATIVECODE, &dwCode);
    CNAError::g_AddDebugInfo(&clNew, CNAError::FILE_TRANSACTION, nSite);
    pclError->AddError(NA_ERRORTYPE_GENERAL, &clNew, m_pclConnection);
}
