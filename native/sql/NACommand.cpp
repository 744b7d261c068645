// CNACommand: construction, the SQL text and its edits, parameters, the formatted SQL with the
// values written as literals of the connection, query kinds and the dump of a command.
#include "native/sql/NACommand.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "core/DLLRes.h"
#include "core/MyModuleInfo.h"
#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/ColumnNullValueExcluded.h"
#include "native/model/DriverServices.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAServerTypes.h"
#include "native/model/ServerTextNul.h"
#include "native/sql/NAExpression.h"
#include "native/sql/SQLParserInfo.h"
#include "variant/Any.h"

namespace {

constexpr unsigned long TEXT_STEP = 1024;

// The code page of the 8-bit form of the command's texts: the one of the text sent to the server.
unsigned _nSQLCodePage(CNAConnectionDescription* pclConnection) {
    const unsigned nClient = NA_nGetClientCodePage(pclConnection);
    return nClient == CTStringConcatAW::s_nCodePageWide ? NA_nGetCodePage(pclConnection) : nClient;
}

// Sites of this unit's failures.
constexpr int SITE_NO_MEMORY = 9;
constexpr int SITE_TEXT_NUL = 11;
constexpr int SITE_TEXT_CODE_PAGE = 12;

// The labels of the command dump: message id and the text kept when the message is missing.
struct stDumpLabel {
    unsigned nMessageId;
    const wchar_t* pszStored;
};
constexpr stDumpLabel DUMP_HEADER{25810, L"Informations de bind des paramètres :"};
constexpr stDumpLabel DUMP_COUNT{25679, L"Nombre de paramètres :"};
constexpr stDumpLabel DUMP_PARAMETER{25678, L"Paramètre :"};
constexpr stDumpLabel DUMP_TYPE{25675, L"Type Quentara"};
constexpr const wchar_t* DUMP_NULL = L"NULL";

// A dump label with the blank that ends every label.
CTString _clDumpLabel(const stDumpLabel& st) {
    CTString cl;
    if (!DLLRES_bLoadString(&gstMyModuleInfo39, st.nMessageId, &cl) || cl.nTaille() == 0) cl.Set(st.pszStored);
    cl.Add(L' ');
    return cl;
}

// The text types of the language.
bool _bTextType(unsigned short nType) {
    return (nType >= 16 && nType <= 23) || nType == 81 || nType == 110 || nType == 134;
}

}  // namespace

// ---------------------------------------------------------------------------------- life

CNACommand::CNACommand(CNAError* pclError, CNAConnectionDescription* pclConnection)
    : m_pclError(pclError),
      m_pclConnection(pclConnection),
      m_clSQL(CTStringConcatAW::s_nCodePageWide, _nSQLCodePage(pclConnection), TEXT_STEP),
      m_tabParameters(16, 0),
      m_clAdditionalSelect(CTStringConcatAW::s_nCodePageWide, _nSQLCodePage(pclConnection), TEXT_STEP),
      m_tabDefines(16, 0),
      m_clFormatedSQL(CTStringConcatAW::s_nCodePageWide, _nSQLCodePage(pclConnection), TEXT_STEP),
      m_clDump(CTStringConcatAW::s_nCodePageWide, _nSQLCodePage(pclConnection), TEXT_STEP) {
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_pclConnection != nullptr) {
        m_pclConnection->AddRef();
        if (NA_nGetServerKind(m_pclConnection) == 5) m_dwParameterOptions = 1;
    }
}

CNACommand::~CNACommand() {
    m_tabDefines.SupprimeTout();
    m_tabParameters.SupprimeTout();
    delete m_pclNullSelection;
    _SetGroupAheadValue(0, nullptr);
    SetValueBefore(nullptr, nullptr);
    if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
    if (m_pclError != nullptr) m_pclError->nRelease();
    if (m_pclConnection != nullptr) m_pclConnection->nRelease();
}

void CNACommand::_RaiseNoMemory(int nSite) {
    if (m_pclError == nullptr) return;
    m_pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_COMMAND, nSite, m_pclConnection, 12);
}

int CNACommand::_bBackslashEscapes() const {
    // As the server reads its literals: the connection knows its setting, or failing that its version.
    return m_pclConnection == nullptr || m_pclConnection->bBackslashEscapesInLiterals();
}

int CNACommand::bIsEmpty() const {
    return m_clSQL.nGetLongueur() == 0 ? 1 : 0;
}

void CNACommand::ResetCommand(int bKeepParameters) {
    m_tabDefines.SupprimeTout();
    m_clSQL.Vide();
    m_clFormatedSQL.Vide();
    m_aValuesApart.clear();
    if (!bKeepParameters) m_tabParameters.SupprimeTout();
    m_llRowLimit = -1;
    m_llRowOffset = -1;
    // The dump describes the text it was made from: a command written anew needs a new one.
    m_clDump.Vide();
}

// ---------------------------------------------------------------------------------- text

int CNACommand::bComplete(const wchar_t* pszText, unsigned long n) {
    if (pszText == nullptr) return 1;
    const long nLength = n == static_cast<unsigned long>(-1) ? -1 : static_cast<long>(n);
    if (m_bParsedQuery && !m_clFormatedSQL.bEstVide()) m_clFormatedSQL.Add(pszText, nLength);
    m_clSQL.Add(pszText, nLength);
    return m_clSQL.bIsInError() ? 0 : 1;
}

int CNACommand::bSetInternalQuery(const wchar_t* pszText, unsigned long n) {
    const int bResult = bComplete(pszText, n);
    m_nColumnMode = 3;
    return bResult;
}

int CNACommand::bCompleteWithNumber(int n) {
    CTString cl;
    cl.SetI4(n);
    m_clSQL.Add(cl);
    return m_clSQL.bIsInError() ? 0 : 1;
}

void CNACommand::_CompleteFormatedSQL(const wchar_t* pszText, long n) {
    if (pszText != nullptr) m_clFormatedSQL.Add(pszText, n);
}

int CNACommand::bAddReturning(const wchar_t* pszColumns) {
    m_clSQL.AddStrCte(L" RETURNING ", 11);
    if (pszColumns != nullptr) m_clSQL.Add(pszColumns, -1);
    return m_clSQL.bIsInError() ? 0 : 1;
}

int CNACommand::bAddRecordLock() {
    const wchar_t* pszHint = m_pclConnection != nullptr ? m_pclConnection->pszGetNoLockHint() : nullptr;
    if (pszHint != nullptr && *pszHint != 0) {
        m_clSQL.AddStrCte(L" ", 1);
        m_clSQL.Add(pszHint, -1);
    }
    return m_clSQL.bIsInError() ? 0 : 1;
}

