// Column: binding to the record, names, properties, values, NULL equivalence, change detection,
// memo writes and files, composite-key values and the trace text.
#include "native/model/NAColumn.h"

#include <cstring>
#include <cwchar>

#include "core/VQBIN.h"
#include "core/XYString.h"
#include "core/XYStringConcat.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/ItemAsRead.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAConvertVariantTypes.h"
#include "native/model/NARecord.h"
#include "native/model/NAServerTypes.h"
#include "native/model/NAYFRecord.h"
#include "native/model/ServerTextNul.h"
#include "native/model/StatementServices.h"
#include "variant/VQCalc.h"

namespace {

// The value converter's unit, whose conversion failure a column write reports.
constexpr int FILE_ID_CONVERTER = 12;
// Site numbers passed with FILE_ID_CONVERTER to the two refusal reporters in bSetValue: one for a
// text holding a NUL character, the other for a text longer than the item holds.
constexpr int SITE_TEXT_NUL = 7;
constexpr int SITE_TEXT_TOO_LONG = 8;

// The text types, including the time-length type. bNullOrEquivalent uses them twice: they make a
// column date-like on server kind 1, and they keep an empty text from counting as NULL on a column
// that is not nullable.
bool bTexteLike(eNA_ITEMTYPE e) {
    return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE ||
           e == NA_IT_TIMELENGHT;
}

// Known not to hold NULL: asked of the item from version 9 on, else only identifiers are.
bool bSansNull(INAItemDescription* pi) {
    if (pi->nGetVersion() >= 9) return !pi->vbConstraintNullAllowed();
    return g_bIsIdAuto(pi->eNAGetItemType());
}

}  // namespace

// Takes one reference on the error object and one external reference on the item description. The
// destructor releases both. Either may be null.
CNAColumn::CNAColumn(CNAError* pclError, INAItemDescription* piItem) : m_piItem(piItem), m_pclError(pclError) {
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_piItem != nullptr) m_piItem->ExternalAddRef();
}

// The value is first detached from its server-text target, then released. After that the server
// text, the catalogue description and the error are released. The composite-key component array is
// owned by the column and deleted with it.
CNAColumn::~CNAColumn() {
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
    if (m_pclValue != nullptr) {
        m_pclValue->SetServerTextTarget(nullptr);
        m_pclValue->nRelease();
    }
    if (m_pclServerText != nullptr) m_pclServerText->nRelease();
    if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
    if (m_pclError != nullptr) m_pclError->nRelease();
    delete m_pclComponents;
}

// ------------------------------------------------------------------------------------------------
// Life and binding
// ------------------------------------------------------------------------------------------------

int CNAColumn::vbInit(CNARecord* pclRecord, CNAItemDescription* pclImported) {
    // The item the catalogue describes first: it tells the names the server gave.
    if (pclImported != nullptr && !bSetImportedItemDesc(pclImported)) return 0;
    // The record is set before bFormatName because the connection is reached through it. A
    // composite key stops here with no variant of its own: bGetCurrentValue builds its value from
    // the components.
    m_pclRecord = pclRecord;
    if (!bFormatName()) return 0;
    if (bIsComposedKey()) return 1;
    return bInitVariant(pclRecord);
}

int CNAColumn::bFormatName() {
    // Clearing the cached select name makes pszGetFormatedSelectName rebuild it from the names
    // formatted below. Without a connection both names are stored as they stand.
    m_clSelectName.Vide();
    CNAConnectionDescription* pclCnx = pclGetCnx();
    if (pclCnx == nullptr) {
        m_clFormatedName.Set(pszGetName());
        m_clFormatedOriginalName.Set(pszGetOriginalName());
        return 1;
    }
    // A name the server's catalogue gave is a name, whatever its characters: one that starts with
    // a quote is no name the host quoted itself, and passed as it stands it would name another
    // column (the name "x" in its quotes is the column x) or none.
    if (bOriginalNameFromServer()) {
        const wchar_t* pszOriginal = pszGetOriginalName();
        const wchar_t* pszName = pszGetName();
        // Example: the catalogue gave the original name X and the host name is also X, so both are
        // formatted as server names. If the host name is Y, Y is formatted as an item name. A
        // failure on the original name skips the second call and returns 0.
        return pclCnx->bFormatServerName(m_pclError, pszOriginal, &m_clFormatedOriginalName) &&
               (wcscmp(pszName, pszOriginal) == 0 ? pclCnx->bFormatServerName(m_pclError, pszName, &m_clFormatedName)
                                                  : pclCnx->bFormatItemName(m_pclError, pszName, &m_clFormatedName));
    }
    // Neither name came from the catalogue, so both are formatted as item names. A failure on the
    // first skips the second.
    return pclCnx->bFormatItemName(m_pclError, pszGetName(), &m_clFormatedName) &&
           pclCnx->bFormatItemName(m_pclError, pszGetOriginalName(), &m_clFormatedOriginalName);
}

bool CNAColumn::bOriginalNameFromServer() const {
    // True only when a catalogue description is attached and its source name matches the original
    // name exactly, case included. An empty source name falls back to the description's plain
    // name.
    if (m_pclImported == nullptr || m_piItem == nullptr) return false;
    const wchar_t* pszServer = m_pclImported->pszGetNameInSource();
    if (pszServer == nullptr || pszServer[0] == 0) pszServer = m_pclImported->pszGetName();
    const wchar_t* pszOriginal = pszGetOriginalName();
    return pszServer != nullptr && pszOriginal != nullptr && wcscmp(pszServer, pszOriginal) == 0;
}

int CNAColumn::bSetImportedItemDesc(CNAItemDescription* pclImported) {
    // Setting the same description again does nothing. Otherwise the new one is referenced before
    // the old one is released.
    if (pclImported == m_pclImported) return 1;
    if (pclImported != nullptr) pclImported->ExternalAddRef();
    if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
    m_pclImported = pclImported;
    // Bound to a record already: its names as the catalogue now says.
    return m_pclRecord != nullptr ? bFormatName() : 1;
}

