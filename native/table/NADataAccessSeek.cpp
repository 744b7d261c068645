// The data access's searches and filters: a search along a browse item, its cancellation, range
// and condition filters with their activation, the choice of the browse item of a condition, the
// filter carried to a new item, and the change of browse item that keeps the record the host holds.
#include <cwchar>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/NAFilter.h"
#include "native/sql/NARecherche.h"
#include "native/sql/SQLParserInterfaces.h"
#include "native/statement/NAReadStamp.h"
#include "native/table/NADataAccess.h"

namespace {

constexpr int SITE_NO_BEST_ITEM = 9;
constexpr int SITE_BUILD_KEY_VALUE = 13;

constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;
constexpr unsigned USER_ERROR_NO_BEST_ITEM = 17;

// The host's elements of a parsed condition that name an item (the node of an item reference,
// under either of the host's codes for it); an element the host marked itself (0x100 added to its
// kind) names none.
constexpr int ELEMENT_ITEM_REFERENCE = 110;
constexpr int ELEMENT_ITEM_NODE = 47;

// The lock type of the read a search starts with when the server cannot run a sub-query.
constexpr unsigned LOCK_NONE = 1;

// The item named by an item reference: the part after the first "." when it is qualified.
const wchar_t* _pszItemOfReference(const wchar_t* pszText) {
    if (pszText == nullptr) return nullptr;
    const wchar_t* pszDot = wcschr(pszText, L'.');
    return pszDot != nullptr ? pszDot + 1 : pszText;
}

// What the walk of a condition's item references found so far (external references held).
struct stBestItem {
    INAItemDescription* piFallback = nullptr;
    INAItemDescription* piDuplicates = nullptr;
    INAItemDescription* piUnique = nullptr;

