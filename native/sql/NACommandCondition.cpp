// CNACommand: a query the host has parsed, written again for the server. The clause elements of
// the query (select list, FROM tables, joins, WHERE, GROUP BY, HAVING, ORDER BY, the filled values,
// the values of an INSERT or UPDATE) are walked in text order; the host's text between them is
// copied and each element written as the server needs it, an added condition merged into the
// WHERE clause as "(host) AND (added)". Expression trees are walked node by node: items and
// literals in place, functions under the dialect's name with the dialect's text around their
// arguments, aliases of computed output items expanded into their expressions.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/sql/NACommand.h"
#include "native/sql/SQLParserInfo.h"

namespace {

// Sites of this unit's failures.
constexpr int SITE_COMPUTED_ITSELF = 1;
// Passed as the site argument of _RaiseUserError when the walk meets a node whose operator is
// OPEXPRESSION_REFUSED_OPERATOR; site 8 is used the same way for OPEXPRESSION_REFUSED_EXPRESSION.
constexpr int SITE_REFUSED_OPERATOR = 7;
constexpr int SITE_REFUSED_EXPRESSION = 8;

// User errors of this unit and the name the refusals give the server.
constexpr unsigned USER_ERROR_COMPUTED_ITSELF = 32;
// Each user error number is raised with the site constant of the same case: 32 with site 1, 48
// with site 7 and 49 with site 8.
constexpr unsigned USER_ERROR_REFUSED_OPERATOR = 48;
constexpr unsigned USER_ERROR_REFUSED_EXPRESSION = 49;
// Passed as the text argument of both refusal errors; the error for a computed item that refers to
// itself gets the item's name instead.
constexpr const wchar_t* SERVER_NAME = L"PostgreSQL";

// Operators written between their operands by the dialect (none does so by default).
bool _bBetweenOperands(int eOperator) {
    // Returns true only for operator codes 0, 2, 4 and 5. For those, the walk calls
    // _vbFormatExpressionOperatorEntreOperande right after the first operand is written.
    return eOperator == 0 || eOperator == 2 || eOperator == 4 || eOperator == 5;
}

// Null and an empty string count alike, so a missing name and a blank name take the same branch in
// the GROUP BY matching.
bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// The n-th operand of a node (from 0), or null.
IExpOpExpression* _piOperand(IExpOpExpression* piNode, int n) {
    // A null node has no operands; returning early keeps the cursor calls off a null pointer.
    if (piNode == nullptr) return nullptr;
    // A fresh cursor on each call, so the walk's own cursor is not moved. Each call costs n+1
    // steps.
    int nCursor = 0;
    IExpOpExpression* pi = nullptr;
    // Calls piGetOperandeSuivant n+1 times and keeps the last result. For n = 1, the first call
    // returns operand 0 and the second returns operand 1. A node with fewer than n+1 operands
    // gives null.
    for (int i = 0; i <= n; i++) {
        pi = piNode->piGetOperandeSuivant(&nCursor);
        if (pi == nullptr) return nullptr;
    }
    return pi;
}

}  // namespace

// Searches m_tabComputing by pointer identity. The array holds the computed output items whose
// expressions are being written at the moment, so a hit means an expression reaches itself,
// directly or through another item.
bool CNACommand::_bComputing(IInfoRubrique* piItem) const {
    for (int i = 0; i < m_tabComputing.nGetNbElement(); i++)
        if (m_tabComputing[i] == piItem) return true;
    return false;
}

// ---------------------------------------------------------------------------------- the walk

int CNACommand::_bExpressionToSQL(CSQLParserInfo* pclParser, CSQLParserInfo* pclParser2, const wchar_t* pszText,
                                  IExpOpExpression* piParent, IExpOpExpression* piNode, CNASqlElt::eSQLELT eKind,
                                  unsigned long* pnPosition, CTStringConcatAW* pclOut, eNA_ITEMTYPE eType,
                                  unsigned nOperand, INAItemDescription* piCompared, INAItemDescription** ppiResult) {
    // Cleared first so that every return path, early failures included, leaves the caller either
    // null or a reference it must release.
    if (ppiResult != nullptr) *ppiResult = nullptr;
    // An absent subtree writes nothing and counts as success, so optional parts such as a missing
    // WHERE tree need no check by callers.
    if (piNode == nullptr) return 1;
    const int eOperator = piNode->eGetOperateur();
    // Items and literals are leaves. Each is written between two _bDoExpressionArgument calls, the
    // first with 1 and the second with 0, which give the parent a place for text before and after
    // this operand.
    switch (eOperator) {
        case OPEXPRESSION_ITEM: {
            // Returns the column's description through ppiResult, so a parent can type its other
            // operands after this column.
            int bResult =
                _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 1, nOperand);
            if (bResult)
                bResult =
                    _bDoExpressionColonne(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, ppiResult);
            if (bResult)
                bResult = _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 0,
                                                 nOperand);
            return bResult;
        }
        case OPEXPRESSION_LITERAL: {
            int bResult =
                _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 1, nOperand);
            if (bResult)
                bResult = _bDoExpressionLiteral(pclParser, pszText, piParent, piNode, eKind, piCompared, pnPosition,
                                                pclOut, eType);
            if (bResult)
                bResult = _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 0,
                                                 nOperand);
            return bResult;
        }
        // A refusal returns 0. Every enclosing loop tests bResult, so the whole walk stops at this
        // node.
        case OPEXPRESSION_REFUSED_EXPRESSION:
            _RaiseUserError(SITE_REFUSED_EXPRESSION, USER_ERROR_REFUSED_EXPRESSION, SERVER_NAME);
            return 0;
        case OPEXPRESSION_REFUSED_OPERATOR:
            _RaiseUserError(SITE_REFUSED_OPERATOR, USER_ERROR_REFUSED_OPERATOR, SERVER_NAME);
            return 0;
        default:
            break;
    }

    // Any other node is an operator or a function: the parent's text for this operand comes first,
    // then the node's own operator text.
    int bResult = _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 1, nOperand);
    // Where the node's own text begins in the output, for a comparison replaced whole.
    const unsigned long nStart = pclOut->nGetLongueurW();
    if (bResult) bResult = _bDoExpressionOperator(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut);

    // The item the operands are compared with: the first operand's, as long as the function keeps it.
    INAItemDescription* piItem = nullptr;
    int nCursor = 0;
    // nCursor is shared with the loop below, which goes on from operand 1 after this fetch of
    // operand 0.
    IExpOpExpression* piFirst = piNode->piGetOperandeSuivant(&nCursor);
    if (bResult && piFirst != nullptr) {
        // _eTypeParameter gives operand 0's expected type and may set piItem. The recursive call
        // receives that value as piCompared before it resets piItem through ppiResult and stores
        // operand 0's own item there.
        const eNA_ITEMTYPE eFirst = _eTypeParameter(eKind, piNode, 0, eType, &piItem);
        bResult = _bExpressionToSQL(pclParser, pclParser2, pszText, piNode, piFirst, eKind, pnPosition, pclOut, eFirst,
                                    0, piItem, &piItem);
    }
    // When the connection treats empty dates as NULL and the first operand is a column,
    // _bExpressionDateEmpty may replace the comparison written from nStart. If it returns true,
    // the remaining operands and the closing text are not written here, and piItem is released
    // before success is returned.
    if (bResult && piFirst != nullptr && piFirst->eGetOperateur() == OPEXPRESSION_ITEM && m_pclConnection != nullptr &&
        m_pclConnection->bTreatEmptyDateAsNULL() &&
        _bExpressionDateEmpty(pclOut, pnPosition, piNode, pszText, nStart, piItem)) {
        if (piItem != nullptr) piItem->nExternalRelease();
        return 1;
    }
    // For the between-operands operators, the operator text goes after operand 0 rather than
    // before it.
    if (bResult && _bBetweenOperands(eOperator))
        bResult = _vbFormatExpressionOperatorEntreOperande(pclParser, piParent, piNode, eKind, pclOut);
    // Starts at 1 because operand 0 was written above. It also counts skipped operands, so indices
    // stay positional: with three operands and the second skipped, index 1 is skipped and index 2
    // is written.
    unsigned nArgument = 1;
    // Runs only when a first operand exists, and continues on the same cursor.
    for (IExpOpExpression* pi = piFirst != nullptr ? piNode->piGetOperandeSuivant(&nCursor) : nullptr;
         pi != nullptr && bResult; pi = piNode->piGetOperandeSuivant(&nCursor), nArgument++) {
        if (_vbSkipOperande(piNode, pi, nArgument)) continue;
        // Each later operand is typed against piItem, which still holds what operand 0 and
        // _eTypeParameter left. In "col = 3", the literal 3 therefore gets col's description as
        // piCompared.
        const eNA_ITEMTYPE eArgument = _eTypeParameter(eKind, piNode, nArgument, eType, &piItem);
        INAItemDescription* piOperandResult = nullptr;
        bResult = _bExpressionToSQL(pclParser, pclParser2, pszText, piNode, pi, eKind, pnPosition, pclOut, eArgument,
                                    nArgument, piItem, &piOperandResult);
        // Results of later operands are released at once; only operand 0's item can become the
        // node's result.
        if (piOperandResult != nullptr) piOperandResult->nExternalRelease();
    }
    if (bResult)
        bResult = _bDoExpressionArgument(pclParser, pszText, piParent, piNode, eKind, pnPosition, pclOut, 0, nOperand);
    // _TypeRetour receives the item's address and may replace it for this node's return. The
    // outcome is then either handed to the caller or released.
    _TypeRetour(eKind, piNode, &piItem);
    if (ppiResult != nullptr)
        *ppiResult = piItem;
    else if (piItem != nullptr)
        piItem->nExternalRelease();
    return bResult;
}