void CNAColumn::AddCompositeKey(CNAColumn* pclColumn) {
    // The component array is made on the first component and keeps the order of addition.
    // _bGetComposedKeyValue reads components by that order against the item's component count.
    if (m_pclComponents == nullptr) m_pclComponents = new CNARefArray<CNAColumn>(5, 30);
    m_pclComponents->Ajoute(pclColumn);
}

// Rebinds the value to the bound record after the item's type changed.
int CNAColumn::bUpdateChangedTypeInCurrentRecord() {
    return bInitVariant(m_pclRecord);
}

// The variant is allocated once and kept across calls; later calls only retype and rebind it. A
// non-memo variant is a buffer over slot 0 of the record's current image, so that image must
// exist. A memo variant holds its own value.
int CNAColumn::bInitVariant(CNARecord* pclRecord) {
    if (m_pclValue == nullptr) {
        if (CNADriver::s_pclDriver == nullptr) {
            // No driver object, no factory: nothing can be made.
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetCnx());
            return 0;
        }
        m_pclValue = CNADriver::s_pclDriver->pclAllocVariant(m_pclError, pclGetCnx());
        if (m_pclValue == nullptr) return 0;
        m_pclValue->AddRef();
    }
    if (bIsMemo()) {
        m_pclValue->InitTypeVariantAny(eGetVQType(), 0);
    } else {
        CNAYFRecord* pclImage = pclRecord != nullptr ? pclRecord->pclGetNAYFRecord() : nullptr;
        unsigned char* pbySlot = pclImage != nullptr ? pclImage->pbyGetItemValue(m_piItem, 0) : nullptr;
        if (pbySlot == nullptr) return 0;
        // Sized by the item's size. On failure the variant stays allocated but unbound, and 0 is
        // returned.
        if (!m_pclValue->bInitTypeVariant(NAVARTYPE_BUFFER, pbySlot, nGetItemSize(), 0)) return 0;
    }
    m_pclValue->SetItemDesc(m_piItem, m_pclImported);
    if (!bIsMemo()) return 1;
    // A memo holds no value until one is read or set, as its slot's marker says.
    m_pclValue->SetNull();
    // Unbound, the memo keeps its own NULL value. Bound, the memo found at position k of the
    // record's memo list shares its value with the record's memo k; a memo not in the list keeps
    // its own.
    if (pclRecord == nullptr) return 1;
    const CRefArray<CNAColumn>* pTab = pclRecord->pclGetTabColumnMemo();
    for (int k = 0; k < pTab->nGetNbElement(); k++)
        if (pTab->GetAt(k) == this) return pclRecord->bShareMemoValue(static_cast<unsigned>(k), m_pclValue);
    return 1;
}

bool CNAColumn::bKeepsServerText() const {
    // Only a date-time or time item qualifies, and only as a plain, non-composite column whose
    // server type is finer than the host's.
    const eNA_ITEMTYPE eType = eNAGetItemType();
    return (eType == NA_IT_DATETIME || eType == NA_IT_HEURE) && !bIsComposedKey() && eGetTypeColonne() == 0 &&
           NA_bServerTypeFinerThanHost(nGetDBType());
}

int CNAColumn::bBindServerText(int n) {
    // A negative memo index, or no value or record, detaches any server-text target and still
    // succeeds. Otherwise n is the memo position at which the record shares the server-text
    // variant.
    if (n < 0 || m_pclValue == nullptr || m_pclRecord == nullptr) {
        if (m_pclValue != nullptr) m_pclValue->SetServerTextTarget(nullptr);
        return 1;
    }
    if (m_pclServerText == nullptr) {
        if (CNADriver::s_pclDriver == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetCnx());
            return 0;
        }
        m_pclServerText = CNADriver::s_pclDriver->pclAllocVariant(m_pclError, pclGetCnx());
        if (m_pclServerText == nullptr) return 0;
        m_pclServerText->AddRef();
    }
    // Retyped and made NULL on each bind, so no text from an earlier binding remains in it.
    m_pclServerText->InitTypeVariantAny(eGetVQType(), 0);
    m_pclServerText->SetNull();
    m_pclValue->SetServerTextTarget(m_pclServerText);
    return m_pclRecord->bShareMemoValue(static_cast<unsigned>(n), m_pclServerText);
}

int CNAColumn::bInitVariant_NV_Any(CNAError*, CNAConvertVariant* pclConverter, unsigned short nType) const {
    pclConverter->SetItemDesc(m_piItem, m_pclImported);
    // A type of 0 means the column's own type. A memo gets size 0, any other item its item size;
    // the two renew methods below do the same.
    pclConverter->InitTypeVariantAny(nType != 0 ? nType : eGetVQType(), bIsMemo() ? 0 : nGetItemSize());
    return 1;
}

void CNAColumn::RenewVariant_NV_Any(CNAConvertVariant* pclConverter, unsigned short nType) const {
    pclConverter->RenewAs(m_piItem, m_pclImported, nType != 0 ? nType : eGetVQType(), bIsMemo() ? 0 : nGetItemSize());
}

int CNAColumn::bRenewVariantWithValue(CNAConvertVariant* pclConverter, unsigned short nType,
                                      const CAny* pclValue) const {
    return pclConverter->bRenewWithValue(m_piItem, m_pclImported, nType != 0 ? nType : eGetVQType(),
                                         bIsMemo() ? 0 : nGetItemSize(), pclValue);
}

void CNAColumn::SetAliasNomTable(const wchar_t* pszAlias, const wchar_t* pszFormated) {
    m_clAliasNomTable.Set(pszAlias);
    m_clFormatedAliasNomTable.Set(pszFormated);
}

// ------------------------------------------------------------------------------------------------
// Names
// ------------------------------------------------------------------------------------------------

const wchar_t* CNAColumn::pszGetOriginalName() const {
    // Falls back to the host name when the item has no source name or an empty one.
    const wchar_t* psz = m_piItem->pszGetNameInSource();
    return psz != nullptr && psz[0] != 0 ? psz : pszGetName();
}

const wchar_t* CNAColumn::pszGetTableName() const {
    // Empty text, never null, when the column has no record.
    return m_pclRecord != nullptr ? m_pclRecord->pszGetTableName() : L"";
}

