// CNAConnectionDescription: what the connection offers the rest of the driver beyond its options:
// transactions and locks sent to the server, the SQL type that declares a column, the server
// version split into numbers, and the connection's details added to an error.
#include <cstdio>
#include <cwchar>
#include <new>

#include "core/MyModuleInfo.h"
#include "core/XErrorModule.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/driver/NAFunctionLoader.h"
#include "native/driver/NATransaction.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAMapConvertType.h"
#include "native/model/NATransactionWork.h"
#include "pgsql/NADriverSQL.h"
#include "variant/Any.h"

namespace {

// Sites of this unit's debug lines.
constexpr int SITE_COMMIT_WITHOUT_TRANSACTION = 1;
// Each site number marks one refusal in the debug information below: 2 a rollback with no
// transaction open, 3 bDiagnose, 11 a Unicode column refused by bGetMatchingSQLType.
constexpr int SITE_ROLLBACK_WITHOUT_TRANSACTION = 2;
constexpr int SITE_DIAGNOSE = 3;
constexpr int SITE_UNICODE_NOT_SUPPORTED = 11;

// User error 8 goes with bDiagnose, which this connection does not offer, and user error 9 with a
// commit or rollback refused for want of an open transaction.
constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;
constexpr unsigned USER_ERROR_NO_TRANSACTION = 9;
// The text of user error 9 when the host names no transaction.
constexpr unsigned MESSAGE_NO_TRANSACTION_OPEN = 25890;
// Raised by bGetMatchingSQLType when a Unicode column is asked of a connection whose
// m_bServerUnicode is 0.
constexpr unsigned USER_ERROR_UNICODE_NOT_SUPPORTED = 46;

// Server kinds whose column declarations differ from the map's.
constexpr unsigned KIND_3 = 3;
// In bGetMatchingSQLType, KIND_5 gets its own NUMERIC declaration for decimals and KIND_3 gets
// TEXT for long texts; every other case goes through the conversion map.
constexpr unsigned KIND_5 = 5;

// Read by _AddCodePageDetail: the UTF-16 and UTF-8 values are written by name, CODE_PAGE_NONE adds
// no line at all, and any other value is written as its number.
constexpr unsigned CODE_PAGE_UTF16 = 0xFFFFFFFE;
constexpr unsigned CODE_PAGE_UTF8 = 65001;
constexpr unsigned CODE_PAGE_NONE = 0xFFFFFFFF;

// Null and empty texts count the same, so a missing provider, user or database adds no detail
// line.
bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// Gives swscanf and the detail lines a text to read when a string holds none.
const wchar_t* _pszOrEmpty(const wchar_t* psz) {
    return psz != nullptr ? psz : L"";
}

// ---------------------------------------------------------------------------------- details
// A detail line: the driver object's dump label of that number (it ends in a blank), then the value.
void _AddDetail(_CXErrorModule39* pclError, int nLabel, const wchar_t* pszValue) {
    CTString clLine(CNADriver::s_pszGetDumpLabel(nLabel));
    clLine.Add(pszValue);
    pclError->AddDebugMessageNoFormat(clLine.pszGet());
}

void _AddDetail(_CXErrorModule39* pclError, int nLabel, long nValue) {
    CTString clValue;
    // Numbers are written through SetI8; timeouts at -1 are filtered out by the caller, not here.
    clValue.SetI8(nValue);
    _AddDetail(pclError, nLabel, clValue.pszGet());
}

void _AddCodePageDetail(_CXErrorModule39* pclError, int nLabel, unsigned nCodePage) {
    if (nCodePage == CODE_PAGE_NONE) return;
    if (nCodePage == CODE_PAGE_UTF16)
        _AddDetail(pclError, nLabel, L"UTF-16");
    else if (nCodePage == CODE_PAGE_UTF8)
        _AddDetail(pclError, nLabel, L"UTF-8");
    else
        _AddDetail(pclError, nLabel, static_cast<long>(nCodePage));
}

}  // namespace

// ---------------------------------------------------------------------------------- transactions

CNATransaction* CNAConnectionDescription::pclAllocTransaction() {
    // With nothrow, a failed allocation returns nullptr, which bTransactionBegin turns into a
    // no-memory error.
    return new (std::nothrow) CNATransaction(this);
}

