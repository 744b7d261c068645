// Record cache: appending, inserting and replacing rows (every allocation made before anything
// changes), reading rows back into record values, finding rows by identity, moves over deleted
// rows, states, memos, and the writes of other statements.
#include "native/statement/NARecordCache.h"

#include <cstring>
#include <new>

#include "core/XMalloc.h"
#include "native/driver/NAError.h"
#include "native/model/NAYFRecord.h"
#include "native/sql/NACommand.h"

namespace {

// Row numbers are kept in the identity hash as its value pointers; pvRow and nRowOf turn a row
// number into such a pointer and back, so nRowOf(pvRow(n)) == n for any row number.
void* pvRow(int n) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}
int nRowOf(void* pv) {
    return static_cast<int>(reinterpret_cast<intptr_t>(pv));
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Identity hash
// ------------------------------------------------------------------------------------------------

bool CNARecordCache::CIdentityHash::bDeleteKey(const void* pKey) {
    // On an empty hash nothing is looked up: no bucket is computed and the key is reported absent.
    if (m_dwNbElement == 0) return false;
    const unsigned int nBucket = m_pfHashVal(pKey) % m_dwNbHash;
    // Chains hold element numbers counted from 1, so 0 ends a chain and element n lives at
    // m_pstElement[n - 1]; keys are compared by address, not by content.
    for (uint32_t n = m_pdwHash[nBucket]; n != 0; n = m_pstElement[n - 1].dwNext) {
        if (m_pstElement[n - 1].pKey != pKey) continue;
        __DeleteFromHash(&m_pstElement[n - 1], nBucket, n - 1);
        // The table shrinks only outside a parse, and only from level 1 up, once fewer elements
        // remain than a quarter of the size listed for the level below.
        if (m_nParseDepth == 0 && m_dwLevel >= 1 && m_dwNbElement < g__ToutPretToutChaud[m_dwLevel - 1] / 4)
            __bReduce();
        return true;
    }
    return false;
}

// Walks every slot of the element array, free ones skipped, and shifts by nDelta each stored row
// number at or after nFrom; for an insertion at row 3, rows 3 and 4 become 4 and 5 while rows 0 to
// 2 stay.
void CNARecordCache::CIdentityHash::Renumber(int nFrom, int nDelta) {
    for (uint32_t s = 0; s < m_dwTailleTableau; s++) {
        _stELEMENT* pst = &m_pstElement[s];
        if (pst->dwPrevious == ELEMENT_LIBRE) continue;
        const int n = nRowOf(pst->pValue);
        if (n >= nFrom) pst->pValue = pvRow(n + nDelta);
    }
}

// ------------------------------------------------------------------------------------------------
// Life
// ------------------------------------------------------------------------------------------------

CNARecordCache::CNARecordCache()
    : m_tabMemo(DEFAULT_MEMO_GROW_STEP, 30), m_tabState(DEFAULT_STATE_GROW_STEP, 30), m_clHash(7) {}

// Frees the memo table, gives back the cache's reference on the template and frees the search
// buffer used to serialize identities.
CNARecordCache::~CNARecordCache() {
    m_tabMemo.SupprimeTout();
    if (m_pclTemplate != nullptr) m_pclTemplate->nRelease();
    XMALLOC_Del(m_pbySearch);
}

// A zero row step leaves the memo table's step as it was, yet both buffer tables are still given
// the pair as passed.
void CNARecordCache::SetGrowStep(int nRows, int nBytes) {
    if (nRows != 0) m_tabMemo.SetPasAgrandissement(nRows);
    m_tabRecord.SetGrowStep(nRows, nBytes);
    m_tabRecordId.SetGrowStep(nRows, nBytes);
}

// Empties every table and the hash (back to the size the constructor gives it) and clears the
// complete flag, so bMustFetch asks for rows past the end again; the template and the installed
// identity kind are kept.
void CNARecordCache::SupprimeTout() {
    m_nFlags &= ~FLAG_COMPLETE;
    m_clHash.DeleteAll(7);
    m_tabRecordId.SupprimeTout();
    m_tabRecord.SupprimeTout();
    m_tabMemo.SupprimeTout();
    m_tabState.SupprimeTout();
    m_nDeleted = 0;
}

// Only a value carrying an error object hears of the failure; otherwise the caller learns of it
// from the return value alone.
void CNARecordCache::_ReportNoMemory(const CNARecordValue* pclValue) const {
    if (pclValue != nullptr && pclValue->pclGetErrorNoRef() != nullptr)
        pclValue->pclGetErrorNoRef()->SetErrorNoMemory();
}

// ------------------------------------------------------------------------------------------------
// New rows
// ------------------------------------------------------------------------------------------------

eNA_RECORDIDTYPE CNARecordCache::_eKindFor(const CNARecordValue* pclValue) const {
    // Once a kind is installed it wins for every later row; before that the value's own identity
    // gives it, or none when the value has no identity.
    if (m_eRecordIdType != NA_RECORDID_NONE) return m_eRecordIdType;
    const CNARecordId* pclId = pclValue != nullptr ? pclValue->pclGetRecordIdNoRef() : nullptr;
    return pclId != nullptr ? pclId->eGetRecordIdType() : NA_RECORDID_NONE;
}

// Gives the value's identity only when its kind matches the one the cache uses, so a row never
// stores an identity of another kind.
const CNARecordId* CNARecordCache::_pclValueId(const CNARecordValue* pclValue) const {
    const CNARecordId* pclId = pclValue->pclGetRecordIdNoRef();
    if (pclId == nullptr || pclId->eGetRecordIdType() != _eKindFor(pclValue)) return nullptr;
    return pclId;
}

// The kind is installed once, by the first row that brings one; a kind other than none here came
// from the value's own identity, so that identity exists and sets up the hash.
void CNARecordCache::_InstallKind(const CNARecordValue* pclValue, eNA_RECORDIDTYPE eKind) {
    if (m_eRecordIdType != NA_RECORDID_NONE || eKind == NA_RECORDID_NONE) return;
    m_eRecordIdType = eKind;
    pclValue->pclGetRecordIdNoRef()->SetHashTableFct_SerializedObject(&m_clHash);
}

// Every reservation that _bPrepareRow and _CommitRow need is made here, before anything changes,
// so a failure leaves the cache as it was.
bool CNARecordCache::_bReserveRow(int n, bool bMemo) {
    const int nMemo = m_tabMemo.nGetNbElement();
    // An insertion below the memo table's end shifts it by one entry; a memo table stored past its
    // end pads it up to the row first.
    const int nMemoRoom = nMemo > n ? 1 : (bMemo ? n + 1 - nMemo : 0);
    // Memo room, worked: with 2 memo entries, inserting at row 1 needs 1 entry (the shift);
    // storing a memo at row 5 needs 5 + 1 - 2 = 4 (three empty entries and the row's own).
    return m_tabRecord.bReserveEntries(1) && m_tabRecordId.bReserveEntries(1) &&
           CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabState, 1) &&
           CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabMemo, nMemoRoom) && m_clHash.bReserve();
}