const wchar_t* CNAColumn::pszGetFormatedSelectName(int bNameOnly) {
    // Once built, the cached text is returned until bFormatName clears it, whatever bNameOnly is
    // on later calls.
    if (m_clSelectName.nTaille() > 0) return m_clSelectName.pszGet();
    // A column whose own text does not read back as its value is selected as another type.
    const wchar_t* pszReadAs = eGetTypeColonne() == 0 ? NA_pszServerTypeReadAs(nGetDBType()) : nullptr;
    if (bNameOnly) {
        m_clSelectName.Set(m_clFormatedName.pszGet());
        if (pszReadAs != nullptr) {
            m_clSelectName.Add(L"::");
            m_clSelectName.Add(pszReadAs);
        }
        return m_clSelectName.pszGet();
    }
    // A query column is qualified by its formatted table alias. Without one it is qualified by the
    // source name, formatted when a connection exists. A failed bFormatTableName is not reported
    // and leaves clTable as it stands.
    if (bSourceIsQuery()) {
        CTString clTable(pszGetFormatedAliasNomTable());
        if (clTable.nTaille() == 0 && pszGetSourceName() != nullptr && pszGetSourceName()[0] != 0) {
            CNAConnectionDescription* pclCnx = pclGetCnx();
            if (pclCnx != nullptr)
                pclCnx->bFormatTableName(m_pclError, pszGetSourceName(), &clTable);
            else
                clTable.Set(pszGetSourceName());
        }
        if (clTable.nTaille() > 0) {
            m_clSelectName.Set(clTable.pszGet());
            m_clSelectName.Add(L'.');
        }
    }
    // The full form uses the original name. Example: alias t, original name c and no read-as type
    // give t.c. A table column gives c alone.
    m_clSelectName.Add(m_clFormatedOriginalName.pszGet());
    if (pszReadAs != nullptr) {
        m_clSelectName.Add(L"::");
        m_clSelectName.Add(pszReadAs);
    }
    return m_clSelectName.pszGet();
}

// ------------------------------------------------------------------------------------------------
// Properties
// ------------------------------------------------------------------------------------------------

INAItemDescription* CNAColumn::piGetItem() const {
    // Returns the item with an external reference that the caller must release.
    m_piItem->ExternalAddRef();
    return m_piItem;
}

eNA_ITEMTYPE CNAColumn::eNAGetItemTypeOnDatabase() const {
    // NA_IT_EMPTY without a catalogue description; the Ex form below falls back to the item's own
    // type instead.
    return m_pclImported != nullptr ? m_pclImported->eNAGetDBType(pclGetCnx()) : NA_IT_EMPTY;
}

eNA_ITEMTYPE CNAColumn::eNAGetItemTypeOnDatabaseEx() const {
    return m_pclImported != nullptr ? m_pclImported->eNAGetItemType() : eNAGetItemType();
}

unsigned CNAColumn::nGetDBType() const {
    return m_pclImported != nullptr ? m_pclImported->nGetDBTypeCode() : 0;
}

// -1 marks a column with no catalogue description.
int CNAColumn::nGetLogicalSizeOnDatabase() const {
    return m_pclImported != nullptr ? static_cast<int>(m_pclImported->nGetLogicalSize(0)) : -1;
}

int CNAColumn::bIsAutoIncrementOnDataBase() const {
    return m_pclImported != nullptr && g_bIsIdAuto(m_pclImported->eNAGetItemType());
}

// n is zero-based. It returns null when out of range or when no component was added.
CNAColumn* CNAColumn::_pclComponent(int n) const {
    if (m_pclComponents == nullptr || n < 0 || n >= m_pclComponents->nGetNbElement()) return nullptr;
    return m_pclComponents->GetAt(n);
}

bool CNAColumn::bIsComposedKeyComponent(const CNAColumn* pclColumn) const {
    if (m_pclComponents == nullptr) return false;
    for (int i = 0; i < m_pclComponents->nGetNbElement(); i++)
        if (m_pclComponents->GetAt(i) == pclColumn) return true;
    return false;
}

bool CNAColumn::bGetDescendantComponent(unsigned n) const {
    return m_piItem->bGetDescendant(static_cast<int>(n)) != 0;
}

bool CNAColumn::bGetIgnoreCase(int n) const {
    // The catalogue's case rule wins over the item's when a catalogue description is attached.
    if (m_pclImported != nullptr) return m_pclImported->bGetIgnoreCase(n) != 0;
    return m_piItem->bGetIgnoreCase(n) != 0;
}

bool CNAColumn::bIsUnique() const {
    // Unique when either the item or the catalogue says so.
    if (m_piItem->bUnique()) return true;
    return m_pclImported != nullptr && m_pclImported->bUnique();
}

bool CNAColumn::bUnique() const {
    return bIsUnique();
}

bool CNAColumn::bPrimary() const {
    // An auto-identifier type always counts as primary, whatever either description says.
    if (g_bIsIdAuto(eNAGetItemType())) return true;
    return m_piItem->bPrimary() || (m_pclImported != nullptr && m_pclImported->bPrimary());
}

bool CNAColumn::bUniqueNotNull() const {
    // Either description is enough: primary, or unique and known by bSansNull not to hold NULL. A
    // missing catalogue description is skipped.
    for (INAItemDescription* pi : {m_piItem, static_cast<INAItemDescription*>(m_pclImported)}) {
        if (pi == nullptr) continue;
        if (pi->bPrimary()) return true;
        if (pi->bUnique() && bSansNull(pi)) return true;
    }
    return false;
}

bool CNAColumn::bIsNullable() const {
    // From version 9 the item's null constraint decides. Before that only primary and
    // auto-identifier items count as not nullable.
    if (m_piItem->nGetVersion() >= 9) return m_piItem->vbConstraintNullAllowed() != 0;
    return !(m_piItem->bPrimary() || g_bIsIdAuto(eNAGetItemType()));
}

bool CNAColumn::bIsNullableOnDataBase() const {
    // The catalogue's not-null flag wins over the item's own rule.
    if (m_pclImported != nullptr) return (m_pclImported->dwGetItemFlags() & NA_ITEM_NOTNULL) == 0;
    return bIsNullable();
}