void CNACommand::Insert(unsigned long nPosition, const wchar_t* pszText) {
    const long n = pszText != nullptr ? static_cast<long>(wcslen(pszText)) : 0;
    if (n == 0) return;
    m_clSQL.Insert(pszText, n, static_cast<long>(nPosition));
    // The place is counted in wide characters: a text held in 8 bits is made again instead.
    if (m_bParsedQuery && !m_clFormatedSQL.bEstVide()) {
        if (m_clFormatedSQL.bModeWide())
            m_clFormatedSQL.Insert(pszText, n, static_cast<long>(nPosition));
        else
            m_clFormatedSQL.Vide();
    }
    _OffsetParameter(nPosition, n);
}

void CNACommand::Replace(unsigned long nPosition, unsigned long nCount, const wchar_t* pszText) {
    const long n = pszText != nullptr ? static_cast<long>(wcslen(pszText)) : 0;
    m_clSQL.Remplace(static_cast<long>(nPosition), static_cast<long>(nCount), pszText != nullptr ? pszText : L"", n);
    _OffsetParameter(nPosition, n - static_cast<long>(nCount));
}

void CNACommand::_OffsetParameter(unsigned long nPosition, long nDelta) {
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        CNAParameter* pcl = m_tabParameters[i];
        const unsigned long nOld = pcl->nGetPosition();
        if (nOld < nPosition) continue;
        // A parameter never moves in front of the place the text changed at.
        const long nNew = std::max(static_cast<long>(nOld) + nDelta, static_cast<long>(nPosition));
        pcl->SetPosition(static_cast<unsigned long>(nNew));
    }
}

void CNACommand::Tronque(unsigned long nLength) {
    m_clSQL.Tronque(static_cast<long>(nLength));
    for (int i = m_tabParameters.nGetNbElement() - 1; i >= 0; i--)
        if (m_tabParameters[i]->nGetPosition() >= nLength) m_tabParameters.Supprime(i);
}

// ---------------------------------------------------------------------------------- formatted SQL

CTStringConcatAW* CNACommand::pclGetFormatedSQL(ePARAMTYPECONV eConversion) {
    if (!m_clFormatedSQL.bEstVide() && !m_clFormatedSQL.bIsInError()) return &m_clFormatedSQL;
    // The text goes to the server as 8-bit text and is written in that width: a value of many
    // megabytes is then held once, not also as wide text four times its size. A host query kept as
    // written is edited afterwards at places counted in wide characters, and stays wide.
    m_clFormatedSQL.SetCodePageMaitre(m_bParsedQuery ? CTStringConcatAW::s_nCodePageWide
                                                     : _nSQLCodePage(m_pclConnection));
    const int bBuilt = _bBuildFormatedSQL(eConversion);
    if (bBuilt && !m_clFormatedSQL.bIsInError()) return &m_clFormatedSQL;
    // A text that lost a piece says so, whichever step lost it; a parameter that failed has said
    // why already.
    if (m_clFormatedSQL.bIsInError()) _RaiseNoMemory(SITE_NO_MEMORY);
    // Nothing of a failed build stays: the next request builds again rather than send a text
    // that stops where the failure struck.
    m_clFormatedSQL.Vide();
    return nullptr;
}

const wchar_t* CNACommand::pszGetFormatedSQLW(ePARAMTYPECONV eConversion) {
    CTStringConcatAW* pcl = pclGetFormatedSQL(eConversion);
    if (pcl == nullptr) return nullptr;
    const wchar_t* psz = pcl->pszGetW();
    if (!pcl->bIsInError()) return psz;
    _RaiseNoMemory(SITE_NO_MEMORY);
    m_clFormatedSQL.Vide();
    return nullptr;
}

const char* CNACommand::pszGetFormatedSQLA(ePARAMTYPECONV eConversion) {
    CTStringConcatAW* pcl = pclGetFormatedSQL(eConversion);
    if (pcl == nullptr) return nullptr;
    const char* psz = pcl->pszGetA();
    if (!pcl->bIsInError()) return psz;
    _RaiseNoMemory(SITE_NO_MEMORY);
    m_clFormatedSQL.Vide();
    return nullptr;
}

const char* CNACommand::pszGetFormatedSQLA(ePARAMTYPECONV eConversion, stFormatedSkeleton* pstSkeleton) {
    // A formatted SQL already built is the one to give.
    if (pstSkeleton == nullptr || !m_clFormatedSQL.bEstVide() || !_bSkeletonParameter())
        return pszGetFormatedSQLA(eConversion);
    const wchar_t* pszText = m_clSQL.pszGetW();
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    unsigned long nPosition = m_tabParameters[0]->nGetPosition();
    // A text kept was parted at this place because it fitted: the very same text still does.
    stFormatedSkeleton::stParted* pstFits = nullptr;
    for (stFormatedSkeleton::stParted& st : pstSkeleton->aParted)
        if (st.bKept && st.pclConnection == m_pclConnection && st.nCodePage == m_clFormatedSQL.nGetCodePageAppelant() &&
            st.nPosition == nPosition && st.llRowLimit == m_llRowLimit && st.llRowOffset == m_llRowOffset &&
            st.sText.size() == nLength && wmemcmp(st.sText.data(), pszText, nLength) == 0)
            pstFits = &st;
    if (pstFits == nullptr) {
        if (!_bFitsSkeleton(&nPosition)) return pszGetFormatedSQLA(eConversion);
        const char* pszSQL = pszGetFormatedSQLA(eConversion);
        if (pszSQL == nullptr) return nullptr;
        _KeepSkeleton(&pstSkeleton->aParted[pstSkeleton->nNext], nPosition, eConversion, pszSQL);
        pstSkeleton->nNext = (pstSkeleton->nNext + 1) % 2;
        // Parting it went through the command's formatted SQL, which holds the whole text again.
        return pszGetFormatedSQLA(eConversion);
    }
    // An integer is the host's text of it as it stands: written between the pieces directly.
    char szInteger[32];
    const int nInteger = pstFits->bDigitsAsIs ? _nIntegerLiteral(m_tabParameters[0], &pstSkeleton->stLastInteger,
                                                                 szInteger, static_cast<int>(sizeof(szInteger)))
                                              : 0;
    if (nInteger > 0) {
        pstSkeleton->nNext = pstFits == &pstSkeleton->aParted[0] ? 1 : 0;
        pstSkeleton->sSQL.assign(pstFits->sHead).append(szInteger, nInteger).append(pstFits->sTail);
        pstSkeleton->nValueAt = pstFits->sHead.size();
        pstSkeleton->nValueLength = static_cast<size_t>(nInteger);
        return pstSkeleton->sSQL.c_str();
    }
    // The value alone, written as the whole text would write it, between the kept pieces.
    unsigned long nAfter = nPosition;
    if (!_bAddParameterFormated(m_tabParameters[0], eConversion, &nAfter) || nAfter != nPosition) {
        // A parameter that failed has said why; a text that lost a piece says so.
        if (m_clFormatedSQL.bIsInError()) _RaiseNoMemory(SITE_NO_MEMORY);
        m_clFormatedSQL.Vide();
        return nullptr;
    }
    const char* pszLiteral = m_clFormatedSQL.pszGetA();
    if (m_clFormatedSQL.bIsInError()) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        m_clFormatedSQL.Vide();
        return nullptr;
    }
    // The other one goes first when a new text comes.
    pstSkeleton->nNext = pstFits == &pstSkeleton->aParted[0] ? 1 : 0;
    pstSkeleton->sSQL.assign(pstFits->sHead).append(pszLiteral, m_clFormatedSQL.nGetLongueurA()).append(pstFits->sTail);
    pstSkeleton->nValueAt = pstFits->sHead.size();
    pstSkeleton->nValueLength = m_clFormatedSQL.nGetLongueurA();
    m_clFormatedSQL.Vide();
    return pstSkeleton->sSQL.c_str();
}

