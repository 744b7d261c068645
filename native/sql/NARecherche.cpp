// CNARecherche: setting a search, browsing on past the equal records, writing the WHERE condition,
// the parameters written, comparing and copying searches, and the extreme values of the types.
#include "native/sql/NARecherche.h"

#include <initializer_list>
#include <new>
#include <optional>

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/NAFilter.h"
#include "variant/DateTime.h"
#include "variant/Duree.h"
#include "variant/Money.h"
#include "variant/VQCalc.h"

namespace {

// An item that is unique and never NULL: a primary key, or a unique key that refuses NULL (asked of
// descriptions of version 9 and later; older ones only know automatic identifiers as such).
bool _bItemUniqueNotNull(INAItemDescription* piItem) {
    if (piItem == nullptr) return false;
    if (piItem->bPrimary()) return true;
    if (!piItem->bUnique()) return false;
    if (piItem->nGetVersion() >= 9) return piItem->vbConstraintNullAllowed() == 0;
    return g_bIsIdAuto(piItem->eNAGetItemType());
}

// Two values equal for the host (both empty or both NULL count as equal).
bool _bSameValue(const CAny& a, const CAny& b) {
    const bool bEmptyA = a.nGetTypeCode() == VQTYPE_VIDE, bEmptyB = b.nGetTypeCode() == VQTYPE_VIDE;
    if (bEmptyA || bEmptyB) return bEmptyA && bEmptyB;
    if (a.bIsNull() || b.bIsNull()) return a.bIsNull() && b.bIsNull();
    int n = 0;
    return nEgalite(a, b, &n, 0) <= VQERR_DERNIER_SUCCES_HOTE && n != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------- life

bool CNARecherche::s_bRenewOnRecord = true;
std::atomic<uint64_t> CNARecherche::s_nRenewedOnRecord{0};

CNARecherche::CNARecherche(CNAError* pclError, CNAConnectionDescription* pclConnection)
    : m_pclError(pclError), m_tabParameters(1, 30), m_pclConnection(pclConnection) {
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
    _TreesChanged();
}

CNARecherche::~CNARecherche() {
    _ReleaseExpressions();
    _SetFetchItem(nullptr);
    m_tabParameters.SupprimeTout();
    if (m_pclError != nullptr) m_pclError->nRelease();
    if (m_pclConnection != nullptr) m_pclConnection->nRelease();
}

void CNARecherche::_TreesChanged() {
    // One count for every search of the process: a search made where another was let go never
    // takes a number that one held.
    static std::atomic<uint64_t> s_nGenerations{0};
    m_nTreesGeneration = s_nGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
    m_bRenewedInPlace = false;
    m_stBuilt.bValid = false;
}

void CNARecherche::_StartOnEqualPart(eNA_PARSEDIRECTION eDirection) {
    m_eDirection = eDirection;
    m_eState = STATE_EQUAL;
    m_bFound = 0;
    if (m_pclCurrent != m_pclEqual) {
        m_pclEqual->AddRef();
        if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
        m_pclCurrent = m_pclEqual;
    }
}

void CNARecherche::_ReleaseExpressions() {
    _TreesChanged();
    m_bValueBound = false;
    for (CNAExpression** ppcl : {&m_pclEqual, &m_pclGreater, &m_pclLess, &m_pclCurrent}) {
        if (*ppcl != nullptr) (*ppcl)->nRelease();
        *ppcl = nullptr;
    }
    _SetFirstOfPast(nullptr, NAOP_EMPTY, nullptr);
    _SetBounds(nullptr, nullptr, nullptr);
}

void CNARecherche::_SetBounds(CNAColumn* pclColumn, CNAConvertVariant* pclLow, CNAConvertVariant* pclHigh) {
    for (CNAConvertVariant* pcl : {pclLow, pclHigh})
        if (pcl != nullptr) pcl->AddRef();
    for (CNAConvertVariant* pcl : {m_pclBoundLow, m_pclBoundHigh})
        if (pcl != nullptr) pcl->nRelease();
    m_pclBoundLow = pclLow;
    m_pclBoundHigh = pclHigh;
    m_pclBoundColumn = pclLow != nullptr && pclHigh != nullptr ? pclColumn : nullptr;
}

void CNARecherche::_SetFirstOfPast(const wchar_t* pszColumn, eNAOperator eOp, CNAConvertVariant* pclValue) {
    if (pclValue != nullptr) pclValue->AddRef();
    if (m_pclFirstOfPast != nullptr) m_pclFirstOfPast->nRelease();
    m_pclFirstOfPast = pclValue;
    m_eFirstOfPast = pclValue != nullptr ? eOp : NAOP_EMPTY;
    if (pclValue != nullptr)
        m_clFirstOfPast.Set(pszColumn);
    else
        m_clFirstOfPast.Vide();
}

void CNARecherche::_SetFetchItem(INAItemDescription* piItem) {
    if (piItem != nullptr) piItem->ExternalAddRef();
    if (m_piFetchItem != nullptr) m_piFetchItem->nExternalRelease();
    m_piFetchItem = piItem;
}

void CNARecherche::__Init() {
    _ReleaseExpressions();
    _SetFetchItem(nullptr);
    m_tabParameters.SupprimeTout();
    m_clValue = CAny();
    m_eState = STATE_INACTIVE;
    m_eDirection = NA_PARSE_CURRENT;
    m_bFound = 0;
    m_dwFlags = 0;
}

CNAExpression* CNARecherche::pclAllocExpression() {
    return new (std::nothrow) CNAExpression(m_pclError);
}

CNARecherche* CNARecherche::_pclAllocRecherche() const {
    return new (std::nothrow) CNARecherche(m_pclError, m_pclConnection);
}

// ---------------------------------------------------------------------------------- setting

int CNARecherche::bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                                eNA_PARSEDIRECTION eDirection, int bExact, int) {
    return _bSetRecherche(pclRecord, piItem, pclValue, eDirection, bExact ? 0 : NARECH_GENERIC, nullptr);
}

int CNARecherche::bRechercheEnreg(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection,
                                  int bOnce, const CNARefArray<CNAColumn>* pclColumns,
                                  const CNARefArray<CNAColumn>* pclOrder) {
    const unsigned nFlags = NARECH_CURRENTRECORD | NARECH_FROMRECORD | (bOnce ? NARECH_ONCE : 0);
    return _bSetRecherche(pclRecord, piItem, nullptr, eDirection, nFlags, pclColumns, pclOrder);
}

// A search on one plain column whose conditions the search alone holds, still as the last one
// built them (the equal leaf and the two copies turned into the comparisons that continue past it,
// over one value object): a new search of the same item and flags would build the very same leaves
// over a value object made from its own value, so the leaves stay and take the new value object.
// Anything else (a prefix, a bound, a composite key, a current record designated by another key,
// conditions shared with a saved position or changed by a write) is built afresh.
bool CNARecherche::_bStandsForValue(CNARecord* pclRecord, INAItemDescription* piItem, unsigned nFlags,
                                    CNAColumn* pclFound, CNAColumn** ppclColumn) const {
    if ((nFlags & (NARECH_GENERIC | NARECH_BOUND)) != 0 || piItem == nullptr || piItem != m_piFetchItem ||
        pclRecord == nullptr || m_pclEqual == nullptr || nFlags != m_dwFlags || piItem->bIsComposedKey())
        return false;
    CNAColumn* pclColumn = pclFound != nullptr ? pclFound : pclRecord->pclGetColumnNoRef(piItem);
    if (pclColumn == nullptr || pclColumn->bIsComposedKey() || m_pclEqual->pclGetColumnNoRef() != pclColumn)
        return false;
    const bool bOnce = (nFlags & NARECH_ONCE) != 0;
    if (nFlags & NARECH_CURRENTRECORD) {
        // The current record by the browse item itself, which the comparisons continue on.
        if (!piItem->bUnique() || !pclColumn->bValueDefined() || (!bOnce && !_bItemUniqueNotNull(piItem))) return false;
    }
    // Asked once for the three leaves and the order: the record's source is reached through its
    // data access. A column of a record without a source query is ordered ascending.
    const CSQLParserInfo* pclSource = pclColumn->pclGetSourceQueryNoRef();
    const bool bDescending = (pclSource != nullptr || pclColumn->pclGetRecordNoRef() != pclRecord) &&
                             CNAExpression::s_eGetSensTriColonne(pclRecord, pclColumn) == 1;
    auto eOrdered = [bDescending](eNAOperator eOp) {
        return bDescending ? CNAExpression::s_eInvertOperator(eOp) : eOp;
    };
    // The flags a build gives its leaves (no prefix: they are the search's own).
    const unsigned nLeafFlags = nFlags;
    auto bStands = [&](CNAExpression* pcl, eNAOperator eOp) {
        const unsigned nHolders = 1 + (m_pclCurrent == pcl ? 1 : 0);
        return pcl != nullptr && pcl->bIsLeaf() && pcl->pclGetColumnNoRef() == pclColumn &&
               pcl->eGetOperator() == eOp && (pcl->nGetFlags() & ~NAEXP_CONTINUES) == nLeafFlags &&
               pcl->pclGetSourceNoRef() == pclSource && pcl->nGetRef() == nHolders;
    };
    if (!bStands(m_pclEqual, eOrdered(NAOP_EQUAL))) return false;
    if (!bOnce && (!bStands(m_pclGreater, eOrdered(NAOP_GREATER)) || !bStands(m_pclLess, eOrdered(NAOP_LESS))))
        return false;
    *ppclColumn = pclColumn;
    return true;
}

bool CNARecherche::_bValueObjectOwnedByLeaves(CNAConvertVariant* pclConverter) const {
    unsigned nHolders = 0;
    for (CNAExpression* pcl : {m_pclEqual, m_pclGreater, m_pclLess})
        if (pcl != nullptr && pcl->pclGetValueNoRef() == pclConverter) nHolders++;
    return pclConverter != nullptr && pclConverter->nGetRef() == nHolders && !pclConverter->bIsDoNotDelete() &&
           pclConverter->pclGetErrorNoRef() == m_pclError && pclConverter->pclGetCnx() == m_pclConnection;
}

bool CNARecherche::bBindsValue(CNARecord* pclRecord, INAItemDescription* piItem) const {
    CNAColumn* pclColumn = nullptr;
    return _bStandsForValue(pclRecord, piItem, 0, nullptr, &pclColumn) &&
           _bValueObjectOwnedByLeaves(m_pclEqual->pclGetValueNoRef());
}

void CNARecherche::BindValue(const CAny* pclValue, eNA_PARSEDIRECTION eDirection) {
    // What a renewal in place leaves of the search, all but its value object's value.
    _TreesChanged();
    m_clValue = *pclValue;
    _StartOnEqualPart(eDirection);
    m_bValueBound = true;
}

int CNARecherche::bWriteBoundValue() {
    if (!m_bValueBound) return 1;
    m_bValueBound = false;
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    return pclDriver != nullptr && m_pclEqual != nullptr &&
           pclDriver->bRenewVariant_NV_Any(m_pclEqual->pclGetValueNoRef(), m_pclEqual->pclGetColumnNoRef(), &m_clValue);
}

int CNARecherche::bWriteValueTakenBack() {
    _TreesChanged();
    m_bValueBound = true;
    return bWriteBoundValue();
}

int CNARecherche::_bRenewOneValue(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                                  eNA_PARSEDIRECTION eDirection, unsigned nFlags, CNAColumn* pclFound) {
    CNAColumn* pclColumn = nullptr;
    if (!_bStandsForValue(pclRecord, piItem, nFlags, pclFound, &pclColumn)) return 0;
    const bool bOnce = (nFlags & NARECH_ONCE) != 0;
    // The host's value is used where it lies; a value of the row read goes through a copy.
    std::optional<CAny> oValue;
    const CAny* pclUsed = pclValue;
    if (pclUsed == nullptr || (nFlags & (NARECH_CURRENTRECORD | NARECH_FROMRECORD))) {
        pclUsed = &oValue.emplace();
        if ((nFlags & (NARECH_CURRENTRECORD | NARECH_FROMRECORD)) && !pclColumn->bGetCurrentValue(&*oValue, 0))
            return 0;
    }
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    if (pclDriver == nullptr) return 0;
    // The value object the leaves alone share takes the new value in place, as a new one would
    // hold it; a refused value leaves it to the leaves the caller then builds afresh.
    CNAConvertVariant* pclConverter = m_pclEqual->pclGetValueNoRef();
    m_bValueBound = false;
    if (_bValueObjectOwnedByLeaves(pclConverter)) {
        if (!pclDriver->bRenewVariant_NV_Any(pclConverter, pclColumn, pclUsed)) return 0;
    } else {
        pclConverter = pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclConnection, pclColumn, pclUsed);
        if (pclConverter == nullptr) return 0;
    }
    pclConverter->AddRef();
    // A value of the current row goes with the server's text of it, which alone names it exactly.
    if (nFlags & (NARECH_CURRENTRECORD | NARECH_FROMRECORD))
        pclConverter->CopyServerText(pclColumn->pclGetServerTextNoRef());
    // A leaf that holds the object renewed in place already holds its value.
    if (m_pclEqual->pclGetValueNoRef() != pclConverter) m_pclEqual->ReplaceValue(pclConverter);
    if (bOnce) {
        for (CNAExpression** ppcl : {&m_pclGreater, &m_pclLess}) {
            if (*ppcl != nullptr && *ppcl == m_pclCurrent) {
                m_pclCurrent->nRelease();
                m_pclCurrent = nullptr;
            }
            if (*ppcl != nullptr) (*ppcl)->nRelease();
            *ppcl = nullptr;
        }
    } else {
        for (CNAExpression* pcl : {m_pclGreater, m_pclLess})
            if (pcl->pclGetValueNoRef() != pclConverter) pcl->ReplaceValue(pclConverter);
    }
    pclConverter->nRelease();
    _TreesChanged();
    if (pclValue != nullptr) m_clValue = *pclValue;
    _StartOnEqualPart(eDirection);
    return 1;
}

