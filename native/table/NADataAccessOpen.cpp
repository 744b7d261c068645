// The data access's table: opening with the compatibility check, existence, creation and removal,
// the current record and the description imported from the catalogue, closing and reset.
#include <new>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NARecord.h"
#include "native/sql/NAFilter.h"
#include "native/sql/SQLParserInfo.h"
#include "native/statement/NARecordCachePosition.h"
#include "native/table/NADataAccess.h"

namespace {

// Debug sites of this unit.
constexpr int SITE_TABLE_NOT_FOUND = 12;

// bFichierExiste raises this user error only when no error is pending; otherwise it keeps the
// pending error and puts message 28541 in front of it, both naming the logical name.
constexpr unsigned USER_ERROR_TABLE_NOT_FOUND = 15;
constexpr unsigned MESSAGE_TABLE_NOT_FOUND = 28541;

// The kind of catalogue read that describes a table.
constexpr int DESCRIPTION_OF_TABLE = 1;

}  // namespace

// ---------------------------------------------------------------------------------- opening

void CNADataAccess::_InitAliasName() {
    // Contexts give no alias of their own for a source: the logical name stands for it.
    m_clAliasName.Set(pszGetLogicalName());
}

// The access mode and password are ignored. Once open, later calls return 1 at once. On failure
// the error is lowered to a warning and m_bOpened stays 0.
int CNADataAccess::bHOuvre(eNA_ACCESS, const wchar_t*) {
    // The alias is refreshed before the early return, so it follows the logical name even on an
    // already open access.
    _InitAliasName();
    if (m_bOpened) return 1;
    // Short-circuit: the current record is built only for a table found compatible.
    if (!bCheckCompatibilityWithDatabase() || !_bInitCurrentRecord()) {
        if (m_pclError != nullptr) m_pclError->SetErrorLevel(NA_ERRORLEVEL_WARNING);
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

// Only a positive answer is cached. A missing or incompatible table is looked up in the catalogue
// again on every call. For example, result 1, exists 1, compatible 0 stores 0, so the next call
// reads again.
int CNADataAccess::bCheckCompatibilityWithDatabase() {
    if (m_bCompatible != 0) return 1;
    int bExists = 0, bCompatible = 0;
    const int bResult = bFichierExiste(&bExists, &bCompatible);
    m_bCompatible = bResult && bExists && bCompatible ? 1u : 0u;
    return static_cast<int>(m_bCompatible);
}

// Returns 1 whenever the catalogue describes the physical name, compatible or not; 0 only when no
// description could be read. Reading a description also installs it as the imported one, which can
// add items, change types and rebuild the current record.
int CNADataAccess::bFichierExiste(int* pbExists, int* pbCompatible) {
    CNADataSourceDescription* pclFromDB = pclGetDataSourceDescriptionFromDB(pszGetPhysicalName(), DESCRIPTION_OF_TABLE);
    if (pclFromDB != nullptr) {
        _SetImportedDataSourceDesc(pclFromDB);
        if (pbExists != nullptr) *pbExists = 1;
        // Without a description of its own, the access counts as incompatible.
        if (pbCompatible != nullptr)
            *pbCompatible = m_piDescription != nullptr ? pclFromDB->bAreDescriptionCompatible(m_piDescription) : 0;
        // This drops the reference returned by pclGetDataSourceDescriptionFromDB;
        // _SetImportedDataSourceDesc took its own, so the imported description stays held.
        pclFromDB->nRelease();
        return 1;
    }
    if (pbExists != nullptr) *pbExists = 0;
    if (pbCompatible != nullptr) *pbCompatible = 0;
    // Without an error object, the missing table is reported only by the 0.
    if (m_pclError == nullptr) return 0;
    if (m_pclError->eGetErrorLevel() == NA_ERRORLEVEL_NOERROR)
        _AddError(NA_ERRORTYPE_GENERAL, SITE_TABLE_NOT_FOUND, nullptr, USER_ERROR_TABLE_NOT_FOUND, pszGetLogicalName());
    else
        m_pclError->AddUserMessageFirst(MESSAGE_TABLE_NOT_FOUND, pszGetLogicalName());
    return 0;
}

// On success the caller owns one reference and must nRelease it. Returns nullptr when there is no
// connection, it will not open, allocation fails or the catalogue read fails.
CNADataSourceDescription* CNADataAccess::pclGetDataSourceDescriptionFromDB(const wchar_t* pszName, int nKind) {
    if (m_pclCnx == nullptr || !m_pclCnx->bOpen(m_pclError)) return nullptr;
    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclCnx);
    if (pclDescription == nullptr) return nullptr;
    // The reference is taken before the read, so the failure path can drop it with nRelease.
    pclDescription->AddRef();
    if (!pclDescription->bInitDataSourceDescriptionFromDB(pszName, nKind)) {
        pclDescription->nRelease();
        return nullptr;
    }
    return pclDescription;
}

// ---------------------------------------------------------------------------------- creation and removal

int CNADataAccess::bHCreationSiInexistant(eNA_ACCESS eAccess, const wchar_t* pszPassword) {
    // The return value of bFichierExiste is not used: only existence and compatibility steer the
    // choice. An existing but incompatible table is not created again; bHOuvre then repeats the
    // check and fails.
    _InitAliasName();
    int bExists = 0, bCompatible = 0;
    bFichierExiste(&bExists, &bCompatible);
    m_bCompatible = bExists && bCompatible ? 1u : 0u;
    int bResult;
    if (bExists) {
        bResult = bHOuvre(eAccess, pszPassword);
    } else {
        // This clears the table-not-found error that bFichierExiste just left, so the creation
        // starts with no pending error.
        if (m_pclError != nullptr) m_pclError->Reset();
        bResult = bHCreation(pszPassword, 0);
    }
    if (!bResult && m_pclError != nullptr) m_pclError->SetErrorLevel(NA_ERRORLEVEL_WARNING);
    return bResult;
}

// The password is ignored. _bHCreation already builds the current record; the second
// _bInitCurrentRecord, with the record present, only fills in imported item descriptions and query
// aliases.
int CNADataAccess::bHCreation(const wchar_t*, int bDropFirst) {
    _InitAliasName();
    const int bResult = _bHCreation(bDropFirst, 1) && _bInitCurrentRecord();
    if (!bResult) {
        if (m_pclError != nullptr) m_pclError->SetErrorLevel(NA_ERRORLEVEL_WARNING);
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

// Closes first, so caches, saved positions and statements are gone before the table changes. When
// the drop fails with any error type other than 1, bResult becomes 0 but creation still runs, and
// its result replaces it. With bCreate 0, as in bSupprimeFichier, the drop's result is returned.
int CNADataAccess::_bHCreation(int bDrop, int bCreate) {
    _Close();
    if (m_pclCnx == nullptr || !m_pclCnx->bOpen(m_pclError)) return 0;
    if (!_bInitCurrentRecord()) return 0;
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    int bResult = 1;
    bool bDropRefused = false;
    if (bDrop && !_bOperation(pclStatement, NAQUERYTYPE_DROP, 0, nullptr)) {
        bResult = 0;
        // A server that refused to drop a table it has (type 1) must not see it created again.
        bDropRefused = m_pclError != nullptr && m_pclError->eGetErrorType() == 1;
    }
    if (bCreate && !bDropRefused) {
        bResult = _bOperation(pclStatement, NAQUERYTYPE_CREATE, 0, nullptr);
        if (bResult) {
            // With no pending error, a table that is still missing after creation gets the
            // table-not-found user error from bFichierExiste, not a message in front of a stale
            // error.
            if (m_pclError != nullptr) m_pclError->Reset();
            // A failed index leaves its error in the error object; the table stands.
            _bCreateIndex(pclStatement, m_nIndexCreationMode);
            // Clearing the cache forces a fresh catalogue read. That read also imports the new
            // table's description, so success means the new table is found and matches.
            m_bCompatible = 0;
            bResult = bCheckCompatibilityWithDatabase();
        }
    }
    // The statement is reset and released on every path once it was obtained.
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    return bResult;
}

// Drop only, with no creation. On failure the error is lowered to a warning and m_bOpened is left
// as _Close set it.
int CNADataAccess::bSupprimeFichier() {
    _InitAliasName();
    if (!_bHCreation(1, 0)) {
        if (m_pclError != nullptr) m_pclError->SetErrorLevel(NA_ERRORLEVEL_WARNING);
        return 0;
    }
    m_bOpened = 0;
    return 1;
}

int CNADataAccess::bSupprimeTout() {
    _InitAliasName();
    // After success the access counts as closed, so the next bHOuvre runs _bInitCurrentRecord
    // again; the compatibility cache is kept.
    if (!_bSupprimeTout()) {
        if (m_pclError != nullptr) m_pclError->SetErrorLevel(NA_ERRORLEVEL_WARNING);
        return 0;
    }
    m_bOpened = 0;
    return 1;
}

// ---------------------------------------------------------------------------------- the current record

int CNADataAccess::_bInitCurrentRecord() {
    // Two paths. Without a record, one is built from the description. With a record, only missing
    // imported item descriptions are filled in. In both cases a query access then binds the record
    // to its parsed query.
    if (m_pclRecord == nullptr) {
        // A description the driver read from the catalogue has no record layout until one is
        // computed: the record's slots are placed by it.
        auto* pclOwn = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
        // The size is computed only while it is still zero.
        if (pclOwn != nullptr && pclOwn->nGetMemoryRecordSize() == 0) pclOwn->UpdateRecordSize();
        CNARecord* pclRecord = _pclAllocRecord();
        if (pclRecord == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
            return 0;
        }
        // The access keeps this reference in m_pclRecord; on failure it is dropped. Failures of
        // bInitRecord leave their own error, since none is set here.
        pclRecord->AddRef();
        if (!pclRecord->bInitRecord(m_piDescription, m_pclImportedDescription, m_pclCnx)) {
            pclRecord->nRelease();
            return 0;
        }
        m_pclRecord = pclRecord;
    } else if (m_pclImportedDescription != nullptr && m_pclRecord->nGetNumColumns() > 0) {
        // The first column serves as the marker: if it lacks an imported description, the whole
        // record is filled in. Columns that already have one are skipped.
        const int nFirst = 0;
        CNAColumn* pclFirst = m_pclRecord->pclGetColumnNoRef(nFirst);
        if (pclFirst != nullptr && pclFirst->piGetImportedItemDescNoRef() == nullptr &&
            !_bInitCurrentRecord_SetImportedItemDesc())
            return 0;
    }
    // m_nQuery marks a query access here and in _SetImportedDataSourceDesc and
    // piGetDataSourceDescriptionForYF.
    if (m_nQuery != 0 && m_pclParsedQuery != nullptr) {
        m_pclParsedQuery->SetRecord(m_pclRecord);
        if (!bRequeteSansCorrection()) _InitAliasFichierColonne();
    }
    return 1;
}

// Builds a second record with the current record's layout. The caller owns one reference. Returns
// nullptr when there is no current record yet. Unlike the first build, it fills in imported item
// descriptions at once.
CNARecord* CNADataAccess::pclNewRecordOfLayout() {
    if (m_pclRecord == nullptr) return nullptr;
    CNARecord* pclRecord = _pclAllocRecord();
    if (pclRecord == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return nullptr;
    }
    pclRecord->AddRef();
    if (!pclRecord->bInitRecord(m_piDescription, m_pclImportedDescription, m_pclCnx) ||
        !_bSetImportedItemDescs(pclRecord)) {
        pclRecord->nRelease();
        return nullptr;
    }
    return pclRecord;
}

int CNADataAccess::_bInitCurrentRecord_SetImportedItemDesc() {
    return _bSetImportedItemDescs(m_pclRecord);
}

int CNADataAccess::_bSetImportedItemDescs(CNARecord* pclRecord) {
    // Nothing to do counts as success.
    if (pclRecord == nullptr || m_pclImportedDescription == nullptr) return 1;
    const int nColumns = pclRecord->nGetNumColumns();
    for (int i = 0; i < nColumns; i++) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
        // Columns that already have an imported description are skipped, and so are names the
        // imported description lacks.
        if (pclColumn == nullptr || pclColumn->piGetImportedItemDescNoRef() != nullptr) continue;
        CNAItemDescription* pclImported = m_pclImportedDescription->pclNAGetItemNoRef(pclColumn->pszGetName(), 0);
        if (pclImported == nullptr) continue;
        // A failure stops the loop. Earlier columns keep what they were given.
        if (!pclColumn->bSetImportedItemDesc(pclImported)) return 0;
    }
    return 1;
}

// The SQL the driver writes around the host's query names each column through its FROM entry: an
// aliased table only by its alias (the server refuses its own name there), any other by its
// physical name.
void CNADataAccess::_InitAliasFichierColonne() {
    // Composed-key columns and computed output items get no alias.
    if (m_pclRecord == nullptr || m_pclParsedQuery == nullptr) return;
    const int nColumns = m_pclRecord->nGetNumColumns();
    for (int i = 0; i < nColumns; i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn == nullptr || pclColumn->bIsComposedKey()) continue;
        // The table as the query names the column's output item, else the item's source.
        CTString clTable;
        IInfoRubrique* piOut = m_pclParsedQuery->piEnumRubriqueOUT(pclColumn->pszGetName());
        if (piOut != nullptr) {
            if (piOut->bCalcule()) continue;
            clTable.Set(piOut->pszGetNomTable());
        }
        // Order of sources for the table: the query's output item, then the imported item's source
        // name, then the column's own source name. For example, with no output item and an empty
        // imported source, the column's source name is used.
        if (clTable.nTaille() == 0) {
            CNAItemDescription* pclImported = pclColumn->piGetImportedItemDescNoRef();
            const wchar_t* pszSource = pclImported != nullptr ? pclImported->pszGetSourceName() : nullptr;
            if (pszSource == nullptr || pszSource[0] == 0) pszSource = pclColumn->pszGetSourceName();
            clTable.Set(pszSource != nullptr ? pszSource : L"");
        }
        if (clTable.nTaille() == 0) continue;
        CTString clAlias(clTable.pszGet());
        INADataSourceDescription* piSource = nullptr;
        // piSource may be filled even when the name is not an alias. It is released below in both
        // cases.
        if (!m_pclParsedQuery->bIsTableAlias(clTable.pszGet(), &piSource)) {
            // The physical name is kept in a buffer the next lookup overwrites: copied at once.
            const wchar_t* pszPhysical = m_pclParsedQuery->pszGetPhysicalName(clTable.pszGet());
            // The physical name is preferred, then the DB table name of the source. If neither
            // exists, the query's name stays.
            if (pszPhysical != nullptr && pszPhysical[0] != 0) {
                clAlias.Set(pszPhysical);
            } else if (piSource != nullptr) {
                const wchar_t* pszDB = piSource->pszGetDBTableName();
                if (pszDB != nullptr && pszDB[0] != 0) clAlias.Set(pszDB);
            }
        }
        if (piSource != nullptr) piSource->nExternalRelease();
        CTString clFormatted;
        // When there is no connection or formatting fails, the unformatted name is used.
        if (m_pclCnx == nullptr || !m_pclCnx->bFormatTableName(m_pclError, clAlias.pszGet(), &clFormatted))
            clFormatted.Set(clAlias.pszGet());
        pclColumn->SetAliasNomTable(clAlias.pszGet(), clFormatted.pszGet());
    }
}

void CNADataAccess::_SetImportedDataSourceDesc(CNADataSourceDescription* pclDescription) {
    // AddRef comes before the release, so passing the description already held keeps it alive.
    if (pclDescription != nullptr) pclDescription->AddRef();
    if (m_pclImportedDescription != nullptr) m_pclImportedDescription->nRelease();
    m_pclImportedDescription = pclDescription;
    if (pclDescription == nullptr || m_piDescription == nullptr) return;
    bool bTypesChanged = false;
    bool bLayoutChanged = false;
    const unsigned nImported = pclDescription->nGetNumItems();
    for (unsigned i = 0; i < nImported; i++) {
        CNAItemDescription* pclImported = pclDescription->pclGetItemNoRef(static_cast<int>(i));
        if (pclImported == nullptr) continue;
        // Items are matched by name. The reference obtained here, or the one _piAddImportedItem
        // returns, is the one released at the end of the loop.
        INAItemDescription* piSource = m_piDescription->piNAGetItem(pclImported->pszGetName());
        if (piSource == nullptr) {
            // A query's result holds a column its description lacks: the description gets it.
            if (m_nQuery == 0) continue;
            piSource = _piAddImportedItem(pclImported, static_cast<int>(i));
            if (piSource == nullptr) continue;
            bLayoutChanged = true;
        }
        // A column the server will not update is marked read-only in the access's own description
        // too.
        if (!pclImported->bUpdatable()) piSource->SetUpdatable(0);
        // Types are changed only for a query, and only when both items agree on being memo or not.
        // A memo and a non-memo item are never converted into each other.
        if (m_nQuery != 0 && (piSource->bMemo() != 0) == (pclImported->bMemo() != 0) &&
            !pclImported->bTypeMatch(piSource, 0, 0)) {
            auto* pclSource = static_cast<CNAItemDescription*>(piSource);
            if (pclSource->bChangeType(pclImported, 1)) bTypesChanged = true;
        }
        piSource->nExternalRelease();
    }
    // Records and statements are rebuilt only when an item was added or changed type.
    if (bTypesChanged || bLayoutChanged) _bUpdateChangedTypeInCurrentRecord();
    // Always called, with its result ignored. This is how a successful existence check also
    // refreshes the current record.
    _bInitCurrentRecord();
}

INAItemDescription* CNADataAccess::_piAddImportedItem(CNAItemDescription* pclImported, int n) {
    // Only a description of the driver's own can take an item.
    auto* pclDescription = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
    if (pclDescription == nullptr) return nullptr;
    // The clone is placed at n, the imported item's position in the result, and takes the imported
    // name.
    CNAItemDescription* pclItem = pclImported->pclGetCloneItemDescription(pclDescription, CLONEDESC_NONE);
    if (pclItem == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return nullptr;
    }
    // This reference holds the clone while it is renamed and inserted. It is then traded for the
    // external reference returned to the caller.
    pclItem->AddRef();
    pclItem->bSetName(pclImported->pszGetName());
    pclDescription->_AddItemAt(pclItem, n);
    // A column of the current record that reads this result column writes its name anew.
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(pclItem) : nullptr;
    if (pclColumn != nullptr) pclColumn->bFormatName();
    pclItem->ExternalAddRef();
    pclItem->nRelease();
    return pclItem;
}

// Recomputes the record size, updates the current record, empties the saved records, then updates
// each statement. The first failure returns 0 and later statements are not updated.
int CNADataAccess::_bUpdateChangedTypeInCurrentRecord() {
    auto* pclDescription = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
    if (pclDescription != nullptr) pclDescription->UpdateRecordSize();
    if (m_pclRecord != nullptr && !m_pclRecord->bUpdateChangedTypeInCurrentRecord(m_piDescription)) return 0;
    if (m_pclRecordSave != nullptr) m_pclRecordSave->SupprimeTout();
    unsigned nCursor = 0;
    CNAStatement* pclStatement = nullptr;
    // bParse walks the statement table, advancing nCursor from 0.
    while (m_tabStatement.bParse(&nCursor, &pclStatement, nullptr)) {
        if (!pclStatement->bUpdateChangedTypeInCurrentRecord()) return 0;
    }
    return 1;
}

void CNADataAccess::_SetCurrentRecord(CNARecord* pclRecord) {
    // AddRef before freeing, so setting the current record to itself keeps it alive.
    if (pclRecord != nullptr) pclRecord->AddRef();
    _FreeCurrentRecord();
    m_pclRecord = pclRecord;
}

void CNADataAccess::_FreeCurrentRecord() {
    // The copies kept for re-positionings are of this record's rows.
    _FreeKeptRecordValues();
    if (m_pclRecord == nullptr) return;
    CNARecord* pcl = m_pclRecord;
    // The member is cleared before the release, so it never points at a record being released.
    m_pclRecord = nullptr;
    pcl->nRelease();
}

// The caller gets an external reference and must release it. For a query, the clone is built once,
// held by the access with its own reference, and nullptr is returned if cloning fails.
INADataSourceDescription* CNADataAccess::piGetDataSourceDescriptionForYF() {
    if (m_nQuery == 0) return piGetDataSourceDescription();
    if (m_piDescriptionForYF == nullptr) {
        // The host browses a query's result by any of its items: in its copy every plain item is
        // a key. The access keeps its own description for the SQL it writes.
        auto* pclDescription = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
        if (pclDescription == nullptr) return piGetDataSourceDescription();
        CNADataSourceDescription* pclCopy = pclDescription->pclGetCloneDataSourceDescription(CLONEDESC_KEYALL);
        if (pclCopy == nullptr) return nullptr;
        pclCopy->ExternalAddRef();
        m_piDescriptionForYF = pclCopy;
    }
    m_piDescriptionForYF->ExternalAddRef();
    return m_piDescriptionForYF;
}

void CNADataAccess::_GetDBSourceName(INAItemDescription* piItem, CTString* pclOut, int bFormat) {
    if (pclOut == nullptr) return;
    // The output is emptied first, so a null item gives an empty name.
    pclOut->Vide();
    if (piItem == nullptr) return;
    const wchar_t* pszSource = piItem->pszGetSourceName();
    pclOut->Set(pszSource != nullptr ? pszSource : L"");
    if (bFormat && m_pclCnx != nullptr) {
        CTString clFormatted;
        // When formatting fails, the raw source name is kept.
        if (m_pclCnx->bFormatTableName(m_pclError, pclOut->pszGet(), &clFormatted)) pclOut->Set(clFormatted.pszGet());
    }
}

// ---------------------------------------------------------------------------------- closing

void CNADataAccess::_Close() {
    // Only the cached and statement state goes. The record and the descriptions survive for
    // reopening; _ResetDataAccess releases those.
    _FreeTableCache();
    _bDeleteAllSavedPosition();
    _CloseAllStatement();
    if (m_pclExecutionStatement != nullptr) {
        m_pclExecutionStatement->nRelease();
        m_pclExecutionStatement = nullptr;
    }
    m_bOpened = 0;
}

int CNADataAccess::bHFerme() {
    _Close();
    return 1;
}

// Does everything _Close does, then drops the filter, saved records, parsed query, current record
// and the three descriptions.
void CNADataAccess::_ResetDataAccess() {
    _Close();
    if (m_pclLatestFilter != nullptr) {
        m_pclLatestFilter->nRelease();
        m_pclLatestFilter = nullptr;
    }
    if (m_pclRecordSave != nullptr) m_pclRecordSave->SupprimeTout();
    // -1 means no saved last read.
    if (m_nLastReadSave >= 0) m_nLastReadSave = -1;
    if (m_pclParsedQuery != nullptr) {
        m_pclParsedQuery->nRelease();
        m_pclParsedQuery = nullptr;
    }
    _FreeCurrentRecord();
    if (m_piDescription != nullptr) {
        m_piDescription->nExternalRelease();
        m_piDescription = nullptr;
        // Called only when a description was actually held.
        _ForgetOwnDescription();
    }
    if (m_piDescriptionForYF != nullptr) {
        m_piDescriptionForYF->nExternalRelease();
        m_piDescriptionForYF = nullptr;
    }
    if (m_pclImportedDescription != nullptr) {
        m_pclImportedDescription->nRelease();
        m_pclImportedDescription = nullptr;
    }
}

eNA_ERRORTYPE CNADataAccess::eGetNAErrorType() {
    if (m_pclError == nullptr) return NA_ERRORTYPE_NONE;
    const eNA_ERRORTYPE eType = m_pclError->eGetErrorType();
    // Only general errors are mapped to a driver type, by the database error code through the
    // connection. Other types, or a missing connection, return the stored type.
    if (eType != NA_ERRORTYPE_GENERAL || m_pclCnx == nullptr) return eType;
    return m_pclCnx->eGetNAErrorType(m_pclError->dwGetDataBaseErrorCode());
}
