// CNAExpression: building nodes, copies, the walk that writes a tree and folds its constant parts,
// the turning of equalities into comparisons, and the NULL state of each node.
#include "native/sql/NAExpression.h"

#include <new>

#include "core/RefArray.h"
#include "core/TTableauPtr.h"
#include "core/XYString.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/ColumnNullValueExcluded.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NARecord.h"
#include "native/model/NAServerTypes.h"
#include "native/sql/NACommand.h"
#include "native/sql/NARecherche.h"
#include "native/sql/ParsedQueryServices.h"
#include "native/sql/SQLParserInfo.h"
#include "variant/Any.h"

namespace {

// The text item types.
bool _bTextItem(eNA_ITEMTYPE e) {
    return e == NA_IT_TEXTE || e == NA_IT_MEMOTEXTE || e == NA_IT_CHAR || e == NA_IT_UNICODE || e == NA_IT_MEMOUNICODE;
}

// A place in the command's text: its length and its parameter count.
struct stMark {
    unsigned long nLength;
    int nParameters;
};

stMark _stMark(CNACommand* pclCommand) {
    return {pclCommand->nGetLength(), pclCommand->nGetParameterNbr()};
}

// Back to the mark: the text cut there, and the parameters placed in the cut text dropped, from
// the command and from the search. A parameter placed exactly at the mark stands at the end of
// the text kept (the last value written before the mark) and stays.
void _Truncate(CNACommand* pclCommand, CNARecherche* pclSearch, const stMark& st) {
    const int nBefore = pclCommand->nGetParameterNbr();
    CRefArray<CNAParameter> tabKept(4, 30);
    for (int i = 0; i < nBefore; i++) {
        CNAParameter* pcl = pclCommand->pclGetParameterNoRef(static_cast<unsigned>(i));
        if (pcl->nGetPosition() == st.nLength) tabKept.Ajoute(pcl);
    }
    pclCommand->Tronque(st.nLength);
    for (int i = 0; i < tabKept.nGetNbElement(); i++) pclCommand->bAddParameter(tabKept[i]);
    if (nBefore > st.nParameters && pclSearch != nullptr) pclSearch->_RemoveParameterByPos(st.nLength);
}

}  // namespace

// ---------------------------------------------------------------------------------- life

CNAExpression::CNAExpression(CNAError* pclError) : m_pclError(pclError) {
    if (m_pclError != nullptr) m_pclError->AddRef();
}

CNAExpression::~CNAExpression() {
    _ReleaseAll();
    delete m_pclNullState;
    if (m_pclError != nullptr) m_pclError->nRelease();
}

void CNAExpression::_ReleaseAll() {
    if (m_pclLeft != nullptr) m_pclLeft->nRelease();
    if (m_pclRight != nullptr) m_pclRight->nRelease();
    if (m_pclColumn != nullptr) m_pclColumn->nRelease();
    if (m_pclValue != nullptr) m_pclValue->nRelease();
    if (m_pclSource != nullptr) m_pclSource->nRelease();
    m_pclLeft = m_pclRight = nullptr;
    m_pclColumn = nullptr;
    m_pclValue = nullptr;
    m_pclSource = nullptr;
}

CNAExpression* CNAExpression::pclAllocExpression() {
    return new (std::nothrow) CNAExpression(m_pclError);
}

void CNAExpression::InitExpression(eNAOperator eOp, CNAExpression* pclLeft, CNAExpression* pclRight, unsigned nFlags) {
    // Held first: either may already be an operand of this node.
    if (pclLeft != nullptr) pclLeft->AddRef();
    if (pclRight != nullptr) pclRight->AddRef();
    _ReleaseAll();
    m_eOperator = eOp;
    m_pclLeft = pclLeft;
    m_pclRight = pclRight;
    _SetFlag(nFlags);
}

void CNAExpression::InitExpression(eNAOperator eOp, CNAColumn* pclColumn, CNAConvertVariant* pclValue,
                                   unsigned nFlags) {
    if (pclColumn != nullptr) pclColumn->AddRef();
    if (pclValue != nullptr) pclValue->AddRef();
    _ReleaseAll();
    m_eOperator = eOp;
    m_pclColumn = pclColumn;
    m_pclValue = pclValue;
    _SetFlag(nFlags);
    m_pclSource = pclColumn != nullptr ? pclColumn->pclGetSourceQueryNoRef() : nullptr;
    if (m_pclSource != nullptr) m_pclSource->AddRef();
}

void CNAExpression::InitExpression(ISQLParserInformation* piCondition, unsigned nFlags) {
    _ReleaseAll();
    m_eOperator = NAOP_SQL;
    m_pclSource = NA_pclNewSQLParserInfo(m_pclError, piCondition);
    _SetFlag(nFlags);
}

CNAExpression* CNAExpression::pclAllocExpression(eNAOperator eOp, CNAExpression* pclLeft, CNAExpression* pclRight,
                                                 unsigned nFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl != nullptr) pcl->InitExpression(eOp, pclLeft, pclRight, nFlags);
    return pcl;
}

CNAExpression* CNAExpression::pclAllocExpression(eNAOperator eOp, CNAColumn* pclColumn, CNAConvertVariant* pclValue,
                                                 unsigned nFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl != nullptr) pcl->InitExpression(eOp, pclColumn, pclValue, nFlags);
    return pcl;
}

