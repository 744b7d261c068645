// CNADataAccess over a query: a query of the host (its parsed form, or SQL text run as written) or
// an internal query of the driver is set up on the access, run, and its result browsed; the
// questions the other operations ask about the query (its kind, its limit, its tables); the next
// operation the host announces; the rebuilding of browses once a transaction ended; and a single
// value read by running a command on the access's own statement.
#include <cwctype>
#include <new>

#include "core/MyModuleInfo.h"
#include "core/STRCompare.h"
#include "core/STRUtil.h"
#include "core/XErrorModule.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/sql/SQLParserInfo.h"
#include "native/sql/SQLParserInterfaces.h"
#include "native/statement/NATableCache.h"
#include "native/table/NADataAccess.h"
#include "native/table/NATable.h"

namespace {

// Debug sites of this unit (file 3).
constexpr int SITE_NEXT_OPERATION = 21;
// Site numbers tell where in this unit an error was raised. This one goes straight to
// CNAError::g_AddDebugInfo with FILE_DATAACCESS. SITE_NEXT_OPERATION goes through _AddError
// instead.
constexpr int SITE_NOT_IN_CODE_PAGE = 26;

// bSetNextOperation raises user error 55 only when no error is pending yet. When an error is
// already there, it puts message 25667 first on that error.
constexpr unsigned USER_ERROR_TABLE_CACHE_INCOMPLETE = 55;
constexpr unsigned MESSAGE_TABLE_CACHE_INCOMPLETE = 25667;
// The same number serves _AddErrorNotInCodePage twice: as the user error and as the EIT_NATIVECODE
// of the error.
constexpr unsigned USER_ERROR_NOT_IN_CODE_PAGE = 77;

// Code pages in which every text can be written.
constexpr unsigned CODEPAGE_ANY = static_cast<unsigned>(-2);
// _bSetQuery checks a text run as written with bAnsiCompatible only when the connection's code
// page is neither this one nor CODEPAGE_ANY.
constexpr unsigned CODEPAGE_UTF8 = 65001;

// The mode of the driver's internal queries: run as written, without record or table cache.
constexpr unsigned MODE_INTERNAL = CNADataAccess::QUERYFLAG_AS_WRITTEN | CNADataAccess::QUERYFLAG_NO_CACHE;
// The execution flags of a query run without caches.
constexpr NA_WRITEPARSEFLAGS WPF_WITHOUT_CACHES = CNADataAccess::WPF_SQLCOMMAND_NO_CACHE | CNADataAccess::WPF_NO_CACHE;

// The host's kinds of query whose result is browsed as a selection.
bool _bIsSelection(int32_t nKind) {
    // When the parsed kind is QUERYKIND_SELECT or 2, _bInitQuery describes and browses the result
    // itself and builds no command.
    return nKind == CSQLParserInfo::QUERYKIND_SELECT || nKind == 2;
}

// Whether the text holds " JOIN " (in any case) after its first character.
bool _bHasJoin(const wchar_t* pszText) {
    // A null text holds no join.
    if (pszText == nullptr) return false;
    static const wchar_t s_szJoin[] = L" JOIN ";
    // The array holds 7 wide characters with its terminator, so nJoin is 6.
    constexpr size_t nJoin = sizeof(s_szJoin) / sizeof(wchar_t) - 1;
    const size_t nLength = wcslen(pszText);
    // Starting at 1 with i + 6 <= length: "A JOIN B" (length 8) matches at i = 1. A text of
    // exactly " JOIN " never enters the loop, and a JOIN after a tab or line break is not found,
    // because both spaces are required.
    for (size_t i = 1; i + nJoin <= nLength; i++) {
        size_t j = 0;
        while (j < nJoin && static_cast<wchar_t>(towupper(static_cast<wint_t>(pszText[i + j]))) == s_szJoin[j]) j++;
        if (j == nJoin) return true;
    }
    return false;
}

// A statement the caller holds a reference on, given back on every way out unless handed on.
class CHeldStatement {
public:
    explicit CHeldStatement(CNAStatement* pcl = nullptr) : m_pcl(pcl) {}
    ~CHeldStatement() {
        // Whatever reference is still held when the scope ends is given back, on success and
        // failure paths alike.
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    CHeldStatement(const CHeldStatement&) = delete;
    CHeldStatement& operator=(const CHeldStatement&) = delete;
    CNAStatement* pcl() const { return m_pcl; }
    // A callee fills this slot; the reference it stores is then owned here.
    CNAStatement** ppcl() { return &m_pcl; }
    // After detaching, the destructor releases nothing, so the reference passes to whoever
    // receives the pointer.
    CNAStatement* pclDetach() {
        CNAStatement* pcl = m_pcl;
        m_pcl = nullptr;
        return pcl;
    }

private:
    CNAStatement* m_pcl;
};

// The same for a command.
class CHeldCommand {
public:
    CHeldCommand() = default;
    ~CHeldCommand() {
        if (m_pcl != nullptr) m_pcl->nRelease();
    }
    CHeldCommand(const CHeldCommand&) = delete;
    CHeldCommand& operator=(const CHeldCommand&) = delete;
    // Like CHeldStatement, but with no detach: every command held here is released at the end of
    // its scope.
    CNACommand* pcl() const { return m_pcl; }
    CNACommand** ppcl() { return &m_pcl; }

private:
    CNACommand* m_pcl = nullptr;
};

// User error 77 on the access: the query text cannot be written in the connection's code page.
void _AddErrorNotInCodePage(CNADataAccess* pclAccess, const wchar_t* pszText) {
    // The connection is used without a null check; the only caller, _bSetQuery, calls this only
    // when m_pclCnx is set.
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    _CXErrorModule39 clError;
    const wchar_t* pszDatabase = pclCnx->pszGetDataBase();
    const wchar_t* pszDefault = pclCnx->pszGetDefaultDataBase();
    const wchar_t* pszConnection = pclCnx->pszGetLogicalConnectionName();
    // Names the connection lacks are passed as empty strings, never as null.
    clError.SetUserError(&gstMyModuleInfo39, USER_ERROR_NOT_IN_CODE_PAGE, pszDatabase != nullptr ? pszDatabase : L"",
                         pszDefault != nullptr ? pszDefault : L"", pszConnection != nullptr ? pszConnection : L"");
    uint32_t dwCode = USER_ERROR_NOT_IN_CODE_PAGE;
    clError.AddInfo(CXError::EIT_NATIVECODE, &dwCode);
    CNAError::g_AddDebugInfo(&clError, CNAError::FILE_DATAACCESS, SITE_NOT_IN_CODE_PAGE);
    // The text that could not be written leads the debug messages.
    clError.AddDebugMessageNoFormatFirst(pszText != nullptr ? pszText : L"");
    CNAError::g_SetInfoNames(&clError, pclAccess->pszGetLogicalName(), nullptr);
    // With no error object on the access, the error is built and then dropped.
    if (pclAccess->pclGetErrorNoRef() != nullptr)
        pclAccess->pclGetErrorNoRef()->AddError(NA_ERRORTYPE_GENERAL, &clError, pclCnx);
}

}  // namespace

// ---------------------------------------------------------------------------------- running a query

int CNADataAccess::bExecuteQuery(int* pbHasResult, const wchar_t* pszName, ISQLParserInformation* piQuery,
                                 unsigned nMode, const INAQueryExecution* piExecution) {
    // Without a parsed form the host hands the SQL text itself under the query's name.
    const wchar_t* pszText = piQuery != nullptr ? piQuery->pszGetRequete() : pszName;
    // The name is passed on as well; _bInitQuery gives it to the new description as both logical
    // and database name.
    return _bExecuteQuery(pbHasResult, pszName, nMode, pszText, piQuery, piExecution);
}

int CNADataAccess::_bExecuteQuery(int* pbHasResult, const wchar_t* pszName, unsigned nMode, const wchar_t* pszText,
                                  ISQLParserInformation* piQuery, const INAQueryExecution* piExecution) {
    // A caller may pass null for pbHasResult; the answer then goes into this local.
    int bHasResult = 0;
    if (pbHasResult == nullptr) pbHasResult = &bHasResult;
    *pbHasResult = 0;
    // When the host has already prepared the query and this call does not itself ask to prepare,
    // the prepared statement is run as it is: no command is built and the item stays empty.
    const int bPrepared = (nMode & QUERYFLAG_PREPARE) == 0 && bHPrepareRequeteCalled();
    if (m_pclCnx == nullptr) return 0;
    // A closed connection is opened first, with any failure reported into m_pclError.
    if (!m_pclCnx->bIsOpen() && !m_pclCnx->bOpen(m_pclError)) return 0;

    CHeldCommand clCommand;
    CTString clItem;
    bool bFirstRecordRead = false;
    if (bPrepared) {
        _RAZPrepare();
    } else {
        if (!_bInitQuery(clCommand.ppcl(), &clItem, pszName, nMode, pszText, piQuery, piExecution)) return 0;
        // _bInitQuery hands back no command only on its selection path, which has already read the
        // first record with bHLitxxx.
        bFirstRecordRead = clCommand.pcl() == nullptr;
    }
    if (bFirstRecordRead && !bRequeteSansCorrection()) {
        // The build has browsed the result already.
        *pbHasResult = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
        return 1;
    }
    CHeldStatement clStatement;
    // On success clStatement holds the statement's reference and gives it back when this returns.
    if (!_bExecuteQuery(clStatement.ppcl(), clCommand.pcl(), clItem.pszGet(), bPrepared, nMode)) return 0;
    return _bInitQueryParse(pbHasResult, clStatement.pcl(), clItem.pszGet(), nMode);
}

int CNADataAccess::bExecuteQueryInternal(CNAStatement** ppclStatement, const wchar_t* pszName, const wchar_t* pszText) {
    // The output is cleared first, so every failure leaves it null.
    if (ppclStatement != nullptr) *ppclStatement = nullptr;
    if (m_pclCnx == nullptr) return 0;
    if (!m_pclCnx->bIsOpen() && !m_pclCnx->bOpen(m_pclError)) return 0;
    CHeldCommand clCommand;
    CTString clItem;
    // With no parsed form, _bSetQuery adds QUERYFLAG_AS_WRITTEN, and the command is built from the
    // text by bSetInternalQuery.
    if (!_bInitQuery(clCommand.ppcl(), &clItem, pszName, MODE_INTERNAL, pszText, nullptr, nullptr)) return 0;
    CHeldStatement clStatement;
    if (!_bExecuteQuery(clStatement.ppcl(), clCommand.pcl(), clItem.pszGet(), 0, MODE_INTERNAL)) return 0;
    int bHasResult = 0;
    if (!_bInitQueryParse(&bHasResult, clStatement.pcl(), clItem.pszGet(), MODE_INTERNAL)) return 0;
    // The statement is handed on only when the result has items; the caller then owns that
    // reference. Otherwise clStatement releases it.
    if (bHasResult && ppclStatement != nullptr) *ppclStatement = clStatement.pclDetach();
    return 1;
}

int CNADataAccess::_bExecuteQuery(CNAStatement** ppclStatement, CNACommand* pclCommand, const wchar_t* pszItem,
                                  int bPrepared, unsigned nMode) {
    *ppclStatement = nullptr;
    CNAStatement* pclStatement = nullptr;
    // A query run as written, or one with no browse item, uses the query statement. Any other
    // query uses the statement of its item, which becomes the current one.
    if (bRequeteSansCorrection() || pszItem == nullptr || pszItem[0] == 0) {
        pclStatement = _pclGetQueryStatement();
    } else {
        pclStatement = _pclGetStatement(pszItem);
        if (pclStatement != nullptr) m_pclCurrentStatement = pclStatement;
    }
    if (pclStatement == nullptr) return 0;
    int bResult;
    // AddRef comes before the release of the old m_pclExecutionStatement, so reusing the same
    // statement does not free it.
    if ((nMode & QUERYFLAG_PREPARE) != 0) {
        // Prepared now, run when the host executes it.
        pclStatement->AddRef();
        if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
        m_pclExecutionStatement = pclStatement;
        bResult = pclStatement->bPrepare(pclCommand, 1);
    } else {
        // QUERYFLAG_NO_CACHE, which MODE_INTERNAL carries, turns off both caches for the run.
        const NA_WRITEPARSEFLAGS nFlags = (m_nQueryFlags & QUERYFLAG_NO_CACHE) != 0 ? WPF_WITHOUT_CACHES : 0;
        bResult = bPrepared ? pclStatement->bExecutePreparedQuery(nFlags, 1)
                            : pclStatement->bExecuteDirectNewCommand(pclCommand, nFlags, CNAStatement::NA_ST_PREPARE);
    }
    // A failed run gives back the reference the statement getter handed over. A successful one
    // passes it to the caller.
    if (!bResult) {
        pclStatement->nRelease();
        return 0;
    }
    *ppclStatement = pclStatement;
    return 1;
}

// ---------------------------------------------------------------------------------- setting the query up

int CNADataAccess::_bSetQuery(int bIsQuery, const wchar_t* pszName, ISQLParserInformation* piQuery, unsigned nMode) {
    (void)pszName;
    // An adapter over the same parsed query outlives the reset.
    CSQLParserInfo* pclKept = nullptr;
    // The adapter is kept only when it wraps this very parser object, compared by pointer.
    if (piQuery != nullptr && m_pclParsedQuery != nullptr && m_pclParsedQuery->piGetParserNoRef() == piQuery) {
        pclKept = m_pclParsedQuery;
        pclKept->AddRef();
    }
    // m_nQuery ends as exactly 1 or 0.
    m_nQuery = bIsQuery ? 1u : 0u;
    _ResetDataAccess();

    if (piQuery != nullptr) {
        // The code-page check applies only to a parsed query run as written, on an access with a
        // connection.
        if ((nMode & QUERYFLAG_AS_WRITTEN) != 0 && m_pclCnx != nullptr) {
            const unsigned nCodePage = m_pclCnx->nGetCodePage();
            const wchar_t* pszText = piQuery->pszGetRequete();
            if (nCodePage != CODEPAGE_ANY && nCodePage != CODEPAGE_UTF8 &&
                !bAnsiCompatible(pszText != nullptr ? pszText : L"", nCodePage)) {
                // On this failure m_pclParsedQuery has already been reset and is not set again.
                if (pclKept != nullptr) pclKept->nRelease();
                _AddErrorNotInCodePage(this, pszText);
                return 0;
            }
        }
        if (pclKept != nullptr) {
            // The reference taken above passes to the member; no extra AddRef is taken.
            m_pclParsedQuery = pclKept;
        } else {
            INAQueryParametersValue* piValues =
                m_pclTable != nullptr ? m_pclTable->piGetQueryBindVariableNoRef() : nullptr;
            // The adapter receives the table's bind variables when a table is set.
            CSQLParserInfo* pclAdapter = new (std::nothrow) CSQLParserInfo(m_pclError, piQuery, piValues, 0);
            if (pclAdapter == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
                return 0;
            }
            // This is the single reference m_pclParsedQuery owns.
            pclAdapter->AddRef();
            m_pclParsedQuery = pclAdapter;
        }
    } else {
        if (pclKept != nullptr) pclKept->nRelease();
        // A text given without a parsed form is always run as written.
        nMode |= QUERYFLAG_AS_WRITTEN;
    }

    if (bIsQuery) {
        m_nQueryFlags = nMode;
        // Only a parsed query that is not run as written gets QUERYFLAG_JOIN. For example, "SELECT
        // * FROM A join B" sets it.
        if ((nMode & QUERYFLAG_AS_WRITTEN) == 0 && m_pclParsedQuery != nullptr &&
            _bHasJoin(m_pclParsedQuery->pszGetRequete()))
            m_nQueryFlags |= QUERYFLAG_JOIN;
    } else {
        // An access that is not a query keeps no query flags.
        m_nQueryFlags = 0;
    }
    // Any statement prepared for an earlier query is dropped, so the host cannot execute it for
    // this one.
    if (m_pclExecutionStatement != nullptr) {
        m_pclExecutionStatement->nRelease();
        m_pclExecutionStatement = nullptr;
    }
    return 1;
}

int CNADataAccess::_bInitQuery(CNACommand** ppclCommand, CTString* pclItem, const wchar_t* pszName, unsigned nMode,
                               const wchar_t* pszText, ISQLParserInformation* piQuery,
                               const INAQueryExecution* piExecution) {
    *ppclCommand = nullptr;
    // The item stays empty unless the selection path below names one.
    pclItem->Vide();
    if (!_bSetQuery(1, pszName, piQuery, nMode)) return 0;

    CNADataSourceDescription* pclDescription = _pclAllocDataSource(m_pclCnx);
    if (pclDescription == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
        return 0;
    }
    // The description is named by the query's name, both logically and as a database name.
    pclDescription->SetLogicalName(pszName != nullptr ? pszName : L"");
    pclDescription->SetDBName(pszName != nullptr ? pszName : L"");
    // m_piDescription owns this external reference.
    pclDescription->ExternalAddRef();
    m_piDescription = pclDescription;
    _ForgetOwnDescription();

    const int32_t nKind = m_pclParsedQuery != nullptr ? m_pclParsedQuery->nGetQueryKind() : 0;
    // Only a parsed selection that is not run as written is browsed here. Every other case builds
    // a command for the caller to run.
    if (!bRequeteSansCorrection() && m_pclParsedQuery != nullptr && _bIsSelection(nKind)) {
        // A selection of the host is described by the host and browsed at once.
        if (!pclDescription->bCompleteDescription(m_pclParsedQuery)) return 0;
        if (!_bInitCurrentRecord()) return 0;
        NA_WRITEPARSEFLAGS nFlags;
        CTString clItem;
        if (piExecution != nullptr) {
            // The host's execution flags always gain WPF_RESUME here.
            nFlags = piExecution->nGetFlags() | WPF_RESUME;
            const wchar_t* pszWanted = piExecution->pszGetRubriqueParcours();
            // The wanted item is used only if the query outputs it. Otherwise the best browse item
            // is used, in query order. For example, wanting "NAME" when NAME is not output falls
            // back to pszGetBestParseItemName.
            if (pszWanted != nullptr && pszWanted[0] != 0 &&
                m_pclParsedQuery->piEnumRubriqueOUT(pszWanted) != nullptr) {
                clItem.Set(pszWanted);
            } else {
                nFlags |= WPF_QUERY_ORDER | WPF_RESUME;
                clItem.Set(pszGetBestParseItemName());
            }
        } else {
            // With no execution object, the best browse item is used in query order, without
            // WPF_RESUME.
            nFlags = WPF_QUERY_ORDER;
            clItem.Set(pszGetBestParseItemName());
        }
        const wchar_t* pszItem = _pszOrEmpty(clItem);
        // The access is marked opened and the table-cache item is recorded before the first read.
        m_bOpened = 1;
        m_clTableCacheItem.Set(pszItem);
        eNA_LOCKTYPE eLockOut = static_cast<eNA_LOCKTYPE>(0);
        // This read's success is what _bInitQuery returns. The lock type it gives back is not
        // used.
        const int bRead = bHLitxxx(pszItem, NA_PARSE_FIRST, 1, static_cast<eNA_LOCKTYPE>(1), &eLockOut, nFlags);
        // The description may know the item under another name than the query outputs it.
        INAItemDescription* piItem = piGetItemDescription(pszItem);
        if (piItem != nullptr) {
            const wchar_t* pszDescName = piItem->pszGetName();
            if (pszDescName != nullptr && wcscmp(pszDescName, pszItem) != 0) {
                m_clTableCacheItem.Set(pszDescName);
                // The statement's key is moved from the output name to the description's name, and
                // the cache item follows it.
                _bChangeStatementKey(pszDescName, pszItem, nullptr);
            }
            // The reference piGetItemDescription gave is released here.
            piItem->nExternalRelease();
        }
        pclItem->Set(pszItem);
        m_bResumeBrowse = 1;
        // No command is returned on this path, so _bExecuteQuery stops after this read.
        return bRead;
    }

    CNACommand* pclCommand = pclAllocCommand();
    if (pclCommand == nullptr) return 0;
    pclCommand->SetQueryType(nKind);
    // A parsed query is formatted with the query flags set by _bSetQuery; plain text is taken as
    // it stands.
    const int bBuilt = m_pclParsedQuery != nullptr
                           ? pclCommand->bFormatCondition(m_pclParsedQuery, nullptr, 1, static_cast<int>(m_nQueryFlags))
                           : pclCommand->bSetInternalQuery(pszText != nullptr ? pszText : L"");
    // On failure the command is released here; on success the caller's holder owns it.
    if (!bBuilt) {
        pclCommand->nRelease();
        return 0;
    }
    *ppclCommand = pclCommand;
    return 1;
}

// ---------------------------------------------------------------------------------- the result

int CNADataAccess::_bInitQueryParse(int* pbHasResult, CNAStatement* pclStatement, const wchar_t* pszItem,
                                    unsigned nMode) {
    *pbHasResult = 0;
    // Whether the query runs as written decides three things below: whether the description is
    // copied, which columns get defines, and whether the result is browsed with no item.
    const bool bAsWritten = bRequeteSansCorrection() != 0;
    // For a run of a prepared query, the description already exists; its item count alone says
    // whether there is a result.
    if ((nMode & QUERYFLAG_PREPARE) == 0 && bHPrepareRequeteCalled()) {
        *pbHasResult = m_piDescription != nullptr && m_piDescription->nGetNumItems() > 0 ? 1 : 0;
    } else {
        // The statement can write its structure only into a CNADataSourceDescription; any other
        // description fails the call.
        auto* pclDescription = dynamic_cast<CNADataSourceDescription*>(m_piDescription);
        if (pclDescription == nullptr || !pclStatement->bGetQueryStructure(pclDescription)) return 0;
        // A result with no items is not browsed: the statement is closed below.
        if (pclDescription->nGetNumItems() > 0) {
            *pbHasResult = 1;
            _SetImportedDataSourceDesc(pclDescription);
            // The description is copied when the query is parsed, or when bGetConnectionSQL holds
            // for the connection.
            if (!bAsWritten || (m_pclCnx != nullptr && m_pclCnx->bGetConnectionSQL())) {
                // The host reads a copy of its own.
                CNADataSourceDescription* pclCopy = pclDescription->pclGetCloneDataSourceDescription(CLONEDESC_NONE);
                if (pclCopy == nullptr) {
                    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclCnx);
                    return 0;
                }
                // The copy's reference is taken before the original is released. From then on the
                // statement describes the copy.
                pclCopy->ExternalAddRef();
                m_piDescription->nExternalRelease();
                m_piDescription = pclCopy;
                _ForgetOwnDescription();
                pclStatement->SetDataSource(pclCopy);
                // A parsed query completes the copy from the host's parse.
                if (!bAsWritten && m_pclParsedQuery != nullptr && !pclCopy->bCompleteDescription(m_pclParsedQuery))
                    return 0;
            }
            if (!_bInitCurrentRecord()) return 0;
            pclStatement->SetCurrentRecord(m_pclRecord);
            m_bCompatible = 1;
            CNACommand* pclCommand = pclStatement->pclGetCommandNoRef();
            // For a query run as written, every column of the record except composed keys gets a
            // define on the command.
            if (bAsWritten && pclCommand != nullptr && m_pclRecord != nullptr) {
                const int nColumns = m_pclRecord->nGetNumColumns();
                for (int i = 0; i < nColumns; i++) {
                    CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
                    if (pclColumn != nullptr && !pclColumn->bIsComposedKey()) pclCommand->AddDefine(pclColumn);
                }
            }
        }
        // A query being prepared stops here; its browse starts when the host executes it.
        if ((nMode & QUERYFLAG_PREPARE) != 0) return 1;
    }
    // Browsing needs a result, plus either an item or a query run as written. An internal query
    // with items is therefore browsed; a selection with no items is closed.
    if (((pszItem != nullptr && pszItem[0] != 0) || bAsWritten) && *pbHasResult) {
        if (!_bInitParcoursRequete(pclStatement)) return 0;
        m_bOpened = 1;
    } else {
        pclStatement->Close();
    }
    return 1;
}