bool CNARecordCache::_bTakesTemplateFrom(const CNARecordValue* pclValue) const {
    // The template gives values read from the cache their layout: a row that came without an image
    // (its identity alone) gives way to the first one that has it.
    return m_pclTemplate == nullptr ||
           (m_pclTemplate->pclGetNAYFRecord() == nullptr && pclValue->pclGetNAYFRecord() != nullptr);
}

// Fills pst with the row's template, stored record block, memo copy and identity bytes; nothing in
// the tables or hash is touched yet, and any failure undoes what was placed.
bool CNARecordCache::_bPrepareRow(const CNARecordValue* pclValue, stROW* pst) {
    pst->eKind = _eKindFor(pclValue);
    if (_bTakesTemplateFrom(pclValue)) {
        // The clone keeps only the image and the identity, enough to give later reads their
        // layout.
        pst->pclTemplate = pclValue->pclGetClone(CNARecordValue::COPY_NAYFRECORD | CNARecordValue::COPY_RECORDID);
        if (pst->pclTemplate == nullptr) return false;
        pst->pclTemplate->AddRef();
    }
    const CNAYFRecord* pclRecord = pclValue->pclGetNAYFRecord();
    unsigned char* pbyRecord = nullptr;
    uint64_t nRecord = 0;
    if (pclRecord != nullptr) {
        nRecord = CNABufferTable<CNAYFRecord>::s_nGetSize(pclRecord);
        // The record is serialized into a block placed in the record table; the entry describing
        // it is kept in pst until the commit.
        pbyRecord = m_tabRecord.pbyPlace(nRecord, &pst->stRecord);
        if (pbyRecord == nullptr) {
            _AbandonRow(pst);
            return false;
        }
        CNABufferTable<CNAYFRecord>::s_bStore(pclRecord, pbyRecord, nRecord);
    }
    const CNARecordMemo* pclSourceMemo = pclValue->pclGetRecordMemoNoRef();
    // A memo is copied only when the source holds values; the copy carries one reference, given
    // back at the commit or on abandoning.
    if (pclSourceMemo != nullptr && pclSourceMemo->bHoldsValues()) {
        pst->pclMemo = new (std::nothrow) CNARecordMemo;
        if (pst->pclMemo != nullptr) pst->pclMemo->AddRef();
        if (pst->pclMemo == nullptr || !pst->pclMemo->bCopyRecordMemo(pclSourceMemo)) {
            _AbandonRow(pst);
            return false;
        }
    }
    if (pst->eKind == NA_RECORDID_RECORDVALUES) {
        // The row is found by the bytes stored in the block, not by the value's own buffer.
        if (pbyRecord != nullptr) {
            pst->pbyId = m_tabRecordId.pbyPlace(CNARecordId_RecordValues::SERIALIZED_SIZE, &pst->stId);
            if (pst->pbyId == nullptr) {
                _AbandonRow(pst);
                return false;
            }
            // The identity is serialized from the stored record bytes together with the row's memo
            // copy.
            CNARecordId_RecordValues::s_Serialize(pst->pbyId, pbyRecord, nRecord, pst->pclMemo);
        }
    } else if (const CNARecordId* pclId = _pclValueId(pclValue)) {
        const uint64_t nId = CNABufferTable<CNARecordId>::s_nGetSize(pclId);
        pst->pbyId = m_tabRecordId.pbyPlace(nId, &pst->stId);
        // Other kinds store the value's own identity serialized; a failed store abandons the row
        // like a failed placement.
        if (pst->pbyId == nullptr || !CNABufferTable<CNARecordId>::s_bStore(pclId, pst->pbyId, nId)) {
            _AbandonRow(pst);
            return false;
        }
    }
    return true;
}

