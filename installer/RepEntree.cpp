// CRepEntree: one directory entry, its password digest and its persistent record (see RepEntree.h).
#include "installer/RepEntree.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/UnicodeToolkit.h"
#include "core/platformwin/WinCodePage.h"
#include "installer/MD5.h"
#include "platform/WinMemoryTime.h"

namespace {

// Keeps one directory entry in m_st (path, original and compressed sizes, three times, attribute,
// encryption flag, flag byte, cipher byte and a password digest) and moves it to and from a
// directory file. The entry is filled either from arguments or from a file on disk through
// bConstruit, and SetCrypte and bMdpOK derive and compare an MD5 digest of a password. eEcrit
// writes the entry as one little-endian record: size word, two 32-bit sizes, three FILETIMEs,
// attribute, ANSI path, a zero byte, flag, cipher byte and digest. bLit reads such a record back
// and rebuilds the entry through bConstruit.
void PutU32(uint8_t* pby, uint32_t dw) {
    for (int i = 0; i < 4; i++) pby[i] = static_cast<uint8_t>(dw >> (8 * i));
}

uint32_t GetU32(const uint8_t* pby) {
    return static_cast<uint32_t>(pby[0]) | static_cast<uint32_t>(pby[1]) << 8 | static_cast<uint32_t>(pby[2]) << 16 |
           static_cast<uint32_t>(pby[3]) << 24;
}

void PutFileTime(uint8_t* pby, const _FILETIME& st) {
    PutU32(pby, st.dwLowDateTime);
    PutU32(pby + 4, st.dwHighDateTime);
}

_FILETIME GetFileTime(const uint8_t* pby) {
    return _FILETIME{GetU32(pby), GetU32(pby + 4)};
}

void CopieTemps(CDiskFile::_stXFILETIME* pstDest, const CDiskFile::_stXFILETIME* pstSource) {
    if (pstSource != nullptr)
        *pstDest = *pstSource;
    else
        memset(pstDest, 0, sizeof(*pstDest));
}

// The fixed part of a record after its size word: sizes, three times, attribute.
constexpr uint32_t s_nTailleFixeApresTaille = 36;

}  // namespace

CRepEntree::CRepEntree() {
    bConstruit(L"", 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr);
}

CRepEntree::CRepEntree(const CRepEntree& cl) : m_st(cl.m_st) {}

CRepEntree& CRepEntree::operator=(const CRepEntree& cl) {
    m_st = cl.m_st;
    return *this;
}

CRepEntree::CRepEntree(const wchar_t* pszChemin, int64_t oTailleOriginale, int64_t oTailleCompresse,
                       const CDiskFile::_stXFILETIME* pstCreation, const CDiskFile::_stXFILETIME* pstModif,
                       const CDiskFile::_stXFILETIME* pstAcces, uint32_t dwAttribut, int bCrypte, uint8_t byFlag,
                       uint8_t byCryptage, const uint8_t* pbyMdp) {
    bConstruit(pszChemin, oTailleOriginale, oTailleCompresse, pstCreation, pstModif, pstAcces, dwAttribut, bCrypte,
               byFlag, byCryptage, pbyMdp);
}

CRepEntree::~CRepEntree() = default;

// Overwrites every field and returns 1 in every case. pbyMdp, when given, must hold sizeof(abyMdp)
// bytes; null stores a zero digest.
int CRepEntree::bConstruit(const wchar_t* pszChemin, int64_t oTailleOriginale, int64_t oTailleCompresse,
                           const CDiskFile::_stXFILETIME* pstCreation, const CDiskFile::_stXFILETIME* pstModif,
                           const CDiskFile::_stXFILETIME* pstAcces, uint32_t dwAttribut, int bCrypte, uint8_t byFlag,
                           uint8_t byCryptage, const uint8_t* pbyMdp) {
    ChangeChemin(pszChemin);
    m_st.oTailleOriginale = oTailleOriginale;
    m_st.oTailleCompresse = oTailleCompresse;
    CopieTemps(&m_st.stftCreation, pstCreation);
    CopieTemps(&m_st.stftModif, pstModif);
    CopieTemps(&m_st.stftAcces, pstAcces);
    m_st.dwAttribut = dwAttribut;
    m_st.bCrypte = bCrypte;
    m_st.byFlag = byFlag;
    m_st.byCryptage = byCryptage;
    if (pbyMdp != nullptr)
        memcpy(m_st.abyMdp, pbyMdp, sizeof(m_st.abyMdp));
    else
        memset(m_st.abyMdp, 0, sizeof(m_st.abyMdp));
    return 1;
}

