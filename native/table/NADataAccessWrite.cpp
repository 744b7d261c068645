// The data access's writes: add, modify and delete the current record, delete every record, the
// shared path that builds and runs one write (in a savepoint inside a transaction, in a transaction
// of its own where it must be undone as one) and recovers from the server's errors (a duplicate
// automatic identifier repaired by restarting its sequence, the item a duplicate key or a missing
// value is on), the sequence moved past an identifier inserted, the notices to the caches and the
// other statements, and the memo and binary values of the current record.
#include <cstdint>
#include <new>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/driver/NAIDAuto.h"
#include "native/model/ItemAsRead.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/sql/NAFilter.h"
#include "native/statement/NAReadStamp.h"
#include "native/statement/NARecordCachePosition.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NATableCache.h"
#include "native/table/NADataAccess.h"
#include "variant/Any.h"

namespace {

constexpr int SITE_QUERY_AS_WRITTEN = 16;
constexpr unsigned USER_ERROR_QUERY_AS_WRITTEN = 35;
constexpr int SITE_NO_ROW_WRITTEN = 40;
constexpr int SITE_ROWS_WRITTEN = 41;
constexpr unsigned USER_ERROR_RECORD_LOST = 13;
constexpr unsigned USER_ERROR_ROWS_WRITTEN = 84;
constexpr int SITE_TWIN_MOVED = 44;
// The text of user error 13 for a row that cannot be told from its twins once they were moved.
constexpr unsigned MESSAGE_TWIN_MOVED = 25897;
constexpr int SITE_NO_ROW_STORED = 42;
constexpr unsigned USER_ERROR_NO_ROW_STORED = 87;
constexpr int SITE_COMPUTED_ITEM = 43;
constexpr unsigned USER_ERROR_COMPUTED_ITEM = 86;
constexpr int SITE_NO_CURRENT_RECORD = 45;
constexpr unsigned USER_ERROR_NO_CURRENT_RECORD = 7;

// Bits of the write flags.
constexpr NA_WRITEPARSEFLAGS WPF_MARK_READ = 0x40;         // the record is read at once after the write
constexpr NA_WRITEPARSEFLAGS WPF_SEQUENCE_AFTER = 0x100;   // the sequence moves past the value inserted
constexpr NA_WRITEPARSEFLAGS WPF_IDAUTO_RETRY = 0x400;     // the insert runs again with a new identifier
constexpr NA_WRITEPARSEFLAGS WPF_NO_IDAUTO_FIXUP = 0x700;  // no repair of a duplicate identifier

// The lock types of a write: the least a modify or a delete takes, and the one a delete gives back.
constexpr unsigned LOCK_WRITE_LEAST = 2;
constexpr unsigned LOCK_NONE = 1;

// The search mode of a duplicate test's filter.
constexpr int FILTER_MODE_DUPLICATE = 8;

// The record state of a deleted record (bit 7).
constexpr uint32_t RECORD_DELETED_BIT = 0x80;

eNA_LOCKTYPE _eAtLeast(eNA_LOCKTYPE eLock, unsigned nLeast) {
    return static_cast<unsigned>(eLock) < nLeast ? static_cast<eNA_LOCKTYPE>(nLeast) : eLock;
}

// The column's current value as a signed 64-bit integer; 0 when it has none.
int _bGetInt64(CNAColumn* pclColumn, int64_t* pll) {
    CAny clValue;
    if (pclColumn == nullptr || !pclColumn->bGetCurrentValue(&clValue, 0) || clValue.bIsNull()) return 0;
    if (clValue.__nCastTo(VQTYPE_I8, nullptr, 0) != 0 || clValue.bIsNull()) return 0;
    long ll = 0;
    if (clValue.nGetINT_64(&ll) != 0) return 0;
    *pll = ll;
    return 1;
}

int _bGetInt64(CAny* pclValue, int64_t* pll) {
    if (pclValue->bIsNull() || pclValue->__nCastTo(VQTYPE_I8, nullptr, 0) != 0 || pclValue->bIsNull()) return 0;
    long ll = 0;
    if (pclValue->nGetINT_64(&ll) != 0) return 0;
    *pll = ll;
    return 1;
}

// The highest identifier the table holds, or the next one (bNext), from the access's identifier
// object.
int _bIdentifierValue(CNADataAccess* pclAccess, CNAColumn* pclColumn, int bNext, CAny* pclValue) {
    CNAIDAuto* pclIDAuto = pclAccess->pclGetIDAuto();
    if (pclIDAuto == nullptr) return 0;
    CNAError* pclError = pclAccess->pclGetErrorNoRef();
    const int bResult = bNext ? pclIDAuto->bGetNextValue(pclAccess, pclColumn, pclError, pclValue)
                              : pclIDAuto->bGetMaxCurrentValue(pclAccess, pclColumn, pclError, pclValue);
    pclIDAuto->nRelease();
    return bResult;
}

}  // namespace

// ---------------------------------------------------------------------------------- add

int CNADataAccess::bHAjoute(NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock) {
    if (m_pclRecord == nullptr) return 0;
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        if (!pclColumn->bCheckAndCorrectYFRecordValues()) return 0;
    }
    if (!_bRefuseComputedValue(true)) return 0;
    int bResult = _bHAjoute(nFlags, eLock);
    if (bRequeteSansCorrection()) return bResult;
    if (!bResult) return 0;
    m_bNoCurrentRecord = 0;
    if ((nFlags & WPF_MARK_READ) != 0) return bSetCurrentRecordRead(0);
    // The record added is the one the next write compares with, even where a row read or written
    // before left an original: a memo set to NULL after the add is told from the row added, not from
    // that older row (where it was NULL too, the change would not be sent).
    if (!bSetCurrentRecordRead(0)) return 0;
    // The record just written is the one the next read by record number comes back to.
    nReleaseRecordSave(m_nLastReadSave);
    m_nLastReadSave = nKeepCurrentRecordSave();
    return 1;
}

