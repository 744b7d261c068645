// CNAStatement: preparing and running the command through the SQL-layer statement, the block limit
// a run leaves, closing and resetting, the raw values of the result, record counts (on the server,
// or by fetching where the server takes no sub-query), the identifier after an insert and the
// column values of the writes.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>

#include "core/MyModuleInfo.h"
#include "core/XErrorModule.h"
#include "core/XYStringConcat.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAItemFact.h"
#include "native/model/NARecord.h"
#include "native/model/NAYFRecord.h"
#include "native/model/ServerNumberText.h"
#include "native/model/ServerUTF8Text.h"
#include "native/sql/NAExpression.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NARecordCache.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NARowPlan.h"
#include "native/statement/NASQLColumn.h"
#include "native/statement/NAStatement.h"
#include "native/statement/NAStatementAccess.h"
#include "native/table/NADataAccess.h"
#include "pgsql/NAColumnSQL.h"
#include "pgsql/NADriverSQL.h"
#include "pgsql/NAStatementSQL.h"
#include "pgsql/PSQLStatementSQL.h"
#include "variant/Any.h"
#include "variant/DateTime.h"

namespace {

// Debug sites of this unit (file 4).
constexpr int SITE_NOT_PREPARED = 5;
constexpr int SITE_UPDATE_NO_ROW = 12;

constexpr unsigned USER_ERROR_NOT_PREPARED = 2;
constexpr unsigned USER_ERROR_RECORD_LOST = 13;
// The row an UPDATE was to change is no longer there.
constexpr auto ERRORTYPE_NO_ROW_CHANGED = static_cast<eNA_ERRORTYPE>(9);

// Flags of a write that leave the automatic identifier alone (the host gives it), and the one that
// has a new value given to it in any case.
constexpr NA_WRITEPARSEFLAGS WPF_KEEP_IDAUTO = 0x100 | 0x400;
constexpr NA_WRITEPARSEFLAGS WPF_NEW_IDAUTO = 0x200;
// The flags of the single-value read.
constexpr NA_WRITEPARSEFLAGS WPF_REQUESTED_VALUE = 0x10000;
// The SELECT that finds the browse's row again after a write: the browse goes on.
constexpr NA_WRITEPARSEFLAGS WPF_REPOSITIONING = 0x40000;

// A boolean the server answered, as the host's value of it: a boolean, or its text.
bool _bTrueText(const CAny& cl) {
    if (cl.bIsNull()) return false;
    if (cl.nGetTypeCode() == VQTYPE_BOOL) {
        int32_t n = 0;
        memcpy(&n, cl.pbyGetValeur(), sizeof(n));
        return n != 0;
    }
    const wchar_t* psz = nullptr;
    return cl.pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && CNAConvertVariant::s_bTextToBool(psz);
}

}  // namespace

// ---------------------------------------------------------------------------------- the SQL statement

int CNAStatement::_bAllocStatementSQL() {
    SettlePendingOriginal();
    CNADriverSQL* pclDriverSQL =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclGetDriverSQL() : nullptr;
    CNAStatementSQL* pcl =
        pclDriverSQL != nullptr ? pclDriverSQL->pclAllocStatementSQL(pclGetConnectionNoRef(), m_pclError) : nullptr;
    if (pcl == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    pcl->AddRef();
    if (m_pclStatementSQL != nullptr) m_pclStatementSQL->nRelease();
    m_pclStatementSQL = pcl;
    return 1;
}

int CNAStatement::_bResetStatementSQL() {
    _FreeRecordSaveTab();
    return m_pclStatementSQL != nullptr ? m_pclStatementSQL->bReset() : 1;
}

void CNAStatement::ResetStatement() {
    ResetQuery();
}

// ---------------------------------------------------------------------------------- closing

void CNAStatement::Close() {
    _FreeRecordSaveTab();
    // A next block keeps the browse: its rows join the ones already read.
    const bool bContinuing = m_clBrowse.bContinuing();
    if (!bContinuing) {
        m_clFilterAtStart.SetFilter(nullptr);
        _pclAccess()->ClosingStatement(m_pclDataAccess, this);
        m_clBrowse.StandOnNoRow();
        EnableCache(0);
        if (m_pclStatementSQL != nullptr) m_pclStatementSQL->EndBrowse();
    }
    if (!bContinuing || !_pclAccess()->bHasTableCache(m_pclDataAccess)) _InvalidatePositionRowIds();
    bSetParseNeedUpdate(PARSENEEDUPDATE_NONE, -1);
    m_clBrowse.Close();
    // The record-save table went first: the SQL statement alone is reset.
    if (m_pclStatementSQL != nullptr) m_pclStatementSQL->bReset();
}

// ---------------------------------------------------------------------------------- preparing

int CNAStatement::bPrepare(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags) {
    _SetQuery(pclCommand);
    if (nFlags & 2) return 1;
    return _bPrepare();
}

int CNAStatement::_bPrepare() {
    if (m_pclStatementSQL != nullptr) {
        _bResetStatementSQL();
    } else if (!_bAllocStatementSQL()) {
        return 0;
    }
    CTStringConcatAW* pclSQL =
        m_pclCommand != nullptr ? m_pclCommand->pclGetFormatedSQL(CNACommand::PARAMTYPECONV_NONE) : nullptr;
    if (pclSQL == nullptr) return 0;
    return m_pclStatementSQL->bPrepareSQL(pclSQL);
}

int CNAStatement::bExecutePreparedQuery(NA_WRITEPARSEFLAGS nFlags, int bRefreshParameters) {
    if (bRefreshParameters && m_pclCommand != nullptr && !m_pclCommand->bUpdateParametersValues()) return 0;
    if (m_pclTableCacheIndex == nullptr && m_pclCommand != nullptr &&
        m_pclCommand->eGetQueryType() == NAQUERYTYPE_NONE) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_NOT_PREPARED, _pszGetLogicalName(), m_clItemName.pszGet(),
                  USER_ERROR_NOT_PREPARED, _pszGetLogicalName(), m_clItemName.pszGet());
        return 0;
    }
    Close();
    return _bExecutePreparedQuery(nFlags);
}

int CNAStatement::_bExecuteAgainKeepingCache() {
    if (m_pclTableCacheIndex == nullptr && m_pclCommand != nullptr &&
        m_pclCommand->eGetQueryType() == NAQUERYTYPE_NONE) {
        _AddError(NA_ERRORTYPE_GENERAL, SITE_NOT_PREPARED, _pszGetLogicalName(), m_clItemName.pszGet(),
                  USER_ERROR_NOT_PREPARED, _pszGetLogicalName(), m_clItemName.pszGet());
        return 0;
    }
    // The record-save table belongs to the result that was closed.
    _FreeRecordSaveTab();
    if (!_bExecutePreparedQuery(0)) return 0;
    // The rows of this block already cached are the first ones of the new result.
    const int64_t llCached = (m_pclRecordCache != nullptr ? m_pclRecordCache->nGetNbRecord() : 0) -
                             static_cast<int64_t>(m_clBrowse.nGetBlockBase());
    if (llCached > 0 && !m_pclStatementSQL->bDataSeek(static_cast<long>(llCached))) {
        if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
        return 0;
    }
    return 1;
}

int CNAStatement::_bExecutePreparedQuery(NA_WRITEPARSEFLAGS nFlags) {
    if (m_pclStatementSQL == nullptr && !_bAllocStatementSQL()) return 0;
    return m_pclStatementSQL->bExecutePreparedQuery(nFlags);
}

// ---------------------------------------------------------------------------------- running

int CNAStatement::bExecute(NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare) {
    return _bExecute(nFlags, ePrepare);
}

int CNAStatement::bExecuteDirectNewCommand(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare) {
    _SetQuery(pclCommand);
    return bExecute(nFlags, ePrepare);
}

int CNAStatement::_bExecute(NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare) {
    m_nLastRunIntegerForm = 0;
    m_pclLastRunCommand = nullptr;
    // The kept seek's form goes to this run alone.
    const uint64_t nRerunForm = m_nRerunIntegerForm;
    m_nRerunIntegerForm = 0;
    if (m_clBrowse.bStarted()) Close();
    // The original record keeps its place among equal rows only while the same browse goes on.
    if (m_pclOriginalRecord != nullptr && !m_clBrowse.bContinuing()) {
        _SetAsideStmtOriginalRecord();
        m_clBrowse.ForgetRank();
    }
    if (!m_clBrowse.bContinuing() && (nFlags & WPF_REPOSITIONING) == 0) m_clBrowse.StartWithoutRow();
    if (m_pclCommand == nullptr || m_pclCommand->bIsEmpty()) return 1;
    m_nRerunIntegerForm = m_pclRerunCommand == m_pclCommand ? nRerunForm : 0;
    m_pclRerunCommand = nullptr;
    if (!bExecuteDirect(nFlags, ePrepare)) return 0;
    CNAStatementAccess* pclAccess = _pclAccess();
    if ((!pclAccess->bHasImportedDataSourceDesc(m_pclDataAccess) &&
         m_pclCommand->eGetQueryType() == NAQUERYTYPE_SELECT) ||
        m_pclCommand->bIsParsedQuery())
        return pclAccess->bInitImportedDataSourceDesc(m_pclDataAccess, this);
    return 1;
}

