// CNAError: the driver's error object behind the host's INAError. Code anywhere in the driver that
// fails records its failure here; the host reads it after an operation answered 0. It wraps one
// error of this module's table: the first failure recorded is the main error, every later one a
// sub-error of it. Each failure carries a debug line naming the source unit (file id) and the
// place (site) that raised it.
//
// The driver object's own error object is shared by every table the driver makes and by every
// thread of the host, and each of their calls resets it: it is made one per thread
// (SetOnePerThread), each thread then recording, resetting and reading an error of its own in it,
// so that the error a call leaves (its texts and items included) stays as it was until the same
// thread's next call, whatever other threads do.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/AtomicRefCount.h"
#include "core/RefTraits.h"
#include "core/TString.h"
#include "core/XErrorModule.h"
#include "native/driver/INAError.h"

class CNAConnectionDescription;

class CNAError : public INAError {
public:
    // Source units, as the debug line names them.
    enum : int {
        FILE_CONNECTION = 1,
        FILE_TRANSACTION = 2,
        FILE_DATAACCESS = 3,
        FILE_STATEMENT = 4,
        FILE_DRIVER = 5,
        FILE_TABLE = 6,
        FILE_VARIANT = 7,
        FILE_DATASOURCE = 8,
        FILE_FUNCTIONLOADER = 9,
        FILE_COMMAND = 10,
        FILE_RECORD = 11,
        FILE_EXPRESSION = 14,
        FILE_STATEMENTSQL = 50,
        FILE_DRIVERSQL = 51,
        FILE_PSQLSTATEMENT = 100,
        FILE_PSQLCONNECTION = 101,
    };

    CNAError();
    CNAError(const CNAError&) = delete;
    CNAError& operator=(const CNAError&) = delete;

    // ---- INAError
    int nGetVersion() override { return 1; }
    int nGetCompatSince() override { return 1; }
    const wchar_t* pszGetError() const override;
    uint32_t dwGetErrorId() const override;
    eNA_ERRORTYPE eGetErrorType() const override { return _pclMine()->m_eErrorType; }
    const wchar_t* pszGetLogicalTableName() const override;
    const wchar_t* pszGetItemName() const override;
    // Handed out to be read or written at once, never kept past a reset: the error counts as touched.
    CXError* pclGetXError() const override { return &_pclMineToWrite()->m_clError; }
    eNAERRORLEVEL eGetErrorLevel() const override;

    // Entries that follow the interface's: the destructor pair, then Reset.
    virtual ~CNAError();
    // Back to empty: nothing recorded, error type -1, no dump text.
    virtual void Reset();
    // The same for the driver's own calls, every call of the host starting with two of them:
    // inline, and one flag's test when nothing touched the error since it was last reset.
    void ResetIfRecorded() {
        if (m_bSomeTouched.load(std::memory_order_relaxed)) _ResetIfMineRecorded();
    }

    // From now on each thread has an error of its own in this object (see above). An error
    // recorded before is no thread's any more.
    void SetOnePerThread() {
        m_bOnePerThread = true;
        m_bSomeTouched.store(true, std::memory_order_relaxed);
    }

    // ---- references (atomic: objects the host releases outside the lock hold them too; the
    // release that reaches 0 deletes the object)
    uint32_t AddRef() { return m_nRef.nAddRef(); }
    uint32_t nRelease();
    uint32_t nGetRef() const { return m_nRef.nGet(); }

    // ---- recording: the first failure becomes the main error, later ones its sub-errors
    void AddError(eNA_ERRORTYPE eType, const CXError* pclError, CNAConnectionDescription* pclCnx);
    // A user error of this module's table with its message arguments, raised at (file, site).
    void AddError(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx, unsigned nMessageId,
                  ...);
    void AddError(eNA_ERRORTYPE eType, unsigned nMessageId, int nFileId, int nSite, CNAConnectionDescription* pclCnx);
    // A user error nCode of the table (its code, detail id and level, as the host knows them) told
    // with the text nTextId of the table and its arguments: a case the code's own text does not fit.
    void AddErrorWithText(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx, unsigned nCode,
                          unsigned nTextId, ...);
    // As AddError, but the new error becomes the main one and the previous main error its sub-error.
    void AddErrorFirst(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                       unsigned nMessageId, ...);
    void _SetError(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx, unsigned nMessageId,
                   va_list arguments);
    // A failure the server reported: its native code and message, on a table and item.
    void _SetDataBaseError(eNA_ERRORTYPE eType, CNAConnectionDescription* pclCnx, unsigned nMessageId,
                           unsigned nNativeCode, const wchar_t* pszDBMessage, const wchar_t* pszTable,
                           const wchar_t* pszItem);
    static void _SetDataBaseErrorXError(CXError* pclError, unsigned nMessageId, const wchar_t* pszDataBase,
                                        unsigned nNativeCode, const wchar_t* pszDBMessage, const wchar_t* pszTable,
                                        const wchar_t* pszItem);
    // A numeric result of the variant and string operations (see CXError::SetAnyError).
    void SetAnyError(int nResult, int a, int b, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                     const wchar_t* pszTable, const wchar_t* pszItem);
    // An allocation failure, recorded like any other failure (main or sub-error) at level 3.
    void SetErrorNoMemory(CNAConnectionDescription* pclCnx = nullptr);
    void AddSubError(const CXError* pclError);
    void Copy(const INAError* piOther);