int CNADataAccess::_bHAjoute(NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock) {
    const CRefArray<CNAColumn>* ptabMemos = m_pclRecord->pclGetTabColumnMemo();
    for (int i = 0; ptabMemos != nullptr && i < ptabMemos->nGetNbElement(); i++) {
        CNAColumn* pclColumn = ptabMemos->GetAt(i);
        if (pclColumn == nullptr || !pclColumn->bValueIsUnreadYet()) continue;
        CAny clValue;
        if (!bGetBLOB(static_cast<unsigned>(pclColumn->nGetMemoIndice()), &clValue)) clValue.SetNull(1);
        pclColumn->bSetValue(&clValue, 0);
    }
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    int bResult = pclStatement->bSetLockType(eLock) && _bOperation(pclStatement, NAQUERYTYPE_INSERT, nFlags, nullptr);
    if (bResult) bResult = bLockRecord(pclStatement, eLock, 0, nullptr);
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- modify

int CNADataAccess::bHModifie(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock) {
    if (!_bIsValidRecordNumber(nRecord) || m_pclRecord == nullptr) return 0;
    if (!_bCurrentRecordHeld()) return 0;
    if (m_nLastReadSave != -1 && !bRestoreOriginalRecordSave(m_nLastReadSave)) return 0;
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        // An item as it was read is left as the server gave it: one that stands for NULL in the
        // host (a date it cannot hold) made NULL here would be written so.
        if (!pclColumn->bIsMemo() && !pclColumn->bValueDefined() &&
            NA_bItemAsRead(m_pclRecord->pclGetNAYFRecord(), m_pclRecord->pclGetOriginalNAYFRecord(),
                           pclColumn->piGetItemNoRef()))
            continue;
        if (!pclColumn->bCheckAndCorrectYFRecordValues()) return 0;
    }
    if (!_bRefuseComputedValue(false)) return 0;
    CNARecordValue* pclOriginal = m_pclRecord->pclGetOriginalRecordValueNoRef();
    CNARecordValue* pclCopy = pclOriginal != nullptr ? pclOriginal->pclGetClone(-1) : nullptr;
    if (pclCopy != nullptr) pclCopy->AddRef();
    int bResult = _bHModifie(nRecord, nFlags, eLock, pclCopy);
    if (bResult) _FollowRecordWrite(pclCopy);
    if (pclCopy != nullptr) pclCopy->nRelease();
    if (bResult && (nFlags & WPF_MARK_READ) != 0 && !bRequeteSansCorrection() && !m_pclRecord->bOriginalExists())
        bResult = bSetCurrentRecordRead(0);
    return bResult;
}

// A read that met an end of the file leaves the record the row read before it, which the host
// never saw as current: writing it would change a row the read did not give.
int CNADataAccess::_bCurrentRecordHeld() {
    if (!m_bNoCurrentRecord) return 1;
    _AddError(NA_ERRORTYPE_GENERAL, SITE_NO_CURRENT_RECORD, nullptr, USER_ERROR_NO_CURRENT_RECORD, pszGetLogicalName());
    return 0;
}

// A value the host gave a column the server computes could never be stored: refused, rather than
// dropped from the write and the record showing what the table does not hold. A record read and
// added again as it stands carries the computed value it was read with, which is no value of the
// host's: the server computes the new row's own.
int CNADataAccess::_bRefuseComputedValue(bool bAdd) {
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) break;
        if (pclColumn->eGetTypeColonne() != 0 || pclColumn->bIsIdAuto() || pclColumn->bUpdatable() ||
            !pclColumn->bValueModified() || (bAdd && !pclColumn->bValueDefined()))
            continue;
        _AddError(NA_ERRORTYPE_GENERAL, SITE_COMPUTED_ITEM, pclColumn->pszGetName(), USER_ERROR_COMPUTED_ITEM,
                  pclColumn->pszGetName(), pszGetLogicalName());
        return 0;
    }
    return 1;
}

void CNADataAccess::_FollowRecordWrite(const CNARecordValue* pclBefore) {
    CNATransactionWork* pclWork = m_pclCnx != nullptr ? m_pclCnx->pclGetCurrentWorkNoRef() : nullptr;
    CNARecordValue* pclWritten = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                     ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                     : nullptr;
    // The chain goes on from the row as the write before left it, in the same transaction.
    if (!m_astRecordWrites.empty()) {
        const stRecordWrite& stLast = m_astRecordWrites.back();
        if (pclWork == nullptr || pclBefore == nullptr || stLast.pclWork->bUndone() ||
            stLast.pclWork->pclGetOutermost() != pclWork->pclGetOutermost() ||
            !stLast.pclWritten->bEquals(pclBefore, 1))
            _ForgetRecordWrites();
    }
    if (pclWork == nullptr || pclBefore == nullptr || pclWritten == nullptr) return;
    // Another write of the row in the same level of work: a rollback of that level gives back the
    // row as its first write found it, so only the row as this one left it is new. A row written
    // again and again in one transaction keeps one pair, not one for each write.
    if (!m_astRecordWrites.empty() && m_astRecordWrites.back().pclWork == pclWork) {
        CNARecordValue* pclKeptWritten = pclWritten->pclGetClone(CNARecordValue::COPY_ALL);
        if (pclKeptWritten == nullptr) {
            _ForgetRecordWrites();
            return;
        }
        pclKeptWritten->AddRef();
        m_astRecordWrites.back().pclWritten->nRelease();
        m_astRecordWrites.back().pclWritten = pclKeptWritten;
        return;
    }
    CNARecordValue* pclKeptBefore = pclBefore->pclGetClone(CNARecordValue::COPY_ALL);
    CNARecordValue* pclKeptWritten = pclWritten->pclGetClone(CNARecordValue::COPY_ALL);
    if (pclKeptBefore != nullptr) pclKeptBefore->AddRef();
    if (pclKeptWritten != nullptr) pclKeptWritten->AddRef();
    if (pclKeptBefore == nullptr || pclKeptWritten == nullptr) {
        // Without them a rollback could not be followed back: the record keeps the row written.
        if (pclKeptBefore != nullptr) pclKeptBefore->nRelease();
        if (pclKeptWritten != nullptr) pclKeptWritten->nRelease();
        _ForgetRecordWrites();
        return;
    }
    pclWork->AddRef();
    m_astRecordWrites.push_back(stRecordWrite{pclKeptBefore, pclKeptWritten, pclWork});
}

void CNADataAccess::_ForgetRecordWrites(size_t nFrom) {
    while (m_astRecordWrites.size() > nFrom) {
        const stRecordWrite& st = m_astRecordWrites.back();
        st.pclBefore->nRelease();
        st.pclWritten->nRelease();
        st.pclWork->nRelease();
        m_astRecordWrites.pop_back();
    }
}