// ---------------------------------------------------------------------------------- renewed on another row

namespace {

// The leaves of a search's trees and the value objects they hold, for a renewal in place.
struct stTreeLeaves {
    static constexpr int MAX = 64;
    CNAExpression* apclLeaves[MAX];
    int anShapes[MAX];
    int nLeaves = 0;
    CNAConvertVariant* apclValues[MAX];
    CNAColumn* apclValueColumns[MAX];
    unsigned anHolders[MAX];
    int nValues = 0;

    // False when the subtree is held by anything but its parent (nHolders references), or holds
    // a node whose text may depend on its value beyond the value itself.
    bool bCollect(CNAExpression* pcl, unsigned nHolders) {
        if (pcl == nullptr || pcl->nGetRef() != nHolders) return false;
        if (!pcl->bIsLeaf()) {
            const eNAOperator eOp = pcl->eGetOperator();
            if ((eOp != NAOP_AND && eOp != NAOP_OR) || pcl->pclGetLeftNoRef() == nullptr ||
                pcl->pclGetRightNoRef() == nullptr || pcl->pclGetColumnNoRef() != nullptr)
                return false;
            return bCollect(pcl->pclGetLeftNoRef(), 1) && bCollect(pcl->pclGetRightNoRef(), 1);
        }
        const eNAOperator eOp = pcl->eGetOperator();
        const int nShape = pcl->nReusableValueShape();
        if ((eOp != NAOP_EQUAL && eOp != NAOP_GREATER && eOp != NAOP_LESS) || nShape < 0 || nLeaves == MAX)
            return false;
        apclLeaves[nLeaves] = pcl;
        anShapes[nLeaves++] = nShape;
        CNAConvertVariant* pclValue = pcl->pclGetValueNoRef();
        for (int i = 0; i < nValues; i++) {
            if (apclValues[i] != pclValue) continue;
            // One value object stands for one column's value.
            if (apclValueColumns[i] != pcl->pclGetColumnNoRef()) return false;
            anHolders[i]++;
            return true;
        }
        if (nValues == MAX) return false;
        apclValues[nValues] = pclValue;
        apclValueColumns[nValues] = pcl->pclGetColumnNoRef();
        anHolders[nValues++] = 1;
        return true;
    }
};

}  // namespace

