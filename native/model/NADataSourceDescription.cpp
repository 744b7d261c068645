// Data-source description: counts, item, key and memo lists, naming, record sizes, the best parse
// item, compatibility with the host's description, clone, and the catalogue import through the
// hooks of the database's subclass.
#include "native/model/NADataSourceDescription.h"

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NADriverLock.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/sql/SQLParserInfo.h"
#include "pgsql/NAColumnSQL.h"
#include "pgsql/NAStatementSQL.h"

namespace {

// Item names are short: compared in place rather than through the library's call.
bool _bSameCharacters(const wchar_t* psz1, const wchar_t* psz2) {
    // Walks both strings while their characters match and returns true only on reaching the
    // terminator they share; the first differing character gives false, so "ab" against "abc"
    // stops at the third position, where 0 meets 'c'.
    for (; *psz1 == *psz2; psz1++, psz2++)
        if (*psz1 == 0) return true;
    return false;
}

// With NA_SEARCH_NOSPACE set, copies of both names go through SansEspace before the STR_LOGIQUE
// comparison, and the arguments are left untouched; without it, the names are compared as given.
bool bMemesNoms(const wchar_t* pszA, const wchar_t* pszB, int nFlags) {
    if (nFlags & NA_SEARCH_NOSPACE) {
        CTString clA(pszA), clB(pszB);
        clA.SansEspace();
        clB.SansEspace();
        return STR_nCompareW(clA.pszGet(), clB.pszGet(), STR_LOGIQUE) == 0;
    }
    return STR_nCompareW(pszA, pszB, STR_LOGIQUE) == 0;
}

// Known not to admit NULL: asked of the item itself from version 9 on; before, only automatic
// identifiers are known to refuse it (older items have no such question).
bool bNotNull(INAItemDescription* pi) {
    // Items of version 9 or later answer through vbConstraintNullAllowed; an older item counts as
    // not-null only when g_bIsIdAuto accepts its type.
    if (pi->nGetVersion() >= 9) return !pi->vbConstraintNullAllowed();
    return g_bIsIdAuto(pi->eNAGetItemType());
}

}  // namespace

// Takes a reference on the error object and on the connection when they are given; the destructor
// gives both back.
CNADataSourceDescription::CNADataSourceDescription(CNAConnectionDescription* pclConnection, CNAError* pclError)
    : m_pclError(pclError), m_pclConnection(pclConnection), m_tabItems(20, 30), m_tabKeys(10, 30), m_tabMemos(10, 30) {
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
}

// Gives back what the constructor and _SetBestParseItem took, the best parse item through the
// external count that _SetBestParseItem raised, and then empties the memo, key and item lists.
CNADataSourceDescription::~CNADataSourceDescription() {
    // Through the driver's registry: the description may be the last to hold its connection.
    CNADriver::s_ReleaseConnection(m_pclConnection);
    if (m_pclError != nullptr) m_pclError->nRelease();
    if (m_pclBestParseItem != nullptr) m_pclBestParseItem->nExternalRelease();
    m_tabMemos.SupprimeTout();
    m_tabKeys.SupprimeTout();
    m_tabItems.SupprimeTout();
}

// ------------------------------------------------------------------------------------------------
// Counts
// ------------------------------------------------------------------------------------------------

unsigned CNADataSourceDescription::nExternalRelease() {
    // The count is copied to a local before any delete, so nothing of the deleted object is read
    // afterwards; the object deletes itself when the counter reports it unused.
    bool bUnused = false;
    const unsigned n = m_clRefs.nExternalRelease(&bUnused);
    if (bUnused) delete this;
    return n;
}

// Same scheme as nExternalRelease, but on the internal count.
unsigned CNADataSourceDescription::nRelease() {
    bool bUnused = false;
    const unsigned n = m_clRefs.nRelease(&bUnused);
    if (bUnused) delete this;
    return n;
}

const wchar_t* CNADataSourceDescription::pszGetDefaultDatabase() const {
    // Gives an empty string when the description has no connection.
    return m_pclConnection != nullptr ? m_pclConnection->pszGetDefaultDataBaseEx() : L"";
}

// ------------------------------------------------------------------------------------------------
// Items
// ------------------------------------------------------------------------------------------------

