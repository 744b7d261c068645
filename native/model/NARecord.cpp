// Record layout: building the columns for a description, the special columns (automatic
// identifier, unique key, order-by columns, composite unique keys, memos), the current and original
// rows, the composite-key test of searches and the dump of the current row.
#include "native/model/NARecord.h"

#include <cwchar>

#include "core/ChangeSerial.h"
#include "core/STRCompare.h"
#include "core/XYStringConcat.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/ColumnNullValueExcluded.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAServerTypes.h"
#include "native/model/NAYFRecord.h"
#include "native/model/StatementServices.h"
#include "native/sql/SQLParserInfo.h"

// The error object gets a reference when one is given. The connection, the record buffers, the
// special columns and the name cache start empty until bInitRecord.
CNARecord::CNARecord(CNAError* pclError, CNADataAccess* pclAccess)
    : m_pclError(pclError),
      m_pclAccess(pclAccess),
      m_tabColumns(20, 30),
      m_nColumnsSerial(g_nNewChangeSerial()),
      m_tabOrderBy(10, 30),
      m_tabMemos(1, 30),
      m_tabServerTexts(1, 30),
      m_tabComposedUnique(1, 30) {
    if (m_pclError != nullptr) m_pclError->AddRef();
}

// The memo, order-by, server-text and composite-unique arrays are emptied before the columns are
// deleted, then the record values and image go, and last the error and the connection.
CNARecord::~CNARecord() {
    m_tabComposedUnique.SupprimeTout();
    m_tabServerTexts.SupprimeTout();
    m_tabMemos.SupprimeTout();
    m_tabOrderBy.SupprimeTout();
    DeleteAllColumn();
    _FreeRecordBuffers();
    if (m_pclError != nullptr) m_pclError->nRelease();
    CNADriver::s_ReleaseConnection(m_pclConnection);
}

// ------------------------------------------------------------------------------------------------
// Building
// ------------------------------------------------------------------------------------------------

CNAColumn* CNARecord::_pclAllocColumn(CNAError* pclError, INAItemDescription* piItem) {
    // Reports no memory on the record's connection when an error object is given.
    if (CNADriver::s_pclDriver == nullptr) {
        // No driver object, no factory: nothing can be made.
        if (pclError != nullptr) pclError->SetErrorNoMemory(m_pclConnection);
        return nullptr;
    }
    return CNADriver::s_pclDriver->pclAllocColumn(pclError, piItem);
}

// The pointers are nulled after release, so a second call, as the failure paths of
// _bAllocRecordBuffers make, releases nothing again.
void CNARecord::_FreeRecordBuffers() {
    NA_ReleaseRecordValue(m_pclCurrent);
    NA_ReleaseRecordValue(m_pclOriginal);
    m_pclCurrent = m_pclOriginal = nullptr;
    if (m_pclRecordImage != nullptr) m_pclRecordImage->nRelease();
    m_pclRecordImage = nullptr;
}

// Builds in order: the record image from the host's description, the original record value copied
// from it and given a new record id shared at the data access, then the current value as a clone
// of the original. Any failure frees all that was built and returns false. The no-memory error is
// only set for the first two steps.
bool CNARecord::_bAllocRecordBuffers(INADataSourceDescription* piHost) {
    _FreeRecordBuffers();
    m_pclRecordImage = new (std::nothrow) CNAYFRecord;
    if (m_pclRecordImage != nullptr) m_pclRecordImage->AddRef();
    if (m_pclRecordImage == nullptr || !m_pclRecordImage->bInit(piHost, NA_INITTYPE_DEFAULT)) {
        _FreeRecordBuffers();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return false;
    }
    m_pclOriginal = NA_pclNewRecordValue(m_pclError);
    if (m_pclOriginal == nullptr) {
        _FreeRecordBuffers();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return false;
    }
    if (!NA_bRecordValueCopyNAYFRecord(m_pclOriginal, m_pclRecordImage) ||
        !NA_bRecordValueShareNewRecordID(m_pclAccess, m_pclOriginal)) {
        _FreeRecordBuffers();
        return false;
    }
    m_pclCurrent = NA_pclRecordValueClone(m_pclOriginal);
    if (m_pclCurrent == nullptr) {
        _FreeRecordBuffers();
        return false;
    }
    return true;
}