// Gives back every block placed and every reference taken by a preparation, then resets pst so
// nothing is released twice.
void CNARecordCache::_AbandonRow(stROW* pst) {
    if (pst->pbyId != nullptr) m_tabRecordId.Unplace(pst->stId);
    m_tabRecord.Unplace(pst->stRecord);
    if (pst->pclMemo != nullptr) pst->pclMemo->dwRelease();
    if (pst->pclTemplate != nullptr) pst->pclTemplate->nRelease();
    *pst = stROW();
}

// Writes a prepared row into every table at row n; all room was reserved earlier, so no step here
// needs memory it might not get.
void CNARecordCache::_CommitRow(const CNARecordValue* pclValue, int n, stROW* pst) {
    const bool bAppend = n == nGetNbRecord();
    if (pst->pclTemplate != nullptr) {
        // The template's reference passes from pst to the cache, and the cache's former template
        // is released.
        if (m_pclTemplate != nullptr) m_pclTemplate->nRelease();
        m_pclTemplate = pst->pclTemplate;
    }
    _InstallKind(pclValue, pst->eKind);
    // The rows at or after n are renumbered before the new identity is added, so the new row's own
    // hash entry is not moved to n + 1.
    if (!bAppend) m_clHash.Renumber(n, 1);
    if (bAppend) {
        m_tabRecord.AjouteEntry(pst->stRecord);
        m_tabRecordId.AjouteEntry(pst->stId);
        m_tabState.Ajoute(pclValue->eGetRecordState());
    } else {
        m_tabRecord.InsereEntry(pst->stRecord, n);
        m_tabRecordId.InsereEntry(pst->stId, n);
        m_tabState.Insere(pclValue->eGetRecordState(), n);
    }
    // When the memo table reaches row n, an entry, null if the row has no memo, is inserted to
    // keep memos aligned with rows; otherwise the table grows only when the row has a memo.
    if (m_tabMemo.nGetNbElement() > n)
        m_tabMemo.Insere(pst->pclMemo, n);
    else if (pst->pclMemo != nullptr)
        _SetRowMemo(n, pst->pclMemo);
    if (pst->pbyId != nullptr) m_clHash.bAddElement(pst->pbyId, pvRow(n));
    if (pclValue->eGetRecordState() == NA_RECORDSTATE_DELETED) m_nDeleted++;
    // The reference taken in _bPrepareRow is given back now that the row is stored.
    if (pst->pclMemo != nullptr) pst->pclMemo->dwRelease();
    *pst = stROW();
}

int CNARecordCache::nAjoute(const CNARecordValue* pclValue) {
    return _nAjoute(pclValue);
}

int CNARecordCache::_nAjoute(const CNARecordValue* pclValue) {
    return _nInsereRow(pclValue, nGetNbRecord());
}

int CNARecordCache::_Insere(const CNARecordValue* pclValue, int n) {
    return _nInsereRow(pclValue, n);
}

// Inserts at row n, from 0 to the row count, and returns n, or -1 when out of range or out of
// memory.
int CNARecordCache::_nInsereRow(const CNARecordValue* pclValue, int n) {
    if (n < 0 || n > nGetNbRecord()) return -1;
    const CNARecordMemo* pclMemo = pclValue != nullptr ? pclValue->pclGetRecordMemoNoRef() : nullptr;
    if (!_bReserveRow(n, pclMemo != nullptr && pclMemo->bHoldsValues())) {
        _ReportNoMemory(pclValue);
        return -1;
    }
    // A null value stands for a row that is not known: placeholder entries, no identity, state
    // deleted.
    if (pclValue == nullptr) {
        // An empty row: nothing stored, nothing hashed, and counted as deleted.
        if (n < nGetNbRecord()) m_clHash.Renumber(n, 1);
        m_tabRecord.InsereEntry(CTSimpleTable<CNAYFRecord>::EmptyEntry(), n);
        m_tabRecordId.InsereEntry(CTSimpleTable<CNARecordId>::EmptyEntry(), n);
        m_tabState.Insere(NA_RECORDSTATE_DELETED, n);
        if (m_tabMemo.nGetNbElement() > n) m_tabMemo.Insere(nullptr, n);
        m_nDeleted++;
        return n;
    }
    stROW st;
    if (!_bPrepareRow(pclValue, &st)) {
        _ReportNoMemory(pclValue);
        return -1;
    }
    _CommitRow(pclValue, n, &st);
    return n;
}