CNAExpression* CNAExpression::pclAllocExpression(ISQLParserInformation* piCondition, unsigned nFlags) {
    CNAExpression* pcl = pclAllocExpression();
    if (pcl != nullptr) pcl->InitExpression(piCondition, nFlags);
    return pcl;
}

CNAExpression* CNAExpression::pclAddOperation(eNAOperator eOp, CNAExpression* pclRight) {
    return pclAllocExpression(eOp, this, pclRight, m_dwFlags);
}

void CNAExpression::_SetFlag(unsigned nFlags) {
    m_dwFlags = nFlags;
    if (m_pclColumn == nullptr || !_bTextItem(m_pclColumn->eNAGetItemType())) return;
    if ((nFlags & NAEXP_GENERIC) == 0 || (nFlags & NAEXP_COMPOSEDKEY) == 0) return;
    // A component of a composite key is searched by prefix only with a prefix to search.
    bool bPrefix = false;
    if (m_pclValue != nullptr && !m_pclValue->bIsNull()) {
        CAny clValue;
        m_pclValue->bGetValue(&clValue);
        CXYString<wchar_t> clText;
        bPrefix = clValue.__nFillString(clText, nullptr) <= VQERR_DERNIER_SUCCES_HOTE && clText.nGetLongueur() > 0;
    }
    if (!bPrefix) m_dwFlags &= ~NAEXP_GENERIC;
}

CNAExpression* CNAExpression::pclClone() {
    return pclCloneValuesOnly(nullptr);
}

CNAExpression* CNAExpression::pclCloneValuesOnly(const CNAColumn* pclColumn) {
    if (bIsLeaf())
        return pclAllocExpression(
            m_eOperator, m_pclColumn, m_pclValue,
            m_dwFlags | (pclColumn != nullptr && m_pclColumn == pclColumn ? NAEXP_VALUES_ONLY : 0));
    CNAExpression* pclLeft = m_pclLeft != nullptr ? m_pclLeft->pclCloneValuesOnly(pclColumn) : nullptr;
    CNAExpression* pclRight = m_pclRight != nullptr ? m_pclRight->pclCloneValuesOnly(pclColumn) : nullptr;
    if (pclLeft != nullptr) pclLeft->AddRef();
    if (pclRight != nullptr) pclRight->AddRef();
    CNAExpression* pcl = nullptr;
    // A copy that lost an operand would write another condition.
    if ((m_pclLeft == nullptr || pclLeft != nullptr) && (m_pclRight == nullptr || pclRight != nullptr))
        pcl = pclAllocExpression(m_eOperator, pclLeft, pclRight, m_dwFlags);
    if (pclLeft != nullptr) pclLeft->nRelease();
    if (pclRight != nullptr) pclRight->nRelease();
    if (pcl != nullptr && m_pclSource != nullptr) {
        m_pclSource->AddRef();
        pcl->m_pclSource = m_pclSource;
    }
    return pcl;
}

void CNAExpression::Insert(CNAExpression* pclOld, CNAExpression* pclNew) {
    CNAExpression** ppcl = m_pclLeft == pclOld ? &m_pclLeft : m_pclRight == pclOld ? &m_pclRight : nullptr;
    if (ppcl == nullptr) return;
    if (pclNew != nullptr) pclNew->AddRef();
    *ppcl = pclNew;
    if (pclOld != nullptr) pclOld->nRelease();
}

void CNAExpression::ReplaceValue(CNAConvertVariant* pclValue) {
    if (pclValue != nullptr) pclValue->AddRef();
    if (m_pclValue != nullptr) m_pclValue->nRelease();
    m_pclValue = pclValue;
}

// ---------------------------------------------------------------------------------- NULL state

CColumnNullValueExcluded* CNAExpression::_pclNullState() {
    if (m_pclNullState == nullptr) m_pclNullState = new (std::nothrow) CColumnNullValueExcluded();
    return m_pclNullState;
}

void CNAExpression::_ResetNullState() {
    if (m_pclNullState != nullptr) m_pclNullState->Reset();
}

int CNAExpression::_bRecordNullState(int bNullPasses) {
    CColumnNullValueExcluded* pcl = _pclNullState();
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        return 0;
    }
    // A column the record had no room for counts as letting NULL through: the record only ever
    // makes an ORDER BY stop early, so one that knows less orders by more columns.
    pcl->bCombineColumnValuesNullSelected(NAOP_AND, m_pclColumn, bNullPasses);
    return 1;
}

int CNAExpression::_bCopyNullState(const CNAExpression* pclFrom, int bInvert) {
    if (pclFrom == nullptr || pclFrom->m_pclNullState == nullptr) return 1;
    CColumnNullValueExcluded* pcl = _pclNullState();
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        return 0;
    }
    pcl->bCopyColumnValuesNullSelected(pclFrom->m_pclNullState, bInvert);
    return 1;
}