bool CNAColumn::bUpdatable() const {
    // Updatable unless a catalogue description says otherwise.
    return m_pclImported == nullptr || m_pclImported->bUpdatable() != 0;
}

bool CNAColumn::bIsMemoDB() const {
    if (m_pclImported != nullptr) return m_pclImported->bMemo() != 0;
    return bIsMemo();
}

unsigned CNAColumn::eGetTypeColonne() const {
    // A table's columns are all plain. A query's items are the driver's own descriptions, which
    // keep the kind the host's parsed query gave each selected item; an item the driver did not
    // describe carries none.
    if (!bSourceIsQuery()) return 0;
    // A query item that is not the driver's own description yields 0, as if plain.
    const auto* pclItem = dynamic_cast<const CNAItemDescription*>(m_piItem);
    return pclItem != nullptr ? pclItem->nGetCalculatedItemCode() : 0;
}

bool CNAColumn::bSourceIsQuery() const {
    return m_pclRecord != nullptr && m_pclRecord->bSourceIsQuery();
}

CSQLParserInfo* CNAColumn::pclGetSourceQueryNoRef() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetSourceQueryNoRef() : nullptr;
}

CNAConnectionDescription* CNAColumn::pclGetCnx() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetConnectionNoRef() : nullptr;
}

int CNAColumn::nGetMemoIndice() const {
    // Linear search of the record's memo list. Returns -1 when unbound or when the column is not
    // among the record's memos.
    if (m_pclRecord == nullptr) return -1;
    const CRefArray<CNAColumn>* pTab = m_pclRecord->pclGetTabColumnMemo();
    for (int k = 0; k < pTab->nGetNbElement(); k++)
        if (pTab->GetAt(k) == this) return k;
    return -1;
}

bool CNAColumn::bValueIsUnreadYet() const {
    return m_pclValue != nullptr && m_pclValue->eGetVarType() == NAVARTYPE_UNREAD;
}

int CNAColumn::bMustDefine(unsigned nFlag) const {
    // A composite key is never defined. A memo is defined only when nFlag holds the value 2; any
    // other column always is.
    if (bIsComposedKey()) return 0;
    if (bIsMemo()) return (nFlag & 2) != 0;
    return 1;
}

int CNAColumn::bMustBind(unsigned nFlag) const {
    // A calculated query item and a composite key are never bound. A memo is bound only when nFlag
    // holds the value 1.
    if (bSourceIsQuery() && eGetTypeColonne() != 0) return 0;
    if (bIsComposedKey()) return 0;
    if (bIsMemo()) return (nFlag & 1) != 0;
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Values
// ------------------------------------------------------------------------------------------------

CNAYFRecord* CNAColumn::_pclCurrentImage() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetNAYFRecord() : nullptr;
}

CNAYFRecord* CNAColumn::_pclOriginalImage() const {
    return m_pclRecord != nullptr ? m_pclRecord->pclGetOriginalNAYFRecord() : nullptr;
}

int CNAColumn::bSetValue(const CAny* pclValue, unsigned n) {
    // A memo's value goes into its variant; the attached file and the change mark are cleared, and
    // the image's defined bit follows the variant's NULL state. Any other value is written into
    // slot n of the current image.
    CNAYFRecord* pclImage = _pclCurrentImage();
    if (bIsMemo()) {
        m_clMemoFile.Vide();
        m_bModified = 0;
        if (m_pclValue == nullptr || !m_pclValue->bSetValue(pclValue)) return 0;
        if (pclImage != nullptr) pclImage->SetItemValueDefined(m_piItem, !m_pclValue->bIsNull(), 0);
        return 1;
    }
    if (pclImage == nullptr) return 0;
    // On refusal the causes are tried in order: a NUL character in the text, then a text too long
    // for the item, else a conversion error carrying the value's text.
    if (!pclImage->SetItemValue(m_piItem, pclValue, static_cast<int>(n))) {
        // The value cannot be held by the item: the slot and its bit were left as they were.
        if (NA_bTextHoldsNul(pclValue)) {
            NA_RefuseTextHoldingNul(m_pclError, pclGetCnx(), pszGetTableName(), pszGetName(), FILE_ID_CONVERTER,
                                    SITE_TEXT_NUL);
        } else if (CNAYFRecord::s_bTextCut(m_piItem, pclValue, static_cast<int>(n))) {
            NA_RefuseTextTooLong(m_pclError, pclGetCnx(), pszGetTableName(), pszGetName(), NA_nItemCharacters(m_piItem),
                                 FILE_ID_CONVERTER, SITE_TEXT_TOO_LONG);
        } else if (m_pclValue != nullptr) {
            CXYString<wchar_t> clTexte;
            nGetString(&clTexte, *pclValue, nullptr, 0);
            m_pclValue->_SetErrorConversionFailed(pclValue->nGetTypeCode(), clTexte.pszGet(), FILE_ID_CONVERTER, 6);
        }
        return 0;
    }
    // After a write the variant's NULL flag is set to match the slot's defined bit.
    if (m_pclValue != nullptr) {
        if (pclImage->bItemValueDefined(m_piItem, static_cast<int>(n)))
            m_pclValue->pclGetValue()->ClearFlags(VQTYPE_FLAG_NULL);
        else
            m_pclValue->SetNull();
    }
    return 1;
}

int CNAColumn::bSetValueNULL() {
    // Builds a NULL of the column's own type and writes it through bSetValue, so memos and plain
    // items each take their usual path.
    CAny clNull;
    clNull.__SetType(eGetVQType(), 0);
    clNull.SetNull(1);
    return bSetValue(&clNull, 0);
}

int CNAColumn::_bGetValue(CAny* pclOut, unsigned n, const CNAYFRecord* pclImage) const {
    // A missing image or an undefined slot gives a NULL of the column's type. pclOut is first set
    // to the empty type, then retyped. Both paths return 1.
    if (pclImage == nullptr || !pclImage->bItemValueDefined(m_piItem, static_cast<int>(n))) {
        pclOut->__SetType(VQTYPE_VIDE, 0);
        pclOut->__SetType(eGetVQType(), 0);
        pclOut->SetNull(1);
        return 1;
    }
    pclImage->GetItemValue(pclOut, m_piItem, static_cast<int>(n));
    return 1;
}