// Each Direct form sends the bare statement on a fresh SQL statement through bExecuteQueryNoResult
// and keeps no transaction state of its own.
int CNAConnectionDescription::bTransactionBeginDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"BEGIN");
}
int CNAConnectionDescription::bTransactionCommitDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"COMMIT");
}
int CNAConnectionDescription::bTransactionRollBackDirect(CNAError* pclError) {
    return bExecuteQueryNoResult(pclError, L"ROLLBACK");
}

// Does nothing at this level; bTransactionCommit and bTransactionRollBack still call it after each
// successful end.
void CNAConnectionDescription::_CancelRecordLock(CNATransaction*) {}

// Drops the reference taken in bTransactionBegin and forgets the pointer, so the next begin
// allocates a new transaction object.
void CNAConnectionDescription::_CloseTransactions() {
    if (m_pclTransaction != nullptr) m_pclTransaction->nRelease();
    m_pclTransaction = nullptr;
}

// The connection is opened first; the transaction object is made on the first begin and reused for
// every later one.
int CNAConnectionDescription::bTransactionBegin(CNAError* pclError, const wchar_t* pszName) {
    if (!bOpen(pclError)) return 0;
    if (m_pclTransaction == nullptr) {
        m_pclTransaction = pclAllocTransaction();
        if (m_pclTransaction == nullptr) {
            if (pclError != nullptr) pclError->SetErrorNoMemory(this);
            return 0;
        }
        // This is the reference that _CloseTransactions releases.
        m_pclTransaction->AddRef();
    }
    // With a transaction already active and nesting allowed, an inner level opens inside it;
    // otherwise bBegin is called on the same object, with 0 as its last argument.
    if (m_pclTransaction->bIsActive() && m_bNestedTransaction)
        return m_pclTransaction->bInternalTransactionBegin(pclError, pszName);
    return m_pclTransaction->bBegin(pclError, pszName, 0);
}

void CNAConnectionDescription::_AddErrorNoTransaction(CNAError* pclError, int nSite, const wchar_t* pszName) {
    if (pclError == nullptr) return;
    // Without a name the host ended "the" transaction: none is open, whatever it is called.
    if (_bEmpty(pszName))
        pclError->AddErrorWithText(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, nSite, this,
                                   USER_ERROR_NO_TRANSACTION, MESSAGE_NO_TRANSACTION_OPEN);
    else
        pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, nSite, this, USER_ERROR_NO_TRANSACTION,
                           pszName);
}

// A commit or rollback with no transaction open is refused, before the first transaction as after
// the last one ended: sent all the same, the server would only warn, and the host would take an
// end that ended nothing for its work stored or undone.
int CNAConnectionDescription::bTransactionCommit(CNAError* pclError, const wchar_t* pszName) {
    // Activity is checked, not mere existence: the object outlives its transaction, so a non-null
    // m_pclTransaction proves nothing on its own.
    if (!_bTransactionOpened()) {
        _AddErrorNoTransaction(pclError, SITE_COMMIT_WITHOUT_TRANSACTION, pszName);
        return 0;
    }
    int bResult = m_pclTransaction->bCommit(pclError, pszName);
    // Locks are cancelled only on success; a failed commit leaves them in place and returns 0.
    if (bResult) _CancelRecordLock(m_pclTransaction);
    // Only the outermost transaction's end stores its writes for good.
    if (bResult && !_bTransactionOpened()) m_nCommits++;
    return bResult;
}

int CNAConnectionDescription::bTransactionRollBack(CNAError* pclError, const wchar_t* pszName) {
    if (!_bTransactionOpened()) {
        _AddErrorNoTransaction(pclError, SITE_ROLLBACK_WITHOUT_TRANSACTION, pszName);
        return 0;
    }
    // Unlike a commit, a rollback adds nothing to m_nCommits.
    int bResult = m_pclTransaction->bRollBack(pclError, pszName);
    if (bResult) _CancelRecordLock(m_pclTransaction);
    return bResult;
}

// Auto-close is allowed only while m_bAutoClose is set and no transaction runs: with none ever
// begun it gives 1, with one active it gives 0.
int CNAConnectionDescription::bAutoCloseEnabled() {
    if (m_bAutoClose == 0) return 0;
    if (m_pclTransaction == nullptr) return 1;
    return m_pclTransaction->bIsActive() ? 0 : 1;
}

int CNAConnectionDescription::_bTransactionOpened() {
    return m_pclTransaction != nullptr && m_pclTransaction->bIsActive() ? 1 : 0;
}

