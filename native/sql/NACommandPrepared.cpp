// CNACommand: the formatted SQL with the place of each parameter's literal in it, for a server
// that is sent the text once with placeholders and then only the values. The literals are the
// ones the text would hold, written by the same writers: whatever a parameter's literal looks
// like, the server is given the same value.
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "core/TStringConcatAW.h"
#include "native/model/DriverServices.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAServerTypes.h"
#include "native/sql/NACommand.h"

namespace {

// The site of a text that lost a piece to memory while a value was written alone.
constexpr int SITE_PIECES_NO_MEMORY = 9;

// Whether the column of the parameter is one the server holds as text.
bool _bTextColumn(CNAParameter* pclParameter) {
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    if (pclColumn == nullptr) return false;
    const unsigned nType = pclColumn->nGetDBType();
    return nType != 0 && NA_bServerTypeIsText(nType);
}

}  // namespace

int CNACommand::nRowField(const CNAParameter* pclParameter) const {
    for (const auto& [pclNoted, pclColumn] : m_aRowValues) {
        if (pclNoted == pclParameter) return nDefineOf(pclColumn);
    }
    return -1;
}

int CNACommand::nDefineOf(const CNAColumn* pclColumn) const {
    for (int i = 0; pclColumn != nullptr && i < m_tabDefines.nGetNbElement(); i++)
        if (m_tabDefines[i]->pclGetColumnNoRef() == pclColumn) return i;
    return -1;
}

