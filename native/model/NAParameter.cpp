// Query parameters: binding to a column or item, server type information, file values, the
// direction text for dumps and equality.
#include "native/model/NAParameter.h"

#include "core/XYStringConcat.h"
#include "native/driver/NADriver.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/sql/SQLParserInterfaces.h"

// The value gets a reference when it is not null. The column and item start null, the escape
// character 0, the operator -1, the mode 0 and the direction IN.
CNAParameter::CNAParameter(CNAConvertVariant* pclValue, unsigned long nPosition, unsigned nFlags,
                           const wchar_t* pszName)
    : m_pclValue(pclValue), m_nPosition(nPosition), m_dwFlags(nFlags), m_clName(pszName) {
    if (m_pclValue != nullptr) m_pclValue->AddRef();
}

// Gives back each reference the parameter holds, once: the value's and the column's through
// nRelease, and the item's through its external release, matching what SetValueObject, SetColum
// and SetItem took.
CNAParameter::~CNAParameter() {
    if (m_pclValue != nullptr) m_pclValue->nRelease();
    if (m_pclColumn != nullptr) m_pclColumn->nRelease();
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
}

// The new column gets its reference before the old one is released, so passing the column already
// held never drops it to zero in between.
void CNAParameter::SetColum(CNAColumn* pclColumn) {
    if (pclColumn != nullptr) pclColumn->AddRef();
    if (m_pclColumn != nullptr) m_pclColumn->nRelease();
    m_pclColumn = pclColumn;
    // The column hands out its item without a reference, so SetItem takes the parameter's own
    // external reference on it; a null column clears the item too.
    SetItem(pclColumn != nullptr ? pclColumn->piGetItemNoRef() : nullptr);
}

// As in SetColum, the new reference is taken before the old one goes, so setting the same value
// object again keeps it alive.
void CNAParameter::SetValueObject(CNAConvertVariant* pclValue) {
    if (pclValue != nullptr) pclValue->AddRef();
    if (m_pclValue != nullptr) m_pclValue->nRelease();
    m_pclValue = pclValue;
}

// Compares every field with the defaults the constructor and factory give, with flags 0 and an
// empty name (first character 0). The item must be exactly the column's own item, so an item set
// apart from the column makes this false.
bool CNAParameter::bAsMadeFor(const CNAColumn* pclColumn) const {
    return m_dwFlags == 0 && m_clName.pszGet()[0] == 0 && m_pclColumn == pclColumn &&
           m_piItem == (pclColumn != nullptr ? pclColumn->piGetItemNoRef() : nullptr) && m_cEscape == 0 &&
           m_eOperator == -1 && m_nMode == 0 && m_eDirection == NAPARAM_IN;
}

// The reference is added before the old item is released, so SetItem with the current item leaves
// it referenced.
void CNAParameter::SetItem(INAItemDescription* piItem) {
    if (piItem != nullptr) piItem->ExternalAddRef();
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
    m_piItem = piItem;
}

// 0 without a value object; otherwise the value object's own answer to taking the value.
int CNAParameter::bSetValue(CAny* pclValue) {
    return m_pclValue != nullptr && m_pclValue->bSetValue(static_cast<const CAny*>(pclValue));
}

// Only the four date and time types count; NA_IT_TIMELENGHT (a duration) is not a date here, and
// without an item the answer is false.
bool CNAParameter::bIsDate() const {
    if (m_piItem == nullptr) return false;
    const eNA_ITEMTYPE e = m_piItem->eNAGetItemType();
    return e == NA_IT_DATE6 || e == NA_IT_HEURE || e == NA_IT_DATE8 || e == NA_IT_DATETIME;
}

// True for the 8-bit and Unicode texts and their memos (2, 15, 29, 30).
bool CNAParameter::bIsText() const {
    return m_piItem != nullptr && bIsTextAW(m_piItem->eNAGetItemType());
}

bool CNAParameter::bIsTextUnicode() const {
    return m_piItem != nullptr && ::bIsTextUnicode(m_piItem->eNAGetItemType());
}