int CNARecord::bInitRecord(INADataSourceDescription* piHost, CNADataSourceDescription* pclDriver,
                           CNAConnectionDescription* pclConnection) {
    // The new connection gets its reference before the old one is released, so the same connection
    // passed again is kept.
    if (pclConnection != m_pclConnection) {
        if (pclConnection != nullptr) pclConnection->AddRef();
        CNADriver::s_ReleaseConnection(m_pclConnection);
        m_pclConnection = pclConnection;
    }
    const unsigned nItems = piHost->nGetNumItems();
    // A description without items is reported as error 2 of FILE_RECORD with its logical name, and
    // nothing is built.
    if (nItems == 0) {
        if (m_pclError != nullptr)
            m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_RECORD, 2, m_pclConnection, 1,
                                 piHost->pszGetLogicalName());
        return 0;
    }
    if (!_bAllocRecordBuffers(piHost)) return 0;
    for (unsigned i = 0; i < nItems; i++) {
        INAItemDescription* piItem = piHost->piNAGetItem(i);
        if (piItem == nullptr) continue;
        CNAItemDescription* pclDriverItem = nullptr;
        // Composite keys have no driver item. Other items are looked up in the driver's
        // description by name, with 3 passed as is.
        if (!piItem->bIsComposedKey() && pclDriver != nullptr)
            pclDriverItem = pclDriver->pclNAGetItem(piItem->pszGetName(), 3);
        const int bOk = bAddColumn(piItem, pclDriverItem);
        if (pclDriverItem != nullptr) pclDriverItem->nExternalRelease();
        if (bOk) {
            // bAddColumn appends the column before initialising it, so the column just made is the
            // array's last one.
            CNAColumn* pclColumn = m_tabColumns[m_tabColumns.nGetNbElement() - 1];
            // Only the first automatic identifier and the first unique item are kept as the
            // special columns.
            if (g_bIsIdAuto(piItem->eNAGetItemType()) && m_pclIDAuto == nullptr) m_pclIDAuto = pclColumn;
            if (m_pclUniqueKey == nullptr && piItem->bUnique()) m_pclUniqueKey = pclColumn;
        }
        // The host's item is released before the failure return too, so each item fetched by
        // piNAGetItem is released once.
        piItem->nExternalRelease();
        if (!bOk) return 0;
    }
    // Composite keys are linked only once all columns exist, since a key's components may be
    // described after it.
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++)
        if (m_tabColumns[i]->bIsComposedKey()) _InitCompositeKey(m_tabColumns[i]);
    _InitOrderBy();
    return _bBindServerTexts();
}

// Rebuilt from scratch each time. The scan stops at the first composite key, so columns after it
// get no binding. A column without a server text is bound to -1. Server text k is bound to index
// memos count + k: with 2 memos, the third such column gets 4.
int CNARecord::_bBindServerTexts() {
    m_tabServerTexts.SupprimeTout();
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++) {
        CNAColumn* pclColumn = m_tabColumns[i];
        if (pclColumn->bIsComposedKey()) break;
        if (!pclColumn->bKeepsServerText()) {
            pclColumn->bBindServerText(-1);
            continue;
        }
        const int n = m_tabServerTexts.nGetNbElement();
        m_tabServerTexts.Ajoute(pclColumn);
        // An append that leaves the count unchanged failed, and is reported as no memory.
        if (m_tabServerTexts.nGetNbElement() == n) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
        if (!pclColumn->bBindServerText(m_tabMemos.nGetNbElement() + n)) return 0;
    }
    return 1;
}