void CNAExpression::_CollectColumns(CTTableauPtr<CNAColumn>* pclColumns) const {
    if (m_pclColumn != nullptr) {
        bool bListed = false;
        for (int i = 0; i < pclColumns->nGetNbElement() && !bListed; i++) bListed = (*pclColumns)[i] == m_pclColumn;
        if (!bListed) pclColumns->Ajoute(m_pclColumn);
    }
    if (m_pclLeft != nullptr) m_pclLeft->_CollectColumns(pclColumns);
    if (m_pclRight != nullptr) m_pclRight->_CollectColumns(pclColumns);
}

int CNAExpression::_bCombineNullStates() {
    const CColumnNullValueExcluded* pclLeft = m_pclLeft->m_pclNullState;
    const CColumnNullValueExcluded* pclRight = m_pclRight->m_pclNullState;
    if (pclLeft == nullptr && pclRight == nullptr) return 1;
    CColumnNullValueExcluded* pcl = _pclNullState();
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
        return 0;
    }
    if (m_eOperator == NAOP_AND) {
        pcl->bCopyColumnValuesNullSelected(pclLeft, 0);
        pcl->bCombineColumnValuesNullSelected(NAOP_AND, pclRight);
        return 1;
    }
    // Under OR a NULL row passes when either side lets it pass; a column only one side names
    // passes through the other side, which does not test it.
    CTTableauPtr<CNAColumn> tabColumns(10, 30);
    _CollectColumns(&tabColumns);
    for (int i = 0; i < tabColumns.nGetNbElement(); i++) {
        CNAColumn* pclColumn = tabColumns[i];
        const bool bLeft = pclLeft == nullptr || pclLeft->bColumnValuesNullSelected(pclColumn);
        const bool bRight = pclRight == nullptr || pclRight->bColumnValuesNullSelected(pclColumn);
        if (!bLeft && !bRight) pcl->bCombineColumnValuesNullSelected(NAOP_AND, pclColumn, 0);
    }
    return 1;
}

int CNAExpression::bColumnValuesNullSelected(const CNAColumn* pclColumn) {
    if (m_pclNullState != nullptr) return m_pclNullState->bColumnValuesNullSelected(pclColumn) ? 1 : 0;
    if (m_pclColumn != pclColumn || (m_dwFlags & NAEXP_COMPOSEDKEY) != 0) return 1;
    if (m_eOperator != NAOP_EQUAL && m_eOperator != NAOP_GREATER && m_eOperator != NAOP_LESS &&
        m_eOperator != NAOP_DIFFERENT)
        return 1;
    const bool bNull = m_pclColumn->bNullOrEquivalent(m_pclValue);
    switch (m_eOperator) {
        case NAOP_EQUAL:
            return bNull;
        case NAOP_DIFFERENT:
            return !bNull;
        case NAOP_GREATER:
            return _bNullSortsFirst() ? bNull : !bNull;
        default:  // NAOP_LESS
            return _bNullSortsFirst() ? !bNull : bNull;
    }
}

// ---------------------------------------------------------------------------------- writing

