// CNACommand: LIKE patterns from parameters (their escaping and the ESCAPE clause each dialect
// needs), search values escaped to match themselves, comparisons with an empty date, the select
// list with its output bindings, and the record of the columns whose NULL values the command's
// condition still lets through.
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

#include "core/Escapement.h"
#include "core/XYString.h"
#include "core/platformwin/WinCodePage.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/ColumnNullValueExcluded.h"
#include "native/model/DriverServices.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "variant/Any.h"

namespace {

// Passed as the third constructor argument of the literal buffer built in vbAddEscapedLikeValue.
constexpr unsigned long TEXT_STEP = 1024;

// Server kinds with LIKE forms of their own.
constexpr unsigned KIND_2 = 2;
// For this kind the converted literal has its escapes rewritten as bracketed wildcards, and the
// ESCAPE clause that follows it in the text is skipped rather than copied.
constexpr unsigned KIND_3 = 3;
// For this kind no ESCAPE clause is added when the escape character is the backslash.
constexpr unsigned KIND_5 = 5;
// This kind gets an E-string ESCAPE clause only when _bBackslashEscapes says backslashes escape;
// otherwise it gets the plain one.
constexpr unsigned KIND_6 = 6;
// This kind gets its backslash doubled inside the ESCAPE literal.
constexpr unsigned KIND_12 = 12;

// Sites of this unit's failures.
constexpr int SITE_ESCAPE_NARROW = 5;
constexpr int SITE_ESCAPE_WIDE = 6;
constexpr int SITE_NULL_SELECTION = 10;

// What the dialect that writes its wildcards between brackets puts for an escaped "%" and "_".
constexpr const wchar_t* WILDCARD_PERCENT = L"%";
constexpr const wchar_t* WILDCARD_UNDERSCORE = L"_";
constexpr const wchar_t* WILDCARD_BEFORE = L"[";
constexpr const wchar_t* WILDCARD_AFTER = L"]";

// A value of one of these type codes is escaped as wide text. Any other non-null value is escaped
// as 8-bit text, unless its escape character does not fit in one byte.
bool _bWideText(unsigned short nType) {
    return nType == 16 || nType == 20 || nType == 81 || nType == 110;
}
// These type codes are read as 8-bit text as they stand; a value of any other type is first cast
// to VQTYPE_DSTRA.
bool _bNarrowText(unsigned short nType) {
    return nType == 17 || nType == 18 || nType == 19 || (nType >= 21 && nType <= 23) || nType == 134;
}

// The escape character as one byte of the code page; 0 when it takes more than one.
char _cNarrowEscape(wchar_t c, unsigned nCodePage) {
    // A character below 0x80 is taken as its own byte, without asking the code page.
    if (c < 0x80) return static_cast<char>(c);
    char sz[8] = {0};
    // The buffer leaves room for a character that converts to several bytes, so it is counted
    // rather than failed. A failed conversion returns 0 and so also gives 0.
    const int n = WideCharToMultiByte(nCodePage, 0, &c, 1, sz, sizeof(sz), nullptr, nullptr);
    // For example, a character that converts to two bytes gives n == 2, so 0 is returned and the
    // pattern takes the wide path.
    return n == 1 ? sz[0] : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------- LIKE patterns

int CNACommand::_bAddParameterFormatedLike(CNAParameter* pclParameter, eNA_ITEMTYPE eDataBaseType,
                                           eNA_ITEMTYPE eTargetType, ePARAMTYPECONV, unsigned long* pnPosition) {
    // When the parameter has no value object, clValue is left as constructed.
    CAny clValue;
    if (pclParameter->pclGetValueNoRef() != nullptr) pclParameter->pclGetValueNoRef()->bGetValue(&clValue);
    // The pattern is taken as a C string below: a text holding U+0000 would be cut there.
    if (!_bRefuseTextNotSendable(pclParameter, clValue)) return 0;
    // A zero escape on the parameter means backslash. vbAddEscapedLikeValue and
    // vAddEscapeLikeIfNeeded apply the same default, so the literal and its ESCAPE clause agree.
    const wchar_t cEscape = pclParameter->cGetEscape() != 0 ? pclParameter->cGetEscape() : L'\\';
    const unsigned short nType = clValue.nGetTypeCode();
    // Computed before the branch because the choice between the wide and 8-bit paths depends on
    // it.
    const char cNarrowEscape = _cNarrowEscape(cEscape, NA_nGetCodePage(m_pclConnection));
    // A NULL pattern stays NULL; an escape character that is not one byte of the code page cannot
    // escape 8-bit text, so such a pattern is escaped as wide text.
    if (clValue.bIsNull()) {
    } else if (_bWideText(nType) || cNarrowEscape == 0) {
        CAny clText(clValue);
        const wchar_t* psz = nullptr;
        // The cast works on a copy, so clValue keeps its own type and value when the text turns
        // out empty or the cast fails.
        if (clText.nGetTypeCode() != VQTYPE_DSTRW) clText.__nCastTo(VQTYPE_DSTRW, nullptr, 1);
        if (clText.nGetTypeCode() == VQTYPE_DSTRW && !clText.bIsNull()) clText.pclGetValeur()->nGetPCWSTR(&psz);
        // An empty or unreadable text is passed on unescaped, as the original value.
        if (psz != nullptr && *psz != 0) {
            // Quotes doubled for the literal are undone first: the connection doubles them when it
            // writes the literal.
            std::wstring s(psz);
            // Works on the local copy, so the parameter's own value is not touched.
            PurgeQuote(s.data(), 1);
            // The escaped text is returned as a buffer owned here; it is freed with free once its
            // content is copied into clValue.
            wchar_t* pszEscaped = pszEscape(s.c_str(), 0, 0, 1, 0, 0, 0, 0, 0, L'\'', cEscape);
            if (pszEscaped == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
                return 0;
            }
            // The value takes the wide string type. SetValue gets the length in bytes, e.g. 5
            // characters with a 2-byte wchar_t give 10.
            clValue.__SetType(VQTYPE_DSTRW, 0);
            clValue.pclGetValeur()->SetValue(pszEscaped, wcslen(pszEscaped) * sizeof(wchar_t));
            free(pszEscaped);
        }
        // A caller that gave no target type gets the one matching the path taken: Unicode here,
        // plain text on the 8-bit path.
        if (eTargetType == NA_IT_EMPTY) eTargetType = NA_IT_UNICODE;
    } else {
        CAny clText(clValue);
        // A value that is already 8-bit text is read as it stands; any other type is cast in the
        // copy.
        if (!_bNarrowText(clText.nGetTypeCode())) clText.__nCastTo(VQTYPE_DSTRA, nullptr, 1);
        const char* psz = nullptr;
        if (_bNarrowText(clText.nGetTypeCode()) && !clText.bIsNull()) clText.pclGetValeur()->nGetPCASTR(&psz);
        if (psz != nullptr && *psz != 0) {
            std::string s(psz);
            PurgeQuote(s.data(), 1);
            char* pszEscaped = pszEscape(s.c_str(), 0, 0, 1, 0, 0, 0, 0, 0, '\'', cNarrowEscape);
            if (pszEscaped == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
                return 0;
            }
            // The escaped text is stored as VQTYPE_PSTRA, and its byte length is its strlen.
            clValue.__SetType(VQTYPE_PSTRA, 0);
            clValue.pclGetValeur()->SetValue(pszEscaped, strlen(pszEscaped));
            free(pszEscaped);
        }
        if (eTargetType == NA_IT_EMPTY) eTargetType = NA_IT_TEXTE;
    }
    // The NULL case and both text paths meet here. For a NULL value eTargetType stays as the
    // caller gave it.
    return vbAddEscapedLikeValue(pclParameter, &clValue, eDataBaseType, eTargetType, pnPosition);
}

int CNACommand::vbAddEscapedLikeValue(CNAParameter* pclParameter, CAny* pclValue, eNA_ITEMTYPE eDataBaseType,
                                      eNA_ITEMTYPE eTargetType, unsigned long* pnPosition) {
    // Without a connection nothing is written, 0 is returned and *pnPosition is left unchanged.
    if (m_pclConnection == nullptr) return 0;
    // Built with the client and server code pages so that the literal can be read back wide
    // through pszGetW below.
    CTStringConcatAW clLiteral(NA_nGetClientCodePage(m_pclConnection), NA_nGetCodePage(m_pclConnection), TEXT_STEP);
    CNAConvertVariant* pclItemValue = pclParameter->pclGetValueNoRef();
    // The item name is set only for the conversion and is cleared right after it, whether the
    // conversion succeeded or not.
    m_pclConnection->SetLiteralItem(pclItemValue != nullptr ? pclItemValue->pszGetItemName() : nullptr);
    int bResult = m_pclConnection->bConvertValueToString(m_pclError, &clLiteral, pclValue, eDataBaseType, eTargetType);
    m_pclConnection->SetLiteralItem(nullptr);
    const unsigned nKind = NA_nGetServerKind(m_pclConnection);
    // Only a literal that converted is rewritten, using the same default backslash as the escaping
    // step.
    if (bResult && nKind == KIND_3)
        _ChangeEscapement(&clLiteral, pclParameter->cGetEscape() != 0 ? pclParameter->cGetEscape() : L'\\');
    // Each "[" becomes "[[]" even when the conversion failed; for example a[b becomes a[[]b.
    if (nKind == KIND_2) clLiteral.Remplace(L"[", 1, L"[[]", 3, 0);
    // The literal reaches the SQL text only when the conversion succeeded.
    if (bResult) bResult = _bAppendLiteral(&clLiteral);
    // The ESCAPE check runs whatever bResult is, on whatever the literal holds.
    vAddEscapeLikeIfNeeded(pclParameter, clLiteral.pszGetW(), pnPosition);
    return bResult;
}

void CNACommand::vAddEscapeLikeIfNeeded(CNAParameter* pclParameter, const wchar_t* pszLiteral,
                                        unsigned long* pnPosition) {
    const wchar_t* pszText = m_clSQL.pszGetW();
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    // The position is clamped to the text length so that the search for ESCAPE never starts past
    // the end.
    const unsigned long nAt = *pnPosition < nLength ? *pnPosition : nLength;
    // A negative result means the text after the parameter does not go on with ESCAPE. Otherwise
    // the result is the offset of the keyword from nAt.
    const long nBlanks = s_nGetPosSuiteRequete(pszText + nAt, L"ESCAPE");
    const unsigned nKind = NA_nGetServerKind(m_pclConnection);
    if (nKind == KIND_3) {
        // This dialect's literal no longer holds escapes: the ESCAPE clause of the text goes.
        if (nBlanks < 0) return;
        // Looks for the opening quote of the escape literal after the 6 letters of ESCAPE.
        const wchar_t* pszQuote = wcschr(pszText + nAt + nBlanks + 6, L'\'');
        // The +3 moves past the quote, one escape character and the closing quote. For example, in
        // ESCAPE '\' with its quote at 40 the position becomes 43, so copying resumes after the
        // clause. Without a quote, copying resumes at the end of the text.
        const unsigned long nEnd = pszQuote != nullptr ? static_cast<unsigned long>(pszQuote - pszText) + 3 : nLength;
        *pnPosition = nEnd < nLength ? nEnd : nLength;
        return;
    }
    const wchar_t cEscape = pclParameter->cGetEscape() != 0 ? pclParameter->cGetEscape() : L'\\';
    // Nothing is added when the literal holds no escape character, or when the text already has
    // its own ESCAPE clause.
    if (pszLiteral == nullptr || wcschr(pszLiteral, cEscape) == nullptr || nBlanks >= 0) return;
    if (cEscape == L'\\') {
        // A backslash escape gets no clause for this kind.
        if (nKind == KIND_5) return;
        // PostgreSQL reading backslashes as escapes warns of a plain literal that holds one.
        if (nKind == KIND_6 && _bBackslashEscapes())
            _CompleteFormatedSQL(L" ESCAPE E'\\\\'", 13);
        else if (nKind == KIND_12)
            _CompleteFormatedSQL(L" ESCAPE '\\\\'", 12);
        else
            _CompleteFormatedSQL(L" ESCAPE '\\'", 11);
        // Each backslash case writes one clause only.
        return;
    }
    // Any other escape character is written as a one-character literal, e.g. '!' gives ESCAPE '!'
    // and a quote gives ESCAPE ''''.
    _CompleteFormatedSQL(L" ESCAPE '", 9);
    // The address of cEscape with a length of 1 writes just that character; it has no terminator.
    _CompleteFormatedSQL(&cEscape, 1);
    // A quote as escape character is doubled like any quote inside a literal.
    if (cEscape == L'\'') _CompleteFormatedSQL(&cEscape, 1);
    _CompleteFormatedSQL(L"'", 1);
}

void CNACommand::_ChangeEscapement(CTStringConcatAW* pclText, wchar_t cEscape) {
    // The wildcards that cEscape escapes in the literal are rewritten with the bracket strings
    // around them, e.g. an escaped % becoming [%].
    wchar_t* psz = pszChangeEscape(pclText->pszGetW(), WILDCARD_PERCENT, WILDCARD_BEFORE, WILDCARD_AFTER,
                                   WILDCARD_UNDERSCORE, WILDCARD_BEFORE, WILDCARD_AFTER, cEscape);
    // On failure the literal is kept as it was and only the error is set. The caller's result does
    // not change.
    if (psz == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return;
    }
    // The text is emptied first so that the rewritten one replaces it instead of being appended;
    // -1 takes the whole string.
    pclText->Vide();
    pclText->Add(psz, -1);
    free(psz);
}

namespace {

template <class T>
int _bEscapeLike(CXYString<T>* pclOut, const T* pszValue, T cEscape, unsigned long nExtra) {
    // A null value counts as length 0, so only nExtra is reserved.
    const size_t nLength = pszValue != nullptr ? std::char_traits<T>::length(pszValue) : 0;
    // Each character yields at most two, plus nExtra, e.g. 10 characters with nExtra 12 need 32.
    // The sum is computed in 64 bits so that a huge length cannot overflow before the int check
    // below.
    const int64_t llRoom = 2 * static_cast<int64_t>(nLength) + static_cast<int64_t>(nExtra);
    // A size beyond what the string's int length can hold is refused before anything is allocated.
    if (llRoom > 0x7FFFFEFF) return 0;
    // Every character of the value gives at most two.
    if (pclOut->nSetLength(static_cast<int>(llRoom)) != 0) return 0;
    T* pszBuffer = pclOut->pszGetBuffer();
    // Escape writes straight into the buffer of pclOut; a zero escape means backslash.
    Escape(pszValue, pszBuffer, 1, 1, 1, 1, 1, 1, 1, 1, T('\''), cEscape != 0 ? cEscape : T('\\'));
    // The buffer was sized for the worst case, so the real length is measured from the terminator.
    const size_t nWritten = std::char_traits<T>::length(pszBuffer);
    // An empty result releases the string instead of keeping a sized but empty buffer.
    if (nWritten == 0)
        pclOut->ReleaseDynStr();
    else
        pclOut->__FillDynStr(pszBuffer, static_cast<int>(nWritten), 0);  // in place: the length only
    return 1;
}

}  // namespace

int CNACommand::bEscapeLIKEParamAsYFParam(CXYString<wchar_t>* pclOut, const wchar_t* pszValue, wchar_t cEscape) {
    // The wide form reserves 12 extra characters and the 8-bit form 3.
    if (_bEscapeLike<wchar_t>(pclOut, pszValue, cEscape, 12)) return 1;
    // A size that is too large and a failed allocation are reported the same way, with code 12.
    if (m_pclError != nullptr)
        m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_COMMAND, SITE_ESCAPE_WIDE, m_pclConnection, 12);
    return 0;
}

int CNACommand::bEscapeLIKEParamAsYFParam(CXYString<char>* pclOut, const char* pszValue, char cEscape) {
    if (_bEscapeLike<char>(pclOut, pszValue, cEscape, 3)) return 1;
    if (m_pclError != nullptr)
        m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_COMMAND, SITE_ESCAPE_NARROW, m_pclConnection, 12);
    return 0;
}