// Returns the same numbering _bBindServerTexts binds, so it is only right while the memo array is
// unchanged since that binding; -1 for a column without a server text.
int CNARecord::nGetServerTextIndice(const CNAColumn* pclColumn) const {
    for (int k = 0; k < m_tabServerTexts.nGetNbElement(); k++)
        if (m_tabServerTexts[k] == pclColumn) return m_tabMemos.nGetNbElement() + k;
    return -1;
}

// The column is appended to the column, memo and composite-unique arrays before vbInit runs, so a
// column whose initialisation fails still stays in them. The serial is renewed and the name cache
// reset because column indices change.
int CNARecord::bAddColumn(INAItemDescription* piItem, CNAItemDescription* pclDriverItem) {
    CNAColumn* pclColumn = _pclAllocColumn(m_pclError, piItem);
    if (pclColumn == nullptr) return 0;
    m_tabColumns.Ajoute(pclColumn);
    m_nColumnsSerial = g_nNewChangeSerial();
    m_nLastNamedColumn = -1;
    if (pclColumn->bIsMemo()) m_tabMemos.Ajoute(pclColumn);
    if (pclColumn->bIsComposedKey() && piItem->bUnique()) m_tabComposedUnique.Ajoute(pclColumn);
    return pclColumn->vbInit(this, pclDriverItem);
}

// The special-column pointers and the name cache are cleared before the columns go, so none point
// to a deleted column. Memo, order-by and composite-unique arrays are emptied by the destructor
// before this.
void CNARecord::DeleteAllColumn() {
    m_pclIDAuto = nullptr;
    m_pclUniqueKey = nullptr;
    m_nLastNamedColumn = -1;
    m_tabServerTexts.SupprimeTout();
    m_tabColumns.SupprimeTout();
    m_nColumnsSerial = g_nNewChangeSerial();
}

// A key whose components are already linked is left as is. Components are numbered from 1, and
// those with no column of their own are skipped.
void CNARecord::_InitCompositeKey(CNAColumn* pclColumn) {
    if (pclColumn->pclGetTabComponent() != nullptr && pclColumn->pclGetTabComponent()->nGetNbElement() > 0) return;
    INAItemDescription* piKey = pclColumn->piGetItemNoRef();
    const int n = piKey->nGetNumComponents();
    for (int k = 1; k <= n; k++) {
        INAItemDescription* piComponent = piKey->piGetItemComponent(k);
        if (piComponent == nullptr) continue;
        CNAColumn* pclComponent = pclGetColumnNoRef(piComponent);
        if (pclComponent != nullptr) pclColumn->AddCompositeKey(pclComponent);
        piComponent->nExternalRelease();
    }
}

// ------------------------------------------------------------------------------------------------
// Order-by columns
// ------------------------------------------------------------------------------------------------

bool CNARecord::_bInOrderBy(const CNAColumn* pclColumn) const {
    for (int i = 0; i < m_tabOrderBy.nGetNbElement(); i++)
        if (m_tabOrderBy[i] == pclColumn) return true;
    return false;
}

// Nothing is added once the connection's limit of ORDER BY expressions is reached. A composite key
// is replaced by its components, each again limited and not repeated. It is skipped whole if any
// listed column is one of its components: with A listed, key (A,B) adds neither A nor B.
void CNARecord::_AddColumnOrder(CNAColumn* pclColumn) {
    if (pclColumn == nullptr) return;
    if (m_pclConnection != nullptr && m_tabOrderBy.nGetNbElement() >= m_pclConnection->nGetOrderByMaxExpressionNbr())
        return;
    if (pclColumn->bIsComposedKey()) {
        for (int i = 0; i < m_tabOrderBy.nGetNbElement(); i++)
            if (pclColumn->bIsComposedKeyComponent(m_tabOrderBy[i])) return;
        const CNARefArray<CNAColumn>* pTab = pclColumn->pclGetTabComponent();
        for (int i = 0; pTab != nullptr && i < pTab->nGetNbElement(); i++) _AddColumnOrder(pTab->GetAt(i));
        return;
    }
    if (!_bInOrderBy(pclColumn)) m_tabOrderBy.Ajoute(pclColumn);
}