    void Release() {
        for (INAItemDescription* pi : {piFallback, piDuplicates, piUnique})
            if (pi != nullptr) pi->nExternalRelease();
        piFallback = piDuplicates = piUnique = nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------- search

int CNADataAccess::bHRecherche(const wchar_t* pszItem, const CAny* pclValue, int nSearchMode, int bReadRecord,
                               eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, int bForward, NA_WRITEPARSEFLAGS nFlags) {
    return bHRecherche(pszItem, pszItem, pclValue, nSearchMode, bReadRecord, eLock, peLockOut, bForward, nFlags);
}

int CNADataAccess::bHRecherche(const wchar_t* pszItem, const wchar_t* pszSearchItem, const CAny* pclValue,
                               int nSearchMode, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                               int bForward, NA_WRITEPARSEFLAGS nFlags) {
    int bResult = 0;
    if (_bBoundSeek(pszItem, pszSearchItem, pclValue, nSearchMode, bReadRecord, eLock, peLockOut, bForward, nFlags,
                    &bResult)) {
        if (bReadRecord) NoteRecordAfterRead(bResult);
        return bResult;
    }
    // The seek's own road reads the search and the SELECTs: a bound seek's work left is done first.
    CNAReadStamp::DoPendingWork();
    const NA_WRITEPARSEFLAGS nAskedFlags = nFlags;
    if (bRequeteSansCorrection() && m_pclCnx != nullptr && !m_pclCnx->bSupportSubQuery()) {
        // The query runs as the host wrote it: its whole result is read first, then searched.
        eNA_LOCKTYPE eLocalLock = static_cast<eNA_LOCKTYPE>(LOCK_NONE);
        if (!bHLitxxx(pszSearchItem, NA_PARSE_FIRST, 1, static_cast<eNA_LOCKTYPE>(LOCK_NONE), &eLocalLock, nFlags))
            return 0;
        nFlags |= WPF_READ_ONLY_WHAT_IS_THERE;
    }
    if (m_pclTableCache == nullptr) nFlags &= ~WPF_READ_ONLY_WHAT_IS_THERE;
    const eNA_PARSEDIRECTION eDirection = bForward ? NA_PARSE_FIRST : NA_PARSE_LAST;
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, eDirection, nFlags);
    if (pclStatement == nullptr) return 0;
    if (m_pclTableCache != nullptr) {
        if ((nFlags & WPF_READ_ONLY_WHAT_IS_THERE) != 0) {
            if (!pclStatement->bOpenUsingTableCache()) {
                pclStatement->nRelease();
                return 0;
            }
        } else {
            _FreeTableCache();
        }
    }
    // A row the seek cannot hold leaves the browse where it stood.
    CNAStatement::stBrowseBefore stBefore;
    if (m_nQuery == 0 && m_pclTableCache == nullptr) pclStatement->KeepBrowseBefore(&stBefore, false);
    // Most seeks follow no rollback that gave twins back: the call is spared.
    if (!pclStatement->clGetBrowse().astGetTwinGaps().empty()) _ForgetTwinGapsGivenBack(pclStatement);
    pclStatement->SetBrowseFlags(nFlags);
    bResult = pclStatement->bSetUserSearch(pszSearchItem, pclValue, eDirection, nSearchMode);
    if (bResult) bResult = _bBoundPrefixSeek(pclStatement, pszSearchItem);
    if (bResult) bResult = _bFetch(pclStatement, pszItem, eDirection, 1, bReadRecord, eLock, peLockOut, nFlags, 0);
    pclStatement->EndBrowseBefore(&stBefore, bResult);
    _KeepBoundSeek(pclStatement, bResult, pszItem, pszSearchItem, nSearchMode, bReadRecord, eLock, bForward,
                   nAskedFlags);
    pclStatement->nRelease();
    if (bReadRecord) NoteRecordAfterRead(bResult);
    return bResult;
}

int CNADataAccess::_bBoundPrefixSeek(CNAStatement* pclStatement, const wchar_t* pszSearchItem) {
    if (m_nQuery != 0 || m_pclTableCache != nullptr || m_pclRecord == nullptr || !pclStatement->bExistRechercheObject())
        return 1;
    CNARecherche* pclSearch = pclStatement->pclGetRecherche();
    if (pclSearch == nullptr) return 1;
    int bResult = 1;
    if ((pclSearch->nGetFlags() & NARECH_GENERIC) != 0 && pclSearch->eGetState() == CNARecherche::STATE_EQUAL) {
        INAItemDescription* piItem = piGetItemDescription(pszSearchItem);
        CNAColumn* pclColumn =
            piItem != nullptr && !piItem->bIsComposedKey() ? m_pclRecord->pclGetColumnNoRef(piItem) : nullptr;
        if (piItem != nullptr) piItem->nExternalRelease();
        if (pclColumn != nullptr && bPrefixSeekNeedsBounds(pclColumn)) {
            CNAConvertVariant* pclLow = nullptr;
            CNAConvertVariant* pclHigh = nullptr;
            bResult = _bAskPartBounds(pclStatement, pclColumn, &pclLow, &pclHigh);
            // No row holds the prefix: the bounds of its part are the prefix itself, which no row
            // holds either (the server reads none for it, where it would read the whole table).
            if (bResult && pclLow == nullptr && CNADriver::s_pclDriver != nullptr) {
                for (CNAConvertVariant** ppcl : {&pclLow, &pclHigh}) {
                    *ppcl = CNADriver::s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, pclColumn,
                                                                            static_cast<unsigned short>(0));
                    if (*ppcl != nullptr) (*ppcl)->AddRef();
                    if (*ppcl != nullptr && !(*ppcl)->bSetValue(pclSearch->pclGetValue())) {
                        (*ppcl)->nRelease();
                        *ppcl = nullptr;
                    }
                }
            }
            if (bResult && pclLow != nullptr && pclHigh != nullptr)
                bResult = pclSearch->bBoundEqualPart(pclColumn, pclLow, pclHigh);
            for (CNAConvertVariant* pcl : {pclLow, pclHigh})
                if (pcl != nullptr) pcl->nRelease();
        }
    }
    pclSearch->nRelease();
    return bResult;
}

int CNADataAccess::_bAskPartBounds(CNAStatement* pclStatement, CNAColumn* pclColumn, CNAConvertVariant** ppclLow,
                                   CNAConvertVariant** ppclHigh) {
    *ppclLow = *ppclHigh = nullptr;
    CNADriver* pclDriver = CNADriver::s_pclDriver;
    if (pclDriver == nullptr) return 1;
    CNACommand* pclCommand = pclAllocCommand();
    if (pclCommand == nullptr) return 0;
    // A statement of its own: the browse's holds its block.
    CNAStatement* pclProbe = _pclAllocStatement();
    if (pclProbe != nullptr) pclProbe->AddRef();
    CNAConvertVariant* apcl[2] = {};
    for (CNAConvertVariant*& pcl : apcl) {
        pcl = pclProbe != nullptr
                  ? pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, pclColumn, static_cast<unsigned short>(0))
                  : nullptr;
        if (pcl != nullptr) pcl->AddRef();
    }
    int bResult = apcl[0] != nullptr && apcl[1] != nullptr && pclStatement->bBuildQueryBounds(pclCommand, pclColumn) &&
                  pclProbe->bExecuteDirectNewCommand(pclCommand, 0, CNAStatement::NA_ST_PREPARE) &&
                  pclProbe->bGetResultField(apcl[0], 0) && pclProbe->bGetSQLColumnValue(apcl[1], 1);
    if (pclProbe != nullptr) {
        pclProbe->ResetStatement();
        pclProbe->nRelease();
    }
    pclCommand->nRelease();
    if (bResult && !apcl[0]->bIsNull() && !apcl[1]->bIsNull()) {
        *ppclLow = apcl[0];
        *ppclHigh = apcl[1];
        return 1;
    }
    for (CNAConvertVariant* pcl : apcl)
        if (pcl != nullptr) pcl->nRelease();
    return bResult;
}

