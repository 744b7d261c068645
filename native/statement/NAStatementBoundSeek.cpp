// CNAStatement: a seek bound to its prepared statement. A host that seeks one value after another
// along a key sends the same SELECT each time with another value: once the statement's kept seek
// SELECT ran prepared with an integer, the next seek of the same shape, with nothing but the host's
// questions in between, sends its value as the prepared statement's parameter and nothing else.
// The user search and the search take the value at once (the found flag, saved positions and the
// search's own steps read them); the search's value object and the SELECTs' parameters, which the
// seek's own road renews at every seek, take it only when something is to read them: before the
// next call of the host that may (the read stamp's move does that work), before a condition is
// written from the search, and within the seek when a kept SELECT cannot take the integer or a run
// fills a whole block (the next one is foreseen from the SELECT).
#include "native/driver/NAConnectionDescription.h"
#include "native/sql/NACommand.h"
#include "native/sql/NAExpression.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NAReadStamp.h"
#include "native/statement/NAStatement.h"
#include "pgsql/NAStatementSQL.h"

bool CNAStatement::bSeekBindable() const {
    // The statement's command is a kept seek SELECT that ran prepared with an integer; the search
    // is the host's own, nothing standing beside it (a filter, a cache, twins), and a new value
    // renews it in place (or it still waits for the value a bound seek gave it, which leaves it as
    // it stood).
    const CNARecherche* pclSearch = m_pclRecherche;
    return m_pclCommand != nullptr && m_pclLastRunCommand == m_pclCommand && m_nLastRunIntegerForm != 0 &&
           m_pclStatementSQL != nullptr && m_pclTableCacheIndex == nullptr && !m_bInternalSearch &&
           m_clUserSearch.bIsSet() && !m_clUserSearch.bGeneric() && pclSearch != nullptr &&
           pclSearch->eGetState() != CNARecherche::STATE_INACTIVE && !bCacheEnabled() && !bExistFilter() &&
           m_clBrowse.pclGetSearchPastTwinsNoRef() == nullptr && m_clBrowse.astGetTwinGaps().empty() &&
           bCommandIsKeptSeek() &&
           (pclSearch->bValueBound() || pclSearch->bBindsValue(m_pclRecord, m_clUserSearch.piGetItemNoRef()));
}

bool CNAStatement::bBindSeek(const CAny* pclValue, eNA_PARSEDIRECTION eDirection) {
    // The value of the type the search took before, whose leaves and kept SELECTs were made for it.
    if (pclValue == nullptr || pclValue->bIsNull() || m_pclRecherche == nullptr ||
        pclValue->nGetType() != m_clUserSearch.pclGetValue()->nGetType())
        return false;
    // One statement leaves work at a time: another's is done first; this one's own is taken over.
    if (s_pclBoundWork != this) CNAReadStamp::DoPendingWork();
    // bSetUserSearch's steps, the search's value object left for later.
    m_clUserSearch.SetUserSearch(m_clUserSearch.piGetItemNoRef(), pclValue, m_clUserSearch.nGetOptions());
    m_bInternalSearch = 0;
    m_pclRecherche->BindValue(pclValue, eDirection);
    bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    m_stBound.bArmed = true;
    s_pclBoundWork = this;
    CNAReadStamp::LeaveWork(&s_DoBoundWork);
    return true;
}

bool CNAStatement::_bBoundInteger(stSeekSelect* pst, int64_t* pllInteger) {
    const CAny* pclValue = m_clUserSearch.pclGetValue();
    const CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr) return false;
    if (pst->nBoundType != pclValue->nGetType()) {
        eNA_ITEMTYPE eDataBase = NA_IT_EMPTY;
        if (!pst->pclCommand->bIntegerParameterType(&eDataBase)) return false;
        pst->nBoundType = pclValue->nGetType();
        pst->eBoundDataBase = eDataBase;
    }
    return pclCnx->bIntegerValue(pclValue, pst->eBoundDataBase, pllInteger);
}