void CNADataAccess::GoBackFromUndoneRecordWrites() {
    _GoBackFromUndonePositionRecordWrites();
    size_t nKept = m_astRecordWrites.size();
    while (nKept > 0 && m_astRecordWrites[nKept - 1].pclWork->bUndone()) nKept--;
    if (nKept == m_astRecordWrites.size()) return;
    // Only a record still on the row as the latest write left it: one read since designates the
    // row it read.
    const CNARecordValue* pclLatest = m_astRecordWrites.back().pclWritten;
    const CNARecordValue* pclBefore = m_astRecordWrites[nKept].pclBefore;
    CNARecordValue* pclOriginal = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                      ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                      : nullptr;
    if (pclOriginal != nullptr && pclOriginal->bEquals(pclLatest, 1)) {
        CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
        if (pclCurrent != nullptr && pclCurrent->bEquals(pclLatest, 1))
            pclCurrent->bCopyRecordValue(pclBefore, CNARecordValue::COPY_ALL);
        pclOriginal->bCopyRecordValue(pclBefore, CNARecordValue::COPY_ALL);
        if (m_nLastReadSave != -1) {
            nReleaseRecordSave(m_nLastReadSave);
            m_nLastReadSave = nKeepOriginalRecordSave(nullptr);
        }
    }
    _ForgetRecordWrites(nKept);
}

int CNADataAccess::bHEcrit(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock) {
    return bHModifie(nRecord, nFlags, eLock);
}

int CNADataAccess::_bHModifie(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock,
                              const CNARecordValue* pclCopy) {
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    const eNA_LOCKTYPE eWriteLock = _eAtLeast(eLock, LOCK_WRITE_LEAST);
    int bResult = bLockRecord(pclStatement, eWriteLock, nRecord, nullptr);
    if (bResult) bResult = _bOperation(pclStatement, NAQUERYTYPE_UPDATE, nFlags, pclCopy);
    CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
    if (!bResult && pclCurrent != nullptr && (pclCurrent->eGetRecordState() & RECORD_DELETED_BIT) != 0) {
        // The record was deleted meanwhile: it is written again, its identifier kept and the
        // sequence moved past it.
        if (m_pclError != nullptr) m_pclError->Reset();
        bResult = _bOperation(pclStatement, NAQUERYTYPE_INSERT, nFlags | WPF_SEQUENCE_AFTER, pclCopy);
        if (bResult) bResult = bSetCurrentRecordRead(0);
    } else if (bResult) {
        bResult = bSetCurrentRecordRead(0);
    }
    const int bUnlocked = bUnlockRecord(pclStatement, eLock, 0, nullptr);
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    return bResult && bUnlocked;
}

// ---------------------------------------------------------------------------------- delete

int CNADataAccess::bHSupprime(long nRecord, eNA_LOCKTYPE eLock) {
    if (!_bIsValidRecordNumber(nRecord) || m_pclRecord == nullptr) return 0;
    if (!_bCurrentRecordHeld()) return 0;
    if (m_nLastReadSave != -1 && !bRestoreOriginalRecordSave(m_nLastReadSave)) return 0;
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    int bResult = bLockRecord(pclStatement, _eAtLeast(eLock, LOCK_WRITE_LEAST), nRecord, nullptr);
    if (bResult) {
        bResult = _bOperation(pclStatement, NAQUERYTYPE_DELETE, 0, nullptr);
        bUnlockRecord(pclStatement, static_cast<eNA_LOCKTYPE>(LOCK_NONE), 0, nullptr);
    }
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    if (bResult) m_pclRecord->SetDeleted();
    return bResult;
}

int CNADataAccess::_bSupprimeTout() {
    _Close();
    if (m_pclCnx == nullptr || !m_pclCnx->bOpen(m_pclError)) return 0;
    if (m_nQuery == 0) {
        if (!_bInitCurrentRecord()) return 0;
        CNAStatement* pclStatement = _pclGetQueryStatement();
        if (pclStatement == nullptr) return 0;
        const int bResult = _bOperation(pclStatement, NAQUERYTYPE_DELETEALL, 0, nullptr);
        pclStatement->ResetStatement();
        pclStatement->nRelease();
        return bResult;
    }
    // A query of the host: each of its records in turn.
    const wchar_t* pszItem = pszGetBestParseItemName();
    eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
    const eNA_LOCKTYPE eNoLock = static_cast<eNA_LOCKTYPE>(LOCK_NONE);
    if (!bHLitxxx(pszItem, NA_PARSE_FIRST, 1, eNoLock, &eLockOut, 0)) return 0;
    for (;;) {
        int bOut = 1;
        if (!bHEndehors(pszItem, &bOut)) return 0;
        if (bOut) return 1;
        if (!bHSupprime(0, eNoLock)) return 0;
        if (!bHLitxxx(pszItem, NA_PARSE_NEXT, 1, eNoLock, &eLockOut, 0)) return 0;
    }
}

// ---------------------------------------------------------------------------------- one write

int CNADataAccess::_bOperation(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags,
                               const CNARecordValue* pclValue) {
    if (bRequeteSansCorrection() &&
        (eType == NAQUERYTYPE_UPDATE || eType == NAQUERYTYPE_INSERT || eType == NAQUERYTYPE_DELETE)) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_QUERY_AS_WRITTEN, nullptr, USER_ERROR_QUERY_AS_WRITTEN);
        return 0;
    }
    if (!_bBuildAndExecuteQuery(pclStatement, eType, nFlags)) return 0;
    if (eType != NAQUERYTYPE_SELECT) _NotifyOperation(eType, pclStatement, nFlags, pclValue);
    return 1;
}