int CNADataAccess::_bPartBoundsMoved(CNAStatement* pclStatement, CNARecherche* pclSearch, int* pbMoved) {
    *pbMoved = 0;
    CNAColumn* pclColumn = nullptr;
    CNAConvertVariant* pclLow = nullptr;
    CNAConvertVariant* pclHigh = nullptr;
    if (!pclSearch->bEqualPartBounds(&pclColumn, &pclLow, &pclHigh)) return 1;
    CNAConvertVariant* pclNewLow = nullptr;
    CNAConvertVariant* pclNewHigh = nullptr;
    if (!_bAskPartBounds(pclStatement, pclColumn, &pclNewLow, &pclNewHigh)) return 0;
    int bResult = 1;
    if (pclNewLow != nullptr && (!pclNewLow->bSameValueExactly(pclLow) || !pclNewHigh->bSameValueExactly(pclHigh))) {
        bResult = pclLow->bCopyVariant(pclNewLow) && pclHigh->bCopyVariant(pclNewHigh);
        pclSearch->BoundsMoved();
        // The SELECT kept for the next block holds the bounds it was written with.
        pclStatement->ForgetNextBlockSelect();
        *pbMoved = bResult;
    }
    for (CNAConvertVariant* pcl : {pclNewLow, pclNewHigh})
        if (pcl != nullptr) pcl->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- seeks bound

namespace {

// The kept name and the given one are the same characters; names are short.
bool _bSameText(const std::wstring& s, const wchar_t* psz) {
    if (psz == nullptr) return false;
    const wchar_t* pszKept = s.c_str();
    size_t i = 0;
    for (; pszKept[i] == psz[i]; i++)
        if (psz[i] == 0) return i == s.size();
    return false;
}

}  // namespace

bool CNADataAccess::_bSeekAsTheLast(const wchar_t* pszItem, const wchar_t* pszSearchItem, int nSearchMode,
                                    int bReadRecord, eNA_LOCKTYPE eLock, int bForward,
                                    NA_WRITEPARSEFLAGS nFlags) const {
    const stBoundSeek& st = m_stBoundSeek;
    // The host's seek call, with nothing but its questions since the last seek, of the same shape:
    // the statement, its search and its kept SELECT stand as that seek left them.
    return st.pclStatement != nullptr && CNAReadStamp::bSeekCall() && CNAReadStamp::nGet() == st.nStamp + 1 &&
           st.pclStatement == m_pclCurrentStatement && nSearchMode == st.nSearchMode && bReadRecord == st.bReadRecord &&
           eLock == st.eLock && bForward == st.bForward && nFlags == st.nFlags && _bSameText(st.sItem, pszItem) &&
           _bSameText(st.sSearchItem, pszSearchItem);
}

bool CNADataAccess::_bBoundSeek(const wchar_t* pszItem, const wchar_t* pszSearchItem, const CAny* pclValue,
                                int nSearchMode, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                int bForward, NA_WRITEPARSEFLAGS nFlags, int* pbResult) {
    if (!_bSeekAsTheLast(pszItem, pszSearchItem, nSearchMode, bReadRecord, eLock, bForward, nFlags)) return false;
    CNAStatement* pclStatement = m_stBoundSeek.pclStatement;
    // A browse that stands on no row keeps its search for when the seek meets a row the host
    // cannot hold; the value bound in its leaves is then taken back.
    CNAStatement::stBrowseBefore stBefore;
    stBefore.bBoundSeek = true;
    pclStatement->KeepBrowseBefore(&stBefore, false);
    const eNA_PARSEDIRECTION eDirection = bForward ? NA_PARSE_FIRST : NA_PARSE_LAST;
    if (!pclStatement->bBindSeek(pclValue, eDirection)) {
        pclStatement->EndBrowseBefore(&stBefore, 1);
        return false;
    }
    // The seek's own road past its search, its kept SELECTs run with the value bound.
    pclStatement->AddRef();
    pclStatement->SetBrowseFlags(nFlags);
    const int bResult = _bFetch(pclStatement, pszItem, eDirection, 1, bReadRecord, eLock, peLockOut, nFlags, 0);
    pclStatement->EndBrowseBefore(&stBefore, bResult);
    pclStatement->EndBoundSeek();
    // Its arguments are the ones kept: the next seek binds to this one while its statement allows.
    if (bResult && pclStatement == m_pclCurrentStatement && pclStatement->bSeekBindable())
        m_stBoundSeek.nStamp = CNAReadStamp::nGet();
    else
        m_stBoundSeek.pclStatement = nullptr;
    pclStatement->nRelease();
    *pbResult = bResult;
    return true;
}

void CNADataAccess::_KeepBoundSeek(CNAStatement* pclStatement, int bResult, const wchar_t* pszItem,
                                   const wchar_t* pszSearchItem, int nSearchMode, int bReadRecord, eNA_LOCKTYPE eLock,
                                   int bForward, NA_WRITEPARSEFLAGS nFlags) {
    stBoundSeek& st = m_stBoundSeek;
    // A seek of the table along an item, made the access's current one, its row found.
    if (!bResult || pclStatement != m_pclCurrentStatement || m_pclTableCache != nullptr || m_nQuery != 0 ||
        bRequeteSansCorrection() || pszItem == nullptr || pszSearchItem == nullptr ||
        (nFlags & WPF_READ_ONLY_WHAT_IS_THERE) != 0 || !pclStatement->bSeekBindable()) {
        st.pclStatement = nullptr;
        return;
    }
    st.pclStatement = pclStatement;
    st.nStamp = CNAReadStamp::nGet();
    if (!_bSameText(st.sItem, pszItem)) st.sItem.assign(pszItem);
    if (!_bSameText(st.sSearchItem, pszSearchItem)) st.sSearchItem.assign(pszSearchItem);
    st.nSearchMode = nSearchMode;
    st.bReadRecord = bReadRecord;
    st.eLock = eLock;
    st.bForward = bForward;
    st.nFlags = nFlags;
}

int CNADataAccess::bHAnnuleRecherche(const wchar_t* pszItem) {
    CNAStatement* pclStatement = nullptr;
    if (pszItem != nullptr) {
        pclStatement = _pclFindStatement(pszItem);
    } else if (m_pclCurrentStatement != nullptr) {
        pclStatement = m_pclCurrentStatement;
        pclStatement->AddRef();
    }
    if (pclStatement == nullptr) return 1;
    pclStatement->AnnuleRecherche();
    pclStatement->nRelease();
    return 1;
}

// ---------------------------------------------------------------------------------- filters

int CNADataAccess::bHFiltre(const wchar_t* pszItem, const CAny* pclMin, int bMinIncluded, const CAny* pclMax,
                            int bMaxIncluded, ISQLParserInformation* piCondition) {
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, NA_PARSE_FIRST, 0);
    if (pclStatement == nullptr) return 0;
    const int bResult = pclStatement->bSetFilter(pszItem, pclMin, bMinIncluded, pclMax, bMaxIncluded, piCondition);
    if (bResult) {
        _DesactivateAllFilter();
        SetLatestFilter(pclStatement->pclActivateFilter());
    }
    pclStatement->nRelease();
    return bResult;
}