// Writes one column reference. Host text before the column is copied, the alias of a computed
// output item is replaced by its expression, other aliases are replaced by their source names, and
// the name is formatted for the server. The description found is returned through ppiItem when
// asked for.
int CNACommand::_bDoExpressionColonne(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piParent,
                                      IExpOpExpression* piColumn, CNASqlElt::eSQLELT eKind, unsigned long* pnPosition,
                                      CTStringConcatAW* pclOut, INAItemDescription** ppiItem) {
    if (ppiItem != nullptr) *ppiItem = nullptr;
    if (piColumn == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piColumn);
    // Copies host text up to the column's start. A negative start is clamped to 0.
    int bResult = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(std::max(0, st.nDebut)));
    // One past the column's end, but never behind the current position, so the cursor cannot move
    // backwards. For a span of 10..14, text is copied up to 10 and the position later becomes 15.
    const unsigned long nAfter = std::max(*pnPosition, static_cast<unsigned long>(std::max(0, st.nFin)) + 1);
    // The names are copied because alias resolution and the original-name lookup may replace them.
    CTString clTable(piColumn->pszGetNomFichier()), clItem(piColumn->pszGetNomRubrique());

    // The name may be the alias of an output item: a computed one stands for its expression.
    IInfoRubrique* piOut =
        pclParser != nullptr ? pclParser->piGetInfoRubriqueFromAlias(clTable.pszGet(), clItem.pszGet()) : nullptr;
    // A computed output item found by alias is written as its expression.
    if (piOut != nullptr && piOut->bCalcule()) {
        // Raised when the same computed item is already being expanded. Without this guard, an
        // alias whose expression uses itself would recurse without end.
        if (_bComputing(piOut)) {
            _RaiseUserError(SITE_COMPUTED_ITSELF, USER_ERROR_COMPUTED_ITSELF, clItem.pszGet());
            return 0;
        }
        *pnPosition = nAfter;
        // The position has already skipped the alias text, because the expansion is written from
        // the item's expression and not from here. Both the copy and the expansion must succeed.
        return bResult && bFormatExpressionColonneCalculee(pclParser, piOut, eKind) ? 1 : 0;
    }
    // A plain alias is replaced by the table and item the output item comes from.
    if (piOut != nullptr) {
        clTable.Set(piOut->pszGetNomTable());
        clItem.Set(piOut->pszGetNomSource());
    }
    INAItemDescription* piItem = nullptr;
    ISQLParserInformation* piParser = pclParser != nullptr ? pclParser->piGetParserNoRef() : nullptr;
    if (piParser != nullptr) {
        // Any exception from the lookup leaves the description unknown. The name is still written,
        // just without a description for typing.
        try {
            piItem = piParser->piGetItemDescription(clItem.pszGet(), clTable.pszGet());
        } catch (...) {
            piItem = nullptr;
        }
    }
    const unsigned nServer = NA_nGetServerKind(m_pclConnection);
    // The qualifier is dropped only for UPDATE on server kinds 6, 8 and 13. Every other case goes
    // through the original-name lookup.
    if (m_eQueryType == NAQUERYTYPE_UPDATE && (nServer == 6 || nServer == 8 || nServer == 13))
        // These servers refuse a qualified column in an UPDATE.
        clTable.Vide();
    else
        _GetOriginalTableNameAndItemName(pclParser, &clTable, &clItem);
    // The parent's operator lets FormatExpressionItemName write the name for its context; at top
    // level it is OPEXPRESSION_NONE.
    const auto eOperator =
        piParent != nullptr ? static_cast<eOPEXPRESSION>(piParent->eGetOperateur()) : OPEXPRESSION_NONE;
    CTString clName;
    if (bResult)
        bResult = FormatExpressionItemName(eKind, eOperator, piItem, clTable.pszGet(), clItem.pszGet(), &clName);
    // Added even when formatting failed; the return value carries the failure.
    pclOut->Add(clName);
    *pnPosition = nAfter;
    // Columns flagged bJointureExterne get the "(+)" marker right after their name.
    if (piColumn->bJointureExterne()) pclOut->AddStrCte(L"(+)", 3);
    if (ppiItem != nullptr)
        *ppiItem = piItem;
    else if (piItem != nullptr)
        piItem->nExternalRelease();
    // An output buffer left in error also counts as failure.
    return bResult && !pclOut->bIsInError() ? 1 : 0;
}

