// CNAStatement: construction and destruction, the current command, the fields the SQL writers read,
// the few members they call (the sub-query end, DISTINCT, the search and filter objects and the
// WHERE they write), and what they ask of the data access.
//
// Execution is in NAStatementExecute.cpp, fetching in NAStatementFetch.cpp, the SQL of writes in
// native/sql/NAStatementWrite.cpp, positions, searches, filters and the notifications of writes in
// NAStatementPosition.cpp, the table cache's side in NATableCacheStatement.cpp.
#include "native/statement/NAStatement.h"

#include <cstdarg>
#include <new>

#include "core/MyModuleInfo.h"
#include "core/XErrorModule.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/model/StatementServices.h"
#include "native/sql/NARecherche.h"
#include "native/sql/ParsedQueryServices.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NARowPlan.h"
#include "native/statement/NAStatementAccess.h"
#include "native/statement/NATableCacheIndex.h"
#include "native/table/NADataAccess.h"
#include "pgsql/NAStatementSQL.h"

namespace {

// Server kinds whose sub-queries take an alias.
bool _bSubQueryAlias(unsigned nKind) {
    // PostgreSQL refuses a sub-query in FROM without an alias.
    return nKind == 2 || nKind == 4 || nKind == 6 || nKind == 7;
}

}  // namespace

// ---------------------------------------------------------------------------------- life

CNAStatement::CNAStatement(CNADataAccess* pclDataAccess, CNAError* pclError)
    : m_pclError(pclError),
      m_pclDataAccess(pclDataAccess),
      m_tabSavedPositions(7),
      m_pclAccessServices(CNAStatementAccess::s_pclOf(pclDataAccess)) {
    // The error object is referenced first and released last by the destructor, so every release
    // in between can still record errors on it.
    if (m_pclError != nullptr) m_pclError->AddRef();
    // Only a non-null access gets its services checked. Without an access the flag stays false, so
    // the statement never asks an access straight.
    m_bAccessPassesOn = m_pclDataAccess != nullptr && CNAStatementAccess::s_bPassesOn(m_pclAccessServices);
    if (m_pclDataAccess != nullptr) {
        // The description is held through ExternalAddRef. m_pclOwnDataSource stays null unless it
        // is the driver's own class, and then items are found by name without a reference.
        m_piDataSource = m_pclDataAccess->piGetDataSourceDescriptionNoRef();
        m_pclOwnDataSource = dynamic_cast<CNADataSourceDescription*>(m_piDataSource);
        if (m_piDataSource != nullptr) m_piDataSource->ExternalAddRef();
        // SetCurrentRecord takes its own reference on the access's current record. Since
        // m_pclRecord starts null, it also forgets any kept seek and next-block SELECTs.
        SetCurrentRecord(_pclAccess()->pclGetCurrentRecordNoRef(m_pclDataAccess));
    }
    // The SQL-layer statement is made only when there is an error object. Without one,
    // m_pclStatementSQL stays null and the destructor skips it.
    if (m_pclError != nullptr) _bAllocStatementSQL();
}

CNAStatement::~CNAStatement() {
    // Settled before anything is released, while the result the pending original waits on still
    // exists.
    SettlePendingOriginal();
    // The reference row's saved slot is given back to the access's record saves. Slot -1 means
    // none is held.
    if (m_clBrowse.nGetReferenceSlot() != -1)
        CNAStatementAccess::s_pclOf(m_pclDataAccess)
            ->nReleaseRecordSave(m_pclDataAccess, m_clBrowse.nGetReferenceSlot());
    if (m_pclTableCacheIndex != nullptr) m_pclTableCacheIndex->dwRelease();
    if (m_pclRecordCache != nullptr) m_pclRecordCache->nRelease();
    if (m_pclFilter != nullptr) m_pclFilter->nRelease();
    if (m_pclRecherche != nullptr) m_pclRecherche->nRelease();
    // Cleared before the followed writes, the record-save table and the SQL statement are let go.
    m_clBrowse.SetSearchPastTwins(nullptr);
    m_clBrowse.ForgetTwinGaps();
    _ForgetFollowedWrites();
    _FreeRecordSaveTab();
    // The SQL statement is released before the command it runs.
    if (m_pclStatementSQL != nullptr) m_pclStatementSQL->nRelease();
    if (m_pclCommand != nullptr) m_pclCommand->nRelease();
    // A bound seek's work left undone goes with the statement.
    _ForgetBoundWork();
    for (stBoundSeek::stWaiting& st : m_stBound.astWaiting)
        if (st.pclCommand != nullptr) st.pclCommand->nRelease();
    ForgetSeekSelects();
    ForgetNextBlockSelect();
    // The lending ends before the statement's own original is released, so the lender no longer
    // serves a value that is going away.
    _DropStmtOriginalLender();
    if (m_pclOriginalRecord != nullptr) m_pclOriginalRecord->nRelease();
    if (m_pclSpareOriginalRecord != nullptr) m_pclSpareOriginalRecord->nRelease();
    if (m_pclRecord != nullptr) m_pclRecord->nRelease();
    if (m_pclRebuildRecord != nullptr) m_pclRebuildRecord->nRelease();
    if (m_pclBestColumn != nullptr) m_pclBestColumn->nRelease();
    delete m_pclRowPlan;
    // Released through the interface, matching the ExternalAddRef of the constructor or
    // SetDataSource.
    if (m_piDataSource != nullptr) m_piDataSource->nExternalRelease();
    if (m_pclError != nullptr) m_pclError->nRelease();
}