// The write of one record runs inside a savepoint when a transaction is open, so that its failure
// (and the recovery that follows it) leaves the transaction as it was: the host's earlier work is
// kept. Outside a transaction it runs in one of its own, so that a write the host is told failed
// stored nothing: an UPDATE or DELETE that changed another number of rows than one is undone
// before anyone sees it (a condition that matched twin rows, or none, is never taken for the
// record), and so is an INSERT whose row could not be read back (a trigger gave it a value the
// host cannot hold) or whose sequence could not be moved past its identifier.
int CNADataAccess::_bExecuteRecordWrite(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                                        NA_WRITEPARSEFLAGS nFlags) {
    const bool bRecord = eType == NAQUERYTYPE_INSERT || eType == NAQUERYTYPE_UPDATE || eType == NAQUERYTYPE_DELETE;
    eWRITESCOPE eScope = WRITESCOPE_NONE;
    if (bRecord && m_pclCnx != nullptr && !pclCommand->bIsEmpty()) {
        // The connection is asked after whatever is pending on it is finished.
        eScope = m_pclCnx->bServerTransactionOpen(m_pclError) ? WRITESCOPE_SAVEPOINT : WRITESCOPE_TRANSACTION;
        if (eScope != WRITESCOPE_NONE &&
            !m_pclCnx->bExecuteQueryNoResult(m_pclError,
                                             eScope == WRITESCOPE_SAVEPOINT ? L"SAVEPOINT kx_one_record" : L"BEGIN"))
            return 0;
    }
    int bRefused = 0;
    int bResult = _bExecuteInScope(pclStatement, pclCommand, eType, nFlags, &eScope, &bRefused);
    if (!bResult && !bRefused) {
        // The recovery (the item a duplicate is on, the repair of a sequence behind its table)
        // reads the server: in a transaction still usable, the failed write undone.
        if (eScope == WRITESCOPE_SAVEPOINT) {
            _bUndoInScope(&eScope);
        } else if (eScope == WRITESCOPE_TRANSACTION) {
            _bEndWriteScope(L"ROLLBACK", 1, true);
            eScope = WRITESCOPE_NONE;
        }
        bResult = _bProcessError(pclCommand, pclStatement, eType, nFlags);
    }
    if (eScope == WRITESCOPE_SAVEPOINT)
        bResult = _bEndWriteScope(bResult ? L"RELEASE SAVEPOINT kx_one_record"
                                          : L"ROLLBACK TO SAVEPOINT kx_one_record; RELEASE SAVEPOINT kx_one_record",
                                  bResult);
    else if (eScope == WRITESCOPE_TRANSACTION)
        bResult = _bEndWriteScope(bResult ? L"COMMIT" : L"ROLLBACK", bResult);
    // The memos written are now the server's values: the next modify sends only what the host
    // changes after this one, not a text another user may have changed since.
    if (bResult && (eType == NAQUERYTYPE_UPDATE || eType == NAQUERYTYPE_INSERT)) _SetMemosNotModified();
    return bResult;
}

int CNADataAccess::_bEndWriteScope(const wchar_t* pszEnd, int bResult, bool bUndo) {
    // The end keeps the error of the write: a fresh error object takes that of the end, if any. An
    // end that undoes a failed write tells only whether it ran: the write's error is what
    // happened (a connection lost under the write says why, the undo that follows it cannot).
    CNAError* pclEndError = new (std::nothrow) CNAError;
    if (pclEndError != nullptr) pclEndError->AddRef();
    const int bEnded = m_pclCnx->bExecuteQueryNoResult(pclEndError, pszEnd);
    if (!bEnded && bResult && !bUndo && m_pclError != nullptr && pclEndError != nullptr) m_pclError->Copy(pclEndError);
    if (pclEndError != nullptr) pclEndError->nRelease();
    return bUndo ? bEnded : bResult && bEnded;
}

int CNADataAccess::_bUndoInScope(eWRITESCOPE* peScope) {
    if (*peScope == WRITESCOPE_NONE) return 1;
    if (*peScope == WRITESCOPE_SAVEPOINT) return _bEndWriteScope(L"ROLLBACK TO SAVEPOINT kx_one_record", 1, true);
    return _bEndWriteScope(L"ROLLBACK; BEGIN", 1, true);
}

int CNADataAccess::_bExecuteAgain(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                                  NA_WRITEPARSEFLAGS nFlags) {
    if (m_pclError != nullptr) m_pclError->Reset();
    return pclStatement->bBuildQuery(eType, pclCommand, nFlags) &&
           pclStatement->bExecute(nFlags, CNAStatement::NA_ST_PREPARE);
}

void CNADataAccess::_ForgetRowLocator(CNAStatement* pclStatement, eNAQUERYTYPE eType) {
    CNARecordValue* pclCurrent = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValueNoRef() : nullptr;
    if (pclCurrent == nullptr || (eType == NAQUERYTYPE_UPDATE && pclStatement->_bDesignatesByTable()) ||
        pclStatement->_nRowLocatorValues() == 0)
        return;
    const int n = pclStatement->_nRowLocatorIndex();
    for (int k = 0; k <= CNAStatement::ROWLOCATOR_COMMITS; k++)
        if (pclCurrent->pclGetMemoValueNoRef(n + k) != nullptr) pclCurrent->bShareMemoValue(n + k, nullptr);
}

int CNADataAccess::_bExecuteInScope(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                                    NA_WRITEPARSEFLAGS nFlags, eWRITESCOPE* peScope, int* pbRefused) {
    *pbRefused = 0;
    const int nLocator = pclStatement->_nRowLocatorIndex();
    CNAConvertVariant* apclBefore[CNAStatement::ROWLOCATOR_VALUES] = {};
    if (*peScope == WRITESCOPE_SAVEPOINT && eType == NAQUERYTYPE_UPDATE) _KeepLocatorBefore(pclStatement, apclBefore);
    auto Release = [&] {
        for (CNAConvertVariant*& pcl : apclBefore)
            if (pcl != nullptr) pcl->nRelease();
    };

    int bResult = pclStatement->bExecute(nFlags, CNAStatement::NA_ST_PREPARE);
    // A write the server accepts is not refused for its read-back: where the server keeps the
    // row, or some of its columns, from the user's eyes (row-level security, column privileges),
    // or a rule of the table allows no RETURNING, the write runs again without it.
    if (!bResult && (eType == NAQUERYTYPE_INSERT || eType == NAQUERYTYPE_UPDATE) && pclStatement->bReadBackRefused() &&
        _bUndoInScope(peScope)) {
        pclStatement->SetNoReadBack(true);
        bResult = _bExecuteAgain(pclStatement, pclCommand, eType, nFlags);
    }
    unsigned long nRows = 1;
    const bool bSent = !pclCommand->bIsEmpty();
    if (bSent && (eType == NAQUERYTYPE_UPDATE || eType == NAQUERYTYPE_DELETE)) {
        if (!_bFindRowWritten(pclStatement, pclCommand, eType, nFlags, &bResult)) {
            *pbRefused = 1;
            Release();
            return 0;
        }
        bResult = _bOneRowWritten(pclStatement, eType, bResult, pbRefused);
    } else if (bResult && bSent && eType == NAQUERYTYPE_INSERT && pclStatement->bGetAffectedRows(&nRows) &&
               nRows == 0) {
        // The server answered without storing the row (a trigger returned NULL, a rule did
        // nothing instead): there is no row to read back, nor anything to recover.
        *pbRefused = 1;
        bResult = 0;
        _AddError(NA_ERRORTYPE_GENERAL, SITE_NO_ROW_STORED, nullptr, USER_ERROR_NO_ROW_STORED, pszGetLogicalName());
    }
    if (bResult) bResult = _bUpdateRecordAfterWrite(pclStatement, eType, nFlags);
    if (bResult && pclStatement->bNoReadBack()) _ForgetRowLocator(pclStatement, eType);
    pclStatement->SetNoReadBack(false);
    if (bResult && apclBefore[0] != nullptr && apclBefore[1] != nullptr) {
        CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
        for (int k = 0; pclCurrent != nullptr && k < CNAStatement::ROWLOCATOR_VALUES; k++)
            if (!pclCurrent->bShareMemoValue(nLocator + CNAStatement::ROWLOCATOR_VALUES + k, apclBefore[k]))
                bResult = 0;
        CNAConvertVariant* pclCommits = pclStatement->pclNewCommitsValue();
        if (pclCurrent != nullptr &&
            (pclCommits == nullptr ||
             !pclCurrent->bShareMemoValue(nLocator + CNAStatement::ROWLOCATOR_COMMITS, pclCommits)))
            bResult = 0;
        if (pclCommits != nullptr) pclCommits->nRelease();
    }
    Release();
    return bResult;
}