// Rows missing below n are filled with empty rows first; with 3 rows, Insere(v, 5) adds empty rows
// 3 and 4 and then appends v at 5. Padding rows already added stay if a later step fails.
int CNARecordCache::Insere(const CNARecordValue* pclValue, int n) {
    if (n < 0) return -1;
    while (nGetNbRecord() < n)
        if (nAjoute(nullptr) < 0) return -1;
    if (n == nGetNbRecord()) return nAjoute(pclValue);
    return _Insere(pclValue, n);
}

// ------------------------------------------------------------------------------------------------
// Replacing a row
// ------------------------------------------------------------------------------------------------

int CNARecordCache::Update(int n, const CNARecordValue* pclValue) {
    // Returns 1 once row n is replaced, 0 when n is out of range or memory runs short.
    if (n < 0 || n >= nGetNbRecord()) return 0;
    // A null value empties the row and marks it deleted, but leaves its memo in place.
    if (pclValue == nullptr) {
        _HashDeleteID(n);
        m_tabRecord.SetEntry(CTSimpleTable<CNAYFRecord>::EmptyEntry(), n);
        m_tabRecordId.SetEntry(CTSimpleTable<CNARecordId>::EmptyEntry(), n);
        SetRecordState(n, NA_RECORDSTATE_DELETED);
        return 1;
    }
    const CNARecordMemo* pclSourceMemo = pclValue->pclGetRecordMemoNoRef();
    const bool bNewMemo = pclSourceMemo != nullptr && pclSourceMemo->bHoldsValues();
    const int nMemoRoom = bNewMemo ? n + 1 - m_tabMemo.nGetNbElement() : 0;
    // The hash's room and the memo table's padding are reserved before any preparation.
    if (!m_clHash.bReserve() || !CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabMemo, nMemoRoom)) {
        _ReportNoMemory(pclValue);
        return 0;
    }
    // Everything the new row needs is obtained first; nothing can fail once it is written.
    stROW st;
    stREPLACEMENT stPlace;
    st.eKind = _eKindFor(pclValue);
    if (!_bPrepareReplacement(n, pclValue, bNewMemo, &st, &stPlace)) return 0;
    _CommitReplacement(n, pclValue, &st, stPlace);
    return 1;
}

// Obtains the template clone, the record's room, the memo copy and the identity's room; on any
// failure the blocks and references taken are given back and the error is reported.
bool CNARecordCache::_bPrepareReplacement(int n, const CNARecordValue* pclValue, bool bNewMemo, stROW* pst,
                                          stREPLACEMENT* pstPlace) {
    if (_bTakesTemplateFrom(pclValue)) {
        pst->pclTemplate = pclValue->pclGetClone(CNARecordValue::COPY_NAYFRECORD | CNARecordValue::COPY_RECORDID);
        if (pst->pclTemplate == nullptr) return false;
        pst->pclTemplate->AddRef();
    }
    pstPlace->pclRecord = pclValue->pclGetNAYFRecord();
    pstPlace->bNewMemo = bNewMemo;
    if (!_bPlaceRecordOver(n, pst, pstPlace) || !_bCopyNewMemo(pclValue, pst, pstPlace) ||
        !_bPlaceIdOver(n, pclValue, pst, pstPlace)) {
        _AbandonRow(pst);
        _ReportNoMemory(pclValue);
        return false;
    }
    return true;
}

// Worked example: a stored 40-byte record takes a 32-byte one in place, its length set to 32 at
// the commit; a 48-byte one goes to a new block.
bool CNARecordCache::_bPlaceRecordOver(int n, stROW* pst, stREPLACEMENT* pstPlace) {
    // A new element longer than the stored one cannot be written over it: it goes to a block of
    // its own and the entry follows it.
    if (pstPlace->pclRecord == nullptr) return true;
    pstPlace->nRecord = CNABufferTable<CNAYFRecord>::s_nGetSize(pstPlace->pclRecord);
    unsigned char* pbyOld = m_tabRecord.pbyGetElement(n, &pstPlace->nOldRecord);
    if (pbyOld != nullptr && pstPlace->nRecord <= pstPlace->nOldRecord) {
        pstPlace->pbyRecord = pbyOld;
        pstPlace->bRecordInPlace = true;
        return true;
    }
    pstPlace->pbyRecord = m_tabRecord.pbyPlace(pstPlace->nRecord, &pst->stRecord);
    return pstPlace->pbyRecord != nullptr;
}

bool CNARecordCache::_bCopyNewMemo(const CNARecordValue* pclValue, stROW* pst, stREPLACEMENT* pstPlace) {
    if (!pstPlace->bNewMemo) return true;
    pst->pclMemo = new (std::nothrow) CNARecordMemo;
    if (pst->pclMemo != nullptr) pst->pclMemo->AddRef();
    return pst->pclMemo != nullptr && pst->pclMemo->bCopyRecordMemo(pclValue->pclGetRecordMemoNoRef());
}