// Writes one clause tree into m_clSQL and merges an added condition into WHERE. Both the host's
// clause text and the condition are kept.
int CNACommand::bAddTreeExpression(CSQLParserInfo* pclParser, CSQLParserInfo* pclParser2, const wchar_t* pszText,
                                   IExpOpExpression* piParent, IExpOpExpression* piNode, CNASqlElt::eSQLELT eKind,
                                   unsigned long* pnPosition, CNACommand* pclCondition) {
    // Only a WHERE clause with a non-empty condition is merged. Every other case is a plain walk
    // with no expected type and no compared item.
    if (eKind != CNASqlElt::SQLELT_WHERE || pclCondition == nullptr || pclCondition->bIsEmpty())
        return _bExpressionToSQL(pclParser, pclParser2, pszText, piParent, piNode, eKind, pnPosition, &m_clSQL,
                                 NA_IT_EMPTY, 0, nullptr, nullptr);

    // The host has its own WHERE clause only when nGetDebutWhere is positive.
    const bool bHostWhere = pclParser != nullptr && pclParser->nGetDebutWhere() > 0;
    unsigned long nStart = 0, nStop = 0;
    // Gives the start and last position of the WHERE clause, or of the place where it would begin.
    // Its return value is not checked.
    _bGetClausePos(&nStart, &nStop, pclParser, CNASqlElt::SQLELT_WHERE);
    int bResult;
    // 5 is the length of "WHERE". With WHERE at position 30, text is copied up to 35, which keeps
    // the keyword, and " (" opens the host's condition.
    if (bHostWhere) {
        // Just past the keyword WHERE.
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nStart + 5);
        m_clSQL.AddStrCte(L" (", 2);
    } else {
        // Without a host WHERE, the text is copied up to where the clause would start and the
        // keyword is inserted. There is no host tree to walk.
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nStart);
        m_clSQL.AddStrCte(L" WHERE ", 7);
    }
    if (bResult && bHostWhere)
        bResult = _bExpressionToSQL(pclParser, pclParser2, pszText, piParent, piNode, eKind, pnPosition, &m_clSQL,
                                    NA_IT_EMPTY, 0, nullptr, nullptr);
    // Copies the rest of the clause through nStop, but only when nStop lies inside the text.
    if (bResult && pszText != nullptr && nStop < wcslen(pszText))
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nStop + 1);
    if (!bResult) return 0;
    // With a host condition "a=1", the output reads "WHERE (a=1) AND (" followed by the condition
    // command's text as bAdd appends it, then ")". Without a host WHERE, it reads " WHERE "
    // followed by the condition and a space.
    if (bHostWhere) {
        m_clSQL.AddStrCte(L") AND (", 7);
        bResult = bAdd(pclCondition, ADDMODE_SHARE);
        m_clSQL.AddStrCte(L")", 1);
    } else {
        bResult = bAdd(pclCondition, ADDMODE_SHARE);
        m_clSQL.AddStrCte(L" ", 1);
    }
    // The condition's excluded null-value columns are combined into this command in mode 2.
    if (bResult) bResult = bCombineColumnValuesNullSelected(2, pclCondition->pclGetColumnNullValueExcludedNoRef());
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// Writes one subtree with its own local cursor, so the caller's position is not moved. It passes
// no second parser and no condition.
int CNACommand::bFormatSubExpression(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piParent,
                                     IExpOpExpression* piNode, CNASqlElt::eSQLELT eKind) {
    // Nothing to write counts as success.
    if (piNode == nullptr || pszText == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piNode);
    unsigned long nPosition = static_cast<unsigned long>(std::max(0, st.nDebut));
    int bResult = bAddTreeExpression(pclParser, nullptr, pszText, piParent, piNode, eKind, &nPosition, nullptr);
    // After the walk, text up to the node's end is copied, so closing text inside its span, such
    // as a parenthesis, is kept.
    if (bResult)
        bResult = _bCopyText(&m_clSQL, pszText, &nPosition, static_cast<unsigned long>(std::max(0, st.nFin)) + 1);
    return bResult;
}

// Writes a filter's WHERE tree into m_clSQL, followed by the rest of the filter's text.
int CNACommand::bAddFilterExpression(CSQLParserInfo* pclFilter) {
    const wchar_t* pszText = pclFilter != nullptr ? pclFilter->pszGetRequete() : nullptr;
    // A filter without text writes nothing and succeeds.
    if (pszText == nullptr) return 1;
    // The names of the filter are those of the query it applies to, when there is one.
    CSQLParserInfo* pclQuery = pclFilter->pclGetQueryParserInfoNoRef();
    CSQLParserInfo* pclParser = pclQuery != nullptr ? pclQuery : pclFilter;
    CSQLParserInfo* pclParser2 = pclQuery != nullptr ? pclFilter : nullptr;
    IExpOpExpression* piWhere = pclFilter->piGetWhereNoRef();
    // Starts at the WHERE tree's position, so filter text before it is not copied. Without a tree,
    // copying starts at 0.
    unsigned long nPosition =
        piWhere != nullptr ? static_cast<unsigned long>(std::max(0, _stGetPositionExpression(piWhere).nDebut)) : 0;
    int bResult = bAddTreeExpression(pclParser, pclParser2, pszText, nullptr, piWhere, CNASqlElt::SQLELT_WHERE,
                                     &nPosition, nullptr);
    // Copies whatever follows the tree, up to the end of the filter text.
    if (bResult) bResult = _bCopyText(&m_clSQL, pszText, &nPosition, wcslen(pszText));
    return bResult;
}

// ---------------------------------------------------------------------------------- computed columns

int CNACommand::_bFormatExpressionColonneCalculee(CSQLParserInfo* pclParser, IInfoRubrique* piItem,
                                                  CNASqlElt::eSQLELT eKind) {
    // Fails without raising when either argument is null.
    if (pclParser == nullptr || piItem == nullptr) return 0;
    const int n = m_tabComputing.nGetNbElement();
    // Pushes the item onto the expansion stack. If the count did not grow, the push failed and
    // out-of-memory is raised at site 9.
    m_tabComputing.Ajoute(piItem);
    if (m_tabComputing.nGetNbElement() == n) {
        _RaiseNoMemory(9);
        return 0;
    }
    const int bResult =
        bFormatSubExpression(pclParser, pclParser->pszGetRequete(), nullptr, piItem->piGetExpression(), eKind);
    // Popped whatever the result, so the stack holds only the items still being expanded.
    m_tabComputing.Supprime(n, 1);
    return bResult;
}