void CNADataAccess::_KeepLocatorBefore(CNAStatement* pclStatement,
                                       CNAConvertVariant* apclBefore[CNAStatement::ROWLOCATOR_VALUES]) {
    // The locator the row had before the transaction's writes, kept with the row written inside
    // a transaction: after a rollback, that version is the row again.
    const CNARecordValue* pclLatest = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                          ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                          : nullptr;
    if (pclLatest == nullptr) return;
    const int nFrom = pclStatement->_nRowLocatorIndex() +
                      (pclStatement->bHasRowLocatorBefore() ? CNAStatement::ROWLOCATOR_VALUES : 0);
    for (int k = 0; k < CNAStatement::ROWLOCATOR_VALUES; k++) {
        apclBefore[k] = pclLatest->pclGetMemoValueNoRef(nFrom + k);
        if (apclBefore[k] != nullptr) apclBefore[k] = apclBefore[k]->pclGetCloneVariant();
        if (apclBefore[k] != nullptr) apclBefore[k]->AddRef();
    }
}

int CNADataAccess::_bFindRowWritten(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                                    NA_WRITEPARSEFLAGS nFlags, int* pbResult) {
    // No row: a rollback of the host's may have brought back the version the row had before the
    // transaction's writes.
    auto bNoRow = [&] {
        unsigned long nRows = 1;
        return *pbResult ? pclStatement->bGetAffectedRows(&nRows) && nRows == 0
                         : eType == NAQUERYTYPE_UPDATE && m_pclError != nullptr &&
                               m_pclError->nGetUserErrorCode() == USER_ERROR_RECORD_LOST;
    };
    const bool bBefore = pclStatement->bHasRowLocatorBefore();
    if (bNoRow() && bBefore) {
        pclStatement->SetLocatorBefore(true);
        *pbResult = _bExecuteAgain(pclStatement, pclCommand, eType, nFlags);
        pclStatement->SetLocatorBefore(false);
    }
    // Nor where the locator says: the row may have moved where nobody changed it (VACUUM FULL
    // and CLUSTER store every row anew and keep its version). Looked for by its digest alone,
    // the row as read, then the one from before the transaction's writes.
    if (!bNoRow() || !pclStatement->_bDesignatesByRowLocator()) return 1;
    pclStatement->SetLocatorMoved(true);
    *pbResult = _bExecuteAgain(pclStatement, pclCommand, eType, nFlags);
    if (bNoRow() && bBefore) {
        pclStatement->SetLocatorBefore(true);
        *pbResult = _bExecuteAgain(pclStatement, pclCommand, eType, nFlags);
        pclStatement->SetLocatorBefore(false);
    }
    pclStatement->SetLocatorMoved(false);
    // Rows alike in table, version and values (twins one statement added), stored anew: the
    // row read is among them, unchanged perhaps, and cannot be told from the others. Not
    // the fault of another user: the host reads the row again.
    int64_t llAlike = -1;
    if (bNoRow() && pclStatement->nRowLocatorFound(nullptr, true, &llAlike) == 1 && llAlike > 1) {
        if (m_pclError != nullptr) m_pclError->Reset();
        pclStatement->_AddRecordLostError(static_cast<eNA_ERRORTYPE>(9), CNAError::FILE_DATAACCESS, SITE_TWIN_MOVED,
                                          nullptr, MESSAGE_TWIN_MOVED);
        return 0;
    }
    return 1;
}

int CNADataAccess::_bOneRowWritten(CNAStatement* pclStatement, eNAQUERYTYPE eType, int bResult, int* pbRefused) {
    unsigned long nRows = 1;
    if (bResult && pclStatement->bGetAffectedRows(&nRows) && nRows != 1) {
        *pbRefused = 1;
        if (nRows == 0) {
            pclStatement->_AddRecordLostError(static_cast<eNA_ERRORTYPE>(9), CNAError::FILE_DATAACCESS,
                                              SITE_NO_ROW_WRITTEN, nullptr);
        } else {
            _AddError(NA_ERRORTYPE_GENERAL, SITE_ROWS_WRITTEN, nullptr, USER_ERROR_ROWS_WRITTEN, pszGetLogicalName(),
                      static_cast<int>(nRows > 0x7FFFFFFFul ? 0x7FFFFFFFul : nRows));
        }
        return 0;
    }
    if (!bResult && eType == NAQUERYTYPE_UPDATE && m_pclError != nullptr &&
        m_pclError->nGetUserErrorCode() == USER_ERROR_RECORD_LOST) {
        // The statement found the UPDATE changed no row.
        *pbRefused = 1;
    }
    return bResult;
}