// pstPlace->nId stays 0 when the row will have no identity: a record-values kind without record
// bytes, or a value whose identity is missing or of another kind.
bool CNARecordCache::_bPlaceIdOver(int n, const CNARecordValue* pclValue, stROW* pst, stREPLACEMENT* pstPlace) {
    // The new identity's room; written over the stored one, a failure halfway would leave the row
    // with a broken identity, so nothing is written before everything is obtained.
    const eNA_RECORDIDTYPE eKind = pst->eKind;
    pstPlace->pclId = eKind == NA_RECORDID_RECORDVALUES ? nullptr : _pclValueId(pclValue);
    if (eKind == NA_RECORDID_RECORDVALUES && pstPlace->pbyRecord != nullptr)
        pstPlace->nId = CNARecordId_RecordValues::SERIALIZED_SIZE;
    else if (pstPlace->pclId != nullptr)
        pstPlace->nId = CNABufferTable<CNARecordId>::s_nGetSize(pstPlace->pclId);
    if (pstPlace->nId == 0) return true;
    // A row id is serialized aside; an identity over the record bytes is written once they are
    // stored, since its hash is theirs.
    const uint64_t nId = pstPlace->nId;
    // A row id is serialized into the search buffer now, so that the commit only copies bytes.
    if (pstPlace->pclId != nullptr &&
        !(_bGrowSearchBuffer(nId) && CNABufferTable<CNARecordId>::s_bStore(pstPlace->pclId, m_pbySearch, nId)))
        return false;
    uint64_t nOldId = 0;
    unsigned char* pbyOldId = m_tabRecordId.pbyGetElement(n, &nOldId);
    // An identity no longer than the stored one is written over it; a longer one gets a new block,
    // recorded in pst so abandoning frees it.
    if (pbyOldId != nullptr && nId <= nOldId) {
        pstPlace->pbyId = pbyOldId;
        pstPlace->bIdInPlace = true;
        return true;
    }
    pstPlace->pbyId = m_tabRecordId.pbyPlace(nId, &pst->stId);
    pst->pbyId = pstPlace->pbyId;
    return pstPlace->pbyId != nullptr;
}

// Writes what _bPrepareReplacement obtained; nothing here can fail.
void CNARecordCache::_CommitReplacement(int n, const CNARecordValue* pclValue, stROW* pst,
                                        const stREPLACEMENT& stPlace) {
    // A record-values identity includes the row's memo: the new copy when one was made, otherwise
    // the memo the row already has.
    CNARecordMemo* pclRowMemo = stPlace.bNewMemo ? pst->pclMemo : _pclRowMemoNoRef(n);
    // The old identity leaves the hash before its bytes (which give its bucket) are overwritten.
    _HashDeleteID(n);
    // As with a new row, the template's reference passes to the cache and pst is cleared of it.
    if (pst->pclTemplate != nullptr) {
        if (m_pclTemplate != nullptr) m_pclTemplate->nRelease();
        m_pclTemplate = pst->pclTemplate;
        pst->pclTemplate = nullptr;
    }
    _InstallKind(pclValue, pst->eKind);
    if (stPlace.pclRecord != nullptr) {
        CNABufferTable<CNAYFRecord>::s_bStore(stPlace.pclRecord, stPlace.pbyRecord, stPlace.nRecord);
        // A record written in place keeps its block, and only its length changes when the new one
        // is shorter.
        if (stPlace.bRecordInPlace) {
            if (stPlace.nRecord != stPlace.nOldRecord)
                CTSimpleTable<CNAYFRecord>::SetLength(m_tabRecord.GetEntry(n), stPlace.nRecord);
        } else {
            m_tabRecord.SetEntry(pst->stRecord, n);
        }
    } else {
        // A value without an image leaves the row with an empty record entry.
        m_tabRecord.SetEntry(CTSimpleTable<CNAYFRecord>::EmptyEntry(), n);
    }
    if (stPlace.bNewMemo) _SetRowMemo(n, pst->pclMemo);
    if (stPlace.pbyId != nullptr) {
        // A row id is copied from the search buffer; a record-values identity is serialized over
        // the record bytes just written.
        if (stPlace.pclId != nullptr)
            memcpy(stPlace.pbyId, m_pbySearch, stPlace.nId);
        else
            CNARecordId_RecordValues::s_Serialize(stPlace.pbyId, stPlace.pbyRecord, stPlace.nRecord, pclRowMemo);
        if (stPlace.bIdInPlace) {
            CTSimpleTable<CNARecordId>::SetLength(m_tabRecordId.GetEntry(n), stPlace.nId);
        } else {
            m_tabRecordId.SetEntry(pst->stId, n);
        }
        // The row is hashed again at its own number, after its new identity bytes are in place.
        m_clHash.bAddElement(stPlace.pbyId, pvRow(n));
    } else {
        m_tabRecordId.SetEntry(CTSimpleTable<CNARecordId>::EmptyEntry(), n);
    }
    // The state goes through SetRecordState, so the deleted count follows a row that leaves or
    // enters the deleted state.
    SetRecordState(n, pclValue->eGetRecordState());
    if (pst->pclMemo != nullptr) pst->pclMemo->dwRelease();
}