int CNADataAccess::bHFiltre(ISQLParserInformation* piCondition, wchar_t* pszItem) {
    if (!bFindBestItem(piCondition, pszItem)) return 0;
    return bHFiltre(pszItem, nullptr, 1, nullptr, 1, piCondition);
}

// Walks a condition tree in the order of its text, node before operands.
static void _WalkItemReferences(IExpOpExpression* piNode, INADataSourceDescription* piDescription,
                                stBestItem* pstBest) {
    if (piNode == nullptr) return;
    const int nKind = piNode->eGetOperateur();
    if (nKind == ELEMENT_ITEM_REFERENCE || nKind == ELEMENT_ITEM_NODE) {
        const wchar_t* pszName = _pszItemOfReference(piNode->pszGetNomRubrique());
        INAItemDescription* piItem =
            pszName != nullptr && pszName[0] != 0 ? piDescription->piNAGetItem(pszName) : nullptr;
        if (piItem != nullptr) {
            if (!piItem->bMemo() && pstBest->piFallback == nullptr) {
                pstBest->piFallback = piItem;
            } else if (piItem->bUnique() && pstBest->piUnique == nullptr) {
                pstBest->piUnique = piItem;
                return;
            } else if (pstBest->piDuplicates == nullptr && !piItem->bUnique()) {
                pstBest->piDuplicates = piItem;
            } else {
                piItem->nExternalRelease();
            }
        }
    }
    int nCursor = 0;
    for (IExpOpExpression* piOperand = piNode->piGetOperandeSuivant(&nCursor);
         piOperand != nullptr && pstBest->piUnique == nullptr; piOperand = piNode->piGetOperandeSuivant(&nCursor))
        _WalkItemReferences(piOperand, piDescription, pstBest);
}