// Walks down the active nested levels to the innermost and returns its work without adding a
// reference; e.g. an active outer level whose active nested level has an inactive nested level
// gives the middle level's work.
CNATransactionWork* CNAConnectionDescription::pclGetCurrentWorkNoRef() const {
    if (m_pclTransaction == nullptr || !m_pclTransaction->bIsActive()) return nullptr;
    const CNATransaction* pcl = m_pclTransaction;
    while (pcl->pclGetNested() != nullptr && pcl->pclGetNested()->bIsActive()) pcl = pcl->pclGetNested();
    return pcl->pclGetWorkNoRef();
}

// The server is not asked; the answer is the connection's own record of an active transaction.
int CNAConnectionDescription::bServerTransactionOpen(CNAError*) {
    return _bTransactionOpened();
}

// Acts only on an open connection whose session is lost; it returns 1 when a transaction was open
// and its work undone, else 0, including when nothing was done.
int CNAConnectionDescription::CloseLostSession() {
    if (!bIsOpen() || !bSessionLost()) return 0;
    const int bTransaction = _bTransactionOpened();
    // The work of the nested levels is held by the outermost one's.
    if (bTransaction && m_pclTransaction->pclGetWorkNoRef() != nullptr) m_pclTransaction->pclGetWorkNoRef()->Undo();
    // Transactions are dropped before the close, and bClose gets no error object, so a failure
    // closing the dead session is not reported.
    _CloseTransactions();
    bClose(nullptr);
    return bTransaction;
}

// With no active transaction there is nothing to resume, and the call succeeds with 1.
int CNAConnectionDescription::bResumeCurrentTransaction(CNAError* pclError) {
    if (!_bTransactionOpened()) return 1;
    return m_pclTransaction->bResume(pclError);
}

// Same rule as resuming: no active transaction means success with nothing done.
int CNAConnectionDescription::bActiveCurrentTransaction(CNAError* pclError, int bActive) {
    if (!_bTransactionOpened()) return 1;
    return m_pclTransaction->bSetActive(pclError, bActive);
}

// ---------------------------------------------------------------------------------- locks and queries

int CNAConnectionDescription::bSQLBloque(CNAError* pclError, const wchar_t* pszTable) {
    // The table name is appended exactly as given, with no quoting applied here.
    CTString clQuery(L"LOCK TABLE ");
    clQuery.Add(pszTable);
    return bExecuteQueryNoResult(pclError, clQuery.pszGet());
}

// The form that takes parsed query information is not supported at this level; it always returns 0
// and sets no error.
int CNAConnectionDescription::bSQLBloque(CNAError*, ISQLParserInformation*) {
    return 0;
}

// Locks the rows a query selects by appending FOR UPDATE and running it; its result rows are
// discarded.
int CNAConnectionDescription::bSQLBloqueRequete(CNAError* pclError, const wchar_t* pszQuery) {
    CTString clQuery(pszQuery);
    clQuery.Add(L" FOR UPDATE");
    return bExecuteQueryIgnoreResult(pclError, clQuery.pszGet());
}

// Both run on a new statement of the driver's SQL-layer object, held for the call.
namespace {

// Returns a statement holding one reference that the caller must release; a missing SQL-layer
// driver and a failed allocation are both reported as no memory.
CNAStatementSQL* _pclNewStatementSQL(CNAConnectionDescription* pclCnx, CNAError* pclError) {
    CNADriverSQL* pclDriverSQL = CNADriver::s_pclGetDriverSQL();
    CNAStatementSQL* pclStatement =
        pclDriverSQL != nullptr ? pclDriverSQL->pclAllocStatementSQL(pclCnx, pclError) : nullptr;
    if (pclStatement == nullptr) {
        if (pclError != nullptr) pclError->SetErrorNoMemory(pclCnx);
        return nullptr;
    }
    pclStatement->AddRef();
    return pclStatement;
}

}  // namespace

// The statement lives only for this call: its reference is released right after execution,
// whatever the result.
int CNAConnectionDescription::bExecuteQueryNoResult(CNAError* pclError, const wchar_t* pszQuery) {
    CNAStatementSQL* pclStatement = _pclNewStatementSQL(this, pclError);
    if (pclStatement == nullptr) return 0;
    const int bResult = pclStatement->bExecuteDirect(pszQuery, nullptr, 0);
    pclStatement->nRelease();
    return bResult;
}