int CNACommand::bFormatExpressionColonneCalculee(CSQLParserInfo* pclParser, IInfoRubrique* piItem,
                                                 CNASqlElt::eSQLELT eKind) {
    // In parentheses: the expression takes the place of one name inside another expression.
    m_clSQL.AddStrCte(L"(", 1);
    // The closing parenthesis is written even on failure, which keeps the output balanced.
    const int bResult = _bFormatExpressionColonneCalculee(pclParser, piItem, eKind);
    m_clSQL.AddStrCte(L")", 1);
    // Fails when the expansion fails or when the buffer is in error.
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// Expands a computed output item found by name. The result goes to pclOut as text; when
// bParameters is set, the item's parameters are also moved into this command.
int CNACommand::bFormatExpressionColonneCalculee(CSQLParserInfo* pclParser, const wchar_t* pszName,
                                                 CNASqlElt::eSQLELT eKind, CTString* pclOut, int bParameters,
                                                 unsigned long nOffset) {
    if (pclOut != nullptr) pclOut->Vide();
    // An unknown name, or an item that is not computed, returns 0 without raising an error.
    IInfoRubrique* piItem = pclParser != nullptr ? pclParser->piEnumRubriqueOUT(pszName) : nullptr;
    if (piItem == nullptr || !piItem->bCalcule()) return 0;
    // A separate command from the driver, sharing this command's error and connection, so the
    // expansion's text and parameters are gathered apart from m_clSQL.
    CNACommand* pclFresh = CNADriver::s_pclDriver != nullptr
                               ? CNADriver::s_pclDriver->pclAllocCommand(m_pclError, m_pclConnection)
                               : nullptr;
    if (pclFresh == nullptr) {
        _RaiseNoMemory(9);
        return 0;
    }
    // This reference is the one dropped by nRelease at the end, on every path past the allocation
    // check.
    pclFresh->AddRef();
    // The query type is copied because column formatting depends on it: UPDATE drops qualifiers
    // for some server kinds.
    pclFresh->SetNAQueryType(m_eQueryType);
    int bResult = pclFresh->bFormatExpressionColonneCalculee(pclParser, piItem, eKind);
    if (bResult && pclOut != nullptr) {
        // A caller that takes the text alone gets the expression's literals written in it: without
        // its parameters "a * 3" would read "a * ".
        const wchar_t* pszText = pclFresh->pszGetOriginalSQL();
        // With parameters taken, the original SQL with its placeholders is used. A null from
        // PARAMTYPECONV_ALL formatting fails the call.
        if (!bParameters && pclFresh->nGetParameterNbr() > 0) {
            pszText = pclFresh->pszGetFormatedSQL(PARAMTYPECONV_ALL);
            if (pszText == nullptr) bResult = 0;
        }
        if (bResult) pclOut->Set(pszText);
    }
    // Each parameter keeps its place in the caller's text by being shifted by nOffset. A parameter
    // at 4 in the expansion, with nOffset 20, moves to 24.
    for (int i = 0; bResult && bParameters && i < pclFresh->nGetParameterNbr(); i++) {
        CNAParameter* pcl = pclFresh->pclGetParameterNoRef(static_cast<unsigned>(i));
        pcl->SetPosition(pcl->nGetPosition() + nOffset);
        bResult = bAddParameter(pcl);
    }
    pclFresh->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- clause writers

int CNACommand::_bAddJoinClause(CSQLParserInfo* pclParser, const CNASqlElt* pclElement, const wchar_t* pszText,
                                unsigned long* pnPosition) {
    // Finds the join whose span matches the noted element exactly and writes it. Enumerating with
    // 1 restarts the list and 0 continues it.
    IInfoRequete* piQuery = pclParser != nullptr ? pclParser->piGetInfoRequete() : nullptr;
    if (piQuery == nullptr || pclElement == nullptr) return 1;
    for (IExpOpExpression* pi = piQuery->piEnumJointure(1); pi != nullptr; pi = piQuery->piEnumJointure(0)) {
        const stPosition st = pi->stGetPosition();
        // Only the first exact match is written. With no match, nothing is written and success is
        // returned, leaving the text to the next copy.
        if (st.nDebut == pclElement->llGetStart() && st.nFin == pclElement->llGetEnd())
            return bAddTreeExpression(pclParser, nullptr, pszText, nullptr, pi, CNASqlElt::SQLELT_JOIN, pnPosition,
                                      nullptr);
    }
    return 1;
}

// Writes the select list: INSERT column names, each output item or its expression, a replaced
// "SELECT *", and finally any extra columns.
int CNACommand::_bFormatSELECTList(CSQLParserInfo* pclParser, const wchar_t* pszText, unsigned long* pnPosition) {
    if (pclParser == nullptr || pszText == nullptr) return 1;
    int bResult = 1;
    // For an INSERT, the column list holds the target items; each is written as a column with no
    // parent node.
    if (pclParser->nGetQueryKind() == CSQLParserInfo::QUERYKIND_INSERT) {
        // The column list of an INSERT: the items its values fill.
        for (IInfoInsertion* pi = pclParser->piEnumRubriqueInsert(1); pi != nullptr && bResult;
             pi = pclParser->piEnumRubriqueInsert(0))
            bResult = _bDoExpressionColonne(pclParser, pszText, nullptr, pi->piGetRubrique(), CNASqlElt::SQLELT_SELECT,
                                            pnPosition, &m_clSQL, nullptr);
        return bResult;
    }
    // Names are qualified by table only when the FROM list has more than one table.
    const int bWithTable = pclParser->nGetFichierFromNbr() > 1;
    bool bWritten = false;
    for (IInfoRubrique* pi = pclParser->piEnumRubriqueOUT(1); pi != nullptr && bResult;
         pi = pclParser->piEnumRubriqueOUT(0)) {
        const stPosition st = pi->stGetPosition();
        // Items for which bNoSpan holds are skipped and do not count as written.
        if (bNoSpan(st)) continue;
        // A computed item's expression is walked, then text up to the end of the item's span is
        // copied, which keeps anything after the expression inside the span.
        if (pi->bCalcule()) {
            bResult = bAddTreeExpression(pclParser, nullptr, pszText, nullptr, pi->piGetExpression(),
                                         CNASqlElt::SQLELT_SELECT, pnPosition, nullptr);
            if (bResult) bResult = _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(st.nFin) + 1);
        } else {
            // A plain item: host text is copied up to it, the formatted name replaces its text,
            // and the position moves past it but never backwards.
            bResult = _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
            CTString cl;
            _FormatRubriqueAlias(pclParser, pi, &cl, bWithTable);
            m_clSQL.Add(cl);
            *pnPosition = std::max(*pnPosition, static_cast<unsigned long>(st.nFin) + 1);
        }
        // After each item, _bFormatAlias deals with the alias text that follows it.
        if (bResult) bResult = _bFormatAlias(pnPosition, pszText);
        bWritten = true;
    }
    // The star is replaced only when no output item was written and bNeedToReplaceStar agrees.
    if (bResult && !bWritten && bNeedToReplaceStar()) {
        // "SELECT *": the star becomes the output items.
        unsigned long i = 0;
        while (s_bEspaceSQL(pszText[i])) i++;
        // The text must begin, after any spacing, with SELECT in any case, then spacing and a lone
        // '*'. For "select  * from t", i reaches 6 after SELECT and 8 at the star; text is copied
        // up to 8, the items are written comma-separated, and the position moves to 9.
        if (wcsncasecmp(pszText + i, L"SELECT", 6) == 0) {
            i += 6;
            while (s_bEspaceSQL(pszText[i])) i++;
            // The star must be followed by the end of the text or a separator, so a star that
            // starts a longer token is not taken.
            if (pszText[i] == L'*' && (pszText[i + 1] == 0 || s_bSeparateur(pszText[i + 1]))) {
                bResult = _bCopyText(&m_clSQL, pszText, pnPosition, i);
                bool bFirst = true;
                for (IInfoRubrique* pi = pclParser->piEnumRubriqueOUT(1); pi != nullptr;
                     pi = pclParser->piEnumRubriqueOUT(0)) {
                    CTString cl;
                    _FormatRubriqueAlias(pclParser, pi, &cl, bWithTable);
                    if (!bFirst) m_clSQL.AddStrCte(L",", 1);
                    m_clSQL.Add(cl);
                    bFirst = false;
                }
                *pnPosition = std::max(*pnPosition, i + 1);
            }
        }
    }
    // Extra select columns are appended after a comma at the end of the list, whichever path wrote
    // it.
    if (bResult && !m_clAdditionalSelect.bEstVide()) {
        m_clSQL.AddStrCte(L",", 1);
        m_clSQL.Add(m_clAdditionalSelect.pszGetW(), static_cast<long>(m_clAdditionalSelect.nGetLongueurW()));
    }
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// Writes the values of an INSERT, or the column and value pairs of an UPDATE. Each value is typed
// against the column it fills.
int CNACommand::_bFormatINSERTUPDATEList(CSQLParserInfo* pclParser, const wchar_t* pszText, unsigned long* pnPosition) {
    if (pclParser == nullptr) return 1;
    int bResult = 1;
    if (pclParser->nGetQueryKind() == CSQLParserInfo::QUERYKIND_INSERT) {
        // The target item's description becomes piCompared, so each value is written for its
        // column's type. The reference is released after each value.
        for (IInfoInsertion* pi = pclParser->piEnumRubriqueInsert(1); pi != nullptr && bResult;
             pi = pclParser->piEnumRubriqueInsert(0)) {
            INAItemDescription* piItem = _piGetNodeItemDescription(pclParser, pi->piGetRubrique());
            bResult =
                _bExpressionToSQL(pclParser, nullptr, pszText, nullptr, pi->piGetValeur(), CNASqlElt::SQLELT_VALUES,
                                  pnPosition, &m_clSQL, NA_IT_EMPTY, 0, piItem, nullptr);
            if (piItem != nullptr) piItem->nExternalRelease();
        }
        return bResult;
    }
    // For an UPDATE, the column is written first and its description is returned, then the
    // assigned value is written against it.
    for (IInfoAffectation* pi = pclParser->piEnumRubriqueUpdate(1); pi != nullptr && bResult;
         pi = pclParser->piEnumRubriqueUpdate(0)) {
        INAItemDescription* piItem = nullptr;
        bResult = _bDoExpressionColonne(pclParser, pszText, nullptr, pi->piGetRubrique(), CNASqlElt::SQLELT_VALUES,
                                        pnPosition, &m_clSQL, &piItem);
        if (bResult)
            bResult =
                _bExpressionToSQL(pclParser, nullptr, pszText, nullptr, pi->piGetValeur(), CNASqlElt::SQLELT_VALUES,
                                  pnPosition, &m_clSQL, NA_IT_EMPTY, 0, piItem, nullptr);
        if (piItem != nullptr) piItem->nExternalRelease();
    }
    return bResult;
}

// Writes each GROUP BY entry in place of its host text. Entries naming a computed output item are
// written as that item's expression.
int CNACommand::_bFormatGROUPBY(CSQLParserInfo* pclParser, const wchar_t* pszText, unsigned long* pnPosition) {
    if (pclParser == nullptr) return 1;
    const int bWithTable = pclParser->nGetFichierFromNbr() > 1;
    int bResult = 1;
    for (CInfoGroupe* pi = pclParser->piEnumRubriqueClauseGroupe(1); pi != nullptr && bResult;
         pi = pclParser->piEnumRubriqueClauseGroupe(0)) {
        const stPosition st = pi->stGetPosition();
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(std::max(0, st.nDebut)));
        const unsigned long nAfter = std::max(*pnPosition, static_cast<unsigned long>(std::max(0, st.nFin)) + 1);
        // The output item grouped by: by its table and item name, or by its alias.
        IInfoRubrique* piOut = nullptr;
        // With an item name, the entry matches an output item by source name and, if the entry
        // names a table, also by table. Otherwise it matches by alias.
        if (!_bEmpty(pi->pszGetNomRubrique())) {
            for (int k = 0; k < pclParser->nGetRubriqueOUTNbr() && piOut == nullptr; k++) {
                IInfoRubrique* piCandidate = pclParser->piGetRubriqueOUT(k);
                // Comparisons go through STR_nEmptyNullCompare with STR_LOGIQUE; the first match
                // wins.
                if (STR_nEmptyNullCompare(piCandidate->pszGetNomSource(), pi->pszGetNomRubrique(), STR_LOGIQUE) == 0 &&
                    (_bEmpty(pi->pszGetNomFichier()) ||
                     STR_nEmptyNullCompare(piCandidate->pszGetNomTable(), pi->pszGetNomFichier(), STR_LOGIQUE) == 0))
                    piOut = piCandidate;
            }
        } else {
            piOut = pclParser->piGetInfoRubriqueFromAlias(pi->pszGetNomFichier(), pi->pszGetNomRubriqueAlias());
        }
        // A computed output item is written as its expression in parentheses, and the position
        // moves past the entry.
        if (piOut != nullptr && piOut->bCalcule()) {
            *pnPosition = nAfter;
            if (bResult) bResult = bFormatExpressionColonneCalculee(pclParser, piOut, CNASqlElt::SQLELT_GROUPBY);
            continue;
        }
        CTString cl;
        // A matched output item is written as _FormatRubriqueAlias gives it. Otherwise the name
        // comes from the entry itself: its table only when bIsAvecTable holds, and its alias when
        // it has no item name.
        if (piOut != nullptr)
            _FormatRubriqueAlias(pclParser, piOut, &cl, bWithTable);
        else
            _FormatTableAndItemName(
                pi->bIsAvecTable() ? pi->pszGetNomTable() : nullptr,
                !_bEmpty(pi->pszGetNomRubrique()) ? pi->pszGetNomRubrique() : pi->pszGetNomRubriqueAlias(), &cl);
        m_clSQL.Add(cl);
        *pnPosition = nAfter;
    }
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// ---------------------------------------------------------------------------------- function arguments

void CNACommand::_FormatExpressionArgument(CSQLParserInfo* pclParser, const wchar_t* pszText,
                                           IExpOpExpression* piFunction, IExpOpExpression*, CNASqlElt::eSQLELT eKind,
                                           CTString* pclOut, int bFirst, unsigned long* pnPosition,
                                           unsigned nArgument) {
    // Without a function or an output string there is nothing to set.
    if (piFunction == nullptr || pclOut == nullptr) return;
    const unsigned nServer = NA_nGetServerKind(m_pclConnection);
    const int eCode = piFunction->eGetOperateur();
    // The operands written here are expressions of their own: under the function they would be
    // rewritten again, without end.
    switch (eCode) {
        case 52:
        case 53:
            // For codes 52 and 53 on server kind 11, the text before each operand is "LEADING FROM
            // " or "TRAILING FROM " respectively.
            if (nServer == 11 && bFirst) pclOut->Set(eCode == 52 ? L"LEADING FROM " : L"TRAILING FROM ");
            break;
        case 88:
            if (nServer != 1) break;
            // For code 88 on server kind 1, operand 2 is preceded by ")||(" and later operands by
            // "||". With four operands, operand 2 gets ")||(" and operand 3 gets "||".
            if (bFirst && nArgument >= 2) {
                pclOut->Set(nArgument == 2 ? L")||(" : L"||");
            } else if (!bFirst && nArgument >= 1) {
                while (pszText[*pnPosition] != 0 && s_bEspaceSQL(pszText[*pnPosition])) (*pnPosition)++;
                // After operand 1 or a later one, spacing and one comma of the host's text are
                // skipped, so that comma is not copied into the output.
                if (pszText[*pnPosition] == L',') (*pnPosition)++;
            }
            break;
        case 80:
        case 89:
            if (nServer != 1 || nArgument != 0) break;
            // For codes 80 and 89 on server kind 1, the second operand is written before the
            // first, followed by " FROM " for 80 or " , " for 89.
            if (bFirst) {
                bFormatSubExpression(pclParser, pszText, nullptr, _piOperand(piFunction, 1), eKind);
                // After the first operand, the position jumps past the second operand's span,
                // because that operand was already written.
                m_clSQL.Add(eCode == 80 ? L" FROM " : L" , ", -1);
            } else if (IExpOpExpression* piSecond = _piOperand(piFunction, 1)) {
                // Written before the first operand: not copied again.
                *pnPosition = std::max(
                    *pnPosition, static_cast<unsigned long>(std::max(0, _stGetPositionExpression(piSecond).nFin)) + 1);
            }
            break;
        case 42:
            // For code 42, ",1" follows operand 0 on server kinds 1, 6, 11 and 13.
            if (!bFirst && nArgument == 0 && (nServer == 1 || nServer == 6 || nServer == 11 || nServer == 13))
                pclOut->Set(L",1");
            break;
        case 43:
            // For code 43, the text after each operand is delegated to _FormatFromEndArgument.
            if (!bFirst) _FormatFromEndArgument(pclParser, pszText, piFunction, eKind, pclOut, pnPosition, nArgument);
            break;
        case 75:
        case 76:
            // For codes 75 and 76 on server kind 1, the text after each operand is delegated to
            // _FormatFromForArgument.
            if (nServer == 1 && !bFirst) _FormatFromForArgument(pszText, piFunction, pclOut, pnPosition, nArgument);
            break;
        case 92:
            if (bFirst) break;
            // For code 92, server kind 1 puts this constant text after every operand, and server
            // kind 11 puts "),3" after operand 0 only.
            if (nServer == 1)
                pclOut->Set(L",'FMXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX'");
            else if (nServer == 11 && nArgument == 0)
                pclOut->Set(L"),3");
            break;
        default:
            break;
    }
}

// Code 43: the start of the part taken, counted back from the end of the text.
void CNACommand::_FormatFromEndArgument(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piFunction,
                                        CNASqlElt::eSQLELT eKind, CTString* pclOut, unsigned long* pnPosition,
                                        unsigned nArgument) {
    const unsigned nServer = NA_nGetServerKind(m_pclConnection);
    // On server kinds 6, 11 and 13, after operand 0, m_clSQL gets ",-(" then the sub-expression or
    // the node's integer, then ")". For an integer of 3, that writes ",-(3)". pclOut gets a single
    // space.
    if (nArgument == 0 && (nServer == 6 || nServer == 11 || nServer == 13)) {
        m_clSQL.AddStrCte(L",-(", 3);
        if (IExpOpExpression* piSub = piFunction->piGetSousExpression())
            bFormatSubExpression(pclParser, pszText, nullptr, piSub, eKind);
        else {
            CTString cl;
            cl.AddPrintf(L"%d", piFunction->nGetValeurEntiere());
            m_clSQL.Add(cl);
        }
        m_clSQL.AddStrCte(L")", 1);
        pclOut->Set(L" ");
    } else if (nServer == 1 && nArgument == 0) {
        // On server kind 1, after operand 0, this writes ",-LEAST(LENGTH(" then operand 0 again,
        // then "),", then either the second operand followed by "), GREATEST(0" or the node's
        // integer.
        m_clSQL.Add(L",-LEAST(LENGTH(", -1);
        bFormatSubExpression(pclParser, pszText, nullptr, _piOperand(piFunction, 0), eKind);
        m_clSQL.AddStrCte(L"),", 2);
        if (IExpOpExpression* piSecond = _piOperand(piFunction, 1)) {
            bFormatSubExpression(pclParser, pszText, nullptr, piSecond, eKind);
            m_clSQL.Add(L"), GREATEST(0", -1);
        } else {
            const int n = piFunction->nGetValeurEntiere();
            CTString cl;
            // For an integer n, this writes "n),max(0,n)": with n = 3 it writes "3),3", and with n
            // = -2 it writes "-2),0".
            cl.AddPrintf(L"%d),%d", n, std::max(0, n));
            m_clSQL.Add(cl);
            const wchar_t* psz = pszText != nullptr ? wcschr(pszText + *pnPosition, L')') : nullptr;
            // The position moves to the next ')' of the host text, so the literal's own text is
            // not copied again.
            if (psz != nullptr) *pnPosition = static_cast<unsigned long>(psz - pszText);
        }
        pclOut->Set(L" ");
    } else if (nServer == 1 && nArgument == 1) {
        // On server kind 1, ")" follows operand 1.
        pclOut->Set(L")");
    }
}

// Codes 75 and 76: the FROM and FOR of the host's text become the function's commas.
void CNACommand::_FormatFromForArgument(const wchar_t* pszText, IExpOpExpression* piFunction, CTString* pclOut,
                                        unsigned long* pnPosition, unsigned nArgument) {
    // Moves the position to the next occurrence of the word and past it.
    auto SkipPast = [&](const wchar_t* pszWord) {
        // A case-sensitive search from the current position. When the word is not found, the
        // position stays where it is.
        const wchar_t* psz = pszText != nullptr ? wcsstr(pszText + *pnPosition, pszWord) : nullptr;
        if (psz != nullptr) *pnPosition = static_cast<unsigned long>(psz - pszText) + wcslen(pszWord);
    };
    if (nArgument == 0) {
        // When there is no second operand, the host text from the position up to FOR is written
        // after a comma, as long as FOR comes before any ')'. The position then moves past FOR.
        if (_piOperand(piFunction, 1) == nullptr && pszText != nullptr) {
            // No second operand: the host's text up to FOR stands for it.
            const wchar_t* pszFor = wcsstr(pszText + *pnPosition, L"FOR");
            const wchar_t* pszClose = wcschr(pszText + *pnPosition, L')');
            if (pszFor != nullptr && (pszClose == nullptr || pszFor < pszClose)) {
                CTString cl(pszText + *pnPosition, static_cast<long>(pszFor - (pszText + *pnPosition)));
                pclOut->Set(L",");
                pclOut->Add(cl.pszGet());
                *pnPosition = static_cast<unsigned long>(pszFor - pszText) + 3;
                return;
            }
        }
        // After operand 0, the position moves past FROM; after operand 1, past FOR. Either way, a
        // comma takes the keyword's place.
        SkipPast(L"FROM");
    } else if (nArgument == 1) {
        SkipPast(L"FOR");
    }
    pclOut->Set(L",");
}

// ---------------------------------------------------------------------------------- the whole query

int CNACommand::bFormatCondition(CSQLParserInfo* pclParser, CNACommand* pclCondition, int bKeepOrderBy, int nFlags) {
    // The query is written as the host gave it when nFlags is exactly 1 or has bit 4 set. nFlags 5
    // qualifies; nFlags 2 does not.
    const bool bAsWritten = nFlags == 1 || (nFlags & 4) != 0;
    m_bParsedQuery = bAsWritten ? 1u : 0u;
    if (bAsWritten) m_nColumnMode = 3;
    // The parser is stored before the null check, so a null parser is also recorded.
    _SetSQLParserInfo(pclParser);
    if (pclParser == nullptr) return 0;
    // The host's text stays as it is while the command is written.
    const CTString clText(pclParser->pszGetRequete());
    // A query without text is treated as empty, which keeps the pointer arithmetic below off a
    // null pointer.
    const wchar_t* pszText = clText.pszGet() != nullptr ? clText.pszGet() : L"";
    const long nLength = clText.nTaille();

    CNARefArray<CNASqlElt> tabElements(30, 0);
    // Any element that could not be stored is reported as out-of-memory at site 9.
    if (!_bNoteQueryClauses(pclParser, pclCondition, bAsWritten, nLength, &tabElements)) {
        _RaiseNoMemory(9);
        return 0;
    }
    unsigned long nPosition = 0;
    int bResult = _bWriteQueryClauses(pclParser, pclCondition, bKeepOrderBy, pszText, nLength, tabElements, &nPosition);

    // The rest of the text; a query run as written loses its own ORDER BY unless it keeps it.
    if (bResult && nPosition < static_cast<unsigned long>(nLength)) {
        // The copy normally runs to the end of the text. When s_nGetOrderByCut returns 0 or more,
        // it stops there instead: with a length of 60 and a cut at 45, only text up to 45 is
        // copied.
        long nEnd = nLength;
        if (bAsWritten && !bKeepOrderBy) {
            const long nCut = s_nGetOrderByCut(m_pclConnection, pszText);
            if (nCut >= 0) nEnd = nCut;
        }
        // Nothing is copied when the cut lies at or before the current position.
        if (nEnd > static_cast<long>(nPosition))
            bResult = _bCopyText(&m_clSQL, pszText, &nPosition, static_cast<unsigned long>(nEnd));
    }
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// Records each clause's span as an element of a kind. Only where a clause begins matters for the
// writers, which then walk all of that clause's parts.
int CNACommand::_bNoteQueryClauses(CSQLParserInfo* pclParser, CNACommand* pclCondition, bool bAsWritten, long nLength,
                                   CNARefArray<CNASqlElt>* ptabElements) {
    auto Add = [&](CNASqlElt::eSQLELT eKind, long nStart, long nEnd) {
        // A span with a negative end counts as stored even when adding it fails.
        return g_llAddSqlElt(ptabElements, eKind, nStart, nEnd) >= 0 || nEnd < 0;
    };
    bool bStored = true;
    const bool bCondition = pclCondition != nullptr && !pclCondition->bIsEmpty();
    // GROUP BY begins at its first entry's start; -1 means there are no entries.
    const long nGroupStart = pclParser->nGetRubriqueClauseGroupeNbr() > 0
                                 ? pclParser->piGetRubriqueClauseGroupe(0)->stGetPosition().nDebut
                                 : -1;
    const long nWhereStart = pclParser->nGetDebutWhere(), nWhereEnd = pclParser->nGetFinWhere();
    const long nHavingStart = pclParser->nGetDebutHaving(), nHavingEnd = pclParser->nGetFinHaving();
    const long nOrderStart = pclParser->nGetDebutOrderBy();
    // A query written as the host gave it notes only ORDER BY and the filled values, so every
    // other clause is copied verbatim.
    if (!bAsWritten) {
        IInfoRequete* piQuery = pclParser->piGetInfoRequete();
        if (pclParser->nGetQueryKind() == CSQLParserInfo::QUERYKIND_INSERT) {
            // Only the first inserted item and its value are noted. Their starts place the column
            // list and the value list.
            if (IInfoInsertion* pi = pclParser->piEnumRubriqueInsert(1)) {
                const stPosition stItem = _stGetPositionExpression(pi->piGetRubrique());
                const stPosition stValue = _stGetPositionExpression(pi->piGetValeur());
                bStored &= Add(CNASqlElt::SQLELT_SELECT, stItem.nDebut, stItem.nFin);
                bStored &= Add(CNASqlElt::SQLELT_VALUES, stValue.nDebut, stValue.nFin);
            }
        } else if (pclParser->nGetQueryKind() == CSQLParserInfo::QUERYKIND_UPDATE) {
            if (IInfoAffectation* pi = pclParser->piEnumRubriqueUpdate(1)) {
                const stPosition st = _stGetPositionExpression(pi->piGetRubrique());
                bStored &= Add(CNASqlElt::SQLELT_VALUES, st.nDebut, st.nFin);
            }
        } else if (IInfoRubrique* pi = pclParser->piGetRubriqueOUT(0)) {
            const stPosition st = pi->stGetPosition();
            bStored &= Add(CNASqlElt::SQLELT_SELECT, st.nDebut, st.nFin);
        }
        for (int i = 0; i < pclParser->nGetFichierFromNbr(); i++) {
            const stPosition st = pclParser->piGetFichierFrom(i)->stGetPosition();
            bStored &= Add(CNASqlElt::SQLELT_FROM, st.nDebut, st.nFin);
        }
        if (piQuery != nullptr)
            for (IExpOpExpression* pi = piQuery->piEnumJointure(1); pi != nullptr; pi = piQuery->piEnumJointure(0)) {
                const stPosition st = pi->stGetPosition();
                bStored &= Add(CNASqlElt::SQLELT_JOIN, st.nDebut, st.nFin);
            }
        // When there is no host WHERE but a condition must be added, an empty span at the clause's
        // place makes bAddTreeExpression insert the clause there.
        if (nWhereStart > 0) {
            bStored &= Add(CNASqlElt::SQLELT_WHERE, nWhereStart, nWhereEnd);
        } else if (bCondition) {
            const long nAt = static_cast<long>(_nGetClauseStart(pclParser, CNASqlElt::SQLELT_WHERE));
            bStored &= Add(CNASqlElt::SQLELT_WHERE, nAt, nAt);
        }
        if (nGroupStart >= 0) {
            const int nGroups = pclParser->nGetRubriqueClauseGroupeNbr();
            // The GROUP BY span runs from the first entry's start to the last entry's end.
            bStored &= Add(CNASqlElt::SQLELT_GROUPBY, nGroupStart,
                           pclParser->piGetRubriqueClauseGroupe(nGroups - 1)->stGetPosition().nFin);
        }
        if (nHavingStart > 0) bStored &= Add(CNASqlElt::SQLELT_HAVING, nHavingStart, nHavingEnd);
    }
    // ORDER BY runs to the end of the text.
    if (nOrderStart > 0) bStored &= Add(CNASqlElt::SQLELT_ORDERBY, nOrderStart, nLength - 1);
    CTabValParser* pclValues = pclParser->pclGetTabValParser();
    if (pclValues != nullptr && (pclValues->nGetNbValue() > 0 || pclValues->nGetNbRubrique() > 0)) {
        long nFirst = nLength;
        for (int i = 0; i < pclValues->nGetNbValue(); i++) nFirst = std::min<long>(nFirst, pclValues->nGetPosition(i));
        // The values element starts at the earliest position of any value or item, clamped to 0,
        // and runs to the end. With values at 40 and 52 and an item at 47, the span is 40 to
        // nLength-1.
        for (int i = 0; i < pclValues->nGetNbRubrique(); i++)
            nFirst = std::min<long>(nFirst, pclValues->nGetRubriquePosition(i));
        bStored &= Add(CNASqlElt::SQLELT_BINDVAR, std::max(0L, nFirst), nLength - 1);
    }
    return bStored ? 1 : 0;
}

int CNACommand::_bWriteQueryClauses(CSQLParserInfo* pclParser, CNACommand* pclCondition, int bKeepOrderBy,
                                    const wchar_t* pszText, long nLength, const CNARefArray<CNASqlElt>& tabElements,
                                    unsigned long* pnPosition) {
    // The elements in text order, each written after the text that comes before it.
    std::vector<CNASqlElt*> tabOrdered;
    // The stable sort keeps elements that compare equal in the order they were noted.
    for (int i = 0; i < tabElements.nGetNbElement(); i++) tabOrdered.push_back(tabElements[i]);
    std::stable_sort(tabOrdered.begin(), tabOrdered.end(),
                     [](CNASqlElt* a, CNASqlElt* b) { return CNASqlElt::pfnCmpELT(&a, &b) < 0; });
    CTabValParser* pclValues = pclParser->pclGetTabValParser();
    int bResult = 1;
    for (CNASqlElt* pcl : tabOrdered) {
        // Writing stops at the first failure, or once the cursor reaches the text's end; later
        // elements are then not written.
        if (!bResult || *pnPosition >= static_cast<unsigned long>(nLength)) break;
        switch (pcl->eGetKind()) {
            case CNASqlElt::SQLELT_SELECT:
                // A SELECT element writes the whole select list, not only the item that marked its
                // place.
                bResult = _bFormatSELECTList(pclParser, pszText, pnPosition);
                break;
            case CNASqlElt::SQLELT_FROM:
                bResult = _bAddFromClause(pcl, pnPosition, pszText, pclParser);
                break;
            case CNASqlElt::SQLELT_WHERE:
                bResult = bAddTreeExpression(pclParser, nullptr, pszText, nullptr, pclParser->piGetWhereNoRef(),
                                             CNASqlElt::SQLELT_WHERE, pnPosition, pclCondition);
                break;
            case CNASqlElt::SQLELT_GROUPBY:
                bResult = _bFormatGROUPBY(pclParser, pszText, pnPosition);
                break;
            case CNASqlElt::SQLELT_HAVING:
                bResult = bAddTreeExpression(pclParser, nullptr, pszText, nullptr, pclParser->piGetHavingNoRef(),
                                             CNASqlElt::SQLELT_HAVING, pnPosition, nullptr);
                break;
            case CNASqlElt::SQLELT_ORDERBY: {
                int bUnique = 0;
                bResult = _bFormatORDERBY(pnPosition, pszText, bKeepOrderBy, 1, 1, &bUnique);
                break;
            }
            case CNASqlElt::SQLELT_BINDVAR:
                // Takes the rest of the text.
                bResult = _bAddClause(pclValues, pszText, pclParser->piGetParserNoRef(), 1, pnPosition);
                break;
            case CNASqlElt::SQLELT_JOIN:
                bResult = _bAddJoinClause(pclParser, pcl, pszText, pnPosition);
                break;
            case CNASqlElt::SQLELT_VALUES:
                // A VALUES element writes the whole INSERT or UPDATE list.
                bResult = _bFormatINSERTUPDATEList(pclParser, pszText, pnPosition);
                break;
            default:
                break;
        }
    }
    return bResult;
}