int CNAStatement::bExecuteDirect(NA_WRITEPARSEFLAGS, eNA_ST_PREPARE) {
    if (m_pclCommand == nullptr) return 0;
    // A SELECT of the statement's own table only reads its rows; a host query may call anything.
    const bool bReadsRows = m_pclCommand->eGetQueryType() == NAQUERYTYPE_SELECT && !_bSourceIsQuery();
    // A SELECT of values (a seek and the rows after a value it did not find, a filter, a browse put
    // back on its row, a next block) may run as a statement prepared on the server, its values
    // sent apart: the server then skips its parse and planning. A block the browse sent ahead is
    // taken as it came.
    const bool bPrepared = bReadsRows && m_pclCommand->nGetParameterNbr() > 0;
    // A kept seek's SELECT taken again with an integer: its prepared form runs with the integer
    // alone, no text written.
    const uint64_t nRerunForm = bPrepared ? m_nRerunIntegerForm : 0;
    m_nRerunIntegerForm = 0;
    // A bound seek's integer is its own: the parameter does not hold it yet.
    const bool bBound = m_stBound.bArmed && m_stBound.pclRunCommand == m_pclCommand;
    m_stBound.pclRunCommand = nullptr;
    int64_t llInteger = bBound ? m_stBound.llInteger : 0;
    int nRerun = -1;
    if (nRerunForm != 0 && m_pclStatementSQL != nullptr &&
        (bBound || m_pclCommand->bIntegerParameterValue(&llInteger))) {
        _FreeRecordSaveTab();
        nRerun = m_pclStatementSQL->nExecuteIntegerForm(nRerunForm, llInteger, 0);
    }
    // The text's road writes the value; a whole block's next one is foreseen from the SELECT, and a
    // group left to a block of its own is read by a search of its own made from this one.
    if (bBound && (nRerun <= 0 || m_pclStatementSQL->llGetNbRow() == m_pclCommand->llGetRowLimit() ||
                   m_pclCommand->pszGetGroupAhead() != nullptr))
        DoBoundSeekWork();
    if (nRerun >= 0) {
        m_nLastRunIntegerForm = nRerunForm;
        m_pclLastRunCommand = m_pclCommand;
        return _bAfterSelectRun(nRerun);
    }
    const auto eConversion = static_cast<CNACommand::ePARAMTYPECONV>(-1);
    const char* pszSQL = bPrepared
                             ? m_pclCommand->pszGetFormatedSQLA(eConversion, &m_stFormatedSkeleton, &m_astLiteralSpans)
                             : m_pclCommand->pszGetFormatedSQLA(eConversion, &m_stFormatedSkeleton);
    if (pszSQL == nullptr) return 0;
    int bResult = 1;
    if (*pszSQL != 0) {
        if (m_pclStatementSQL != nullptr) {
            _bResetStatementSQL();
        } else if (!_bAllocStatementSQL()) {
            return 0;
        }
        const std::vector<stNAValueApart>& aApart = m_pclCommand->aGetValuesApart();
        if (!aApart.empty())
            bResult = m_pclStatementSQL->bExecuteWithValues(pszSQL, aApart.data(), aApart.size(), 0);
        else if (bPrepared && !m_astLiteralSpans.empty())
            bResult = m_pclStatementSQL->bExecuteSelect(pszSQL, m_astLiteralSpans.data(), m_astLiteralSpans.size(), 0);
        else
            bResult = m_pclStatementSQL->bExecuteDirect(pszSQL, 0, bReadsRows);
        m_pclCommand->ReleaseLongFormatedSQL();
        if (bResult && m_pclCommand->eGetQueryType() == NAQUERYTYPE_UPDATE) {
            unsigned long nRows = 0;
            if (m_pclStatementSQL->bGetAffected_rows(&nRows) && nRows == 0 && m_pclRecord != nullptr) {
                _AddRecordLostError(ERRORTYPE_NO_ROW_CHANGED, CNAError::FILE_STATEMENT, SITE_UPDATE_NO_ROW, nullptr);
                bResult = 0;
            }
        }
    }
    if (bPrepared && m_pclStatementSQL != nullptr) {
        // What a kept seek of this command runs again with its next integer.
        m_nLastRunIntegerForm = m_pclStatementSQL->nGetLastIntegerForm();
        m_pclLastRunCommand = m_pclCommand;
        for (stSeekSelect& st : m_aSeekSelect)
            if (st.pclCommand == m_pclCommand) st.nIntegerForm = m_nLastRunIntegerForm;
    }
    return _bAfterSelectRun(bResult);
}

int CNAStatement::_bAfterSelectRun(int bResult) {
    // More rows may follow on the server only when the result holds exactly the rows the LIMIT
    // allowed, or when the condition left a group of rows to a block of its own (the next block
    // finds the rows of this group done and reads that one).
    const int64_t llLimit = m_pclCommand->llGetRowLimit();
    const int64_t llRows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetNbRow() : 0;
    const bool bMore =
        llLimit > 0 && (llRows == llLimit || (llRows > 0 && m_pclCommand->pszGetGroupAhead() != nullptr));
    m_clBrowse.SetBlock(bMore ? static_cast<int32_t>(llLimit) : NO_LIMIT, m_pclCommand->llGetRowOffset() < 1);
    // A whole block within one value of an item whose ties the key breaks: the block after it may
    // keep to that value.
    const int nKeptField = bResult && llRows == llLimit && llLimit > 1 && m_pclStatementSQL != nullptr
                               ? m_pclCommand->nDefineOf(m_pclCommand->pclGetKeptColumnNoRef())
                               : -1;
    m_pclCommand->SetRowsWithinOneValue(nKeptField >= 0 && m_pclStatementSQL->bRowsHoldOneValue(nKeptField));
    // A full block of a browse: the server may compute the next one while the host reads this one.
    // Not where the rows go into a table cache, the table as the host reads it both ways: a block
    // computed before another session's write, and read after it, would give a row that a read
    // from the other end no longer finds.
    if (bResult && m_clBrowse.nGetBlockLimit() != NO_LIMIT && m_pclCommand->eGetQueryType() == NAQUERYTYPE_SELECT &&
        !_pclAccess()->bHasTableCache(m_pclDataAccess))
        m_pclStatementSQL->PrefetchNextBlock(
            m_clBrowse.bContinuing(), _bOrderIndexed(), m_pclCommand->bMayKeepToValue(),
            m_pclCommand->bMayKeepToValue() && m_pclCommand->bRowsWithinOneValue(), m_pclCommand->bKeptToValue());
    return bResult;
}

// ---------------------------------------------------------------------------------- seeks of one shape

namespace {

// The kept text and the given one (null as empty) are the same characters; names are short.
bool _bSameText(const std::wstring& s, const wchar_t* psz) {
    if (psz == nullptr) return s.empty();
    const wchar_t* pszKept = s.c_str();
    size_t i = 0;
    for (; pszKept[i] == psz[i]; i++)
        if (psz[i] == 0) return i == s.size();
    return false;
}

}  // namespace

int CNAStatement::_nSeekLeafShape(CNAExpression** ppclLeaf, bool bSearchAlone) const {
    *ppclLeaf = nullptr;
    if (m_pclTableCacheIndex != nullptr || (!bSearchAlone && (bExistFilter() || !bExistRechercheObject()))) return -1;
    CNAExpression* pclLeaf = m_pclRecherche->pclGetExpressionNoRef(3);
    if (pclLeaf == nullptr) return -1;
    const int nShape = pclLeaf->nReusableValueShape();
    if (nShape >= 0) *ppclLeaf = pclLeaf;
    return nShape;
}

bool CNAStatement::_bSeekSelectFits(const stSeekSelect& st, const stSeekAccessShape& stAccess,
                                    const CNAExpression* pclLeaf, int nShape) const {
    return st.pclCommand != nullptr && st.nValueShape == nShape && st.pclColumn == pclLeaf->pclGetColumnNoRef() &&
           st.nOperator == static_cast<int>(pclLeaf->eGetOperator()) && st.nExpressionFlags == pclLeaf->nGetFlags() &&
           st.nSearchFlags == m_pclRecherche->nGetFlags() && st.nCountAsked == stAccess.nCountAsked &&
           _bShapeFits(st.stShape, stAccess.pszItem, stAccess.bForward, stAccess.nFlags, stAccess.llBlockLimit);
}

void CNAStatement::_KeepShape(stKeptShape& st, const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags,
                              int64_t llBlockLimit) const {
    st.sItem.assign(pszItem != nullptr ? pszItem : L"");
    st.bForward = bForward;
    st.nFlags = nFlags;
    st.llBlockLimit = llBlockLimit;
    st.pclRecord = m_pclRecord;
    st.piDataSource = m_piDataSource;
    st.pclConnection = pclGetConnectionNoRef();
    st.nColumns = m_pclRecord != nullptr ? m_pclRecord->nGetNumColumns() : 0;
    st.nOrderByOptions = m_nOrderByOptions;
    st.eLockType = m_eLockType;
    st.nBrowseFlags = m_clBrowse.nGetBrowseFlags();
    st.sStatementItem.assign(m_clItemName.pszGet() != nullptr ? m_clItemName.pszGet() : L"");
    st.sKey.assign(m_clKey.pszGet() != nullptr ? m_clKey.pszGet() : L"");
    st.nNamesSerial = m_nNamesSerial;
}

