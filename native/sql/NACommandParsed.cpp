// CNACommand and the host's parsed queries: the parsed query the command keeps, its text copied
// with its filled values as parameters, the end of the query after its ORDER BY, the refresh of
// host-variable parameters, the places of its clauses, its FROM tables, and the names of its
// tables and items as the server knows them.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/sql/NACommand.h"
#include "native/sql/SQLParserInfo.h"
#include "variant/Any.h"

namespace {

bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

bool _bNarrowText(unsigned short n) {
    return n == 17 || n == 18 || n == 19 || (n >= 21 && n <= 23) || n == 134;
}

bool _bWideText(unsigned short n) {
    return n == 16 || n == 20 || n == 81 || n == 110;
}

// A description's name as a table name of the server: its database name, else its logical name.
const wchar_t* _pszSourceName(INADataSourceDescription* piSource) {
    // Callers pass a non-null description. A database name that is null or empty falls back to the
    // logical name.
    const wchar_t* psz = piSource->pszGetDBTableName();
    return !_bEmpty(psz) ? psz : piSource->pszGetLogicalName();
}

// An item reference or a value of the host's table of filled values (its index there).
struct stEntry {
    // Index into the item table when bItem is set, otherwise into the value table of the same
    // CTabValParser.
    int nIndex;
    bool bItem;
    // Start and length of the entry's span in the query text, in wide characters. A negative
    // position makes _bAddClause skip the entry.
    long nPosition;
    long nLength;
};

}  // namespace

// ---------------------------------------------------------------------------------- helpers

int CNACommand::_bCopyText(CTStringConcatAW* pclOut, const wchar_t* pszText, unsigned long* pnPosition,
                           unsigned long nTo) {
    // Copies pszText from *pnPosition up to, but not including, nTo and moves *pnPosition past
    // what was copied. Nothing to copy, or a start past the text's terminator, is not an error and
    // returns 1.
    if (pszText == nullptr || nTo <= *pnPosition) return 1;
    // Never past the text's end: positions come from the host.
    if (wcsnlen(pszText, *pnPosition) < *pnPosition) return 1;
    // The copy stops at nTo or at the terminator, whichever comes first. Example: text "ABC",
    // position 1, nTo 10 gives n = 2, so "BC" is copied and the position becomes 3.
    const size_t n = wcsnlen(pszText + *pnPosition, nTo - *pnPosition);
    if (n > 0) pclOut->Add(pszText + *pnPosition, static_cast<long>(n));
    *pnPosition += n;
    // When the copy reaches the very end of a text that ends inside a line comment, a newline is
    // added so that anything appended later is not swallowed by the comment.
    if (n > 0 && pszText[*pnPosition] == 0 && s_bEndsInLineComment(nullptr, pszText)) pclOut->Add(L"\n", 1);
    // Fails only when the output buffer is in error, for example after running out of memory.
    return pclOut->bIsInError() ? 0 : 1;
}

// Looks the node's item up by its item name and table name. Any exception from the parser is
// turned into a null result.
INAItemDescription* CNACommand::_piGetNodeItemDescription(CSQLParserInfo* pclParser, IExpOpExpression* piNode) {
    ISQLParserInformation* piParser = pclParser != nullptr ? pclParser->piGetParserNoRef() : nullptr;
    if (piParser == nullptr || piNode == nullptr) return nullptr;
    try {
        // Null results from both null checks above and from a thrown lookup look the same to the
        // caller.
        return piParser->piGetItemDescription(piNode->pszGetNomRubrique(), piNode->pszGetNomFichier());
    } catch (...) {
        return nullptr;
    }
}

void CNACommand::_RaiseUserError(int nSite, unsigned nCode, const wchar_t* pszArgument) {
    // With no error object the error is dropped without a trace. A null argument is recorded as an
    // empty string.
    if (m_pclError == nullptr) return;
    m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_COMMAND, nSite, m_pclConnection, nCode,
                         pszArgument != nullptr ? pszArgument : L"");
}

// ---------------------------------------------------------------------------------- the parsed query

void CNACommand::_SetSQLParserInfo(CSQLParserInfo* pclParser) {
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot free it in between.
    if (pclParser != nullptr) pclParser->AddRef();
    if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
    m_pclParserInfo = pclParser;
    if (pclParser == nullptr) return;
    // For an already parsed query only a SET query changes the type. Otherwise the parser's query
    // kind is used, but only while no type has been set yet.
    if (m_bParsedQuery) {
        if (s_bIsQuerySet(pclParser->pszGetRequete())) m_eQueryType = NAQUERYTYPE_SET;
    } else if (m_eQueryType == NAQUERYTYPE_NONE) {
        m_eQueryType = eConvertTypeQuery(pclParser->nGetQueryKind());
    }
}