void CNARecord::_AddOrderByOfQuery(CSQLParserInfo* pclQuery) {
    if (pclQuery == nullptr) return;
    for (int i = 0; i < pclQuery->nGetRubriqueClauseOrderNbr(); i++) {
        // The column of the output item the query orders by.
        CNAColumn* pclColumn = pclGetColumnNoRef(pclQuery->piGetRubriqueClauseOrder(i)->nGetIndiceRubrique());
        if (pclColumn == nullptr) continue;
        _AddColumnOrder(pclColumn);
        // The automatic identifier orders the rows alone, so nothing after it in the query's ORDER
        // BY is needed.
        if (pclColumn == m_pclIDAuto) return;
    }
}

void CNARecord::_InitOrderBy() {
    m_tabOrderBy.SupprimeTout();
    // A query the host parsed orders by its own ORDER BY first.
    if (bSourceIsQuery()) _AddOrderByOfQuery(pclGetSourceQueryNoRef());
    // With an automatic identifier, it alone is the order, even over the query's own ORDER BY.
    if (m_pclIDAuto != nullptr) {
        m_tabOrderBy.SupprimeTout();
        m_tabOrderBy.Ajoute(m_pclIDAuto);
        return;
    }
    const int n = m_tabColumns.nGetNbElement();
    for (int i = 0; i < n; i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (pcl->bIsComposedKey() || !pcl->bUnique()) continue;
        if (!pcl->bIsNullableOnDataBase()) {
            // A unique column that never holds NULL orders the rows alone.
            m_tabOrderBy.SupprimeTout();
            m_tabOrderBy.Ajoute(pcl);
            return;
        }
        // Nullable unique columns join the order one after another, after any query columns and
        // before the composite keys and duplicate columns.
        _AddColumnOrder(pcl);
    }
    for (int i = 0; i < n; i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (pcl->bIsComposedKey() && pcl->bUnique()) _AddColumnOrder(pcl);
    }
    for (int i = 0; i < n; i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (!pcl->bIsComposedKey() && pcl->piGetItemNoRef()->bDuplicates()) _AddColumnOrder(pcl);
    }
    for (int i = 0; i < n; i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (pcl->bIsComposedKey() && pcl->piGetItemNoRef()->bDuplicates()) _AddColumnOrder(pcl);
    }
    // Rows the columns above leave equal and that differ in a text are told apart by it where the
    // server sorts texts: else such rows come in the server's order both ways, and a browse put
    // back among them by a saved position goes on past rows it never read. Only for a table's rows,
    // each found again by where it is stored: a view's row is found again by the values the
    // browse holds, and a write rolled back leaves the browse holding a text the row no longer has.
    int nMemosOrder = m_pclConnection != nullptr && m_pclConnection->bSupportOrderByMemo() ? -1 : 0;
    for (int i = 0; i < n; i++) {
        CNAColumn* pcl = m_tabColumns[i];
        // (A column the server cannot sort would make every browse of the table fail.)
        if (pcl->bUnique() || pcl->piGetItemNoRef()->bDuplicates() || pcl->bIsComposedKey()) continue;
        bool bOrders;
        if (!pcl->bIsMemo()) {
            bOrders = NA_bServerTypeOrders(pcl->nGetDBType());
        } else {
            bOrders = nMemosOrder != 0 && NA_bServerMemoTypeOrders(pcl->nGetDBType());
            if (bOrders && nMemosOrder == -1) nMemosOrder = NA_bDataAccessRowLocator(m_pclAccess) ? 1 : 0;
            bOrders = bOrders && nMemosOrder == 1;
        }
        if (bOrders) _AddColumnOrder(pcl);
    }
}