bool CNAStatement::_bShapeFits(const stKeptShape& st, const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags,
                               int64_t llBlockLimit) const {
    return st.bForward == bForward && st.nFlags == nFlags && st.llBlockLimit == llBlockLimit &&
           st.pclRecord == m_pclRecord && st.piDataSource == m_piDataSource &&
           st.pclConnection == pclGetConnectionNoRef() &&
           st.nColumns == (m_pclRecord != nullptr ? m_pclRecord->nGetNumColumns() : 0) &&
           st.nOrderByOptions == m_nOrderByOptions && st.eLockType == m_eLockType &&
           st.nBrowseFlags == m_clBrowse.nGetBrowseFlags() && _bSameText(st.sItem, pszItem) &&
           (st.nNamesSerial == m_nNamesSerial ||
            (_bSameText(st.sStatementItem, m_clItemName.pszGet()) && _bSameText(st.sKey, m_clKey.pszGet())));
}

bool CNAStatement::bCommandIsKeptSeek() const {
    if (m_pclCommand == nullptr) return false;
    for (const stSeekSelect& st : m_aSeekSelect)
        if (st.pclCommand == m_pclCommand) return true;
    return false;
}

int CNAStatement::bReuseSeekSelect(const stSeekAccessShape& stAccess, long* pnCount) {
    // Only while the statement's command is still one of them: anything else run on the
    // statement since may have changed what they were built from.
    if (!bCommandIsKeptSeek()) return 0;
    // A bound seek's SELECT runs with its value as the parameter; one that cannot is renewed.
    if (m_stBound.bArmed) {
        if (_bTakeBoundSeekSelect(stAccess, pnCount)) return 1;
        DoBoundSeekWork();
    }
    CNAExpression* pclLeaf = nullptr;
    const int nShape = _nSeekLeafShape(&pclLeaf, true);
    if (nShape < 0) return 0;
    for (stSeekSelect& st : m_aSeekSelect) {
        if (!_bSeekSelectFits(st, stAccess, pclLeaf, nShape)) continue;
        CNACommand* pclCommand = st.pclCommand;
        pclCommand->AddRef();
        // The statement lets its result go as a new build would, then takes the kept text with
        // the new value.
        ResetQuery();
        const int bValue = pclLeaf->bRefreshValueParameter(pclCommand, m_pclRecherche, nShape);
        st.nBoundType = 0;
        if (bValue) {
            pclCommand->ResetFormatedSQL();
            m_pclCommand = pclCommand;
            if (pnCount != nullptr) *pnCount = st.nCountGiven;
            // Its prepared form serves while the command's block is the one it was made with.
            m_pclRerunCommand = pclCommand;
            m_nRerunIntegerForm =
                pclCommand->llGetRowLimit() == st.llRowLimit && pclCommand->llGetRowOffset() == st.llRowOffset
                    ? st.nIntegerForm
                    : 0;
            return 1;
        }
        pclCommand->nRelease();
        // The command may hold part of the change: it is built afresh.
        ForgetSeekSelects();
        return 0;
    }
    return 0;
}

void CNAStatement::KeepSeekSelect(const stSeekAccessShape& stAccess, long nCountGiven, bool bChained) {
    if (!bChained) ForgetSeekSelects();
    CNAExpression* pclLeaf = nullptr;
    const int nShape = _nSeekLeafShape(&pclLeaf);
    if (nShape < 0 || m_pclCommand == nullptr || m_pclCommand->nGetParameterNbr() != 1 ||
        m_pclCommand->bIsParsedQuery() || m_pclCommand->eGetQueryType() != NAQUERYTYPE_SELECT)
        return;
    // One of the same shape gives way to it, else the older one.
    unsigned n = m_nNextSeekSelect;
    for (unsigned i = 0; i < 2; i++)
        if (_bSeekSelectFits(m_aSeekSelect[i], stAccess, pclLeaf, nShape)) n = i;
    stSeekSelect& st = m_aSeekSelect[n];
    m_pclCommand->AddRef();
    if (st.pclCommand != nullptr) st.pclCommand->nRelease();
    st.pclCommand = m_pclCommand;
    _KeepShape(st.stShape, stAccess.pszItem, stAccess.bForward, stAccess.nFlags, stAccess.llBlockLimit);
    st.nCountAsked = stAccess.nCountAsked;
    st.nCountGiven = nCountGiven;
    st.pclColumn = pclLeaf->pclGetColumnNoRef();
    st.nOperator = static_cast<int>(pclLeaf->eGetOperator());
    st.nExpressionFlags = pclLeaf->nGetFlags();
    st.nSearchFlags = m_pclRecherche->nGetFlags();
    st.nValueShape = nShape;
    st.nIntegerForm = m_pclLastRunCommand == m_pclCommand ? m_nLastRunIntegerForm : 0;
    st.llRowLimit = m_pclCommand->llGetRowLimit();
    st.llRowOffset = m_pclCommand->llGetRowOffset();
    st.nBoundType = 0;
    m_nNextSeekSelect = n == 0 ? 1 : 0;
}

void CNAStatement::ForgetSeekSelects() {
    for (stSeekSelect& st : m_aSeekSelect) {
        if (st.pclCommand != nullptr) st.pclCommand->nRelease();
        st = stSeekSelect{};
    }
    m_nNextSeekSelect = 0;
}

int CNAStatement::_bOrderIndexed() {
    // The catalogue's indexes are the description's keys. An item the description does not know
    // is taken to have one: a wrong guess only costs speed.
    const wchar_t* pszItem = m_clItemName.pszGet();
    if (pszItem == nullptr || *pszItem == 0) return 1;
    INAItemDescription* piItem = _pclGetItem(pszItem);
    if (piItem == nullptr) return 1;
    // An index that starts with the item and goes on with the key serves the browse's order as the
    // item's own would, and serves it better for the rows of one value or of its NULLs.
    int bKey = piItem->bIsKey() || s_bIndexOfItemThenKey(m_piDataSource, piItem) ? 1 : 0;
    // The rows of one value past the row, sorted by the key: an index of the item alone gives the
    // server the value's rows to sort at every block.
    if (bKey && m_pclCommand != nullptr && m_pclCommand->bKeptToValue() && !_bIndexOfItemThenKey(piItem)) bKey = 0;
    piItem->nExternalRelease();
    return bKey;
}

bool CNAStatement::_bIndexOfItemThenKey(INAItemDescription* piItem) const {
    return s_bIndexOfItemThenKey(m_piDataSource, piItem);
}

bool CNAStatement::s_bIndexOfItemThenKey(INADataSourceDescription* piSource, INAItemDescription* piItem) {
    if (piSource == nullptr || piItem == nullptr || piItem->pszGetName() == nullptr) return false;
    INAItemDescription* piKey = piSource->piGetBestParseItemDesc();
    if (piKey == nullptr) return false;
    // The key's columns by name, in order.
    std::vector<std::wstring> asNames{piItem->pszGetName()};
    const int nKeyParts = piKey->bIsComposedKey() ? piKey->nGetNumComponents() : 1;
    for (int i = 1; i <= nKeyParts; i++) {
        INAItemDescription* piPart = piKey->bIsComposedKey() ? piKey->piGetItemComponent(i) : piKey;
        if (piPart != nullptr && piPart->pszGetName() != nullptr) asNames.emplace_back(piPart->pszGetName());
        if (piPart != nullptr && piPart != piKey) piPart->nExternalRelease();
    }
    piKey->nExternalRelease();
    if (static_cast<int>(asNames.size()) != nKeyParts + 1) return false;
    bool bFound = false;
    const unsigned nItems = piSource->nGetNumItems();
    for (unsigned i = 0; i < nItems && !bFound; i++) {
        INAItemDescription* piIndex = piSource->piNAGetItem(i);
        if (piIndex == nullptr) continue;
        if (piIndex->bIsComposedKey() && piIndex->nGetNumComponents() >= static_cast<int>(asNames.size())) {
            bFound = true;
            for (size_t k = 0; k < asNames.size() && bFound; k++) {
                INAItemDescription* piPart = piIndex->piGetItemComponent(static_cast<int>(k) + 1);
                bFound = piPart != nullptr && piPart->pszGetName() != nullptr &&
                         wcscmp(piPart->pszGetName(), asNames[k].c_str()) == 0;
                if (piPart != nullptr) piPart->nExternalRelease();
            }
        }
        piIndex->nExternalRelease();
    }
    return bFound;
}

int CNAStatement::bGetAffectedRows(unsigned long* pnRows) {
    return m_pclStatementSQL != nullptr && m_pclStatementSQL->bGetAffected_rows(pnRows);
}

// ---------------------------------------------------------------------------------- raw values

int CNAStatement::_bFetchSQL() {
    if (m_pclStatementSQL == nullptr) return 0;
    if (m_pclStatementSQL->bFetch(0)) return 1;
    if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
    return 0;
}

int CNAStatement::bGetSQLColumnValue(CNAConvertVariant* pclValue, unsigned n) {
    if (m_pclStatementSQL == nullptr) return 0;
    if (m_pclStatementSQL->bGetValue(pclValue, n, 0)) return 1;
    return _bSQLReadFailed();
}

int CNAStatement::bGetSQLColumnValue(CAny* pclValue, unsigned n) {
    if (m_pclStatementSQL == nullptr) return 0;
    if (m_pclStatementSQL->bGetValue(pclValue, n, 0)) return 1;
    if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
    return 0;
}

