// CNARecordValue: one row held on the client: its record image in the host's layout, its memo
// values, its row identity and its state word. The current and original rows of a record layout,
// the rows of the record cache and saved records are all record values; the cache takes them
// apart into its tables and puts them back together on a read.
#pragma once

#include <cstdint>

#include "core/RefTraits.h"
#include "native/model/Interf.h"

class CAny;
class CNAConvertVariant;
class CNAError;
class CNARecordId;
class CNARecordMemo;
class CNAStatement;
class CNAYFRecord;
class INAItemDescription;

// The state word of a row.
enum eNA_RECORDSTATE : uint32_t {
    NA_RECORDSTATE_PRESENT = 0,
    NA_RECORDSTATE_DELETED = 128,
};

class CNARecordValue : public CInterf {
public:
    // What bCopyRecordValue and pclGetClone copy besides the state word, which is always copied.
    enum eCOPYFLAGS : int {
        COPY_NAYFRECORD = 1,
        COPY_MEMO = 2,
        COPY_RECORDID = 4,
        COPY_ALL = -1,
    };

    // Takes a reference on the error object; without one, a new error object from the driver.
    explicit CNARecordValue(CNAError* pclError);
    ~CNARecordValue() override;

    // ---- copies
    // The state word, then by flag the record image, the memo values and the identity; stops at
    // the first failure.
    int bCopyRecordValue(const CNARecordValue* pclSource, int nFlags);
    // A value used before made ready to take a whole copy (COPY_ALL) of pclSource as a new value
    // would: a copy leaves alone the parts the source lacks, so the own ones are dropped first; so
    // are an image of another shape and a memo table whose entries do not pair with the source's.
    void PrepareForCopyOf(const CNARecordValue* pclSource);
    // A new value on the same error object (count 0) filled by bCopyRecordValue; null on failure.
    CNARecordValue* pclGetClone(int nFlags) const;
    // Copied into the image already held when the layouts match, else the image is cloned. A null
    // image leaves the value's own as it is.
    int bCopyNAYFRecord(const CNAYFRecord* pclRecord);
    // When neither side holds a memo value, the own table is freed; otherwise the source is copied
    // into the own table (made when missing).
    int bCopyTabMemoValue(const CNARecordMemo* pclMemo);
    // The own identity copies the other; without one (or of another kind) the value takes a clone
    // of the other built over itself. A null identity leaves the own as it is.
    int bCopyRecordID(const CNARecordId* pclId);

    // ---- sharing
    int bShareRecordID(CNARecordId* pclId);
    // The own table is dropped; a table holding values is held in its place.
    int bShareTabMemoValue(CNARecordMemo* pclMemo);
    // The variant itself becomes memo n (the table made and padded with null entries as needed).
    int bShareMemoValue(int n, CNAConvertVariant* pclVariant);
    // A clone of the variant becomes memo n.
    int bCopyMemoValue(int n, const CNAConvertVariant* pclVariant);

    // ---- lending
    // The value as it stands read by another in place of a copy of its own (a statement's row that
    // its record's original holds as well, the same bytes): before this value first changes, or
    // hands out a part that could be changed through, the other takes a copy of it and the lending
    // ends. The other is held until then.
    void LendTo(CNARecordValue* pclBorrower);
    // The lending ends, the other given its copy first with bCopy, without one when it no longer
    // reads this row.
    void EndLending(int bCopy);
    bool bLentTo(const CNARecordValue* pclBorrower) const {
        return pclBorrower != nullptr && m_pclBorrower == pclBorrower;
    }
    // The lending put aside, without a copy, while the value takes the next row its borrower will
    // read from it as well (bResumeLending): the borrower is not given the row it reads now, and
    // the reference on it passes to the caller. Null when the value is not lent.
    CNARecordValue* pclPauseLending() {
        CNARecordValue* pclBorrower = m_pclBorrower;
        m_pclBorrower = nullptr;
        return pclBorrower;
    }
    // Lent again to the borrower pclPauseLending handed out, its reference taken back; false (the
    // reference left with the caller) when the value is lent to another meanwhile.
    bool bResumeLending(CNARecordValue* pclBorrower) {
        if (m_pclBorrower != nullptr || pclBorrower == nullptr || pclBorrower == this) return false;
        m_pclBorrower = pclBorrower;
        return true;
    }