// ------------------------------------------------------------------------------------------------
// Columns
// ------------------------------------------------------------------------------------------------

CNAColumn* CNARecord::pclGetColumnNoRef(const wchar_t* pszName) {
    // A host reads the same item again and again (a memo of every record): the column found last is
    // tried first. It was the first of its name, so no column before it has this one's name either.
    const int nColumns = m_tabColumns.nGetNbElement();
    // The same name written the same way needs none of the host's comparison rules.
    if (m_nLastNamedColumn >= 0 && m_nLastNamedColumn < nColumns) {
        const wchar_t* pszLast = m_tabColumns[m_nLastNamedColumn]->pszGetName();
        // The very text of the column's item (the host's memo read passes the item's own name)
        // needs no comparison at all.
        if ((pszLast != nullptr && pszLast == pszName) ||
            (pszLast != nullptr && pszName != nullptr && wcscmp(pszLast, pszName) == 0) ||
            STR_nCompareW(pszLast, pszName, STR_LOGIQUE) == 0)
            return m_tabColumns[m_nLastNamedColumn];
    }
    for (int i = 0; i < nColumns; i++)
        if (STR_nCompareW(m_tabColumns[i]->pszGetName(), pszName, STR_LOGIQUE) == 0) {
            m_nLastNamedColumn = i;
            return m_tabColumns[i];
        }
    return nullptr;
}

// For a table, the item's physical index picks the column. For a query, columns are matched by
// source name and name in source when the item and column both have all four; such a match whose
// own name also agrees is returned at once.
CNAColumn* CNARecord::pclGetColumnNoRef(INAItemDescription* piItem) {
    if (piItem == nullptr) return nullptr;
    if (!bSourceIsQuery()) return pclGetColumnNoRef(piItem->nGetPhysicalIndice());
    auto bVide = [](const wchar_t* psz) { return psz == nullptr || psz[0] == 0; };
    auto bEgal = [](const wchar_t* a, const wchar_t* b) { return STR_nCompareW(a, b, STR_LOGIQUE) == 0; };
    CNAColumn* pclRepli = nullptr;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++) {
        CNAColumn* pcl = m_tabColumns[i];
        const INAItemDescription* piCol = pcl->piGetItemNoRef();
        const bool bSources = !bVide(piItem->pszGetSourceName()) && !bVide(piItem->pszGetNameInSource()) &&
                              !bVide(piCol->pszGetSourceName()) && !bVide(piCol->pszGetNameInSource());
        if (bSources) {
            if (bEgal(piCol->pszGetSourceName(), piItem->pszGetSourceName()) &&
                bEgal(piCol->pszGetNameInSource(), piItem->pszGetNameInSource())) {
                if (bEgal(piCol->pszGetName(), piItem->pszGetName())) return pcl;
                pclRepli = pcl;
            }
        } else if (bEgal(piCol->pszGetName(), piItem->pszGetName())) {
            return pcl;
        }
    }
    // Without an exact match, the last column with the same source and name in source is returned,
    // or null when none matched.
    return pclRepli;
}

// Null outside the order-by list, e.g. for 0 when the list is empty.
CNAColumn* CNARecord::pclGetColumnOrderNoRef(int n) const {
    if (n < 0 || n >= m_tabOrderBy.nGetNbElement()) return nullptr;
    return m_tabOrderBy[n];
}

// Asks the database's auto-increment, not the item type: this may be a different column than
// m_pclIDAuto.
CNAColumn* CNARecord::pclGetNAColumnIdentityNoRef() const {
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++)
        if (m_tabColumns[i]->bIsAutoIncrementOnDataBase()) return m_tabColumns[i];
    return nullptr;
}

