// Column index base: the reads of cached and original values both kinds of index share, and the
// comparison of memo values by their bytes.
#include "native/statement/IndexItem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NARecord.h"
#include "native/model/NAUserSearch.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordValue.h"
#include "variant/Any.h"

// Only the five pointers are stored here; m_pclRow keeps its null default until the first row load
// makes it.
CIndexItem::CIndexItem(CNAError* pclError, CNAStatement* pclStatement, CNARecordCache* pclCache, CNAColumn* pclColumn,
                       const CNAUserSearch* pclUserSearch)
    : m_pclError(pclError),
      m_pclCache(pclCache),
      m_pclColumn(pclColumn),
      m_pclStatement(pclStatement),
      m_pclUserSearch(pclUserSearch) {}

CIndexItem::~CIndexItem() {
    // The record value made by _pclLoadRow carries the single reference taken there with AddRef.
    // An index that never loaded a row has nothing to release.
    if (m_pclRow != nullptr) m_pclRow->nRelease();
}

unsigned short CIndexItem::_eGetTypeVQ() const {
    return m_pclColumn->eGetVQType();
}

void CIndexItem::_SetErrorNoMemory() const {
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
}

const CAny* CIndexItem::_pclGetSearchValue() const {
    if (m_pclUserSearch == nullptr) return nullptr;
    const CAny* pclValue = m_pclUserSearch->pclGetValue();
    // A search whose value has the empty type counts as no search, so first and last moves then
    // start from the ends of the index.
    return pclValue->nGetTypeCode() != VQTYPE_VIDE ? pclValue : nullptr;
}

CNARecordValue* CIndexItem::_pclLoadRow(int nRow) {
    // The record value is made once and filled again by every later load, so each read of a row
    // replaces the previous row in it.
    if (m_pclRow == nullptr) {
        m_pclRow = new (std::nothrow) CNARecordValue(m_pclError);
        if (m_pclRow == nullptr) {
            _SetErrorNoMemory();
            return nullptr;
        }
        m_pclRow->AddRef();
    }
    // A row the cache cannot give back yields null, but the record value is kept for the next
    // call.
    return m_pclCache->bGetAt(m_pclRow, nRow) ? m_pclRow : nullptr;
}

int CIndexItem::_bGetRecordValue(CAny* pclValue, int nRow) {
    const CNARecordValue* pclRow = _pclLoadRow(nRow);
    // A row that cannot be loaded gives false without asking the column for its memo position.
    return pclRow != nullptr && pclRow->bGetMemoValue(pclValue, m_pclColumn->nGetMemoIndice());
}

int CIndexItem::_bGetRecordItemValue(CAny* pclValue, int nRow) {
    const CNARecordValue* pclRow = _pclLoadRow(nRow);
    return pclRow != nullptr && pclRow->bGetItemValue(pclValue, m_pclColumn->piGetItemNoRef());
}

int CIndexItem::_bGetOriginalValue(CAny* pclValue) {
    if (!m_pclColumn->bIsMemo()) return m_pclColumn->bGetOriginalValue(pclValue, 0);
    // A memo's value is not in the record image but among the row's memo values.
    const CNARecord* pclRecord = m_pclColumn->pclGetRecordNoRef();
    const CNARecordValue* pclOriginal = pclRecord != nullptr ? pclRecord->pclGetOriginalRecordValueNoRef() : nullptr;
    return pclOriginal != nullptr && pclOriginal->bGetMemoValue(pclValue, m_pclColumn->nGetMemoIndice());
}

int CIndexItem::_bGetDataAdr(const void** ppData, unsigned long* pnSize, const CAny* pclValue) {
    *ppData = nullptr;
    *pnSize = 0;
    // Every path returns 1, so callers tell an empty value only by the null address and the zero
    // size.
    if (pclValue == nullptr || pclValue->bIsNull() || pclValue->nGetTypeCode() == VQTYPE_VIDE) return 1;
    void* p = nullptr;
    unsigned long n = 0;
    // A value whose data address cannot be had, or whose useful size is 0, counts as empty as
    // well.
    if (pclValue->pclGetValeur()->nGetDataAdr(&p) != VQERR_OK || p == nullptr) return 1;
    pclValue->pclGetValeur()->nGetUtilDataSize(&n);
    if (n == 0) return 1;
    *ppData = p;
    *pnSize = n;
    return 1;
}

int CIndexItem::_bCompareValues(int* pnResult, int nRow, const void* pData, unsigned long nSize) {
    CAny clRow;
    if (!_bGetRecordValue(&clRow, nRow)) return 0;
    const void* pRow;
    unsigned long nRowSize;
    _bGetDataAdr(&pRow, &nRowSize, &clRow);
    // For example, an empty row against the bytes "ab" gives -1, "ab" against nothing gives 1, and
    // two empty values give 0.
    const bool bRowEmpty = pRow == nullptr, bSearchedEmpty = pData == nullptr || nSize == 0;
    if (bRowEmpty || bSearchedEmpty) {
        *pnResult = bRowEmpty == bSearchedEmpty ? 0 : (bRowEmpty ? -1 : 1);
        return 1;
    }
    // For example, row bytes "abc" against "ab": memcmp over 2 bytes finds them equal, then 3 > 2
    // gives 1.
    const int n = memcmp(pRow, pData, std::min(nRowSize, nSize));
    if (n != 0)
        *pnResult = n < 0 ? -1 : 1;
    else
        *pnResult = nRowSize == nSize ? 0 : (nRowSize < nSize ? -1 : 1);
    return 1;
}
