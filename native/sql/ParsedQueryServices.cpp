// The rebuilding of the host's parsed queries and the data access's query as the statement's SQL
// writers and the search conditions reach them (see ParsedQueryServices.h).
#include "native/sql/ParsedQueryServices.h"

#include <new>

#include "core/TString.h"
#include "core/TStringConcatAW.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/SQLParserInfo.h"
#include "native/sql/SQLParserInterfaces.h"
#include "native/table/NADataAccess.h"

namespace {

// Debug site of a computed column whose query is not known.
constexpr int SITE_PARSED_QUERY_NOT_AVAILABLE = 901;
// The user error of an operation the driver does not offer.
constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;

// Records a not-available error on the command's error object, with the command's connection, when
// both the command and its error exist. It returns 0 in every case, so callers can return its
// result directly as their failure.
int _bNotAvailable(CNACommand* pclCommand) {
    CNAError* pclError = pclCommand != nullptr ? pclCommand->pclGetErrorNoRef() : nullptr;
    if (pclError != nullptr)
        pclError->AddError(NA_ERRORTYPE_NOTAVAILABLE, CNAError::FILE_COMMAND, SITE_PARSED_QUERY_NOT_AVAILABLE,
                           pclCommand->pclGetConnectionNoRef(), USER_ERROR_NOT_AVAILABLE);
    return 0;
}

}  // namespace

// pclCommand is dereferenced without a check and must not be null. The unsigned query flags are
// passed to the command as an int.
int NA_bFormatCondition(CNACommand* pclCommand, CSQLParserInfo* pclParser, CNACommand* pclCondition, int bKeepOrderBy,
                        uint32_t nQueryFlags) {
    return pclCommand->bFormatCondition(pclParser, pclCondition, bKeepOrderBy, static_cast<int>(nQueryFlags));
}

int NA_bFormatEndOfQuery(CNACommand* pclCommand) {
    return pclCommand->bFormatEndOfQuery();
}

int NA_bFormatORDERBY(CNACommand* pclCommand, int bByName, int bAscending) {
    return pclCommand->bFormatORDERBY(bByName, bAscending);
}

// A null parsed query answers 0 without asking the connection. The next function does the same.
int NA_bQueryResultsetLimited(CSQLParserInfo* pclParser, CNAConnectionDescription* pclConnection) {
    return pclParser != nullptr && pclParser->bQueryResultsetLimited(pclConnection);
}

int NA_bQueryShapesResultset(CSQLParserInfo* pclParser, CNAConnectionDescription* pclConnection) {
    return pclParser != nullptr && pclParser->bQueryShapesResultset(pclConnection);
}

// A limited result set counts as following the order. Otherwise the answer depends on whether the
// connection's dialect finds a rows clause in the query text at a position greater than zero. A
// null parsed query gives 0.
int NA_bQueryRowsFollowOrder(CSQLParserInfo* pclParser, CNAConnectionDescription* pclConnection) {
    if (pclParser == nullptr) return 0;
    if (pclParser->bQueryResultsetLimited(pclConnection)) return 1;
    return CNACommand::s_nGetRowsClauseStart(pclConnection, pclParser->pszGetRequete()) > 0 ? 1 : 0;
}

// For example, take ORDER BY A DESC, B in the query and a backward browse (bAscending 0). For A,
// descendant (true) differs from ascending (false), so no DESC is added. For B, false equals
// false, so DESC is added. The result is " ORDER BY A,B DESC". pclOut is emptied first. On a 0
// return it may already hold the items that came before the one that failed.
int NA_bQueryOrderByOutputNames(CSQLParserInfo* pclParser, CNARecord* pclRecord, int bAscending, CTString* pclOut) {
    pclOut->Vide();
    const int nItems = pclParser != nullptr ? pclParser->nGetRubriqueClauseOrderNbr() : 0;
    for (int i = 0; i < nItems; i++) {
        IInfoOrderBy* piOrder = pclParser->piGetRubriqueClauseOrder(i);
        CNAColumn* pclFound = NA_pclQueryOrderByColumn(pclParser, pclRecord, i);
        if (piOrder == nullptr || pclFound == nullptr) return 0;
        pclOut->Add(i == 0 ? L" ORDER BY " : L",");
        pclOut->Add(pclFound->pszGetFormatedName());
        // Descending exactly when one of the query's direction and the browse's is backward.
        if ((piOrder->bDescendant() != 0) == (bAscending != 0)) pclOut->Add(L" DESC");
    }
    return 1;
}