    // ---- amending the last error recorded (the last sub-error, else the main error)
    void AddDebugInfo(int nFileId, int nSite);
    void AddDebugMessage(unsigned nMessageId, ...);
    void AddDebugMessageNoFormat(const wchar_t* pszText);
    void AddDebugMessageNoFormatFirst(const wchar_t* pszText);
    void AddUserMessage(unsigned nMessageId, ...);
    void AddUserMessageFirst(unsigned nMessageId, ...);
    void AddUserMessageNoFormat(const wchar_t* pszText);
    void SetDataBaseErrorMessage(const wchar_t* pszText);
    void SetDataBaseErrorCode(unsigned nCode);
    void SetSystemErrorCode(unsigned nCode);
    // On the main error.
    void SetInfoNames(const wchar_t* pszTable, const wchar_t* pszItem);

    // ---- reading (of the last error)
    uint32_t nGetUserErrorCode() const;
    uint32_t dwGetSystemErrorCode() const;
    const wchar_t* pszGetSystemErrorMessage() const;
    uint32_t dwGetDataBaseErrorCode() const;
    uint32_t dwGetADOErrorCode() const;
    // The dump of the main error with its sub-errors, as a new text.
    CTString StringDump() const;

    // Levels 1 (which clears the main error), 2 and 3; any other value is ignored.
    void SetErrorLevel(eNAERRORLEVEL eLevel);
    // The kind of the error recorded, as a write's recovery found it.
    void SetErrorType(eNA_ERRORTYPE eType) { _pclMineToWrite()->m_eErrorType = eType; }

    // ---- on a bare error
    static void g_AddDebugInfo(CXError* pclError, int nFileId, int nSite);
    // Makes pclError the user error nCode told with the text nTextId (see AddErrorWithText).
    static void g_SetUserErrorWithText(CXError* pclError, unsigned nCode, unsigned nTextId, va_list arguments);
    static void g_SetInfoNames(CXError* pclError, const wchar_t* pszTable, const wchar_t* pszItem);
    static void g_AddInfoNative(CXError* pclError, CNAConnectionDescription* pclCnx);

    // The sections of the dump handed to the host: all of them, empty ones left out.
    static constexpr uint32_t DUMP_FLAGS = 0x80000FFF;

private:
    // One thread's error in an object made one per thread.
    struct stThreadError {
        const void* pThread;
        stThreadError* pstNext;
        CNAError* pclError;
    };

    // The error a call works on: the object's own, or the calling thread's in an object made one
    // per thread. Inline for the thread whose entry comes first, as nearly every call of a host
    // that works from one thread finds it.
    CNAError* _pclMine() const {
        if (!m_bOnePerThread) return const_cast<CNAError*>(this);
        const stThreadError* pst = m_pstThreads.load(std::memory_order_acquire);
        if (pst != nullptr && pst->pThread == __builtin_thread_pointer()) return pst->pclError;
        return _pclThreadError();
    }
    CNAError* _pclThreadError() const;
    void _ResetIfMineRecorded();
    // The same, about to be written (or handed out to be): touched until its next reset.
    CNAError* _pclMineToWrite() const {
        CNAError* p = _pclMine();
        p->m_bTouched = true;
        m_bSomeTouched.store(true, std::memory_order_seq_cst);
        return p;
    }

    bool _bHasError() const { return _pclMine()->m_eErrorType != NA_ERRORTYPE_NONE; }
    CXError* _pclGetLastXError();
    const CXError* _pclGetLastXError() const;
    void _RecordNewError(eNA_ERRORTYPE eType, CXError& clNew, CNAConnectionDescription* pclCnx);
    void _AddErrorList(eNA_ERRORTYPE eType, int nFileId, int nSite, CNAConnectionDescription* pclCnx,
                       unsigned nMessageId, va_list arguments);
    static uint32_t _dwGetInfoNumber(const CXError* pclError, CXError::eERRORINFOTYPE eType);

    // Field order as the object was always laid out (see the checks below).
    CAtomicRefCount m_nRef;
    eNA_ERRORTYPE m_eErrorType;
    _CXErrorModule39 m_clError;
    mutable CTString m_clDump;
    // One per thread: the threads' errors, each added by its own thread at its first call, none
    // taken out before the object goes.
    bool m_bOnePerThread = false;
    mutable std::atomic<stThreadError*> m_pstThreads{nullptr};
    // Something may have been written into this error (its type, its error, its dump) since its
    // last reset: a reset of an error nobody touched has nothing to clear. Every road that writes
    // goes through _pclMineToWrite.
    mutable bool m_bTouched = false;
    // Some error of the object, its own or a thread's, may be touched: the test of the host's
    // every call, one flag of the object, where finding the calling thread's error costs more.
    // Lowered only where the caller's error is the only one.
    mutable std::atomic<bool> m_bSomeTouched{false};

    friend struct CNAErrorLayout;
};

template <>
struct CRefTraits<CNAError> {
    static void _AddRef(CNAError* p) { p->AddRef(); }
    static void _Release(CNAError* p) { p->nRelease(); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct CNAErrorLayout {
    static_assert(offsetof(CNAError, m_nRef) == 8);
    static_assert(offsetof(CNAError, m_eErrorType) == 12);
    static_assert(offsetof(CNAError, m_clError) == 16);
    static_assert(offsetof(CNAError, m_clDump) == 16 + sizeof(CXError));
    static_assert(offsetof(CNAError, m_bOnePerThread) == 16 + sizeof(CXError) + sizeof(CTString));
};
#pragma GCC diagnostic pop