int CNADataAccess::_bInitParcoursRequete(CNAStatement* pclStatement) {
    // The statement becomes the current one before anything can fail.
    m_pclCurrentStatement = pclStatement;
    pclStatement->SetParseStarted();
    if (bRequeteSansCorrection()) {
        // The result is browsed by the best item: its statement is this one.
        const wchar_t* pszBest = pszGetBestParseItemName();
        const wchar_t* pszCurrent = pclStatement->pszGetItemName();
        // The names are compared logically. When they differ, the statement's key moves to the
        // best item; if that move fails, the browse is still marked for resuming and the call
        // fails.
        if (STR_nCompareW(pszBest, pszCurrent != nullptr ? pszCurrent : L"", STR_LOGIQUE) != 0 &&
            !_bChangeStatementKey(pszBest, pclStatement->pszGetKey(), pclStatement)) {
            m_bResumeBrowse = 1;
            return 0;
        }
        // The whole result goes into a table cache that this statement fills.
        pclStatement->EnableCache(1);
        // A failed table cache returns without setting m_bResumeBrowse.
        if (!_bCreateNewTableCache()) return 0;
        m_pclTableCache->bSetStatementParse(pclStatement);
    }
    m_bResumeBrowse = 1;
    return 1;
}

// ---------------------------------------------------------------------------------- a single value