bool CNARecherche::_s_bDefinedColumns(CNARecord* pclRecord, std::vector<uint8_t>* paDefined) {
    paDefined->clear();
    const int n = pclRecord->nGetNumColumns();
    for (int i = 0; i < n; i++) {
        const CNAColumn* pcl = pclRecord->pclGetColumnNoRef(i);
        // A composite key's state is its parts'.
        if (pcl == nullptr || pcl->bIsComposedKey()) continue;
        paDefined->push_back(pcl->bValueDefined() ? 1 : 0);
    }
    return !paDefined->empty();
}

void CNARecherche::_KeepBuiltOnRecord(CNARecord* pclRecord, const CNARefArray<CNAColumn>* pclOrder) {
    stBuiltOnRecord& st = m_stBuilt;
    st.bValid = false;
    if (pclRecord == nullptr || !_s_bDefinedColumns(pclRecord, &st.aDefined)) return;
    st.pclRecord = pclRecord;
    st.bKeyShared = _s_bKeyShared(pclRecord, pclOrder);
    st.aOrder.clear();
    for (int i = 0; pclOrder != nullptr && i < pclOrder->nGetNbElement(); i++) st.aOrder.push_back(pclOrder->GetAt(i));
    st.bValid = true;
}

// A search for the current record reads of the record which columns hold a value (the columns
// that designate the row, the levels a unique key ends, the NULL tests), the columns' values for
// its leaves, and the record's fixed shape. Set on another row of the same record whose columns
// hold a value where the last one's did, by the same item, flags and order, its build takes the
// same steps to the same trees over the new values: the trees stay and their value objects take
// the new values, as a build would make them. Only trees the search alone holds, each leaf written
// as its column, its operator and one value, the same text after as before; anything else is built
// afresh.
int CNARecherche::_bRenewOnRecord(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection,
                                  unsigned nFlags, const CNARefArray<CNAColumn>* pclColumns,
                                  const CNARefArray<CNAColumn>* pclOrder) {
    const stBuiltOnRecord& st = m_stBuilt;
    if (!s_bRenewOnRecord || !st.bValid || nFlags != (NARECH_CURRENTRECORD | NARECH_FROMRECORD) ||
        nFlags != m_dwFlags || pclColumns != nullptr || piItem == nullptr || piItem != m_piFetchItem ||
        pclRecord == nullptr || pclRecord != st.pclRecord || m_pclEqual == nullptr || m_pclGreater == nullptr ||
        m_pclLess == nullptr)
        return 0;
    const int nOrder = pclOrder != nullptr ? pclOrder->nGetNbElement() : 0;
    if (static_cast<size_t>(nOrder) != st.aOrder.size()) return 0;
    for (int i = 0; i < nOrder; i++)
        if (pclOrder->GetAt(i) != st.aOrder[static_cast<size_t>(i)]) return 0;
    if (_s_bKeyShared(pclRecord, pclOrder) != st.bKeyShared) return 0;
    thread_local std::vector<uint8_t> aDefined;
    if (!_s_bDefinedColumns(pclRecord, &aDefined) || aDefined != st.aDefined) return 0;
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    if (pclDriver == nullptr) return 0;
    stTreeLeaves stLeaves;
    for (CNAExpression* pcl : {m_pclEqual, m_pclGreater, m_pclLess})
        if (!stLeaves.bCollect(pcl, 1 + (m_pclCurrent == pcl ? 1 : 0))) return 0;
    for (int i = 0; i < stLeaves.nValues; i++) {
        CNAConvertVariant* pcl = stLeaves.apclValues[i];
        if (pcl == nullptr || pcl->nGetRef() != stLeaves.anHolders[i] || pcl->bIsDoNotDelete() ||
            pcl->pclGetErrorNoRef() != m_pclError || pcl->pclGetCnx() != m_pclConnection)
            return 0;
    }
    // From here the trees take the new values: a refusal leaves them to the build afresh.
    for (int i = 0; i < stLeaves.nValues; i++) {
        CNAColumn* pclColumn = stLeaves.apclValueColumns[i];
        CNAConvertVariant* pcl = stLeaves.apclValues[i];
        CAny clValue;
        if (!pclColumn->bGetCurrentValue(&clValue, 0) || clValue.bIsNull()) return 0;
        if (!pclDriver->bRenewVariant_NV_Any(pcl, pclColumn, &clValue)) return 0;
        // A value of the current row goes with the server's text of it, which alone names it exactly.
        pcl->CopyServerText(pclColumn->pclGetServerTextNoRef());
    }
    for (int i = 0; i < stLeaves.nLeaves; i++)
        if (stLeaves.apclLeaves[i]->nReusableValueShape() != stLeaves.anShapes[i]) return 0;
    _StartOnEqualPart(eDirection);
    m_bRenewedInPlace = true;
    s_nRenewedOnRecord.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int CNARecherche::_bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                                 eNA_PARSEDIRECTION eDirection, unsigned nFlags,
                                 const CNARefArray<CNAColumn>* pclColumns, const CNARefArray<CNAColumn>* pclOrder) {
    // The item's column, found by the value's check, serves the renewal too.
    CNAColumn* pclColumn = nullptr;
    if (!_bValueCarried(pclRecord, piItem, pclValue, nFlags, &pclColumn)) return 0;
    if (_bRenewOneValue(pclRecord, piItem, pclValue, eDirection, nFlags, pclColumn)) return 1;
    if (_bRenewOnRecord(pclRecord, piItem, eDirection, nFlags, pclColumns, pclOrder)) return 1;
    _ReleaseExpressions();
    if (pclValue != nullptr) m_clValue = *pclValue;
    m_eDirection = eDirection;
    m_eState = STATE_EQUAL;
    m_bFound = 0;
    m_dwFlags = nFlags;
    _SetFetchItem(piItem);

    // The current record is designated by its unique key when the browse item is not one; by the
    // columns of the browse's order where another row holds that key too.
    CNAColumn* pclUnique = nullptr;
    const bool bKeyShared = (nFlags & NARECH_CURRENTRECORD) && _s_bKeyShared(pclRecord, pclOrder);
    if (bKeyShared) pclColumns = pclOrder;
    if ((nFlags & NARECH_CURRENTRECORD) && piItem != nullptr && !piItem->bUnique() && pclRecord != nullptr &&
        !bKeyShared) {
        if (pclColumns != nullptr) {
            for (int i = 0; i < pclColumns->nGetNbElement() && pclUnique == nullptr; i++) {
                CNAColumn* pcl = pclColumns->GetAt(i);
                if (pcl != nullptr && pcl->piGetItemNoRef()->bUnique() && pcl->bKeyValueDefined()) pclUnique = pcl;
            }
        } else {
            pclUnique = pclRecord->pclGetUniqueKeyNotNullNoRef();
        }
    }
    if (pclUnique != nullptr)
        m_pclEqual = _pclAddExpression(pclRecord, pclUnique->piGetItemNoRef(), NAOP_EQUAL, nullptr, nFlags, pclColumns);
    else
        m_pclEqual = _pclAddExpression(pclRecord, piItem, NAOP_EQUAL, pclValue, nFlags, pclColumns);
    if (m_pclEqual == nullptr) {
        // The comparison holds for every row: there is nothing to search.
        m_eState = STATE_INACTIVE;
        return 1;
    }

    if ((nFlags & NARECH_ONCE) == 0) {
        const bool bAfresh = piItem == nullptr || piItem->bIsComposedKey() ||
                             ((nFlags & NARECH_CURRENTRECORD) && !_bItemUniqueNotNull(piItem));
        for (const eNAOperator eOp : {NAOP_GREATER, NAOP_LESS}) {
            CNAExpression* pclNew = nullptr;
            if (bAfresh) {
                // The record's own columns follow the server's order only where they are the ones
                // the ORDER BY lists: a column it leaves out (a memo, a column after the unique key)
                // would take in rows already read or leave out rows not read yet.
                const bool bByOrder =
                    (nFlags & NARECH_CURRENTRECORD) && pclOrder != nullptr && pclOrder->nGetNbElement() > 0;
                pclNew = _pclAddExpression(pclRecord, piItem, eOp, pclValue, nFlags, bByOrder ? pclOrder : pclColumns);
            } else {
                CNAExpression* pclClone = m_pclEqual->pclClone();
                if (pclClone != nullptr) {
                    pclClone->AddRef();
                    const bool bLeaf = pclClone->bIsLeaf();
                    CNAExpression* pclRoot = pclClone->pclTransformEqualTo(pclRecord, nullptr, eOp);
                    // A leaf alone at the top was wrapped: the new node is the condition.
                    if (bLeaf && pclRoot != pclClone) {
                        pclClone->nRelease();
                        pclClone = pclRoot;
                    }
                    pclNew = pclClone;
                }
            }
            // The comparison that carries the browse past the value: the NULLs the order puts past
            // it are read apart in a browse read in blocks.
            if (pclNew != nullptr) pclNew->bMarkContinuation();
            (eOp == NAOP_GREATER ? m_pclGreater : m_pclLess) = pclNew;
        }
        if (bAfresh && nFlags == (NARECH_CURRENTRECORD | NARECH_FROMRECORD) && pclColumns == nullptr &&
            m_pclGreater != nullptr && m_pclLess != nullptr)
            _KeepBuiltOnRecord(pclRecord, pclOrder);
    }
    m_pclCurrent = m_pclEqual;
    m_pclCurrent->AddRef();
    return 1;
}