int CNADataAccess::_bUpdateRecordAfterWrite(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags) {
    if (eType == NAQUERYTYPE_UPDATE) return pclStatement->bUpdateRecordAfterUpdate(eType, nFlags);
    if (eType != NAQUERYTYPE_INSERT) return 1;
    int bResult = pclStatement->bNoReadBack() ? 1 : pclStatement->bUpdateRecordAfterInsert(eType, nFlags);
    // Nothing read back: the identifier the server gave is its sequence's value in this
    // session.
    CNAColumn* pclIdAuto = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (bResult && pclStatement->bNoReadBack() && pclIdAuto != nullptr && pclIdAuto->bIsAutoIncrementOnDataBase() &&
        (nFlags & WPF_NO_IDAUTO_FIXUP) == 0)
        bResult = _bUpdateIdAutoAfterInsertFailure(pclIdAuto);
    if (bResult && (nFlags & WPF_SEQUENCE_AFTER) != 0) bResult = _bUpdateSequenceIdAutoAfterInsert();
    return bResult;
}

void CNADataAccess::_SetMemosNotModified() {
    const CRefArray<CNAColumn>* ptabMemos = m_pclRecord != nullptr ? m_pclRecord->pclGetTabColumnMemo() : nullptr;
    for (int i = 0; ptabMemos != nullptr && i < ptabMemos->nGetNbElement(); i++) {
        CNAColumn* pclColumn = ptabMemos->GetAt(i);
        if (pclColumn != nullptr) pclColumn->SetNotModified();
    }
}

int CNADataAccess::_bBuildAndExecuteQuery(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags) {
    pclStatement->ResetQuery();
    CNACommand* pclCommand = pclAllocCommand();
    if (pclCommand == nullptr) return 0;
    int bResult = pclStatement->bBuildQuery(eType, pclCommand, nFlags);
    if (bResult) bResult = _bExecuteRecordWrite(pclStatement, pclCommand, eType, nFlags);
    pclCommand->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- recovery

int CNADataAccess::_bProcessError(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                  NA_WRITEPARSEFLAGS nFlags) {
    if (m_pclError == nullptr) return 0;
    const eNA_ERRORTYPE eError = eGetNAErrorType();
    switch (static_cast<int>(eError)) {
        case NA_ERRORTYPE_GENERAL: {
            if (eType != NAQUERYTYPE_CREATE || m_pclCnx == nullptr) return 0;
            // A length the server refuses for VARCHAR or NVARCHAR becomes its long text type.
            const wchar_t* pszSQL = pclCommand->pszGetFormatedSQLW(static_cast<CNACommand::ePARAMTYPECONV>(-1));
            CXYStringConcat<wchar_t> clFirst, clSecond;
            int bRewritten = 0;
            CTString clText(pszSQL);
            if (m_pclCnx->nGetVarCharMaxLen() != -1 && pclStatement->bQueryCREATE_AutoCorrectVarcharMax(
                                                           &clFirst, clText.pszGet(), m_pclCnx->pszGetVarCharType(),
                                                           m_pclCnx->nGetVarCharMaxLen(), m_pclCnx->pszGetCLOBType())) {
                clText.Set(clFirst.pszGet());
                bRewritten = 1;
            }
            if (m_pclCnx->nGetNVarCharMaxLen() != -1 &&
                pclStatement->bQueryCREATE_AutoCorrectVarcharMax(
                    &clSecond, clText.pszGet(), m_pclCnx->pszGetNVarCharType(), m_pclCnx->nGetNVarCharMaxLen(),
                    m_pclCnx->pszGetNCLOBType())) {
                clText.Set(clSecond.pszGet());
                bRewritten = 1;
            }
            if (!bRewritten) return 0;
            CNACommand* pclCorrected = pclAllocCommand();
            if (pclCorrected == nullptr) return 0;
            pclCorrected->SetNAQueryType(NAQUERYTYPE_CREATE);
            int bResult = pclCorrected->bComplete(clText.pszGet()) &&
                          pclStatement->bExecuteDirectNewCommand(pclCorrected, 0, CNAStatement::NA_ST_PREPARE);
            pclCorrected->nRelease();
            if (bResult) m_pclError->Reset();
            return bResult;
        }
        case 1:
        case 2:
        case 4:
        case NA_ERRORTYPE_NOTAVAILABLE:
            m_pclError->SetErrorType(eError);
            return 0;
        case NA_ERRORTYPE_DUPLICATE: {
            CNAColumn* pclIdAuto = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
            if (pclIdAuto != nullptr) {
                // The repair gives the identifier the sequence's value before it knows whether it
                // can go on: a repair that gives up leaves the record as the host wrote it.
                CNARecordValue* pclCurrent = m_pclRecord->pclGetCurrentRecordValueNoRef();
                CNARecordValue* pclKept = pclCurrent != nullptr ? pclCurrent->pclGetClone(-1) : nullptr;
                if (pclKept != nullptr) pclKept->AddRef();
                const int bRepaired =
                    _bProcessErrorDuplicateIdAutoSequence(pclIdAuto, pclCommand, pclStatement, eType, nFlags);
                if (!bRepaired && pclKept != nullptr) m_pclRecord->bCopyToCurrentRecord(pclKept);
                if (pclKept != nullptr) pclKept->nRelease();
                if (bRepaired) {
                    m_pclError->Reset();
                    return 1;
                }
            }
            INAItemDescription* piItem = piGetDuplicateItem(eType == NAQUERYTYPE_INSERT);
            m_pclError->SetErrorType(NA_ERRORTYPE_DUPLICATE);
            if (piItem != nullptr) {
                m_pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
                piItem->nExternalRelease();
            }
            return 0;
        }
        case NA_ERRORTYPE_NULLNOTALLOWED: {
            INAItemDescription* piItem = piGetNullItemDesc(eType == NAQUERYTYPE_INSERT);
            m_pclError->SetErrorType(NA_ERRORTYPE_NULLNOTALLOWED);
            if (piItem != nullptr) {
                m_pclError->SetInfoNames(pszGetLogicalName(), piItem->pszGetName());
                piItem->nExternalRelease();
            }
            return 0;
        }
        default:
            return 0;
    }
}

int CNADataAccess::_bProcessErrorDuplicateIdAutoSequence(CNAColumn* pclColumn, CNACommand* pclCommand,
                                                         CNAStatement* pclStatement, eNAQUERYTYPE eType,
                                                         NA_WRITEPARSEFLAGS nFlags) {
    if ((nFlags & WPF_NO_IDAUTO_FIXUP) != 0 || !pclColumn->bIsAutoIncrementOnDataBase()) return 0;
    if (!_bUpdateIdAutoAfterInsertFailure(pclColumn)) return 0;
    if (!bIsDuplicateItem(1, pclColumn)) return 0;
    int64_t llValue = 0;
    if (!_bGetInt64(pclColumn, &llValue)) return 0;
    CAny clMax;
    if (!_bIdentifierValue(this, pclColumn, 0, &clMax)) return 0;
    int64_t llMax = 0;
    if (!_bGetInt64(&clMax, &llMax)) return 0;
    const int64_t llNext = llMax + 1;
    if (llNext < llValue) return 0;
    if (_bRestartSequenceIdAuto(pclColumn, llNext)) {
        if (!pclStatement->bExecuteDirectNewCommand(pclCommand, nFlags, CNAStatement::NA_ST_PREPARE)) return 0;
        return pclStatement->bUpdateRecordAfterInsert(eType, nFlags);
    }
    CAny clNext;
    clNext.SetI8(static_cast<long>(llNext));
    if (!pclColumn->bSetValue(&clNext, 0)) return 0;
    return _bBuildAndExecuteQuery(pclStatement, eType, nFlags | WPF_IDAUTO_RETRY);
}

int CNADataAccess::_bUpdateSequenceIdAutoAfterInsert() {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    // An identifier no sequence of the server's gives has none to move.
    if (pclColumn == nullptr || !pclColumn->bIsAutoIncrementOnDataBase()) return 1;
    int64_t llValue = 0;
    if (!_bGetInt64(pclColumn, &llValue)) return 1;
    // A sequence left where it stands (too far behind to be moved safely) is no failure: the row
    // is stored, and should the sequence ever reach the identifier, the repair of a duplicate
    // identifier takes over.
    return _nMoveSequencePast(pclColumn, llValue) != 0;
}

int CNADataAccess::_bRestartSequenceIdAuto(CNAColumn* pclColumn, int64_t llValue) {
    // Restarted at llValue: it never gives the value before it.
    return llValue > INT64_MIN && _nMoveSequencePast(pclColumn, llValue - 1) == 1;
}

int CNADataAccess::_nMoveSequencePast(CNAColumn* pclColumn, int64_t llValue) {
    CTString clText;
    if (llValue == INT64_MAX || !_bGetQueryRestartSequenceIdAuto(&clText, pclColumn, static_cast<long>(llValue + 1)))
        return 0;
    return m_pclCnx != nullptr && m_pclCnx->bExecuteQueryNoResult(m_pclError, clText.pszGet()) ? 1 : 0;
}

int CNADataAccess::bSetNewAutoId() {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CAny clValue;
    if (!_bIdentifierValue(this, pclColumn, 1, &clValue)) return 0;
    return pclColumn->bSetValue(&clValue, 0);
}

// ---------------------------------------------------------------------------------- notices

void CNADataAccess::NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS nFlags) {
    _NotifyOperation(eType, pclStatement, nFlags, nullptr);
}

