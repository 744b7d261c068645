// Record value: copies and sharing of the image, memo values and identity; reading values;
// comparison.
#include "native/statement/NARecordValue.h"

#include <new>

#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAYFRecord.h"
#include "native/statement/NARecordID.h"
#include "native/statement/NARecordMemo.h"
#include "native/statement/NAStatement.h"
#include "variant/Any.h"

// The error object that receives out-of-memory reports is the one given, else one allocated by the
// driver when there is one, else a new one; a reference is taken on it. When every allocation
// fails it stays null, and _SetErrorNoMemory then reports nothing.
CNARecordValue::CNARecordValue(CNAError* pclError) : m_pclError(pclError) {
    if (m_pclError == nullptr)
        m_pclError =
            CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocError() : new (std::nothrow) CNAError;
    if (m_pclError != nullptr) m_pclError->AddRef();
}

// The identity is released before the image and memo table. An identity over the record values can
// designate this value's own buffer and memo table (see _bRecordIdOverOwnParts).
CNARecordValue::~CNARecordValue() {
    _BeforeChange();
    if (m_pclRecordId != nullptr) m_pclRecordId->dwRelease();
    _FreeRecordMemo();
    if (m_pclRecord != nullptr) m_pclRecord->nRelease();
    if (m_pclError != nullptr) m_pclError->nRelease();
}

void CNARecordValue::_SetErrorNoMemory() const {
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
}

// Only an identity over the record values is rebuilt from this value, so that it follows a new
// image or memo table; row ids and other kinds are left as they are. It runs after the image is
// replaced and after the memo table is created, dropped or shared.
void CNARecordValue::_OnPartsChanged() {
    if (m_pclRecordId != nullptr && m_pclRecordId->eGetKind() == NA_RECORDID_RECORDVALUES)
        m_pclRecordId->bCopy(this, nullptr);
}

// Callers reach this only with an identity of the record-values kind, hence the static_cast. It is
// true when that identity already designates this value's own buffer, of the same size, and its
// own memo table (both null counts too).
bool CNARecordValue::_bRecordIdOverOwnParts() const {
    const auto* pclId = static_cast<const CNARecordId_RecordValues*>(m_pclRecordId);
    const unsigned char* pbyOwn = m_pclRecord != nullptr ? m_pclRecord->pbyGetBuffer() : nullptr;
    const uint64_t nOwn = m_pclRecord != nullptr ? m_pclRecord->nGetBufferSize() : 0;
    return pclId->pbyGetRecord() == pbyOwn && pclId->nGetSize() == nOwn && pclId->pclGetMemoNoRef() == m_pclMemo;
}

void CNARecordValue::_FreeRecordMemo() {
    if (m_pclMemo == nullptr) return;
    m_pclMemo->dwRelease();
    m_pclMemo = nullptr;
}

// The memo table is made on first need with this value's reference. Null means out of memory, with
// nothing changed.
CNARecordMemo* CNARecordValue::_pclMemo() {
    if (m_pclMemo == nullptr) {
        m_pclMemo = new (std::nothrow) CNARecordMemo;
        if (m_pclMemo == nullptr) return nullptr;
        m_pclMemo->AddRef();
        _OnPartsChanged();
    }
    return m_pclMemo;
}

// ------------------------------------------------------------------------------------------------
// Copies
// ------------------------------------------------------------------------------------------------

int CNARecordValue::bCopyRecordValue(const CNARecordValue* pclSource, int nFlags) {
    // A null source fails and a copy of itself succeeds unchanged. The source's pending row is
    // settled before it is read. The state is taken even when a later part fails to copy; each
    // copy stops at its first failure with 0, and the parts copied before it stay.
    if (pclSource == nullptr) return 0;
    if (pclSource == this) return 1;
    pclSource->_Settle();
    _BeforeChange();
    m_eState = pclSource->m_eState;
    // A row copied whole into its original records at every read: the images of one layout, the
    // memo variants of the same types already there, the identity over this value's own parts.
    // What the general copies below would do, without their calls and without looking twice.
    if (nFlags == COPY_ALL && _bSameShapeParts(pclSource) && m_pclRecord->Copy(pclSource->m_pclRecord) &&
        m_pclMemo->bCopyHeldValues(pclSource->_pclMemoTable()))
        return 1;
    // When the fast path's image copy or held-value copy fails, the general copies below run over
    // the same parts. They redo what was already copied, to the same effect.
    if ((nFlags & COPY_NAYFRECORD) && !bCopyNAYFRecord(pclSource->m_pclRecord)) return 0;
    if ((nFlags & COPY_MEMO) && !bCopyTabMemoValue(pclSource->_pclMemoTable())) return 0;
    if ((nFlags & COPY_RECORDID) && !bCopyRecordID(pclSource->m_pclRecordId)) return 0;
    return 1;
}