int CNAStatement::bGetRequestedValue(CAny* pclValue) {
    if (!bExecute(WPF_REQUESTED_VALUE, NA_ST_PREPARE)) return 0;
    return bGetResultValue(pclValue, 0);
}

int CNAStatement::bGetResultValue(CAny* pclValue, unsigned n) {
    if (!_bFetchSQL()) return 0;
    return bGetSQLColumnValue(pclValue, n);
}

int CNAStatement::_vbGetQueryResult(CAny* ptabValues, int nValues) {
    if (!_bFetchSQL()) return 0;
    for (int i = 0; i < nValues; i++)
        if (!bGetSQLColumnValue(&ptabValues[i], static_cast<unsigned>(i))) return 0;
    return 1;
}

int CNAStatement::bExecuteAndFetch(CAny* ptabValues, int nValues, eNA_ST_PREPARE ePrepare) {
    int bResult = bExecute(0, ePrepare);
    if (bResult) bResult = bFetch(NA_PARSE_FIRST, 0, 1);
    // The values of the row the fetch landed on: reading on from there would skip the first row of
    // the result. Without a row the values stay as they are.
    if (bResult && !m_clBrowse.bOutOfFile())
        for (int i = 0; i < nValues && bResult; i++)
            bResult = bGetSQLColumnValue(&ptabValues[i], static_cast<unsigned>(i));
    Close();
    return bResult;
}

unsigned long CNAStatement::nGetRowMaxLen() {
    return m_pclStatementSQL != nullptr ? static_cast<unsigned long>(m_pclStatementSQL->llGetMaxRowLength()) : 0;
}

int CNAStatement::_bSetColumnValueFromDB(CNAColumn* pclColumn) {
    return pclColumn->bSetValueFromDB(this, 0);
}

int CNAStatement::_bUpdateNARecordFromDB() {
    if (m_pclRecord == nullptr) return 0;
    // The result columns of the record read into its current image, asked once for the row; a
    // column of another kind or record reads as it would on its own. A PostgreSQL statement with
    // a current row hands each field to its converter without asking the row again, by the plan
    // made at the first row of its result; any other statement, or one without a row (which then
    // says so), reads as bGetSQLColumnValue does.
    CPSQLStatementSQL* pclRow = nullptr;
    if (m_pclStatementSQL != nullptr && &typeid(*m_pclStatementSQL) == &typeid(CPSQLStatementSQL)) {
        pclRow = static_cast<CPSQLStatementSQL*>(m_pclStatementSQL);
        if (!pclRow->bRowCurrent()) pclRow = nullptr;
    }
    int bRead;
    if (pclRow != nullptr && (m_pclRowPlan != nullptr || (m_pclRowPlan = new (std::nothrow) CNARowPlan) != nullptr)) {
        if (!m_pclRowPlan->bFits(m_pclRecord, pclRow)) m_pclRowPlan->Build(m_pclRecord, pclRow);
        bRead = m_pclRowPlan->bUsable() ? _bUpdateNARecordByPlan(pclRow) : _bUpdateNARecordColumnsFromDB(pclRow, 0);
    } else {
        bRead = _bUpdateNARecordColumnsFromDB(pclRow, 0);
    }
    if (!bRead) return 0;
    if (m_nRowLocatorColumn >= 0)
        return _bReadRowLocator(static_cast<unsigned>(m_nRowLocatorColumn), m_nRowLocatorValues);
    return 1;
}

int CNAStatement::_bFillNextRowOfBlock(CNAStatementSQL* pclSQL) {
    // The questions of the two general steps asked once: no row kept aside by another statement's
    // write, no row locator, the statement's own fills (a class of its own may read otherwise) and
    // the plan made for this record and result. Each row of a block then costs the plan's walk
    // alone.
    if (m_pnRecordSaveTab == nullptr && m_nRowLocatorColumn < 0 && m_pclRowPlan != nullptr && m_pclRowPlan->bUsable() &&
        &typeid(*this) == &typeid(CNAStatement) && &typeid(*pclSQL) == &typeid(CPSQLStatementSQL)) {
        CPSQLStatementSQL* pclRow = static_cast<CPSQLStatementSQL*>(pclSQL);
        if (pclRow->bRowCurrent() && m_pclRowPlan->bFits(m_pclRecord, pclRow)) {
            m_clBrowse.SetOriginalSetByFill(false);
            if (_bUpdateNARecordByPlan(pclRow)) {
                // The row is the result's as it stands: it can be read again from there.
                m_bOriginalLater = true;
                return 1;
            }
            _PutBackRowBeforeFill();
            return 0;
        }
    }
    return _bUpdateNARecord(NA_PARSE_NEXT);
}

// ---------------------------------------------------------------------------------- the original taken later

bool CNAStatement::bNotePendingOriginal(CNARecordValue* pclValue) {
    // Only a PostgreSQL statement's result row is read again, into a record of the layout's.
    if (m_pclStatementSQL == nullptr || &typeid(*m_pclStatementSQL) != &typeid(CPSQLStatementSQL) ||
        _pclRebuildRecord() == nullptr)
        return false;
    auto* pclRow = static_cast<CPSQLStatementSQL*>(m_pclStatementSQL);
    SettlePendingOriginal();
    pclValue->AddRef();
    m_pclPendingOriginal = pclValue;
    m_pPendingResult = pclRow->stGetRowPlace().pResult;
    pclRow->NoteRowPendingFor(this);
    return true;
}