void CNADataAccess::_NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS nFlags,
                                     const CNARecordValue* pclValue) {
    CNARecordCache* pclFull = m_pclTableCache != nullptr ? m_pclTableCache->pclGetFullCacheNoRef() : nullptr;
    const bool bComplete = pclFull != nullptr && m_pclTableCache->bCacheCompleted();
    CNARecordValue* pclCurrent = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValueNoRef() : nullptr;
    CNARecordValue* pclOriginal = m_pclRecord != nullptr ? m_pclRecord->pclGetOriginalRecordValueNoRef() : nullptr;
    int64_t llRow = -1;
    // The saved record of the row an update brings up to date: the browses that stand on it keep
    // the row as it was.
    int nUpdatedSlot = -1;
    if (eType == NAQUERYTYPE_INSERT) {
        if (pclFull != nullptr && pclCurrent != nullptr) llRow = pclFull->nAjoute(pclCurrent);
    } else if (eType == NAQUERYTYPE_DELETE) {
        nSetRecordDeletedInCache(m_pclRecordSave);
        if (bComplete) llRow = nSetRecordDeletedInCache(pclFull);
    } else if (eType == NAQUERYTYPE_UPDATE) {
        // The row written is found by the identity it was read with.
        if (m_pclRecordSave != nullptr && pclCurrent != nullptr && pclOriginal != nullptr) {
            CNARecordValue* pclSavedBefore = _pclPositionRecordBefore(pclOriginal);
            nUpdatedSlot = m_pclRecordSave->nOnNotifyOperation(NAQUERYTYPE_UPDATE, pclCurrent, pclOriginal, nFlags, 0);
            _KeepPositionRecordWrite(nUpdatedSlot, pclSavedBefore);
        }
        _vUpdateRecordInCacheLock(nFlags);
        if (bComplete && pclCurrent != nullptr && pclOriginal != nullptr)
            llRow = pclFull->nOnNotifyOperation(NAQUERYTYPE_UPDATE, pclCurrent, pclOriginal, nFlags, 0);
    }
    // Each browse of the access may stand elsewhere now.
    CNAReadStamp::Move();
    unsigned nCursor = 0;
    CNAStatement* pclOther = nullptr;
    while (m_tabStatement.bParse(&nCursor, &pclOther, nullptr)) {
        if (pclOther == nullptr) continue;
        if (nUpdatedSlot >= 0 && pclOther->nGetRecordSaveID() == nUpdatedSlot)
            pclOther->KeepReferenceAsBefore(pclOriginal);
        pclOther->OnNotifyOperation(eType, llRow, pclStatement, nFlags, pclValue);
    }
}

// ---------------------------------------------------------------------------------- duplicates and NULL

int CNADataAccess::__bDuplicateItem(INAItemDescription* piItem, CNAStatement* pclStatement) {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
    if (pclColumn == nullptr) return 0;
    // A missing value duplicates nothing: its range would have no bound and count every row.
    CAny clValue;
    if (!pclColumn->bValueDefined() || !pclColumn->bGetCurrentValue(&clValue, 0) || clValue.bIsNull()) return 0;
    CNAFilter* pclFilter = pclStatement->pclAllocFilter(m_pclError);
    if (pclFilter == nullptr) return 0;
    pclStatement->_SetFilter(pclFilter);
    int bDuplicate = 0;
    if (pclFilter->bSetFilter(m_pclRecord, piItem, &clValue, 1, &clValue, 1, nullptr, FILTER_MODE_DUPLICATE)) {
        pclFilter->ActivateFilter(1);
        int64_t llCount = 0;
        if (pclStatement->bGetNbEnr(&llCount, 0, 0) && llCount >= 1) bDuplicate = 1;
    }
    pclStatement->_SetFilter(static_cast<CNAFilter*>(nullptr));
    return bDuplicate;
}