// ---------------------------------------------------------------------------------- the query

void CNAStatement::ResetQuery() {
    // Close runs first, then the row is marked not ready. The field is cleared before the release,
    // so the statement never points at a command it has let go.
    Close();
    m_clBrowse.SetRowReady(false);
    if (m_pclCommand != nullptr) {
        CNACommand* pcl = m_pclCommand;
        m_pclCommand = nullptr;
        pcl->nRelease();
    }
}

void CNAStatement::_SetQuery(CNACommand* pclCommand) {
    // Held before the reset, which releases the current command: it may be this one.
    if (pclCommand != nullptr) pclCommand->AddRef();
    ResetQuery();
    // The reference taken before the reset becomes the statement's own, and no second AddRef
    // follows. A null command leaves the query only reset.
    m_pclCommand = pclCommand;
}

eNAQUERYTYPE CNAStatement::eGetQueryType() const {
    // A table-cache index answers as a SELECT even with a command set.
    if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr) return NAQUERYTYPE_SELECT;
    return m_pclCommand->eGetQueryType();
}

unsigned CNAStatement::nGetBindDefineFlag() const {
    // With no command the flag is 0.
    return m_pclCommand != nullptr ? m_pclCommand->nGetColumnMode() : 0;
}

int CNAStatement::_bCloseSubQuery() {
    // Fails when the command has no text to close or when ")" cannot be appended.
    if (m_pclCommand == nullptr || !m_pclCommand->bComplete(L")")) return 0;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    // For a server kind that takes an alias the text gets ") KX_SUBQUERY"; for any other kind the
    // closing ")" alone is returned as success.
    if (pclCnx != nullptr && _bSubQueryAlias(pclCnx->eGetDataSource())) return m_pclCommand->bComplete(L" KX_SUBQUERY");
    return 1;
}

int CNAStatement::_bAddDistinct(NA_WRITEPARSEFLAGS nFlags) {
    // Without the DISTINCT flag or a description, the answer is no DISTINCT and no item is looked
    // up.
    if ((nFlags & NA_WPF_DISTINCT) == 0 || m_piDataSource == nullptr) return 0;
    // The item comes with a reference. Every path past the null test reaches the release below.
    INAItemDescription* piItem = m_piDataSource->piGetBestParseItemDesc();
    if (piItem == nullptr) return 0;
    int bDistinct = 1;
    // A primary item already identifies the rows, so DISTINCT is not written.
    if (piItem->bPrimary()) {
        bDistinct = 0;
    } else if (piItem->bUnique()) {
        // A unique item that cannot hold NULL identifies the rows already.
        if (piItem->nGetVersion() > 8)
            bDistinct = piItem->vbConstraintNullAllowed() ? 1 : 0;
        else
            bDistinct = g_bIsIdAuto(piItem->eNAGetItemType()) ? 0 : 1;
    }
    piItem->nExternalRelease();
    return bDistinct;
}

// ---------------------------------------------------------------------------------- fields

CNAConnectionDescription* CNAStatement::pclGetConnectionNoRef() const {
    // Without an access there is no connection, and callers such as pclAllocRecherche pass that
    // null on.
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetConnectionNoRef() : nullptr;
}

INAItemDescription* CNAStatement::_pclGetItem(const wchar_t* pszName) {
    return m_piDataSource != nullptr ? m_piDataSource->piNAGetItem(pszName) : nullptr;
}

INAItemDescription* CNAStatement::_piFindItem(const wchar_t* pszName, bool* pbHeld) {
    // The driver's class finds its items by name as piNAGetItem does, the reference aside.
    *pbHeld = m_pclOwnDataSource == nullptr;
    // Without the driver's own description the caller gets a referenced item and must release it,
    // which *pbHeld tells.
    if (*pbHeld) return _pclGetItem(pszName);
    return m_pclOwnDataSource->pclNAGetItemNoRef(pszName, 2);
}