void CNAStatement::RebuildPendingRow(CNARecordValue* pclValue, int nRow) {
    if (pclValue != m_pclPendingOriginal) return;
    m_pclPendingOriginal = nullptr;
    if (m_pclStatementSQL != nullptr && &typeid(*m_pclStatementSQL) == &typeid(CPSQLStatementSQL))
        static_cast<CPSQLStatementSQL*>(m_pclStatementSQL)->NoteRowPendingFor(nullptr);
    if (!_bRebuildRow(pclValue, nRow) && m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
    pclValue->nRelease();
}

void CNAStatement::_DropPendingOriginal() {
    CNARecordValue* pclValue = m_pclPendingOriginal;
    if (pclValue == nullptr) return;
    m_pclPendingOriginal = nullptr;
    if (m_pclStatementSQL != nullptr && &typeid(*m_pclStatementSQL) == &typeid(CPSQLStatementSQL))
        static_cast<CPSQLStatementSQL*>(m_pclStatementSQL)->NoteRowPendingFor(nullptr);
    if (pclValue->bPendingOn(this)) pclValue->DropPending();
    pclValue->nRelease();
}

int CNAStatement::_bRebuildRow(CNARecordValue* pclValue, int nRow) {
    if (m_pclStatementSQL == nullptr || &typeid(*m_pclStatementSQL) != &typeid(CPSQLStatementSQL)) return 0;
    auto* pclRow = static_cast<CPSQLStatementSQL*>(m_pclStatementSQL);
    CNARecord* pclRecord = _pclRebuildRecord();
    // The row is read from the result it was noted in, which the statement still holds.
    if (pclRecord == nullptr || pclRow->stGetRowPlace().pResult != m_pPendingResult || nRow < 0 ||
        nRow >= pclRow->llGetNbRow())
        return 0;
    const CPSQLStatementSQL::stRowStand stStand = pclRow->stGetRowStand();
    pclRow->StandOn({nRow, 0});
    const int bFilled = _bFillColumnsFromDB(pclRecord, pclRow, 0);
    pclRow->StandOn(stStand);
    return bFilled && pclValue->bTakeRebuiltRow(pclRecord->pclGetCurrentRecordValueNoRef());
}

CNARecord* CNAStatement::_pclRebuildRecord() {
    if (m_pclRecord == nullptr || !m_bAccessPassesOn || m_pclDataAccess == nullptr) return nullptr;
    if (m_pclRebuildRecord != nullptr && m_nRebuildSerial == m_pclRecord->nGetColumnsSerial())
        return m_pclRebuildRecord;
    if (m_pclRebuildRecord != nullptr) {
        m_pclRebuildRecord->nRelease();
        m_pclRebuildRecord = nullptr;
    }
    CNARecord* pclRecord = m_pclDataAccess->pclNewRecordOfLayout();
    if (pclRecord == nullptr) return nullptr;
    // Its columns must be the record's, one for one, for its image to be the record's.
    if (pclRecord->nGetNumColumns() != m_pclRecord->nGetNumColumns()) {
        pclRecord->nRelease();
        return nullptr;
    }
    m_pclRebuildRecord = pclRecord;
    m_nRebuildSerial = m_pclRecord->nGetColumnsSerial();
    return pclRecord;
}

namespace {

constexpr unsigned CP_UTF8_ROW = 65001;

// Whether the field is a date as the server writes it in the ISO style, YYYY-MM-DD and no more.
bool _bISODate(const char* psz) {
    auto bDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (int i = 0; i < 10; i++)
        if (i == 4 || i == 7 ? psz[i] != '-' : !bDigit(psz[i])) return false;
    return psz[10] == 0;
}

// The text of a plain column's field (not empty) written by the column's writer straight into the
// slot of its converter, which then stands as its own road would leave it; false, the converter's
// road left to read the text, when the converter no longer holds a value of the planned type in a
// slot or the writer does not read that text. COUNT: the text's bytes added to *pllBytes when it
// is written (a writer reads the text of a field the server sends as text).
template <bool COUNT>
[[gnu::always_inline]] inline bool _bWriteRowText(const CNARowPlan::stColumn& st, CNAConvertVariant* pclValue,
                                                  const char* pszText, unsigned nCodePage, CPSQLStatementSQL* pclRow,
                                                  int64_t* pllBytes) {
    switch (st.eWriter) {
        case CNARowPlan::WRITER_INTEGER: {
            unsigned char* pbySlot = pclValue->pbyRowSlot(st.nVQType);
            if (pbySlot == nullptr ||
                !NA_bServerIntegerToStorageZ(pszText, st.nVQType, pbySlot, pclValue->nGetRowSlotRoom()))
                return false;
            pclValue->RowSlotSet();
            if constexpr (COUNT) *pllBytes += static_cast<int64_t>(strlen(pszText));
            return true;
        }
        case CNARowPlan::WRITER_MONEY: {
            unsigned char* pbySlot = pclValue->pbyRowSlot(VQTYPE_CY);
            if (pbySlot == nullptr || !NA_bServerMoneyToStorageZ(pszText, pbySlot, pclValue->nGetRowSlotRoom()))
                return false;
            pclValue->RowSlotSet();
            if constexpr (COUNT) *pllBytes += static_cast<int64_t>(strlen(pszText));
            return true;
        }
        case CNARowPlan::WRITER_UTF16: {
            // Another code page's text goes through its conversion.
            if (nCodePage != CP_UTF8_ROW) return false;
            unsigned char* pbySlot = pclValue->pbyRowTextSlot(st.nVQType);
            const unsigned long nCapacity = pclValue->nGetRowSlotRoom();
            const int nRoom = nCapacity >= 2 ? static_cast<int>(nCapacity / 2) - 1 : 0;
            if (pbySlot == nullptr || nRoom <= 0) return false;
            // Damaged text is the platform's conversion's to read.
            const size_t nText = strlen(pszText);
            const int nUnits = NA_nServerUTF8ToUTF16(pszText, nText, pbySlot, nRoom);
            if (nUnits < 0) return false;
            pclValue->RowSlotSetUnits(static_cast<unsigned long>(nUnits));
            if constexpr (COUNT) *pllBytes += static_cast<int64_t>(nText);
            return true;
        }
        case CNARowPlan::WRITER_BOOL: {
            unsigned char* pbySlot = pclValue->pbyRowSlot(VQTYPE_BOOL);
            if (pbySlot == nullptr) return false;
            pbySlot[0] = CNAConvertVariant::s_bTextToBool(pszText) ? 1 : 0;
            pclValue->RowSlotSet();
            // The server writes a boolean as one letter.
            if constexpr (COUNT) *pllBytes += pszText[1] == 0 ? 1 : static_cast<int64_t>(strlen(pszText));
            return true;
        }
        case CNARowPlan::WRITER_DATETIME: {
            // A text that names an infinity has its own road.
            if (pszText[0] < '0' || pszText[0] > '9') return false;
            unsigned char* pbySlot = pclValue->pbyRowDateTimeSlot();
            if (pbySlot == nullptr || pclValue->piGetItemAnalyseNoRef() != st.pclItem) return false;
            const unsigned long nText = strlen(pszText);
            CDateTime clDate;
            if (!NA_bServerDateTimeToHost(pszText, nText, &clDate.m_dwDate, &clDate.m_dwTime)) return false;
            memcpy(pbySlot, &clDate, sizeof(clDate));
            // The server's text stays in the result: the row's copies take a reference on it.
            pclValue->RowDateTimeSet(
                pszText, nText, pclValue->pclGetServerTextTargetNoRef() != nullptr ? pclRow->pclHoldResult() : nullptr);
            if constexpr (COUNT) *pllBytes += static_cast<int64_t>(nText);
            return true;
        }
        case CNARowPlan::WRITER_DATE: {
            // The server's ISO date alone: a date before Christ and a year past 9999 (which the
            // converter leaves empty) and an infinity (the calendar's last or first day) are the
            // converter's to read.
            if (!_bISODate(pszText)) return false;
            unsigned char* pbySlot = pclValue->pbyRowSlot(st.nVQType);
            if (pbySlot == nullptr || pclValue->piGetItemAnalyseNoRef() != st.pclItem ||
                pclValue->pclGetServerTextTargetNoRef() != nullptr)
                return false;
            // The digits where the converter writes them: the slot cleared, then at most its room
            // less the terminator's byte.
            const unsigned long nRoom = pclValue->nGetRowSlotRoom();
            const char acDigits[8] = {pszText[0], pszText[1], pszText[2], pszText[3],
                                      pszText[5], pszText[6], pszText[8], pszText[9]};
            memset(pbySlot, 0, nRoom);
            memcpy(pbySlot, acDigits, nRoom > 8 ? 8 : (nRoom > 0 ? nRoom - 1 : 0));
            pclValue->RowSlotSet();
            // YYYY-MM-DD and its end.
            if constexpr (COUNT) *pllBytes += 10;
            return true;
        }
        default:
            return false;
    }
}

// What the steps of a row's fill by the plan share.
struct stPlanFill {
    CPSQLStatementSQL* pclRow;
    CNAYFRecord* pclImage;
    unsigned nCodePage;
    unsigned nDefinedBytes;
    // The image's defined flags, when they hold every writer's bit: a written column sets its bit
    // there without asking the image. Asked again after any road but a writer's, which may have
    // changed the image.
    unsigned char* pbyDefined;
    // A column's item is asked again only when some item of the process changed since the plan
    // last found them all as it read them, or since the row began: a writer changes none, but
    // whatever a converter's or a column's own road runs may.
    uint64_t nFacts;
    bool bAskAll;
    bool bAsk;
    // The first leading writer's column the writer did not take, its text taken (nTaken: 1 the
    // text, 2 the call's fault).
    const char* pszTaken;
    int nTaken;
    // The row the fill reads, and the bytes of its fields counted so far (a fill that counts
    // them: BYTES_LOST once one cannot be known).
    CPSQLStatementSQL::stRowPlace stPlace;
    int64_t llBytes;

    unsigned char* pbyGetDefinedFlags() const {
        return pclImage != nullptr && pclImage->nGetFlagFieldSize() >= nDefinedBytes ? pclImage->pbyGetNullValuesFlags()
                                                                                     : nullptr;
    }
    void NoteOtherRoad() { bAsk = bAsk || NA_nGetItemFactsSerial() != nFacts; }
    // Every item asked and found as read, none changed meanwhile: the next rows need not ask.
    void NoteItemsFound(CNARowPlan* pclPlan) const {
        if (bAskAll && NA_nGetItemFactsSerial() == nFacts) pclPlan->ItemsFoundAt(nFacts);
    }
};

[[gnu::always_inline]] inline stPlanFill _stOpenPlanFill(const CNARowPlan& clPlan, const CNARecord* pclRecord,
                                                         CPSQLStatementSQL* pclRow) {
    // (CNARecord::pclGetNAYFRecord, whose road through the model's services is not needed here.)
    const CNARecordValue* pclCurrent = pclRecord->pclGetCurrentRecordValueNoRef();
    stPlanFill st{pclRow,
                  pclCurrent != nullptr ? pclCurrent->pclGetNAYFRecord() : nullptr,
                  pclRow->nGetRowCodePage(),
                  clPlan.nGetDefinedBytes(),
                  nullptr,
                  NA_nGetItemFactsSerial(),
                  false,
                  false,
                  nullptr,
                  0,
                  pclRow->stGetRowPlace(),
                  0};
    st.pbyDefined = st.pbyGetDefinedFlags();
    st.bAskAll = !clPlan.bItemsFoundAt(st.nFacts);
    st.bAsk = st.bAskAll;
    return st;
}

// Far enough below zero that no row's bytes added to it reach zero.
constexpr int64_t BYTES_LOST = INT64_MIN / 2;

// The bytes of a text the fill took, one the server sent as text.
template <bool COUNT>
[[gnu::always_inline]] inline void _CountTextBytes(stPlanFill* pf, const char* pszText) {
    if constexpr (COUNT) pf->llBytes += static_cast<int64_t>(strlen(pszText));
}

// The bytes of field nField as the longest row's walk counts them, asked of the result.
template <bool COUNT>
inline void _CountFieldBytes(stPlanFill* pf, unsigned nField) {
    if constexpr (COUNT) {
        const int64_t llField = pf->pclRow->llRowFieldBytes(pf->stPlace, nField);
        pf->llBytes = llField < 0 ? BYTES_LOST : pf->llBytes + llField;
    }
}

// The row read whole by the plan: the fields no column counted are added, and the row's bytes
// noted for the longest row.
template <bool COUNT>
[[gnu::always_inline]] inline void _EndRowBytes(const CNARowPlan& clPlan, stPlanFill* pf) {
    if constexpr (COUNT) {
        for (const unsigned nField : clPlan.vGetUnreadFields()) _CountFieldBytes<COUNT>(pf, nField);
        pf->pclRow->NoteRowBytes(pf->stPlace, pf->llBytes);
    }
}

// The writers' columns the plan begins with, while no item is to be asked and the image's flags
// hold their bits: each field's text into its slot, without the step's or the item's question.
// The first the writer does not take (a NULL, a fault of the call, a text of another form) is
// left to the walk, its text taken here. Returns the first column the walk reads.
template <bool COUNT>
[[gnu::always_inline]] inline const CNARowPlan::stColumn* _pstWriteLeadingColumns(const CNARowPlan& clPlan,
                                                                                  stPlanFill* pf) {
    const CNARowPlan::stColumn* pst = clPlan.pstGetColumns();
    if (pf->bAskAll || pf->pbyDefined == nullptr) return pst;
    const CNARowPlan::stColumn* const pstWriters = pst + clPlan.nGetLeadingWriters();
    CPSQLStatementSQL* pclRow = pf->pclRow;
    const CPSQLStatementSQL::stRowPlace stPlace = pf->stPlace;
    for (; pst != pstWriters; pst++) {
        const CNARowPlan::stColumn& st = *pst;
        if (!pclRow->bGetRowTextAt(stPlace, static_cast<unsigned>(st.stItem.nIndice), &pf->pszTaken)) {
            pf->nTaken = 2;
            break;
        }
        if (*pf->pszTaken == 0 ||
            !_bWriteRowText<COUNT>(st, st.pclValue, pf->pszTaken, pf->nCodePage, pclRow, &pf->llBytes)) {
            pf->nTaken = 1;
            break;
        }
        pf->pbyDefined[st.nDefinedByte] |= st.byDefinedMask;
    }
    return pst;
}

// A plain column's field read (CNASQLColumn::bSetRowValueFromDB of a plain item, the facts and
// the road known): its writer's text first, read by the converter's road when the writer does not
// take it. PLAIN_WRITTEN when the writer wrote it, its defined bit set; else 1 read, 0 not.
constexpr int PLAIN_WRITTEN = -1;

template <bool COUNT>
[[gnu::always_inline]] inline int _nReadPlainColumn(const CNARowPlan::stColumn& st, stPlanFill* pf) {
    CPSQLStatementSQL* pclRow = pf->pclRow;
    const unsigned nField = static_cast<unsigned>(st.stItem.nIndice);
    if (pf->nTaken != 0) {
        // A leading writer's column whose text the writer did not take, its text taken before.
        const int nText = pf->nTaken;
        pf->nTaken = 0;
        if (nText == 2) return 0;
        _CountTextBytes<COUNT>(pf, pf->pszTaken);
        return pclRow->bSetRowText(st.pclValue, nField, pf->pszTaken, st.eRoad, pf->nCodePage) ? 1 : 0;
    }
    if (st.eStep == CNARowPlan::STEP_WRITE) {
        const char* pszText = nullptr;
        if (!pclRow->bGetRowText(nField, &pszText)) return 0;
        if (*pszText != 0 && _bWriteRowText<COUNT>(st, st.pclValue, pszText, pf->nCodePage, pclRow, &pf->llBytes)) {
            // Written, and so not NULL.
            if (pf->pbyDefined != nullptr)
                pf->pbyDefined[st.nDefinedByte] |= st.byDefinedMask;
            else if (pf->pclImage != nullptr)
                pf->pclImage->SetPlainDefinedAt(st.nDefinedByte, st.byDefinedMask);
            return PLAIN_WRITTEN;
        }
        _CountTextBytes<COUNT>(pf, pszText);
        return pclRow->bSetRowText(st.pclValue, nField, pszText, st.eRoad, pf->nCodePage) ? 1 : 0;
    }
    // STEP_PLAIN
    _CountFieldBytes<COUNT>(pf, nField);
    if (st.eRoad == CPSQLStatementSQL::ROWROAD_GENERAL) return pclRow->bGetValue(st.pclValue, nField, 0) ? 1 : 0;
    const char* pszText = nullptr;
    if (!pclRow->bGetRowText(nField, &pszText)) return 0;
    return pclRow->bSetRowText(st.pclValue, nField, pszText, st.eRoad, pf->nCodePage) ? 1 : 0;
}

// The image's defined bit of a plain column read by its converter's road, as its value stands.
[[gnu::always_inline]] inline void _MarkPlainColumnDefined(const CNARowPlan::stColumn& st, const stPlanFill& f) {
    if (f.pclImage == nullptr) return;
    if (!st.pclValue->bIsNull())
        f.pclImage->SetPlainDefinedAt(st.nDefinedByte, st.byDefinedMask);
    else
        f.pclImage->SetItemValueDefined(st.pclItem, st.stItem.nIndice, false, 0, 0);
}

// What the step of a memo left to do.
enum eMEMOFILL { MEMO_DONE, MEMO_FAILED, MEMO_COLUMN_ROAD };

// CNASQLColumn::_bSetMemoFromDB, the memo's text left in the result for its first read; the empty
// text and the bytes of another form are the column's own fill's (MEMO_COLUMN_ROAD).
// fnFailed reports the call's fault.
template <bool COUNT, typename FAILED>
[[gnu::always_inline]] inline eMEMOFILL _eFillMemoColumn(const CNARowPlan::stColumn& st, stPlanFill* pf,
                                                         FAILED fnFailed) {
    CPSQLStatementSQL* pclRow = pf->pclRow;
    CNAConvertVariant* pclValue = st.pclValue;
    st.pclColumn->SetNotModified();
    if (!pclValue->bIsRowMemoOf(st.nVQType)) pclValue->InitTypeVariantAny(st.nVQType, 0);
    const char* pszText = nullptr;
    if (!pclRow->bGetRowText(static_cast<unsigned>(st.stItem.nIndice), &pszText)) {
        fnFailed();
        pclValue->SetNull();
        return MEMO_FAILED;
    }
    CNARowTextHold* pclHold = nullptr;
    if (*pszText != 0 && (st.eWriter == CNARowPlan::WRITER_MEMO_TEXT || (pszText[0] == '\\' && pszText[1] == 'x')) &&
        (pclHold = pclRow->pclHoldResult()) != nullptr) {
        pclValue->SetPendingText(pclHold, pszText, pf->nCodePage);
        if (pf->pclImage != nullptr) pf->pclImage->SetMemoDefinedAt(st.stItem.nIndice, st.nOffset, st.nSize);
        _CountTextBytes<COUNT>(pf, pszText);
        return MEMO_DONE;
    }
    if (*pszText == 0) {
        // A NULL memo as the general road leaves it: the value NULL, the item not defined.
        const int nNull = pclRow->nRowFieldNull(static_cast<unsigned>(st.stItem.nIndice));
        if (nNull < 0) {
            fnFailed();
            pclValue->SetNull();
            return MEMO_FAILED;
        }
        if (nNull == 1) {
            pclValue->SetRowMemoNull();
            if (pf->pclImage != nullptr) pf->pclImage->SetItemValueDefined(st.pclItem, st.stItem.nIndice, true, 0, 0);
            pf->NoteOtherRoad();
            pf->pbyDefined = pf->pbyGetDefinedFlags();
            return MEMO_DONE;
        }
    }
    return MEMO_COLUMN_ROAD;
}

}  // namespace

int CNAStatement::_bUpdateNARecordByPlan(CPSQLStatementSQL* pclRow) {
    // The row counted where its texts are read spares the longest row's walk its fields.
    if (m_pclRowPlan->bCountsBytes() && pclRow->bCountsRowBytes(m_pclRowPlan->nGetResultFields()))
        return _bFillByPlan<true>(pclRow);
    return _bFillByPlan<false>(pclRow);
}

template <bool COUNT>
int CNAStatement::_bFillByPlan(CPSQLStatementSQL* pclRow) {
    const CNARowPlan::stColumn* const pstFirst = m_pclRowPlan->pstGetColumns();
    const CNARowPlan::stColumn* const pstEnd = pstFirst + m_pclRowPlan->nGetCount();
    stPlanFill stFill = _stOpenPlanFill(*m_pclRowPlan, m_pclRecord, pclRow);
    auto fnFailed = [this]() { return _bSQLReadFailed(); };
    for (const CNARowPlan::stColumn* pst = _pstWriteLeadingColumns<COUNT>(*m_pclRowPlan, &stFill); pst != pstEnd;
         pst++) {
        const CNARowPlan::stColumn& st = *pst;
        if (stFill.bAsk && !st.bItemUnchanged()) {
            // An item changed in place since the plan was made: this column and the next ones
            // are read as the general fill reads them, and the next row makes the plan again.
            m_pclRowPlan->Forget();
            return _bUpdateNARecordColumnsFromDB(pclRow, static_cast<int>(pst - pstFirst));
        }
        // A leading writer's column whose text was taken is of STEP_WRITE.
        if (st.eStep == CNARowPlan::STEP_WRITE || st.eStep == CNARowPlan::STEP_PLAIN) {
            const int bRead = _nReadPlainColumn<COUNT>(st, &stFill);
            if (bRead == PLAIN_WRITTEN) continue;
            stFill.NoteOtherRoad();
            if (!bRead) fnFailed();
            _MarkPlainColumnDefined(st, stFill);
            if (!bRead) return 0;
            stFill.pbyDefined = stFill.pbyGetDefinedFlags();
            continue;
        }
        switch (st.eStep) {
            case CNARowPlan::STEP_MEMO: {
                const eMEMOFILL eMemo = _eFillMemoColumn<COUNT>(st, &stFill, fnFailed);
                if (eMemo == MEMO_FAILED) return 0;
                if (eMemo == MEMO_DONE) continue;
                break;
            }
            case CNARowPlan::STEP_END:
                stFill.NoteItemsFound(m_pclRowPlan);
                _EndRowBytes<COUNT>(*m_pclRowPlan, &stFill);
                return 1;
            case CNARowPlan::STEP_OWN:
                if (!_bSetColumnValueFromDB(st.pclColumn)) return 0;
                // A column's own read is not the plan's to foresee: what follows is read as the
                // general fill reads it when the columns or the table changed under it.
                if (!m_pclRowPlan->bFits(m_pclRecord, pclRow))
                    return _bUpdateNARecordColumnsFromDB(pclRow, static_cast<int>(pst - pstFirst) + 1);
                stFill.NoteOtherRoad();
                stFill.pbyDefined = stFill.pbyGetDefinedFlags();
                continue;
            default:
                break;
        }
        // The column's own fill of a row: any other result column, and a memo whose text the
        // result does not keep for it.
        const CPSQLStatementSQL::eROWROAD eRoad = st.eRoad;
        const unsigned nCodePage = stFill.nCodePage;
        auto fnRead = [this, pclRow, eRoad, nCodePage](CNAConvertVariant* pclValue, unsigned nField) {
            return pclRow->bGetRowValue(pclValue, nField, eRoad, nCodePage) ? 1 : _bSQLReadFailed();
        };
        if (!static_cast<CNASQLColumn*>(st.pclColumn)->bSetRowValueFromDB(st.stItem, stFill.pclImage, 0, fnRead))
            return 0;
        _CountFieldBytes<COUNT>(&stFill, static_cast<unsigned>(st.stItem.nIndice));
        stFill.NoteOtherRoad();
        stFill.pbyDefined = stFill.pbyGetDefinedFlags();
    }
    stFill.NoteItemsFound(m_pclRowPlan);
    _EndRowBytes<COUNT>(*m_pclRowPlan, &stFill);
    return 1;
}

int CNAStatement::_bUpdateNARecordColumnsFromDB(CPSQLStatementSQL* pclRow, int nFirst) {
    return _bFillColumnsFromDB(m_pclRecord, pclRow, nFirst);
}

int CNAStatement::_bFillColumnsFromDB(CNARecord* pclRecord, CPSQLStatementSQL* pclRow, int nFirst) {
    auto fnRead = [this, pclRow](CNAConvertVariant* pclValue, unsigned nField) {
        if (pclRow != nullptr && pclRow->bGetRowValue(pclValue, nField)) return 1;
        return pclRow != nullptr ? _bSQLReadFailed() : bGetSQLColumnValue(pclValue, nField);
    };
    CNAYFRecord* pclImage = nullptr;
    bool bImage = false;
    const int nColumns = pclRecord->nGetNumColumns();
    for (int i = nFirst; i < nColumns; i++) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnAt(i);
        const CNASQLColumn::stRowItem stItem = CNASQLColumn::s_stGetRowItem(pclColumn->piGetItemNoRef());
        // Composite keys come last and hold no value of their own.
        if (stItem.bComposedKey) break;
        if (&typeid(*pclColumn) == &typeid(CNASQLColumn) && pclColumn->pclGetRecordNoRef() == pclRecord) {
            if (!bImage) {
                pclImage = pclRecord->pclGetNAYFRecord();
                bImage = true;
            }
            if (!static_cast<CNASQLColumn*>(pclColumn)->bSetRowValueFromDB(stItem, pclImage, 0, fnRead)) return 0;
        } else if (!_bSetColumnValueFromDB(pclColumn)) {
            return 0;
        }
    }
    return 1;
}