// Every output is cleared first, so a false return leaves the type NA_IT_EMPTY and all numbers 0.
// For example, an item of 10 integer and 2 decimal digits gives precision 12 and scale 2.
bool CNAParameter::bGetDBType(eNA_ITEMTYPE* peType, int* pnServerCode, int* pnSize, int* pnPrecision,
                              int* pnScale) const {
    *peType = NA_IT_EMPTY;
    *pnServerCode = *pnSize = *pnPrecision = *pnScale = 0;
    // The server's item is only known through a bound column; a parameter with a value but no
    // column has no server item.
    CNAItemDescription* pclServer = m_pclColumn != nullptr ? m_pclColumn->piGetImportedItemDescNoRef() : nullptr;
    INAItemDescription* pi = m_pclValue != nullptr ? m_pclValue->piGetItemAnalyseNoRef() : nullptr;
    // The value's analysis item wins over the column's server item when both exist; only the
    // server code always comes from the column.
    if (pi == nullptr) pi = pclServer;
    if (pi == nullptr) return false;
    *peType = pi->eNAGetItemType();
    // The server's own code is known of the items the driver read from the server.
    *pnServerCode = pclServer != nullptr ? static_cast<int>(pclServer->nGetDBTypeCode()) : 0;
    *pnSize = pi->bMemo() ? -1 : static_cast<int>(pi->nGetLogicalSize(0));
    *pnPrecision = static_cast<int>(pi->nGetIntegerPart() + pi->nGetDecimalPart());
    *pnScale = static_cast<int>(pi->nGetDecimalPart());
    // A value with an item but no column still fills the type, size, precision and scale, yet
    // returns false.
    return *pnServerCode != 0;
}

// With a column, the column's two types are returned and the answer is true even if both are
// empty.
bool CNAParameter::bGetVQTypeInfo(eNA_ITEMTYPE* peOnDatabase, eNA_ITEMTYPE* peAnalysis) const {
    if (m_pclColumn != nullptr) {
        *peOnDatabase = m_pclColumn->eNAGetItemTypeOnDatabase();
        *peAnalysis = m_pclColumn->eNAGetItemType();
        return true;
    }
    *peOnDatabase = m_pclValue != nullptr ? m_pclValue->eNAGetItemTypeDatabase() : NA_IT_EMPTY;
    *peAnalysis = m_pclValue != nullptr ? m_pclValue->eNAGetItemTypeAnalyse() : NA_IT_EMPTY;
    // Without a column, the answer is false when there is no value object or both of its types are
    // NA_IT_EMPTY.
    return *peOnDatabase != NA_IT_EMPTY || *peAnalysis != NA_IT_EMPTY;
}

// Uses the same preference as bGetVQTypeInfo: the column first, then the value object, else
// NA_IT_EMPTY.
eNA_ITEMTYPE CNAParameter::eGetVQTypeOnDatabase() const {
    if (m_pclColumn != nullptr) return m_pclColumn->eNAGetItemTypeOnDatabase();
    return m_pclValue != nullptr ? m_pclValue->eNAGetItemTypeDatabase() : NA_IT_EMPTY;
}

// The column's answer is taken first, then the item's; without either, the LIKE is case sensitive.
bool CNAParameter::bCaseInSensitiveLIKE() const {
    if (m_pclColumn != nullptr) return m_pclColumn->bGetIgnoreCase(-1);
    if (m_piItem != nullptr) return m_piItem->bGetIgnoreCase(-1) != 0;
    return false;
}