int CNARecherche::bAddExpression(CNARecord* pclRecord, INAItemDescription* piItem, eNAOperator eOp,
                                 const CAny* pclValue, int bGeneric, eNAOperator eJoin, int bBound) {
    const unsigned nFlags = (bGeneric ? NARECH_GENERIC : 0) | (bBound ? NARECH_BOUND : 0);
    if (!_bValueCarried(pclRecord, piItem, pclValue, nFlags)) return 0;
    if (m_eState == STATE_INACTIVE) _ReleaseExpressions();
    CNAExpression* pclCondition = _pclAddExpression(pclRecord, piItem, eOp, pclValue, nFlags, nullptr);
    _TreesChanged();
    if (pclCondition != nullptr) {
        for (CNAExpression** ppcl : {&m_pclEqual, &m_pclGreater, &m_pclLess}) {
            if (*ppcl == nullptr) {
                pclCondition->AddRef();
                *ppcl = pclCondition;
                continue;
            }
            CNAExpression* pclJoined = pclAllocExpression();
            if (pclJoined == nullptr) {
                pclCondition->nRelease();
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
                return 0;
            }
            pclJoined->InitExpression(eJoin, *ppcl, pclCondition, nFlags);
            pclJoined->AddRef();
            (*ppcl)->nRelease();
            *ppcl = pclJoined;
        }
        pclCondition->nRelease();
    }
    m_eState = STATE_EQUAL;
    if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
    m_pclCurrent = m_pclEqual;
    if (m_pclCurrent != nullptr) m_pclCurrent->AddRef();
    return 1;
}

