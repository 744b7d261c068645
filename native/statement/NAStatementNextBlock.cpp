// CNAStatement: the SELECT of a browse's next block, kept from one block to the next. A browse
// along a composite key, or along an item whose ties the key breaks, goes on at each block from a
// row comparison of the last row's values: the same SELECT block after block, but for those
// values. The search set on the last row decides everything of the condition's shape (its NULL
// group, its bounds, the filter beside it). When that search took the trees of the one before with
// the new row's values in place (the same text around each value), the kept SELECT's values take
// the new ones and nothing is written. Otherwise the condition is written afresh, and the rest of
// the SELECT (the select list, the table, the ORDER BY) is taken again when the condition's text,
// its values' places and its groups are the kept one's. Either way the data access asks for it of
// the same item, direction, flags and block.
#include <cwchar>

#include "native/model/NAConvertVariant.h"
#include "native/model/NAParameter.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/NAExpression.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NAStatement.h"

namespace {

// Which of the search's trees (0 equal, 1 greater, 2 less) its current one is; -1 for none.
int _nCurrentTree(const CNARecherche* pclSearch) {
    const CNAExpression* pclCurrent = pclSearch != nullptr ? pclSearch->pclGetExpressionNoRef(3) : nullptr;
    for (int i = 0; pclCurrent != nullptr && i < 3; i++)
        if (pclSearch->pclGetExpressionNoRef(i) == pclCurrent) return i;
    return -1;
}

bool _bHoldsLeaf(const CNAExpression* pclTree, const CNAExpression* pclLeaf) {
    if (pclTree == nullptr) return false;
    if (pclTree == pclLeaf) return pclTree->bIsLeaf();
    return _bHoldsLeaf(pclTree->pclGetLeftNoRef(), pclLeaf) || _bHoldsLeaf(pclTree->pclGetRightNoRef(), pclLeaf);
}

}  // namespace

bool CNAStatement::s_bKeepNextBlockSelects = true;
uint64_t CNAStatement::s_nNextBlockSelectsTaken = 0;
uint64_t CNAStatement::s_nNextBlockSelectsRenewed = 0;

bool CNAStatement::_bNextBlockFits(const stNextBlockShape& stShape) const {
    return _bShapeFits(m_stNextBlock.stShape, stShape.pszItem, stShape.bForward, stShape.nFlags, stShape.llBlockLimit);
}

bool CNAStatement::bReuseNextBlockSelect(const stNextBlockShape& stShape, CNACommand* pclWhere) {
    const stNextBlockSelect& st = m_stNextBlock;
    CNACommand* pclKept = st.pclCommand;
    if (pclKept == nullptr || pclWhere == nullptr || m_pclCommand != nullptr || !_bNextBlockFits(stShape)) return false;
    const int nParameters = pclWhere->nGetParameterNbr();
    if (nParameters != pclKept->nGetParameterNbr() || pclWhere->nGetLength() != st.nWhereLength ||
        st.nWhereAt + st.nWhereLength > pclKept->nGetLength() || !pclKept->bSameGroupsAs(pclWhere))
        return false;
    if (wmemcmp(pclKept->pszGetOriginalSQL() + st.nWhereAt, pclWhere->pszGetOriginalSQL(), st.nWhereLength) != 0)
        return false;
    for (int i = 0; i < nParameters; i++) {
        const CNAParameter* pclNew = pclWhere->pclGetParameterNoRef(static_cast<unsigned>(i));
        const CNAParameter* pclOld = pclKept->pclGetParameterNoRef(static_cast<unsigned>(i));
        if (pclNew == nullptr || pclOld == nullptr || pclNew->nGetPosition() + st.nWhereAt != pclOld->nGetPosition())
            return false;
    }
    // The condition's parameters go into the SELECT as a build adds them: the same objects, at their
    // places in the SELECT's text; the rows they come from with them.
    for (int i = 0; i < nParameters; i++) {
        CNAParameter* pclNew = pclWhere->pclGetParameterNoRef(static_cast<unsigned>(i));
        pclNew->SetPosition(pclNew->nGetPosition() + st.nWhereAt);
        pclKept->bReplaceParameter(static_cast<unsigned>(i), pclNew);
    }
    pclKept->TakeGroupAhead(pclWhere);
    _KeepNextBlockSearch();
    _TakeNextBlockSelect();
    return true;
}

void CNAStatement::_TakeNextBlockSelect() {
    const stNextBlockSelect& st = m_stNextBlock;
    st.pclCommand->ResetFormatedSQL();
    st.pclCommand->AddRef();
    m_pclCommand = st.pclCommand;
    m_nRowLocatorColumn = st.nRowLocatorColumn;
    m_nRowLocatorValues = st.nRowLocatorValues;
    s_nNextBlockSelectsTaken++;
}

void CNAStatement::_KeepNextBlockSearch() {
    stNextBlockSelect& st = m_stNextBlock;
    st.pclSearch = m_pclRecherche;
    st.nSearchGeneration = m_pclRecherche != nullptr ? m_pclRecherche->nGetTreesGeneration() : 0;
    st.nSearchTree = _nCurrentTree(m_pclRecherche);
    st.bFiltered = bExistFilter() != 0;
}