// ------------------------------------------------------------------------------------------------
// Reading and finding
// ------------------------------------------------------------------------------------------------

int CNARecordCache::bGetAt(CNARecordValue* pclValue, int n) {
    // Returns 1 once row n's record, identity and memos are loaded into pclValue, 0 otherwise.
    if (pclValue == nullptr || n < 0 || n >= nGetNbRecord()) return 0;
    // A value without an image takes the template's image and identity, so it gets the cache's
    // layout first.
    if (pclValue->pclGetNAYFRecord() == nullptr) {
        if (m_pclTemplate == nullptr) return 0;
        if (!pclValue->bCopyRecordValue(m_pclTemplate, CNARecordValue::COPY_NAYFRECORD | CNARecordValue::COPY_RECORDID))
            return 0;
    }
    // (A template made from a row without an image leaves the value without one.)
    if (pclValue->pclGetNAYFRecord() == nullptr || !m_tabRecord.bLoad(n, pclValue->pclGetNAYFRecord())) return 0;
    // An identity over the record bytes already designates the value's own buffer.
    if (m_eRecordIdType != NA_RECORDID_NONE && m_eRecordIdType != NA_RECORDID_RECORDVALUES) {
        // The value must carry an identity of the cache's kind, for the stored bytes are loaded
        // into it.
        CNARecordId* pclId = pclValue->pclGetRecordIdNoRef();
        if (pclId == nullptr || pclId->eGetRecordIdType() != m_eRecordIdType || !m_tabRecordId.bLoad(n, pclId))
            return 0;
    }
    // A row without memos gives the value none, as an empty memo table would.
    return pclValue->bCopyTabMemoValue(_pclRowMemoNoRef(n));
}

// Finds the row by identity through the hash, then reads it as bGetAt by row does; 0 when the
// identity is not cached.
int CNARecordCache::bGetAt(CNARecordValue* pclValue, const CNARecordId* pclId) {
    const int n = nGetRecordIndice(pclId);
    return n >= 0 && bGetAt(pclValue, n);
}

// The search buffer only grows; when the resize fails the member keeps its former buffer and size.
bool CNARecordCache::_bGrowSearchBuffer(unsigned long nSize) {
    if (nSize <= m_nSearchSize) return true;
    auto* pby = static_cast<unsigned char*>(XMALLOC_pResize(m_pbySearch, nSize));
    if (pby == nullptr) return false;
    m_pbySearch = pby;
    m_nSearchSize = nSize;
    return true;
}

// Returns the row number stored with the identity, or -1 when no kind is installed, the kinds
// differ, serializing fails or the identity is not cached.
int CNARecordCache::nGetRecordIndice(const CNARecordId* pclId) {
    if (pclId == nullptr || m_eRecordIdType == NA_RECORDID_NONE || pclId->eGetRecordIdType() != m_eRecordIdType)
        return -1;
    const unsigned long nSize = pclId->nGetSerializedSize();
    // The identity is serialized into the search buffer so it is looked up by the same bytes the
    // rows were hashed with.
    if (!_bGrowSearchBuffer(nSize) || !pclId->Serialize(m_pbySearch, nSize)) return -1;
    void* pvValue = nullptr;
    if (!m_clHash.bGetElement(m_pbySearch, &pvValue, nullptr)) return -1;
    return nRowOf(pvValue);
}

int CNARecordCache::nGetRecordIndice(const CNARecordValue* pclValue) {
    return pclValue != nullptr ? nGetRecordIndice(pclValue->pclGetRecordIdNoRef()) : -1;
}

// Removes row n's identity from the hash; rows with no stored identity, or a cache with no kind,
// leave it untouched.
void CNARecordCache::_HashDeleteID(int n) {
    if (m_eRecordIdType == NA_RECORDID_NONE) return;
    const unsigned char* pbyId = m_tabRecordId.pbyGetElement(n, nullptr);
    if (pbyId != nullptr) m_clHash.bDeleteKey(pbyId);
}

// ------------------------------------------------------------------------------------------------
// Moves and presence
// ------------------------------------------------------------------------------------------------

