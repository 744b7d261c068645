// CNACommand: the formatted SQL with the place of each parameter's literal in it, for a server
// that is sent the text once with placeholders and then only the values. The literals are the
// ones the text would hold, written by the same writers: whatever a parameter's literal looks
// like, the server is given the same value.
#include <string>
#include <vector>

#include "core/TStringConcatAW.h"
#include "native/model/NAColumn.h"
#include "native/model/NAServerTypes.h"
#include "native/sql/NACommand.h"

namespace {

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
        if (pclNoted != pclParameter) continue;
        for (int i = 0; i < m_tabDefines.nGetNbElement(); i++)
            if (m_tabDefines[i]->pclGetColumnNoRef() == pclColumn) return i;
        return -1;
    }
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
    if (nAfter < 0 || nBytes + static_cast<size_t>(nAfter) != m_clFormatedSQL.nGetLongueurA()) paSpans->clear();
    return pszSQL;
}