bool CNAStatement::bRenewNextBlockSelect(const stNextBlockShape& stShape) {
    const stNextBlockSelect& st = m_stNextBlock;
    CNACommand* pclKept = st.pclCommand;
    CNARecherche* pclSearch = m_pclRecherche;
    if (pclKept == nullptr || m_pclCommand != nullptr || pclSearch == nullptr || !_bNextBlockFits(stShape))
        return false;
    // The condition is the current tree alone, as written into the kept SELECT, whose values were
    // the row's the search went on from then and take the row's the search went on from now.
    if (st.bFiltered || bExistFilter() || !pclSearch->bRenewedInPlace() || st.pclSearch != pclSearch ||
        st.nSearchGeneration != pclSearch->nGetTreesGeneration() || st.nSearchTree < 0 ||
        st.nSearchTree != _nCurrentTree(pclSearch) || pclSearch->eGetState() == CNARecherche::STATE_INACTIVE)
        return false;
    const CNAExpression* pclTree = pclSearch->pclGetExpressionNoRef(3);
    const int nParameters = pclKept->nGetParameterNbr();
    if (nParameters < 1 || pclKept->nGetRowValueNbr() != nParameters || pclSearch->nGetNbParameter() != nParameters)
        return false;
    for (int i = 0; i < nParameters; i++) {
        const CNAParameter* pcl = pclKept->pclGetParameterNoRef(static_cast<unsigned>(i));
        if (pcl == nullptr || pclKept->pclGetRowValueParameterNoRef(i) != pcl ||
            !_bHoldsLeaf(pclTree, pclKept->pclGetRowValueLeafNoRef(i)))
            return false;
    }
    // A block that lay wholly within a value of an item whose ties the key breaks (its row before
    // and its last row hold the same value, or all its rows do): the next one may keep to that
    // value, a condition of another shape, written afresh.
    if (pclKept->bMayKeepToValue()) {
        if (pclKept->bRowsWithinOneValue()) return false;
        const CNAParameter* pcl = pclKept->pclGetRowValueParameterNoRef(0);
        const CNAExpression* pclLeaf = pclKept->pclGetRowValueLeafNoRef(0);
        if (pcl->pclGetValueNoRef() != nullptr &&
            pcl->pclGetValueNoRef()->bSameValueExactly(pclLeaf->pclGetValueNoRef()))
            return false;
    }
    for (int i = 0; i < nParameters; i++) {
        CNAParameter* pcl = pclKept->pclGetParameterNoRef(static_cast<unsigned>(i));
        if (!pclKept->pclGetRowValueLeafNoRef(i)->bRenewRowParameter(pclKept, pclSearch, pcl)) {
            ForgetNextBlockSelect();
            return false;
        }
    }
    _TakeNextBlockSelect();
    s_nNextBlockSelectsRenewed++;
    return true;
}

void CNAStatement::KeepNextBlockSelect(const stNextBlockShape& stShape, CNACommand* pclWhere) {
    ForgetNextBlockSelect();
    CNACommand* pclCommand = m_pclCommand;
    if (!s_bKeepNextBlockSelects || pclCommand == nullptr || pclWhere == nullptr || pclCommand->bIsParsedQuery() ||
        pclCommand->eGetQueryType() != NAQUERYTYPE_SELECT)
        return;
    // The condition was added to the SELECT whole, its parameters after the SELECT's own (none).
    const int nParameters = pclWhere->nGetParameterNbr();
    if (nParameters < 1 || nParameters != pclCommand->nGetParameterNbr()) return;
    const unsigned long nWhereLength = pclWhere->nGetLength();
    const wchar_t* pszSelect = pclCommand->pszGetOriginalSQL();
    const unsigned long nSelectLength = pclCommand->nGetLength();
    // Found where its first parameter stands: the condition's parameters now count their places in
    // the SELECT, and the first one's place in the condition is the text before it there.
    const CNAParameter* pclFirst = pclCommand->pclGetParameterNoRef(0);
    if (pclFirst == nullptr || pclWhere->pclGetParameterNoRef(0) != pclFirst) return;
    unsigned long nWhereAt = nSelectLength + 1;
    for (unsigned long n = 0; n + nWhereLength <= nSelectLength && n <= pclFirst->nGetPosition(); n++) {
        if (wmemcmp(pszSelect + n, pclWhere->pszGetOriginalSQL(), nWhereLength) != 0) continue;
        // The text " WHERE " is written right before the condition.
        if (n >= 7 && wmemcmp(pszSelect + n - 7, L" WHERE ", 7) == 0) nWhereAt = n;
    }
    if (nWhereAt > nSelectLength) return;
    stNextBlockSelect& st = m_stNextBlock;
    pclCommand->AddRef();
    st.pclCommand = pclCommand;
    _KeepShape(st.stShape, stShape.pszItem, stShape.bForward, stShape.nFlags, stShape.llBlockLimit);
    st.nWhereAt = nWhereAt;
    st.nWhereLength = nWhereLength;
    st.nRowLocatorColumn = m_nRowLocatorColumn;
    st.nRowLocatorValues = m_nRowLocatorValues;
    _KeepNextBlockSearch();
}

void CNAStatement::ForgetNextBlockSelect() {
    if (m_stNextBlock.pclCommand != nullptr) m_stNextBlock.pclCommand->nRelease();
    m_stNextBlock = stNextBlockSelect{};
}