int CNAColumn::bGetCurrentValue(CAny* pclOut, unsigned n) {
    if (bIsMemo()) {
        if (m_pclValue == nullptr) return 0;
        // A memo with an attached file and a NULL variant loads the file into the variant on read.
        // A failed load returns 0.
        if (m_clMemoFile.nTaille() > 0 && m_pclValue->bIsNull() &&
            !m_pclValue->bLoadFile(m_clMemoFile.pszGet(), m_pclError, 1))
            return 0;
        return m_pclValue->bGetValue(pclOut);
    }
    if (bIsComposedKey()) {
        // A composite key is built into a zeroed binary of the key's size from its components. A
        // nonzero return from nSetSize is reported as out of memory.
        const unsigned long nTaille = nGetItemSize();
        CVQBIN clBin;
        if (clBin.nSetSize(static_cast<int>(nTaille), 0) != 0) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetCnx());
            return 0;
        }
        if (nTaille > 0) memset(clBin.pbyGetBuffer(), 0, nTaille);
        if (!_bGetComposedKeyValue(clBin.pbyGetBuffer(), nTaille)) return 0;
        pclOut->__SetType(VQTYPE_BIN, 0);
        pclOut->pclGetValeur()->SetValue(&clBin);
        pclOut->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
        return 1;
    }
    return _bGetValue(pclOut, n, _pclCurrentImage());
}

int CNAColumn::bGetOriginalValue(CAny* pclOut, unsigned n) {
    return _bGetValue(pclOut, n, _pclOriginalImage());
}

bool CNAColumn::bNull() {
    CAny cl;
    // The read's own result is ignored; only the NULL state of cl decides.
    bGetCurrentValue(&cl, 0);
    return cl.bIsNull();
}

unsigned char* CNAColumn::pGetValuePtr(CNAYFRecord* pclImage) const {
    return pclImage != nullptr ? pclImage->pbyGetItemValue(m_piItem, 0) : nullptr;
}

unsigned char* CNAColumn::pGetValuePtr(CNARecord* pclRecord) const {
    // A null record argument means the column's bound record.
    CNARecord* pcl = pclRecord != nullptr ? pclRecord : m_pclRecord;
    return pcl != nullptr ? pGetValuePtr(pcl->pclGetNAYFRecord()) : nullptr;
}

int CNAColumn::bRestaureOriginalValue(CNAConvertVariant* pclOriginal) {
    // The change mark is cleared before the null check, so it is cleared even when there is no
    // variant. The result of bCopyVariant is not checked.
    SetNotModified();
    if (m_pclValue == nullptr) return 0;
    if (pclOriginal != nullptr)
        m_pclValue->bCopyVariant(pclOriginal);
    else
        m_pclValue->SetNull();
    return 1;
}

CNAConvertVariant* CNAColumn::pclGetVariantClone() {
    CNAConvertVariant* pcl = pclGetNAValue();
    return pcl != nullptr ? pcl->pclGetCloneVariant() : nullptr;
}

void CNAColumn::SetValueIsUnreadYet() {
    // A value bound to its record slot is read with the row; only a value held by the converter (a
    // memo) waits to be read.
    if (m_pclValue != nullptr && m_pclValue->eGetVarType() != NAVARTYPE_BUFFER) m_pclValue->SetUnreadYet();
    if (bIsMemo()) SetNotModified();
    _SetItemValueDefinedInYFRecord(1, 0);
}

void CNAColumn::_SetItemValueDefinedInYFRecord(int bDefined, unsigned n) {
    CNAYFRecord* pclImage = _pclCurrentImage();
    if (pclImage != nullptr) pclImage->SetItemValueDefined(m_piItem, bDefined, static_cast<int>(n));
}

int CNAColumn::bOriginalValueDefined() const {
    const CNAYFRecord* pclImage = _pclOriginalImage();
    return pclImage != nullptr && pclImage->bItemValueDefined(m_piItem, 0);
}

int CNAColumn::bConvertDataToDB() {
    if (m_pclValue == nullptr) return 0;
    // For a buffer-bound value, the NULL flag is first set from bValueDefined. A NULL-equivalent
    // value, such as an all-zero date on a date column, is therefore converted as NULL.
    if (m_pclValue->eGetVarType() == NAVARTYPE_BUFFER) {
        if (!bValueDefined())
            m_pclValue->SetNull();
        else
            m_pclValue->pclGetValue()->ClearFlags(VQTYPE_FLAG_NULL);
    }
    return m_pclValue->bConvertDataToDB();
}

// Always returns 0.
int CNAColumn::bSetValueFromDB(CNAStatement*, unsigned) {
    return 0;
}

// ------------------------------------------------------------------------------------------------
// Definition, change, NULL equivalence, comparison
// ------------------------------------------------------------------------------------------------

int CNAColumn::bValueModified() const {
    // A composite key counts as modified when any of its components is.
    if (bIsComposedKey()) {
        for (int i = 0; m_pclComponents != nullptr && i < m_pclComponents->nGetNbElement(); i++)
            if (m_pclComponents->GetAt(i)->bValueModified()) return 1;
        return 0;
    }
    if (bIsMemo()) return m_bModified != 0;
    // An item the host left as it was read is no change, even where its value stands for NULL.
    if (!bIsComposedKey() && NA_bItemAsRead(_pclCurrentImage(), _pclOriginalImage(), m_piItem)) return 0;
    // A change of the defined bit is a change. Otherwise the raw slots of both images are compared
    // over the item's total size. A missing image or slot counts as no change.
    if (bValueDefined() != bOriginalValueDefined()) return 1;
    const CNAYFRecord* pclCurrent = _pclCurrentImage();
    const CNAYFRecord* pclOriginal = _pclOriginalImage();
    if (pclCurrent == nullptr || pclOriginal == nullptr) return 0;
    const unsigned char* pA = pclCurrent->pbyGetItemValue(m_piItem, -1);
    const unsigned char* pB = pclOriginal->pbyGetItemValue(m_piItem, -1);
    if (pA == nullptr || pB == nullptr) return 0;
    return memcmp(pA, pB, m_piItem->nGetTotalSize()) != 0;
}