const char* CNACommand::pszGetFormatedSQLA(ePARAMTYPECONV eConversion, stFormatedSkeleton* pstSkeleton,
                                           std::vector<stNALiteralSpan>* paSpans) {
    paSpans->clear();
    const int nParameters = m_tabParameters.nGetNbElement();
    if (m_bParsedQuery || nParameters == 0 || pstSkeleton == nullptr)
        return pszGetFormatedSQLA(eConversion, pstSkeleton);
    // A TOP rewritten into a LIMIT cuts the text in front of the literals.
    {
        const wchar_t* pszText = m_clSQL.pszGetW();
        unsigned long i = 0;
        while (i < 6 && pszText[i] != 0) i++;
        while (s_bEspaceSQL(pszText[i])) i++;
        if ((pszText[i] == L'T' || pszText[i] == L't') && (pszText[i + 1] == L'O' || pszText[i + 1] == L'o') &&
            (pszText[i + 2] == L'P' || pszText[i + 2] == L'p') && s_bEspaceSQL(pszText[i + 3]))
            return pszGetFormatedSQLA(eConversion, pstSkeleton);
    }
    // A text of several values of the shape the pieces were cut from: its values alone are written.
    if (nParameters > 1) {
        bool bFits = false;
        const char* pszSQL = _pszFormatedBetweenPieces(eConversion, pstSkeleton, paSpans, &bFits);
        if (bFits) return pszSQL;
    }
    std::vector<unsigned long> anBounds;
    // The formatted SQL is built again when it was built before: only a build tells the places.
    if (!m_clFormatedSQL.bEstVide()) m_clFormatedSQL.Vide();
    pstSkeleton->nValueAt = std::string::npos;
    m_paLiteralBounds = &anBounds;
    const char* pszSQL = pszGetFormatedSQLA(eConversion, pstSkeleton);
    m_paLiteralBounds = nullptr;
    if (pszSQL == nullptr) return nullptr;
    if (pszSQL == pstSkeleton->sSQL.c_str() && pstSkeleton->nValueAt != std::string::npos) {
        // The value alone was written between the kept pieces of the text.
        paSpans->push_back({pstSkeleton->nValueAt, pstSkeleton->nValueLength, _bTextColumn(m_tabParameters[0]),
                            nRowField(m_tabParameters[0])});
        return pszSQL;
    }
    if (anBounds.size() != 2 * static_cast<size_t>(nParameters) || m_clFormatedSQL.bEstVide()) return pszSQL;
    // The places are counted in wide characters: the 8-bit text is made again piece by piece to
    // count them in bytes, and must come out as the text given.
    const wchar_t* pszWide = m_clFormatedSQL.pszGetW();
    const unsigned long nWide = m_clFormatedSQL.nGetLongueurW();
    CTStringConcatAW clPiece(CTStringConcatAW::s_nCodePageWide, m_clFormatedSQL.nGetCodePageAppelant(), 256);
    size_t nBytes = 0;
    unsigned long nFrom = 0;
    auto nPieceBytes = [&](unsigned long nStart, unsigned long nEnd) -> long {
        if (nEnd <= nStart) return 0;
        clPiece.Vide();
        clPiece.Add(pszWide + nStart, static_cast<long>(nEnd - nStart));
        clPiece.pszGetA();
        if (clPiece.bIsInError()) return -1;
        return static_cast<long>(clPiece.nGetLongueurA());
    };
    for (int i = 0; i < nParameters; i++) {
        const unsigned long nStart = anBounds[2 * static_cast<size_t>(i)];
        const unsigned long nEnd = anBounds[2 * static_cast<size_t>(i) + 1];
        if (nStart < nFrom || nEnd < nStart || nEnd > nWide) {
            paSpans->clear();
            return pszSQL;
        }
        const long nBefore = nPieceBytes(nFrom, nStart);
        const long nLiteral = nPieceBytes(nStart, nEnd);
        if (nBefore < 0 || nLiteral < 0) {
            paSpans->clear();
            return pszSQL;
        }
        nBytes += static_cast<size_t>(nBefore);
        paSpans->push_back(
            {nBytes, static_cast<size_t>(nLiteral), _bTextColumn(m_tabParameters[i]), nRowField(m_tabParameters[i])});
        nBytes += static_cast<size_t>(nLiteral);
        nFrom = nEnd;
    }
    const long nAfter = nPieceBytes(nFrom, nWide);
    if (nAfter < 0 || nBytes + static_cast<size_t>(nAfter) != m_clFormatedSQL.nGetLongueurA()) {
        paSpans->clear();
        return pszSQL;
    }
    if (nParameters < 2 || !_bPiecesParameters()) return pszSQL;
    // Cutting the pieces writes each value alone in the command's formatted SQL: the text given
    // out is the skeleton's, as a text made from the pieces is.
    pstSkeleton->sSQL.assign(pszSQL, m_clFormatedSQL.nGetLongueurA());
    m_clFormatedSQL.Vide();
    _KeepPieces(eConversion, pstSkeleton, pstSkeleton->sSQL.c_str(), *paSpans);
    return pstSkeleton->sSQL.c_str();
}

bool CNACommand::_bPiecesParameters() {
    if (m_bParsedQuery || m_clSQL.bIsInError()) return false;
    const unsigned nKind = NA_nGetServerKind(m_pclConnection);
    if (nKind == 1 || nKind == 2 || nKind == 3) return false;
    constexpr unsigned OWN_WRITING = CNAParameter::NAPARAM_FLAG_FILE | CNAParameter::NAPARAM_FLAG_USER |
                                     CNAParameter::NAPARAM_FLAG_CURSOR | CNAParameter::NAPARAM_FLAG_LIKE |
                                     NAPARAM_FLAG_LIKELITERAL;
    for (int i = 0; i < m_tabParameters.nGetNbElement(); i++)
        if ((m_tabParameters[i]->nGetFlags() & OWN_WRITING) != 0) return false;
    return true;
}