// ---------------------------------------------------------------------------------- empty dates

const wchar_t* CNACommand::s_pszGetEmptyDateComparison(int eOperator, int bNullBeforeNotNull, int* pbConstant) {
    struct stRow {
        const wchar_t* pszNullFirst;
        const wchar_t* pszNullLast;
    };
    // The rows follow the operators from OPEXPRESSION_EQUAL to OPEXPRESSION_GREATEREQUAL; the
    // first column is for servers that sort NULL first. Example: for < with NULL first nothing
    // sorts below the empty date, giving 0=1; with NULL last every non-null date sorts below it,
    // giving IS NOT NULL.
    static const stRow s_tab[] = {
        {L" IS NULL ", L" IS NULL "},          // =
        {L" IS NOT NULL ", L" IS NOT NULL "},  // <>
        {L" 0=1 ", L" IS NOT NULL "},          // <
        {L" IS NULL ", L" 1=1 "},              // <=
        {L" IS NOT NULL ", L" 0=1 "},          // >
        {L" 1=1 ", L" IS NULL "},              // >=
    };
    // Cleared first so that an operator out of range reports no constant.
    if (pbConstant != nullptr) *pbConstant = 0;
    // Relies on the six operators having consecutive values, since they index the table.
    if (eOperator < OPEXPRESSION_EQUAL || eOperator > OPEXPRESSION_GREATEREQUAL) return nullptr;
    const stRow& st = s_tab[eOperator - OPEXPRESSION_EQUAL];
    const wchar_t* psz = bNullBeforeNotNull ? st.pszNullFirst : st.pszNullLast;
    // A text holding =1 counts as a constant, so 0=1 and 1=1 do and the IS forms do not.
    if (pbConstant != nullptr) *pbConstant = wcsstr(psz, L"=1") != nullptr;
    return psz;
}

