// The driver's error object: recording failures (main error and sub-errors), amending the last
// one, reading it back and rendering it for the host.
#include "native/driver/NAError.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "core/MyModuleInfo.h"
#include "native/driver/NAConnectionDescription.h"

namespace {

const wchar_t g_szDebugInfoFormat[] = L"IE%s=%u.%u\r\nModule=<%s>\r\nVersion=<%s>";
const wchar_t g_szDebugModule[] = L"KXPSQL";
const wchar_t g_szDebugVersion[] = L"20.0.5.0";

// The user error that says the driver ran out of memory.
constexpr unsigned USER_ERROR_NO_MEMORY = 12;

bool bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// The name of the database behind a connection, for the server errors; null when there is none.
const wchar_t* pszGetDataBaseName(CNAConnectionDescription* pclCnx) {
    return pclCnx != nullptr ? pclCnx->pszGetDataBase() : nullptr;
}

}  // namespace

CNAError::CNAError() : m_nRef(0), m_eErrorType(NA_ERRORTYPE_NONE) {}

CNAError::~CNAError() {
    stThreadError* pst = m_pstThreads.exchange(nullptr, std::memory_order_acquire);
    while (pst != nullptr) {
        stThreadError* pstNext = pst->pstNext;
        delete pst->pclError;
        delete pst;
        pst = pstNext;
    }
}

uint32_t CNAError::nRelease() {
    bool bLast = false;
    const uint32_t nNew = m_nRef.nRelease(&bLast);
    if (bLast) delete this;
    return nNew;
}

