// Saved-record slots: keeping a record (found by identity, a released slot reused, or a new one),
// reference counts, release.
#include "native/statement/NARecordCachePosition.h"

#include <cstring>

#include "native/model/NAConvertVariant.h"
#include "native/model/NAVariant.h"

CNARecordCachePosition::CNARecordCachePosition() : m_tabRef(DEFAULT_REF_GROW_STEP, 30) {
    m_nFlags = FLAG_ACTIVE;
}

CNARecordCachePosition::~CNARecordCachePosition() = default;

void CNARecordCachePosition::SetGrowStep(int nRows, int nBytes) {
    CNARecordCache::SetGrowStep(nRows, nBytes);
    if (nRows != 0) m_tabRef.SetPasAgrandissement(nRows);
}

int CNARecordCachePosition::nAjoute(const CNARecordValue*) {
    return -1;
}

void CNARecordCachePosition::Supprime(int) {}

int CNARecordCachePosition::_Insere(const CNARecordValue*, int) {
    return -1;
}

void CNARecordCachePosition::SupprimeTout() {
    m_tabRef.SupprimeTout();
    m_nFirstFree = -1;
    CNARecordCache::SupprimeTout();
}

int CNARecordCachePosition::_nAjoute(const CNARecordValue* pclValue) {
    if (!CTSimpleTable<CNAYFRecord>::s_bReserve(&m_tabRef, 1)) return -1;
    const int n = _nInsereRow(pclValue, nGetNbRecord());
    if (n >= 0) m_tabRef.Ajoute(0);
    return n;
}

bool CNARecordCachePosition::_bSameCompanions(int nSlot, const CNARecordValue* pclValue) const {
    const CNARecordMemo* pclKept = _pclRowMemoNoRef(nSlot);
    const CNARecordMemo* pclOwn = pclValue->pclGetRecordMemoNoRef();
    const int nKept = pclKept != nullptr ? pclKept->nGetNbMemo() : 0;
    const int nOwn = pclOwn != nullptr ? pclOwn->nGetNbMemo() : 0;
    for (int i = 0; i < nKept || i < nOwn; i++) {
        const CNAConvertVariant* pclA = pclKept != nullptr ? pclKept->pclGetMemoValueNoRef(i) : nullptr;
        const CNAConvertVariant* pclB = pclOwn != nullptr ? pclOwn->pclGetMemoValueNoRef(i) : nullptr;
        if (!CNAVariant::g_bEqualsNAVariant(pclA, pclB)) return false;
        size_t nA = 0, nB = 0;
        const char* pszA = pclA != nullptr ? pclA->pszGetServerText(&nA) : nullptr;
        const char* pszB = pclB != nullptr ? pclB->pszGetServerText(&nB) : nullptr;
        if ((pszA == nullptr) != (pszB == nullptr)) return false;
        if (pszA != nullptr && (nA != nB || memcmp(pszA, pszB, nA) != 0)) return false;
    }
    return true;
}

int CNARecordCachePosition::nKeepRecordSave(const CNARecordValue* pclValue) {
    // Two rows alike in every byte of the host's record are still two rows when what goes with
    // them differs: their memos, the server's texts of values finer than the host holds (date-times
    // a few microseconds apart, which the host holds to the millisecond), a keyless row's locator.
    // A slot of the one is not the other's: restored for it, it would continue the browse from the
    // other row, or write it.
    const int nFound = nGetRecordIndice(pclValue);
    if (nFound >= 0 && _bSameCompanions(nFound, pclValue)) return nFound;
    if (m_nFirstFree >= 0) {
        for (int n = m_nFirstFree; n < m_tabRef.nGetNbElement(); n++) {
            if (m_tabRef[n] != 0) continue;
            m_nFirstFree = n;
            return Update(n, pclValue) ? n : -1;
        }
        m_nFirstFree = -1;
    }
    return _nAjoute(pclValue);
}

void CNARecordCachePosition::AddRefRecordSave(int nSlot) {
    if (nSlot >= 0 && nSlot < m_tabRef.nGetNbElement()) m_tabRef[nSlot]++;
}

int CNARecordCachePosition::nReleaseRecordSave(int nSlot) {
    if (nSlot < 0 || nSlot >= m_tabRef.nGetNbElement() || m_tabRef[nSlot] == 0) return 0;
    const int nReste = --m_tabRef[nSlot];
    if (nReste == 0) {
        // A hint of -1 means that no free slot is known, not that every slot lies above it.
        if (m_nFirstFree < 0 || nSlot < m_nFirstFree) m_nFirstFree = nSlot;
        _HashDeleteID(nSlot);
    }
    return nReste;
}

int CNARecordCachePosition::nGetRefRecordSave(int nSlot) const {
    return nSlot >= 0 && nSlot < m_tabRef.nGetNbElement() ? m_tabRef[nSlot] : 0;
}