int CNAStatement::_bSQLReadFailed() {
    if (m_pclError != nullptr) m_pclError->Copy(m_pclStatementSQL->pclGetError());
    return 0;
}

int CNAStatement::bGetBLOB(const wchar_t* pszItem, CAny* pclValue) {
    if (m_pclRecord == nullptr) return 0;
    // The host reads the memo of every row by the same item: the column found for it last time while
    // it stands (_bKeptMemoColumnFor).
    if (!_bKeptMemoColumnFor(pszItem)) {
        CNAColumn* pclFound = m_pclRecord->pclGetColumnNoRef(pszItem);
        m_stMemoColumn = pclFound != nullptr ? stMemoColumn{m_pclRecord, m_pclRecord->nGetColumnsSerial(), pclFound}
                                             : stMemoColumn{};
    }
    CNAColumn* pclColumn = m_stMemoColumn.pclColumn;
    return pclColumn != nullptr ? pclColumn->bGetBLOB(pclValue) : 0;
}

int CNAStatement::bExtraitMemo(const wchar_t* pszItem, const wchar_t* pszFile) {
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(pszItem) : nullptr;
    return pclColumn != nullptr ? pclColumn->bHExtraitMemo(pszFile) : 0;
}

void CNAStatement::_DumpQuery(CNACommand* pclCommand) {
    if (m_pclError == nullptr || pclCommand == nullptr) return;
    const wchar_t* pszDump = pclCommand->pszGetCommandDump();
    if (pszDump != nullptr) m_pclError->AddDebugMessageNoFormatFirst(pszDump);
}