long CNARecordCache::nGetPosition(long nPosition, eNA_PARSEDIRECTION eDirection, long nCount) const {
    // Gives the row a move reaches, or -1 before the start; only cached rows can be skipped as
    // deleted.
    const long nRows = nGetNbRecord();
    long nStart = nPosition;
    // FIRST starts just before row 0 and LAST just past the last cached row, so moving by nCount
    // from there reaches the rows at either end.
    if (eDirection == NA_PARSE_FIRST) nStart = -1;
    if (eDirection == NA_PARSE_LAST) nStart = nRows;
    // CURRENT does not move: a negative position gives -1.
    if (eDirection == NA_PARSE_CURRENT) return nPosition < 0 ? -1 : nPosition;
    if (eDirection == NA_PARSE_PREVIOUS || eDirection == NA_PARSE_LAST) {
        // With no deleted rows a move is plain arithmetic; LAST with 10 rows and a count of 1
        // gives 10 - 1 = 9.
        if (m_nDeleted == 0) return nStart - nCount < 0 ? -1 : nStart - nCount;
        if (nStart < 0) return -1;
        if (nCount < 1) return nStart;
        // Only rows still present count; rows past the cached ones are not known to be deleted.
        for (long n = nStart - 1, nReste = nCount; n >= 0; n--)
            if ((n >= nRows || !_bRecordDeleted(static_cast<int>(n))) && --nReste == 0) return n;
        return -1;
    }
    // Forward: FIRST with a count of 1 gives -1 + 1 = 0; a count of 0 or less is applied without
    // skipping.
    if (m_nDeleted == 0 || nCount <= 0) return nStart + nCount < 0 ? -1 : nStart + nCount;
    // Rows not cached yet count: the server will give them.
    long n = nStart;
    // Each step counts a row unless it is cached and deleted; with rows 0 to 4 and row 1 deleted,
    // two steps from 0 pass over 1 and end at 3.
    for (long nReste = nCount; nReste > 0;) {
        n++;
        if (n >= nRows || !_bRecordDeleted(static_cast<int>(n))) nReste--;
    }
    return n < 0 ? -1 : n;
}

// An inactive cache always fetches; a row past the end is fetched unless the cache is complete,
// and a cached row only when its record entry is empty.
int CNARecordCache::bMustFetch(long n) const {
    if (!bIsActive()) return 1;
    if (n < 0) return 0;
    if (n >= nGetNbRecord()) return bIsComplete() ? 0 : 1;
    return m_tabRecord.GetEntry(static_cast<int>(n)).nOffset == CTSimpleTable<CNAYFRecord>::NO_ELEMENT ? 1 : 0;
}

// A row counts as cached only when it has a stored record, so empty padding rows are not.
int CNARecordCache::bRecordInCache(long n) const {
    return n >= 0 && n < nGetNbRecord() &&
           m_tabRecord.GetEntry(static_cast<int>(n)).nOffset != CTSimpleTable<CNAYFRecord>::NO_ELEMENT;
}

// True only when the memo table reaches row n and holds a memo there.
int CNARecordCache::bMemoInCache(long n) const {
    return n >= 0 && n < m_tabMemo.nGetNbElement() && m_tabMemo[static_cast<int>(n)] != nullptr;
}

// ------------------------------------------------------------------------------------------------
// States
// ------------------------------------------------------------------------------------------------

eNA_RECORDSTATE CNARecordCache::eGetRecordState(int n) const {
    // A row without a state entry reads as present.
    if (n < 0 || n >= m_tabState.nGetNbElement()) return NA_RECORDSTATE_PRESENT;
    return m_tabState[n];
}

// Keeps m_nDeleted equal to the number of rows in the deleted state; setting a row to the state it
// has changes nothing.
void CNARecordCache::SetRecordState(int n, eNA_RECORDSTATE eState) {
    if (n < 0 || n >= m_tabState.nGetNbElement()) return;
    const eNA_RECORDSTATE eOld = m_tabState[n];
    if (eOld != NA_RECORDSTATE_DELETED && eState == NA_RECORDSTATE_DELETED) m_nDeleted++;
    if (eOld == NA_RECORDSTATE_DELETED && eState != NA_RECORDSTATE_DELETED) m_nDeleted--;
    m_tabState[n] = eState;
}

// Tests the deleted bit, so a state combining it with other bits also counts as deleted.
int CNARecordCache::_bRecordDeleted(int n) const {
    return n >= 0 && n < m_tabState.nGetNbElement() && (m_tabState[n] & NA_RECORDSTATE_DELETED) != 0;
}

// ------------------------------------------------------------------------------------------------
// Removal
// ------------------------------------------------------------------------------------------------

void CNARecordCache::Supprime(int n) {
    // Takes row n out of every table; the rows after it move up by one.
    if (n < 0 || n >= nGetNbRecord()) return;
    // The hash keeps numbering the rows as the tables do.
    _HashDeleteID(n);
    // Rows after n are renumbered down by one in the hash, as the tables shift them.
    m_clHash.Renumber(n + 1, -1);
    m_tabRecord.SupprimeEntry(n);
    m_tabRecordId.SupprimeEntry(n);
    if (n < m_tabMemo.nGetNbElement()) m_tabMemo.Supprime(n);
    if (m_tabState[n] == NA_RECORDSTATE_DELETED) m_nDeleted--;
    m_tabState.Supprime(n, 1);
}

// ------------------------------------------------------------------------------------------------
// Comparison
// ------------------------------------------------------------------------------------------------