// The first unique column with a defined key value, preferring the remembered unique key, then the
// first order-by column.
CNAColumn* CNARecord::pclGetUniqueKeyNotNullNoRef() const {
    if (m_pclUniqueKey != nullptr && m_pclUniqueKey->bKeyValueDefined()) return m_pclUniqueKey;
    CNAColumn* pclFirst = pclGetColumnOrderNoRef(0);
    if (pclFirst != nullptr && pclFirst->bUnique() && pclFirst->bKeyValueDefined()) return pclFirst;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++)
        if (m_tabColumns[i]->bUnique() && m_tabColumns[i]->bKeyValueDefined()) return m_tabColumns[i];
    return nullptr;
}

bool CNARecord::bComposedKeyUniqueNotNullAdded(CNAColumn* const* ppclLeading, int n,
                                               CColumnNullValueExcluded* pclExcluded) {
    // Fewer than two leading columns, or no unique composite key, never qualify.
    if (n < 2 || m_tabComposedUnique.nGetNbElement() == 0) return false;
    CNAColumn* pclDernier = ppclLeading[n - 1];
    auto bParmi = [&](const CNAColumn* pcl) {
        for (int i = 0; i < n; i++)
            if (ppclLeading[i] == pcl) return true;
        return false;
    };
    for (int k = 0; k < m_tabComposedUnique.nGetNbElement(); k++) {
        CNAColumn* pclKey = m_tabComposedUnique[k];
        const CNARefArray<CNAColumn>* pTab = pclKey->pclGetTabComponent();
        // A key qualifies only if it has at most n components and its components include the last
        // leading column.
        if (pTab == nullptr || pTab->nGetNbElement() > n || !pclKey->bIsComposedKeyComponent(pclDernier)) continue;
        // The server's unique index holds any number of rows with a NULL component, (1,NULL) twice:
        // the key orders the rows alone only where none of its components can be NULL, else the
        // rows past a block's end that share the last row's key would be skipped.
        bool bTous = true;
        bool bSansNull = true;
        for (int i = 0; i < pTab->nGetNbElement(); i++) {
            CNAColumn* pclComponent = pTab->GetAt(i);
            if (!bParmi(pclComponent)) bTous = false;
            // With an exclusion list, a component is excluded when its NULL values are not
            // selected; without one, when its value is defined.
            const bool bExclu = pclExcluded != nullptr ? !pclExcluded->bColumnValuesNullSelected(pclComponent)
                                                       : pclComponent->bValueDefined() != 0;
            if (!bExclu && pclComponent->bIsNullableOnDataBase()) bSansNull = false;
        }
        if (!bTous) continue;
        // A key the database cannot make NULL passes even with nullable components. A nullable key
        // fails if any component left in can be NULL.
        if (pclKey->bIsNullableOnDataBase() && !bSansNull) continue;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------------------------------------
// Rows
// ------------------------------------------------------------------------------------------------

CNAYFRecord* CNARecord::pclGetNAYFRecord() const {
    // Null until bInitRecord or bUpdateChangedTypeInCurrentRecord built the record values.
    return m_pclCurrent != nullptr ? NA_pclRecordValueNAYFRecord(m_pclCurrent) : nullptr;
}

CNAYFRecord* CNARecord::pclGetOriginalNAYFRecord() const {
    return m_pclOriginal != nullptr ? NA_pclRecordValueNAYFRecord(m_pclOriginal) : nullptr;
}

// After the copy, each plain column's value takes its NULL state from the new image.
int CNARecord::bSetNAYFRecord(CNAYFRecord* pclRecord) {
    if (m_pclCurrent == nullptr || !NA_bRecordValueCopyNAYFRecord(m_pclCurrent, pclRecord)) return 0;
    OnNAYFRecordChanged();
    return 1;
}

int CNARecord::bCopyToCurrentRecord(const CNARecordValue* pclValue) {
    return m_pclCurrent != nullptr && NA_bRecordValueCopy(m_pclCurrent, pclValue);
}

int CNARecord::bCopyOriginalRecordToCurrentRecord() {
    return bCopyToCurrentRecord(m_pclOriginal);
}

int CNARecord::bCopyCurrentRecordToOriginalRecord() {
    // Set before the copy, whatever its result.
    m_bOriginalExists = 1;
    return m_pclOriginal != nullptr && NA_bRecordValueCopy(m_pclOriginal, m_pclCurrent);
}

int CNARecord::bEquals(const CNARecordValue* pclValue, int bMemos) const {
    return m_pclCurrent != nullptr && NA_bRecordValueEquals(m_pclCurrent, pclValue, bMemos);
}

void CNARecord::SetDeleted() {
    if (m_pclCurrent != nullptr) NA_SetRecordValueState(m_pclCurrent, 128);
}

int CNARecord::bShareMemoValue(unsigned k, CNAConvertVariant* pclConverter) {
    return m_pclCurrent != nullptr && NA_bRecordValueShareMemoValue(m_pclCurrent, k, pclConverter);
}

// The record values are rebuilt from the host's new description, so the current and original rows
// are replaced by fresh ones. Server texts are rebound because their indices depend on the memo
// count.
int CNARecord::bUpdateChangedTypeInCurrentRecord(INADataSourceDescription* piHost) {
    if (!_bAllocRecordBuffers(piHost)) return 0;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (pcl->bIsComposedKey()) continue;
        if (!pcl->bUpdateChangedTypeInCurrentRecord()) return 0;
    }
    return _bBindServerTexts();
}

// Memos and composite keys are skipped. Without an image every plain column value becomes NULL;
// otherwise the NULL flag is cleared only where the image holds a defined value.
void CNARecord::OnNAYFRecordChanged() {
    CNAYFRecord* pclImage = pclGetNAYFRecord();
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++) {
        CNAColumn* pcl = m_tabColumns[i];
        CNAConvertVariant* pclValue = pcl->pclGetNAValue();
        if (pcl->bIsMemo() || pcl->bIsComposedKey() || pclValue == nullptr) continue;
        if (pclImage != nullptr && pclImage->bItemValueDefined(pcl->piGetItemNoRef(), 0))
            pclValue->pclGetValue()->ClearFlags(VQTYPE_FLAG_NULL);
        else
            pclValue->SetNull();
    }
}