int CNADataAccess::_bGetRequestedValue(CAny* pclValue, CNACommand* pclCommand) {
    // The reference from _pclGetQueryStatement is released below whether the value was read or
    // not.
    CNAStatement* pclStatement = _pclGetQueryStatement();
    if (pclStatement == nullptr) return 0;
    const int bResult = _bGetRequestedValue(pclStatement, pclValue, pclCommand);
    // The statement serves the access's moves and writes next: nothing of this command stays on it.
    pclStatement->ResetStatement();
    pclStatement->nRelease();
    return bResult;
}

int CNADataAccess::_bGetRequestedValue(CNAStatement* pclStatement, CAny* pclValue, CNACommand* pclCommand) {
    // A missing statement, value or command fails before anything is run.
    if (pclStatement == nullptr || pclValue == nullptr || pclCommand == nullptr) return 0;
    if (!pclStatement->bExecuteDirectNewCommand(pclCommand, 0, CNAStatement::NA_ST_PREPARE)) return 0;
    // The command's result value is written into pclValue; the call's success is the answer.
    return pclStatement->bGetResultValue(pclValue, 0);
}

// ---------------------------------------------------------------------------------- questions about the query

int CNADataAccess::bSameQuery(ISQLParserInformation* piQuery) {
    // Both queries must be parsed and have text; otherwise the answer is 0.
    if (m_pclParsedQuery == nullptr || piQuery == nullptr) return 0;
    const wchar_t* pszHeld = m_pclParsedQuery->pszGetRequete();
    const wchar_t* pszOther = piQuery->pszGetRequete();
    if (pszHeld == nullptr || pszOther == nullptr) return 0;
    // The texts are compared without regard to case: "select a from t" matches "SELECT A FROM T".
    return STR_nCompareW(pszHeld, pszOther, STR_IGNORECASE) == 0 ? 1 : 0;
}