    // ---- a row taken later
    // The value takes pclRow as bCopyRecordValue(pclRow, COPY_ALL) would, or, when both hold parts
    // of one shape, only notes that it holds row nRow of pclFrom's result, which pclRow holds now
    // and the host may change before anyone reads this value: the first part anyone asks of it (a
    // copy of it or into it included) rebuilds that row from the result first (pclFrom's
    // RebuildPendingRow). pclFrom settles it before its result goes.
    int bTakeRowLater(const CNARecordValue* pclRow, CNAStatement* pclFrom, int nRow);
    bool bPendingOn(const CNAStatement* pclFrom) const { return m_pclPendingFrom == pclFrom; }
    // The row noted rebuilt now, when one is noted.
    void SettlePending() const { _Settle(); }
    // The row noted is no longer this value's to rebuild (its layout changed): it keeps the parts
    // it holds.
    void DropPending() { m_pclPendingFrom = nullptr; }
    // The rebuilt row of a pending value: its image and memo values copied over the own ones, the
    // lending and the row's state word as they stand.
    int bTakeRebuiltRow(const CNARecordValue* pclRow);

    // ---- reading
    CNAConvertVariant* pclGetMemoValueNoRef(int n) const;
    // With a reference added.
    CNAConvertVariant* pclGetMemoValue(int n) const;
    // Memo n's value, or NULL without one; true.
    int bGetMemoValue(CAny* pclValue, int n) const;
    // The item's value in the image when it is defined there, else NULL; true.
    int bGetItemValue(CAny* pclValue, const INAItemDescription* piItem) const;
    // The images are equal (both absent counts as equal); with bWithMemos the memo values too (the
    // same table, or equal variant by variant, a missing one counting as NULL).
    int bEquals(const CNARecordValue* pclOther, int bWithMemos) const;
    // Whether memo n holds the same value in both.
    bool bSameMemo(const CNARecordValue* pclOther, int n) const;

    // ---- parts
    CNAYFRecord* pclGetNAYFRecord() const {
        _BeforeChange();
        return m_pclRecord;
    }
    // The image to read only: a value lent stays lent (nothing can be changed through it).
    const CNAYFRecord* pclReadNAYFRecord() const {
        _Settle();
        return m_pclRecord;
    }
    // Frees the image, and first the identity, which may designate it.
    void FreeNAYFRecord();
    CNARecordMemo* pclGetRecordMemoNoRef() const {
        _BeforeChange();
        return _pclMemoTable();
    }
    CNARecordId* pclGetRecordIdNoRef() const {
        _BeforeChange();
        return m_pclRecordId;
    }
    CNAError* pclGetErrorNoRef() const { return m_pclError; }
    eNA_RECORDSTATE eGetRecordState() const { return m_eState; }
    void SetRecordState(eNA_RECORDSTATE eState) {
        _BeforeChange();
        m_eState = eState;
    }

private:
    // A value lent gives its borrower a copy before it may change (inline: every part handed out).
    void _BeforeChange() const {
        _Settle();
        if (m_pclBorrower != nullptr) _GiveCopyToBorrower();
    }
    // A row noted to be taken later is taken before any part is read (inline: every part).
    void _Settle() const {
        if (m_pclPendingFrom != nullptr) _SettlePending();
    }
    void _SettlePending() const;
    // The parts of both are of one shape: the image and memo table of each its own, the identities
    // over the record bytes, this one's over its own parts. What a whole copy then copies.
    bool _bSameShapeParts(const CNARecordValue* pclSource) const;
    void _GiveCopyToBorrower() const;
    // The memo table as its entries stand for this row, or null: every read of the entries, this
    // value's and a source's or another's it is compared with, asks here, so that what the row's
    // memos are is answered in one place. Writes over the own entries take m_pclMemo or _pclMemo().
    CNARecordMemo* _pclMemoTable() const { return m_pclMemo; }
    // Memo n without ending a lending: the value's own reads.
    CNAConvertVariant* _pclMemoValueNoRef(int n) const;
    void _SetErrorNoMemory() const;
    // An identity over the record bytes follows the image and memo table the value holds.
    void _OnPartsChanged();
    // The identity (over the record bytes) designates the image and memo table the value holds.
    bool _bRecordIdOverOwnParts() const;
    void _FreeRecordMemo();
    // The memo table, made when missing; null when it cannot be made.
    CNARecordMemo* _pclMemo();

    CNAError* m_pclError;
    CNAYFRecord* m_pclRecord = nullptr;
    CNARecordMemo* m_pclMemo = nullptr;
    CNARecordId* m_pclRecordId = nullptr;
    eNA_RECORDSTATE m_eState = NA_RECORDSTATE_PRESENT;
    // The value that reads this one in place of its own copy (held), or null.
    mutable CNARecordValue* m_pclBorrower = nullptr;
    // The statement whose result holds the row this value is to take (bTakeRowLater), or null;
    // the row's number in that result.
    mutable CNAStatement* m_pclPendingFrom = nullptr;
    int m_nPendingRow = -1;
};

template <>
struct CRefTraits<CNARecordValue> {
    static void _AddRef(CNARecordValue* p) { p->AddRef(); }
    static void _Release(CNARecordValue* p) { p->nRelease(); }
};