int CNAColumn::bValueDefined() const {
    // A composite key is defined when any component is, unlike bKeyValueDefined, which needs every
    // nullable one. A memo is defined by an attached file or a non-NULL variant. Any other column
    // is defined when its value is neither NULL nor an equivalent.
    if (bIsComposedKey()) {
        for (int i = 0; m_pclComponents != nullptr && i < m_pclComponents->nGetNbElement(); i++)
            if (m_pclComponents->GetAt(i)->bValueDefined()) return 1;
        return 0;
    }
    if (bIsMemo()) return m_clMemoFile.nTaille() > 0 || (m_pclValue != nullptr && !m_pclValue->bIsNull());
    return !const_cast<CNAColumn*>(this)->bNullOrEquivalent();
}

bool CNAColumn::bKeyValueDefined() const {
    if (!bIsComposedKey()) return bValueDefined() != 0;
    // Example with components a (nullable on the database) and b (not nullable): a undefined gives
    // false; b undefined with a defined gives true. A key with no components gives false.
    if (m_pclComponents == nullptr || m_pclComponents->nGetNbElement() == 0) return false;
    // A unique index holds any number of rows whose key has a NULL part, (1,NULL) as often as
    // stored: such a value is shared, not a row's own.
    for (int i = 0; i < m_pclComponents->nGetNbElement(); i++) {
        const CNAColumn* pcl = m_pclComponents->GetAt(i);
        if (pcl->bIsNullableOnDataBase() && !pcl->bValueDefined()) return false;
    }
    return true;
}

bool CNAColumn::bNullOrEquivalent(CAny* pclValue) const {
    // Besides a true NULL, a date-like column takes an all-zero datetime as NULL. It also takes an
    // empty text as NULL, but only when the column is nullable on the database or neither type is
    // text or time. Server kind 1 makes text columns date-like here and also takes an empty binary
    // as NULL.
    if (pclValue == nullptr || pclValue->bIsNull()) return true;
    const eNA_ITEMTYPE t = eNAGetItemType();
    const eNA_ITEMTYPE d = eNAGetItemTypeOnDatabase();
    const unsigned nKind = NA_nGetServerKind(pclGetCnx());
    auto bDate = [](eNA_ITEMTYPE e) { return e == NA_IT_DATE6 || e == NA_IT_DATE8; };
    // Example: with the host type time and the database type date-time, the column is not
    // date-like, so an empty value is not NULL by this branch.
    const bool bDateLike = bDate(t) || bDate(d) || t == NA_IT_DATETIME || (d == NA_IT_DATETIME && t != NA_IT_HEURE) ||
                           (nKind == 1 && (bTexteLike(t) || bTexteLike(d)));
    if (bDateLike) {
        if (pclValue->nGetTypeCode() == VQTYPE_DATETIME) {
            uint64_t n = 0;
            memcpy(&n, pclValue->pbyGetValeur(), sizeof(n));
            return n == 0;
        }
        CAny clTexte(*pclValue);
        // A non-empty text is a value. A value that cannot be cast to wide text is also a value,
        // never a NULL equivalent.
        if (clTexte.__nCastTo(VQTYPE_PSTRW, nullptr, 1) <= VQERR_DERNIER_SUCCES_HOTE) {
            const wchar_t* psz = nullptr;
            clTexte.pclGetValeur()->nGetPCWSTR(&psz);
            if (psz != nullptr && psz[0] != 0) return false;
            auto bTexteOuHeure = [](eNA_ITEMTYPE e) { return bTexteLike(e) || e == NA_IT_HEURE; };
            return bIsNullableOnDataBase() || (!bTexteOuHeure(t) && !bTexteOuHeure(d));
        }
        return false;
    }
    if (nKind == 1 && (t == NA_IT_BINAIRE || t == NA_IT_MEMOBINAIRE || d == NA_IT_BINAIRE || d == NA_IT_MEMOBINAIRE)) {
        // Server kind 1 only: a binary or memo binary of zero length counts as NULL.
        unsigned long n = 0;
        pclValue->pclGetValeur()->nGetUtilDataSize(&n);
        return n == 0;
    }
    return false;
}

bool CNAColumn::bNullOrEquivalent(CNAVariant* pclValue) const {
    // The variant's value is read out and judged by the CAny version above; a missing variant
    // counts as NULL.
    if (pclValue == nullptr) return true;
    CAny cl;
    pclValue->vbGetValue(&cl);
    if (cl.bIsNull()) return true;
    return bNullOrEquivalent(&cl);
}

bool CNAColumn::bNullOrEquivalent() {
    const CNAYFRecord* pclImage = _pclCurrentImage();
    // No image or an undefined slot is NULL. An attached memo file is never NULL. A failed read
    // counts as NULL.
    if (pclImage == nullptr || !pclImage->bItemValueDefined(m_piItem, 0)) return true;
    if (m_clMemoFile.nTaille() > 0) return false;
    CAny cl;
    if (!bGetCurrentValue(&cl, 0)) return true;
    return bNullOrEquivalent(&cl);
}

int CNAColumn::bSameValue(const CAny* pclValue, unsigned nFlags) {
    // A plain column with no value defined matches only a missing or NULL value.
    if (!bIsComposedKey() && !bValueDefined()) return pclValue == nullptr || pclValue->bIsNull();
    CAny clCurrent;
    if (!bGetCurrentValue(&clCurrent, 0)) return 0;
    if (pclValue == nullptr) return 0;
    const unsigned short a = clCurrent.nGetTypeCode(), b = pclValue->nGetTypeCode();
    // Values of the same family, meaning the same type or both accepted by NA_bVQNarrow or both by
    // NA_bVQWide, are compared byte by byte; decimals are excluded. The given value must be a
    // prefix of the current one, and the current one's extra bytes must be zero unless nFlags has
    // 0x1000.
    const bool bMemeFamille = a == b || (NA_bVQNarrow(a) && NA_bVQNarrow(b)) || (NA_bVQWide(a) && NA_bVQWide(b));
    if (bMemeFamille && a != VQTYPE_DECIMAL) {
        void *pA = nullptr, *pB = nullptr;
        unsigned long nA = 0, nB = 0;
        clCurrent.pclGetValeur()->nGetDataAdr(&pA);
        clCurrent.pclGetValeur()->nGetUtilDataSize(&nA);
        pclValue->pclGetValeur()->nGetDataAdr(&pB);
        pclValue->pclGetValeur()->nGetUtilDataSize(&nB);
        if (nB > nA) return 0;
        if (nB > 0 && (pA == nullptr || pB == nullptr || memcmp(pA, pB, nB) != 0)) return 0;
        // Example: current bytes a b 0 0 against a b match. Current a b c against a b matches only
        // with 0x1000 set.
        if (nA == nB || (nFlags & 0x1000) != 0) return 1;
        const unsigned char* pReste = static_cast<const unsigned char*>(pA) + nB;
        for (unsigned long i = 0; i < nA - nB; i++)
            if (pReste[i] != 0) return 0;
        return 1;
    }
    int nEgal = 0;
    // Other types go to the library's equality test. A failed test counts as not equal.
    if (nEgalite(clCurrent, *pclValue, &nEgal, 0) != VQERR_OK) return 0;
    return nEgal != 0;
}