// For each of the record's columns, this asks the parser which ORDER BY item the column maps to.
// It returns the first column whose item is the very object at index n. An out-of-range n, or a
// null parser or record, gives null.
CNAColumn* NA_pclQueryOrderByColumn(CSQLParserInfo* pclParser, CNARecord* pclRecord, int n) {
    IInfoOrderBy* piOrder = pclParser != nullptr ? pclParser->piGetRubriqueClauseOrder(n) : nullptr;
    if (piOrder == nullptr || pclRecord == nullptr) return nullptr;
    // Found as the search's comparisons find the column's direction: by the column.
    for (int k = 0; k < pclRecord->nGetNumColumns(); k++) {
        CNAColumn* pcl = pclRecord->pclGetColumnNoRef(k);
        if (pcl != nullptr && pclParser->piGetRubriqueClauseOrder(pcl) == piOrder) return pcl;
    }
    return nullptr;
}

int NA_nGetOrderByItemNbr(CSQLParserInfo* pclParser) {
    return pclParser != nullptr ? pclParser->nGetRubriqueClauseOrderNbr() : 0;
}

// The answer is -1 when the parser is null or has no ORDER BY item for the column.
int NA_nGetOrderByDirection(CSQLParserInfo* pclParser, const CNAColumn* pclColumn) {
    IInfoOrderBy* pi = pclParser != nullptr ? pclParser->piGetRubriqueClauseOrder(pclColumn) : nullptr;
    if (pi == nullptr) return -1;
    return pi->bDescendant() ? 1 : 0;
}

int NA_bRubriqueSourceIsMemo(CSQLParserInfo* pclParser, const CNAColumn* pclColumn) {
    return pclParser != nullptr && pclParser->bRubriqueSourceIsMemo(pclColumn);
}

// Without a parsed query, this reports the not-available error and returns 0. Otherwise the column
// is passed by its name, and the last two arguments are 0.
int NA_bFormatExpressionColonneCalculee(CNACommand* pclCommand, CSQLParserInfo* pclParser, const CNAColumn* pclColumn,
                                        CNASqlElt::eSQLELT eKind, CTString* pclOut) {
    if (pclParser == nullptr) return _bNotAvailable(pclCommand);
    return pclCommand->bFormatExpressionColonneCalculee(pclParser, pclColumn->pszGetName(), eKind, pclOut, 0, 0);
}

int NA_bFormatExpressionItemName(CNACommand* pclCommand, CNASqlElt::eSQLELT eKind, eOPEXPRESSION eCode,
                                 INAItemDescription* piItem, const wchar_t* pszTable, const wchar_t* pszItem,
                                 CTString* pclOut) {
    return pclCommand->FormatExpressionItemName(eKind, eCode, piItem, pszTable, pszItem, pclOut);
}

// The allocation does not throw. On failure, the no-memory error is set when an error object
// exists. The parser is built without parameter values and keeps GROUP BY, HAVING and ORDER BY.
// The caller owns the one reference added after construction.
CSQLParserInfo* NA_pclNewSQLParserInfo(CNAError* pclError, ISQLParserInformation* piCondition) {
    if (piCondition == nullptr) return nullptr;
    CSQLParserInfo* pcl = new (std::nothrow) CSQLParserInfo(pclError, piCondition, nullptr, 0);
    if (pcl == nullptr) {
        if (pclError != nullptr) pclError->SetErrorNoMemory();
        return nullptr;
    }
    pcl->AddRef();
    return pcl;
}

// A record that is already set is kept. A null parser is ignored.
void NA_SetParserRecordIfNone(CSQLParserInfo* pclParser, CNARecord* pclRecord) {
    if (pclParser != nullptr && pclParser->pclGetRecordNoRef() == nullptr) pclParser->SetRecord(pclRecord);
}

int NA_bAddFilterExpression(CNACommand* pclCommand, CSQLParserInfo* pclParser) {
    return pclCommand->bAddFilterExpression(pclParser);
}

uint32_t NA_nGetDataAccessQueryFlags(const CNADataAccess* pclAccess) {
    return pclAccess != nullptr ? pclAccess->nGetQueryFlags() : 0;
}