CNAItemDescription* CNADataSourceDescription::_pclGetAt(const CRefArray<CNAItemDescription>& tab, unsigned n) {
    // The unsigned comparison sends any index past the end to nullptr; a found item carries an
    // extra external reference that the caller must give back.
    if (n >= static_cast<unsigned>(tab.nGetNbElement())) return nullptr;
    CNAItemDescription* pcl = tab[static_cast<int>(n)];
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

CNAItemDescription* CNADataSourceDescription::pclGetItemNoRef(int n) const {
    // The NoRef lookups add no reference, so the pointer stays usable only while the item is still
    // in this description's lists; a negative or too-large index gives nullptr.
    if (n < 0 || n >= m_tabItems.nGetNbElement()) return nullptr;
    return m_tabItems[n];
}

CNAItemDescription* CNADataSourceDescription::pclGetKeyNoRef(int n) const {
    if (n < 0 || n >= m_tabKeys.nGetNbElement()) return nullptr;
    return m_tabKeys[n];
}

CNAItemDescription* CNADataSourceDescription::pclNAGetItemNoRef(const wchar_t* pszName, int nFlags) const {
    // Returns the first item, in list order, that matches either character for character or under
    // bMemesNoms with the given flags.
    for (int i = 0; i < m_tabItems.nGetNbElement(); i++) {
        // The very characters are the same name whatever the host's rules: not asked of them.
        const wchar_t* pszItem = m_tabItems[i]->pszGetName();
        if ((pszItem != nullptr && pszName != nullptr && _bSameCharacters(pszItem, pszName)) ||
            bMemesNoms(pszItem, pszName, nFlags))
            return m_tabItems[i];
    }
    return nullptr;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetItem(const wchar_t* pszName, int nFlags) {
    // Same search as pclNAGetItemNoRef, but a found item comes back with an external reference
    // that the caller releases.
    CNAItemDescription* pcl = pclNAGetItemNoRef(pszName, nFlags);
    if (pcl != nullptr) pcl->ExternalAddRef();
    return pcl;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetItemByPhysicalIndiceDB(unsigned n) const {
    for (int i = 0; i < m_tabItems.nGetNbElement(); i++) {
        CNAItemDescription* pcl = m_tabItems[i];
        // Items whose database index is negative are skipped before the cast, so a negative value
        // can never be turned into a large unsigned value that happens to equal n.
        if (pcl->nGetPhysicalIndiceDB() >= 0 && static_cast<unsigned>(pcl->nGetPhysicalIndiceDB()) == n) {
            pcl->ExternalAddRef();
            return pcl;
        }
    }
    return nullptr;
}

CNAItemDescription* CNADataSourceDescription::piNAGetKey(const wchar_t* pszName) {
    // Key names are always compared with NA_SEARCH_NOSPACE. A found key comes back with an
    // external reference.
    for (int i = 0; i < m_tabKeys.nGetNbElement(); i++) {
        if (bMemesNoms(m_tabKeys[i]->pszGetName(), pszName, NA_SEARCH_NOSPACE)) {
            m_tabKeys[i]->ExternalAddRef();
            return m_tabKeys[i];
        }
    }
    return nullptr;
}

CNAItemDescription* CNADataSourceDescription::pclNAGetCorrespondingItem(const wchar_t* pszName) {
    // When no item matches, user error 26 is recorded with the database name and the name asked
    // for, and nullptr is returned.
    CNAItemDescription* pcl = pclNAGetItem(pszName, 2);
    if (pcl == nullptr) _AddUserError(26, 2, m_clDBName.pszGet(), pszName);
    return pcl;
}

void CNADataSourceDescription::MakeNewName(CTString* pclOut, const wchar_t* pszBase, int n) {
    // The name is the base with n appended through AddI4, so the base stays a prefix of every
    // candidate.
    pclOut->Set(pszBase);
    pclOut->AddI4(n);
}

void CNADataSourceDescription::_NameNewItem(CNAItemDescription* pclItem) {
    // An unnamed item gets a generated name built from m_nValueSlotCount, which is the slot count
    // left by the last UpdateRecordSize.
    if (pclItem->pszGetName()[0] == 0) {
        CTString clNom;
        CNADriver::g_GenerateItemName(&clNom, static_cast<int>(m_nValueSlotCount));
        pclItem->bSetName(clNom.pszGet());
    }
    // On a clash, suffixes are tried from 2 upward and the first free name is kept: with "Code"
    // and "Code2" already present, a new "Code" becomes "Code3".
    if (pclNAGetItemNoRef(pclItem->pszGetName(), 2) != nullptr) {
        const CTString clBase(pclItem->pszGetName());
        CTString clNom;
        for (int n = 2; n > 0; n++) {  // stops at 0x7FFFFFFF
            MakeNewName(&clNom, clBase.pszGet(), n);
            if (pclNAGetItemNoRef(clNom.pszGet(), 2) == nullptr) {
                pclItem->bSetName(clNom.pszGet());
                break;
            }
        }
    }
}

void CNADataSourceDescription::_JoinKeyAndMemoLists(CNAItemDescription* pclItem) {
    // Keys go through _AddKey so a key with index 0 lands in front; memos are simply appended.
    if (pclItem->bIsKey()) _AddKey(pclItem);
    if (pclItem->bMemo()) m_tabMemos.Ajoute(pclItem);
}

// A null item is ignored. The name is fixed first, so the clash test looks only at the items
// already in the list.
void CNADataSourceDescription::_AddItem(CNAItemDescription* pclItem) {
    if (pclItem == nullptr) return;
    _NameNewItem(pclItem);
    const int nItems = m_tabItems.nGetNbElement();
    // An index of -1 is replaced by the current count, so the item is appended at its own index.
    if (pclItem->nGetPhysicalIndice() == -1) {
        pclItem->SetPhysicalIndice(nItems);
        m_tabItems.Ajoute(pclItem);
    } else if (pclItem->nGetPhysicalIndice() == 0 && nItems > 0) {
        m_tabItems.Insere(pclItem, 0);
        for (int i = 1; i < m_tabItems.nGetNbElement(); i++) m_tabItems[i]->SetPhysicalIndice(i);
    } else {
        m_tabItems.Ajoute(pclItem);
    }
    _JoinKeyAndMemoLists(pclItem);
}

void CNADataSourceDescription::_AddItemAt(CNAItemDescription* pclItem, int n) {
    if (pclItem == nullptr) return;
    const int nItems = m_tabItems.nGetNbElement();
    // An index outside the list, including the count itself, falls back to appending: the index is
    // reset to -1 so that _AddItem numbers the item by the count.
    if (n < 0 || n >= nItems) {
        pclItem->SetPhysicalIndice(-1);
        _AddItem(pclItem);
        return;
    }
    _NameNewItem(pclItem);
    m_tabItems.Insere(pclItem, n);
    if (m_tabItems.nGetNbElement() == nItems) return;  // refused: the description stays as it was
    // Only the items from n onward move, so only they are renumbered; key and memo membership is
    // recorded after the insertion succeeds.
    for (int i = n; i < m_tabItems.nGetNbElement(); i++) m_tabItems[i]->SetPhysicalIndice(i);
    _JoinKeyAndMemoLists(pclItem);
}

void CNADataSourceDescription::_AddKey(CNAItemDescription* pclItem) {
    // Same front-insertion rule as for items: a key with index 0 goes first when keys exist, and
    // every later key gets its new position through bSetKeyIndice.
    if (pclItem->nGetKeyIndice() == 0 && m_tabKeys.nGetNbElement() > 0) {
        m_tabKeys.Insere(pclItem, 0);
        for (int i = 1; i < m_tabKeys.nGetNbElement(); i++) m_tabKeys[i]->bSetKeyIndice(i);
    } else {
        m_tabKeys.Ajoute(pclItem);
    }
}

bool CNADataSourceDescription::bAddItem(const wchar_t* pszName, const wchar_t* pszSourceName,
                                        const wchar_t* pszNameInSource, unsigned nDimension, unsigned nSize,
                                        eNA_ITEMTYPE eType, int nPhysicalIndice, int nKeyIndice,
                                        unsigned short wKeyFlags, int nIntegerDigits, int nDecimalDigits) {
    // The item is allocated by the driver. The local AddRef keeps it alive during initialisation,
    // and the matching nRelease gives that reference back once _AddItem has placed the item.
    CNAItemDescription* pclItem =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
    if (pclItem == nullptr) {
        _SetErrorNoMemory();
        return false;
    }
    pclItem->AddRef();
    // A physical index of -1 becomes the current item count before bInit, so the item is appended
    // with an index equal to its position.
    if (nPhysicalIndice == -1) nPhysicalIndice = m_tabItems.nGetNbElement();
    pclItem->bInit(pszName, pszSourceName, pszNameInSource, nDimension, nSize, eType,
                   static_cast<unsigned>(nPhysicalIndice), nKeyIndice, wKeyFlags, nIntegerDigits, nDecimalDigits);
    _AddItem(pclItem);
    pclItem->nRelease();
    return true;
}

void CNADataSourceDescription::UpdateRecordSize() {
    // Walks the items in list order. Each item receives the running byte offset and value slot;
    // composed keys count in the memory size but not in the disk size. Example: total sizes 4, 10
    // (a composed key) and 8 with dimensions 1, 1, 2 give positions (0,0), (4,1), (14,2), a memory
    // size of 22, a disk size of 12 and 4 slots.
    m_nDiskRecordSize = 0;
    m_nMemoryRecordSize = 0;
    m_nValueSlotCount = 0;
    uint32_t nOffset = 0;
    for (int i = 0; i < m_tabItems.nGetNbElement(); i++) {
        CNAItemDescription* pcl = m_tabItems[i];
        pcl->SetRecordPosition(static_cast<int>(nOffset), static_cast<int>(m_nValueSlotCount));
        const unsigned nTotal = pcl->nGetTotalSize();
        nOffset += nTotal;
        m_nMemoryRecordSize += nTotal;
        m_nValueSlotCount += pcl->nGetDimension();
        if (!pcl->bIsComposedKey()) m_nDiskRecordSize += nTotal;
    }
}

// ------------------------------------------------------------------------------------------------
// Keys and the best parse item
// ------------------------------------------------------------------------------------------------

bool CNADataSourceDescription::_bSetKeyType(CNAItemDescription* pclItem, unsigned short wKeyFlags) {
    // A primary item is left unchanged and counts as success. An item that already has a key index
    // gets the new flags at that same index. Any other item becomes the next key: with 2 keys
    // listed, it gets index 2 and is appended.
    if (pclItem == nullptr) return false;
    if (pclItem->bPrimary()) return true;
    if (pclItem->nGetKeyIndice() >= 0) {
        pclItem->bSetKey(pclItem->nGetKeyIndice(), wKeyFlags);
        return true;
    }
    pclItem->bSetKey(m_tabKeys.nGetNbElement(), wKeyFlags);
    m_tabKeys.Ajoute(pclItem);
    return true;
}

bool CNADataSourceDescription::_bSetKeyType(int nIndex, unsigned short wKeyFlags) {
    // Gives false when no item has that position.
    CNAItemDescription* pcl = pclGetItemNoRef(nIndex);
    return pcl != nullptr && _bSetKeyType(pcl, wKeyFlags);
}

bool CNADataSourceDescription::_bSetKeyType(const wchar_t* pszName, unsigned short wKeyFlags) {
    // Gives false when no item has that name.
    CNAItemDescription* pcl = pclNAGetItemNoRef(pszName, 2);
    return pcl != nullptr && _bSetKeyType(pcl, wKeyFlags);
}

bool CNADataSourceDescription::_bAddItemComponent(CNAItemDescription* pclKey, int nIndex) {
    // Succeeds only when both the key and the component exist and bAddComponent accepts the
    // component.
    CNAItemDescription* pcl = pclGetItemNoRef(nIndex);
    return pcl != nullptr && pclKey != nullptr && pclKey->bAddComponent(pcl);
}

bool CNADataSourceDescription::_bAddItemComponent(CNAItemDescription* pclKey, const wchar_t* pszName) {
    CNAItemDescription* pcl = pclNAGetItemNoRef(pszName, 2);
    return pcl != nullptr && pclKey != nullptr && pclKey->bAddComponent(pcl);
}

void CNADataSourceDescription::_SetBestParseItem(CNAItemDescription* pclItem) {
    // The new item's external reference is taken before the old one is released, so setting the
    // current item again cannot drop its last reference in between. Passing nullptr clears the
    // choice.
    if (pclItem != nullptr) pclItem->ExternalAddRef();
    if (m_pclBestParseItem != nullptr) m_pclBestParseItem->nExternalRelease();
    m_pclBestParseItem = pclItem;
}

void CNADataSourceDescription::_SetBestParseItem(const wchar_t* pszName) {
    // A name that matches no item clears the choice, because nullptr is passed on.
    _SetBestParseItem(pclNAGetItemNoRef(pszName, 2));
}

CNAItemDescription* CNADataSourceDescription::_pclChooseBestParseItem() const {
    // With no items, nothing is chosen. With keys, the first primary key wins at once. Otherwise,
    // among unique keys the first one known to be not-null is taken, or else the first unique key;
    // when no key is unique, the first key is taken. Example: keys B (unique, nullable) and C
    // (unique, not-null) give C.
    if (m_tabItems.nGetNbElement() == 0) return nullptr;
    if (m_tabKeys.nGetNbElement() > 0) {
        CNAItemDescription* pclCandidat = nullptr;
        for (int i = 0; i < m_tabKeys.nGetNbElement(); i++) {
            CNAItemDescription* pcl = m_tabKeys[i];
            if (pcl->bPrimary()) return pcl;
            if (!pcl->bUnique()) continue;
            if (pclCandidat == nullptr || (bNotNull(pcl) && !bNotNull(pclCandidat))) pclCandidat = pcl;
        }
        return pclCandidat != nullptr ? pclCandidat : m_tabKeys[0];
    }
    // Without keys, the first item that is not a memo is taken, or else the first item. The result
    // carries no reference of its own.
    for (int i = 0; i < m_tabItems.nGetNbElement(); i++)
        if (!m_tabItems[i]->bMemo()) return m_tabItems[i];
    return m_tabItems[0];
}

INAItemDescription* CNADataSourceDescription::piGetBestParseItemDesc() {
    // The host asks from any of its threads, outside the driver's calls: chosen by one thread only,
    // or the item would keep a reference nobody gives back.
    CNADriverLock clLock;
    // The choice is made only once, while none is set. After that, the stored item is returned
    // until _SetBestParseItem replaces it.
    if (m_pclBestParseItem == nullptr) _SetBestParseItem(_pclChooseBestParseItem());
    // This reference belongs to the caller and is separate from the one the description keeps; the
    // caller must give it back with nExternalRelease.
    if (m_pclBestParseItem != nullptr) m_pclBestParseItem->ExternalAddRef();
    return m_pclBestParseItem;
}

// ------------------------------------------------------------------------------------------------
// Compatibility and clone
// ------------------------------------------------------------------------------------------------

int CNADataSourceDescription::bAreDescriptionCompatible(INADataSourceDescription* piHost) {
    // Every host item must have a counterpart found by name with flags 3. Composed keys and null
    // entries are skipped. The first missing item records user error 20 and ends the check with 0.
    const unsigned n = piHost->nGetNumItems();
    for (unsigned i = 0; i < n; i++) {
        INAItemDescription* pi = piHost->piNAGetItem(i);
        if (pi == nullptr) continue;
        bool bManque = !pi->bIsComposedKey() && pclNAGetItemNoRef(pi->pszGetName(), 3) == nullptr;
        if (bManque) _AddUserError(20, 1, m_clLogicalName.pszGet(), pi->pszGetName());
        // The host item's reference is given back before any early return, so the failing case
        // leaks nothing.
        pi->nExternalRelease();
        if (bManque) return 0;
    }
    return 1;
}

CNADataSourceDescription* CNADataSourceDescription::pclGetCloneDataSourceDescription(eCLONEDESC eFlags) {
    // The clone is allocated by the driver and shares this description's connection and error
    // object.
    CNADataSourceDescription* pcl =
        CNADriver::s_pclDriver != nullptr
            ? CNADriver::s_pclDriver->pclAllocDataSourceDescription(m_pclConnection, m_pclError)
            : nullptr;
    if (pcl == nullptr) {
        _SetErrorNoMemory();
        return nullptr;
    }
    pcl->m_clLogicalName.Set(m_clLogicalName.pszGet());
    pcl->m_clDBName.Set(m_clDBName.pszGet());
    pcl->m_clExtendedInfo.Set(m_clExtendedInfo.pszGet());
    pcl->m_clType.Set(m_clType.pszGet());
    pcl->m_clOwner.Set(m_clOwner.pszGet());
    pcl->m_nDiskRecordSize = m_nDiskRecordSize;
    pcl->m_nMemoryRecordSize = m_nMemoryRecordSize;
    pcl->m_nValueSlotCount = m_nValueSlotCount;
    // Each item is cloned against the new description. Items whose clone fails are left out, and
    // the rest are placed by _AddItem as if they were new.
    for (int i = 0; i < m_tabItems.nGetNbElement(); i++) {
        CNAItemDescription* pclItem = m_tabItems[i]->pclGetCloneItemDescription(pcl, eFlags);
        if (pclItem == nullptr) continue;
        pclItem->AddRef();
        pcl->_AddItem(pclItem);
        pclItem->nRelease();
    }
    // The best parse item is looked up by name in the clone, because the stored pointer belongs to
    // this description's item list.
    if (m_pclBestParseItem != nullptr) pcl->_SetBestParseItem(m_pclBestParseItem->pszGetName());
    // Sizes and positions are recomputed after the copied values, since items left out of the
    // clone shift every later offset.
    pcl->UpdateRecordSize();
    return pcl;
}

// ------------------------------------------------------------------------------------------------
// Reading a table from the catalogue
// ------------------------------------------------------------------------------------------------

bool CNADataSourceDescription::bInitDataSourceDescriptionFromDB(const wchar_t* pszTableName, int n) {
    // The table name serves as both the logical name and the database name, and the origin is
    // marked as the database before the import runs.
    m_clLogicalName.Set(pszTableName);
    m_clDBName.Set(pszTableName);
    m_eOrigin = NA_DESCORIGIN_DATABASE;
    return _bGetDataSourceInfo(n) != 0;
}

int CNADataSourceDescription::_bGetDataSourceInfo(int) {
    // Columns are read before indexes, and indexes are not read at all when the column import
    // fails; the key helpers look items up by name or position, so the items must be in place
    // first.
    return _bImportItems() && _bImportIndex();
}

bool CNADataSourceDescription::_bImportItems() {
    CXYStringConcat<wchar_t> clQuery(1024);
    if (!_bGetQueryShowColumns(&clQuery)) return false;
    if (!_bExecuteCatalogueQuery(clQuery, true)) return false;
    // A query that succeeds but yields no columns means the table was not found, and user error 30
    // is recorded.
    if (m_tabItems.nGetNbElement() == 0) {
        _AddUserError(30, 3, m_clLogicalName.pszGet(), nullptr);
        // A name found in no schema may be in another database, or a schema the session does not
        // search: the error says where it was looked for.
        if (m_pclConnection != nullptr) m_pclConnection->AddWhereTablesAreSought(m_pclError);
        return false;
    }
    return true;
}

bool CNADataSourceDescription::_bImportIndex() {
    CXYStringConcat<wchar_t> clQuery(1024);
    if (!_bGetQueryShowIndex(&clQuery)) return false;
    return _bExecuteCatalogueQuery(clQuery, false);
}

bool CNADataSourceDescription::_bExecuteCatalogueQuery(const CXYStringConcat<wchar_t>& clQuery, bool bItems) {
    CNAStatementSQL* pclStatement = nullptr;
    // Statement execution failures report through the shared error object; the statement goes to
    // the hook matching bItems and is released whatever the hook returns.
    if (!NA_bExecuteSQL(m_pclConnection, &pclStatement, m_pclError, clQuery.pszGet())) return false;
    const bool bOk =
        bItems ? _bInitItemFromQueryShowColumns(pclStatement) != 0 : _bInitKeysFromQueryShowIndex(pclStatement) != 0;
    NA_ReleaseStatementSQL(pclStatement);
    return bOk;
}

int CNADataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>*) {
    // Returns 0 here, which makes _bImportItems fail before any query is run.
    return 0;
}

int CNADataSourceDescription::_bInitItemFromQueryShowColumns(CNAStatementSQL*) {
    // Returns 0 here, so a column query run through this hook fails the import.
    return 0;
}

int CNADataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>*) {
    // Returns 0 here, which makes _bImportIndex fail before any query is run.
    return 0;
}

int CNADataSourceDescription::_bInitKeysFromQueryShowIndex(CNAStatementSQL*) {
    // Returns 0 here, so an index query run through this hook fails the import.
    return 0;
}

// ------------------------------------------------------------------------------------------------
// Query results
// ------------------------------------------------------------------------------------------------

bool CNADataSourceDescription::bInitDataSourceDescriptionFromStatement(CNAStatementSQL* pclStatement) {
    // The origin is marked before the null check, so even a failed call leaves the description
    // flagged as coming from a query.
    m_eOrigin = NA_DESCORIGIN_QUERY;
    if (pclStatement == nullptr) return false;
    // Without a logical name, the statement's address printed in decimal names the result, for
    // example 4096 for a statement at 0x1000; it is set as both the logical and the database name.
    if (m_clLogicalName.pszGet() == nullptr || m_clLogicalName.pszGet()[0] == 0) {
        CTString clName;
        clName.printf(L"%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pclStatement)));
        SetLogicalName(clName.pszGet());
        SetDBName(clName.pszGet());
    }
    int nColumns = 0;
    // The call's result is not checked; if the count stays 0, no items are built.
    pclStatement->bGetColumnNbr(&nColumns, 0);
    int nKeys = 0;
    bool bOk = true;
    for (int i = 0; i < nColumns && bOk; i++) {
        CNAColumnSQL* pclColumn = pclStatement->pclGetNAColumnSQL(i);
        if (pclColumn == nullptr) {
            bOk = false;
            break;
        }
        const wchar_t* pszName = pclColumn->m_csName.pszGet() != nullptr ? pclColumn->m_csName.pszGet() : L"";
        const wchar_t* pszSource =
            pclColumn->m_csTableName.nTaille() != 0 ? pclColumn->m_csTableName.pszGet() : pszGetPhysicalName();
        const wchar_t* pszInSource =
            pclColumn->m_csNameInSource.nTaille() != 0 ? pclColumn->m_csNameInSource.pszGet() : pszName;
        // Key indexes are handed out in column order among keyed columns only: flags 0, X, 0, Y
        // give -1, 0, -1, 1.
        const int nKey = pclColumn->m_nKeyFlags != 0 ? nKeys++ : -1;
        CNAItemDescription* pclItem =
            CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
        if (pclItem == nullptr) {
            _SetErrorNoMemory();
            bOk = false;
            break;
        }
        pclItem->AddRef();
        // Each column has dimension 1, and its physical index is its column position. A failed
        // bInit ends the loop, because bOk is part of the loop condition.
        bOk = pclItem->bInit(pszName, pszSource, pszInSource, 1, pclColumn->m_nSize, pclColumn->m_eItemType,
                             static_cast<unsigned>(i), nKey, pclColumn->m_nKeyFlags, pclColumn->m_nIntegerDigits,
                             pclColumn->m_nDecimalDigits);
        if (bOk) {
            pclItem->SetDBType(pclColumn->m_csAuxiliary.pszGet(), static_cast<unsigned>(pclColumn->m_nServerType));
            _AddItem(pclItem);
        }
        pclItem->nRelease();
    }
    // Sizes are recomputed on failure as well, so positions match the items that were actually
    // added.
    UpdateRecordSize();
    return bOk;
}

bool CNADataSourceDescription::bCompleteDescription(CSQLParserInfo* pclParser) {
    m_eOrigin = NA_DESCORIGIN_QUERY;
    // Without parser information there is nothing to complete, and this counts as success.
    if (pclParser == nullptr) return true;
    // A key of one table's rows stays unique in the result only when no other table is joined to
    // them: a join repeats the rows of one side.
    const int bUniqueAllowed = pclParser->nGetFichierFromNbr() <= 1 ? 1 : 0;
    const int nSelected = pclParser->nGetRubriqueOUTNbr();
    // The i-th selected column completes the i-th item, so items and selections are matched by
    // position.
    for (int i = 0; i < nSelected; i++) {
        if (!_bCompleteItem(pclParser, i, bUniqueAllowed)) {
            // Stopping early still recomputes the sizes for the items completed so far.
            UpdateRecordSize();
            return false;
        }
    }
    bool bBestSet = false;
    const int nOrders = pclParser->nGetRubriqueClauseOrderNbr();
    // Every ORDER BY item gets its sort direction. The first valid one becomes the best parse item
    // and replaces any earlier choice, later ones do not.
    for (int i = 0; i < nOrders; i++) {
        IInfoOrderBy* piOrder = pclParser->piGetRubriqueClauseOrder(i);
        if (piOrder == nullptr) continue;
        CNAItemDescription* pclItem = pclGetItemNoRef(piOrder->nGetIndiceRubrique());
        if (pclItem == nullptr) continue;
        pclItem->SetSensTri(piOrder->bDescendant() ? SENSTRI_DESCENDANT : SENSTRI_ASCENDANT);
        if (!bBestSet) {
            _SetBestParseItem(pclItem);
            bBestSet = true;
        }
    }
    UpdateRecordSize();
    return true;
}

bool CNADataSourceDescription::_bCompleteItem(CSQLParserInfo* pclParser, int n, int bUniqueAllowed) {
    IInfoRubrique* piSelected = pclParser->piGetRubriqueOUT(n);
    // A missing selection entry is skipped and counts as success.
    if (piSelected == nullptr) return true;
    const int nCalculated = piSelected->bCalcule();
    // Only non-calculated selections are matched to a host item description; that description
    // carries an external reference, released at the end of every branch.
    INAItemDescription* piHost = nCalculated == 0 ? pclParser->piGetItemDescription(piSelected) : nullptr;
    bool bOk = true;
    CNAItemDescription* pclItem = pclGetItemNoRef(n);
    if (pclItem != nullptr) {
        // Key and memo state are read before completion, so _UpdateKeyAndMemoLists can tell which
        // way each one changed.
        const bool bWasKey = pclItem->bIsKey() != 0;
        const bool bWasMemo = pclItem->bMemo() != 0;
        // An existing item is completed from the host, or from its calculation when the code is 1;
        // any other code leaves it unchanged and still counts as success.
        if (piHost != nullptr)
            bOk = pclItem->bCompleteDescription(piHost, bUniqueAllowed, nGetNumKeys());
        else if (nCalculated == 1)
            bOk = pclItem->bCompleteDescriptionCalcul(piSelected);
        if (bOk) {
            _UpdateKeyAndMemoLists(pclItem, bWasKey, bWasMemo);
            _SetSourceTable(pclItem, pclParser, piSelected);
        }
    } else if (piHost == nullptr) {
        // A value the host does not describe: typed from its expression.
        IExpOpExpression* piExpression = piSelected->piGetExpression();
        const unsigned nSize = piExpression != nullptr ? static_cast<unsigned>(piExpression->nGetTaille()) : 0;
        const unsigned nCode = piExpression != nullptr ? static_cast<unsigned>(piExpression->nGetTypeMoteur()) : 0;
        pclItem = CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
        if (pclItem == nullptr) {
            _SetErrorNoMemory();
            return false;
        }
        pclItem->AddRef();
        // The calculated value gets empty source names, dimension 1, the next physical index and
        // no key.
        bOk = pclItem->bInit(piSelected->pszGetNom(), L"", L"", 1, nSize, g_eGetNAItemType(nCode),
                             static_cast<unsigned>(m_tabItems.nGetNbElement()), -1, 0, 0, 0);
        if (bOk) {
            pclItem->SetCalculatedItemCode(static_cast<unsigned>(nCalculated));
            _SetSourceTable(pclItem, pclParser, piSelected);
            _AddItem(pclItem);
        }
        pclItem->nRelease();
    } else if (!piHost->bIsComposedKey()) {
        bOk = _bAjouteItemDescription(piHost, pclParser, piSelected, bUniqueAllowed);
    }
    if (piHost != nullptr) piHost->nExternalRelease();
    return bOk;
}

bool CNADataSourceDescription::_bAjouteItemDescription(INAItemDescription* piHost, CSQLParserInfo* pclParser,
                                                       IInfoRubrique* piSelected, int bUniqueAllowed) {
    CNAItemDescription* pclItem =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
    if (pclItem == nullptr) {
        _SetErrorNoMemory();
        return false;
    }
    pclItem->AddRef();
    // The selection's name, an alias if present, wins over the host item's name when it is not
    // empty.
    const wchar_t* pszName = piSelected != nullptr ? piSelected->pszGetNom() : nullptr;
    if (pszName == nullptr || pszName[0] == 0) pszName = piHost->pszGetName();
    uint16_t wKeyFlags = 0;
    int nKeyIndice = -1;
    // In a join (bUniqueAllowed 0), primary is dropped and unique becomes duplicates: a unique
    // host key selected from two tables yields only NA_KEY_DUPLICATES.
    if (piHost->bIsKey()) {
        if (bUniqueAllowed && piHost->bPrimary()) wKeyFlags |= NA_KEY_PRIMARY;
        if (piHost->bUnique()) wKeyFlags |= bUniqueAllowed ? NA_KEY_UNIQUE : NA_KEY_DUPLICATES;
        if (piHost->bDuplicates()) wKeyFlags |= NA_KEY_DUPLICATES;
        if (piHost->bIsComposedKey()) wKeyFlags |= NA_KEY_COMPOSED;
        if (piHost->bGetAscendant(-1)) wKeyFlags |= NA_KEY_ASCENDANT;
        if (piHost->bGetDescendant(-1)) wKeyFlags |= NA_KEY_DESCENDANT;
        if (piHost->bGetIgnoreCase(-1)) wKeyFlags |= NA_KEY_IGNORECASE;
        if (piHost->bGetIgnorePunctuation(-1)) wKeyFlags |= NA_KEY_IGNOREPUNCTUATION;
        if (piHost->bGetIgnoreAccent(-1)) wKeyFlags |= NA_KEY_IGNOREACCENT;
        // The new key's index is the current key count, so the key is appended after the existing
        // ones.
        nKeyIndice = static_cast<int>(nGetNumKeys());
    }
    const bool bOk = pclItem->bInit(
        pszName, piHost->pszGetSourceName(), piHost->pszGetNameInSource(), piHost->nGetDimension(),
        piHost->nGetItemSize(), piHost->eNAGetItemType(), static_cast<unsigned>(m_tabItems.nGetNbElement()), nKeyIndice,
        wKeyFlags, static_cast<int>(piHost->nGetIntegerPart()), static_cast<int>(piHost->nGetDecimalPart()));
    if (bOk) {
        _SetSourceTable(pclItem, pclParser, piSelected);
        _AddItem(pclItem);
    }
    pclItem->nRelease();
    return bOk;
}

void CNADataSourceDescription::_SetSourceTable(CNAItemDescription* pclItem, CSQLParserInfo* pclParser,
                                               IInfoRubrique* piSelected) {
    // Calculated items and missing selections keep whatever source table they have.
    if (pclItem->nGetCalculatedItemCode() != 0 || piSelected == nullptr) return;
    const wchar_t* pszFile = piSelected->pszGetNomFichierSource();
    const wchar_t* pszTable = piSelected->pszGetNomTableSource();
    if (pszFile == nullptr) pszFile = L"";
    if (pszTable == nullptr) pszTable = L"";
    // Two names: the host resolved the table itself.
    if (STR_nCompareW(pszFile, pszTable, STR_LOGIQUE) != 0) {
        pclItem->SetSourceTable(pszFile);
        return;
    }
    if (const wchar_t* pszPhysical = pclParser->pszGetPhysicalName(pszTable)) {
        pclItem->SetSourceTable(pszPhysical);
        return;
    }
    INADataSourceDescription* piSource = pclParser->piGetNADataSourceDescription(pszTable);
    if (piSource == nullptr) return;
    pclItem->SetSourceTable(piSource->pszGetDBTableName());
    // The reference to the description returned by the parser is given back once its name has been
    // copied.
    piSource->nExternalRelease();
}

void CNADataSourceDescription::_UpdateKeyAndMemoLists(CNAItemDescription* pclItem, bool bWasKey, bool bWasMemo) {
    const bool bKey = pclItem->bIsKey() != 0;
    // An item that became a key is appended without changing its key index. An item that stopped
    // being a key loses its first entry in the list.
    if (bKey && !bWasKey) {
        m_tabKeys.Ajoute(pclItem);
    } else if (!bKey && bWasKey) {
        for (int i = 0; i < m_tabKeys.nGetNbElement(); i++) {
            if (m_tabKeys[i] != pclItem) continue;
            m_tabKeys.Supprime(i);
            break;
        }
        // The keys after it move up one place.
        for (int i = 0; i < m_tabKeys.nGetNbElement(); i++) m_tabKeys[i]->bSetKeyIndice(i);
    }
    const bool bMemo = pclItem->bMemo() != 0;
    // Memos follow the same rules as keys, but have no index to renumber.
    if (bMemo && !bWasMemo) {
        m_tabMemos.Ajoute(pclItem);
    } else if (!bMemo && bWasMemo) {
        for (int i = 0; i < m_tabMemos.nGetNbElement(); i++) {
            if (m_tabMemos[i] != pclItem) continue;
            m_tabMemos.Supprime(i);
            break;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Host engine types
// ------------------------------------------------------------------------------------------------

eNA_ITEMTYPE CNADataSourceDescription::g_eGetNAItemType(unsigned nYFType) {
    // Each host engine code selects an entry of this table by position.
    static constexpr unsigned char s_abyItem[42] = {
        0,  15, 2,  3, 4,  5,  6,  7,  3,  9,  10, 11, 26, 13, 14, 15, 15, 17, 18, 15, 15,
        15, 15, 21, 1, 19, 22, 20, 23, 15, 18, 15, 15, 5,  24, 25, 12, 27, 28, 29, 30, 31,
    };
    // sizeof gives the entry count because each entry is one byte, so any code past the table maps
    // to NA_IT_MEMOTEXTE.
    if (nYFType >= sizeof(s_abyItem)) return NA_IT_MEMOTEXTE;
    return static_cast<eNA_ITEMTYPE>(s_abyItem[nYFType]);
}

// ------------------------------------------------------------------------------------------------
// Errors
// ------------------------------------------------------------------------------------------------

void CNADataSourceDescription::_AddUserError(unsigned nCode, int nSite, const wchar_t* psz1, const wchar_t* psz2) {
    // Nothing is recorded without an error object. Null texts are passed on as empty strings, with
    // the data source recorded as the error's origin.
    if (m_pclError != nullptr)
        m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_DATASOURCE, nSite, nullptr, nCode,
                             psz1 != nullptr ? psz1 : L"", psz2 != nullptr ? psz2 : L"");
}

void CNADataSourceDescription::_SetErrorNoMemory() {
    // Reports nothing when the description was built without an error object.
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
}