int CNACommand::_nIntegerLiteral(CNAParameter* pclParameter, CNAConnectionDescription::stIntegerText* pstLast,
                                 char* pszOut, int nMax) {
    // What _bAddParameterFormated asks, in its order, for a parameter that is neither a file, a
    // host variable nor a pattern.
    constexpr unsigned OWN_ROAD =
        CNAParameter::NAPARAM_FLAG_FILE | CNAParameter::NAPARAM_FLAG_USER | CNAParameter::NAPARAM_FLAG_LIKE;
    CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    if ((pclParameter->nGetFlags() & OWN_ROAD) != 0 || pclValue == nullptr || m_pclConnection == nullptr) return 0;
    // A column the server reads through a cast (money) has the cast written around the literal.
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    if (pclColumn != nullptr && NA_pszServerTypeWrittenAs(pclColumn->nGetDBType()) != nullptr) return 0;
    const eNA_ITEMTYPE eDataBase = pclParameter->eGetVQTypeOnDatabase();
    CAny clCopy;
    // A column keeps the server's text of dates and times only, never of an integer: the literal
    // is the connection's.
    return m_pclConnection->nIntegerLiteral(CNAExpression::s_pclValueOf(pclValue, &clCopy), eDataBase, pstLast, pszOut,
                                            nMax);
}

// The command's one parameter when its value takes the integer's road; null otherwise.
CNAParameter* CNACommand::_pclIntegerParameter() {
    if (!_bSkeletonParameter() || m_pclConnection == nullptr) return nullptr;
    CNAParameter* pclParameter = m_tabParameters[0];
    constexpr unsigned OWN_ROAD =
        CNAParameter::NAPARAM_FLAG_FILE | CNAParameter::NAPARAM_FLAG_USER | CNAParameter::NAPARAM_FLAG_LIKE;
    if ((pclParameter->nGetFlags() & OWN_ROAD) != 0 || pclParameter->pclGetValueNoRef() == nullptr) return nullptr;
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    if (pclColumn != nullptr && NA_pszServerTypeWrittenAs(pclColumn->nGetDBType()) != nullptr) return nullptr;
    return pclParameter;
}

bool CNACommand::bIntegerParameterType(eNA_ITEMTYPE* peDataBase) {
    CNAParameter* pclParameter = _pclIntegerParameter();
    if (pclParameter == nullptr) return false;
    *peDataBase = pclParameter->eGetVQTypeOnDatabase();
    return true;
}

bool CNACommand::bIntegerParameterValue(int64_t* pllValue) {
    CNAParameter* pclParameter = _pclIntegerParameter();
    if (pclParameter == nullptr) return false;
    CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    const eNA_ITEMTYPE eDataBase = pclParameter->eGetVQTypeOnDatabase();
    // A value held as it is is read where it lies, without a copy made and released.
    const eNAVARTYPE eHeld = pclValue->eGetVarType();
    if (eHeld == NAVARTYPE_ANY || eHeld == NAVARTYPE_UNREAD)
        return m_pclConnection->bIntegerValue(pclValue->pclGetValue(), eDataBase, pllValue);
    CAny clCopy;
    return m_pclConnection->bIntegerValue(CNAExpression::s_pclValueOf(pclValue, &clCopy), eDataBase, pllValue);
}

int CNACommand::_bSkeletonParameter() {
    if (m_bParsedQuery || m_tabParameters.nGetNbElement() != 1 || m_clSQL.bIsInError()) return 0;
    const unsigned nKind = NA_nGetServerKind(m_pclConnection);
    if (nKind == 1 || nKind == 2 || nKind == 3) return 0;
    constexpr unsigned OWN_WRITING = CNAParameter::NAPARAM_FLAG_FILE | CNAParameter::NAPARAM_FLAG_USER |
                                     CNAParameter::NAPARAM_FLAG_CURSOR | NAPARAM_FLAG_LIKELITERAL;
    return (m_tabParameters[0]->nGetFlags() & OWN_WRITING) == 0;
}

int CNACommand::_bFitsSkeleton(unsigned long* pnPosition) {
    if (!_bSkeletonParameter()) return 0;
    CNAParameter* pclParameter = m_tabParameters[0];
    const wchar_t* pszText = m_clSQL.pszGetW();
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    const unsigned long nPosition = pclParameter->nGetPosition();
    // No blank is ever put between the value and a text that starts with one.
    if (nPosition >= nLength || pszText[nPosition] != L' ') return 0;
    // "SELECT", blanks, then anything but a TOP, all before the value.
    static const wchar_t s_szSelect[] = L"SELECT";
    unsigned long i = 0;
    for (; i < 6; i++) {
        const wchar_t c = pszText[i] >= L'a' && pszText[i] <= L'z' ? static_cast<wchar_t>(pszText[i] - 32) : pszText[i];
        if (i >= nPosition || c != s_szSelect[i]) return 0;
    }
    while (i < nPosition && s_bEspaceSQL(pszText[i])) i++;
    if (i + 4 >= nPosition || pszText[i] == L'T' || pszText[i] == L't') return 0;
    // How the text ends (a LIMIT 0 of its own) is read from the text after the value alone.
    unsigned long nEnd = nLength;
    while (nEnd > nPosition && s_bSeparateur(pszText[nEnd - 1])) nEnd--;
    if (nEnd - nPosition < 9) return 0;
    *pnPosition = nPosition;
    return 1;
}