namespace {

// Whether a literal compared with a date item stands for the empty date.
bool _bEmptyDateValue(const CAny* pclValue) {
    // A missing value, a NULL or an empty type all stand for the empty date.
    if (pclValue == nullptr || pclValue->bIsNull() || pclValue->nGetTypeCode() == VQTYPE_VIDE) return true;
    switch (pclValue->nGetTypeCode()) {
        case VQTYPE_DSTRW:
        case VQTYPE_PSTRA:
        case VQTYPE_DSTRA:
        case VQTYPE_PSTRW:
        case VQTYPE_DATEW:
        case VQTYPE_DATEA: {
            CAny clText(*pclValue);
            const wchar_t* psz = nullptr;
            // A failed cast means the value is not empty; a successful one is empty only when its
            // text is.
            if (clText.__nCastTo(VQTYPE_DSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return false;
            clText.pclGetValeur()->nGetPCWSTR(&psz);
            return psz == nullptr || *psz == 0;
        }
        default:
            // A literal of any other type, a number for instance, never counts as the empty date.
            return false;
    }
}

}  // namespace

int CNACommand::_bExpressionDateEmpty(CTStringConcatAW* pclOut, unsigned long* pnPosition,
                                      IExpOpExpression* piComparison, const wchar_t* pszText, unsigned long nStart,
                                      INAItemDescription* piItem) {
    if (piItem == nullptr || piComparison == nullptr || pclOut == nullptr) return 0;
    const eNA_ITEMTYPE eType = piItem->eNAGetItemType();
    // Only these three item types are compared with an empty date this way.
    if (eType != NA_IT_DATE6 && eType != NA_IT_DATE8 && eType != NA_IT_DATETIME) return 0;
    const int eOperator = piComparison->eGetOperateur();
    if (eOperator < OPEXPRESSION_EQUAL || eOperator > OPEXPRESSION_GREATEREQUAL) return 0;
    int nCursor = 0;
    IExpOpExpression* piFirst = piComparison->piGetOperandeSuivant(&nCursor);
    IExpOpExpression* piLiteral = piComparison->piGetOperandeSuivant(&nCursor);
    // Only an operand followed by a literal is handled; a literal on the left returns 0 and is
    // formatted as usual.
    if (piFirst == nullptr || piLiteral == nullptr || piLiteral->eGetOperateur() != OPEXPRESSION_LITERAL) return 0;
    if (!_bEmptyDateValue(piLiteral->pclGetValeur())) return 0;

    // Without a connection NULL is taken to sort first.
    const int bNullFirst = m_pclConnection == nullptr || m_pclConnection->bNULLBeforeNotNULL();
    int bConstant = 0;
    const wchar_t* pszWritten = s_pszGetEmptyDateComparison(eOperator, bNullFirst, &bConstant);
    if (pszWritten == nullptr) return 0;
    // Otherwise the item already written stays, and the IS test is appended to it, e.g. d = ''
    // becomes d IS NULL.
    if (bConstant) {
        // A constant truth replaces the whole comparison, the item written for it included.
        if (pclOut == &m_clSQL)
            Tronque(nStart);
        else
            pclOut->Tronque(static_cast<long>(nStart));
        // After the cut, the text from *pnPosition up to the start of the item is copied back,
        // leaving the item out.
        _bCopyPreviousQueryContent(pclOut, pnPosition, piFirst, pszText);
    }
    pclOut->Add(pszWritten, -1);
    *pnPosition = static_cast<unsigned long>(_stGetPositionExpression(piLiteral).nFin) + 1;
    return 1;
}

int CNACommand::_bCopyPreviousQueryContent(CTStringConcatAW* pclOut, unsigned long* pnPosition,
                                           IExpOpExpression* piOperand, const wchar_t* pszText) {
    if (piOperand == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piOperand);
    // Text is copied only when the operand does not start at the very beginning.
    if (st.nDebut > 0) _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
    return 1;
}

// ---------------------------------------------------------------------------------- select list

int CNACommand::_bAddColumnInSelect(const wchar_t* pszText) {
    // The comma depends on the count of defines, since each column added here also adds a define.
    // The first column therefore gets none.
    if (m_tabDefines.nGetNbElement() != 0) m_clSQL.AddStrCte(L",", 1);
    if (pszText != nullptr) m_clSQL.Add(pszText, -1);
    // The result is the buffer's error state, covering both additions.
    return m_clSQL.bIsInError() ? 0 : 1;
}

int CNACommand::bAddSelectColumn(CNAColumn* pclColumn, int bNameOnly) {
    if (pclColumn == nullptr) return 0;
    // The text comes first and its define second, so that each define follows its column's order
    // in the list.
    if (!_bAddColumnInSelect(pclColumn->pszGetFormatedSelectName(bNameOnly))) return 0;
    return AddDefine(pclColumn);
}

int CNACommand::bAddSelectColumns(CNARecord* pclRecord, int bNameOnly) {
    if (pclRecord == nullptr) return 1;
    for (int i = 0; i < pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
        // Columns that need no define in the current m_nColumnMode are skipped.
        if (pclColumn == nullptr || !pclColumn->bMustDefine(m_nColumnMode)) continue;
        // Stops at the first failure; the columns already added stay in the text and the defines.
        if (!bAddSelectColumn(pclColumn, bNameOnly)) return 0;
    }
    return 1;
}

int CNACommand::bAddSelectAdditionnalColumn(const wchar_t* pszExpression, CNAConvertVariant* pclValue) {
    if (!_bAddColumnInSelect(pszExpression)) return 0;
    return AddDefine(pszExpression, pclValue);
}

int CNACommand::bAddSelectAdditionnalColumn(const wchar_t* pszExpression, unsigned short nType) {
    // The local reference is taken here and dropped after the call, whatever its result.
    CNAConvertVariant* pclValue = _vpclGetNewVariant(nullptr, nType);
    if (pclValue == nullptr) return 0;
    pclValue->AddRef();
    const int bResult = bAddSelectAdditionnalColumn(pszExpression, pclValue);
    pclValue->nRelease();
    return bResult;
}

int CNACommand::bAddSelectAdditionalColumnInQueryFormat(const wchar_t* pszExpression, CNAConvertVariant* pclValue) {
    // This list places its commas by its own text, not by the count of defines.
    if (!m_clAdditionalSelect.bEstVide()) m_clAdditionalSelect.AddStrCte(L",", 1);
    if (pszExpression != nullptr) m_clAdditionalSelect.Add(pszExpression, -1);
    if (m_clAdditionalSelect.bIsInError()) return 0;
    return AddDefine(pszExpression, pclValue);
}

namespace {

// A null from the nothrow new gives 0, which callers report as out of memory.
int _bAppendDefine(CNARefArray<CNADefine>* pclTab, CNADefine* pclDefine) {
    if (pclDefine == nullptr) return 0;
    pclDefine->AddRef();
    const int n = pclTab->nGetNbElement();
    pclTab->Ajoute(pclDefine);
    // Success is judged by the element count growing.
    const int bResult = pclTab->nGetNbElement() != n;
    pclDefine->nRelease();
    return bResult;
}

}  // namespace

int CNACommand::AddDefine(CNAColumn* pclColumn) {
    if (_bAppendDefine(&m_tabDefines, new (std::nothrow) CNADefine(pclColumn))) return 1;
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
    return 0;
}

int CNACommand::AddDefine(const wchar_t* pszName, CNAConvertVariant* pclValue) {
    if (_bAppendDefine(&m_tabDefines, new (std::nothrow) CNADefine(pszName, pclValue))) return 1;
    if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
    return 0;
}

CNADefine* CNACommand::pclGetDefineNoRef(int nIndex) const {
    // An index out of range gives null.
    if (nIndex < 0 || nIndex >= m_tabDefines.nGetNbElement()) return nullptr;
    return m_tabDefines[nIndex];
}

// ---------------------------------------------------------------------------------- NULL selection

int CNACommand::_bInitColumnNullValueExcluded() {
    // The record is created once, on first need, and kept afterwards.
    if (m_pclNullSelection != nullptr) return 1;
    m_pclNullSelection = new (std::nothrow) CColumnNullValueExcluded();
    if (m_pclNullSelection != nullptr) return 1;
    if (m_pclError != nullptr)
        m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_COMMAND, SITE_NULL_SELECTION, m_pclConnection, 12);
    return 0;
}

int CNACommand::bColumnValuesNullSelected(const CNAColumn* pclColumn) const {
    // Without a record, every column's NULL values count as selected.
    if (m_pclNullSelection == nullptr) return 1;
    return m_pclNullSelection->bColumnValuesNullSelected(pclColumn) ? 1 : 0;
}

int CNACommand::bCombineColumnValuesNullSelected(int eOperator, CColumnNullValueExcluded* pclOther) {
    // When neither side has a record, none is created.
    if (m_pclNullSelection == nullptr && pclOther == nullptr) return 1;
    if (!_bInitColumnNullValueExcluded()) return 0;
    // The result of the combination is not checked; only creating the record can fail here.
    m_pclNullSelection->bCombineColumnValuesNullSelected(eOperator, pclOther);
    return 1;
}

void CNACommand::_SetGroupAheadValue(uint32_t nOp, CNAConvertVariant* pclValue) {
    // The new value is referenced before the old one is released, so passing the value already
    // held does not free it.
    if (pclValue != nullptr) pclValue->AddRef();
    if (m_pclGroupAheadValue != nullptr) m_pclGroupAheadValue->nRelease();
    m_pclGroupAheadValue = pclValue;
    // The operator is kept only together with a value; clearing the value resets it to 0.
    m_nGroupAheadPast = pclValue != nullptr ? nOp : 0;
}

void CNACommand::SetGroupAheadPast(const wchar_t* pszColumn, eNAOperator eOp, CNAConvertVariant* pclValue) {
    m_clGroupAhead.Set(pszColumn);
    // Setting a group resets the NULL flag, which is compared in bSameGroupsAs.
    m_bGroupAheadNulls = false;
    _SetGroupAheadValue(eOp, pclValue);
}

void CNACommand::SetValueBefore(const CNAColumn* pclColumn, CNAConvertVariant* pclValue) {
    // The new value is referenced before the old one is released, as in _SetGroupAheadValue.
    if (pclValue != nullptr) pclValue->AddRef();
    if (m_pclValueBefore != nullptr) m_pclValueBefore->nRelease();
    m_pclValueBefore = pclValue;
    // The column is forgotten whenever the value is cleared.
    m_pclColumnBefore = pclValue != nullptr ? pclColumn : nullptr;
}

bool CNACommand::bValueBefore(const CNAColumn* pclColumn, const CNAConvertVariant* pclValue) const {
    // The column is matched by pointer identity and the value by bSameValueExactly.
    return m_pclValueBefore != nullptr && pclColumn == m_pclColumnBefore && pclValue != nullptr &&
           m_pclValueBefore->bSameValueExactly(pclValue);
}

bool CNACommand::bSameGroupsAs(const CNACommand* pclOther) const {
    const wchar_t* pszGroup = m_clGroupAhead.pszGet();
    const wchar_t* pszOther = pclOther->m_clGroupAhead.pszGet();
    // A null group and an empty group compare as the same.
    const bool bNoGroup = pszGroup == nullptr || *pszGroup == 0;
    const bool bNoOther = pszOther == nullptr || *pszOther == 0;
    return m_bBrowseBlock == pclOther->m_bBrowseBlock && m_bGroupAheadNulls == pclOther->m_bGroupAheadNulls &&
           m_nGroupAheadPast == pclOther->m_nGroupAheadPast && bNoGroup == bNoOther &&
           (bNoGroup || wcscmp(pszGroup, pszOther) == 0) && m_apNullColumns == pclOther->m_apNullColumns &&
           CColumnNullValueExcluded::s_bSame(m_pclNullSelection, pclOther->m_pclNullSelection);
}

int CNACommand::bCopyColumnValuesNullSelected(CColumnNullValueExcluded* pclOther) {
    // A null source resets the existing record instead of deleting it, so
    // bColumnValuesNullSelected keeps reading a record.
    if (pclOther == nullptr) {
        if (m_pclNullSelection != nullptr) m_pclNullSelection->Reset();
        return 1;
    }
    if (!_bInitColumnNullValueExcluded()) return 0;
    m_pclNullSelection->bCopyColumnValuesNullSelected(pclOther, 0);
    return 1;
}