void CNARecherche::Desactivate() {
    m_eState = STATE_INACTIVE;
    if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
    m_pclCurrent = nullptr;
}

// ---------------------------------------------------------------------------------- browsing on

int CNARecherche::bPeutContinuerParcours(unsigned nDirection) const {
    if (m_eState == STATE_EQUAL) return 1;
    if (m_eState == STATE_CONTINUE) return nDirection != m_eDirection;
    return 0;
}

void CNARecherche::_SetContinueParcours(unsigned nDirection) {
    if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
    if (m_eState == STATE_EQUAL) {
        m_eState = STATE_CONTINUE;
        m_pclCurrent = nDirection != 0 ? m_pclLess : m_pclGreater;
    } else {
        m_pclCurrent = m_pclEqual;
        m_eState = STATE_EQUAL;
    }
    if (m_pclCurrent != nullptr) m_pclCurrent->AddRef();
    m_eDirection = nDirection;
}

int CNARecherche::bSetContinueParcours(unsigned nDirection) {
    _SetContinueParcours(nDirection);
    return 1;
}

int CNARecherche::bReviensParcoursPrecedent(unsigned nDirection) {
    _SetContinueParcours(nDirection);
    return 1;
}

int CNARecherche::bRestrictTo(CNAExpression* pclCondition) {
    if (pclCondition == nullptr) return 1;
    _TreesChanged();
    for (CNAExpression** ppcl : {&m_pclEqual, &m_pclGreater, &m_pclLess}) {
        if (*ppcl == nullptr) continue;
        CNAExpression* pclJoined = pclAllocExpression();
        if (pclJoined == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
        pclJoined->InitExpression(NAOP_AND, *ppcl, pclCondition, NAEXP_RESTRICTION);
        pclJoined->AddRef();
        if (m_pclCurrent == *ppcl) {
            m_pclCurrent->nRelease();
            pclJoined->AddRef();
            m_pclCurrent = pclJoined;
        }
        (*ppcl)->nRelease();
        *ppcl = pclJoined;
    }
    return 1;
}

int CNARecherche::bBoundEqualPart(CNAColumn* pclColumn, CNAConvertVariant* pclLow, CNAConvertVariant* pclHigh) {
    if (m_pclEqual == nullptr || pclColumn == nullptr || pclLow == nullptr || pclHigh == nullptr) return 1;
    CNAExpression* apcl[4] = {pclAllocExpression(), pclAllocExpression(), pclAllocExpression(), pclAllocExpression()};
    for (CNAExpression* pcl : apcl)
        if (pcl != nullptr) pcl->AddRef();
    const bool bMade = apcl[0] != nullptr && apcl[1] != nullptr && apcl[2] != nullptr && apcl[3] != nullptr;
    if (bMade) {
        apcl[0]->InitExpression(NAOP_GREATEREQUAL, pclColumn, pclLow, 0);
        apcl[1]->InitExpression(NAOP_LESSEQUAL, pclColumn, pclHigh, 0);
        apcl[2]->InitExpression(NAOP_AND, apcl[0], apcl[1], 0);
        apcl[3]->InitExpression(NAOP_AND, m_pclEqual, apcl[2], NAEXP_RESTRICTION);
        _TreesChanged();
        if (m_pclCurrent == m_pclEqual) {
            m_pclCurrent->nRelease();
            apcl[3]->AddRef();
            m_pclCurrent = apcl[3];
        }
        m_pclEqual->nRelease();
        apcl[3]->AddRef();
        m_pclEqual = apcl[3];
        _SetBounds(pclColumn, pclLow, pclHigh);
    } else if (m_pclError != nullptr) {
        m_pclError->SetErrorNoMemory(m_pclConnection);
    }
    for (CNAExpression* pcl : apcl)
        if (pcl != nullptr) pcl->nRelease();
    return bMade ? 1 : 0;
}

namespace {

// The restriction holds only comparisons of the column the same way as eOp (a group past a value
// before, the host's search past its value): the rows past a value read inside it hold them all.
bool _bPastValueHolds(const CNAExpression* pcl, const CNAColumn* pclColumn, eNAOperator eOp) {
    if (pcl == nullptr) return false;
    if (pcl->eGetOperator() == NAOP_AND && !pcl->bIsLeaf())
        return _bPastValueHolds(pcl->pclGetLeftNoRef(), pclColumn, eOp) &&
               _bPastValueHolds(pcl->pclGetRightNoRef(), pclColumn, eOp);
    if (!pcl->bIsLeaf() || pcl->pclGetColumnNoRef() != pclColumn || pcl->bIsGenerique() ||
        pcl->pclGetValueNoRef() == nullptr || pcl->pclGetValueNoRef()->bIsNull())
        return false;
    const eNAOperator e = pcl->eGetOperator();
    return eOp == NAOP_GREATER ? e == NAOP_GREATER || e == NAOP_GREATEREQUAL : e == NAOP_LESS || e == NAOP_LESSEQUAL;
}

}  // namespace

int CNARecherche::bSetGroup(CNAColumn* pclColumn, bool bNulls, CNAExpression* pclRestriction, eNAOperator eOp,
                            CNAConvertVariant* pclValue, CNAConvertVariant* pclFirst) {
    const bool bPast = pclValue != nullptr && (eOp == NAOP_GREATER || eOp == NAOP_LESS);
    if (!bPast) pclFirst = nullptr;
    // Groups past one value after another would otherwise pile up their conditions.
    if (bPast && _bPastValueHolds(pclRestriction, pclColumn, eOp)) pclRestriction = nullptr;
    _ReleaseExpressions();
    CNAExpression* pclGroup = pclColumn != nullptr ? pclAllocExpression() : nullptr;
    if (pclGroup == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        m_eState = STATE_INACTIVE;
        return 0;
    }
    // The values past the value go on from it as a browse does: the NULLs the order puts past them
    // are read apart by a block read in blocks.
    if (pclFirst != nullptr) {
        // The value's rows, still past the value gone past: however the value found is spelt, no
        // row read before comes again.
        CNAExpression* pclValue1 = pclAllocExpression();
        CNAExpression* pclBound = pclAllocExpression();
        for (CNAExpression* pcl : {pclValue1, pclBound})
            if (pcl != nullptr) pcl->AddRef();
        if (pclValue1 == nullptr || pclBound == nullptr) {
            for (CNAExpression* pcl : {pclValue1, pclBound})
                if (pcl != nullptr) pcl->nRelease();
            // Made with no reference: one taken and given back lets it go.
            pclGroup->AddRef();
            pclGroup->nRelease();
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            m_eState = STATE_INACTIVE;
            return 0;
        }
        pclValue1->InitExpression(NAOP_EQUAL, pclColumn, pclFirst, 0);
        pclBound->InitExpression(eOp, pclColumn, pclValue, NAEXP_CONTINUES);
        pclGroup->InitExpression(NAOP_AND, pclValue1, pclBound, 0);
        pclValue1->nRelease();
        pclBound->nRelease();
    } else if (bPast)
        pclGroup->InitExpression(eOp, pclColumn, pclValue, NAEXP_CONTINUES);
    else
        pclGroup->InitExpression(bNulls ? NAOP_ISNULL : NAOP_ISNOTNULL, pclColumn, nullptr, 0);
    pclGroup->AddRef();
    m_pclEqual = pclGroup;
    m_pclCurrent = pclGroup;
    pclGroup->AddRef();
    m_tabParameters.SupprimeTout();
    m_clValue = CAny();
    m_eState = STATE_EQUAL;
    m_bFound = 0;
    m_dwFlags = NARECH_CURRENTRECORD | NARECH_FROMRECORD | NARECH_ONCE;
    if (pclFirst != nullptr) _SetFirstOfPast(pclColumn->pszGetName(), eOp, pclValue);
    return bRestrictTo(pclRestriction);
}

CNARecherche* CNARecherche::pclSetAside() const {
    CNARecherche* pcl = _pclAllocRecherche();
    if (pcl == nullptr) return nullptr;
    pcl->AddRef();
    pcl->TakeBack(this);
    return pcl;
}

void CNARecherche::TakeBack(const CNARecherche* pclAside) {
    if (pclAside == nullptr || pclAside == this) return;
    // References on the other's first: the two may share conditions.
    CNAExpression* const apcl[4] = {pclAside->m_pclEqual, pclAside->m_pclGreater, pclAside->m_pclLess,
                                    pclAside->m_pclCurrent};
    for (CNAExpression* pcl : apcl)
        if (pcl != nullptr) pcl->AddRef();
    _ReleaseExpressions();
    m_pclEqual = apcl[0];
    m_pclGreater = apcl[1];
    m_pclLess = apcl[2];
    m_pclCurrent = apcl[3];
    _SetFirstOfPast(pclAside->m_clFirstOfPast.pszGet(), pclAside->m_eFirstOfPast, pclAside->m_pclFirstOfPast);
    _SetBounds(pclAside->m_pclBoundColumn, pclAside->m_pclBoundLow, pclAside->m_pclBoundHigh);
    m_tabParameters.SupprimeTout();
    for (int i = 0; i < pclAside->m_tabParameters.nGetNbElement(); i++)
        m_tabParameters.Ajoute(pclAside->m_tabParameters[i]);
    _SetFetchItem(pclAside->m_piFetchItem);
    m_eState = pclAside->m_eState;
    m_eDirection = pclAside->m_eDirection;
    m_bFound = pclAside->m_bFound;
    m_dwFlags = pclAside->m_dwFlags;
    m_clValue = pclAside->m_clValue;
}

int CNARecherche::bIsComposedKeySearch() const {
    return (m_dwFlags & NARECH_CURRENTRECORD) == 0 && m_piFetchItem != nullptr && m_piFetchItem->bIsComposedKey();
}

CNAExpression* CNARecherche::pclGetExpression() const {
    if (m_pclEqual != nullptr) m_pclEqual->AddRef();
    return m_pclEqual;
}

CNAExpression* CNARecherche::pclGetExpressionNoRef(int n) const {
    switch (n) {
        case 0:
            return m_pclEqual;
        case 1:
            return m_pclGreater;
        case 2:
            return m_pclLess;
        default:
            return m_pclCurrent;
    }
}

// ---------------------------------------------------------------------------------- writing

int CNARecherche::bGetSQL(CNACommand* pclCommand, CNAFilter* pclFilter, CNARecord* pclRecord) {
    if (pclCommand == nullptr) return 0;
    pclCommand->ResetCommand(0);
    pclCommand->ClearGroupAhead();
    m_tabParameters.SupprimeTout();
    CNAExpression* pclFilterCondition =
        pclFilter != nullptr && pclFilter->bIsFilterActive() ? pclFilter->pclGetExpressionNoRef(0) : nullptr;
    CNAExpression* pclCondition = nullptr;
    if (m_pclCurrent != nullptr && pclFilterCondition != nullptr) {
        pclCondition = pclAllocExpression();
        if (pclCondition == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
        pclCondition->InitExpression(NAOP_AND, m_pclCurrent, pclFilterCondition,
                                     bIsComposedKeySearch() ? NAEXP_COMPOSEDKEY : 0);
    } else {
        pclCondition = m_pclCurrent != nullptr ? m_pclCurrent : pclFilterCondition;
    }
    if (pclCondition == nullptr) return 1;
    pclCondition->AddRef();
    int bConstant = 0;
    int bResult = pclCondition->bGetSQL(pclCommand, NAOP_EMPTY, this, &bConstant, pclRecord);
    if (bConstant) {
        // A condition that holds for no row still has to be written: an empty one holds for all.
        if (pclCondition->eGetOperator() == NAOP_FALSE && pclCommand->bIsEmpty())
            bResult = pclCommand->bComplete(L"0=1") && bResult;
    } else if (bResult) {
        bResult = pclCommand->bCopyColumnValuesNullSelected(pclCondition->pclGetNullStateNoRef());
    }
    pclCondition->nRelease();
    // The rows past the first value past another, which this group's block leaves to the one after
    // it, as a block kept to a value does.
    if (bResult && m_pclFirstOfPast != nullptr && pclCommand->bSplitsGroups())
        pclCommand->SetGroupAheadPast(m_clFirstOfPast.pszGet(), m_eFirstOfPast, m_pclFirstOfPast);
    // A text that lost a piece to memory says so, as the other failures do.
    if (!bResult && !pclCommand->bComplete(L"") && m_pclError != nullptr &&
        m_pclError->eGetErrorType() == NA_ERRORTYPE_NONE)
        m_pclError->SetErrorNoMemory(m_pclConnection);
    return bResult;
}

int CNARecherche::bGetSQLUnbounded(CNACommand* pclCommand, CNARecord* pclRecord) {
    CNAExpression* pclUnbounded = m_pclBoundColumn != nullptr && m_pclEqual != nullptr && !m_pclEqual->bIsLeaf()
                                      ? m_pclEqual->pclGetLeftNoRef()
                                      : m_pclEqual;
    if (pclUnbounded == nullptr) return 0;
    CRefArray<CNAParameter> tabKept(4, 30);
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) tabKept.Ajoute(m_tabParameters[i]);
    CNAExpression* pclCurrent = m_pclCurrent;
    CNAConvertVariant* pclFirstOfPast = m_pclFirstOfPast;
    m_pclCurrent = pclUnbounded;
    m_pclFirstOfPast = nullptr;
    const int bResult = bGetSQL(pclCommand, nullptr, pclRecord);
    m_pclCurrent = pclCurrent;
    m_pclFirstOfPast = pclFirstOfPast;
    m_tabParameters.SupprimeTout();
    for (int i = 0; i < tabKept.nGetNbElement(); i++) m_tabParameters.Ajoute(tabKept[i]);
    return bResult;
}

// ---------------------------------------------------------------------------------- parameters

CNAParameter* CNARecherche::pclGetParameter(int i) const {
    if (i < 0 || i >= m_tabParameters.nGetNbElement()) return nullptr;
    CNAParameter* pcl = m_tabParameters[i];
    pcl->AddRef();
    return pcl;
}

int CNARecherche::GetParameterFromQuery(CNACommand* pclCommand, int nFirst) {
    for (int i = nFirst < 0 ? 0 : nFirst; i < pclCommand->nGetParameterNbr(); i++) {
        const int n = m_tabParameters.nGetNbElement();
        m_tabParameters.Ajoute(pclCommand->pclGetParameterNoRef(static_cast<unsigned>(i)));
        if (m_tabParameters.nGetNbElement() == n) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
    }
    return 1;
}

CNAParameter* CNARecherche::_pclAddParameter(CNAColumn* pclColumn, CNAConvertVariant* pclValue, unsigned long nPosition,
                                             unsigned nFlags) {
    CNAParameter* pcl = CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocParameter_col(
                                                                pclColumn, pclValue, nPosition, nFlags, nullptr)
                                                          : nullptr;
    if (pcl != nullptr) {
        pcl->AddRef();
        const int n = m_tabParameters.nGetNbElement();
        m_tabParameters.Ajoute(pcl);
        const bool bStored = m_tabParameters.nGetNbElement() != n;
        pcl->nRelease();
        if (bStored) return pcl;
    }
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
    return nullptr;
}

int CNARecherche::bKeepParameter(CNAParameter* pclParameter) {
    const int n = m_tabParameters.nGetNbElement();
    m_tabParameters.Ajoute(pclParameter);
    return m_tabParameters.nGetNbElement() != n;
}

void CNARecherche::_RemoveParameterByPos(unsigned long nPosition) {
    // One placed at the position itself ends the text kept: it is written before the cut.
    for (int i = m_tabParameters.nGetNbElement() - 1; i >= 0; i--)
        if (m_tabParameters[i]->nGetPosition() > nPosition) m_tabParameters.Supprime(i);
}

// ---------------------------------------------------------------------------------- comparing and copying

int CNARecherche::bEqualsSearch(const CNARecherche* pclOther) const {
    if (pclOther == this) return 1;
    if (pclOther == nullptr) return 0;
    if (m_eState != pclOther->m_eState || m_eDirection != pclOther->m_eDirection || m_dwFlags != pclOther->m_dwFlags)
        return 0;
    const wchar_t* pszA = m_piFetchItem != nullptr ? m_piFetchItem->pszGetName() : nullptr;
    const wchar_t* pszB = pclOther->m_piFetchItem != nullptr ? pclOther->m_piFetchItem->pszGetName() : nullptr;
    if ((pszA == nullptr) != (pszB == nullptr)) return 0;
    if (pszA != nullptr && STR_nCompareW(pszA, pszB, STR_LOGIQUE) != 0) return 0;
    if (!_bSameValue(m_clValue, pclOther->m_clValue)) return 0;
    if (m_tabParameters.nGetNbElement() != pclOther->m_tabParameters.nGetNbElement()) return 0;
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++)
        if (!m_tabParameters[i]->bEqualsParameter(pclOther->m_tabParameters[i])) return 0;
    return 1;
}