void CNACommand::_KeepSkeleton(stFormatedSkeleton::stParted* pstParted, unsigned long nPosition,
                               ePARAMTYPECONV eConversion, const char* pszFormated) {
    stFormatedSkeleton::stParted& st = *pstParted;
    st.bKept = false;
    // The whole text as built, the value formatted alone again to find where it ends in it.
    const std::string sFormated(pszFormated);
    const std::wstring sWide(m_clFormatedSQL.pszGetW(), m_clFormatedSQL.nGetLongueurW());
    const wchar_t* pszText = m_clSQL.pszGetW();
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    m_clFormatedSQL.Vide();
    unsigned long nAfter = nPosition;
    const int bLiteral = _bAddParameterFormated(m_tabParameters[0], eConversion, &nAfter);
    const std::wstring sLiteral(m_clFormatedSQL.pszGetW(), m_clFormatedSQL.nGetLongueurW());
    const bool bLiteralA = bLiteral && !m_clFormatedSQL.bIsInError();
    const std::string sLiteralA(bLiteralA ? m_clFormatedSQL.pszGetA() : "",
                                bLiteralA ? m_clFormatedSQL.nGetLongueurA() : 0);
    const bool bRead = bLiteralA && !m_clFormatedSQL.bIsInError() && nAfter == nPosition;
    // The command's formatted SQL is the whole text again.
    m_clFormatedSQL.Vide();
    m_clFormatedSQL.Add(sWide.data(), static_cast<long>(sWide.size()));
    const unsigned long nTail = nPosition + sLiteral.size();
    if (!bRead || sWide.size() < nTail + (nLength - nPosition) ||
        sWide.compare(0, nPosition, pszText, nPosition) != 0 ||
        sWide.compare(nPosition, sLiteral.size(), sLiteral) != 0 ||
        sWide.compare(nTail, nLength - nPosition, pszText + nPosition, nLength - nPosition) != 0)
        return;
    CTStringConcatAW clHead(CTStringConcatAW::s_nCodePageWide, m_clFormatedSQL.nGetCodePageAppelant());
    CTStringConcatAW clTail(CTStringConcatAW::s_nCodePageWide, m_clFormatedSQL.nGetCodePageAppelant());
    clHead.Add(sWide.data(), static_cast<long>(nPosition));
    clTail.Add(sWide.data() + nTail, static_cast<long>(sWide.size() - nTail));
    st.sHead.assign(clHead.pszGetA(), clHead.nGetLongueurA());
    st.sTail.assign(clTail.pszGetA(), clTail.nGetLongueurA());
    // Kept only when the pieces give back the very text sent.
    if (clHead.bIsInError() || clTail.bIsInError() || st.sHead + sLiteralA + st.sTail != sFormated) return;
    st.sText.assign(pszText, nLength);
    st.nPosition = nPosition;
    st.llRowLimit = m_llRowLimit;
    st.llRowOffset = m_llRowOffset;
    st.pclConnection = m_pclConnection;
    st.nCodePage = m_clFormatedSQL.nGetCodePageAppelant();
    static constexpr char s_szDigits[] = "-0123456789";
    CTStringConcatAW clDigits(CTStringConcatAW::s_nCodePageWide, m_clFormatedSQL.nGetCodePageAppelant());
    clDigits.Add(L"-0123456789", 11);
    const char* pszDigits = clDigits.pszGetA();
    st.bDigitsAsIs = !clDigits.bIsInError() && clDigits.nGetLongueurA() == 11 && memcmp(pszDigits, s_szDigits, 11) == 0;
    st.bKept = true;
}

void CNACommand::_AddSpaceBetween(wchar_t cNext) {
    const unsigned long n = m_clFormatedSQL.nGetLongueur();
    // The last unit of the text as it is held: asked in the other width, the whole text would be
    // converted at every parameter.
    if (n == 0 || cNext == L' ' || m_clFormatedSQL.bIsCharSpace(static_cast<long>(n - 1))) return;
    m_clFormatedSQL.AddStrCte(L" ", 1);
}

int CNACommand::_bBuildFormatedSQL(ePARAMTYPECONV eConversion) {
    m_aValuesApart.clear();
    const wchar_t* pszText = m_clSQL.pszGetW();
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    if (m_clSQL.bIsInError()) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    unsigned long nPos = 0;
    int bResult = 1;
    for (int i = 0; i < m_tabParameters.nGetNbElement() && bResult; i++) {
        CNAParameter* pclParameter = m_tabParameters[i];
        const unsigned long nParameter = std::min(pclParameter->nGetPosition(), nLength);
        _AddSpaceBetween(nPos < nLength ? pszText[nPos] : 0);
        if (nParameter > nPos) m_clFormatedSQL.Add(pszText + nPos, static_cast<long>(nParameter - nPos));
        // A parameter behind the place reached (the text it stood in was replaced) is written here.
        unsigned long nVariable = std::max(nParameter, nPos);
        // The places of the literals are counted in wide characters: the text may be held in
        // either width as it is built, and a character of the text may take several bytes.
        const unsigned long nLiteralAt = m_paLiteralBounds != nullptr ? m_clFormatedSQL.nGetLongueurW() : 0;
        bResult = _bAddParameterFormated(pclParameter, eConversion, &nVariable);
        if (m_paLiteralBounds != nullptr) {
            m_paLiteralBounds->push_back(nLiteralAt);
            m_paLiteralBounds->push_back(m_clFormatedSQL.nGetLongueurW());
        }
        nPos = std::min(nVariable, nLength);
    }
    if (!bResult) return 0;
    if (nPos < nLength) {
        _AddSpaceBetween(pszText[nPos]);
        m_clFormatedSQL.Add(pszText + nPos, static_cast<long>(nLength - nPos));
    }
    switch (NA_nGetServerKind(m_pclConnection)) {
        case 1:
        case 2:
        case 3:
            _RemplaceLimitParTop();
            break;
        case 5:
        case 6:
            _RemplaceTopParLimit();
            break;
        default:
            break;
    }
    return m_clFormatedSQL.bIsInError() ? 0 : 1;
}