// Follows the same lifetime rule as bExecuteQueryNoResult; reading the value is left to the
// statement.
int CNAConnectionDescription::bGetRequestedValue(CNAError* pclError, CAny* pclValue, int nColumn,
                                                 const wchar_t* pszQuery) {
    CNAStatementSQL* pclStatement = _pclNewStatementSQL(this, pclError);
    if (pclStatement == nullptr) return 0;
    const int bResult = pclStatement->bGetRequestedValue(pclValue, nColumn, pszQuery);
    pclStatement->nRelease();
    return bResult;
}

// At this level it is the same as bExecuteQueryNoResult.
int CNAConnectionDescription::bExecuteQueryIgnoreResult(CNAError* pclError, const wchar_t* pszQuery) {
    return bExecuteQueryNoResult(pclError, pszQuery);
}

// Given an error object, records user error 8 as not available, naming pszName; the call always
// returns 0.
int CNAConnectionDescription::bDiagnose(CNAError* pclError, CAny*, const wchar_t* pszName, unsigned) {
    if (pclError != nullptr) {
        _CXErrorModule39 clNew;
        clNew.SetUserError(&gstMyModuleInfo39, USER_ERROR_NOT_AVAILABLE);
        CNAError::g_SetInfoNames(&clNew, pszName, nullptr);
        CNAError::g_AddDebugInfo(&clNew, CNAError::FILE_CONNECTION, SITE_DIAGNOSE);
        pclError->AddError(NA_ERRORTYPE_NOTAVAILABLE, &clNew, this);
    }
    return 0;
}

int CNAConnectionDescription::bGetRequestedValueString(CNAError* pclError, CTString* pclOut, int nColumn,
                                                       const wchar_t* pszQuery) {
    // Emptied first, so a null value leaves pclOut empty while the query's own result is still
    // returned.
    pclOut->Vide();
    CAny clValue;
    int bResult = bGetRequestedValue(pclError, &clValue, nColumn, pszQuery);
    if (clValue.bIsNull()) return bResult;
    CXYString<wchar_t> clText;
    bCopyString(pclError, &clText, &clValue);
    pclOut->Set(clText);
    return bResult;
}

// ---------------------------------------------------------------------------------- server

int CNAConnectionDescription::bGetServerParameter(const wchar_t*, CTString* pclValue) {
    // No server parameter is known here: the value is emptied and 0 returned.
    if (pclValue != nullptr) pclValue->Vide();
    return 0;
}

// Splits m_csServerVersion at its dots into at most three numbers; e.g. "12.4" sets major 12 and
// minor 4 and leaves the revision untouched.
int CNAConnectionDescription::_bDecomposeServerVersion(CNAError*) {
    int* apnParts[] = {&m_nServerMajor, &m_nServerMinor, &m_nServerRevision};
    const wchar_t* psz = m_csServerVersion.pszGet();
    for (int* pnPart : apnParts) {
        if (_bEmpty(psz)) break;
        const wchar_t* pszDot = wcschr(psz, L'.');
        CTString clPart(psz, pszDot != nullptr ? static_cast<long>(pszDot - psz) : static_cast<long>(wcslen(psz)));
        int n = 0;
        // A part that does not start with a number leaves its field as it was; swscanf reads only
        // the leading digits, so "3beta" gives 3.
        if (swscanf(_pszOrEmpty(clPart.pszGet()), L"%d", &n) == 1) *pnPart = n;
        if (pszDot == nullptr) break;
        psz = pszDot + 1;
    }
    // Always 1, even when the version text is empty or unreadable.
    return 1;
}

// ---------------------------------------------------------------------------------- error details