// Builds an entry stored under pszNom from the file or directory at pszCheminDisque. Returns 1
// when the attribute and the times were both read, 0 when either failed (the entry keeps what was
// read), and 2 when the file cannot be opened, by which point size and attribute are already set.
// A file of 0x140000000 bytes is recorded with an original size of 0x40000000.
int CRepEntree::bConstruit(const wchar_t* pszCheminDisque, const wchar_t* pszNom, int64_t oTailleCompresse) {
    bConstruit(pszNom, 0, oTailleCompresse, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr);
    // The record keeps 32-bit sizes; a placeholder (nothing compressed) has no size of its own.
    if (oTailleCompresse != 0)
        m_st.oTailleOriginale = static_cast<int64_t>(CDiskFile::s_oGetSize(pszCheminDisque) & 0xFFFFFFFF);
    int nAttribut = 0;
    const int bAttribut = CDiskFile::bGetFileAttributes(&nAttribut, pszCheminDisque);
    if (bAttribut) m_st.dwAttribut = static_cast<uint32_t>(nAttribut);
    CDiskFile clFichier;
    if (!clFichier.bOpen(pszCheminDisque, IXStream::eAccessRead, IXStream::eShareNone, IXStream::eCreateOpenExisting,
                         IXStream::eFlagDirectory, nullptr))
        return 2;
    // Times are read only when the attribute was; bGetTime takes creation, access, then
    // modification.
    int bTemps = 0;
    if (bAttribut) bTemps = clFichier.bGetTime(&m_st.stftCreation, &m_st.stftAcces, &m_st.stftModif);
    clFichier.Close();
    return bAttribut && bTemps ? 1 : 0;
}

// MD5 over the password's code page 1252 bytes when every character converts to 1252 and back
// unchanged, else over its UTF-16 little-endian bytes. A null or empty password hashes no data,
// which still gives a fixed digest that bMdpOK can match. L"é" hashes the single byte 0xE9, while
// one character with no 1252 byte sends the whole password the UTF-16 way.
void CRepEntree::s_CalculeMdp(const wchar_t* pszMdp, uint8_t* pbyDigest) {
    CMD5 clMD5;
    if (pszMdp != nullptr && pszMdp[0] != 0) {
        const int nLongueur = static_cast<int>(wcslen(pszMdp));
        // 1252 is single-byte: one byte a character, at most.
        std::vector<char> aAnsi(static_cast<size_t>(nLongueur) + 1);
        std::vector<wchar_t> aRetour(static_cast<size_t>(nLongueur) + 1);
        const int nAnsi =
            WideCharToMultiByte(1252, 0, pszMdp, nLongueur, aAnsi.data(), nLongueur + 1, nullptr, nullptr);
        const int nRetour =
            nAnsi > 0 ? MultiByteToWideChar(1252, 0, aAnsi.data(), nAnsi, aRetour.data(), nLongueur + 1) : 0;
        // Both the length and each character must come back: a character replaced by a default
        // byte makes wmemcmp differ.
        if (nAnsi > 0 && nRetour == nLongueur && wmemcmp(aRetour.data(), pszMdp, static_cast<size_t>(nLongueur)) == 0) {
            clMD5.AddData(reinterpret_cast<const uint8_t*>(aAnsi.data()), static_cast<uint32_t>(nAnsi));
        } else {
            // UTF-16 code units in little-endian order, whatever the host's order.
            std::vector<unsigned short> aUnites(static_cast<size_t>(nLongueur) * 2 + 1);
            // Two units per character leave room for surrogate pairs when wchar_t holds characters
            // above U+FFFF.
            const int nUnites = WideCharToUTF16(pszMdp, nLongueur, aUnites.data(), static_cast<int>(aUnites.size()));
            std::vector<uint8_t> aOctets;
            for (int i = 0; i < nUnites; i++) {
                aOctets.push_back(static_cast<uint8_t>(aUnites[static_cast<size_t>(i)] & 0xFF));
                aOctets.push_back(static_cast<uint8_t>(aUnites[static_cast<size_t>(i)] >> 8));
            }
            clMD5.AddData(aOctets.data(), static_cast<uint32_t>(aOctets.size()));
        }
    }
    clMD5.FinalDigest(pbyDigest);
}