int CNADataAccess::bFindBestItem(ISQLParserInformation* piCondition, wchar_t* pszItem) {
    stBestItem stBest;
    if (piCondition != nullptr && m_piDescription != nullptr)
        _WalkItemReferences(piCondition->piGetExpressionWhere(), m_piDescription, &stBest);
    INAItemDescription* piChosen = stBest.piUnique != nullptr       ? stBest.piUnique
                                   : stBest.piDuplicates != nullptr ? stBest.piDuplicates
                                                                    : stBest.piFallback;
    const wchar_t* pszName = piChosen != nullptr ? piChosen->pszGetName() : nullptr;
    INAItemDescription* piBest = nullptr;
    if (pszName == nullptr) {
        piBest = piGetBestParseItemDesc();
        pszName = piBest != nullptr ? piBest->pszGetName() : nullptr;
    }
    int bResult = 0;
    if (pszName != nullptr && pszItem != nullptr) {
        wcsncpy(pszItem, pszName, ITEM_NAME_CAPACITY - 1);
        pszItem[ITEM_NAME_CAPACITY - 1] = 0;
        bResult = 1;
    } else {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_NO_BEST_ITEM, nullptr, USER_ERROR_NO_BEST_ITEM, pszGetLogicalName());
    }
    if (piBest != nullptr) piBest->nExternalRelease();
    stBest.Release();
    return bResult;
}