// ------------------------------------------------------------------------------------------------
// Memos
// ------------------------------------------------------------------------------------------------

bool CNAColumn::_bMemoValueNULL(const CAny* pclValue, int bEmptyIsNull) const {
    // A missing, NULL or empty-typed value is NULL. With bEmptyIsNull, a value of zero length is
    // NULL too.
    if (pclValue == nullptr || pclValue->bIsNull() || pclValue->nGetTypeCode() == VQTYPE_VIDE) return true;
    if (!bEmptyIsNull) return false;
    unsigned long n = 0;
    pclValue->pclGetValeur()->nGetUtilDataSize(&n);
    return n == 0;
}

int CNAColumn::_bSetValueMemoToDB(const CAny* pclValue, unsigned) {
    if (m_pclValue == nullptr) return 0;
    // An empty memo is NULL only where the server itself stores an empty text as NULL (kind 1,
    // whose empty texts and binaries the NULL equivalence counts as NULL too) and the column takes
    // NULL. Elsewhere the server keeps an empty text apart from NULL: the host's empty text is
    // stored and read back as one, on add as on modify, whatever the row held before.
    const bool bNull = _bMemoValueNULL(pclValue, bIsNullableOnDataBase() && NA_nGetServerKind(pclGetCnx()) == 1);
    // A non-NULL write marks the image slot defined before any change test, so the image holds a
    // value even when the write turns out to be no change.
    CNAYFRecord* pclImage = _pclCurrentImage();
    if (!bNull && pclImage != nullptr && !pclImage->bItemValueDefined(m_piItem, 0))
        pclImage->SetItemValueDefined(m_piItem, 1, 0);
    m_clMemoFile.Vide();
    // An unread value cannot be compared with the new one, so the write always counts as a change.
    if (m_pclValue->eGetVarType() == NAVARTYPE_UNREAD) {
        m_bModified = 1;
        return m_pclValue->bSetValue(pclValue);
    }
    const CNAYFRecord* pclOriginal = _pclOriginalImage();
    // Writing NULL over a row that had no original value or an undefined one is no change. The
    // variant is simply made NULL.
    if ((pclOriginal == nullptr || !pclOriginal->bItemValueDefined(m_piItem, 0)) && bNull) {
        m_pclValue->SetNull();
        m_bModified = 0;
        return 1;
    }
    if (m_bModified) {
        // Set before, by a write the server refused (whose values the record still holds) or by
        // the host itself: a value that is again the one read is no change, and is not sent over
        // what another user wrote to the item since.
        if (_nSameMemoAsRead(pclValue, bNull) == 1) {
            m_bModified = 0;
            return m_pclValue->bSetValue(pclValue);
        }
    } else {
        // A variant that was NULL is changed exactly when the new value is not NULL.
        if (m_pclValue->bIsNull()) {
            m_bModified = !bNull;
        } else if (const int nEqual = m_pclValue->nPendingEquals(pclValue); nEqual >= 0) {
            // A memo still in the server's result is compared with its text: a large one is not
            // made only to be replaced.
            m_bModified = nEqual == 0;
        } else {
            CAny clAncien;
            m_pclValue->bGetValue(&clAncien);
            // A comparison that fails counts as a difference.
            int nDiff = 1;
            if (pclValue == nullptr || nDifferent(clAncien, *pclValue, &nDiff, 0) != VQERR_OK) nDiff = 1;
            m_bModified = nDiff != 0;
        }
    }
    // Unchanged, the variant keeps its current value and nothing is written.
    if (!m_bModified) return 1;
    return m_pclValue->bSetValue(pclValue);
}

int CNAColumn::_nSameMemoAsRead(const CAny* pclValue, bool bNull) const {
    // Returns 1 when the value equals the one read, 0 when it differs, and -1 when that cannot be
    // told. It cannot be told with no original, no memo position, an unread memo or a failed
    // comparison.
    if (m_pclRecord == nullptr || !m_pclRecord->bOriginalExists()) return -1;
    const CNARecordValue* pclRead = m_pclRecord->pclGetOriginalRecordValueNoRef();
    const CNAYFRecord* pclImage = _pclOriginalImage();
    const int k = nGetMemoIndice();
    if (pclRead == nullptr || pclImage == nullptr || k < 0) return -1;
    // An undefined original slot equals only a NULL write.
    if (!pclImage->bItemValueDefined(m_piItem, 0)) return bNull ? 1 : 0;
    const CNAConvertVariant* pclMemo = NA_pclRecordValueMemoNoRef(pclRead, static_cast<unsigned>(k));
    if (pclMemo == nullptr || pclMemo->eGetVarType() == NAVARTYPE_UNREAD) return -1;
    // When either side is NULL, they are equal only if both are.
    if (pclMemo->bIsNull() || bNull) return pclMemo->bIsNull() && bNull ? 1 : 0;
    if (const int nEqual = pclMemo->nPendingEquals(pclValue); nEqual >= 0) return nEqual;
    CAny clRead;
    if (pclValue == nullptr || !pclMemo->bGetValue(&clRead)) return -1;
    int nDiff = 1;
    if (nDifferent(clRead, *pclValue, &nDiff, 0) != VQERR_OK) return -1;
    return nDiff == 0 ? 1 : 0;
}