int CNACommand::_bAddParameterFormated(CNAParameter* pclParameter, ePARAMTYPECONV eConversion,
                                       unsigned long* pnPosition) {
    eNA_ITEMTYPE eDataBase = NA_IT_EMPTY, eTarget = NA_IT_EMPTY;
    const unsigned nFlags = pclParameter->nGetFlags();
    if (nFlags & CNAParameter::NAPARAM_FLAG_FILE) {
        const bool bLoaded = pclParameter->bLoadFile(m_pclError);
        pclParameter->bGetVQTypeInfo(&eDataBase, &eTarget);
        if (eTarget == NA_IT_EMPTY)
            eTarget = (nFlags & CNAParameter::NAPARAM_FLAG_TEXTFILE) ? NA_IT_MEMOTEXTE : NA_IT_MEMOBINAIRE;
        // A file that could not be read has no value to send: writing what is left (the file's
        // name, or nothing) would store the wrong value as if all went well.
        if (!bLoaded) return 0;
    } else {
        pclParameter->bGetVQTypeInfo(&eDataBase, &eTarget);
    }
    if (pclParameter->nGetFlags() & CNAParameter::NAPARAM_FLAG_LIKE)
        return _bAddParameterFormatedLike(pclParameter, eDataBase, eTarget, eConversion, pnPosition);
    return _bAddParameterFormated(pclParameter, eDataBase, eTarget, eConversion, pnPosition);
}

int CNACommand::_bAddParameterFormated(CNAParameter* pclParameter, eNA_ITEMTYPE eDataBaseType, eNA_ITEMTYPE eTargetType,
                                       ePARAMTYPECONV, unsigned long*) {
    if (pclParameter->nGetFlags() & CNAParameter::NAPARAM_FLAG_USER) _bUpdateParameterValue(pclParameter);
    CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    CAny clValue;
    if (pclValue != nullptr) {
        pclValue->bGetValue(&clValue);
        if (eTargetType == NA_IT_EMPTY) eTargetType = pclValue->eNAGetItemType();
    }
    if (m_pclConnection == nullptr || !_bRefuseTextNotSendable(pclParameter, clValue)) return 0;
    CTStringConcatAW clLiteral(NA_nGetClientCodePage(m_pclConnection), NA_nGetCodePage(m_pclConnection), TEXT_STEP);
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    size_t nKept = 0;
    const char* pszKept = pclValue != nullptr ? pclValue->pszGetServerText(&nKept) : nullptr;
    const wchar_t* pszCast = pclColumn != nullptr ? NA_pszServerTypeWrittenAs(pclColumn->nGetDBType()) : nullptr;
    if (pszKept == nullptr && pszCast == nullptr) {
        int bApart = 0;
        if (!_bAddValueApart(pclParameter, clValue, &bApart)) return 0;
        if (bApart) return 1;
    }
    if (pszKept != nullptr) {
        // The value of a row read, in the server's own words: the host's copy of it may name
        // another value (microseconds, an instant of a zone, an infinity).
        clLiteral.Vide();
        clLiteral.Add(L"'", 1);
        for (size_t i = 0; i < nKept; i++) {
            if (pszKept[i] == '\'') clLiteral.Add(L"'", 1);
            const wchar_t c = static_cast<unsigned char>(pszKept[i]);
            clLiteral.Add(&c, 1);
        }
        clLiteral.Add(L"'", 1);
    } else {
        // A value that cannot be written names its item.
        m_pclConnection->SetLiteralItem(pclValue != nullptr ? pclValue->pszGetItemName() : nullptr);
        const int bWritten =
            m_pclConnection->bConvertValueToString(m_pclError, &clLiteral, &clValue, eDataBaseType, eTargetType);
        m_pclConnection->SetLiteralItem(nullptr);
        if (!bWritten) return 0;
    }
    if (pszCast != nullptr && !clValue.bIsNull()) {
        // Written through a number the server converts whatever its settings: a money column's
        // text would be read after lc_monetary.
        CTStringConcatAW clCast(NA_nGetClientCodePage(m_pclConnection), NA_nGetCodePage(m_pclConnection), TEXT_STEP);
        clCast.Add(L"(", 1);
        if (!_bAppendLiteral(&clCast) || !_bAppendLiteral(&clLiteral)) return 0;
        clCast.Vide();
        clCast.Add(L")::", 3);
        clCast.Add(pszCast, static_cast<long>(wcslen(pszCast)));
        return _bAppendLiteral(&clCast);
    }
    if (s_bLiteralJoinsText(&m_clFormatedSQL, &clLiteral)) m_clFormatedSQL.AddStrCte(L" ", 1);
    return _bAppendLiteral(&clLiteral);
}

int CNACommand::_bRefuseTextNotSendable(CNAParameter* pclParameter, const CAny& clValue) {
    const bool bNul = NA_bTextHoldsNul(&clValue);
    const unsigned nCodePage = _nSQLCodePage(m_pclConnection);
    const uint32_t nOutside = bNul ? 0 : NA_nCharOutsideCodePage(&clValue, nCodePage);
    if (!bNul && nOutside == 0) return 1;
    // The item the value was given for: the column's, else the value's own, else the parameter's
    // name in the host's query.
    const CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    const CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    const wchar_t* pszTable = nullptr;
    const wchar_t* pszItem = nullptr;
    if (pclColumn != nullptr) {
        pszTable = pclColumn->pszGetTableName();
        pszItem = pclColumn->pszGetName();
    } else if (pclValue != nullptr && pclValue->pszGetItemName() != nullptr && pclValue->pszGetItemName()[0] != 0) {
        pszTable = pclValue->pszGetTableName();
        pszItem = pclValue->pszGetItemName();
    } else {
        pszItem = pclParameter->pszGetName();
    }
    if (bNul)
        NA_RefuseTextHoldingNul(m_pclError, m_pclConnection, pszTable, pszItem, CNAError::FILE_COMMAND, SITE_TEXT_NUL);
    else
        NA_RefuseTextOutsideCodePage(m_pclError, m_pclConnection, pszTable, pszItem, nOutside, nCodePage,
                                     CNAError::FILE_COMMAND, SITE_TEXT_CODE_PAGE);
    return 0;
}