int CNACommand::bFormatEndOfQuery() {
    // Nothing is appended for a parsed query or when no parser is kept.
    if (m_pclParserInfo == nullptr || m_bParsedQuery) return 1;
    const wchar_t* pszText = m_pclParserInfo->pszGetRequete();
    const long nEnd = m_pclParserInfo->nGetFinOrderBy();
    // Appends only when characters remain after the ORDER BY end. Length 20 with end 15 appends
    // from index 16. An end of 19 gives 20 >= 20, so nothing is appended.
    if (pszText == nullptr || nEnd < 1 || static_cast<size_t>(nEnd + 1) >= wcslen(pszText)) return 1;
    // What the driver writes after a text that ends inside a "--" comment stays out of it.
    return bComplete(pszText + nEnd + 1) && (!s_bEndsInLineComment(m_pclConnection, pszText) || bComplete(L"\n"));
}

int CNACommand::bComplete(ISQLParserInformation* piParser) {
    if (piParser == nullptr) return 1;
    // Writes the parser's whole query into m_clSQL, starting at position 0, with items formatted
    // as in a WHERE clause.
    return _bAddClause(piParser->pclGetTabValParser(), piParser->pszGetRequete(), piParser, 1);
}

int CNACommand::_bAddClause(CTabValParser* pclValues, const wchar_t* pszText, ISQLParserInformation* piParser,
                            int bFormatItems) {
    // The text is copied from its start.
    unsigned long nPosition = 0;
    return _bAddClause(pclValues, pszText, piParser, bFormatItems, &nPosition);
}

int CNACommand::_bAddClause(CTabValParser* pclValues, const wchar_t* pszText, ISQLParserInformation* piParser,
                            int bFormatItems, unsigned long* pnPosition) {
    // An empty text adds nothing and succeeds.
    if (_bEmpty(pszText)) return 1;
    unsigned long nLocal = 0;
    // A null position pointer gets a local cursor, so the copy then always starts at 0.
    if (pnPosition == nullptr) pnPosition = &nLocal;
    const unsigned long nLength = wcslen(pszText);

    // Items and values merged in text order; the places already copied are left.
    const int nItems = pclValues != nullptr ? pclValues->nGetNbRubrique() : 0;
    const int nValues = pclValues != nullptr ? pclValues->nGetNbValue() : 0;
    CTTableau<stEntry> tabEntries(16, 30);
    // Merges the item table and the value table by comparing their next positions. On a tie the
    // item comes first. Example: items at 10 and 30 and a value at 20 give the order item 10,
    // value 20, item 30.
    for (int i = 0, j = 0; i < nItems || j < nValues;) {
        const bool bItem =
            j >= nValues || (i < nItems && pclValues->nGetRubriquePosition(i) <= pclValues->nGetPosition(j));
        const stEntry st = bItem
                               ? stEntry{i, true, pclValues->nGetRubriquePosition(i), pclValues->nGetRubriqueLength(i)}
                               : stEntry{j, false, pclValues->nGetPosition(j), pclValues->nGetLength(j)};
        if (bItem)
            i++;
        else
            j++;
        // Entries with a negative position are dropped, as well as those before the cursor.
        if (st.nPosition < 0 || static_cast<unsigned long>(st.nPosition) < *pnPosition) continue;
        tabEntries.Ajoute(st);
    }

    // Adds the value as an input parameter with its flags. Returns the parameter just added, the
    // last one, or null when adding fails.
    auto AddValue = [&](const stEntry& st) {
        return bAddParameter(pclValues->pclGetValue(st.nIndex), OPEXPRESSION_NONE, pclValues->dwGetFlags(st.nIndex),
                             nullptr, 0, CNAParameter::NAPARAM_IN)
                   ? pclGetParameterNoRef(static_cast<unsigned>(nGetParameterNbr() - 1))
                   : nullptr;
    };
    int bResult = 1;
    CNAParameter* pclPending = nullptr;  // the parameter of the value that follows an item
    // The loop stops at the first failed copy, and the remaining entries are not written.
    for (int k = 0; k < tabEntries.nGetNbElement() && bResult; k++) {
        const stEntry st = tabEntries[k];
        const unsigned long nAt = static_cast<unsigned long>(st.nPosition);
        // The end of the entry's span is clamped to the text length, and a negative length counts
        // as zero.
        const unsigned long nAfter = std::min(nLength, nAt + static_cast<unsigned long>(std::max(0L, st.nLength)));
        if (!st.bItem) {
            // A value whose parameter was made while its item was written reuses it, so each value
            // yields exactly one parameter.
            CNAParameter* pclParameter = pclPending != nullptr ? pclPending : AddValue(st);
            pclPending = nullptr;
            // Returning here leaves m_clSQL and the parameter list partly built.
            if (pclParameter == nullptr) return 0;
            bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nAt);
            // The parameter's position is the current length of the output in wide characters, and
            // the value's own text is skipped. The value is sent as a parameter rather than
            // written inline.
            pclParameter->SetPosition(m_clSQL.nGetLongueurW());
            *pnPosition = std::max(*pnPosition, nAfter);
            continue;
        }
        // An item is written with the parameter of the value that comes before the next item.
        if (k + 1 < tabEntries.nGetNbElement() && !tabEntries[k + 1].bItem) {
            // Made early so that the item's formatting can see the operator of the comparison
            // value that follows it.
            pclPending = AddValue(tabEntries[k + 1]);
            if (pclPending == nullptr) return 0;
        }
        // The text up to the item is copied and the item's original text is skipped. The formatted
        // name is then written in its place.
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nAt);
        *pnPosition = std::max(*pnPosition, nAfter);
        const wchar_t* pszTable = pclValues->pszGetRubriqueTable(st.nIndex);
        const wchar_t* pszItem = pclValues->pszGetRubrique(st.nIndex);
        CTString clItem(pszItem);
        // When bFormatItems is set the name goes through the WHERE formatting. Otherwise it
        // becomes "table.item" from the plain formatters, with the dot written only when the
        // formatted table name is not empty.
        if (bFormatItems) {
            _FormatItemNameInWHEREClause(piParser, pszTable, &clItem, pclPending);
        } else {
            CTString clTable, clName;
            _FormatTableName(pszTable, &clTable);
            _FormatItemName(pszItem, &clName);
            clItem.Vide();
            if (clTable.nTaille() > 0) {
                clItem.Add(clTable.pszGet());
                clItem.Add(L'.');
            }
            clItem.Add(clName.pszGet());
        }
        m_clSQL.Add(clItem);
    }
    // The text after the last entry is copied to the end.
    if (bResult) bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nLength);
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