int CNAColumn::bHAttacheMemo(const wchar_t* pszPath) {
    // The file path replaces the value. The variant is made NULL, so bGetCurrentValue loads the
    // file on the next read, and the column counts as modified.
    m_clMemoFile.Set(pszPath);
    if (m_pclValue != nullptr) m_pclValue->SetNull();
    m_bModified = 1;
    return 1;
}

int CNAColumn::bHExtraitMemo(const wchar_t* pszPath) {
    CAny cl;
    if (!bGetCurrentValue(&cl, 0)) return 0;
    // A NULL value stores an empty value in the file rather than failing.
    if (cl.bIsNull()) {
        CAny clVide;
        return CNAVariant::gbStoreFile(&clVide, pszPath, m_pclError);
    }
    return CNAVariant::gbStoreFile(&cl, pszPath, m_pclError);
}

int CNAColumn::bCheckAndCorrectYFRecordValues() {
    // Brings the image's bits in line with the values. An undefined memo is written as NULL
    // through the memo write, and a defined one has its bit set again. Any other column with a
    // NULL-equivalent value is rewritten as a true NULL; otherwise its buffer variant's NULL flag
    // is cleared.
    if (bIsComposedKey()) return 1;
    CNAYFRecord* pclImage = _pclCurrentImage();
    if (bIsMemo()) {
        if (pclImage != nullptr && !pclImage->bItemValueDefined(m_piItem, 0)) {
            CAny clNull;
            clNull.__SetType(eGetVQType(), 0);
            clNull.SetNull(1);
            return _bSetValueMemoToDB(&clNull, 0);
        }
        if (pclImage != nullptr) pclImage->SetItemValueDefined(m_piItem, 1, 0);
        return 1;
    }
    if (!bValueDefined()) return bSetValueNULL();
    if (m_pclValue != nullptr && m_pclValue->eGetVarType() == NAVARTYPE_BUFFER)
        m_pclValue->pclGetValue()->ClearFlags(VQTYPE_FLAG_NULL);
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Composite keys and the trace text
// ------------------------------------------------------------------------------------------------

int CNAColumn::_bGetComposedKeyValue(unsigned char* pbyBuffer, unsigned long nSize) {
    // Components are read in add order for the item's component count; a missing component or a
    // failed read returns 0. Each component is laid at a running offset with width w: its bytes
    // are copied up to the room left and the rest is zeroed. A NULL component is all zeros.
    const int n = m_piItem->nGetNumComponents();
    unsigned long nOffset = 0;
    for (int k = 1; k <= n; k++) {
        CNAColumn* pclComponent = _pclComponent(k - 1);
        if (pclComponent == nullptr) return 0;
        CAny cl;
        if (!pclComponent->bGetCurrentValue(&cl, 0)) return 0;
        const INAItemDescription* piItem = pclComponent->piGetItemNoRef();
        // The width the key's value gives the component: a memo text is carried too.
        const unsigned long w = g_nGetComposedKeyPartSize(piItem);
        // Each width as given, but never past the key's own buffer.
        if (nOffset >= nSize) break;
        const unsigned long nRoom = nSize - nOffset < w ? nSize - nOffset : w;
        void* p = nullptr;
        unsigned long nUtile = 0;
        if (!cl.bIsNull()) {
            cl.pclGetValeur()->nGetDataAdr(&p);
            cl.pclGetValeur()->nGetUtilDataSize(&nUtile);
        }
        const unsigned long nCopie = p != nullptr ? (nUtile < nRoom ? nUtile : nRoom) : 0;
        if (nCopie > 0) memcpy(pbyBuffer + nOffset, p, nCopie);
        memset(pbyBuffer + nOffset + nCopie, 0, nRoom - nCopie);
        // The offset grows by the full width even after a cut. Example: key size 10, widths 4 and
        // 8: the first fills bytes 0 to 3, the second gets room 6 in bytes 4 to 9, then the loop
        // stops.
        nOffset += w;
    }
    return 1;
}

int CNAColumn::bCurrentValueToString(CXYStringConcat<wchar_t>* pclOut, int bWithName) {
    // With bWithName the text reads <name> = <value>. Without it only the bare value text is
    // given, and NULL or a failed cast gives nothing.
    pclOut->Vide();
    if (bWithName) {
        pclOut->Add(L"<");
        pclOut->Add(pszGetName());
        pclOut->Add(L"> = <");
    }
    int bOk = 1;
    if (bValueIsUnreadYet()) {
        pclOut->Add(L"UNREAD YET");
    } else {
        CAny cl;
        // A read failure returns 0. In the named form it leaves the opening part and an error
        // marker in pclOut.
        if (!bGetCurrentValue(&cl, 0)) {
            if (bWithName) pclOut->Add(L"ERROR RETRIEVING VALUE>");
            return 0;
        }
        if (cl.bIsNull()) {
            if (bWithName) pclOut->Add(L"NULL");
        } else if (cl.nGetTypeCode() == VQTYPE_BIN && bWithName) {
            CXYString<wchar_t> clTexte;
            nGetString(&clTexte, cl, nullptr, 0);
            pclOut->Add(clTexte.pszGet());
        } else {
            CAny clTexte(cl);
            if (clTexte.__nCastTo(VQTYPE_PSTRW, nullptr, 1) <= VQERR_DERNIER_SUCCES_HOTE) {
                const wchar_t* psz = nullptr;
                clTexte.pclGetValeur()->nGetPCWSTR(&psz);
                if (psz != nullptr) pclOut->Add(psz);
            } else if (bWithName) {
                unsigned long nTaille = 0;
                cl.pclGetValeur()->nGetDataSize(&nTaille);
                pclOut->Add(L"IMPOSSIBLE TEXT CONVERSION (VQ Type=");
                pclOut->AddNumber(static_cast<long>(cl.nGetTypeCode()), -1);
                pclOut->Add(L", Data Size=");
                pclOut->AddNumber(static_cast<long>(nTaille), -1);
                pclOut->Add(L")");
            }
        }
    }
    if (bWithName) pclOut->Add(L">");
    return bOk;
}