// Each of the three parts must exist on both sides as distinct objects. Both identities must be
// over the record values, and this value's identity must be over its own parts. Copying into the
// parts then leaves the identity valid, so it is not copied.
bool CNARecordValue::_bSameShapeParts(const CNARecordValue* pclSource) const {
    return m_pclRecord != nullptr && pclSource->m_pclRecord != nullptr && m_pclRecord != pclSource->m_pclRecord &&
           m_pclMemo != nullptr && pclSource->_pclMemoTable() != nullptr && m_pclMemo != pclSource->_pclMemoTable() &&
           m_pclRecordId != nullptr && pclSource->m_pclRecordId != nullptr &&
           m_pclRecordId != pclSource->m_pclRecordId && m_pclRecordId->eGetKind() == NA_RECORDID_RECORDVALUES &&
           pclSource->m_pclRecordId->eGetKind() == NA_RECORDID_RECORDVALUES && _bRecordIdOverOwnParts();
}

// Deferring keeps only the statement and row number; the bytes arrive when _SettlePending has the
// statement rebuild the row. The row waits only in these cases: this value is not lent, the row is
// not itself pending, and the parts match in shape (buffer size, flag field size, item count, memo
// pairing). In every other case the whole row is copied now.
int CNARecordValue::bTakeRowLater(const CNARecordValue* pclRow, CNAStatement* pclFrom, int nRow) {
    // Only a row that a whole copy would take over parts of the same shape, each entry a variant,
    // waits: its rebuild then copies into those parts what the copy now would.
    const CNAYFRecord* pclImage = pclRow != nullptr ? pclRow->m_pclRecord : nullptr;
    if (pclFrom == nullptr || pclRow == nullptr || pclRow == this || m_pclBorrower != nullptr ||
        pclRow->m_pclPendingFrom != nullptr || !_bSameShapeParts(pclRow) ||
        pclImage->nGetBufferSize() != m_pclRecord->nGetBufferSize() ||
        pclImage->nGetFlagFieldSize() != m_pclRecord->nGetFlagFieldSize() ||
        pclImage->nGetItemCount() != m_pclRecord->nGetItemCount() || !m_pclMemo->bPairsWith(pclRow->_pclMemoTable()))
        return bCopyRecordValue(pclRow, COPY_ALL);
    // Another statement's row is settled first; this statement's next row replaces its own.
    if (m_pclPendingFrom != nullptr && m_pclPendingFrom != pclFrom) _SettlePending();
    if (m_pclPendingFrom == nullptr && !pclFrom->bNotePendingOriginal(this)) return bCopyRecordValue(pclRow, COPY_ALL);
    m_pclPendingFrom = pclFrom;
    m_nPendingRow = nRow;
    m_eState = pclRow->m_eState;
    return 1;
}

// The pending mark is cleared before the statement is called, so that the rebuild cannot find this
// value still pending and settle it again.
void CNARecordValue::_SettlePending() const {
    CNAStatement* pclFrom = m_pclPendingFrom;
    m_pclPendingFrom = nullptr;
    pclFrom->RebuildPendingRow(const_cast<CNARecordValue*>(this), m_nPendingRow);
}

// The rebuilt row is copied into the existing parts only. The identity is not touched, since a
// value waits only when its identity is over its own parts. It answers 0 when a part is missing or
// the image copy fails; for the memos the general copy is the fallback.
int CNARecordValue::bTakeRebuiltRow(const CNARecordValue* pclRow) {
    const CNARecordMemo* pclMemo = pclRow->_pclMemoTable();
    if (m_pclRecord == nullptr || pclRow->m_pclRecord == nullptr || m_pclMemo == nullptr || pclMemo == nullptr ||
        !m_pclRecord->Copy(pclRow->m_pclRecord))
        return 0;
    return m_pclMemo->bCopyHeldValues(pclMemo) || m_pclMemo->bCopyRecordMemo(pclMemo);
}