bool CNACommand::_bGoesApart(CNAParameter* pclParameter) const {
    // Only the memos of a write the driver built: a host's query keeps its text as written, and a
    // read's values take their own road to the server.
    if (m_bParsedQuery || (m_eQueryType != NAQUERYTYPE_INSERT && m_eQueryType != NAQUERYTYPE_UPDATE) ||
        m_pclConnection == nullptr || (pclParameter->nGetFlags() & ~CNAParameter::NAPARAM_FLAG_APART) != 0 ||
        !m_pclConnection->bTakesValuesApart())
        return false;
    CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    if (pclValue == nullptr || pclColumn == nullptr) return false;
    eNA_ITEMTYPE eDataBase = NA_IT_EMPTY, eTarget = NA_IT_EMPTY;
    pclParameter->bGetVQTypeInfo(&eDataBase, &eTarget);
    CAny clValue;
    pclValue->bGetValue(&clValue);
    if (eTarget == NA_IT_EMPTY) eTarget = pclValue->eNAGetItemType();
    if (clValue.bIsNull() || NA_pszServerTypeWrittenAs(pclColumn->nGetDBType()) != nullptr) return false;
    size_t nKept = 0;
    if (pclValue->pszGetServerText(&nKept) != nullptr) return false;
    const unsigned short nType = clValue.nGetTypeCode();
    constexpr unsigned BYTEA = 17;
    const bool bText = nType == VQTYPE_DSTRW && CNAItemDescription::g_bIsMemoText(eTarget);
    // Bytes as they are only where the column reads them so; any other column takes their literal.
    const bool bBytes =
        nType == VQTYPE_BIN && CNAItemDescription::g_bIsMemoBinary(eTarget) && pclColumn->nGetDBType() == BYTEA;
    if (!bText && !bBytes) return false;
    void* pData = nullptr;
    unsigned long nSize = 0;
    clValue.pclGetValeur()->nGetDataAdr(&pData);
    clValue.pclGetValeur()->nGetUtilDataSize(&nSize);
    return pData != nullptr && nSize >= VALUE_APART_MIN && nSize <= 0x7FFFFFFFul;
}

void CNACommand::MarkValuesApart() {
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        CNAParameter* pcl = m_tabParameters[i];
        const unsigned nFlags = pcl->nGetFlags() & ~CNAParameter::NAPARAM_FLAG_APART;
        pcl->SetFlags(_bGoesApart(pcl) ? nFlags | CNAParameter::NAPARAM_FLAG_APART : nFlags);
    }
    m_clFormatedSQL.Vide();
}

CNAParameter* CNACommand::_pclParameterApart(const CNAColumn* pclColumn, unsigned* pnNumber) const {
    unsigned n = 0;
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        CNAParameter* pcl = m_tabParameters[i];
        if ((pcl->nGetFlags() & CNAParameter::NAPARAM_FLAG_APART) == 0) continue;
        n++;
        if (pcl->pclGetColumnNoRef() != pclColumn) continue;
        if (pnNumber != nullptr) *pnNumber = n;
        return pcl;
    }
    return nullptr;
}

unsigned CNACommand::nValueApartNumber(const CNAColumn* pclColumn) const {
    unsigned n = 0;
    return _pclParameterApart(pclColumn, &n) != nullptr ? n : 0;
}

CNAConvertVariant* CNACommand::pclGetValueApartNoRef(const CNAColumn* pclColumn) const {
    CNAParameter* pcl = _pclParameterApart(pclColumn, nullptr);
    return pcl != nullptr ? pcl->pclGetValueNoRef() : nullptr;
}

int CNACommand::_bAddValueApart(CNAParameter* pclParameter, const CAny& clValue, int* pbApart) {
    *pbApart = 0;
    if ((pclParameter->nGetFlags() & CNAParameter::NAPARAM_FLAG_APART) == 0) return 1;
    // Marked when the text was complete, so that its RETURNING may name the same placeholder: the
    // value is the one that was looked at then.
    void* pData = nullptr;
    unsigned long nSize = 0;
    clValue.pclGetValeur()->nGetDataAdr(&pData);
    clValue.pclGetValeur()->nGetUtilDataSize(&nSize);
    stNAValueApart st;
    st.nFormat = clValue.nGetTypeCode() == VQTYPE_BIN ? 1 : 0;
    if (pData == nullptr || nSize > 0x7FFFFFFFul || clValue.bIsNull() ||
        (st.nFormat == 0 && clValue.nGetTypeCode() != VQTYPE_DSTRW)) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    if (st.nFormat == 1) {
        // The copy shares the host's bytes, which are sent from there while it lives.
        st.clValue = clValue;
        st.pData = static_cast<const char*>(pData);
        st.nLength = static_cast<int>(nSize);
    } else {
        // The text as its literal would hold it: in the client's code page, without the host's
        // terminators; the server sees no quote or backslash to undo.
        const wchar_t* psz = static_cast<const wchar_t*>(pData);
        unsigned long n = nSize / sizeof(wchar_t);
        while (n > 0 && psz[n - 1] == 0) n--;
        st.pclText = std::make_unique<CTStringConcatAW>(_nSQLCodePage(m_pclConnection),
                                                        NA_nGetCodePage(m_pclConnection), TEXT_STEP);
        st.pclText->Add(psz, static_cast<long>(n));
        const char* pszText = st.pclText->pszGetA();
        if (st.pclText->bIsInError() || st.pclText->nGetLongueurA() > 0x7FFFFFFFul) {
            _RaiseNoMemory(SITE_NO_MEMORY);
            return 0;
        }
        st.pData = pszText;
        st.nLength = static_cast<int>(st.pclText->nGetLongueurA());
    }
    m_aValuesApart.push_back(std::move(st));
    wchar_t szPlaceholder[16];
    swprintf(szPlaceholder, 16, L"$%u", static_cast<unsigned>(m_aValuesApart.size()));
    m_clFormatedSQL.Add(szPlaceholder, static_cast<long>(wcslen(szPlaceholder)));
    if (m_clFormatedSQL.bIsInError()) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    *pbApart = 1;
    return 1;
}

int CNACommand::_bAppendLiteral(CTStringConcatAW* pclLiteral) {
    if (pclLiteral->bIsInError()) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    if (m_clFormatedSQL.nGetCodePage() == pclLiteral->nGetCodePage() && !pclLiteral->bModeWide()) {
        const char* psz = pclLiteral->pszGetA();
        m_clFormatedSQL.Add(psz, static_cast<long>(pclLiteral->nGetLongueurA()), pclLiteral->nGetCodePage());
    } else {
        const wchar_t* psz = pclLiteral->pszGetW();
        m_clFormatedSQL.Add(psz, static_cast<long>(pclLiteral->nGetLongueurW()));
    }
    if (!pclLiteral->bIsInError() && !m_clFormatedSQL.bIsInError()) return 1;
    _RaiseNoMemory(SITE_NO_MEMORY);
    return 0;
}

// ---------------------------------------------------------------------------------- parameters