void CNAStatement::SetCurrentRecord(CNARecord* pclRecord) {
    // The kept seek SELECTs name the columns of the record they were built on.
    if (pclRecord != m_pclRecord) {
        ForgetSeekSelects();
        ForgetNextBlockSelect();
        // The row waiting is read again into a record of the layout it was read in.
        SettlePendingOriginal();
        if (m_pclRebuildRecord != nullptr) {
            m_pclRebuildRecord->nRelease();
            m_pclRebuildRecord = nullptr;
        }
    }
    // AddRef comes before the release, so passing the record already held never frees it in
    // between.
    if (pclRecord != nullptr) pclRecord->AddRef();
    if (m_pclRecord != nullptr) m_pclRecord->nRelease();
    m_pclRecord = pclRecord;
}

void CNAStatement::SetDataSource(INADataSourceDescription* piDescription) {
    // The kept SELECTs are forgotten only when the description really changes.
    if (piDescription != m_piDataSource) {
        ForgetSeekSelects();
        ForgetNextBlockSelect();
    }
    if (piDescription != nullptr) piDescription->ExternalAddRef();
    if (m_piDataSource != nullptr) m_piDataSource->nExternalRelease();
    m_piDataSource = piDescription;
    // dynamic_cast yields null for a description that is not the driver's class, so item lookups
    // then take references.
    m_pclOwnDataSource = dynamic_cast<CNADataSourceDescription*>(piDescription);
}

void CNAStatement::SetKey(const wchar_t* pszKey) {
    // The kept SELECTs are forgotten on every call, even for the same key. SetItemName also moves
    // the names serial and resets the twin item's serial.
    ForgetSeekSelects();
    ForgetNextBlockSelect();
    m_clKey.Set(pszKey);
    SetItemName(pszKey);
}

// ---------------------------------------------------------------------------------- searches and filters

CNARecherche* CNAStatement::pclAllocRecherche(CNAError* pclError) {
    // With nothrow new an allocation failure yields null instead of throwing.
    return new (std::nothrow) CNARecherche(pclError, pclGetConnectionNoRef());
}

CNAFilter* CNAStatement::pclAllocFilter(CNAError* pclError) {
    return new (std::nothrow) CNAFilter(pclError, pclGetConnectionNoRef());
}

CNARecherche* CNAStatement::pclGetRecherche() {
    // On first use the statement keeps one reference and then adds the caller's. A new search
    // starts at count 0, so it reaches 2 on return: 1 kept, 1 for the caller.
    if (m_pclRecherche == nullptr) {
        m_pclRecherche = pclAllocRecherche(m_pclError);
        if (m_pclRecherche == nullptr) return nullptr;
        m_pclRecherche->AddRef();
    }
    m_pclRecherche->AddRef();
    return m_pclRecherche;
}

int CNAStatement::bExistRechercheObject() const {
    // A search object that exists but is inactive counts as none.
    return m_pclRecherche != nullptr && m_pclRecherche->eGetState() != CNARecherche::STATE_INACTIVE;
}

void CNAStatement::_SetRecherche(CNARecherche* pclSearch) {
    // AddRef before release keeps the same search alive when it is set again.
    if (pclSearch != nullptr) pclSearch->AddRef();
    if (m_pclRecherche != nullptr) m_pclRecherche->nRelease();
    m_pclRecherche = pclSearch;
}

CNAFilter* CNAStatement::pclGetFilter() {
    // Unlike the search, no filter is made here; null stays null.
    if (m_pclFilter != nullptr) m_pclFilter->AddRef();
    return m_pclFilter;
}

int CNAStatement::bExistFilter() const {
    return m_pclFilter != nullptr && m_pclFilter->bIsFilterActive();
}

void CNAStatement::_SetFilter(CNAFilter* pclFilter) {
    if (pclFilter != nullptr) pclFilter->AddRef();
    if (m_pclFilter != nullptr) m_pclFilter->nRelease();
    m_pclFilter = pclFilter;
}

