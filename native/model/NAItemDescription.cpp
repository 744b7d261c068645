// Item description: counts, initialisation, sizes, keys, components, type changes, completion from
// the host's item, type fitness, clone, and the static type functions.
#include "native/model/NAItemDescription.h"

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/model/NADataSourceDescription.h"
#include "native/sql/SQLParserInterfaces.h"

namespace {

// Bytes of a decimal value by precision 0..38 (the host's decimal layout).
constexpr unsigned char s_abyDecimalSize[39] = {0,  1,  1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,
                                                6,  6,  7,  7,  8,  8,  9,  9,  9,  10, 10, 11, 11,
                                                11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16};

// Integer-like item types, which fit values whose language type has no more digits.
bool bEntierLike(eNA_ITEMTYPE e) {
    switch (e) {
        case NA_IT_IDAUTO:
        case NA_IT_I2:
        case NA_IT_I1:
        case NA_IT_I4:
        case NA_IT_UI2:
        case NA_IT_UI1:
        case NA_IT_MONETAIRE:
        case NA_IT_I8:
        case NA_IT_UI8:
        case NA_IT_UI4:
        case NA_IT_TIMELENGHT:
        case NA_IT_IDAUTO4:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Components hold one internal reference each, taken in bAddComponent or in the clone. The
// destructor gives them back, last to first.
CNAItemDescription::CNAItemDescription() : m_tabComponents(30, 30) {}

CNAItemDescription::~CNAItemDescription() {
    for (int i = m_tabComponents.nGetNbElement() - 1; i >= 0; i--) m_tabComponents[i]->nRelease();
}

// ------------------------------------------------------------------------------------------------
// Counts
// ------------------------------------------------------------------------------------------------

void CNAItemDescription::ExternalAddRef() {
    m_clRefs.nAddExternalRef();
}

// The pair reports when the last reference of either kind is gone, and the item then deletes
// itself. The count is a local copy, so returning it after the delete is sound. The caller must
// not touch the item after a release that answers 0.
unsigned CNAItemDescription::nExternalRelease() {
    bool bUnused = false;
    const unsigned n = m_clRefs.nExternalRelease(&bUnused);
    if (bUnused) delete this;
    return n;
}

// Same as nExternalRelease, but on the driver's count. Both paths delete through the same pair.
unsigned CNAItemDescription::nRelease() {
    bool bUnused = false;
    const unsigned n = m_clRefs.nRelease(&bUnused);
    if (bUnused) delete this;
    return n;
}

// ------------------------------------------------------------------------------------------------
// Interface answers
// ------------------------------------------------------------------------------------------------

unsigned CNAItemDescription::nGetLogicalSize(int n) const {
    // n == -1 asks for the whole item across its dimension; any other n asks for one element.
    // Example: a text of stored size 11 with dimension 3 gives (11 - 1) * 3 = 30. Below the
    // minimum size the answer is 0 rather than an unsigned wrap.
    const unsigned nDimension = n == -1 ? m_nDimension : 1;
    switch (m_eItemType) {
        case NA_IT_TEXTE:
            return m_nItemSize >= 1 ? (m_nItemSize - 1) * nDimension : 0;
        case NA_IT_UNICODE:
            // The Unicode stored size includes a two-byte terminator and two bytes per character,
            // so a stored size of 22 gives 10 characters.
            return m_nItemSize >= 2 ? (m_nItemSize - 2) * nDimension / 2 : 0;
        case NA_IT_BINAIRE:
            // A composite key's size is the plain sum of its parts (see bAddComponent), so it has
            // no two extra bytes to remove.
            if (!bIsComposedKey()) return m_nItemSize >= 2 ? (m_nItemSize - 2) * nDimension : 0;
            return m_nItemSize * nDimension;
        default:
            return m_nItemSize * nDimension;
    }
}

// A non-key answers 0. A key with neither direction flag reads as ascending, because this only
// negates bGetDescendant.
int CNAItemDescription::bGetAscendant(int nComponent) const {
    if (!bIsKey()) return 0;
    return !bGetDescendant(nComponent);
}

// The host numbers components from 1, the internal array from 0. The caller owns the external
// reference and gives it back with nExternalRelease, as bIsComponentOf does.
INAItemDescription* CNAItemDescription::piGetItemComponent(int n) const {
    CNAItemDescription* pcl = pclGetComponentNoRef(n - 1);
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

CNAItemDescription* CNAItemDescription::pclGetComponentNoRef(int n) const {
    if (n < 0 || n >= m_tabComponents.nGetNbElement()) return nullptr;
    return m_tabComponents.GetAt(n);
}

// The flag is stored inverted, as "not updatable".
void CNAItemDescription::SetUpdatable(int bUpdatable) {
    if (bUpdatable)
        m_dwItemFlags &= ~NA_ITEM_NOTUPDATABLE;
    else
        m_dwItemFlags |= NA_ITEM_NOTUPDATABLE;
}

// ------------------------------------------------------------------------------------------------
// Initialisation and setters
// ------------------------------------------------------------------------------------------------

bool CNAItemDescription::bInit(const wchar_t* pszName, const wchar_t* pszSourceName, const wchar_t* pszNameInSource,
                               unsigned nDimension, unsigned nSize, eNA_ITEMTYPE eType, unsigned nPhysicalIndice,
                               int nKeyIndice, unsigned short wKeyFlags, int nIntegerDigits, int nDecimalDigits) {
    // An empty type becomes a one-byte text, which nGetLogicalSize reports as 0 characters.
    if (eType == NA_IT_EMPTY) {
        eType = NA_IT_TEXTE;
        nSize = 1;
    }
    m_clName.Set(pszName);
    m_clSourceName.Set(pszSourceName);
    m_clNameInSource.Set(pszNameInSource);
    m_nDimension = nDimension;
    m_nItemSize = nSize;
    m_eItemType = eType;
    m_nKeyIndice = nKeyIndice;
    m_wKeyFlags = wKeyFlags;
    m_nPhysicalIndice = static_cast<int32_t>(nPhysicalIndice);
    // A decimal without a precision (no digits given) keeps each value's own scale.
    if (eType == NA_IT_DECIMAL && (nIntegerDigits != 0 || nDecimalDigits != 0)) {
        eNA_ITEMTYPE eFormat;
        unsigned nFormatSize;
        // The format only decides between a double and a decimal. When it picks R8 (negative
        // digits, or 39 or more in all), the item becomes an 8-byte double and the digits are
        // dropped. Any other pick keeps the item DECIMAL with its digits. Example: 5 integer
        // digits and 0 decimals give I4 from the format, so the item stays DECIMAL(5,0).
        s_GetTypeFromFormat(nIntegerDigits, nDecimalDigits, &eFormat, &nFormatSize);
        if (eFormat == NA_IT_R8) {
            m_eItemType = NA_IT_R8;
            m_nItemSize = nFormatSize;
        } else {
            m_nIntegerPart = static_cast<uint32_t>(nIntegerDigits);
            m_nDecimalPart = static_cast<uint32_t>(nDecimalDigits);
        }
    }
    // For times and datetimes the decimal part holds the fractional-second digits. This runs after
    // the decimal branch, so it also sees the final type.
    if (m_eItemType == NA_IT_DATETIME || m_eItemType == NA_IT_HEURE)
        m_nDecimalPart = static_cast<uint32_t>(nDecimalDigits);
    // Memos take 8 bytes in the record image whatever size was given. Auto ids have their flags
    // replaced, not merged, by autoincrement and not null.
    if (g_bIsMemo(m_eItemType)) m_nItemSize = 8;
    if (g_bIsIdAuto(m_eItemType)) m_dwItemFlags = NA_ITEM_AUTOINCREMENT | NA_ITEM_NOTNULL;
    // The default starts as a null of the item's own value type. Later retypes rely on it always
    // carrying a type.
    m_clDefaultValue.__SetType(eGetItemVQType(), 0);
    m_clDefaultValue.SetNull(1);
    return true;
}

bool CNAItemDescription::bSetName(const wchar_t* pszName) {
    m_clName.Set(pszName);
    return true;
}

bool CNAItemDescription::bSetKey(int nKeyIndice, unsigned short wKeyFlags) {
    m_nKeyIndice = nKeyIndice;
    m_wKeyFlags = wKeyFlags;
    return true;
}

bool CNAItemDescription::bSetKeyIndice(int nKeyIndice) {
    m_nKeyIndice = nKeyIndice;
    return true;
}

// One direction is set and the other cleared, so both are never set together. Any value other than
// ascending counts as descending.
void CNAItemDescription::SetSensTri(eSENSTRI eSens) {
    if (eSens == SENSTRI_ASCENDANT) {
        m_wKeyFlags = static_cast<uint16_t>((m_wKeyFlags | NA_KEY_ASCENDANT) & ~NA_KEY_DESCENDANT);
    } else {
        m_wKeyFlags = static_cast<uint16_t>((m_wKeyFlags | NA_KEY_DESCENDANT) & ~NA_KEY_ASCENDANT);
    }
}

void CNAItemDescription::SetIgnoreCase(int bIgnore) {
    if (bIgnore)
        m_wKeyFlags |= NA_KEY_IGNORECASE;
    else
        m_wKeyFlags = static_cast<uint16_t>(m_wKeyFlags & ~NA_KEY_IGNORECASE);
}

// Stored inverted, as the not-null flag.
void CNAItemDescription::SetNullable(int bNullable) {
    if (bNullable)
        m_dwItemFlags &= ~NA_ITEM_NOTNULL;
    else
        m_dwItemFlags |= NA_ITEM_NOTNULL;
}

// Signed and unsigned 64-bit integers become IDAUTO, and 32-bit ones IDAUTO4. This is the reverse
// of bChangeType's mapping when auto ids are not kept. Other types only gain the flag.
void CNAItemDescription::SetAutoIncrement() {
    m_dwItemFlags |= NA_ITEM_AUTOINCREMENT;
    if (m_eItemType == NA_IT_I8 || m_eItemType == NA_IT_UI8)
        m_eItemType = NA_IT_IDAUTO;
    else if (m_eItemType == NA_IT_I4 || m_eItemType == NA_IT_UI4)
        m_eItemType = NA_IT_IDAUTO4;
}

void CNAItemDescription::SetDBType(const wchar_t* pszText, unsigned nCode) {
    m_clDBType.Set(pszText);
    m_nDBTypeCode = nCode;
}

void CNAItemDescription::SetRecordPosition(int nOffset, int nSubItemRecordIndice) {
    m_nOffset = nOffset;
    m_nSubItemRecordIndice = nSubItemRecordIndice;
}

// Passing the item's own default skips the copy but still retypes it. Null resets the default to a
// typed null. Any other value is copied and then cast to the item's value type.
void CNAItemDescription::SetDefaultValue(const CAny* pclValue, int) {
    if (pclValue != &m_clDefaultValue) {
        if (pclValue == nullptr) {
            m_clDefaultValue.__SetType(eGetItemVQType(), 0);
            m_clDefaultValue.SetNull(1);
            return;
        }
        m_clDefaultValue = *pclValue;
    }
    const unsigned short nType = eGetItemVQType();
    if (m_clDefaultValue.nGetTypeCode() != nType) m_clDefaultValue.__nCastTo(nType, nullptr, 1);
}

// When the cast fails (a result past the host's last success code), the default becomes an empty
// value of the new type. It keeps its former null state.
void CNAItemDescription::_RetypeDefaultValue() {
    const unsigned short nType = eGetItemVQType();
    if (m_clDefaultValue.nGetTypeCode() == nType) return;
    if (m_clDefaultValue.__nCastTo(nType, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) {
        const int bNull = m_clDefaultValue.bIsNull();
        m_clDefaultValue.__SetType(nType, 0);
        m_clDefaultValue.SetNull(bNull);
    }
}

// ------------------------------------------------------------------------------------------------
// Components, type changes, completion
// ------------------------------------------------------------------------------------------------

bool CNAItemDescription::bAddComponent(CNAItemDescription* pclItem) {
    // A null item, or an array that did not grow, answers false without taking a reference. A
    // composite key grows by each part's size, so components must be added after the key type is
    // set.
    if (pclItem == nullptr) return false;
    const int n = m_tabComponents.nGetNbElement();
    m_tabComponents.Ajoute(pclItem);
    if (m_tabComponents.nGetNbElement() == n) return false;
    pclItem->AddRef();
    if (bIsComposedKey()) m_nItemSize += g_nGetComposedKeyPartSize(pclItem);
    return true;
}

// Copies the other item's type. The DB type code is reset because the interface does not expose
// it; the class overload below restores it. Without bKeepAutoId, IDAUTO becomes I8 and IDAUTO4
// becomes I4.
bool CNAItemDescription::bChangeType(INAItemDescription* piOther, int bKeepAutoId) {
    m_nDimension = piOther->nGetDimension();
    m_nItemSize = piOther->nGetItemSize();
    m_eItemType = piOther->eNAGetItemType();
    m_clDBType.Set(piOther->pszGetDBType());
    m_nDBTypeCode = 0;
    if (!bKeepAutoId) {
        if (m_eItemType == NA_IT_IDAUTO)
            m_eItemType = NA_IT_I8;
        else if (m_eItemType == NA_IT_IDAUTO4)
            m_eItemType = NA_IT_I4;
    }
    // A decimal takes both digit counts, and a time or datetime only its fractional digits. Every
    // other type clears both, so stale digits never outlive a type change.
    if (m_eItemType == NA_IT_DECIMAL) {
        m_nIntegerPart = piOther->nGetIntegerPart();
        m_nDecimalPart = piOther->nGetDecimalPart();
    } else if (m_eItemType == NA_IT_HEURE || m_eItemType == NA_IT_DATETIME) {
        m_nIntegerPart = 0;
        m_nDecimalPart = piOther->nGetDecimalPart();
    } else {
        m_nIntegerPart = 0;
        m_nDecimalPart = 0;
    }
    _RetypeDefaultValue();
    return true;
}

bool CNAItemDescription::bChangeType(CNAItemDescription* pclOther, int bKeepAutoId) {
    bChangeType(static_cast<INAItemDescription*>(pclOther), bKeepAutoId);
    m_nDBTypeCode = pclOther->m_nDBTypeCode;
    return true;
}

// Only the type changes; the size stays as it was. This suits memos, whose record size is already
// 8.
bool CNAItemDescription::bChangeTypeMemo(eNA_ITEMTYPE eType) {
    m_eItemType = eType;
    _RetypeDefaultValue();
    return true;
}

bool CNAItemDescription::bCompleteDescription(INAItemDescription* piOther, int bUnique, unsigned nKeyIndice) {
    // bUnique also decides whether an auto id is kept, so an item completed without uniqueness
    // allowed becomes a plain integer.
    bChangeType(piOther, bUnique);
    m_clExtendedInfo.Set(piOther->pszGetExtendedInfo());
    m_clCaption.Set(piOther->pszGetCaption());
    if (piOther->bIsKey()) {
        uint16_t w = 0;
        if (piOther->bGetAscendant(-1)) w |= NA_KEY_ASCENDANT;
        if (piOther->bGetDescendant(-1)) w |= NA_KEY_DESCENDANT;
        if (piOther->bGetIgnoreCase(-1)) w |= NA_KEY_IGNORECASE;
        if (piOther->bGetIgnorePunctuation(-1)) w |= NA_KEY_IGNOREPUNCTUATION;
        if (piOther->bGetIgnoreAccent(-1)) w |= NA_KEY_IGNOREACCENT;
        // Without uniqueness every key allows duplicates and is never primary. Example: the host's
        // unique primary ascending key gives ASCENDANT | DUPLICATES here.
        if (!bUnique) {
            w |= NA_KEY_DUPLICATES;
        } else {
            w |= piOther->bUnique() ? NA_KEY_UNIQUE : NA_KEY_DUPLICATES;
            if (piOther->bPrimary()) w |= NA_KEY_PRIMARY;
        }
        m_wKeyFlags = w;
        m_nKeyIndice = static_cast<int32_t>(nKeyIndice);
    } else {
        // The host's item is no key: neither is this one any more, so that it can leave the key list.
        m_wKeyFlags = static_cast<uint16_t>(m_wKeyFlags & ~NA_KEY_KINDS);
        m_nKeyIndice = -1;
    }
    // The names in the source come from the host's item last, after the type and key flags.
    m_clNameInSource.Set(piOther->pszGetNameInSource());
    m_clSourceName.Set(piOther->pszGetSourceName());
    return true;
}

// A computed item is its own source: its name in source is its name, and it has no source name. A
// null item or expression leaves the type untouched.
bool CNAItemDescription::bCompleteDescriptionCalcul(IInfoRubrique* piItem) {
    // Host engine codes of a value and operator kinds of an expression that matter here.
    constexpr int YF_NONE = 0, YF_MEMOTEXT = 29, YF_MEMOBINARY = 30, YF_MEMOUNICODE = 40, YF_UNDEFINED = 41;
    constexpr int OP_TEXTFUNCTION_FIRST = 95, OP_TEXTFUNCTION_LAST = 96;
    if (piItem == nullptr) return true;
    m_clNameInSource.Set(m_clName.pszGet());
    m_clSourceName.Vide();
    m_nCalculatedItemCode = static_cast<uint32_t>(piItem->bCalcule());
    IExpOpExpression* piExpression = piItem->piGetExpression();
    if (piExpression == nullptr) return true;
    const int nCode = piExpression->nGetTypeMoteur();
    // An expression with no type, or an undefined one, keeps the type the item already has.
    if (nCode == YF_NONE || nCode == YF_UNDEFINED) return true;
    const int eOperator = piExpression->eGetOperateur();
    // Text-function operators fold a Unicode item to ANSI, halving its size (40 becomes 20) and
    // turning a Unicode memo into a text memo. The default is cast to a wide-string value, or
    // emptied with its null state kept when the cast fails.
    if (eOperator >= OP_TEXTFUNCTION_FIRST && eOperator <= OP_TEXTFUNCTION_LAST) {
        if (m_eItemType == NA_IT_UNICODE) {
            m_eItemType = NA_IT_TEXTE;
            m_nItemSize /= 2;
        } else if (m_eItemType == NA_IT_MEMOUNICODE) {
            m_eItemType = NA_IT_MEMOTEXTE;
        }
        if (m_clDefaultValue.__nCastTo(VQTYPE_PSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) {
            const int bNull = m_clDefaultValue.bIsNull();
            m_clDefaultValue.__SetType(VQTYPE_PSTRW, 0);
            m_clDefaultValue.SetNull(bNull);
        }
        return true;
    }
    // A memo expression keeps an item that already holds its values inline.
    if ((nCode == YF_MEMOTEXT && m_eItemType == NA_IT_TEXTE) ||
        (nCode == YF_MEMOUNICODE && m_eItemType == NA_IT_UNICODE) ||
        (nCode == YF_MEMOBINARY && m_eItemType == NA_IT_BINAIRE))
        return true;
    // Memo expressions take the 8 bytes of a memo. Any other expression takes the size the
    // expression reports.
    if (nCode == YF_MEMOTEXT || nCode == YF_MEMOUNICODE || nCode == YF_MEMOBINARY)
        m_nItemSize = 8;
    else
        m_nItemSize = static_cast<uint32_t>(piExpression->nGetTaille());
    // Engine codes above 41 map to a text memo. Leaving DECIMAL clears the digit counts so
    // bTypeMatch and the clone do not see them.
    const eNA_ITEMTYPE eType = CNADataSourceDescription::g_eGetNAItemType(static_cast<unsigned>(nCode));
    if (m_eItemType == NA_IT_DECIMAL && eType != NA_IT_DECIMAL) {
        m_nIntegerPart = 0;
        m_nDecimalPart = 0;
    }
    m_eItemType = eType;
    _RetypeDefaultValue();
    return true;
}

// Answers whether this item can hold values of piOther. With bFoldUnicode both sides are compared
// as ANSI, halving Unicode sizes first. Between equal sized types the other must not be longer: a
// text of size 31 does not fit one of size 21.
bool CNAItemDescription::bTypeMatch(const INAItemDescription* piOther, int bFoldUnicode, int bLooseDates) const {
    eNA_ITEMTYPE eThis = m_eItemType;
    unsigned nThisSize = m_nItemSize;
    eNA_ITEMTYPE eOther = piOther->eNAGetItemType();
    unsigned nOtherSize = piOther->nGetItemSize();
    if (bFoldUnicode) {
        s_Type2Ansi(&eThis, &nThisSize);
        s_Type2Ansi(&eOther, &nOtherSize);
    }
    if (eThis == eOther) {
        switch (eThis) {
            case NA_IT_TEXTE:
            case NA_IT_HEURE:
            case NA_IT_BINAIRE:
            case NA_IT_UNICODE:
                return nOtherSize <= nThisSize;
            case NA_IT_DECIMAL:
                // A decimal must be at least as wide on both sides of the point; a datetime needs
                // at least as many fractional digits unless bLooseDates.
                return piOther->nGetDecimalPart() <= m_nDecimalPart && piOther->nGetIntegerPart() <= m_nIntegerPart;
            case NA_IT_DATETIME:
                return bLooseDates || piOther->nGetDecimalPart() <= m_nDecimalPart;
            default:
                return true;
        }
    }
    // Between different types, an integer-like item compares the digit counts of the two value
    // types. A 10-digit value type accepts a 5-digit one but not a 19-digit one. A value type
    // without digit information on either side gives false.
    const unsigned short nOtherVQ = ConverteItemToVQType(eOther, 0);
    int nOtherDigits, nOtherDecimals;
    if (bEntierLike(eThis)) {
        int nDigits, nDecimals;
        if (!s_bGetDecimalInfo(ConverteItemToVQType(eThis, 0), &nDigits, &nDecimals)) return false;
        if (!s_bGetDecimalInfo(nOtherVQ, &nOtherDigits, &nOtherDecimals)) return false;
        return nOtherDigits <= nDigits && nOtherDecimals <= nDecimals;
    }
    // The remaining targets accept only the listed types. A Unicode item of size 40 accepts text
    // up to size 80. A DECIMAL(10,2) compares the other's digits with the total of 12: it accepts
    // a 10-digit integer but not a 19-digit one.
    switch (eThis) {
        case NA_IT_R8:
            return eOther == NA_IT_R4;
        case NA_IT_DATE6:
        case NA_IT_HEURE:
            return eOther == NA_IT_DATETIME && bLooseDates;
        case NA_IT_DATE8:
            return eOther == NA_IT_DATE6 || (eOther == NA_IT_DATETIME && bLooseDates);
        case NA_IT_MEMOTEXTE:
            return eOther == NA_IT_IMAGE || eOther == NA_IT_TEXTE;
        case NA_IT_MEMOBINAIRE4:
        case NA_IT_MEMOBINAIRE:
            return eOther == NA_IT_BINAIRE;
        case NA_IT_DATETIME:
            return eOther == NA_IT_DATE6 || eOther == NA_IT_HEURE || eOther == NA_IT_DATE8;
        case NA_IT_UNICODE:
            return eOther == NA_IT_TEXTE && nOtherSize <= 2 * nThisSize;
        case NA_IT_MEMOUNICODE:
            return eOther == NA_IT_TEXTE || eOther == NA_IT_MEMOTEXTE || eOther == NA_IT_IMAGE ||
                   eOther == NA_IT_UNICODE;
        case NA_IT_DECIMAL:
            if (!s_bGetDecimalInfo(nOtherVQ, &nOtherDigits, &nOtherDecimals)) return false;
            return static_cast<unsigned>(nOtherDigits) <= m_nIntegerPart + m_nDecimalPart &&
                   static_cast<unsigned>(nOtherDecimals) <= m_nDecimalPart;
        default:
            return false;
    }
}

// No DB type code answers EMPTY. The connection may also declare the code unknown to the database.
// Otherwise the item type itself is the DB type.
eNA_ITEMTYPE CNAItemDescription::eNAGetDBType(CNAConnectionDescription* pclConnection) const {
    if (m_nDBTypeCode == 0) return NA_IT_EMPTY;
    if (pclConnection != nullptr && pclConnection->bDBTypeUnkwnownByDB(static_cast<int>(m_nDBTypeCode)))
        return NA_IT_EMPTY;
    return m_eItemType;
}

// ------------------------------------------------------------------------------------------------
// Clone
// ------------------------------------------------------------------------------------------------

CNAItemDescription* CNAItemDescription::pclGetCloneItemDescription(CNADataSourceDescription* pclTarget,
                                                                   eCLONEDESC eFlags) {
    // Without a driver, or when its factory fails, there is no clone.
    CNAItemDescription* pcl =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
    if (pcl == nullptr) return nullptr;
    pcl->m_clName.Set(m_clName.pszGet());
    pcl->m_clExtendedInfo.Set(m_clExtendedInfo.pszGet());
    pcl->m_clCaption.Set(m_clCaption.pszGet());
    pcl->m_clDBType.Set(m_clDBType.pszGet());
    pcl->m_nDBTypeCode = m_nDBTypeCode;
    pcl->m_nDimension = m_nDimension;
    pcl->m_nItemSize = m_nItemSize;
    // The clone's key index is the target's key count at clone time, or -1 without a target.
    pcl->m_nKeyIndice = pclTarget != nullptr ? static_cast<int32_t>(pclTarget->nGetNumKeys()) : -1;
    pcl->m_eItemType = m_eItemType;
    pcl->m_nPhysicalIndice = m_nPhysicalIndice;
    pcl->m_nPhysicalIndiceDB = m_nPhysicalIndiceDB;
    pcl->m_wKeyFlags = m_wKeyFlags;
    pcl->m_nOffset = m_nOffset;
    pcl->m_nSubItemRecordIndice = m_nSubItemRecordIndice;
    pcl->m_clDefaultValue = m_clDefaultValue;
    pcl->m_nIntegerPart = m_nIntegerPart;
    pcl->m_nDecimalPart = m_nDecimalPart;
    pcl->m_clSourceName.Set(m_clSourceName.pszGet());
    pcl->m_clNameInSource.Set(m_clNameInSource.pszGet());
    pcl->m_clSourceTable.Set(m_clSourceTable.pszGet());
    pcl->m_nCalculatedItemCode = m_nCalculatedItemCode;
    pcl->m_dwItemFlags = m_dwItemFlags;
    // CLONEDESC_KEYALL turns every item that is not a key and not a text memo into an ascending
    // key with duplicates.
    if ((eFlags & CLONEDESC_KEYALL) && m_wKeyFlags == 0 && !g_bIsMemoText(m_eItemType))
        pcl->m_wKeyFlags = NA_KEY_DUPLICATES | NA_KEY_ASCENDANT;
    // CLONEDESC_DATEASTEXT retypes dates and datetimes as text, with an ANSI-string default. The
    // size is copied unchanged.
    if ((eFlags & CLONEDESC_DATEASTEXT) && (m_eItemType == NA_IT_DATE8 || m_eItemType == NA_IT_DATETIME)) {
        pcl->m_eItemType = NA_IT_TEXTE;
        pcl->m_clDefaultValue.__SetType(VQTYPE_PSTRA, 0);
    }
    // Components are found again by name among the target's items, and those not found are
    // skipped. The lookup returns an external reference, which is swapped for an internal one so
    // the clone holds the same kind as bAddComponent. The size was copied, so it is not summed
    // again.
    if (pclTarget != nullptr) {
        for (int i = 0; i < m_tabComponents.nGetNbElement(); i++) {
            CNAItemDescription* pclComponent = pclTarget->pclNAGetCorrespondingItem(m_tabComponents[i]->pszGetName());
            if (pclComponent == nullptr) continue;
            pcl->m_tabComponents.Ajoute(pclComponent);
            pclComponent->AddRef();
            pclComponent->nExternalRelease();
        }
    }
    return pcl;
}

// ------------------------------------------------------------------------------------------------
// Static type functions
// ------------------------------------------------------------------------------------------------

unsigned CNAItemDescription::s_nGetDecimalSize(int nPrecision) {
    // Precisions outside 0 to 38 give 0.
    if (nPrecision < 0 || nPrecision > 38) return 0;
    return s_abyDecimalSize[nPrecision];
}

// Byte size of a value in the host record image. Text adds a terminator (size + 1), binary adds 2,
// Unicode and image take 4 * size + 4. A time takes 5 bytes plus up to 5 fractional digits: f = 3
// gives 8, and f = 9 gives 10. A decimal of precision 0 takes 18 bytes. Unlisted types give 0.
unsigned CNAItemDescription::s_nGetYFSize(eNA_ITEMTYPE eType, unsigned long nSize, int f) {
    switch (eType) {
        case NA_IT_IDAUTO:
        case NA_IT_R8:
        case NA_IT_MEMOTEXTE:
        case NA_IT_MEMOBINAIRE:
        case NA_IT_I8:
        case NA_IT_UI8:
        case NA_IT_DATETIME:
        case NA_IT_TIMELENGHT:
        case NA_IT_MEMOUNICODE:
            return 8;
        case NA_IT_TEXTE:
            return static_cast<unsigned>(nSize + 1);
        case NA_IT_I2:
        case NA_IT_UI2:
            return 2;
        case NA_IT_I1:
        case NA_IT_UI1:
        case NA_IT_CHAR:
        case NA_IT_BOOLEEN:
            return 1;
        case NA_IT_I4:
        case NA_IT_R4:
        case NA_IT_UI4:
        case NA_IT_IDAUTO4:
            return 4;
        case NA_IT_HEURE:
            return f > 0 ? 5 + static_cast<unsigned>(f < 5 ? f : 5) : 5;
        case NA_IT_DATE8:
            return 9;
        case NA_IT_MONETAIRE:
            return 10;
        case NA_IT_IMAGE:
        case NA_IT_UNICODE:
            return static_cast<unsigned>(4 * nSize + 4);
        case NA_IT_BINAIRE:
            return static_cast<unsigned>(nSize + 2);
        case NA_IT_DECIMAL:
            return f == 0 ? 18 : s_nGetDecimalSize(f);
        default:
            return 0;
    }
}

// Negative counts give a double. With no decimals the integer digits pick the narrowest integer: 3
// digits give I2, 12 give I8. With fewer than 7 decimals and fewer than 11 integer digits the
// result is a 10-byte currency. Otherwise a total under 39 gives a DECIMAL sized by precision: 12
// and 2 give precision 14, while 30 and 10 give R8.
void CNAItemDescription::s_GetTypeFromFormat(int i, int d, eNA_ITEMTYPE* peType, unsigned* pnSize) {
    auto set = [&](eNA_ITEMTYPE e, unsigned n) {
        *peType = e;
        *pnSize = n;
    };
    if (i < 0 || d < 0) return set(NA_IT_R8, 8);
    if (d == 0) {
        if (i == 0) return set(NA_IT_R8, 8);
        if (i <= 2) return set(NA_IT_I1, 1);
        if (i <= 4) return set(NA_IT_I2, 2);
        if (i <= 9) return set(NA_IT_I4, 4);
        if (i <= 19) return set(NA_IT_I8, 8);
    } else if (d < 7 && i < 11) {
        return set(NA_IT_MONETAIRE, 10);
    }
    if (d < 39 && i < 39 && i + d < 39) return set(NA_IT_DECIMAL, i + d == 0 ? 18 : s_nGetDecimalSize(i + d));
    set(NA_IT_R8, 8);
}

// Digits and decimals a value type can carry, with decimals 0 except for currency. Unlisted types
// answer false and leave the digit count unset.
bool CNAItemDescription::s_bGetDecimalInfo(unsigned short nVQType, int* pnDigits, int* pnDecimals) {
    *pnDecimals = 0;
    switch (nVQType) {
        case VQTYPE_BOOL:
            *pnDigits = 1;
            return true;
        case VQTYPE_UI1:
        case VQTYPE_I1:
            *pnDigits = 3;
            return true;
        case VQTYPE_UI2:
        case VQTYPE_I2:
            *pnDigits = 5;
            return true;
        case VQTYPE_UI4:
        case VQTYPE_I4:
        case VQTYPE_UIX:
            *pnDigits = 10;
            return true;
        case VQTYPE_UI8:
        case VQTYPE_I8:
        case VQTYPE_DUREE:
            *pnDigits = 19;
            return true;
        case VQTYPE_CY:
            *pnDigits = 33;
            *pnDecimals = 5;
            return true;
        default:
            return false;
    }
}

// Unicode text becomes ANSI text of half the size. A Unicode memo becomes a text memo of the same
// size.
void CNAItemDescription::s_Type2Ansi(eNA_ITEMTYPE* peType, unsigned* pnSize) {
    if (*peType == NA_IT_UNICODE) {
        *peType = NA_IT_TEXTE;
        *pnSize >>= 1;
    } else if (*peType == NA_IT_MEMOUNICODE) {
        *peType = NA_IT_MEMOTEXTE;
    }
}

// Components are compared by address, not by name. Each is fetched through the host's numbering
// from 1 and released at once, and the loop stops at the first match. A null key answers false.
bool CNAItemDescription::bIsComponentOf(INAItemDescription* piKey, INAItemDescription* piItem) {
    if (piKey == nullptr) return false;
    const int n = piKey->nGetNumComponents();
    bool bTrouve = false;
    for (int i = 1; i <= n && !bTrouve; i++) {
        INAItemDescription* piComponent = piKey->piGetItemComponent(i);
        if (piComponent == nullptr) continue;
        bTrouve = piComponent == piItem;
        piComponent->nExternalRelease();
    }
    return bTrouve;
}