int CNACommand::_nLiteralAlone(CNAParameter* pclParameter, ePARAMTYPECONV eConversion, std::string* psLiteral,
                               stFormatedSkeleton::stPieces* pstPieces) {
    // The two literals of a row a browse goes on from that need no writer: what the general road
    // below would write for them, in a code page that keeps printable ASCII as it is.
    CNAConvertVariant* pclValue = pclParameter->pclGetValueNoRef();
    CNAColumn* pclColumn = pclParameter->pclGetColumnNoRef();
    if (pstPieces->bAsciiAsIs && pclValue != nullptr &&
        (pclColumn == nullptr || NA_pszServerTypeWrittenAs(pclColumn->nGetDBType()) == nullptr)) {
        size_t nKept = 0;
        const char* pszKept = pclValue->pszGetServerText(&nKept);
        if (pszKept != nullptr) {
            bool bPrintable = true;
            for (size_t i = 0; i < nKept && bPrintable; i++) bPrintable = pszKept[i] >= 0x20 && pszKept[i] < 0x7F;
            if (bPrintable) {
                psLiteral->assign(1, '\'');
                for (size_t i = 0; i < nKept; i++) {
                    if (pszKept[i] == '\'') *psLiteral += '\'';
                    *psLiteral += pszKept[i];
                }
                *psLiteral += '\'';
                return 1;
            }
        } else {
            char szInteger[32];
            const int nInteger = _nIntegerLiteral(pclParameter, &pstPieces->stLastInteger, szInteger,
                                                  static_cast<int>(sizeof(szInteger)));
            if (nInteger > 0) {
                psLiteral->assign(szInteger, static_cast<size_t>(nInteger));
                return 1;
            }
        }
    }
    // Written in the width and code page the whole text is written in.
    m_clFormatedSQL.SetCodePageMaitre(m_clFormatedSQL.nGetCodePageAppelant());
    m_aValuesApart.clear();
    const unsigned long nPosition = pclParameter->nGetPosition();
    unsigned long nAfter = nPosition;
    const int bWritten = _bAddParameterFormated(pclParameter, eConversion, &nAfter);
    const char* pszLiteral = bWritten ? m_clFormatedSQL.pszGetA() : nullptr;
    if (m_clFormatedSQL.bIsInError()) {
        _RaiseNoMemory(SITE_PIECES_NO_MEMORY);
        m_clFormatedSQL.Vide();
        return 0;
    }
    // A parameter that failed has said why.
    if (!bWritten) {
        m_clFormatedSQL.Vide();
        return 0;
    }
    const size_t nLength = m_clFormatedSQL.nGetLongueurA();
    const bool bAlone = nAfter == nPosition && m_aValuesApart.empty() && nLength > 0 && pszLiteral[nLength - 1] != ' ';
    if (bAlone) psLiteral->assign(pszLiteral, nLength);
    m_clFormatedSQL.Vide();
    m_aValuesApart.clear();
    return bAlone ? 1 : -1;
}

const char* CNACommand::_pszFormatedBetweenPieces(ePARAMTYPECONV eConversion, stFormatedSkeleton* pstSkeleton,
                                                  std::vector<stNALiteralSpan>* paSpans, bool* pbFits) {
    *pbFits = false;
    stFormatedSkeleton::stPieces& st = pstSkeleton->stSeveral;
    const size_t nParameters = static_cast<size_t>(m_tabParameters.nGetNbElement());
    if (!st.bKept || st.pclConnection != m_pclConnection || st.nCodePage != m_clFormatedSQL.nGetCodePageAppelant() ||
        st.llRowLimit != m_llRowLimit || st.llRowOffset != m_llRowOffset || st.anPositions.size() != nParameters ||
        !_bPiecesParameters())
        return nullptr;
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    if (st.sText.size() != nLength || wmemcmp(st.sText.data(), m_clSQL.pszGetW(), nLength) != 0) return nullptr;
    for (size_t i = 0; i < nParameters; i++)
        if (m_tabParameters[static_cast<int>(i)]->nGetPosition() != st.anPositions[i]) return nullptr;
    std::string& sSQL = pstSkeleton->sSQL;
    sSQL.clear();
    paSpans->clear();
    std::string sLiteral;
    for (size_t i = 0; i < nParameters; i++) {
        CNAParameter* pclParameter = m_tabParameters[static_cast<int>(i)];
        const int nAlone = _nLiteralAlone(pclParameter, eConversion, &sLiteral, &pstSkeleton->stSeveral);
        if (nAlone <= 0) {
            sSQL.clear();
            paSpans->clear();
            // A value that failed has said why; one the pieces cannot take goes into the whole text.
            *pbFits = nAlone == 0;
            return nullptr;
        }
        sSQL += st.asPieces[i];
        paSpans->push_back({sSQL.size(), sLiteral.size(), _bTextColumn(pclParameter), nRowField(pclParameter)});
        sSQL += sLiteral;
    }
    sSQL += st.asPieces[nParameters];
    pstSkeleton->nValueAt = std::string::npos;
    *pbFits = true;
    return sSQL.c_str();
}