int CNAStatement::bGetClauseWHERE(CNACommand* pclCommand) {
    // The condition is written from the search's values: a bound seek's value is written first.
    if (s_pclBoundWork == this) DoBoundSeekWork();
    // With neither an active filter nor an active search, nothing is written and the call
    // succeeds.
    if (!bExistFilter() && !bExistRechercheObject()) return 1;
    CNARecherche* pclSearch = pclGetRecherche();
    if (pclSearch == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    // Only the low bit of the search's answer is kept, so 3 becomes 1 and 2 becomes 0. The
    // caller's reference is released right after.
    const int bResult = pclSearch->bGetSQL(pclCommand, m_pclFilter, m_pclRecord) & 1;
    pclSearch->nRelease();
    return bResult;
}

const wchar_t* CNAStatement::pszGetGroupAhead(bool* pbNulls) const {
    *pbNulls = false;
    if (m_pclCommand == nullptr || m_pclCommand->eGetQueryType() != NAQUERYTYPE_SELECT) return nullptr;
    *pbNulls = m_pclCommand->bGroupAheadNulls();
    return m_pclCommand->pszGetGroupAhead();
}

eNAOperator CNAStatement::eGetGroupAheadPast(CNAConvertVariant** ppclValue) const {
    *ppclValue = m_pclCommand != nullptr && m_pclCommand->eGetQueryType() == NAQUERYTYPE_SELECT
                     ? m_pclCommand->pclGetGroupAheadValueNoRef()
                     : nullptr;
    return *ppclValue != nullptr ? m_pclCommand->eGetGroupAheadPast() : NAOP_EMPTY;
}

// ---------------------------------------------------------------------------------- the data access

const wchar_t* CNAStatement::_pszGetLogicalName() const {
    // Without an access both names are the empty string, never null.
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetLogicalName() : L"";
}

const wchar_t* CNAStatement::_pszGetDBTableName() const {
    return m_pclDataAccess != nullptr ? m_pclDataAccess->pszGetDBTableName() : L"";
}

bool CNAStatement::_bSourceIsQuery() const {
    return NA_bDataAccessSourceIsQuery(m_pclDataAccess);
}

CSQLParserInfo* CNAStatement::_pclGetParsedQueryNoRef() const {
    return NA_pclDataAccessSourceQuery(m_pclDataAccess);
}

uint32_t CNAStatement::_nGetQueryFlags() const {
    return NA_nGetDataAccessQueryFlags(m_pclDataAccess);
}

bool CNAStatement::_bRequeteSansCorrection() const {
    // A query source whose flags carry QUERYFLAG_AS_WRITTEN (bit value 4) runs as written. A table
    // source never does.
    return _bSourceIsQuery() && (_nGetQueryFlags() & QUERYFLAG_AS_WRITTEN) != 0;
}

CNACommand* CNAStatement::_pclAllocCommand() const {
    // What the data access's own factory of commands does: the driver's, on the access's connection.
    CNACommand* pcl = CNADriver::s_pclDriver != nullptr
                          ? CNADriver::s_pclDriver->pclAllocCommand(m_pclError, pclGetConnectionNoRef())
                          : nullptr;
    // Null both when there is no driver and when the driver makes no command. Either way out of
    // memory is recorded on the connection.
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return nullptr;
    }
    // The caller owns the one reference added here.
    pcl->AddRef();
    return pcl;
}

void CNAStatement::_AddError(eNA_ERRORTYPE eType, int nSite, const wchar_t* pszTable, const wchar_t* pszItem,
                             unsigned nUserError, ...) const {
    // Without an error object no message is built and the variable arguments are never read.
    if (m_pclError == nullptr) return;
    va_list arguments;
    // The argument list is consumed by SetUserErrorList before va_end closes it.
    va_start(arguments, nUserError);
    _CXErrorModule39 clError;
    clError.SetUserErrorList(&gstMyModuleInfo39, nUserError, arguments);
    va_end(arguments);
    // Debug info tags the error with the statement's file and the caller's site, then the table
    // and item names are attached.
    CNAError::g_AddDebugInfo(&clError, CNAError::FILE_STATEMENT, nSite);
    CNAError::g_SetInfoNames(&clError, pszTable, pszItem);
    m_pclError->AddError(eType, &clError, pclGetConnectionNoRef());
}

// ---------------------------------------------------------------------------------- fixed answers

// The generic statement writes nothing itself: the data access writes through the SQL members.
int CNAStatement::bHAjoute(NA_WRITEPARSEFLAGS) {
    return 0;
}
int CNAStatement::bHModifie(NA_WRITEPARSEFLAGS) {
    return 0;
}
int CNAStatement::bHSupprime(NA_WRITEPARSEFLAGS) {
    return 0;
}
// The lock type is only stored and is always accepted.
int CNAStatement::bSetLockType(eNA_LOCKTYPE eLock) {
    m_eLockType = eLock;
    return 1;
}
// This generic statement always says it can fetch backward.
int CNAStatement::bCanFetchBackward() {
    return 1;
}
int CNAStatement::bDefaultParseNeedRecordCache() {
    return 0;
}
// There is no cache method to choose at this level.
void CNAStatement::_SetBestCacheMethod() {}
int CNAStatement::_bSetPositionParametersEx(CNAPosition*) {
    return 1;
}
void CNAStatement::DesactivateRecherche() {
    // Without a search object there is nothing to deactivate.
    if (m_pclRecherche != nullptr) m_pclRecherche->Desactivate();
}