// ---------------------------------------------------------------------------------- structure

int CNAStatement::bGetQueryStructure(CNADataSourceDescription* pclDescription) {
    if (!_bGetQueryStructure(pclDescription, 0)) return 0;
    if (m_pclCommand != nullptr && m_pclCommand->eGetQueryType() == NAQUERYTYPE_NONE)
        m_pclCommand->SetNAQueryType(pclDescription->nGetNumItems() > 0 ? NAQUERYTYPE_SELECT
                                                                        : static_cast<eNAQUERYTYPE>(8));
    return 1;
}

int CNAStatement::_bGetQueryStructure(CNADataSourceDescription* pclDescription, int n) {
    if (n != 0) return 1;
    if (pclDescription == nullptr) return 0;
    return pclDescription->bInitDataSourceDescriptionFromStatement(m_pclStatementSQL) ? 1 : 0;
}

// ---------------------------------------------------------------------------------- counts

int CNAStatement::bGetNbEnr(int64_t* pllCount, NA_WRITEPARSEFLAGS nFlags, int nOption) {
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (_bSourceIsQuery() && pclCnx != nullptr && !pclCnx->bSupportSubQuery())
        return _bGetNbEnr_NoSubQuery(pllCount, nFlags, nOption);
    *pllCount = -1;
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand = _pclAllocCommand();
    if (pclCommand == nullptr) return 0;
    CAny clValue;
    int bResult = _bBuildQueryCOUNT(pclCommand, nFlags, nOption);
    if (bResult) bResult = bGetRequestedValue(&clValue);
    ResetStatement();
    if (bResult) *pllCount = s_llRequestedCount(&clValue);
    pclCommand->nRelease();
    return bResult;
}

int64_t CNAStatement::s_llRequestedCount(CAny* pclValue) {
    int64_t llCount = -1;
    void* pData = nullptr;
    if (pclValue->__nCastTo(VQTYPE_I8, nullptr, 0) <= 99 && !pclValue->bIsNull() &&
        pclValue->nGetTypeCode() == VQTYPE_I8 && pclValue->pclGetValeur()->nGetDataAdr(&pData) == 0 && pData != nullptr)
        memcpy(&llCount, pData, sizeof(int64_t));
    return llCount;
}

int CNAStatement::_bGetNbEnr_NoSubQuery(int64_t* pllCount, NA_WRITEPARSEFLAGS, int) {
    *pllCount = -1;
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand = _pclAllocCommand();
    if (pclCommand == nullptr) return 0;
    int bResult = _pclAccess()->bBuildSelect(m_pclDataAccess, pclCommand, this, nullptr, 1, 0, nullptr);
    if (bResult) {
        pclCommand->SetRowLimit(-1);
        bResult = bExecute(0, NA_ST_NOPREPARE);
    }
    if (bResult) bResult = bFetch(NA_PARSE_FIRST, 0, 1);
    int64_t llCount = 0;
    while (bResult && !m_clBrowse.bOutOfFile()) {
        llCount++;
        bResult = bFetch(NA_PARSE_NEXT, 0, 1);
    }
    if (bResult) *pllCount = llCount;
    pclCommand->nRelease();
    return bResult;
}

// ---------------------------------------------------------------------------------- writes

int CNAStatement::_bReadRowLocator(unsigned n, int nValues) {
    CNARecordValue* pclCurrent = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValueNoRef() : nullptr;
    if (pclCurrent == nullptr) return 1;
    const int nIndex = _nRowLocatorIndex();
    for (int k = 0; k < nValues; k++) {
        CNAConvertVariant* pclValue = CNADriver::s_pclDriver != nullptr
                                          ? CNADriver::s_pclDriver->pclAllocVariant(m_pclError, pclGetConnectionNoRef())
                                          : nullptr;
        if (pclValue == nullptr) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
            return 0;
        }
        pclValue->AddRef();
        pclValue->InitTypeVariantAny(VQTYPE_DSTRW, 0);
        int bResult = bGetSQLColumnValue(pclValue, n + static_cast<unsigned>(k));
        if (bResult) bResult = pclCurrent->bShareMemoValue(nIndex + k, pclValue);
        pclValue->nRelease();
        if (!bResult) return 0;
    }
    // The row as read now is designated by its own locator only.
    if (nValues == ROWLOCATOR_VALUES && pclCurrent->pclGetMemoValueNoRef(nIndex + ROWLOCATOR_VALUES) != nullptr)
        for (int k = ROWLOCATOR_VALUES; k <= ROWLOCATOR_COMMITS; k++)
            if (!pclCurrent->bShareMemoValue(nIndex + k, nullptr)) return 0;
    return 1;
}