// An image of another shape is dropped, and FreeNAYFRecord drops the identity with it. The
// identity is also dropped when the source has none, and a memo table that does not pair with the
// source's is dropped. A following COPY_ALL then leaves this value as a fresh clone would be.
void CNARecordValue::PrepareForCopyOf(const CNARecordValue* pclSource) {
    pclSource->_Settle();
    _BeforeChange();
    const CNAYFRecord* pclImage = pclSource->m_pclRecord;
    // An image of the source's shape takes its bytes as a clone of it would hold them.
    if (m_pclRecord != nullptr && (pclImage == nullptr || pclImage->nGetBufferSize() != m_pclRecord->nGetBufferSize() ||
                                   pclImage->nGetFlagFieldSize() != m_pclRecord->nGetFlagFieldSize() ||
                                   pclImage->nGetItemCount() != m_pclRecord->nGetItemCount()))
        FreeNAYFRecord();
    if (pclSource->m_pclRecordId == nullptr && m_pclRecordId != nullptr) bShareRecordID(nullptr);
    if (m_pclMemo != nullptr && !_pclMemoTable()->bPairsWith(pclSource->_pclMemoTable())) bShareTabMemoValue(nullptr);
}

// The clone shares this value's error object. No reference has been taken on it yet, so a failed
// copy deletes it directly.
CNARecordValue* CNARecordValue::pclGetClone(int nFlags) const {
    auto* pclClone = new (std::nothrow) CNARecordValue(m_pclError);
    if (pclClone == nullptr) {
        _SetErrorNoMemory();
        return nullptr;
    }
    if (!pclClone->bCopyRecordValue(this, nFlags)) {
        delete pclClone;
        return nullptr;
    }
    return pclClone;
}

// A null or identical image is success. The existing image takes the bytes in place when it can;
// otherwise a clone replaces it and the identity is rebuilt. When the clone cannot be made, the
// own image is unchanged.
int CNARecordValue::bCopyNAYFRecord(const CNAYFRecord* pclRecord) {
    if (pclRecord == nullptr || pclRecord == m_pclRecord) return 1;
    _BeforeChange();
    if (m_pclRecord != nullptr && m_pclRecord->Copy(pclRecord)) return 1;
    CNAYFRecord* pclClone = pclRecord->pclGetClone();
    if (pclClone == nullptr) {
        _SetErrorNoMemory();
        return 0;
    }
    pclClone->AddRef();
    if (m_pclRecord != nullptr) m_pclRecord->nRelease();
    m_pclRecord = pclClone;
    _OnPartsChanged();
    return 1;
}

// Example: when neither table holds values, the own table is dropped (identity rebuilt only if
// there was one). When the own table holds values and the source is null, the own table is kept
// with every variant set to NULL.
int CNARecordValue::bCopyTabMemoValue(const CNARecordMemo* pclMemo) {
    if (pclMemo == m_pclMemo) return 1;
    _BeforeChange();
    // Own values are copied over whatever the source holds: the source is looked at only when
    // there are none (a row's memos copied into its original record at every read).
    const CNARecordMemo* pclOwnMemo = _pclMemoTable();
    const bool bOwn = pclOwnMemo != nullptr && pclOwnMemo->bHoldsValues();
    if (!bOwn && (pclMemo == nullptr || !pclMemo->bHoldsValues())) {
        if (m_pclMemo != nullptr) {
            _FreeRecordMemo();
            _OnPartsChanged();
        }
        return 1;
    }
    CNARecordMemo* pclOwn = _pclMemo();
    if (pclOwn == nullptr || !pclOwn->bCopyRecordMemo(pclMemo)) {
        _SetErrorNoMemory();
        return 0;
    }
    return 1;
}