eNAQUERYTYPE CNADataAccess::eSourceQueryType() {
    // A text run without a parse has no source type.
    if (m_pclParsedQuery == nullptr) return NAQUERYTYPE_NONE;
    return CNACommand::eConvertTypeQuery(m_pclParsedQuery->nGetQueryKind());
}

int CNADataAccess::bQueryResultsetLimited() {
    // Only a parsed query that is not run as written, on a query access, can be limited.
    if (m_nQuery == 0 || bRequeteSansCorrection() || m_pclParsedQuery == nullptr) return 0;
    return m_pclParsedQuery->bQueryResultsetLimited(m_pclCnx);
}

int CNADataAccess::bSourceIsQueryOnMultipleTables() {
    // Only a parsed query naming more than one table in its FROM counts; one table, or a text
    // query, gives 0.
    return m_nQuery != 0 && m_pclParsedQuery != nullptr && m_pclParsedQuery->nGetFichierFromNbr() > 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------- the host's next operation

int CNADataAccess::bSetNextOperation(int nOperation) {
    // The operation is recorded even when it is refused.
    m_nNextOperation = nOperation;
    // With no table cache, or an operation outside 1 to 3, every operation is accepted.
    if (m_pclTableCache == nullptr || nOperation < 1 || nOperation > 3) return 1;
    const bool bFull = m_pclTableCache->pclGetFullCacheNoRef() != nullptr;
    // Operation 2 needs only a full cache. Operations 1 and 3 also need that cache completed. For
    // example, operation 1 on a full cache that is still filling is refused.
    if (nOperation == 2 ? bFull : bFull && m_pclTableCache->bCacheCompleted()) return 1;
    // The refusal raises user error 55 only when no error is pending; otherwise the message is put
    // first on the existing error. Both ways return 0.
    if (m_pclError != nullptr && m_pclError->eGetErrorLevel() == NA_ERRORLEVEL_NOERROR)
        _AddError(NA_ERRORTYPE_GENERAL, SITE_NEXT_OPERATION, nullptr, USER_ERROR_TABLE_CACHE_INCOMPLETE,
                  pszGetLogicalName());
    else if (m_pclError != nullptr)
        m_pclError->AddUserMessageFirst(MESSAGE_TABLE_CACHE_INCOMPLETE);
    return 0;
}

// ---------------------------------------------------------------------------------- end of a transaction

void CNADataAccess::_SetTransactionTermined() {
    // The rows a browse read inside the transaction may be gone: it runs its query again, unless it
    // is already to find its place again.
    unsigned nCursor = 0;
    CNAStatement* pclStatement = nullptr;
    // Every statement of the access is visited through the cursor.
    while (m_tabStatement.bParse(&nCursor, &pclStatement, nullptr)) {
        // A statement whose browse has not started has nothing to rebuild.
        if (pclStatement == nullptr || !pclStatement->bParseStarted()) continue;
        pclStatement->AfterTransaction();
        // A statement already set to reposition keeps that setting; every other started statement
        // runs again.
        if (pclStatement->eParseNeedUpdate() != CNAStatement::PARSENEEDUPDATE_REPOSITION) pclStatement->SetRunAgain();
    }
}