bool CNAParameter::bLoadFile(CNAError* pclError) {
    if (m_pclValue == nullptr) return false;
    CAny clChemin;
    // The path is read into a separate CAny, so re-typing the value object below does not touch
    // it. A cast result above VQERR_DERNIER_SUCCES_HOTE counts as a failure.
    if (!m_pclValue->bGetValue(&clChemin) || clChemin.__nCastTo(VQTYPE_PSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE)
        return false;
    const wchar_t* pszChemin = nullptr;
    clChemin.pclGetValeur()->nGetPCWSTR(&pszChemin);
    const CTString clPath(pszChemin);
    // Text only when both bits are set; NAPARAM_FLAG_TEXTFILE without NAPARAM_FLAG_FILE still
    // loads binary.
    const bool bTexte = (m_dwFlags & NAPARAM_FLAG_FILE) && (m_dwFlags & NAPARAM_FLAG_TEXTFILE);
    if (!bTexte) {
        m_pclValue->InitTypeVariantAny(VQTYPE_BIN, 0);
    } else {
        m_pclValue->InitTypeVariantAny(VQTYPE_DSTRA, 0);
    }
    // The value is re-typed before the load, so a failed load leaves it re-typed. Flag 0x1 is
    // cleared only on success, so a later call tries the file again.
    if (!m_pclValue->bLoadFile(clPath.pszGet(), pclError, bTexte ? 0 : 1)) return false;
    m_dwFlags &= ~NAPARAM_FLAG_FILE;
    return true;
}

bool CNAParameter::bIsParamOUT(INAQueryParametersValue* piValues) const {
    if (piValues == nullptr) return false;
    // A null name is passed as an empty string.
    const int nDirection = piValues->nGetDirection(m_clName.pszGet() != nullptr ? m_clName.pszGet() : L"");
    return nDirection == 2 || nDirection == 3;
}

// For example, direction 3 gives "(IN|OUT)" and 0 gives "()"; bits other than 1, 2 and 4 are not
// shown.
void CNAParameter::TypeParam2String(CXYStringConcat<wchar_t>* pclOut) const {
    pclOut->Vide();
    pclOut->Add(L"(");
    bool bPremier = true;
    const struct {
        uint32_t dw;
        const wchar_t* psz;
    } tab[] = {{NAPARAM_IN, L"IN"}, {NAPARAM_OUT, L"OUT"}, {NAPARAM_RETURN, L"RETURN"}};
    for (const auto& st : tab) {
        if ((m_eDirection & st.dw) == 0) continue;
        if (!bPremier) pclOut->Add(L"|");
        pclOut->Add(st.psz);
        bPremier = false;
    }
    pclOut->Add(L")");
}

// Name and operator are not compared. The value objects are equal when they are the same object or
// bEqualsNAVariant holds. Columns and items are compared by name only, not by identity.
bool CNAParameter::bEqualsParameter(const CNAParameter* pclOther) const {
    if (pclOther == this) return true;
    if (pclOther == nullptr) return false;
    if (m_nPosition != pclOther->m_nPosition || m_dwFlags != pclOther->m_dwFlags) return false;
    if (m_pclValue != pclOther->m_pclValue && (m_pclValue == nullptr || pclOther->m_pclValue == nullptr ||
                                               !m_pclValue->bEqualsNAVariant(pclOther->m_pclValue)))
        return false;
    auto bMemeNom = [](const wchar_t* a, const wchar_t* b) { return CTString(a).bEstEgal(b); };
    // One side with a column and the other without makes the parameters different; the item test
    // below does the same.
    if ((m_pclColumn == nullptr) != (pclOther->m_pclColumn == nullptr)) return false;
    if (m_pclColumn != nullptr && !bMemeNom(m_pclColumn->pszGetName(), pclOther->m_pclColumn->pszGetName()))
        return false;
    if ((m_piItem == nullptr) != (pclOther->m_piItem == nullptr)) return false;
    if (m_piItem != nullptr && !bMemeNom(m_piItem->pszGetName(), pclOther->m_piItem->pszGetName())) return false;
    return m_cEscape == pclOther->m_cEscape && m_nMode == pclOther->m_nMode && m_eDirection == pclOther->m_eDirection;
}

// The factory's constructor takes the clone's own reference on the shared value.
CNAParameter* CNAParameter::pclGetClone() {
    // No driver object, no factory: nothing can be made.
    if (CNADriver::s_pclDriver == nullptr) return nullptr;
    CNAParameter* pcl =
        CNADriver::s_pclDriver->pclAllocParameter(m_pclValue, m_nPosition, m_dwFlags, m_clName.pszGet());
    if (pcl == nullptr) return nullptr;
    // The column goes first because SetColum also sets its item. SetItem then puts back this
    // parameter's item, which may differ from the column's. Operator, mode and direction are not
    // copied.
    pcl->SetColum(m_pclColumn);
    pcl->SetItem(m_piItem);
    pcl->m_cEscape = m_cEscape;
    return pcl;
}