int CNARecherche::g_bEqualsSearch(const CNARecherche* pclA, const CNARecherche* pclB) {
    if (pclA == nullptr && pclB == nullptr) return 1;
    if (pclA == nullptr) return pclB->m_eState == STATE_INACTIVE;
    if (pclB == nullptr) return pclA->m_eState == STATE_INACTIVE;
    return pclA->bEqualsSearch(pclB);
}

CNARecherche* CNARecherche::pclClone() const {
    CNARecherche* pcl = _pclAllocRecherche();
    if (pcl == nullptr) return nullptr;
    CNAExpression* const apcl[4] = {m_pclEqual, m_pclGreater, m_pclLess, m_pclCurrent};
    CNAExpression** appclTarget[4] = {&pcl->m_pclEqual, &pcl->m_pclGreater, &pcl->m_pclLess, &pcl->m_pclCurrent};
    for (int i = 0; i < 4; i++) {
        if (apcl[i] != nullptr) apcl[i]->AddRef();
        *appclTarget[i] = apcl[i];
    }
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) pcl->m_tabParameters.Ajoute(m_tabParameters[i]);
    pcl->m_eState = m_eState;
    pcl->m_eDirection = m_eDirection;
    pcl->m_bFound = m_bFound;
    pcl->m_dwFlags = m_dwFlags;
    pcl->m_clValue = m_clValue;
    pcl->_SetBounds(m_pclBoundColumn, m_pclBoundLow, m_pclBoundHigh);
    return pcl;
}