// Turning encryption off clears the cipher byte and the digest so no earlier digest survives;
// turning it on stores the digest of pszMdp, null or empty giving the digest of no data.
void CRepEntree::SetCrypte(int bCrypte, uint8_t byCryptage, const wchar_t* pszMdp) {
    m_st.bCrypte = bCrypte;
    if (!bCrypte) {
        m_st.byCryptage = 0;
        memset(m_st.abyMdp, 0, sizeof(m_st.abyMdp));
        return;
    }
    m_st.byCryptage = byCryptage;
    s_CalculeMdp(pszMdp, m_st.abyMdp);
}

int CRepEntree::bMdpOK(const wchar_t* pszMdp) const {
    uint8_t abyDigest[s_nTailleMdp];
    s_CalculeMdp(pszMdp, abyDigest);
    return memcmp(abyDigest, m_st.abyMdp, sizeof(abyDigest)) == 0;
}

// A placeholder has no compressed data and an empty path or one ending in '/': "docs/" with
// compressed size 0 is one, "docs/a.txt" with size 0 is not.
int CRepEntree::bEstUnFichierFactice() const {
    if (m_st.oTailleCompresse != 0) return 0;
    const size_t n = wcslen(m_st.szChemin);
    return n == 0 || m_st.szChemin[n - 1] == L'/';
}

// wcsncpy leaves no terminator when the source has s_nMaxChemin characters or more, hence the
// explicit zero in the last slot.
void CRepEntree::ChangeChemin(const wchar_t* pszChemin) {
    if (pszChemin == nullptr) pszChemin = L"";
    wcsncpy(m_st.szChemin, pszChemin, s_nMaxChemin);
    m_st.szChemin[s_nMaxChemin] = 0;
}

// Converts the path to the ANSI code page without a terminator; returns 0 for an empty path, -1
// when the conversion fails or had to use a default character, else the byte count.
int CRepEntree::_nCheminAnsi(char* pszOut, int nRoom) const {
    const int nLongueur = static_cast<int>(wcslen(m_st.szChemin));
    if (nLongueur == 0) return 0;
    int bDefaut = 0;
    const int n = WideCharToMultiByte(CP_ACP, 0, m_st.szChemin, nLongueur, pszOut, nRoom, nullptr, &bDefaut);
    if (n <= 0 || bDefaut) return -1;
    return n;
}

uint32_t CRepEntree::dwTaille() const {
    // Up to 4 bytes per character for multibyte ANSI code pages. An unconvertible path counts 0
    // path bytes here, while eEcrit refuses to write it.
    char aAnsi[4 * (s_nMaxChemin + 1)];
    const int n = _nCheminAnsi(aAnsi, sizeof(aAnsi));
    return dwTailleFixe() + static_cast<uint32_t>(n > 0 ? n : 0) + s_nTailleQueue;
}

// Builds the whole record in memory and writes it in one call: size word at 0, sizes at 4 and 8
// (cut to 32 bits), creation, modification and access times at 12, 20 and 28, attribute at 36,
// path from 40, then the zero byte, flag, cipher byte and digest. A 10-byte path puts the digest
// at offset 53.
int CRepEntree::eEcrit(CDiskFile& clFichier) const {
    // The path is converted before anything is written: a record cut after its fixed part would leave
    // the rest of the directory file unreadable.
    char aAnsi[4 * (s_nMaxChemin + 1)];
    const int nAnsi = _nCheminAnsi(aAnsi, sizeof(aAnsi));
    if (nAnsi < 0) return s_eCheminNonConvertible;
    _FILETIME stCreation, stModif, stAcces;
    if (!CDiskFile::bSystemTimeToFileTime(&m_st.stftCreation, &stCreation) ||
        !CDiskFile::bSystemTimeToFileTime(&m_st.stftModif, &stModif) ||
        !CDiskFile::bSystemTimeToFileTime(&m_st.stftAcces, &stAcces))
        return s_eErreurEcriture;

    const uint32_t nTaille = dwTailleFixe() + static_cast<uint32_t>(nAnsi) + s_nTailleQueue;
    std::vector<uint8_t> aRecord(nTaille, 0);
    uint8_t* pby = aRecord.data();
    PutU32(pby, nTaille);
    PutU32(pby + 4, static_cast<uint32_t>(m_st.oTailleOriginale));
    PutU32(pby + 8, static_cast<uint32_t>(m_st.oTailleCompresse));
    PutFileTime(pby + 12, stCreation);
    PutFileTime(pby + 20, stModif);
    PutFileTime(pby + 28, stAcces);
    PutU32(pby + 36, m_st.dwAttribut);
    memcpy(pby + 40, aAnsi, static_cast<size_t>(nAnsi));
    // The path comes from a terminated wide string and holds no zero byte, so bLit finds the tail
    // at the first zero.
    pby[40 + nAnsi] = 0;
    pby[41 + nAnsi] = m_st.byFlag;
    pby[42 + nAnsi] = m_st.byCryptage;
    memcpy(pby + 43 + nAnsi, m_st.abyMdp, sizeof(m_st.abyMdp));
    uint32_t nEcrit = 0;
    if (!clFichier.bWrite(pby, nTaille, &nEcrit) || nEcrit != nTaille) return s_eErreurEcriture;
    return s_eOk;
}