// ---------------------------------------------------------------------------------- host variables

int CNACommand::_bUpdateParameterValue(CNAParameter* pclParameter) {
    // piGetUserBindVariable hands out a reference, which is released after the update.
    INAQueryParametersValue* piValues = m_pclParserInfo != nullptr ? m_pclParserInfo->piGetUserBindVariable() : nullptr;
    if (piValues == nullptr) return 1;
    const int bResult = _bUpdateParameterValue(piValues, pclParameter);
    piValues->nRelease();
    return bResult;
}

int CNACommand::_bUpdateParameterValue(INAQueryParametersValue* piValues, CNAParameter* pclParameter) {
    CNAConvertVariant* pclValue = pclParameter != nullptr ? pclParameter->pclGetValueNoRef() : nullptr;
    if (pclValue == nullptr || piValues == nullptr) return 1;
    // A parameter with a nonzero mode is only marked and keeps its current value.
    if (pclParameter->nGetMode() != 0) {
        // The host fills this one itself (an output): it is only marked as a parameter.
        pclValue->SetParameter(1);
        return 1;
    }
    // Cursor parameters keep their value.
    if (pclParameter->nGetFlags() & CNAParameter::NAPARAM_FLAG_CURSOR) return 1;
    const CAny* pclHost = piValues->pclGetValeur(pclParameter->pszGetName());
    // A missing host value, or one with type code 0, leaves the parameter unchanged and still
    // succeeds.
    if (pclHost == nullptr || pclHost->nGetTypeCode() == 0) return 1;
    const unsigned short nHost = pclHost->nGetTypeCode();
    const unsigned short nOwn = pclValue->pclGetValue()->nGetTypeCode();
    // The parameter's type is changed only when the codes differ and are not both in the same text
    // family. A narrow-text host value put into a parameter of another narrow-text code keeps the
    // parameter's type.
    if (nHost != nOwn && !(_bNarrowText(nHost) && _bNarrowText(nOwn)) && !(_bWideText(nHost) && _bWideText(nOwn)))
        pclValue->vbChangeVQType(nHost, 0);
    // The result of bSetValue is not checked, and the function reports success.
    pclValue->bSetValue(pclHost);
    return 1;
}