void CNAConnectionDescription::AddInfoNativeXError(_CXErrorModule39* pclError) {
    // Versions go in as info entries and the rest as labelled debug lines, each skipped when empty
    // or unset (-1 for timeouts, the default for the cursor location); the Unicode flag is always
    // written.
    if (pclError == nullptr) return;
    if (m_csClientVersion.nTaille() != 0) pclError->AddInfo(CXError::EIT_INFOCLIENT, m_csClientVersion.pszGet());
    if (m_csServerVersion.nTaille() != 0) pclError->AddInfo(CXError::EIT_INFOSERVEUR, m_csServerVersion.pszGet());
    // The client library line is added only once the function loader reports itself loaded.
    if (CNAFunctionLoader::g_bLoaded()) _AddDetail(pclError, 28, _pszOrEmpty(m_csClientLibrary.pszGet()));
    const wchar_t* pszProvider = m_piHostDescription->pszGetProvider();
    if (!_bEmpty(pszProvider)) _AddDetail(pclError, 14, pszProvider);
    const wchar_t* pszUser = pszGetUserName();
    if (!_bEmpty(pszUser)) _AddDetail(pclError, 15, pszUser);
    const wchar_t* pszDataBase = pszGetDataBase();
    if (!_bEmpty(pszDataBase)) _AddDetail(pclError, 13, pszDataBase);
    const wchar_t* pszDefault = pszGetDefaultDataBaseEx();
    if (!_bEmpty(pszDefault)) _AddDetail(pclError, 16, pszDefault);
    if (m_nConnectionTimeout != -1) _AddDetail(pclError, 17, static_cast<long>(m_nConnectionTimeout));
    if (m_nCommandTimeout != -1) _AddDetail(pclError, 18, static_cast<long>(m_nCommandTimeout));
    if (m_nLockTimeout != -1) _AddDetail(pclError, 19, static_cast<long>(m_nLockTimeout));
    if (m_eCursorLocation != CURSORLOCATION_DEFAULT)
        _AddDetail(pclError, 20, s_pszGetCursorLocation(m_eCursorLocation));
    _AddDetail(pclError, 21, static_cast<long>(m_bUnicodeSupport));
    _AddCodePageDetail(pclError, 26, m_nCodePage);
    _AddCodePageDetail(pclError, 27, m_nClientCodePage);
    if (m_csRecordLockHint.nTaille() != 0) _AddDetail(pclError, 22, m_csRecordLockHint.pszGet());
}

// ---------------------------------------------------------------------------------- column types

void CNAConnectionDescription::_ReleaseMapConvertType() {
    // Releases the map's reference so that the next bGetMatchingSQLType builds it again.
    if (m_pclMapConvertType != nullptr) m_pclMapConvertType->nRelease();
    m_pclMapConvertType = nullptr;
}

// Decides in order: refuse a Unicode column on a non-Unicode server, then the special cases per
// server kind, then the conversion map.
int CNAConnectionDescription::bGetMatchingSQLType(CNAError* pclError, INAItemDescription* piItem, CTString* pclOut) {
    eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    if ((eType == NA_IT_UNICODE || eType == NA_IT_MEMOUNICODE) && m_bServerUnicode == 0) {
        if (pclError != nullptr) {
            _CXErrorModule39 clNew;
            clNew.SetUserError(&gstMyModuleInfo39, USER_ERROR_UNICODE_NOT_SUPPORTED, pszGetDefaultDataBaseEx(),
                               _pszOrEmpty(pszGetDataBase()));
            CNAError::g_SetInfoNames(&clNew, piItem->pszGetSourceName(), piItem->pszGetName());
            CNAError::g_AddDebugInfo(&clNew, CNAError::FILE_CONNECTION, SITE_UNICODE_NOT_SUPPORTED);
            pclError->AddError(NA_ERRORTYPE_GENERAL, &clNew, this);
        }
        return 0;
    }
    // E.g. 10 integer and 40 decimal digits cap the scale at 30, giving NUMERIC(40,30); 50 and 20
    // give 70, capped to NUMERIC(64,20).
    if (m_eDataSource == KIND_5 && eType == NA_IT_DECIMAL) {
        int nScale = static_cast<int>(piItem->nGetDecimalPart());
        if (nScale > 30) nScale = 30;
        int nPrecision = static_cast<int>(piItem->nGetIntegerPart()) + nScale;
        if (nPrecision > 64) nPrecision = 64;
        pclOut->printf(L"NUMERIC(%d,%d)", nPrecision, nScale);
        return 1;
    }
    // Only a logical size above 255 becomes TEXT; a size of exactly 255 goes through the map.
    if (m_eDataSource == KIND_3 && eType == NA_IT_TEXTE && piItem->nGetLogicalSize(0) > 255) {
        pclOut->Set(L"TEXT");
        return 1;
    }
    // The map is built once, on the first request the special cases leave unanswered, and is kept
    // until _ReleaseMapConvertType; it is stored before _InitYF2NativeType is called.
    if (m_pclMapConvertType == nullptr) {
        CNAMapConvertType* pclMap = new (std::nothrow) CNAMapConvertType(7);
        if (pclMap == nullptr) {
            if (pclError != nullptr) pclError->SetErrorNoMemory(this);
            return 0;
        }
        pclMap->AddRef();
        pclMap->_Init();
        m_pclMapConvertType = pclMap;
        _InitYF2NativeType();
    }
    return m_pclMapConvertType->bFormat(piItem, pclOut);
}