void CNACommand::_KeepPieces(ePARAMTYPECONV eConversion, stFormatedSkeleton* pstSkeleton, const char* pszSQL,
                             const std::vector<stNALiteralSpan>& aSpans) {
    stFormatedSkeleton::stPieces& st = pstSkeleton->stSeveral;
    st.bKept = false;
    const size_t nParameters = static_cast<size_t>(m_tabParameters.nGetNbElement());
    const std::string_view sSQL(pszSQL);
    const unsigned long nLength = m_clSQL.nGetLongueurW();
    if (aSpans.size() != nParameters) return;
    {
        // Printable ASCII converted to the text's code page: the same bytes, or the values are
        // written by the general road alone.
        std::wstring sAscii;
        std::string sBytes;
        for (wchar_t c = 0x20; c < 0x7F; c++) {
            sAscii += c;
            sBytes += static_cast<char>(c);
        }
        CTStringConcatAW clAscii(CTStringConcatAW::s_nCodePageWide, m_clFormatedSQL.nGetCodePageAppelant());
        clAscii.Add(sAscii.data(), static_cast<long>(sAscii.size()));
        const char* pszAscii = clAscii.pszGetA();
        st.bAsciiAsIs = !clAscii.bIsInError() && pszAscii != nullptr && clAscii.nGetLongueurA() == sBytes.size() &&
                        sBytes.compare(0, sBytes.size(), pszAscii, sBytes.size()) == 0;
    }
    std::vector<std::string> asPieces;
    std::vector<unsigned long> anPositions;
    asPieces.reserve(nParameters + 1);
    anPositions.reserve(nParameters);
    size_t nFrom = 0;
    std::string sLiteral;
    for (size_t i = 0; i < nParameters; i++) {
        CNAParameter* pclParameter = m_tabParameters[static_cast<int>(i)];
        const unsigned long nPosition = pclParameter->nGetPosition();
        // A value behind the one before it is written where the text reached, not at its place.
        if (nPosition > nLength || (i > 0 && nPosition < anPositions.back())) return;
        const stNALiteralSpan& stSpan = aSpans[i];
        if (stSpan.nAt < nFrom || stSpan.nAt > sSQL.size() || stSpan.nLength > sSQL.size() - stSpan.nAt) return;
        // Each literal written alone must be the one the whole text holds at its place.
        if (_nLiteralAlone(pclParameter, eConversion, &sLiteral, &st) != 1 ||
            sSQL.compare(stSpan.nAt, stSpan.nLength, sLiteral) != 0)
            return;
        asPieces.emplace_back(sSQL.substr(nFrom, stSpan.nAt - nFrom));
        anPositions.push_back(nPosition);
        nFrom = stSpan.nAt + stSpan.nLength;
    }
    asPieces.emplace_back(sSQL.substr(nFrom));
    st.sText.assign(m_clSQL.pszGetW(), nLength);
    st.anPositions.swap(anPositions);
    st.asPieces.swap(asPieces);
    st.llRowLimit = m_llRowLimit;
    st.llRowOffset = m_llRowOffset;
    st.pclConnection = m_pclConnection;
    st.nCodePage = m_clFormatedSQL.nGetCodePageAppelant();
    st.bKept = true;
}