int CNACommand::bAddParameter(CNAParameter* pclParameter) {
    if (pclParameter == nullptr) return 0;
    const int n = m_tabParameters.nGetNbElement();
    m_tabParameters.Ajoute(pclParameter);
    if (m_tabParameters.nGetNbElement() != n) return 1;
    _RaiseNoMemory(SITE_NO_MEMORY);
    return 0;
}

int CNACommand::bReplaceParameter(unsigned int nIndex, CNAParameter* pclParameter) {
    if (pclParameter == nullptr || nIndex >= static_cast<unsigned>(m_tabParameters.nGetNbElement())) return 0;
    m_tabParameters.SetAt(pclParameter, static_cast<int>(nIndex));
    m_clFormatedSQL.Vide();
    return 1;
}

int CNACommand::bAddParameter(CNAConvertVariant* pclValue, eOPEXPRESSION eOperator, unsigned int nFlags,
                              CNAColumn* pclColumn, const wchar_t* pszName, wchar_t cEscape,
                              CNAParameter::eNAPARAMETERINOUT eDirection) {
    CNAParameter* pcl = CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocParameter(
                                                                pclValue, m_clSQL.nGetLongueurW(), nFlags, pszName)
                                                          : nullptr;
    if (pcl == nullptr) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    // The factory hands out a parameter nobody holds yet: hold it while it is set up.
    pcl->AddRef();
    pcl->SetOperator(eOperator);
    pcl->SetEscape(cEscape);
    pcl->SetDirection(eDirection);
    if (pclColumn != nullptr) pcl->SetColum(pclColumn);
    const int bResult = bAddParameter(pcl);
    pcl->nRelease();
    return bResult;
}

int CNACommand::bAddParameter(const CAny* pclValue, eOPEXPRESSION eOperator, unsigned int nFlags, CNAColumn* pclColumn,
                              wchar_t cEscape, CNAParameter::eNAPARAMETERINOUT eDirection) {
    CNAConvertVariant* pclConverter = _vpclGetNewVariant(pclColumn, pclValue);
    if (pclConverter == nullptr) return 0;
    pclConverter->AddRef();
    const int bResult = bAddParameter(pclConverter, eOperator, nFlags, pclColumn, nullptr, cEscape, eDirection);
    pclConverter->nRelease();
    return bResult;
}

int CNACommand::bAddParameterReturn(CNAConvertVariant* pclValue) {
    return bAddParameter(pclValue, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_RETURN);
}

CNAParameter* CNACommand::pclGetParameterNoRef(unsigned int nIndex) const {
    if (nIndex >= static_cast<unsigned>(m_tabParameters.nGetNbElement())) return nullptr;
    return m_tabParameters[static_cast<int>(nIndex)];
}

CNAParameter* CNACommand::pclGetParameterByNameNoRef(const wchar_t* pszName) const {
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        CNAParameter* pcl = m_tabParameters[i];
        if ((pcl->nGetFlags() & CNAParameter::NAPARAM_FLAG_USER) &&
            STR_nEmptyNullCompare(pcl->pszGetName(), pszName, STR_LOGIQUE) == 0)
            return pcl;
    }
    return nullptr;
}

int CNACommand::nGetUserParamIndice(const CNAParameter* pclParameter) const {
    if (pclParameter == nullptr) return -1;
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        const CNAParameter* pcl = m_tabParameters[i];
        if ((pcl->nGetFlags() & CNAParameter::NAPARAM_FLAG_USER) && pcl->nGetPosition() == pclParameter->nGetPosition())
            return i;
    }
    return -1;
}

CNAConvertVariant* CNACommand::_vpclAllocVariant() {
    if (CNADriver::s_pclDriver != nullptr) return CNADriver::s_pclDriver->pclAllocVariant(m_pclError, m_pclConnection);
    // No driver object, no factory: nothing can be made.
    _RaiseNoMemory(SITE_NO_MEMORY);
    return nullptr;
}

CNAConvertVariant* CNACommand::_vpclGetNewVariant(CNAColumn* pclColumn, unsigned short nType) {
    if (CNADriver::s_pclDriver != nullptr)
        return CNADriver::s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclConnection, pclColumn, nType);
    _RaiseNoMemory(SITE_NO_MEMORY);
    return nullptr;
}

CNAConvertVariant* CNACommand::_vpclGetNewVariant(CNAColumn* pclColumn, const CAny* pclValue) {
    if (CNADriver::s_pclDriver != nullptr)
        return CNADriver::s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclConnection, pclColumn, pclValue);
    _RaiseNoMemory(SITE_NO_MEMORY);
    return nullptr;
}

// ---------------------------------------------------------------------------------- other commands