int CNAExpression::bGetSQL(CNACommand* pclCommand, eNAOperator eParent, CNARecherche* pclSearch, int* pbConstant,
                           CNARecord* pclRecord) {
    int bConstantLocal = 0;
    if (pbConstant == nullptr) pbConstant = &bConstantLocal;
    *pbConstant = 0;
    _ResetNullState();
    if (m_eOperator == NAOP_EMPTY) return 1;
    if (m_pclColumn != nullptr) {
        const eNA_ITEMTYPE eType = m_pclColumn->eNAGetItemType();
        if (eType == NA_IT_BOOLEEN)
            _ProcessBoolean();
        else if (_bTextItem(eType))
            _ProcessString();
    }

    // A constant operand decides the node or drops out of it before anything is written.
    if ((m_eOperator == NAOP_AND || m_eOperator == NAOP_OR) && m_pclLeft != nullptr && m_pclRight != nullptr) {
        const eNAOperator eNeutral = m_eOperator == NAOP_AND ? NAOP_TRUE : NAOP_FALSE;
        const eNAOperator eAbsorbing = m_eOperator == NAOP_AND ? NAOP_FALSE : NAOP_TRUE;
        if (m_pclLeft->m_eOperator == eAbsorbing || m_pclRight->m_eOperator == eAbsorbing) {
            m_eOperator = eAbsorbing;
            *pbConstant = 1;
            return 1;
        }
        if (m_pclLeft->m_eOperator == eNeutral)
            return m_pclRight->bGetSQL(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
        if (m_pclRight->m_eOperator == eNeutral)
            return m_pclLeft->bGetSQL(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
    }
    // The negation of a constant is the other constant: a parent folds it like any other.
    if (m_eOperator == NAOP_NOT && m_pclLeft != nullptr &&
        (m_pclLeft->m_eOperator == NAOP_TRUE || m_pclLeft->m_eOperator == NAOP_FALSE)) {
        m_eOperator = m_pclLeft->m_eOperator == NAOP_TRUE ? NAOP_FALSE : NAOP_TRUE;
        *pbConstant = 1;
        return 1;
    }

    if (m_eOperator == NAOP_SQL) return _bGetSQLFromSQL(pclCommand, pclSearch, pclRecord);
    if (m_eOperator != NAOP_AND && m_eOperator != NAOP_OR && m_eOperator != NAOP_NOT)
        return _bGetSQLFromValue(pclCommand, pclSearch, pbConstant);
    if (m_eOperator == NAOP_OR) {
        int bHandled = 0;
        const int bResult = _bGetSQLLexicographic(pclCommand, eParent, pclSearch, pbConstant, pclRecord, &bHandled);
        if (bHandled) return bResult;
    }
    return _bGetSQLLogical(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
}

int CNAExpression::_bGetSQLLogical(CNACommand* pclCommand, eNAOperator eParent, CNARecherche* pclSearch,
                                   int* pbConstant, CNARecord* pclRecord) {
    const stMark stFirst = _stMark(pclCommand);
    int bResult = 1;
    if (m_eOperator == NAOP_NOT) {
        if (m_pclLeft == nullptr) return 1;
        bResult = pclCommand->bComplete(L" NOT ") && pclCommand->bComplete(L"(");
        int bOperandConstant = 0;
        pclCommand->EnterAlternative(true);
        if (bResult) bResult = m_pclLeft->bGetSQL(pclCommand, NAOP_NOT, pclSearch, &bOperandConstant, pclRecord);
        pclCommand->EnterAlternative(false);
        if (bOperandConstant) {
            m_eOperator = m_pclLeft->m_eOperator == NAOP_TRUE ? NAOP_FALSE : NAOP_TRUE;
            *pbConstant = 1;
        } else {
            if (bResult) bResult = pclCommand->bComplete(L")");
            if (bResult) bResult = _bCopyNullState(m_pclLeft, 1);
        }
    } else {
        const bool bParenthesis = eParent == NAOP_AND || eParent == NAOP_NOT;
        if (bParenthesis) bResult = pclCommand->bComplete(L"(");
        int bLeftConstant = 0, bRightConstant = 0;
        // The rows a restriction keeps are the browse's own: none of them is left for a later block.
        const bool bRestriction = m_eOperator == NAOP_AND && (m_dwFlags & NAEXP_RESTRICTION) != 0;
        // An operand of an OR holds for some of its rows only.
        const bool bAlternative = m_eOperator == NAOP_OR;
        auto bRight = [&](eNAOperator eRightParent, bool bOperandOfOr) {
            if (bRestriction) pclCommand->SuspendGroupSplit(true);
            if (bOperandOfOr) pclCommand->EnterAlternative(true);
            const int b = m_pclRight->bGetSQL(pclCommand, eRightParent, pclSearch, &bRightConstant, pclRecord);
            if (bOperandOfOr) pclCommand->EnterAlternative(false);
            if (bRestriction) pclCommand->SuspendGroupSplit(false);
            return b;
        };
        if (bAlternative) pclCommand->EnterAlternative(true);
        // The rows the left part reads are those of the restriction's value: told to the part, which
        // may keep to them.
        const bool bHolds = bRestriction && m_pclLeft != nullptr && m_pclRight != nullptr && m_pclRight->bIsLeaf() &&
                            m_pclRight->m_eOperator == NAOP_EQUAL && !m_pclRight->bIsGenerique() &&
                            m_pclRight->m_pclValue != nullptr && !m_pclRight->m_pclValue->bIsNull();
        const auto stHeldBefore = bHolds ? pclCommand->stSwapValueHeld(m_pclLeft, m_pclRight)
                                         : std::pair<const CNAExpression*, const CNAExpression*>{};
        if (bResult && m_pclLeft != nullptr)
            bResult = m_pclLeft->bGetSQL(pclCommand, m_eOperator, pclSearch, &bLeftConstant, pclRecord);
        if (bHolds) pclCommand->stSwapValueHeld(stHeldBefore.first, stHeldBefore.second);
        if (bAlternative) pclCommand->EnterAlternative(false);
        stMark stSecond = _stMark(pclCommand);
        if (!bLeftConstant) {
            if (bResult) bResult = pclCommand->bComplete(s_pszDumpOp(m_eOperator));
            if (bResult && m_pclRight != nullptr) bResult = bRight(m_eOperator, bAlternative);
        } else {
            _Truncate(pclCommand, pclSearch, stFirst);
            const eNAOperator eLeft = m_pclLeft->m_eOperator;
            if ((m_eOperator == NAOP_AND && eLeft == NAOP_FALSE) || (m_eOperator == NAOP_OR && eLeft == NAOP_TRUE)) {
                m_eOperator = eLeft;
                *pbConstant = 1;
            } else if (bResult && m_pclRight != nullptr) {
                stSecond = stFirst;
                // The left operand dropped out: the right one stands for the node.
                bResult = bRight(eParent, false);
            }
        }
        if (bRightConstant && !*pbConstant) {
            const eNAOperator eRight = m_pclRight->m_eOperator;
            if (bLeftConstant) {
                m_eOperator = eRight;
                *pbConstant = 1;
            } else if ((m_eOperator == NAOP_AND && eRight == NAOP_FALSE) ||
                       (m_eOperator == NAOP_OR && eRight == NAOP_TRUE)) {
                m_eOperator = eRight;
                *pbConstant = 1;
            }
            _Truncate(pclCommand, pclSearch, bLeftConstant ? stFirst : stSecond);
        }
        if (!*pbConstant && bResult) {
            if (!bLeftConstant && !bRightConstant)
                bResult = _bCombineNullStates();
            else
                bResult = _bCopyNullState(bRightConstant ? m_pclLeft : m_pclRight, 0);
        }
        if (bResult && bParenthesis && !bLeftConstant && !*pbConstant) bResult = pclCommand->bComplete(L")");
    }
    if (*pbConstant) _Truncate(pclCommand, pclSearch, stFirst);
    return bResult;
}

// ---------------------------------------------------------------------------------- lexicographic comparisons

namespace {

// More levels than a key has columns: a comparison this deep is written as it stands.
constexpr int MAX_ROW_LEVELS = 32;

bool _bComparison(eNAOperator e) {
    return e == NAOP_GREATER || e == NAOP_LESS || e == NAOP_GREATEREQUAL || e == NAOP_LESSEQUAL;
}
eNAOperator _eStrict(eNAOperator e) {
    return e == NAOP_GREATEREQUAL ? NAOP_GREATER : e == NAOP_LESSEQUAL ? NAOP_LESS : e;
}
eNAOperator _eOrEqual(eNAOperator e) {
    return e == NAOP_GREATER ? NAOP_GREATEREQUAL : e == NAOP_LESS ? NAOP_LESSEQUAL : e;
}

}  // namespace

bool CNAExpression::bMarkContinuation() {
    if (bIsLeaf()) {
        if (!_bComparison(m_eOperator)) return false;
        m_dwFlags |= NAEXP_CONTINUES;
        return true;
    }
    if (m_eOperator == NAOP_OR) return m_pclLeft != nullptr && m_pclLeft->bMarkContinuation();
    if (m_eOperator != NAOP_AND) return false;
    return (m_pclLeft != nullptr && m_pclLeft->bMarkContinuation()) ||
           (m_pclRight != nullptr && m_pclRight->bMarkContinuation());
}

int CNAExpression::_bWriteRowComparison(CNACommand* pclCommand, CNARecherche* pclSearch,
                                        CNAExpression* const* ppclLeaves, int nLeaves, eNAOperator eOp) {
    // One column is compared as itself.
    const bool bRow = nLeaves > 1;
    CTString clColumns(bRow ? L"(" : L"");
    for (int i = 0; i < nLeaves; i++) {
        CNAExpression* pclLeaf = ppclLeaves[i];
        CTString clColumn;
        if (!pclLeaf->_FormatItemNameExp(&clColumn, pclCommand,
                                         Convert_eNAOperator_To_eOPEXPRESSION(pclLeaf->m_eOperator)))
            return 0;
        if (i > 0) clColumns.Add(L",");
        clColumns.Add(clColumn.pszGet());
    }
    if (bRow) clColumns.Add(L")");
    if (!pclCommand->bComplete(clColumns.pszGet()) || !pclCommand->bComplete(s_pszDumpOp(eOp)) ||
        (bRow && !pclCommand->bComplete(L"(")))
        return 0;
    for (int i = 0; i < nLeaves; i++) {
        CNAExpression* pclLeaf = ppclLeaves[i];
        if (i > 0 && !pclCommand->bComplete(L",")) return 0;
        CNAConvertVariant* pclCopy = nullptr;
        eNA_ITEMTYPE eConverted = NA_IT_EMPTY;
        if (!pclLeaf->_bNewParameterValue(pclCommand, pclSearch, &pclCopy, &eConverted)) return 0;
        const int bAdded = pclLeaf->_bAddValueParameter(
            pclCommand, pclSearch, eConverted != NA_IT_EMPTY ? nullptr : pclLeaf->m_pclColumn, pclCopy, 0);
        pclCopy->nRelease();
        if (!bAdded) return 0;
        pclLeaf->_NoteRowValue(pclCommand);
    }
    return !bRow || pclCommand->bComplete(L")");
}

int CNAExpression::_bGetSQLTieAlone(CNACommand* pclCommand, eNAOperator eParent, CNARecherche* pclSearch,
                                    int* pbConstant, CNARecord* pclRecord) {
    const stMark stTie = _stMark(pclCommand);
    int bResult = m_pclRight->bGetSQL(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
    if (*pbConstant) {
        // Whatever the tie folded to holds in this block only: the node keeps its operator.
        _Truncate(pclCommand, pclSearch, stTie);
        *pbConstant = 0;
        bResult = bResult && pclCommand->bComplete(m_pclRight->m_eOperator == NAOP_TRUE ? L"1=1" : L"0=1");
    } else if (bResult) {
        bResult = _bCopyNullState(m_pclRight, 0);
    }
    return bResult;
}

int CNAExpression::_bGetSQLLexicographic(CNACommand* pclCommand, eNAOperator eParent, CNARecherche* pclSearch,
                                         int* pbConstant, CNARecord* pclRecord, int* pbHandled) {
    *pbHandled = 0;
    // The levels: OR(L1, AND(E1, OR(L2, AND(E2, ... Ln)))), each E the equality of its L's column
    // with its L's very value; complete when the chain ends with the comparison of its last level.
    CNAExpression* apclLevels[MAX_ROW_LEVELS];
    int nLevels = 0;
    bool bComplete = false;
    for (CNAExpression* pcl = this; pcl != nullptr && nLevels < MAX_ROW_LEVELS;) {
        if (pcl->bIsLeaf()) {
            if (_bComparison(pcl->m_eOperator)) {
                apclLevels[nLevels++] = pcl;
                bComplete = true;
            }
            break;
        }
        CNAExpression* pclStrict = pcl->m_pclLeft;
        CNAExpression* pclTie = pcl->m_pclRight;
        if (pcl->m_eOperator != NAOP_OR || pclStrict == nullptr || pclTie == nullptr || !pclStrict->bIsLeaf() ||
            pclTie->m_eOperator != NAOP_AND || pclTie->m_pclLeft == nullptr || pclTie->m_pclRight == nullptr)
            break;
        CNAExpression* pclEqual = pclTie->m_pclLeft;
        if (!pclEqual->bIsLeaf() || pclEqual->m_eOperator != NAOP_EQUAL ||
            pclEqual->m_pclColumn != pclStrict->m_pclColumn || pclEqual->m_pclValue != pclStrict->m_pclValue)
            break;
        apclLevels[nLevels++] = pclStrict;
        pcl = pclTie->m_pclRight;
    }
    if (nLevels == 0 || apclLevels[0] != m_pclLeft) return 1;
    CNAExpression* pclFirst = apclLevels[0];
    const bool bSplit = (pclFirst->m_dwFlags & NAEXP_CONTINUES) != 0 && pclCommand->bSplitsGroups();

    // Past a NULL the order puts its twins, then the other group: read apart, by a block of its own.
    if (bSplit && (pclFirst->m_pclValue == nullptr || pclFirst->m_pclValue->bIsNull()) &&
        (pclFirst->m_eOperator == NAOP_LESS || pclFirst->m_eOperator == NAOP_GREATER) &&
        (pclFirst->m_eOperator == NAOP_LESS) != (pclFirst->_bNullSortsFirst() != 0)) {
        *pbHandled = 1;
        pclCommand->SetGroupAhead(pclFirst->m_pclColumn->pszGetName(), false);
        return _bGetSQLTieAlone(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
    }

    // Inside a value of an item whose ties the key breaks: the value's rows past the row alone (the
    // tie), by the key's index. Where a restriction holds the column to the value nothing else is
    // read; otherwise the rows past the value are a group read by a block of its own (with the
    // NULLs the order puts past the value, which that group's block leaves to one more).
    if (pclCommand->bKeepsToValue() && (pclFirst->m_eOperator == NAOP_GREATER || pclFirst->m_eOperator == NAOP_LESS) &&
        pclFirst->m_pclValue != nullptr && !pclFirst->m_pclValue->bIsNull() && pclFirst->bWrittenAsOneValue() &&
        !NA_bServerTypeComparedAsText(pclFirst->m_pclColumn->nGetDBType())) {
        const CNAExpression* pclHeld = pclCommand->pclGetValueHeldNoRef(this);
        const bool bHeld = pclHeld != nullptr && pclHeld->m_pclColumn == pclFirst->m_pclColumn &&
                           pclHeld->bWrittenAsOneValue() &&
                           pclFirst->m_pclValue->bSameValueExactly(pclHeld->m_pclValue);
        // The block before lay wholly within the value: it went on from a row of the value, or its
        // rows all held the one value of the row this block goes on from.
        const bool bWithin =
            pclCommand->bValueBefore(pclFirst->m_pclColumn, pclFirst->m_pclValue) ||
            (pclCommand->bBlockBeforeWithinValue() && pclCommand->pclGetKeptColumnNoRef() == pclFirst->m_pclColumn);
        if (bSplit && !bHeld && !bWithin)
            pclCommand->NoteMayKeepToValue();
        else if (bHeld || bSplit) {
            *pbHandled = 1;
            pclCommand->NoteKeptToValue();
            if (!bHeld) {
                CNAConvertVariant* pclPast = pclFirst->m_pclValue->pclGetCloneVariant();
                if (pclPast == nullptr) {
                    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory();
                    return 0;
                }
                pclPast->AddRef();
                pclCommand->SetGroupAheadPast(pclFirst->m_pclColumn->pszGetName(), pclFirst->m_eOperator, pclPast);
                pclPast->nRelease();
            }
            return _bGetSQLTieAlone(pclCommand, eParent, pclSearch, pbConstant, pclRecord);
        }
    }

    // The leading levels one row comparison holds: values of one type each, compared the same way
    // (a column sorted the other way cannot join), in columns that hold no NULL past the first
    // (a NULL there would stop the server's comparison of rows short of the columns after it).
    int nRow = 0;
    eNAOperator eStrict = NAOP_EMPTY;
    for (int i = 0; i < nLevels; i++) {
        CNAExpression* pclLeaf = apclLevels[i];
        const bool bLast = bComplete && i == nLevels - 1;
        if (!pclLeaf->bWrittenAsOneValue() || NA_bServerTypeComparedAsText(pclLeaf->m_pclColumn->nGetDBType())) break;
        CAny clCopy;
        if (s_bExpressionTrue(pclLeaf->m_eOperator, pclLeaf->m_pclColumn->pclGetCnx(),
                              s_pclValueOf(pclLeaf->m_pclValue, &clCopy)))
            break;
        const eNAOperator eOp = pclLeaf->m_eOperator;
        if (!bLast && eOp != NAOP_GREATER && eOp != NAOP_LESS) break;
        if (i == 0)
            eStrict = _eStrict(eOp);
        else if (_eStrict(eOp) != eStrict || !s_bNeverNull(pclLeaf->m_pclColumn))
            break;
        nRow = i + 1;
    }
    if (nRow == 0) return 1;
    // The NULLs of the first column that the order puts past its value: left to a block of their
    // own in a browse block, else with the comparison.
    int bArm = pclFirst->_bOrNull();
    if (bArm && bSplit) {
        pclCommand->SetGroupAhead(pclFirst->m_pclColumn->pszGetName(), true);
        bArm = 0;
    }
    const stMark stStart = _stMark(pclCommand);
    if (nRow == nLevels && bComplete && nRow > 1) {
        *pbHandled = 1;
        const bool bParenthesis = bArm && (eParent == NAOP_AND || eParent == NAOP_NOT);
        int bResult = !bParenthesis || pclCommand->bComplete(L"(");
        bResult =
            bResult && _bWriteRowComparison(pclCommand, pclSearch, apclLevels, nRow, apclLevels[nRow - 1]->m_eOperator);
        if (bResult && bArm) {
            CTString clNull;
            bResult = pclFirst->_FormatItemNameExp(&clNull, pclCommand, OPEXPRESSION_ISNULL) &&
                      pclCommand->bComplete(L" OR ") && pclCommand->bComplete(clNull.pszGet()) &&
                      pclCommand->bComplete(L" IS NULL");
        }
        if (bResult && bParenthesis) bResult = pclCommand->bComplete(L")");
        if (bResult && !bArm) {
            CColumnNullValueExcluded* pclState = _pclNullState();
            if (pclState == nullptr) return 0;
            pclState->bCombineColumnValuesNullSelected(NAOP_AND, pclFirst->m_pclColumn, 0);
        }
        return bResult;
    }
    // Not one row: the leading columns' bound before the comparison as it stands, so that the
    // index is read from the value on. Not where the NULLs of the first column pass too.
    if (bArm) return 1;
    *pbHandled = 1;
    int bResult = _bWriteRowComparison(pclCommand, pclSearch, apclLevels, nRow, _eOrEqual(eStrict));
    const stMark stBound = _stMark(pclCommand);
    bResult = bResult && pclCommand->bComplete(L" AND ");
    if (!bResult) return 0;
    bResult = _bGetSQLLogical(pclCommand, NAOP_AND, pclSearch, pbConstant, pclRecord);
    if (*pbConstant) {
        // Always true, the bound alone stands; never true, nothing does.
        if (m_eOperator == NAOP_TRUE) {
            _Truncate(pclCommand, pclSearch, stBound);
            *pbConstant = 0;
        } else {
            _Truncate(pclCommand, pclSearch, stStart);
        }
        return bResult;
    }
    CColumnNullValueExcluded* pclState = bResult ? _pclNullState() : nullptr;
    if (pclState == nullptr) return 0;
    pclState->bCombineColumnValuesNullSelected(NAOP_AND, pclFirst->m_pclColumn, 0);
    return bResult;
}

// ---------------------------------------------------------------------------------- continuing a browse

CNAExpression* CNAExpression::pclTransformEqualTo(CNARecord* pclRecord, CNAExpression* pclParent, eNAOperator eOp) {
    if (m_eOperator == NAOP_AND || m_eOperator == NAOP_OR || m_eOperator == NAOP_NOT) {
        CNAExpression* pclLast = this;
        if (m_pclLeft != nullptr) pclLast = m_pclLeft->pclTransformEqualTo(pclRecord, this, eOp);
        if (m_pclRight != nullptr) pclLast = m_pclRight->pclTransformEqualTo(pclRecord, this, eOp);
        return pclLast;
    }
    if (!bIsLeaf() || m_eOperator != NAOP_EQUAL) return this;
    const eNA_ITEMTYPE eType = m_pclColumn->eNAGetItemType();
    const bool bText =
        eType == NA_IT_TEXTE || eType == NA_IT_MEMOTEXTE || eType == NA_IT_UNICODE || eType == NA_IT_MEMOUNICODE;
    if (bText && bIsGenerique() && m_pclValue != nullptr && !m_pclValue->bIsNull()) {
        if (eOp == NAOP_LESS) {
            m_eOperator = NAOP_LESS;
            return this;
        }
        // Past a prefix: the values after it that do not begin with it. The leaf itself becomes
        // that second test (NOT LIKE), which a NULL value passes as it does not begin with the
        // prefix either: a NOT over the LIKE would leave the NULL rows out of the browse.
        CNAExpression* pclNew = pclAllocExpression(eOp, m_pclColumn, m_pclValue, m_dwFlags);
        if (pclNew == nullptr) return this;
        pclNew->AddRef();
        CNAExpression* pclAnd = pclAllocExpression(NAOP_AND, this, pclNew, m_dwFlags);
        pclNew->nRelease();
        if (pclAnd == nullptr) return this;
        m_eOperator = NAOP_DIFFERENT;
        pclAnd->AddRef();
        // The new node holds this leaf: the parent's reference moves to it.
        if (pclParent != nullptr) {
            pclParent->Insert(this, pclAnd);
            pclAnd->nRelease();
        }
        // Without a parent the caller takes the new node (the count it holds is this one).
        return pclAnd;
    }
    if (s_eGetSensTriColonne(pclRecord, m_pclColumn) == 1) eOp = s_eInvertOperator(eOp);
    m_eOperator = eOp;
    if ((eOp == NAOP_GREATER || eOp == NAOP_GREATEREQUAL) && bIsGenerique()) _AfterPartialDate();
    return this;
}

void CNAExpression::_AfterPartialDate() {
    // A partial date or time names a period: the values after it start where the period ends.
    // Compared with the partial value itself, the rest of the period would be read again.
    const eNA_ITEMTYPE eType = m_pclColumn->eNAGetItemType();
    if ((eType != NA_IT_HEURE && eType != NA_IT_DATE8 && eType != NA_IT_DATETIME) || m_pclValue == nullptr ||
        m_pclValue->bIsNull())
        return;
    CAny clValue;
    m_pclValue->bGetValue(&clValue);
    CXYString<wchar_t> clText;
    if (clValue.__nFillString(clText, nullptr) > VQERR_DERNIER_SUCCES_HOTE) return;
    const int nComplete = eType == NA_IT_HEURE   ? static_cast<int>(m_pclColumn->nGetLogicalSize())
                          : eType == NA_IT_DATE8 ? 8
                                                 : 17;
    CAny clEnd;
    if (clText.nGetLongueur() == 0 || clText.nGetLongueur() >= nComplete) return;
    if (!s_bGetBorneRechercheDateMax(eType, &clValue, &clEnd)) {
        // A period that runs to the end of the day or of time ("23", "9999"): nothing follows it.
        CAny clStart;
        if (s_bGetBorneRechercheDateMin(eType, &clValue, &clStart)) {
            m_eOperator = NAOP_FALSE;
            m_dwFlags &= ~NAEXP_GENERIC;
        }
        return;
    }
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    CNAConvertVariant* pclEnd = pclDriver != nullptr ? pclDriver->pclGetNewVariant_NV_Any(
                                                           m_pclError, m_pclColumn->pclGetCnx(), m_pclColumn, &clEnd)
                                                     : nullptr;
    if (pclEnd == nullptr) return;
    pclEnd->AddRef();
    // The value object is shared with the equal condition this one was copied from: replaced, not changed.
    if (m_pclValue != nullptr) m_pclValue->nRelease();
    m_pclValue = pclEnd;
    m_eOperator = NAOP_GREATEREQUAL;
    m_dwFlags &= ~NAEXP_GENERIC;
}

// ---------------------------------------------------------------------------------- statics

const wchar_t* CNAExpression::s_pszDumpOp(eNAOperator eOp) {
    static const wchar_t* const s_tab[] = {L"",   L" OR ", L" AND ", L" NOT ", L"=",  L">",        L"<",          L">=",
                                           L"<=", L"",     L"0=1",   L"1=1",   L"<>", L" IS NULL", L"IS NOT NULL"};
    return eOp < sizeof(s_tab) / sizeof(s_tab[0]) ? s_tab[eOp] : L"";
}

eNAOperator CNAExpression::s_eInvertOperator(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_GREATER:
            return NAOP_LESS;
        case NAOP_LESS:
            return NAOP_GREATER;
        case NAOP_GREATEREQUAL:
            return NAOP_LESSEQUAL;
        case NAOP_LESSEQUAL:
            return NAOP_GREATEREQUAL;
        default:
            return eOp;
    }
}

eOPEXPRESSION CNAExpression::Convert_eNAOperator_To_eOPEXPRESSION(eNAOperator eOp) {
    switch (eOp) {
        case NAOP_EQUAL:
            return OPEXPRESSION_EQUAL;
        case NAOP_GREATER:
            return OPEXPRESSION_GREATER;
        case NAOP_LESS:
            return OPEXPRESSION_LESS;
        case NAOP_GREATEREQUAL:
            return OPEXPRESSION_GREATEREQUAL;
        case NAOP_LESSEQUAL:
            return OPEXPRESSION_LESSEQUAL;
        case NAOP_DIFFERENT:
            return OPEXPRESSION_DIFFERENT;
        case NAOP_ISNULL:
            return OPEXPRESSION_ISNULL;
        default:
            return OPEXPRESSION_NONE;
    }
}

int CNAExpression::s_eGetSensTriColonne(CNARecord* pclRecord, const CNAColumn* pclColumn) {
    if (pclRecord == nullptr || pclColumn == nullptr) return 0;
    CSQLParserInfo* pclParser = pclRecord->pclGetSourceQueryNoRef();
    // A query run as the host wrote it keeps its own order, which the driver does not read.
    if (pclParser == nullptr || (NA_nGetDataAccessQueryFlags(pclRecord->pclGetDataAccessNoRef()) & 4) != 0) return 0;
    return NA_nGetOrderByDirection(pclParser, pclColumn) == 1 ? 1 : 0;
}

int CNAExpression::_bNullSortsFirst() const {
    CNAConnectionDescription* pclCnx = m_pclColumn != nullptr ? m_pclColumn->pclGetCnx() : nullptr;
    return pclCnx == nullptr || pclCnx->bNULLBeforeNotNULL();
}