int CNACommand::bUpdateParametersValues() {
    // Without parameters or a parser there is nothing to refresh.
    if (nGetParameterNbr() == 0 || m_pclParserInfo == nullptr) return 1;
    INAQueryParametersValue* piValues = m_pclParserInfo->piGetUserBindVariable();
    if (piValues == nullptr) return 1;
    int bResult = 1;
    // Only parameters flagged NAPARAM_FLAG_USER are refreshed. The loop ends at the first failure.
    for (int i = 0; i < nGetParameterNbr() && bResult; i++) {
        CNAParameter* pcl = m_tabParameters[i];
        if (pcl->nGetFlags() & CNAParameter::NAPARAM_FLAG_USER) bResult = _bUpdateParameterValue(piValues, pcl);
    }
    piValues->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- clause positions

int CNACommand::_bGetClausePos(unsigned long* pnStart, unsigned long* pnStop, CSQLParserInfo* pclParser,
                               CNASqlElt::eSQLELT eKind) {
    // Both outputs are zeroed first, so a missing text yields 0 and 0 with a result of 0.
    const wchar_t* pszText = pclParser != nullptr ? pclParser->pszGetRequete() : nullptr;
    *pnStart = *pnStop = 0;
    if (pszText == nullptr) return 0;
    stClausePositions st;
    st.nLength = static_cast<long>(wcslen(pszText));
    // -1 marks a clause as absent for s_GetClausePos.
    st.nFromStart = st.nFromStop = st.nWhereStart = st.nWhereStop = -1;
    st.nGroupByStart = st.nGroupByStop = st.nHavingStart = st.nHavingStop = st.nOrderByStart = -1;

    const int nFrom = pclParser->nGetFichierFromNbr();
    if (nFrom > 0) {
        // FROM starts at the keyword found by searching back from just before the first table.
        // When no keyword is found it starts at the first table itself, and it ends where the last
        // FROM table ends.
        const long nFirst = pclParser->piGetFichierFrom(0)->stGetPosition().nDebut;
        const long nKeyword = s_nGetClauseStart(m_pclConnection, pszText, L"FROM", nFirst - 1);
        st.nFromStart = nKeyword >= 0 ? nKeyword : nFirst;
        st.nFromStop = pclParser->piGetFichierFrom(nFrom - 1)->stGetPosition().nFin;
    }
    // A WHERE start of 0 counts as no WHERE clause. The same rule holds for HAVING and ORDER BY
    // below.
    if (pclParser->nGetDebutWhere() > 0) {
        st.nWhereStart = pclParser->nGetDebutWhere();
        st.nWhereStop = pclParser->nGetFinWhere();
    }
    const int nGroups = pclParser->nGetRubriqueClauseGroupeNbr();
    if (nGroups > 0) {
        const long nFirst = pclParser->piGetRubriqueClauseGroupe(0)->stGetPosition().nDebut;
        // GROUP BY is located like FROM: the "GROUP" keyword before its first item, else the first
        // item, up to the end of its last item.
        const long nKeyword = s_nGetClauseStart(m_pclConnection, pszText, L"GROUP", nFirst - 1);
        st.nGroupByStart = nKeyword >= 0 ? nKeyword : nFirst;
        st.nGroupByStop = pclParser->piGetRubriqueClauseGroupe(nGroups - 1)->stGetPosition().nFin;
    }
    if (pclParser->nGetDebutHaving() > 0) {
        st.nHavingStart = pclParser->nGetDebutHaving();
        st.nHavingStop = pclParser->nGetFinHaving();
    }
    // Only the start of ORDER BY is recorded.
    if (pclParser->nGetDebutOrderBy() > 0) st.nOrderByStart = pclParser->nGetDebutOrderBy();
    // Picks the span of the requested clause out of the collected starts and stops.
    s_GetClausePos(st, eKind, pnStart, pnStop);
    return 1;
}

unsigned long CNACommand::_nGetClauseStart(CSQLParserInfo* pclParser, CNASqlElt::eSQLELT eKind) {
    unsigned long nStart, nStop;
    // The success result is ignored: with no text both values stay 0.
    _bGetClausePos(&nStart, &nStop, pclParser, eKind);
    return nStart;
}

unsigned long CNACommand::_nGetClauseStop(CSQLParserInfo* pclParser, CNASqlElt::eSQLELT eKind) {
    unsigned long nStart, nStop;
    // A missing query text returns 0, as for the start.
    _bGetClausePos(&nStart, &nStop, pclParser, eKind);
    return nStop;
}

// ---------------------------------------------------------------------------------- expressions

stPosition CNACommand::_stGetPositionExpression(IExpOpExpression* piExpression) {
    // A null expression has the empty span {0, 0}.
    if (piExpression == nullptr) return stPosition{0, 0};
    const int eOperator = piExpression->eGetOperateur();
    // Literals and items: their own span.
    if (eOperator == OPEXPRESSION_LITERAL || eOperator == OPEXPRESSION_LITERAL_OTHER || eOperator == OPEXPRESSION_ITEM)
        return piExpression->stGetPositionValeur();
    // Other expressions use their whole span. One with no span falls back to the span of its
    // value.
    const stPosition st = piExpression->stGetPosition();
    return !bNoSpan(st) ? st : piExpression->stGetPositionValeur();
}

// Counts the operands by walking the cursor to the end. The result is 1 only when nArgument is the
// index of the last one. Three operands with nArgument 2 give 1, and a function with no operands
// gives 0.
int CNACommand::_bLastOperande(IExpOpExpression* piFunction, unsigned nArgument) {
    if (piFunction == nullptr) return 0;
    int nCursor = 0;
    unsigned n = 0;
    while (piFunction->piGetOperandeSuivant(&nCursor) != nullptr) n++;
    return n > 0 && nArgument == n - 1 ? 1 : 0;
}

eNA_ITEMTYPE CNACommand::_eTypeParameter(CNASqlElt::eSQLELT eKind, IExpOpExpression* piFunction, unsigned nArgument,
                                         eNA_ITEMTYPE eType, INAItemDescription** ppiItem) {
    // The item's type is NA_IT_EMPTY when there is no item.
    INAItemDescription* piItem = ppiItem != nullptr ? *ppiItem : nullptr;
    const int eOperator = piFunction != nullptr ? piFunction->eGetOperateur() : OPEXPRESSION_NONE;
    bool bRelease = false;
    const eNA_ITEMTYPE eResult =
        _eTypeParameterByCode(eKind, eOperator, nArgument, _bLastOperande(piFunction, nArgument) != 0, eType,
                              piItem != nullptr ? piItem->eNAGetItemType() : NA_IT_EMPTY, piItem != nullptr, &bRelease);
    // When the typing says so, the item is released and the caller's pointer is set to null, so
    // the caller must not use the old pointer.
    if (bRelease && piItem != nullptr) {
        piItem->nExternalRelease();
        *ppiItem = nullptr;
    }
    return eResult;
}

void CNACommand::_TypeRetour(CNASqlElt::eSQLELT, IExpOpExpression* piFunction, INAItemDescription** ppiItem) {
    if (ppiItem == nullptr || *ppiItem == nullptr || piFunction == nullptr) return;
    // The item is kept only when the function's return type still needs it. Otherwise it is
    // released and the caller's pointer is nulled.
    if (s_bTypeRetourKeepsItem(piFunction->eGetOperateur(), (*ppiItem)->eNAGetItemType())) return;
    (*ppiItem)->nExternalRelease();
    *ppiItem = nullptr;
}

void CNACommand::_FormatExpressionOperator(CSQLParserInfo*, IExpOpExpression*, IExpOpExpression* piFunction,
                                           CNASqlElt::eSQLELT, CTString* pclName) {
    if (piFunction == nullptr || pclName == nullptr) return;
    // The name is replaced only when this server kind has a name for the operator. Otherwise
    // pclName stays as it was.
    const wchar_t* psz = s_pszGetFunctionName(NA_nGetServerKind(m_pclConnection), piFunction->eGetOperateur());
    if (psz != nullptr) pclName->Set(psz);
}

// ---------------------------------------------------------------------------------- names

IInfoRubrique* CNACommand::_piGetInfoRubriqueFromAlias(ISQLParserInformation* piParser, const wchar_t* pszTable,
                                                       const wchar_t* pszAlias) {
    return CSQLParserInfo::g_piGetInfoRubriqueFromAlias(piParser, pszTable, pszAlias);
}

INAItemDescription* CNACommand::_pclGetOriginalItemDesc(CSQLParserInfo* pclParser, const wchar_t* pszAlias,
                                                        const wchar_t* pszItem) {
    // An item is returned only when pszAlias is a table alias whose source is known. The source
    // reference taken by bIsTableAlias is always released.
    if (pclParser == nullptr || _bEmpty(pszAlias)) return nullptr;
    INADataSourceDescription* piSource = nullptr;
    const int bAlias = pclParser->bIsTableAlias(pszAlias, &piSource);
    INAItemDescription* piItem = bAlias && piSource != nullptr ? piSource->piNAGetItem(pszItem) : nullptr;
    if (piSource != nullptr) piSource->nExternalRelease();
    return piItem;
}

// Does nothing without a parser or with an empty table name.
void CNACommand::_GetOriginalTableNameAndItemName(CSQLParserInfo* pclParser, CTString* pclTable, CTString* pclItem) {
    if (pclParser == nullptr || pclTable == nullptr || pclTable->nTaille() == 0) return;
    INADataSourceDescription* piSource = nullptr;
    // A table that is not an alias is replaced by its physical name, else by the source's name. An
    // alias keeps its text, though its items are still renamed below.
    if (!pclParser->bIsTableAlias(pclTable->pszGet(), &piSource)) {
        const wchar_t* pszPhysical = pclParser->pszGetPhysicalName(pclTable->pszGet());
        if (pszPhysical != nullptr)
            pclTable->Set(pszPhysical);
        else if (piSource != nullptr)
            pclTable->Set(_pszSourceName(piSource));
    }
    // The item takes the name its source's description gives, when the source and a non-empty item
    // are known.
    if (piSource != nullptr && pclItem != nullptr && pclItem->nTaille() > 0) {
        INAItemDescription* piItem = piSource->piNAGetItem(pclItem->pszGet());
        if (piItem != nullptr) {
            pclItem->Set(piItem->pszGetName());
            piItem->nExternalRelease();
        }
    }
    if (piSource != nullptr) piSource->nExternalRelease();
}

void CNACommand::_GetFormatedOriginalTableNameAndItemName(CSQLParserInfo* pclParser, CTString* pclTable,
                                                          CTString* pclItem) {
    // pclTable must not be null: it is read below without a check.
    _GetOriginalTableNameAndItemName(pclParser, pclTable, pclItem);
    CTString cl;
    _FormatTableName(pclTable->pszGet(), &cl);
    // Transfert moves the formatted name into pclTable, and the buffer is reused for the item.
    pclTable->Transfert(cl);
    if (pclItem != nullptr && pclItem->nTaille() > 0) {
        _FormatItemName(pclItem->pszGet(), &cl);
        pclItem->Transfert(cl);
    }
}

// Table "T" and item "C" give the formatted T, a dot, then the formatted C. A null or empty table
// gives the item alone.
void CNACommand::_FormatTableAndItemName(const wchar_t* pszTable, const wchar_t* pszItem, CTString* pclOut) {
    CTString clItem;
    _FormatItemName(pszItem, &clItem);
    pclOut->Vide();
    if (!_bEmpty(pszTable)) {
        _FormatTableName(pszTable, pclOut);
        pclOut->Add(L'.');
    }
    pclOut->Add(clItem.pszGet());
}

int CNACommand::_bFormatAndConvertItemInClause(CTStringConcatAW* pclOut, CNASqlElt::eSQLELT, const wchar_t* pszTable,
                                               const wchar_t* pszItem, INAItemDescription* piItem) {
    CTString clName;
    _FormatTableAndItemName(pszTable, pszItem, &clName);
    // Without a connection the name is written without conversion.
    if (m_pclConnection == nullptr) {
        pclOut->Add(clName);
        return pclOut->bIsInError() ? 0 : 1;
    }
    // The connection writes the converted expression into a buffer in its code page. A buffer left
    // in error raises an out-of-memory error at site 9.
    CTStringConcatAW clConverted(CTStringConcatAW::s_nCodePageWide, NA_nGetCodePage(m_pclConnection), 1024);
    m_pclConnection->bConvertExpressionToString(m_pclError, &clConverted, clName.pszGet(), piItem, nullptr);
    if (clConverted.bIsInError()) {
        _RaiseNoMemory(9);
        return 0;
    }
    pclOut->Add(clConverted.pszGetW(), static_cast<long>(clConverted.nGetLongueurW()));
    return pclOut->bIsInError() ? 0 : 1;
}

int CNACommand::FormatExpressionItemName(CNASqlElt::eSQLELT eKind, eOPEXPRESSION eOperator, INAItemDescription* piItem,
                                         const wchar_t* pszTable, const wchar_t* pszItem, CTString* pclOut) {
    // Without an item description the format is 0.
    const int eFormat =
        piItem != nullptr ? eGetFormatExpressionColonne(eKind, piItem->eNAGetItemType(), eOperator, nullptr) : 0;
    // Only format 2 goes through the connection's conversion. Every other format writes the plain
    // "table.item" name.
    if (eFormat != 2) {
        _FormatTableAndItemName(pszTable, pszItem, pclOut);
        return 1;
    }
    CTStringConcatAW cl(CTStringConcatAW::s_nCodePageWide, NA_nGetCodePage(m_pclConnection), 1024);
    if (!_bFormatAndConvertItemInClause(&cl, eKind, pszTable, pszItem, piItem)) return 0;
    pclOut->Set(cl.pszGetW());
    return 1;
}

void CNACommand::_FormatExpressionItemName(CSQLParserInfo* pclParser, CNASqlElt::eSQLELT eKind, const wchar_t* pszTable,
                                           CTString* pclItem, CNAParameter* pclParameter) {
    if (pclItem == nullptr) return;
    // The description is looked up by the item's name and pszTable. An exception from the parser
    // leaves it null.
    ISQLParserInformation* piParser = pclParser != nullptr ? pclParser->piGetParserNoRef() : nullptr;
    INAItemDescription* piItem = nullptr;
    if (piParser != nullptr) {
        try {
            piItem = piParser->piGetItemDescription(pclItem->pszGet(), pszTable);
        } catch (...) {
            piItem = nullptr;
        }
    }
    const eOPEXPRESSION eOperator =
        pclParameter != nullptr ? static_cast<eOPEXPRESSION>(pclParameter->eGetOperator()) : OPEXPRESSION_NONE;
    // A copy is taken because pclItem is both the source of the name and the output.
    CTString clItem(pclItem->pszGet());
    FormatExpressionItemName(eKind, eOperator, piItem, pszTable, clItem.pszGet(), pclItem);
    if (piItem != nullptr) piItem->nExternalRelease();
}

void CNACommand::_FormatItemNameInWHEREClause(ISQLParserInformation*, INAItemDescription* piItem,
                                              const wchar_t* pszTable, CTString* pclItem, CNAParameter* pclParameter) {
    if (pclItem == nullptr) return;
    const eOPEXPRESSION eOperator =
        pclParameter != nullptr ? static_cast<eOPEXPRESSION>(pclParameter->eGetOperator()) : OPEXPRESSION_NONE;
    CTString clItem(pclItem->pszGet());
    // The same formatting as above, with the clause fixed to WHERE and the description already
    // known.
    FormatExpressionItemName(CNASqlElt::SQLELT_WHERE, eOperator, piItem, pszTable, clItem.pszGet(), pclItem);
}

void CNACommand::_FormatItemNameInWHEREClause(ISQLParserInformation* piParser, const wchar_t* pszTable,
                                              CTString* pclItem, CNAParameter* pclParameter) {
    if (pclItem == nullptr) return;
    // Names start as the host gave them.
    CTString clTable(pszTable), clItem(pclItem->pszGet());
    IInfoRubrique* piOut = _piGetInfoRubriqueFromAlias(piParser, pszTable, pclItem->pszGet());
    // An alias that stands for a non-computed column is replaced by that column's table and source
    // name.
    if (piOut != nullptr && !piOut->bCalcule()) {
        clTable.Set(piOut->pszGetNomTable());
        clItem.Set(piOut->pszGetNomSource());
    }
    INAItemDescription* piItem = nullptr;
    INADataSourceDescription* piSource = nullptr;
    if (piParser != nullptr) {
        try {
            // The data source is looked up only when the item has a description and a table name
            // is known.
            piItem = piParser->piGetItemDescription(clItem.pszGet(), clTable.pszGet());
            if (piItem != nullptr && clTable.nTaille() > 0)
                piSource = piParser->piGetDataSourceDescription(clTable.pszGet());
        } catch (...) {
            // A throw from the data source lookup leaves piItem as it was. A throw from the item
            // lookup leaves both null.
            piSource = nullptr;
        }
    }
    // Without a description of the pair the name is written as the host gave it: leaving it out
    // would cut the query short.
    if (piSource != nullptr) clTable.Set(_pszSourceName(piSource));
    pclItem->Set(clItem.pszGet());
    // The released references are held until the formatting is done, since it reads piItem.
    _FormatItemNameInWHEREClause(piParser, piItem, clTable.pszGet(), pclItem, pclParameter);
    if (piSource != nullptr) piSource->nExternalRelease();
    if (piItem != nullptr) piItem->nExternalRelease();
}

void CNACommand::_FormatRubriqueAlias(CSQLParserInfo* pclParser, IInfoRubrique* piItem, CTString* pclOut,
                                      int bWithTable) {
    if (piItem == nullptr || pclOut == nullptr) return;
    // A computed item is written by its own name, and any other item by its source name.
    CTString clTable, clItem(piItem->bCalcule() ? piItem->pszGetNom() : piItem->pszGetNomSource());
    // The table is added only for a non-computed item and when bWithTable is set. It is mapped to
    // the table's server name first.
    if (bWithTable && !piItem->bCalcule()) {
        clTable.Set(piItem->pszGetNomTable());
        _GetOriginalTableNameAndItemName(pclParser, &clTable, nullptr);
    }
    _FormatTableAndItemName(clTable.pszGet(), clItem.pszGet(), pclOut);
}

// ---------------------------------------------------------------------------------- FROM tables

void CNACommand::_FormatTableClauseFROM(CSQLParserInfo* pclParser, INADataSourceDescription* piSource,
                                        IInfoFrom* piFrom, CTString* pclOut) {
    if (pclOut == nullptr) return;
    // The physical name of the FROM entry is preferred, then the source's name, then an empty
    // name.
    const wchar_t* pszName =
        pclParser != nullptr && piFrom != nullptr ? pclParser->pszGetPhysicalName(piFrom->pszGetNom()) : nullptr;
    // The shared buffer of physical names is copied before the name is formatted.
    CTString clName(pszName != nullptr ? pszName : piSource != nullptr ? _pszSourceName(piSource) : L"");
    _FormatTableName(clName.pszGet(), pclOut);
}

void CNACommand::_FormatTableAliasClauseFROM(CSQLParserInfo*, IInfoFrom* piFrom, CTString* pclOut) {
    if (pclOut == nullptr) return;
    pclOut->Vide();
    // The output is emptied, so an entry without an alias yields an empty alias.
    if (piFrom != nullptr && !_bEmpty(piFrom->pszGetAlias())) _FormatTableName(piFrom->pszGetAlias(), pclOut);
}

int CNACommand::_bAddFromClause(const CNASqlElt* pclElement, unsigned long* pnPosition, const wchar_t* pszText,
                                CSQLParserInfo* pclParser) {
    // Finds the FROM entry whose span matches the element exactly. The enumeration restarts with 1
    // and continues with 0.
    if (_bEmpty(pszText) || pclElement == nullptr || pclParser == nullptr) return 1;
    ISQLParserInformation* piParser = pclParser->piGetParserNoRef();
    for (IInfoFrom* piFrom = pclParser->piEnumFichierFrom(1); piFrom != nullptr;
         piFrom = pclParser->piEnumFichierFrom(0)) {
        const stPosition st = piFrom->stGetPosition();
        if (st.nDebut != pclElement->llGetStart() || st.nFin != pclElement->llGetEnd()) continue;
        INADataSourceDescription* piSource = nullptr;
        try {
            piSource = piParser != nullptr ? piParser->piGetDataSourceDescriptionFrom(piFrom) : nullptr;
        } catch (...) {
            piSource = nullptr;
        }
        // An entry without a data source description is skipped, and the search goes on.
        if (piSource == nullptr) continue;

        // The text up to the table is copied and the table's span is skipped. Its end is
        // inclusive, hence nFin + 1.
        int bResult = _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
        *pnPosition = static_cast<unsigned long>(st.nFin) + 1;
        CTString cl;
        _FormatTableClauseFROM(pclParser, piSource, piFrom, &cl);
        m_clSQL.Add(cl);

        const stPosition stAlias = piFrom->stGetPositionAlias();
        // An alias is handled only when it has a span and lies after the table.
        if (!bNoSpan(stAlias) && stAlias.nDebut > st.nFin) {
            CTString clAlias;
            _FormatTableAliasClauseFROM(pclParser, piFrom, &clAlias);
            if (clAlias.nTaille() > 0) {
                // For servers other than kind 1, the text between the table and the alias is kept
                // and the alias is replaced by its formatted form.
                if (NA_nGetServerKind(m_pclConnection) != 1) {
                    bResult &= _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(stAlias.nDebut));
                    *pnPosition = static_cast<unsigned long>(stAlias.nFin) + 1;
                    m_clSQL.Add(clAlias);
                } else if (clAlias == cl && clAlias.nPos(L'.') >= 0) {
                    // An alias that repeats a qualified table name is dropped.
                    *pnPosition = static_cast<unsigned long>(stAlias.nFin) + 1;
                } else {
                    // The keyword AS goes: the text between the table and "AS" stays.
                    unsigned long nEnd = static_cast<unsigned long>(stAlias.nDebut);
                    while (nEnd > *pnPosition && s_bEspaceSQL(pszText[nEnd - 1])) nEnd--;
                    // "AS" is removed only as a whole word, at the cursor or after a separator.
                    // Example: for "T  AS  a", the spaces before "a" are passed over, then "AS" is
                    // dropped. The remaining "  " is copied, then " a".
                    if (nEnd >= *pnPosition + 2 && wcsncasecmp(pszText + nEnd - 2, L"AS", 2) == 0 &&
                        (nEnd - 2 == *pnPosition || s_bSeparateur(pszText[nEnd - 3])))
                        nEnd -= 2;
                    bResult &= _bCopyText(&m_clSQL, pszText, pnPosition, nEnd);
                    *pnPosition = static_cast<unsigned long>(stAlias.nFin) + 1;
                    m_clSQL.AddStrCte(L" ", 1);
                    m_clSQL.Add(clAlias);
                }
            }
        }
        // A record lock is added only for a SELECT, except for server kind 8 at major version 10
        // or later.
        if (pclParser->nGetQueryKind() == CSQLParserInfo::QUERYKIND_SELECT && bResult &&
            !(NA_nGetServerKind(m_pclConnection) == 8 && m_pclConnection->nGetServerMajorVersion() >= 10))
            bResult = bAddRecordLock();
        // Only the first matching entry is written: the function returns here.
        piSource->nExternalRelease();
        return bResult && !m_clSQL.bIsInError() ? 1 : 0;
    }
    // No matching entry leaves the text and the cursor untouched and succeeds.
    return 1;
}