// ---------------------------------------------------------------------------------- extreme values

namespace {

template <typename T>
void _SetRaw(CAny* pcl, unsigned short nType, T t) {
    pcl->__SetType(nType, 0);
    pcl->pclGetValeur()->SetValue(&t);
}

void _SetTextA(CAny* pcl, unsigned short nType, const char* psz) {
    pcl->__SetType(nType, 0);
    pcl->pclGetValeur()->SetValue(psz, strlen(psz));
}

void _SetTextW(CAny* pcl, unsigned short nType, const wchar_t* psz) {
    pcl->__SetType(nType, 0);
    pcl->pclGetValeur()->SetValue(psz, wcslen(psz) * sizeof(wchar_t));
}

void _SetAnyToBound(CAny* pcl, bool bMax) {
    if (pcl == nullptr) return;
    switch (pcl->nGetTypeCode()) {
        case VQTYPE_BOOL:
            pcl->SetBOOL(bMax ? 1 : 0);
            break;
        case VQTYPE_UI1:
            pcl->SetUI1(bMax ? 255 : 0);
            break;
        case VQTYPE_UI2:
            pcl->SetUI2(bMax ? 65535 : 0);
            break;
        case VQTYPE_UI4:
            pcl->SetUI4(bMax ? 4294967295u : 0u);
            break;
        case VQTYPE_UIX:
            _SetRaw<uint64_t>(pcl, VQTYPE_UIX, bMax ? 4294967295ull : 0ull);
            break;
        case VQTYPE_UI8:
            pcl->SetUI8(bMax ? ~0ul : 0ul);
            break;
        case VQTYPE_I1:
            pcl->SetI1(static_cast<char>(bMax ? 127 : -128));
            break;
        case VQTYPE_I2:
            pcl->SetI2(static_cast<short>(bMax ? 32767 : -32768));
            break;
        case VQTYPE_I4:
            pcl->SetI4(bMax ? 2147483647 : -2147483647 - 1);
            break;
        case VQTYPE_I8:
            pcl->SetI8(bMax ? 9223372036854775807l : -9223372036854775807l - 1);
            break;
        case VQTYPE_CY: {
            // The smallest money value the host searches from is 0, not a negative amount.
            CMoney cy{};
            if (bMax) SetMonetaireToMax(&cy);
            pcl->SetCY(cy);
            break;
        }
        case VQTYPE_R4:
            pcl->SetR4(bMax ? 3.4028235e38f : -3.4028235e38f);
            break;
        case VQTYPE_R8:
            pcl->SetR8(bMax ? 1.7976931348623157e308 : -1.7976931348623157e308);
            break;
        case VQTYPE_DATEW:
            _SetTextW(pcl, VQTYPE_DATEW, bMax ? L"30001231" : L"");
            break;
        case VQTYPE_TIMEW:
            _SetTextW(pcl, VQTYPE_TIMEW, bMax ? L"235959999" : L"0000");
            break;
        case VQTYPE_DATETIME: {
            CDateTime cl;
            if (bMax) {
                cl.bModifieAnnee(3000);
                cl.bModifieMois(12);
                cl.bModifieJour(31);
            }
            pcl->SetDATETIME(cl);
            break;
        }
        case VQTYPE_DUREE: {
            CDuree cl(bMax ? 9223372036854775807l : -9223372036854775807l - 1);
            pcl->SetDUREE(&cl);
            break;
        }
        case VQTYPE_DATEA:
            _SetTextA(pcl, VQTYPE_DATEA, bMax ? "30001231" : "");
            break;
        case VQTYPE_TIMEA:
            _SetTextA(pcl, VQTYPE_TIMEA, bMax ? "235959999" : "0000");
            break;
        default:
            // Decimals keep their value: the host's decimal gives no bounds here. Other types
            // have none.
            break;
    }
}

}  // namespace

void CNARecherche::s_SetAnyToMin(CAny* pclValue) {
    _SetAnyToBound(pclValue, false);
}

void CNARecherche::s_SetAnyToMax(CAny* pclValue) {
    _SetAnyToBound(pclValue, true);
}