bool CNAStatement::_bTakeBoundSeekSelect(const stSeekAccessShape& stAccess, long* pnCount) {
    // The kept SELECT of the search's current leaf, whose shape the seek's own road would find
    // again: the same arguments and value type, and nothing run since but this seek's own steps.
    const CNAExpression* pclLeaf = m_pclRecherche != nullptr ? m_pclRecherche->pclGetExpressionNoRef(3) : nullptr;
    if (pclLeaf == nullptr) return false;
    int nLeaf = 0;
    while (nLeaf < 3 && m_pclRecherche->pclGetExpressionNoRef(nLeaf) != pclLeaf) nLeaf++;
    stSeekSelect* pst = nullptr;
    for (stSeekSelect& st : m_aSeekSelect)
        if (st.pclCommand != nullptr && st.pclColumn == pclLeaf->pclGetColumnNoRef() &&
            st.nOperator == static_cast<int>(pclLeaf->eGetOperator()) && st.nExpressionFlags == pclLeaf->nGetFlags() &&
            st.nSearchFlags == m_pclRecherche->nGetFlags() && st.nCountAsked == stAccess.nCountAsked &&
            st.nIntegerForm != 0 && st.nValueShape >= 0)
            pst = &st;
    int64_t llInteger = 0;
    if (pst == nullptr || nLeaf == 3 || !_bBoundInteger(pst, &llInteger)) return false;
    // As bReuseSeekSelect: the result let go as a new build would, the kept text taken again.
    CNACommand* pclCommand = pst->pclCommand;
    pclCommand->AddRef();
    ResetQuery();
    m_pclCommand = pclCommand;
    _WaitForValue(pclCommand, nLeaf, pst->nValueShape);
    if (pnCount != nullptr) *pnCount = pst->nCountGiven;
    m_pclRerunCommand = pclCommand;
    m_nRerunIntegerForm =
        pclCommand->llGetRowLimit() == pst->llRowLimit && pclCommand->llGetRowOffset() == pst->llRowOffset
            ? pst->nIntegerForm
            : 0;
    m_stBound.llInteger = llInteger;
    m_stBound.pclRunCommand = pclCommand;
    s_nBoundRuns.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CNAStatement::_WaitForValue(CNACommand* pclCommand, int nLeaf, int nShape) {
    stBoundSeek::stWaiting* pstFree = nullptr;
    for (stBoundSeek::stWaiting& st : m_stBound.astWaiting) {
        if (st.pclCommand == pclCommand) pstFree = &st;
        if (pstFree == nullptr && st.pclCommand == nullptr) pstFree = &st;
    }
    // Never more than the two kept SELECTs wait; a third would be the work already due.
    if (pstFree == nullptr) {
        DoBoundSeekWork();
        pstFree = &m_stBound.astWaiting[0];
    }
    if (pstFree->pclCommand != pclCommand) {
        pclCommand->AddRef();
        if (pstFree->pclCommand != nullptr) pstFree->pclCommand->nRelease();
        pstFree->pclCommand = pclCommand;
    }
    pstFree->nLeaf = nLeaf;
    pstFree->nShape = nShape;
}

void CNAStatement::DoBoundSeekWork() {
    _ForgetBoundWork();
    m_stBound.bArmed = false;
    m_stBound.pclRunCommand = nullptr;
    // The seek's own road's steps, in its order: the search's value object, then each SELECT's
    // parameter as it was taken. Either fails only where memory runs out: the kept SELECTs, which
    // that would leave half renewed, go, and the search is no longer the host's.
    bool bWritten = m_pclRecherche == nullptr || m_pclRecherche->bWriteBoundValue();
    for (stBoundSeek::stWaiting& st : m_stBound.astWaiting) {
        CNACommand* pclCommand = st.pclCommand;
        if (pclCommand == nullptr) continue;
        CNAExpression* pclLeaf = m_pclRecherche != nullptr ? m_pclRecherche->pclGetExpressionNoRef(st.nLeaf) : nullptr;
        if (bWritten && (pclLeaf == nullptr || !pclLeaf->bRefreshValueParameter(pclCommand, m_pclRecherche, st.nShape)))
            bWritten = false;
        pclCommand->ResetFormatedSQL();
        for (stSeekSelect& stKept : m_aSeekSelect)
            if (stKept.pclCommand == pclCommand) stKept.nBoundType = 0;
        pclCommand->nRelease();
        st = stBoundSeek::stWaiting{};
    }
    if (!bWritten) {
        m_clUserSearch.CancelUserSearch();
        ForgetSeekSelects();
    }
}

void CNAStatement::_ForgetBoundWork() {
    if (s_pclBoundWork != this) return;
    s_pclBoundWork = nullptr;
    CNAReadStamp::LeaveWork(nullptr);
}

void CNAStatement::s_DoBoundWork() {
    CNAStatement* pclStatement = s_pclBoundWork;
    if (pclStatement != nullptr) pclStatement->DoBoundSeekWork();
}