// Reads one record at the file's current position and rebuilds the entry; returns 1, or 0 on a
// short read or a size that does not fit, leaving the position inside the record.
int CRepEntree::bLit(CDiskFile& clFichier) {
    uint8_t abyFixe[40];
    uint32_t nLu = 0;
    if (!clFichier.bRead(abyFixe, 4, &nLu) || nLu < 4) return 0;
    const uint32_t nTaille = GetU32(abyFixe);
    // A record shorter than its fixed part is damaged; its size would underflow below.
    if (nTaille < dwTailleFixe()) return 0;
    if (!clFichier.bRead(abyFixe + 4, s_nTailleFixeApresTaille, &nLu) || nLu < s_nTailleFixeApresTaille) return 0;

    const uint32_t nReste = nTaille - dwTailleFixe();
    // The rest must lie in the file before a buffer is sized from a length the file gives.
    const int64_t oOffset = clFichier.oGetOffset();
    const int64_t oTailleFichier = clFichier.oGetSize();
    // A size word of 0xFFFFFFFF in a 1 KB file fails here instead of sizing a 4 GB buffer.
    if (oOffset < 0 || oTailleFichier < oOffset || static_cast<uint64_t>(oTailleFichier - oOffset) < nReste) return 0;
    std::vector<uint8_t> aReste(nReste + 1u, 0);
    if (nReste != 0 && (!clFichier.bRead(aReste.data(), nReste, &nLu) || nLu < nReste)) return 0;

    CDiskFile::_stXFILETIME stCreation, stModif, stAcces;
    const _FILETIME ftCreation = GetFileTime(abyFixe + 12);
    const _FILETIME ftModif = GetFileTime(abyFixe + 20);
    const _FILETIME ftAcces = GetFileTime(abyFixe + 28);
    if (!CDiskFile::bFileTimeToSystemTime(&ftCreation, &stCreation)) memset(&stCreation, 0, sizeof(stCreation));
    if (!CDiskFile::bFileTimeToSystemTime(&ftModif, &stModif)) memset(&stModif, 0, sizeof(stModif));
    if (!CDiskFile::bFileTimeToSystemTime(&ftAcces, &stAcces)) memset(&stAcces, 0, sizeof(stAcces));

    // Without a zero byte the whole rest is the path and flag, cipher byte and digest are stored
    // as zeros; with one, the tail must be exactly s_nTailleQueue bytes starting at that zero.
    const uint8_t* pbyZero = static_cast<const uint8_t*>(memchr(aReste.data(), 0, nReste));
    uint32_t nChemin = nReste;
    int bCrypte = 0;
    uint8_t byFlag = 0, byCryptage = 0;
    const uint8_t* pbyMdp = nullptr;
    if (pbyZero != nullptr) {
        nChemin = static_cast<uint32_t>(pbyZero - aReste.data());
        if (nReste - nChemin != s_nTailleQueue) return 0;
        byFlag = pbyZero[1];
        byCryptage = pbyZero[2];
        // Encryption is not stored on its own: a nonzero cipher byte means encrypted.
        bCrypte = byCryptage != 0;
        pbyMdp = pbyZero + 3;
    }
    if (nChemin > static_cast<uint32_t>(s_nMaxChemin)) nChemin = s_nMaxChemin;
    wchar_t szChemin[s_nMaxChemin + 1] = {};
    if (nChemin != 0) {
        const int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(aReste.data()),
                                          static_cast<int>(nChemin), szChemin, s_nMaxChemin);
        szChemin[n > 0 ? n : 0] = 0;
    }
    bConstruit(szChemin, GetU32(abyFixe + 4), GetU32(abyFixe + 8), &stCreation, &stModif, &stAcces,
               GetU32(abyFixe + 36), bCrypte, byFlag, byCryptage, pbyMdp);
    return 1;
}