// ------------------------------------------------------------------------------------------------
// Context and dump
// ------------------------------------------------------------------------------------------------

const wchar_t* CNARecord::pszGetTableName() const {
    return NA_pszGetDataAccessLogicalName(m_pclAccess);
}

bool CNARecord::bSourceIsQuery() const {
    return NA_bDataAccessSourceIsQuery(m_pclAccess);
}

CSQLParserInfo* CNARecord::pclGetSourceQueryNoRef() const {
    return NA_pclDataAccessSourceQuery(m_pclAccess);
}

// Writes the record id (or NULL), then the image's NULL flag bytes in binary, then one line per
// column up to the first composite key.
void CNARecord::CurrentRecordToString(CXYStringConcat<wchar_t>* pclOut) {
    pclOut->Vide();
    pclOut->Add(L"<Record ID> : ");
    CXYStringConcat<wchar_t> clId;
    if (m_pclCurrent != nullptr && NA_bRecordValueIdToString(m_pclCurrent, &clId))
        pclOut->Add(clId.pszGet());
    else
        pclOut->Add(L"NULL");
    pclOut->Add(L"\n<NullValuesFlags (0=NULL)> :");
    const CNAYFRecord* pclImage = pclGetNAYFRecord();
    for (unsigned i = 0; pclImage != nullptr && i < pclImage->nGetFlagFieldSize(); i++) {
        pclOut->Add(L" ");
        pclOut->AddNumberBinary(pclImage->pbyGetNullValuesFlags()[i], 1);
    }
    CXYStringConcat<wchar_t> clColonne;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); i++) {
        CNAColumn* pcl = m_tabColumns[i];
        if (pcl->bIsComposedKey()) break;
        pcl->bCurrentValueToString(&clColonne, 1);
        pclOut->Add(L"\n");
        pclOut->Add(clColonne.pszGet());
    }
}