// A null identity is success and clears nothing. With the same kind the identity is copied in
// place, unless it is over the record values and already over its own parts. Otherwise a clone
// built for this value replaces it.
int CNARecordValue::bCopyRecordID(const CNARecordId* pclId) {
    if (pclId == nullptr || pclId == m_pclRecordId) return 1;
    _BeforeChange();
    if (m_pclRecordId != nullptr) {
        const eNA_RECORDIDTYPE eType = m_pclRecordId->eGetKind();
        if (eType == pclId->eGetKind()) {
            // An identity over the record bytes takes nothing from the other: it designates this
            // value's own image and memo table, which a copy into them leaves where they were.
            if (eType == NA_RECORDID_RECORDVALUES && _bRecordIdOverOwnParts()) return 1;
            return m_pclRecordId->bCopy(this, pclId);
        }
    }
    CNARecordId* pclClone = pclId->pclGetClone(this);
    if (pclClone == nullptr) {
        _SetErrorNoMemory();
        return 0;
    }
    pclClone->AddRef();
    if (m_pclRecordId != nullptr) m_pclRecordId->dwRelease();
    m_pclRecordId = pclClone;
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Sharing
// ------------------------------------------------------------------------------------------------

int CNARecordValue::bShareRecordID(CNARecordId* pclId) {
    // The new reference is taken before the old one is released, so sharing the identity already
    // held never frees it. Null clears the identity.
    _BeforeChange();
    if (pclId != nullptr) pclId->AddRef();
    if (m_pclRecordId != nullptr) m_pclRecordId->dwRelease();
    m_pclRecordId = pclId;
    return 1;
}

// A table without values is never kept: sharing an empty table leaves the value with no memo table
// at all.
int CNARecordValue::bShareTabMemoValue(CNARecordMemo* pclMemo) {
    if (pclMemo == m_pclMemo) return 1;
    _BeforeChange();
    _FreeRecordMemo();
    if (pclMemo != nullptr && pclMemo->bHoldsValues()) {
        pclMemo->AddRef();
        m_pclMemo = pclMemo;
    }
    _OnPartsChanged();
    return 1;
}

// The memo table is created if missing, and the variant itself is stored with a reference. Any
// failure is reported as out of memory.
int CNARecordValue::bShareMemoValue(int n, CNAConvertVariant* pclVariant) {
    _BeforeChange();
    CNARecordMemo* pclMemo = _pclMemo();
    if (pclMemo == nullptr || !pclMemo->bShareMemoValue(n, pclVariant)) {
        _SetErrorNoMemory();
        return 0;
    }
    return 1;
}

// The clone's own reference is dropped after sharing, so only the memo table holds it. A null
// variant stores a null entry.
int CNARecordValue::bCopyMemoValue(int n, const CNAConvertVariant* pclVariant) {
    CNAConvertVariant* pclClone = nullptr;
    if (pclVariant != nullptr) {
        pclClone = pclVariant->pclGetCloneVariant();
        if (pclClone == nullptr) {
            _SetErrorNoMemory();
            return 0;
        }
        pclClone->AddRef();
    }
    const int bOk = bShareMemoValue(n, pclClone);
    if (pclClone != nullptr) pclClone->nRelease();
    return bOk;
}

// ------------------------------------------------------------------------------------------------
// Reading and comparison
// ------------------------------------------------------------------------------------------------

CNAConvertVariant* CNARecordValue::pclGetMemoValueNoRef(int n) const {
    // Unlike the other reads, this one calls _BeforeChange rather than _Settle.
    _BeforeChange();
    return _pclMemoValueNoRef(n);
}

CNAConvertVariant* CNARecordValue::_pclMemoValueNoRef(int n) const {
    const CNARecordMemo* pclMemo = _pclMemoTable();
    return pclMemo != nullptr ? pclMemo->pclGetMemoValueNoRef(n) : nullptr;
}

CNAConvertVariant* CNARecordValue::pclGetMemoValue(int n) const {
    CNAConvertVariant* pcl = pclGetMemoValueNoRef(n);
    if (pcl != nullptr) pcl->AddRef();
    return pcl;
}

// An absent memo is answered as a NULL value, still with success. bGetItemValue does the same for
// an undefined item.
int CNARecordValue::bGetMemoValue(CAny* pclValue, int n) const {
    _Settle();
    const CNAConvertVariant* pcl = _pclMemoValueNoRef(n);
    if (pcl != nullptr) return pcl->bGetValue(pclValue);
    pclValue->SetFlags(VQTYPE_FLAG_NULL);
    return 1;
}

int CNARecordValue::bGetItemValue(CAny* pclValue, const INAItemDescription* piItem) const {
    _Settle();
    if (m_pclRecord != nullptr && m_pclRecord->vbItemValueDefined(piItem, 0)) {
        m_pclRecord->GetItemValue(pclValue, piItem, 0);
        return 1;
    }
    pclValue->SetFlags(VQTYPE_FLAG_NULL);
    return 1;
}

// Two absent images are equal. Memos are compared only when asked and when the tables differ.
// Example: with 2 memos against 1, index 1 compares the variant to null.
int CNARecordValue::bEquals(const CNARecordValue* pclOther, int bWithMemos) const {
    if (pclOther == nullptr) return 0;
    if (pclOther == this) return 1;
    _Settle();
    pclOther->_Settle();
    if (m_pclRecord == nullptr || pclOther->m_pclRecord == nullptr) {
        if (m_pclRecord != pclOther->m_pclRecord) return 0;
    } else if (!m_pclRecord->bEquals(pclOther->m_pclRecord)) {
        return 0;
    }
    const CNARecordMemo* pclMemoA = _pclMemoTable();
    const CNARecordMemo* pclMemoB = pclOther->_pclMemoTable();
    if (!bWithMemos || pclMemoA == pclMemoB) return 1;
    const int nA = pclMemoA != nullptr ? pclMemoA->nGetNbMemo() : 0;
    const int nB = pclMemoB != nullptr ? pclMemoB->nGetNbMemo() : 0;
    for (int i = 0; i < (nA > nB ? nA : nB); i++)
        if (!CNAVariant::g_bEqualsNAVariant(_pclMemoValueNoRef(i), pclOther->_pclMemoValueNoRef(i))) return 0;
    return 1;
}

bool CNARecordValue::bSameMemo(const CNARecordValue* pclOther, int n) const {
    if (pclOther == nullptr) return false;
    _Settle();
    pclOther->_Settle();
    return CNAVariant::g_bEqualsNAVariant(_pclMemoValueNoRef(n), pclOther->_pclMemoValueNoRef(n));
}

// The identity goes with the image.
void CNARecordValue::FreeNAYFRecord() {
    _BeforeChange();
    if (m_pclRecordId != nullptr) {
        m_pclRecordId->dwRelease();
        m_pclRecordId = nullptr;
    }
    if (m_pclRecord != nullptr) {
        m_pclRecord->nRelease();
        m_pclRecord = nullptr;
    }
}

// ------------------------------------------------------------------------------------------------
// Lending
// ------------------------------------------------------------------------------------------------

void CNARecordValue::LendTo(CNARecordValue* pclBorrower) {
    // The same borrower returns before _BeforeChange. A null borrower or this value itself
    // installs none. Otherwise a reference is taken on the borrower.
    if (pclBorrower == m_pclBorrower) return;
    _BeforeChange();
    if (pclBorrower == nullptr || pclBorrower == this) return;
    pclBorrower->AddRef();
    m_pclBorrower = pclBorrower;
}

// With bCopy, only _BeforeChange runs. Otherwise the borrower is dropped without a copy.
void CNARecordValue::EndLending(int bCopy) {
    if (bCopy) {
        _BeforeChange();
        return;
    }
    CNARecordValue* pclBorrower = m_pclBorrower;
    m_pclBorrower = nullptr;
    if (pclBorrower != nullptr) pclBorrower->nRelease();
}

// The borrower is cleared before the copy, which settles this value and reads it again. Its
// reference is released once it holds the copy.
void CNARecordValue::_GiveCopyToBorrower() const {
    CNARecordValue* pclBorrower = m_pclBorrower;
    m_pclBorrower = nullptr;
    // The copy a borrower made of the row at its read, into a value that held another row.
    pclBorrower->PrepareForCopyOf(this);
    pclBorrower->bCopyRecordValue(this, COPY_ALL);
    pclBorrower->nRelease();
}