// Whether the column's item (or the item it was imported from) is unique.
static bool _bUniqueColumn(CNAColumn* pclColumn) {
    if (pclColumn->bIsUnique()) return true;
    CNAItemDescription* pclImported = pclColumn->piGetImportedItemDescNoRef();
    return pclImported != nullptr && reinterpret_cast<INAItemDescription*>(pclImported)->bUnique();
}

INAItemDescription* CNADataAccess::piGetDuplicateItem(int bAllItems) {
    if (m_pclRecord == nullptr) return nullptr;
    CNAStatement* pclStatement = _pclAllocStatement();
    if (pclStatement == nullptr) return nullptr;
    pclStatement->AddRef();
    INAItemDescription* piFound = nullptr;
    for (int i = 0; i < m_pclRecord->nGetNumColumns() && piFound == nullptr; i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey() || !_bUniqueColumn(pclColumn)) continue;
        if (!bAllItems && !pclColumn->bValueModified()) continue;
        if (__bDuplicateItem(pclColumn->piGetItemNoRef(), pclStatement)) {
            piFound = pclColumn->piGetItemNoRef();
            piFound->ExternalAddRef();
        }
    }
    pclStatement->nRelease();
    return piFound;
}

int CNADataAccess::bIsDuplicateItem(int bAllItems, CNAColumn* pclColumn) {
    if (pclColumn == nullptr || !_bUniqueColumn(pclColumn)) return 0;
    if (!bAllItems && !pclColumn->bValueModified()) return 0;
    CNAStatement* pclStatement = _pclAllocStatement();
    if (pclStatement == nullptr) return 0;
    pclStatement->AddRef();
    const int bDuplicate = __bDuplicateItem(pclColumn->piGetItemNoRef(), pclStatement);
    pclStatement->nRelease();
    return bDuplicate;
}

INAItemDescription* CNADataAccess::piGetNullItemDesc(int) {
    if (m_pclRecord == nullptr) return nullptr;
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr) continue;
        if (pclColumn->bIsComposedKey()) break;
        // An identifier the server fills itself is never the value that was missing.
        if (!pclColumn->bIsNullableOnDataBase() && !pclColumn->bValueDefined() &&
            !(pclColumn->bIsIdAuto() && pclColumn->bIsAutoIncrementOnDataBase())) {
            INAItemDescription* piItem = pclColumn->piGetItemNoRef();
            piItem->ExternalAddRef();
            return piItem;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------- memos

CNADataSourceDescription* CNADataAccess::_pclOwnDescription() {
    if (m_piOwnDescriptionOf != m_piDescription) {
        m_pclOwnDescription = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
        m_piOwnDescriptionOf = m_piDescription;
    }
    return m_pclOwnDescription;
}

int CNADataAccess::bGetBLOB(unsigned nItem, CAny* pclValue) {
    if (m_piDescription == nullptr || pclValue == nullptr) return 0;
    // The host reads a memo at every row, from the current statement: the item is the
    // description's own, which holds it while the lock is held, so no reference is taken on it.
    if (m_pclCurrentStatement != nullptr) {
        const CNADataSourceDescription* pclOwn = _pclOwnDescription();
        if (pclOwn != nullptr) {
            const CNAItemDescription* pclMemo = pclOwn->pclGetMemoNoRef(nItem);
            if (pclMemo == nullptr) return 0;
            const wchar_t* pszName = pclMemo->pszGetName();
            CNAColumn* pclKept = m_pclCurrentStatement->pclKeptMemoColumnFor(pszName);
            if (pclKept == nullptr) return m_pclCurrentStatement->bGetBLOB(pszName, pclValue);
            // The memo's value as the column's read would hand it over, without the calls to it.
            const CNAConvertVariant* pclMemoValue = pclKept->pclMemoValueAsItStands();
            return pclMemoValue != nullptr ? pclMemoValue->bGetValue(pclValue) : pclKept->bGetBLOB(pclValue);
        }
    }
    INAItemDescription* piMemo = m_piDescription->piNAGetMemo(nItem);
    if (piMemo == nullptr) return 0;
    int bResult;
    if (m_pclCurrentStatement != nullptr) {
        bResult = m_pclCurrentStatement->bGetBLOB(piMemo->pszGetName(), pclValue);
    } else if (m_pclRecord == nullptr) {
        pclValue->SetNull(1);
        bResult = 1;
    } else {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(piMemo);
        bResult = pclColumn != nullptr && pclColumn->bGetCurrentValue(pclValue, 0);
    }
    piMemo->nExternalRelease();
    return bResult;
}

int CNADataAccess::bSetBLOB(unsigned nItem, const CAny* pclValue) {
    if (m_piDescription == nullptr) return 0;
    INAItemDescription* piMemo = m_piDescription->piNAGetMemo(nItem);
    if (piMemo == nullptr) return 0;
    const int bResult = _bSetBLOB(piMemo, pclValue);
    piMemo->nExternalRelease();
    return bResult;
}

int CNADataAccess::_bSetBLOB(INAItemDescription* piItem, const CAny* pclValue) {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
    if (pclColumn == nullptr) return 0;
    return pclColumn->bIsMemo() ? pclColumn->_bSetValueMemoToDB(pclValue, 0) : pclColumn->bSetValue(pclValue, 0);
}

int CNADataAccess::bHAttacheMemo(unsigned nItem, const wchar_t* pszFile) {
    if (m_piDescription == nullptr) return 0;
    INAItemDescription* piMemo = m_piDescription->piNAGetMemo(nItem);
    if (piMemo == nullptr) return 0;
    const int bResult = _bHAttacheMemo(piMemo, pszFile);
    piMemo->nExternalRelease();
    return bResult;
}

int CNADataAccess::_bHAttacheMemo(INAItemDescription* piItem, const wchar_t* pszFile) {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
    return pclColumn != nullptr && pclColumn->bHAttacheMemo(pszFile);
}

int CNADataAccess::bExtraitMemo(unsigned nItem, const wchar_t* pszFile) {
    if (m_pclCurrentStatement == nullptr) return 1;
    if (m_piDescription == nullptr) return 0;
    INAItemDescription* piMemo = m_piDescription->piNAGetMemo(nItem);
    if (piMemo == nullptr) return 0;
    const int bResult = m_pclCurrentStatement->bExtraitMemo(piMemo->pszGetName(), pszFile);
    piMemo->nExternalRelease();
    return bResult;
}