int CNACommand::bAdd(CNACommand* pclOther, eADDMMODE eMode) {
    if (pclOther == nullptr) return 1;
    // Adding a command to itself would move its own parameters while they are walked.
    if (pclOther == this) return 0;
    const unsigned long nOld = m_clSQL.nGetLongueurW();
    const wchar_t* pszOther = pclOther->m_clSQL.pszGetW();
    m_clSQL.Add(pszOther, static_cast<long>(pclOther->m_clSQL.nGetLongueurW()));
    if (m_clSQL.bIsInError() || pclOther->m_clSQL.bIsInError()) {
        _RaiseNoMemory(SITE_NO_MEMORY);
        return 0;
    }
    for (int i = 0; i < pclOther->m_tabParameters.nGetNbElement(); i++) {
        CNAParameter* pcl = pclOther->m_tabParameters[i];
        if (eMode == ADDMODE_COPY) {
            CNAParameter* pclCopy = pcl->pclGetClone();
            if (pclCopy == nullptr) {
                _RaiseNoMemory(SITE_NO_MEMORY);
                return 0;
            }
            pclCopy->AddRef();
            pclCopy->SetPosition(pcl->nGetPosition() + nOld);
            const int bAdded = bAddParameter(pclCopy);
            pclCopy->nRelease();
            if (!bAdded) return 0;
        } else {
            pcl->SetPosition(pcl->nGetPosition() + nOld);
            if (!bAddParameter(pcl)) return 0;
        }
    }
    for (int i = 0; i < pclOther->m_tabDefines.nGetNbElement(); i++) {
        const int n = m_tabDefines.nGetNbElement();
        m_tabDefines.Ajoute(pclOther->m_tabDefines[i]);
        if (m_tabDefines.nGetNbElement() == n) {
            _RaiseNoMemory(SITE_NO_MEMORY);
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------- query kinds

void CNACommand::SetQueryType(int eHostKind) {
    static const eNAQUERYTYPE s_tab[] = {NAQUERYTYPE_OTHER,  NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT, NAQUERYTYPE_UPDATE,
                                         NAQUERYTYPE_INSERT, NAQUERYTYPE_DELETE, NAQUERYTYPE_CREATE, NAQUERYTYPE_DROP};
    m_eQueryType = eHostKind >= 0 && eHostKind <= 7 ? s_tab[eHostKind] : NAQUERYTYPE_OTHER;
}

eNAQUERYTYPE CNACommand::eConvertTypeQuery(int eHostKind) {
    static const eNAQUERYTYPE s_tab[] = {NAQUERYTYPE_OTHER,  NAQUERYTYPE_SELECT, NAQUERYTYPE_SELECT,
                                         NAQUERYTYPE_UPDATE, NAQUERYTYPE_INSERT, NAQUERYTYPE_DELETE};
    return eHostKind >= 0 && eHostKind <= 5 ? s_tab[eHostKind] : NAQUERYTYPE_OTHER;
}

uint32_t CNACommand::VQType2eParamType(unsigned short nType) {
    switch (nType) {
        case 1:
            return PARAMTYPECONV_BOOLEAN;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 14:
            return PARAMTYPECONV_INTEGER;
        case 10:
        case 13:
            return PARAMTYPECONV_MONEY;
        case 11:
        case 12:
            return PARAMTYPECONV_REAL;
        case 16:
        case 17:
        case 18:
        case 19:
        case 81:
        case 110:
            return PARAMTYPECONV_TEXT;
        case 24:
        case 25:
        case 26:
        case 27:
        case 128:
        case 129:
            return PARAMTYPECONV_DATE;
        case 28:
        case 29:
            return PARAMTYPECONV_BINARY;
        default:
            return 0;
    }
}

int CNACommand::_bNeedParameterConversionToString(const CNAVariant* pclValue, ePARAMTYPECONV eConversion) {
    if (eConversion == PARAMTYPECONV_NONE || pclValue == nullptr) return 0;
    const unsigned short nType = pclValue->pclGetValue()->nGetTypeCode();
    const uint32_t nClass = VQType2eParamType(nType);
    if ((nClass & eConversion) == nClass) return 1;
    return _bTextType(nType) && pclValue->nGetUtilDataSize() == 0 ? 1 : 0;
}

int CNACommand::_bNeedParameterConversionToString(const CNAParameter* pclParameter, ePARAMTYPECONV eConversion) {
    if (eConversion == PARAMTYPECONV_NONE || pclParameter == nullptr) return 0;
    return _bNeedParameterConversionToString(pclParameter->pclGetValueNoRef(), eConversion);
}

// ---------------------------------------------------------------------------------- parsed queries

void CNACommand::_GetMotifVariableDebut(wchar_t* pszOut, unsigned int nSize) {
    if (pszOut == nullptr || nSize == 0) return;
    wcsncpy(pszOut, L"{", nSize - 1);
    pszOut[nSize - 1] = 0;
}

void CNACommand::_GetMotifVariableFin(wchar_t* pszOut, unsigned int nSize) {
    if (pszOut == nullptr || nSize == 0) return;
    wcsncpy(pszOut, L"}", nSize - 1);
    pszOut[nSize - 1] = 0;
}

int CNACommand::_bShouldAddParameter(CSQLParserInfo* pclParser, IExpOpExpression*, IExpOpExpression*,
                                     CNASqlElt::eSQLELT eKind, INAItemDescription*) {
    if (!m_bParametersAllowed) return 0;
    if (eKind == CNASqlElt::SQLELT_SELECT && (m_dwParameterOptions & 2))
        return pclParser != nullptr && pclParser->nGetQueryKind() != CSQLParserInfo::QUERYKIND_SELECT;
    return 1;
}

// ---------------------------------------------------------------------------------- dump

const wchar_t* CNACommand::pszGetCommandDump() {
    if (!m_clDump.bEstVide()) return m_clDump.pszGetW();
    const CTString clHeader = _clDumpLabel(DUMP_HEADER), clCount = _clDumpLabel(DUMP_COUNT),
                   clParameter = _clDumpLabel(DUMP_PARAMETER), clType = _clDumpLabel(DUMP_TYPE);
    CTString cl;
    m_clDump.Add(clHeader);
    m_clDump.Add(m_clSQL.pszGetW(), static_cast<long>(m_clSQL.nGetLongueurW()));
    m_clDump.AddStrCte(L"\r\n", 2);
    m_clDump.Add(clCount);
    m_clDump.AddStrCte(L"=", 1);
    cl.SetI4(m_tabParameters.nGetNbElement());
    m_clDump.Add(cl);
    m_clDump.AddStrCte(L"\r\n", 2);
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++) {
        const CNAParameter* pclParameter = m_tabParameters[i];
        m_clDump.Add(clParameter);
        m_clDump.AddStrCte(L" ", 1);
        cl.SetI4(i);
        m_clDump.Add(cl);
        m_clDump.AddStrCte(L" :\t", 3);
        if (pclParameter->nGetFlags() & CNAParameter::NAPARAM_FLAG_CURSOR) {
            m_clDump.AddStrCte(L" = <cursor parameter>", -1);
            m_clDump.AddStrCte(L">\r\n", 3);
            continue;
        }
        CAny clValue;
        if (pclParameter->pclGetValueNoRef() != nullptr) pclParameter->pclGetValueNoRef()->bGetValue(&clValue);
        m_clDump.Add(clType);
        cl.SetI4(clValue.nGetTypeCode());
        m_clDump.Add(cl);
        m_clDump.AddStrCte(L" = <", 4);
        if (clValue.nGetTypeCode() == VQTYPE_BUFFER) {
            unsigned long nSize = 0;
            clValue.pclGetValeur()->nGetUtilDataSize(&nSize);
            m_clDump.AddStrCte(L"Buffer, size = ", -1);
            cl.SetI8(static_cast<long>(nSize));
            m_clDump.Add(cl);
        } else {
            const wchar_t* pszText = nullptr;
            CAny clText(clValue);
            if (!clValue.bIsNull() && clText.__nCastTo(VQTYPE_DSTRW, nullptr, 1) <= VQERR_DERNIER_SUCCES_HOTE &&
                !clText.bIsNull() && clText.nGetTypeCode() == VQTYPE_DSTRW)
                clText.pclGetValeur()->nGetPCWSTR(&pszText);
            m_clDump.Add(pszText != nullptr ? pszText : DUMP_NULL, -1);
        }
        m_clDump.AddStrCte(L">\r\n", 3);
    }
    if (!m_clDump.bIsInError()) return m_clDump.pszGetW();
    m_clDump.Vide();
    return L"";
}