// A thread is told by its thread pointer, which no other live thread shares. Each thread adds its
// own entry, so the list only ever grows at its head, by one compare-and-swap, and a thread that
// walks it without a lock finds every entry whole. A thread that takes the place of one that ended
// takes over its entry, and with it that thread's last error, which its own first call resets.
CNAError* CNAError::_pclThreadError() const {
    const void* pSelf = __builtin_thread_pointer();
    stThreadError* pstHead = m_pstThreads.load(std::memory_order_acquire);
    for (stThreadError* pst = pstHead; pst != nullptr; pst = pst->pstNext)
        if (pst->pThread == pSelf) return pst->pclError;
    CNAError* pclNew = new (std::nothrow) CNAError;
    stThreadError* pstNew = pclNew != nullptr ? new (std::nothrow) stThreadError{pSelf, pstHead, pclNew} : nullptr;
    // Without memory for it, the thread works on the object's own error, as it would without threads.
    if (pstNew == nullptr) {
        delete pclNew;
        return const_cast<CNAError*>(this);
    }
    while (!m_pstThreads.compare_exchange_weak(pstNew->pstNext, pstNew, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
    }
    return pclNew;
}

// ---------------------------------------------------------------------------------------------------------------
// The interface

const wchar_t* CNAError::pszGetError() const {
    CNAError& clMine = *_pclMineToWrite();
    // The dump appends to the text it is given: start from empty.
    clMine.m_clDump.Vide();
    clMine.m_clError.StringDump(clMine.m_clDump, DUMP_FLAGS);
    const wchar_t* psz = clMine.m_clDump.pszGet();
    return psz != nullptr ? psz : L"";
}

uint32_t CNAError::dwGetErrorId() const {
    CNAError& clMine = *_pclMine();
    if (clMine.m_clError.eGetErrorLevel() == CXError::XEL_NOERROR) return 0;
    return clMine.m_clError.nGetUserErrorCode();
}

const wchar_t* CNAError::pszGetLogicalTableName() const {
    CNAError& clMine = *_pclMine();
    const void* pValue = nullptr;
    if (!clMine.m_clError.bGetInfo(CXError::EIT_LOGICALTABLENAME, &pValue)) return nullptr;
    return static_cast<const wchar_t*>(pValue);
}

const wchar_t* CNAError::pszGetItemName() const {
    CNAError& clMine = *_pclMine();
    const void* pValue = nullptr;
    if (!clMine.m_clError.bGetInfo(CXError::EIT_ITEMNAME, &pValue)) return nullptr;
    return static_cast<const wchar_t*>(pValue);
}

eNAERRORLEVEL CNAError::eGetErrorLevel() const {
    CNAError& clMine = *_pclMine();
    return static_cast<eNAERRORLEVEL>(clMine.m_clError.eGetErrorLevel());
}

void CNAError::Reset() {
    CNAError& clMine = *_pclMine();
    // Every call of the host starts here and nearly always finds nothing to clear: the tests below
    // are inline so that this case costs no further call.
    if (clMine.m_eErrorType != NA_ERRORTYPE_NONE || !clMine.m_clError.bIsClear()) {
        clMine.m_clError.RAZ();
        clMine.m_eErrorType = NA_ERRORTYPE_NONE;
    }
    // An empty dump (none built, or built from nothing) has nothing to give back.
    if (clMine.m_clDump.cGetChar(0) != 0) clMine.m_clDump.Vide();
    clMine.m_bTouched = false;
}

// The flag is lowered before the caller's error is looked at, so that a touch made meanwhile from
// another thread raises it again. Only where the object has no error but the caller's can it stay
// down: another thread's error may be touched, and is not the caller's to read.
void CNAError::_ResetIfMineRecorded() {
    m_bSomeTouched.exchange(false, std::memory_order_seq_cst);
    if (_pclMine()->m_bTouched) Reset();
    if (!m_bOnePerThread) return;
    const stThreadError* pst = m_pstThreads.load(std::memory_order_acquire);
    if (pst == nullptr || pst->pstNext != nullptr || pst->pThread != __builtin_thread_pointer())
        m_bSomeTouched.store(true, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------------------------------------------
// Recording

CXError* CNAError::_pclGetLastXError() {
    CNAError& clMine = *_pclMineToWrite();
    int nSub = clMine.m_clError.nGetNbSubError();
    return nSub > 0 ? clMine.m_clError.pclGetSubError(nSub - 1) : &clMine.m_clError;
}

// Read only: the error stays as untouched as it was.
const CXError* CNAError::_pclGetLastXError() const {
    const CNAError& clMine = *_pclMine();
    int nSub = clMine.m_clError.nGetNbSubError();
    return nSub > 0 ? clMine.m_clError.pclGetSubError(nSub - 1) : &clMine.m_clError;
}

// A failure built on a bare error: it fills the main error when nothing is recorded yet (with
// the connection's details), else it follows as a sub-error.
void CNAError::_RecordNewError(eNA_ERRORTYPE eType, CXError& clNew, CNAConnectionDescription* pclCnx) {
    CNAError& clMine = *_pclMineToWrite();
    if (_bHasError()) {
        clMine.m_clError.AddSubError(&clNew);
        return;
    }
    clMine.m_eErrorType = eType;
    clMine.m_clError.RAZ();
    clMine.m_clError.Copy(&clNew);
    g_AddInfoNative(&clMine.m_clError, pclCnx);
}

void CNAError::AddError(eNA_ERRORTYPE eType, const CXError* pclError, CNAConnectionDescription* pclCnx) {
    CNAError& clMine = *_pclMineToWrite();
    if (pclError == nullptr) return;
    if (pclError == &clMine.m_clError) {
        // A caller that filled the main error in place and now records it: it is already there.
        if (!_bHasError()) {
            clMine.m_eErrorType = eType;
            g_AddInfoNative(&clMine.m_clError, pclCnx);
        }
        return;
    }
    if (_bHasError()) {
        clMine.m_clError.AddSubError(const_cast<CXError*>(pclError));
        return;
    }
    clMine.m_eErrorType = eType;
    // The main error is replaced, not merged: a copy keeps the sub-errors already there.
    clMine.m_clError.RAZ();
    clMine.m_clError.Copy(pclError);
    g_AddInfoNative(&clMine.m_clError, pclCnx);
}

void CNAError::_SetError(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                         unsigned nMessageId, va_list arguments) {
    CNAError& clMine = *_pclMineToWrite();
    clMine.m_eErrorType = eType;
    clMine.m_clError.SetUserErrorList(&gstMyModuleInfo39, nMessageId, arguments);
    g_AddDebugInfo(&clMine.m_clError, nFileId, nSite);
    g_AddInfoNative(&clMine.m_clError, pclCnx);
}

void CNAError::_AddErrorList(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                             unsigned nMessageId, va_list arguments) {
    if (!_bHasError()) {
        _SetError(eType, nFileId, nSite, pclCnx, nMessageId, arguments);
        return;
    }
    _CXErrorModule39 clNew;
    clNew.SetUserErrorList(&gstMyModuleInfo39, nMessageId, arguments);
    g_AddDebugInfo(&clNew, nFileId, nSite);
    AddError(eType, &clNew, pclCnx);
}

void CNAError::AddError(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                        unsigned nMessageId, ...) {
    va_list arguments;
    va_start(arguments, nMessageId);
    _AddErrorList(eType, nFileId, nSite, pclCnx, nMessageId, arguments);
    va_end(arguments);
}

void CNAError::AddError(eNA_ERRORTYPE eType, unsigned nMessageId, int nFileId, int nSite,
                        CNAConnectionDescription* pclCnx) {
    AddError(eType, nFileId, nSite, pclCnx, nMessageId);
}

void CNAError::g_SetUserErrorWithText(CXError* pclError, unsigned nCode, unsigned nTextId, va_list arguments) {
    // The code's row gives the code, the detail id and the level; its text gives way to the other.
    pclError->SetUserErrorMessage(&gstMyModuleInfo39, nCode, L"");
    pclError->RAZUserMessage();
    pclError->AddUserMessageList(&gstMyModuleInfo39, nTextId, arguments);
}

void CNAError::AddErrorWithText(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                                unsigned nCode, unsigned nTextId, ...) {
    _CXErrorModule39 clNew;
    va_list arguments;
    va_start(arguments, nTextId);
    g_SetUserErrorWithText(&clNew, nCode, nTextId, arguments);
    va_end(arguments);
    g_AddDebugInfo(&clNew, nFileId, nSite);
    AddError(eType, &clNew, pclCnx);
}

void CNAError::AddErrorFirst(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                             unsigned nMessageId, ...) {
    CNAError& clMine = *_pclMineToWrite();
    va_list arguments;
    va_start(arguments, nMessageId);
    if (!_bHasError()) {
        _SetError(eType, nFileId, nSite, pclCnx, nMessageId, arguments);
    } else {
        clMine.m_eErrorType = eType;
        _CXErrorModule39 clPrevious(clMine.m_clError);
        clMine.m_clError.SetUserErrorList(&gstMyModuleInfo39, nMessageId, arguments);
        g_AddDebugInfo(&clMine.m_clError, nFileId, nSite);
        clMine.m_clError.AddSubError(&clPrevious);
    }
    va_end(arguments);
}

void CNAError::_SetDataBaseErrorXError(CXError* pclError, unsigned nMessageId, const wchar_t* pszDataBase,
                                       unsigned nNativeCode, const wchar_t* pszDBMessage, const wchar_t* pszTable,
                                       const wchar_t* pszItem) {
    if (pclError == nullptr) return;
    pclError->SetUserError(&gstMyModuleInfo39, nMessageId, pszDataBase != nullptr ? pszDataBase : L"",
                           static_cast<int>(nNativeCode), pszTable != nullptr ? pszTable : L"");
    if (!bEmpty(pszDBMessage)) {
        pclError->AddUserMessage(pszDBMessage);
        pclError->SetSystemErrorMessage(pszDBMessage);
    }
    if (nNativeCode != 0) {
        uint32_t dwCode = nNativeCode;
        pclError->AddInfo(CXError::EIT_BASECODE, &dwCode);
    }
    g_SetInfoNames(pclError, pszTable, pszItem);
}

void CNAError::_SetDataBaseError(eNA_ERRORTYPE eType, CNAConnectionDescription* pclCnx, unsigned nMessageId,
                                 unsigned nNativeCode, const wchar_t* pszDBMessage, const wchar_t* pszTable,
                                 const wchar_t* pszItem) {
    CNAError& clMine = *_pclMineToWrite();
    const wchar_t* pszDataBase = pszGetDataBaseName(pclCnx);
    if (!_bHasError()) {
        clMine.m_eErrorType = eType;
        _SetDataBaseErrorXError(&clMine.m_clError, nMessageId, pszDataBase, nNativeCode, pszDBMessage, pszTable,
                                pszItem);
        g_AddInfoNative(&clMine.m_clError, pclCnx);
        return;
    }
    _CXErrorModule39 clNew;
    _SetDataBaseErrorXError(&clNew, nMessageId, pszDataBase, nNativeCode, pszDBMessage, pszTable, pszItem);
    clMine.m_clError.AddSubError(&clNew);
}

void CNAError::SetAnyError(int nResult, int a, int b, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                           const wchar_t* pszTable, const wchar_t* pszItem) {
    _CXErrorModule39 clNew;
    clNew.SetAnyError(&gstMyModuleInfo39, nResult, a, b);
    // Results that are not failures (success, empty value, NULL operand) record nothing: an empty
    // main error with a type would swallow the next failure as its sub-error.
    if (clNew.eGetErrorLevel() == CXError::XEL_NOERROR) return;
    g_SetInfoNames(&clNew, pszTable, pszItem);
    g_AddDebugInfo(&clNew, nFileId, nSite);
    _RecordNewError(NA_ERRORTYPE_GENERAL, clNew, pclCnx);
}

void CNAError::SetErrorNoMemory(CNAConnectionDescription* pclCnx) {
    // The error's own user code, so that the host never reads an out-of-memory failure as "no
    // error"; the system part says what the allocator said.
    _CXErrorModule39 clNew;
    int nErrno = errno;
    clNew.SetUserError(&gstMyModuleInfo39, USER_ERROR_NO_MEMORY);
    // The system text describes ENOMEM itself, whatever errno held.
    errno = ENOMEM;
    clNew.__SetSystemError(ENOMEM);
    errno = nErrno;
    clNew.SetErrorLevel(CXError::XEL_ERROR);
    _RecordNewError(NA_ERRORTYPE_GENERAL, clNew, pclCnx);
}

void CNAError::AddSubError(const CXError* pclError) {
    CNAError& clMine = *_pclMineToWrite();
    if (pclError == nullptr || pclError->eGetErrorLevel() == CXError::XEL_NOERROR) return;
    // A failure handed in as a sub-error of nothing would leave the main error empty, and the
    // host would read "no error": it becomes the main error instead.
    if (!_bHasError()) {
        AddError(NA_ERRORTYPE_GENERAL, pclError, nullptr);
        return;
    }
    clMine.m_clError.AddSubError(const_cast<CXError*>(pclError));
}

void CNAError::Copy(const INAError* piOther) {
    CNAError& clMine = *_pclMineToWrite();
    if (piOther == nullptr || piOther == this) return;
    clMine.m_eErrorType = const_cast<INAError*>(piOther)->eGetErrorType();
    clMine.m_clError.RAZ();
    clMine.m_clError.Copy(piOther->pclGetXError());
}

// ---------------------------------------------------------------------------------------------------------------
// Amending the last error

void CNAError::AddDebugInfo(int nFileId, int nSite) {
    g_AddDebugInfo(_pclGetLastXError(), nFileId, nSite);
}

void CNAError::AddDebugMessage(unsigned nMessageId, ...) {
    va_list arguments;
    va_start(arguments, nMessageId);
    _pclGetLastXError()->AddDebugMessageList(&gstMyModuleInfo39, nMessageId, arguments);
    va_end(arguments);
}

void CNAError::AddDebugMessageNoFormat(const wchar_t* pszText) {
    if (bEmpty(pszText)) return;
    _pclGetLastXError()->AddDebugMessageNoFormat(pszText);
}

void CNAError::AddDebugMessageNoFormatFirst(const wchar_t* pszText) {
    if (bEmpty(pszText)) return;
    _pclGetLastXError()->AddDebugMessageNoFormatFirst(pszText);
}

void CNAError::AddUserMessage(unsigned nMessageId, ...) {
    va_list arguments;
    va_start(arguments, nMessageId);
    _pclGetLastXError()->AddUserMessageList(&gstMyModuleInfo39, nMessageId, arguments);
    va_end(arguments);
}

void CNAError::AddUserMessageFirst(unsigned nMessageId, ...) {
    va_list arguments;
    va_start(arguments, nMessageId);
    _pclGetLastXError()->AddUserMessageListFirst(&gstMyModuleInfo39, nMessageId, arguments);
    va_end(arguments);
}

void CNAError::AddUserMessageNoFormat(const wchar_t* pszText) {
    if (bEmpty(pszText)) return;
    // Appended on a line of its own after any user message already there.
    _pclGetLastXError()->AddUserMessage(pszText);
}

void CNAError::SetDataBaseErrorMessage(const wchar_t* pszText) {
    if (bEmpty(pszText)) return;
    _pclGetLastXError()->AddInfo(CXError::EIT_BASEMESSAGE, pszText);
}

void CNAError::SetDataBaseErrorCode(unsigned nCode) {
    uint32_t dwCode = nCode;
    _pclGetLastXError()->AddInfo(CXError::EIT_BASECODE, &dwCode);
}

void CNAError::SetSystemErrorCode(unsigned nCode) {
    CXError* pclLast = _pclGetLastXError();
    // The code alone: a message already there stays.
    CTString clMessage(pclLast->pszGetSystemErrorMessage());
    pclLast->SetSystemError(nCode, clMessage.pszGet());
}

void CNAError::SetInfoNames(const wchar_t* pszTable, const wchar_t* pszItem) {
    CNAError& clMine = *_pclMineToWrite();
    g_SetInfoNames(&clMine.m_clError, pszTable, pszItem);
}

void CNAError::SetErrorLevel(eNAERRORLEVEL eLevel) {
    CNAError& clMine = *_pclMineToWrite();
    if (eLevel < NA_ERRORLEVEL_NOERROR || eLevel > NA_ERRORLEVEL_ERROR) return;
    clMine.m_clError.SetErrorLevel(eLevel);
    // A cleared main error means nothing is recorded: the next failure must become the main error,
    // not a sub-error of an empty one that the host reads as "no error".
    if (eLevel == NA_ERRORLEVEL_NOERROR) clMine.m_eErrorType = NA_ERRORTYPE_NONE;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

uint32_t CNAError::_dwGetInfoNumber(const CXError* pclError, CXError::eERRORINFOTYPE eType) {
    // A 32-bit item travels in the pointer variable itself.
    const void* pValue = nullptr;
    if (!pclError->bGetInfo(eType, &pValue)) return 0;
    uint32_t dwValue;
    memcpy(&dwValue, &pValue, sizeof(dwValue));
    return dwValue;
}

uint32_t CNAError::nGetUserErrorCode() const {
    return _pclGetLastXError()->nGetUserErrorCode();
}

uint32_t CNAError::dwGetSystemErrorCode() const {
    return _pclGetLastXError()->dwGetSystemErrorCode();
}

const wchar_t* CNAError::pszGetSystemErrorMessage() const {
    return _pclGetLastXError()->pszGetSystemErrorMessage();
}

uint32_t CNAError::dwGetDataBaseErrorCode() const {
    return _dwGetInfoNumber(_pclGetLastXError(), CXError::EIT_BASECODE);
}

uint32_t CNAError::dwGetADOErrorCode() const {
    return _dwGetInfoNumber(_pclGetLastXError(), CXError::EIT_ADOCODE);
}

CTString CNAError::StringDump() const {
    CNAError& clMine = *_pclMine();
    return clMine.m_clError.StringDump(DUMP_FLAGS);
}

// ---------------------------------------------------------------------------------------------------------------
// On a bare error

void CNAError::g_AddDebugInfo(CXError* pclError, int nFileId, int nSite) {
    if (pclError == nullptr) return;
    CTString clLine;
    clLine.printf(g_szDebugInfoFormat, g_szDebugModule, static_cast<unsigned>(nFileId), static_cast<unsigned>(nSite),
                  g_szDebugModule, g_szDebugVersion);
    pclError->AddDebugMessageNoFormat(clLine.pszGet());
}

void CNAError::g_SetInfoNames(CXError* pclError, const wchar_t* pszTable, const wchar_t* pszItem) {
    if (pclError == nullptr || bEmpty(pszTable)) return;
    pclError->AddInfo(CXError::EIT_LOGICALTABLENAME, pszTable);
    if (!bEmpty(pszItem)) pclError->AddInfo(CXError::EIT_ITEMNAME, pszItem);
}

void CNAError::g_AddInfoNative(CXError* pclError, CNAConnectionDescription* pclCnx) {
    if (pclError == nullptr || pclCnx == nullptr) return;
    // Every error of this library is bound to its own module table: the same object, seen as one.
    pclCnx->AddInfoNativeXError(static_cast<_CXErrorModule39*>(pclError));
}