int CNAStatement::bReadBackRefused() const {
    if (m_tabReturned.nGetNbElement() == 0 || m_pclStatementSQL == nullptr ||
        &typeid(*m_pclStatementSQL) != &typeid(CPSQLStatementSQL))
        return 0;
    const char* pszState = static_cast<const CPSQLStatementSQL*>(m_pclStatementSQL)->pszGetLastState();
    return strcmp(pszState, "42501") == 0 || strcmp(pszState, "0A000") == 0;
}

int CNAStatement::_bReadReturnedRow() {
    if (!_bFetchSQL()) return 0;
    if (m_nReturnedLocator > 0 &&
        !_bReadRowLocator(static_cast<unsigned>(m_tabReturned.nGetNbElement()), static_cast<int>(m_nReturnedLocator)))
        return 0;
    const unsigned nSameAt = static_cast<unsigned>(m_tabReturned.nGetNbElement()) + m_nReturnedLocator;
    int nSame = 0;
    for (int j = 0; j < m_tabReturned.nGetNbElement(); j++) {
        CNAColumn* pclColumn = m_tabReturned.GetAt(j);
        CNAConvertVariant* pclValue = pclColumn->pclGetNAValue();
        if (pclValue == nullptr) return 0;
        if (nSame < m_tabReturnedSame.nGetNbElement() && m_tabReturnedSame[nSame] == j) {
            // A memo sent beside the text: the server stored the very value that was sent (the
            // record keeps it, or takes it from the command where it holds another), or its own,
            // read below as any other.
            CAny clSame;
            if (!bGetSQLColumnValue(&clSame, nSameAt + static_cast<unsigned>(nSame++))) return 0;
            if (_bTrueText(clSame)) {
                const bool bHeld = pclValue->eGetVarType() == NAVARTYPE_ANY &&
                                   pclValue->pclGetValue()->nGetType() == pclColumn->eGetVQType();
                CNAConvertVariant* pclSent = m_pclCommand->pclGetValueApartNoRef(pclColumn);
                CAny clSent;
                if (!bHeld && (pclSent == nullptr || !pclSent->bGetValue(&clSent) || !pclValue->bSetValue(&clSent)))
                    return 0;
                pclColumn->SetNotModified();
                pclColumn->_SetItemValueDefinedInYFRecord(1, 0);
                continue;
            }
        }
        if (pclColumn->bIsMemo()) {
            pclColumn->SetNotModified();
            // A memo that already holds a value of its type keeps it while the server's is read:
            // the read finds the value the host has just written there, most often, and keeps it
            // rather than make a second copy of a text or bytes of many megabytes.
            const bool bHeld = pclValue->eGetVarType() == NAVARTYPE_ANY &&
                               pclValue->pclGetValue()->nGetType() == pclColumn->eGetVQType();
            if (!bHeld) pclValue->InitTypeVariantAny(pclColumn->eGetVQType(), 0);
        }
        if (!bGetSQLColumnValue(pclValue, static_cast<unsigned>(j))) {
            if (pclColumn->bIsMemo()) pclValue->SetNull();
            return 0;
        }
        pclColumn->_SetItemValueDefinedInYFRecord(pclValue->bIsNull() ? 0 : 1, 0);
    }
    return 1;
}

int CNAStatement::bUpdateRecordAfterInsert(eNAQUERYTYPE, NA_WRITEPARSEFLAGS nFlags) {
    // The row the server stored, as the INSERT returned it.
    if (m_tabReturned.nGetNbElement() > 0) return _bReadReturnedRow();
    if (nFlags & WPF_KEEP_IDAUTO) return 1;
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    CAny clValue;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    int bResult;
    if (pclCnx != nullptr && pclCnx->bSupportInsertReturning()) {
        bResult = bGetResultValue(&clValue, 0);
    } else {
        int bHasObject = 0;
        bResult = _pclAccess()->bGetMaxCurrentValue(m_pclDataAccess, pclColumn, m_pclError, &clValue, &bHasObject);
    }
    if (!bResult) return 0;
    return pclColumn->bSetValue(&clValue, 0);
}

int CNAStatement::bUpdateRecordAfterUpdate(eNAQUERYTYPE, NA_WRITEPARSEFLAGS nFlags) {
    if (m_tabReturned.nGetNbElement() > 0) return _bReadReturnedRow();
    if (nFlags & WPF_KEEP_IDAUTO) return 1;
    CNAColumn* pclColumn = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    if (pclColumn == nullptr) return 1;
    // The identifier keeps the value it was read with.
    CNAYFRecord* pclCurrent = m_pclRecord->pclGetNAYFRecord();
    CNAYFRecord* pclOriginal = m_pclRecord->pclGetOriginalNAYFRecord();
    if (pclCurrent != nullptr && pclOriginal != nullptr && pclCurrent != pclOriginal) {
        unsigned char* pbyTo = pclCurrent->pbyGetItemValue(pclColumn->piGetItemNoRef(), 0);
        const unsigned char* pbyFrom = pclOriginal->pbyGetItemValue(pclColumn->piGetItemNoRef(), 0);
        if (pbyTo != nullptr && pbyFrom != nullptr) memcpy(pbyTo, pbyFrom, pclColumn->nGetItemSize());
    }
    return 1;
}

int CNAStatement::_bAddColumnValue(CNACommand* pclCommand, CNAColumn* pclColumn, eNAQUERYTYPE eType,
                                   unsigned int nFlags) {
    // An item the host left without a value takes the server's default (which is NULL for a
    // column that has none). A new record holds the default value of each item that has one, a
    // memo as any other: such an item without a value was cleared by the host, who wrote NULL,
    // and NULL is sent.
    if (eType == NAQUERYTYPE_INSERT && !pclColumn->bIsIdAuto() && !pclColumn->bIsComposedKey() &&
        !pclColumn->bValueDefined() && !_bNewRecordHoldsValue(pclColumn))
        return pclCommand->bComplete(L"DEFAULT");
    if (pclColumn->bIsIdAuto() && (nFlags & WPF_KEEP_IDAUTO) == 0 &&
        ((nFlags & WPF_NEW_IDAUTO) != 0 || !pclColumn->bIsAutoIncrementOnDataBase()) &&
        !_pclAccess()->bSetNewAutoId(m_pclDataAccess))
        return 0;
    CAny clValue;
    pclColumn->bGetCurrentValue(&clValue, 0);
    return pclCommand->bAddParameter(&clValue, OPEXPRESSION_NONE, 0, pclColumn, 0, CNAParameter::NAPARAM_IN);
}

bool CNAStatement::_bNewRecordHoldsValue(CNAColumn* pclColumn) {
    // What a new record of the host holds: each item's default value, marked as a value.
    const INAItemDescription* piItem = pclColumn->piGetItemNoRef();
    if (piItem == nullptr) return false;
    const CAny* pclDefault = piItem->pclGetDefaultValue(1);
    if (pclDefault == nullptr || pclDefault->bIsNull() || pclDefault->nGetTypeCode() == VQTYPE_VIDE) return false;
    // A default the item cannot hold (a numeric past the host's digits) is none of the new
    // record's values: the server's default gives it, never a NULL in its place. The item holds
    // no value here, so that its slot may take the default for the question and be cleared again.
    CNAYFRecord* pclImage = m_pclRecord != nullptr ? m_pclRecord->pclGetNAYFRecord() : nullptr;
    if (pclImage == nullptr || pclColumn->bIsMemo()) return true;
    const bool bHeld = pclImage->vSetItemValue(piItem, pclDefault, 0) != 0;
    pclImage->vSetItemValueDefined(piItem, 0, 0);
    return bHeld;
}

// ---------------------------------------------------------------------------------- errors

namespace {

void _SetRecordLostText(CXError* pclError, unsigned nTextId, ...) {
    va_list arguments;
    va_start(arguments, nTextId);
    CNAError::g_SetUserErrorWithText(pclError, USER_ERROR_RECORD_LOST, nTextId, arguments);
    va_end(arguments);
}

}  // namespace

void CNAStatement::_AddRecordLostError(eNA_ERRORTYPE eType, int nFileId, int nSite, const wchar_t* pszItem,
                                       unsigned nTextId) const {
    if (m_pclError == nullptr) return;
    const wchar_t* pszTable = _pszGetLogicalName();
    _CXErrorModule39 clError;
    if (nTextId != 0)
        _SetRecordLostText(&clError, nTextId, pszTable);
    else
        clError.SetUserError(&gstMyModuleInfo39, USER_ERROR_RECORD_LOST, pszTable);
    CNAError::g_AddDebugInfo(&clError, nFileId, nSite);
    CNAError::g_SetInfoNames(&clError, pszTable, pszItem);
    clError.AddDebugMessage(&gstMyModuleInfo39, 28591);
    if (m_pclRecord != nullptr) {
        CXYStringConcat<wchar_t> clRecord;
        m_pclRecord->CurrentRecordToString(&clRecord);
        clError.AddDebugMessageNoFormat(clRecord.pszGet());
    }
    m_pclError->AddError(eType, &clError, pclGetConnectionNoRef());
}