int CNADataAccess::bHActiveFiltre(const wchar_t* pszItem) {
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->ActivateFilter(1);
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    if (pclStatement->bParseStarted() && pclStatement->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE)
        pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION);
    pclStatement->nRelease();
    return 1;
}

int CNADataAccess::bHDesactiveFiltre(const wchar_t* pszItem) {
    CNAStatement* pclStatement = _pclFindStatement(pszItem);
    if (pclStatement == nullptr) return 1;
    pclStatement->DesactivateFilter();
    pclStatement->nRelease();
    return 1;
}

void CNADataAccess::_DesactivateAllFilter() {
    unsigned nCursor = 0;
    CNAStatement* pclStatement = nullptr;
    while (m_tabStatement.bParse(&nCursor, &pclStatement, nullptr))
        if (pclStatement != nullptr) pclStatement->DesactivateFilter();
}

void CNADataAccess::SetLatestFilter(CNAFilter* pclFilter) {
    if (pclFilter != nullptr) pclFilter->AddRef();
    if (m_pclLatestFilter != nullptr) m_pclLatestFilter->nRelease();
    m_pclLatestFilter = pclFilter;
}

int CNADataAccess::_bKeepFilter(CNAStatement* pclFrom, CNAStatement* pclTo) {
    if (pclFrom == nullptr || pclTo == nullptr) return 1;
    CNAFilter* pclFilter = pclFrom->pclGetFilter();
    if (pclFilter == nullptr) return 1;
    pclTo->_SetFilter(pclFilter);
    pclFilter->nRelease();
    return 1;
}

// ---------------------------------------------------------------------------------- change of item

int CNADataAccess::bHChangeCle(const wchar_t* pszItem, NA_WRITEPARSEFLAGS nFlags) {
    CNAStatement* pclPrevious = _pclGetLastStatement();
    if (pclPrevious == nullptr) return 0;
    CNAStatement* pclStatement = _pclGetNewItemStatement(pszItem, NA_PARSE_CURRENT, nFlags);
    if (pclStatement == nullptr) {
        pclPrevious->nRelease();
        return 0;
    }
    int bResult = 1;
    if (m_nLastReadSave != -1) {
        bResult = pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REBUILD, m_nLastReadSave) &&
                  bSetCurrentRecordRead(1);
    } else if (pclStatement != pclPrevious) {
        if (pclPrevious->eParseNeedUpdate() == CNAStatement::PARSENEEDUPDATE_NONE) {
            const int nSlot = nKeepOriginalRecordSave(pclPrevious);
            if (nSlot != -1) {
                bResult = pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION, nSlot);
                nReleaseRecordSave(nSlot);
            }
        } else {
            const int nSlot = pclPrevious->nGetRecordSaveID();
            bResult = pclStatement->bSetParseNeedUpdate(CNAStatement::PARSENEEDUPDATE_REPOSITION, nSlot) &&
                      bRestoreOriginalRecordSave(nSlot) && bCopyOriginalRecordToCurrentRecord();
        }
    }
    pclStatement->nRelease();
    pclPrevious->nRelease();
    return bResult;
}

int CNADataAccess::bHConstruitValCle(CAny*, const wchar_t*, unsigned, CAny**) {
    _AddError(NA_ERRORTYPE_GENERAL, SITE_BUILD_KEY_VALUE, nullptr, USER_ERROR_NOT_AVAILABLE, pszGetLogicalName());
    return 0;
}