int CNARecordCache::bEquals(int n, const CNARecordValue* pclValue, int bWithMemos) {
    // Row n is read into the template itself, which afterwards holds that row's values.
    if (m_pclTemplate == nullptr || !bGetAt(m_pclTemplate, n)) return 0;
    return m_pclTemplate->bEquals(pclValue, bWithMemos);
}

// Row n is cloned, row m is then read into the template, and the two are compared; 0 when either
// read or the clone fails.
int CNARecordCache::bEquals(int n, int m, int bWithMemos) {
    if (m_pclTemplate == nullptr || !bGetAt(m_pclTemplate, n)) return 0;
    CNARecordValue* pclRow = m_pclTemplate->pclGetClone(CNARecordValue::COPY_ALL);
    if (pclRow == nullptr) return 0;
    pclRow->AddRef();
    const int bEgal = bGetAt(m_pclTemplate, m) && pclRow->bEquals(m_pclTemplate, bWithMemos);
    pclRow->nRelease();
    return bEgal;
}

// ------------------------------------------------------------------------------------------------
// Memos
// ------------------------------------------------------------------------------------------------

CNARecordMemo* CNARecordCache::_pclRowMemoNoRef(int n) const {
    // Row n's memo without a reference taken; null for rows the memo table does not reach.
    return n >= 0 && n < m_tabMemo.nGetNbElement() ? m_tabMemo[n] : nullptr;
}

// Pads the memo table with nulls up to row n, then sets or appends row n's memo.
void CNARecordCache::_SetRowMemo(int n, CNARecordMemo* pclMemo) {
    while (m_tabMemo.nGetNbElement() < n) m_tabMemo.Ajoute(nullptr);
    if (n < m_tabMemo.nGetNbElement())
        m_tabMemo.SetAt(pclMemo, n);
    else
        m_tabMemo.Ajoute(pclMemo);
}

// Gives row n's memo, creating one when the row has none, with a reference added for the caller;
// null only on a negative row or a failed allocation.
CNARecordMemo* CNARecordCache::_pclGetRecordMemo(int n) {
    if (n < 0) return nullptr;
    CNARecordMemo* pclMemo = _pclRowMemoNoRef(n);
    if (pclMemo == nullptr) {
        const int nRoom = n + 1 - m_tabMemo.nGetNbElement();
        pclMemo = new (std::nothrow) CNARecordMemo;
        if (pclMemo == nullptr) return nullptr;
        if (!CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabMemo, nRoom)) {
            delete pclMemo;
            return nullptr;
        }
        _SetRowMemo(n, pclMemo);
    }
    pclMemo->AddRef();
    return pclMemo;
}

// Gives row n a new memo: inserted at n, shifting later memos, when the table reaches n; set after
// padding otherwise; the caller gets a reference.
CNARecordMemo* CNARecordCache::pclInsertRecordMemo(int n) {
    if (n < 0) return nullptr;
    const int nMemo = m_tabMemo.nGetNbElement();
    auto* pclMemo = new (std::nothrow) CNARecordMemo;
    if (pclMemo == nullptr) return nullptr;
    if (!CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabMemo, nMemo > n ? 1 : n + 1 - nMemo)) {
        delete pclMemo;
        return nullptr;
    }
    if (nMemo > n)
        m_tabMemo.Insere(pclMemo, n);
    else
        _SetRowMemo(n, pclMemo);
    pclMemo->AddRef();
    return pclMemo;
}

// Copies row n's memo into pclMemo only when pclMemo holds values and the row has a memo;
// otherwise pclMemo is left as it is.
void CNARecordCache::RestaureMemo(int n, CNARecordMemo* pclMemo) {
    const CNARecordMemo* pclRowMemo = _pclRowMemoNoRef(n);
    if (pclMemo != nullptr && pclMemo->bHoldsValues() && pclRowMemo != nullptr) pclMemo->bCopyRecordMemo(pclRowMemo);
}

// ------------------------------------------------------------------------------------------------
// Writes of other statements
// ------------------------------------------------------------------------------------------------

int CNARecordCache::nOnNotifyOperation(eNAQUERYTYPE eQueryType, const CNARecordValue* pclNew,
                                       const CNARecordValue* pclOld, unsigned, int bAtFront) {
    // An insert made by another statement goes to the front, returning 0, or is appended,
    // returning its row; -1 when it fails.
    if (eQueryType == NAQUERYTYPE_INSERT) {
        if (bAtFront) return Insere(pclNew, 0) < 0 ? -1 : 0;
        return nAjoute(pclNew);
    }
    // Updates and deletes find the row by the old value's identity; any other query type, or an
    // old value not cached, gives -1.
    if (eQueryType != NAQUERYTYPE_UPDATE && eQueryType != NAQUERYTYPE_DELETE) return -1;
    const int n = nGetRecordIndice(pclOld);
    if (n < 0) return -1;
    if (eQueryType == NAQUERYTYPE_UPDATE) {
        Update(n, pclNew);
    } else if (!_bRecordDeleted(n)) {
        SetRecordState(n, NA_RECORDSTATE_DELETED);
    }
    return n;
}
