// The converting assignments of the shared strings and byte strings, and the free functions that
// return converted values. Every assignment gives up the value's own buffer first, so a failed or
// empty conversion leaves the value empty; the old buffer is only handed back once the conversion
// is done, so a source that lies in it stays readable. The end marker (a last unit 0xFF or
// 0xFFFFFFFF with flag bit 0) is carried across a change of width except to or from UTF-8.
#include "core/XYStringConversion.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "core/CodePageCnvW.h"
#include "core/STRUtil.h"
#include "core/UnicodeToolkit.h"
#include "core/VQBIN.h"
#include "core/XYString.h"
#include "core/platformwin/WinCodePage.h"

namespace {

// Answered when a converter counts or writes no unit; the value is then left empty, and
// nAffecteToANSI(CVQBIN*) treats it as no reason to stop before appending the marker.
constexpr int CNV_RIEN = 105;  // the conversion produced nothing
// The UTF-8 page. Each resolved page is compared with it: a UTF-8 target means a plain copy of
// UTF-8 input, and a UTF-8 side means the end marker is not carried.
constexpr int CP_UTF8_ORL = 65001;
// End markers as _bMarqueur reads them and as the conversions write them back. The wide one has
// every bit set in a wchar_t of either width.
constexpr wchar_t MARQUEUR_W = static_cast<wchar_t>(0xFFFFFFFF);
constexpr unsigned char MARQUEUR_A = 0xFF;

// Length of a buffer the converter has just filled, and the terminator after it.
template <class T>
void _SetLongueur(T* p, int64_t nUnites) {
    // The header counts bytes, not units. For example, 3 units of a 4-byte wchar_t give 12.
    const int nOctets = static_cast<int>(nUnites * static_cast<int64_t>(sizeof(T)));
    // The length goes in first and the terminator is then placed at that byte offset, so the two
    // always agree.
    CBaseStrMem::s_pstGetHeader(p)->nLength = nOctets;
    CBaseStrMem::s_SetTerminator(p, nOctets);
}

// Units to allocate, or -1 when they cannot be asked for (the allocator then answers 108).
int _nTaille(int64_t n) {
    // Counts are summed in 64 bits, so a count near INT_MAX plus the extra and the terminator
    // reaches this test rather than wrapping to a small positive size.
    return n > INT_MAX ? -1 : static_cast<int>(n);
}

// Fills the value through a converter that writes at most nPlace units into the buffer it is given
// and answers the count; 105 when it writes nothing.
template <class T, class F>
int _nRemplit(CXYString<T>& cl, int64_t nPlace, F fnConvertit) {
    // Asks for one unit more than the converter may fill; that unit is kept for the terminator
    // that _SetLongueur writes.
    const int nResult = cl.__nNew(_nTaille(nPlace + 1), nullptr, 0, 0);
    if (nResult != STRMEM_OK) return nResult;
    const int nEcrit = fnConvertit(cl.pszGetBuffer(), static_cast<int>(nPlace));
    // Writing nothing is not left as an allocated empty value: the buffer is released and 105
    // tells the caller that nothing came out.
    if (nEcrit <= 0) {
        cl.ReleaseDynStr();
        return CNV_RIEN;
    }
    _SetLongueur(cl.pszGetBuffer(), nEcrit);
    return STRMEM_OK;
}
// The same with the room counted first by the converter itself (no buffer, no room).
template <class T, class F>
int _nCompteEtRemplit(CXYString<T>& cl, F fnConvertit) {
    // The converter is first called with no buffer and no room, which makes it answer only the
    // count it needs; that count becomes the room of the second, filling call.
    const int nCompte = fnConvertit(nullptr, 0);
    if (nCompte <= 0) return CNV_RIEN;
    return _nRemplit(cl, nCompte, fnConvertit);
}

// A marker is recognised only when the value carries the end-marker flag, is not empty and its
// last unit is the marker. A trailing marker unit without the flag is ordinary text.
bool _bMarqueur(const CXYString<wchar_t>& cl) {
    const int n = cl.nGetLongueur();
    return cl.bMarqueurFin() && n > 0 && cl.pszGet()[n - 1] == MARQUEUR_W;
}
bool _bMarqueur(const CXYString<char>& cl) {
    const int n = cl.nGetLongueur();
    // The cast matters because char may be signed: 0xFF would otherwise compare as -1 and never
    // match.
    return cl.bMarqueurFin() && n > 0 && static_cast<unsigned char>(cl.pszGet()[n - 1]) == MARQUEUR_A;
}

}  // namespace

// =============================================================================================
// Wide targets
// =============================================================================================

int CXYString<wchar_t>::__nConversion(const char* psz, int nLen, int nExtra, int nCodePage, int nFlags,
                                      const wchar_t*) {
    // Moving the value out empties it before anything else is done, so every early return leaves
    // it empty. The old buffer lives until the function returns, so a psz that points into it
    // stays readable throughout.
    CXYString clAncien(std::move(*this));
    if (psz == nullptr) return STRMEM_OK;
    // A length of -1 means psz is zero-terminated.
    if (nLen == -1) nLen = static_cast<int>(strlen(psz));
    if (nLen < 1) return STRMEM_OK;
    if (nExtra < 0) nExtra = 0;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    // 1252 has its own table: no platform conversion for the most common page.
    const bool bTable1252 = nCP == 1252 && nFlags == 0;
    // ASCII in UTF-8 is a character a byte: no counting pass (a server's texts mostly are).
    const bool bAsciiUTF8 = nCP == CP_UTF8_ORL && nFlags == 0 && bToutASCII(psz, nLen);
    // One of three counts is used. The 1252 table and ASCII in UTF-8 give one wide unit per byte.
    // Other UTF-8 is counted from its bytes. Any other page is counted by a platform pass with no
    // buffer.
    const int64_t nCompte = bTable1252 || bAsciiUTF8 ? nLen
                            : nCP == CP_UTF8_ORL && nFlags == 0
                                // The room counted from the bytes: exact for well-formed text, as a
                                // server's is; what the converter skips of a damaged one only leaves
                                // room unused, since each character it writes starts at a byte counted.
                                ? UTF8CountInBytes(psz, nLen)
                                : MultiByteToWideChar(nCP, static_cast<unsigned>(nFlags), psz, nLen, nullptr, 0);
    // The room is the count, plus the extra units a caller reserves (one for a marker appended
    // later), plus the terminator. For example, 10 ASCII bytes in UTF-8 with nExtra 1 give 12
    // units.
    const int nResult = __nNew(_nTaille(nCompte + nExtra + 1), nullptr, 0, 0);
    if (nResult != STRMEM_OK) return nResult;
    int nEcrit = 0;
    if (bTable1252) {
        nEcrit = STR_CP1252ToWideChar(psz, nLen, m_pszBuffer, nLen);
    } else if (bAsciiUTF8) {
        // The byte goes through unsigned char so it widens without sign extension; every byte here
        // is below 0x80 anyway.
        for (int i = 0; i < nLen; i++) m_pszBuffer[i] = static_cast<unsigned char>(psz[i]);
        nEcrit = nLen;
    } else if (nCompte > 0) {
        nEcrit =
            MultiByteToWideChar(nCP, static_cast<unsigned>(nFlags), psz, nLen, m_pszBuffer, static_cast<int>(nCompte));
    }
    // A conversion that writes nothing still answers STRMEM_OK. The value is then empty with its
    // room allocated, unlike _nRemplit, which releases the buffer.
    _SetLongueur(m_pszBuffer, nEcrit > 0 ? nEcrit : 0);
    return STRMEM_OK;
}

int CXYString<wchar_t>::nAffecteConversionExplicite(const char* psz, int nLen, int nCodePage, int nFlags,
                                                    const wchar_t*) {
    return __nConversion(psz, nLen, 0, nCodePage, nFlags);
}

// The page and flag arguments are not read: the input is always treated as UTF-8 with flags 0, so
// the ASCII shortcut of __nConversion can apply.
int CXYString<wchar_t>::nAffecteUTF8(const char* psz, int nLen, int, int, const wchar_t*, int*) {
    return __nConversion(psz, nLen, 0, CP_UTF8_ORL, 0);
}

int CXYString<wchar_t>::nAffecteUTF16(const unsigned short* psz, int n, int, int, const wchar_t*) {
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    // Pairs only ever shorten the text: n characters of room always suffice.
    return _nRemplit(*this, n, [&](wchar_t* p, int nPlace) { return UTF16ToWideChar(psz, n, p, nPlace); });
}

int CXYString<wchar_t>::nAffecteUTF32(const wchar_t* psz, int n, int, int, const wchar_t*) {
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    // One 32-bit unit never gives more than two wide units; the room of n units is what
    // UTF32ToWideChar is allowed to fill.
    return _nRemplit(*this, n, [&](wchar_t* p, int nPlace) { return UTF32ToWideChar(psz, n, p, nPlace); });
}

int CXYString<wchar_t>::nAffecteToUTF8(const char*, int, int) {
    return STRMEM_OK;
}
int CXYString<wchar_t>::nAffecteToUTF8(const wchar_t*, int, int) {
    return STRMEM_OK;
}

int CXYString<wchar_t>::__nConversionMarqueur(const CXYString<char>& clSource, int nCodePage) {
    // The copy keeps the source's text readable while this value is emptied and refilled, which
    // matters when the source and this value share a buffer.
    const CXYString<char> clTient(clSource);  // the source stays readable whatever this value does
    const int nCP = nResolveCodePage(nCodePage);
    const int n = clTient.nGetLongueur();
    // With no marker, or with UTF-8 on the other side, the whole text is converted, marker unit
    // included.
    if (!_bMarqueur(clTient) || nCP == CP_UTF8_ORL) return __nConversion(clTient.pszGetBuffer(), n, 0, nCP, 0);
    // Only the units before the marker are converted, with one unit of extra room for it. For
    // example, "ab" plus the marker converts 2 units into room for 2 + 1 + 1.
    int nResult = __nConversion(clTient.pszGetBuffer(), n - 1, 1, nCP, 0);
    if (nResult != STRMEM_OK) return nResult;
    // A source holding only the marker leaves this value empty after the conversion, so the marker
    // is assigned rather than appended.
    nResult = bEstVide() ? nAffecteConversion(ChaineMarqueurFin, 1) : nConcat(ChaineMarqueurFin, 1);
    if (nResult != STRMEM_OK) return nResult;
    // The flag is set last, so that a later conversion of this value recognises its final unit as
    // the marker.
    return nSetFlags(STRMEM_FLAG_MARQUEUR_FIN);
}

int CXYString<wchar_t>::bCreateY(char*& pszOut, int nCodePage) const {
    pszOut = nullptr;
    const int n = nGetLongueur();
    // An empty value succeeds with pszOut still null.
    if (n == 0) return 1;
    const int nCP = nResolveCodePage(nCodePage);
    if (!_bMarqueur(*this) || nCP == CP_UTF8_ORL) {
        int nLongueur = 0;
        // The whole text is converted as a zero-terminated string, marker unit included.
        return STR_WCharToChar_AnyCodepage(m_pszBuffer, -1, &pszOut, &nLongueur, nCP);
    }
    // The characters before the marker, then the 8-bit marker and a zero.
    int nOctets = 0;
    if (n > 1) {
        // The bytes of the units before the marker are counted first. A count of 0 or below fails
        // the call, and nothing has been allocated yet.
        nOctets = WideCharToMultiByte(static_cast<unsigned>(nCP), 0, m_pszBuffer, n - 1, nullptr, 0, nullptr, nullptr);
        if (nOctets <= 0) return 0;
    }
    // Two bytes more than the converted text: one for the 8-bit marker and one for the terminator.
    // On this path the caller receives a malloc block.
    char* psz = static_cast<char*>(malloc(static_cast<size_t>(nOctets) + 2));
    if (psz == nullptr) return 0;
    // A value holding only the marker skips conversion, with nOctets still 0, so the output is
    // just the marker and a zero.
    if (n > 1) {
        nOctets =
            WideCharToMultiByte(static_cast<unsigned>(nCP), 0, m_pszBuffer, n - 1, psz, nOctets, nullptr, nullptr);
        if (nOctets <= 0) {
            free(psz);
            return 0;
        }
    }
    psz[nOctets] = static_cast<char>(MARQUEUR_A);
    psz[nOctets + 1] = 0;
    pszOut = psz;
    return 1;
}

// =============================================================================================
// 8-bit targets
// =============================================================================================

int CXYString<char>::__nConversion(const wchar_t* psz, int nLen, int nExtra, int nCodePage, int nFlags,
                                   const char* pszDefaultChar) {
    // Same order as the wide target: the value is emptied first and the old buffer is held until
    // return.
    CXYString clAncien(std::move(*this));
    if (psz == nullptr) return STRMEM_OK;
    if (nLen == -1) nLen = static_cast<int>(wcslen(psz));
    if (nLen < 1) return STRMEM_OK;
    if (nExtra < 0) nExtra = 0;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    const unsigned dwFlags = static_cast<unsigned>(nFlags);
    // pszDefaultChar goes to both the counting call and the filling call, so a replacement text of
    // several bytes is counted in the room.
    const int64_t nCompte = WideCharToMultiByte(nCP, dwFlags, psz, nLen, nullptr, 0, pszDefaultChar, nullptr);
    const int nResult = __nNew(_nTaille(nCompte + nExtra + 1), nullptr, 0, 0);
    if (nResult != STRMEM_OK) return nResult;
    int nEcrit = 0;
    if (nCompte > 0)
        nEcrit = WideCharToMultiByte(nCP, dwFlags, psz, nLen, m_pszBuffer, static_cast<int>(nCompte), pszDefaultChar,
                                     nullptr);
    // A failed or empty conversion leaves an allocated empty value and answers STRMEM_OK.
    _SetLongueur(m_pszBuffer, nEcrit > 0 ? nEcrit : 0);
    return STRMEM_OK;
}

// The third argument is not read: the text is always encoded as UTF-8, with no flags and no
// default character.
int CXYString<char>::nAffecteToUTF8(const wchar_t* psz, int nLen, int) {
    return __nConversion(psz, nLen, 0, CP_UTF8_ORL, 0, nullptr);
}

int CXYString<char>::nAffecteUTF32(const wchar_t* psz, int n, int nCodePage, int nFlags, const char* pszDefaultChar) {
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    const unsigned dwFlags = static_cast<unsigned>(nFlags);
    return _nCompteEtRemplit(*this, [&](char* p, int nPlace) {
        // The input units are handed to the platform as wide characters of the platform's own
        // width.
        return WideCharToMultiByte(nCP, dwFlags, psz, n, p, nPlace, pszDefaultChar, nullptr);
    });
}

int CXYString<char>::nAffecteUTF16(const unsigned short* psz, int n, int nCodePage, int nFlags,
                                   const char* pszDefaultChar) {
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    const unsigned dwFlags = static_cast<unsigned>(nFlags);
    return _nCompteEtRemplit(*this, [&](char* p, int nPlace) {
        return UTF16ToMultiByte(nCP, dwFlags, psz, n, p, nPlace, pszDefaultChar, nullptr);
    });
}

int CXYString<char>::nAffecteUTF8(const char* psz, int n, int nCodePage, int nFlags, const char* pszDefaultChar,
                                  int* pbUsedDefault) {
    // The flag is cleared before any early return, so an empty or null input reports that no
    // replacement was used.
    if (pbUsedDefault != nullptr) *pbUsedDefault = 0;
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    const int nCP = nResolveCodePage(nCodePage);
    // A UTF-8 target takes the bytes as they are.
    if (nCP == CP_UTF8_ORL) return nAffecte(psz, n);
    // A UTF-8 character never takes fewer bytes than its form in another page, except when it is
    // replaced: leave room for a replacement text longer than one byte.
    const size_t nRemplacement = pszDefaultChar != nullptr && *pszDefaultChar ? strlen(pszDefaultChar) : 1;
    return _nRemplit(*this, int64_t(n) * static_cast<int64_t>(nRemplacement), [&](char* p, int nPlace) {
        return static_cast<int>(UTF8ToMultiByte(static_cast<unsigned>(nCP), psz, static_cast<unsigned long>(n), p,
                                                static_cast<unsigned long>(nPlace), static_cast<unsigned>(nFlags),
                                                pszDefaultChar, pbUsedDefault));
    });
}

int CXYString<char>::nAffecteToUTF8(const char* psz, int n, int nCodePage) {
    CXYString clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    const int nCP = nResolveCodePage(nCodePage);
    if (nCP == CP_UTF8_ORL) return nAffecte(psz, n);
    // Four output bytes are reserved per input byte, the same worst case the builder reserves for
    // its converting appends.
    return _nRemplit(*this, 4 * int64_t(n), [&](char* p, int nPlace) {
        return static_cast<int>(MultiByteToUTF8(static_cast<unsigned>(nCP), psz, static_cast<unsigned long>(n), p,
                                                static_cast<unsigned long>(nPlace), 0));
    });
}

int CXYString<char>::__nConversionMarqueur(const CXYString<wchar_t>& clSource, int nCodePage) {
    const CXYString<wchar_t> clTient(clSource);
    const int nCP = nResolveCodePage(nCodePage);
    const int n = clTient.nGetLongueur();
    // This mirrors the wide-target version: without a marker, or toward UTF-8, the marker unit is
    // converted like any other.
    if (!_bMarqueur(clTient) || nCP == CP_UTF8_ORL) return __nConversion(clTient.pszGetBuffer(), n, 0, nCP, 0, nullptr);
    int nResult = __nConversion(clTient.pszGetBuffer(), n - 1, 1, nCP, 0, nullptr);
    if (nResult != STRMEM_OK) return nResult;
    // As on the wide side, a source holding only the marker leaves this value empty, so the marker
    // is assigned rather than appended.
    nResult = bEstVide() ? nAffecte(ChaineMarqueurFin, 1) : nConcat(ChaineMarqueurFin, 1);
    if (nResult != STRMEM_OK) return nResult;
    return nSetFlags(STRMEM_FLAG_MARQUEUR_FIN);
}

int CXYString<char>::bCreateY(wchar_t*& pszOut, int nCodePage) const {
    pszOut = nullptr;
    const int n = nGetLongueur();
    if (n == 0) return 1;
    const int nCP = nResolveCodePage(nCodePage);
    int nLongueur = 0;
    // Without a marker, or in UTF-8, the whole zero-terminated text is converted in one call.
    if (!_bMarqueur(*this) || nCP == CP_UTF8_ORL)
        return STR_CharToWChar_AnyCodepage(m_pszBuffer, -1, nCP, &pszOut, &nLongueur, 0);
    // The bytes before the marker are converted on their own: in a multi-byte page the byte 0xFF
    // is no character and must not eat one of the text.
    wchar_t* psz = nullptr;
    // A value holding only the marker skips conversion, leaving psz null and nLongueur 0. The
    // realloc below then acts as a fresh allocation holding just the marker and a zero.
    if (n > 1 && !STR_CharToWChar_AnyCodepage(m_pszBuffer, n - 1, nCP, &psz, &nLongueur, 0)) return 0;
    // The block grows by two units, for the wide marker and the terminator, and keeps the
    // characters already converted.
    wchar_t* pszAvecMarqueur =
        static_cast<wchar_t*>(realloc(psz, (static_cast<size_t>(nLongueur) + 2) * sizeof(wchar_t)));
    // When realloc fails, the converted block is still owned here and is freed.
    if (pszAvecMarqueur == nullptr) {
        free(psz);
        return 0;
    }
    pszAvecMarqueur[nLongueur] = MARQUEUR_W;
    pszAvecMarqueur[nLongueur + 1] = 0;
    pszOut = pszAvecMarqueur;
    return 1;
}

// =============================================================================================
// Byte-string targets
// =============================================================================================

int CVQBIN::nAffecteToANSI(const wchar_t* psz, int n, int nCodePage, int nFlags, const char* pszDefaultChar,
                           int* pbUsedDefault, int nExtra) {
    // Byte strings hold no terminator: the room is the counted bytes plus nExtra, with no unit
    // added.
    CVQBIN clAncien(std::move(*this));
    if (psz == nullptr || n < 1) return STRMEM_OK;
    if (nExtra < 0) nExtra = 0;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    const unsigned dwFlags = static_cast<unsigned>(nFlags);
    const int nCompte = WideCharToMultiByte(nCP, dwFlags, psz, n, nullptr, 0, pszDefaultChar, pbUsedDefault);
    // A count of 0 or below answers 105 and leaves the value empty.
    if (nCompte <= 0) return CNV_RIEN;
    const int nResult = _nNew(_nTaille(int64_t(nCompte) + nExtra), nullptr, 0, 0);
    if (nResult != STRMEM_OK) return nResult;
    const int nEcrit = WideCharToMultiByte(nCP, dwFlags, psz, n, reinterpret_cast<char*>(m_pbyBuffer), nCompte,
                                           pszDefaultChar, pbUsedDefault);
    if (nEcrit <= 0) {
        ReleaseDynBin();
        return CNV_RIEN;
    }
    // The used size is the number of bytes actually written, which may be below the room when
    // nExtra was reserved.
    SetUtilSize(nEcrit);
    return STRMEM_OK;
}

int CVQBIN::nAffecteToANSI(CVQBIN* pclWide, int nCodePage, int nFlags, const char* pszDefaultChar, int* pbUsedDefault) {
    // A null source empties this value and succeeds.
    if (pclWide == nullptr) {
        ReleaseDynBin();
        return STRMEM_OK;
    }
    // The copy keeps the wide text readable even when pclWide is this value, since the conversion
    // empties this value first.
    const CVQBIN clSource(*pclWide);  // held: the source may be this very value
    const wchar_t* pszTexte = reinterpret_cast<const wchar_t*>(clSource.pbyGet());
    // The character count is derived from the byte size; a trailing odd byte is not counted.
    const int nCar = clSource.nGetTaille() / static_cast<int>(sizeof(wchar_t));
    const int nCP = nResolveCodePage(nCodePage);
    const bool bMarqueur = (clSource.dwGetFlags() & STRMEM_FLAG_MARQUEUR_FIN) != 0 && nCar > 0 &&
                           pszTexte[nCar - 1] == MARQUEUR_W && nCP != CP_UTF8_ORL;
    if (!bMarqueur) return nAffecteToANSI(pszTexte, nCar, nCP, nFlags, pszDefaultChar, pbUsedDefault, 0);
    int nResult = nAffecteToANSI(pszTexte, nCar - 1, nCP, nFlags, pszDefaultChar, pbUsedDefault, 1);
    // 105 is tolerated here: text before the marker that converts to nothing still leaves the
    // marker to append.
    if (nResult != STRMEM_OK && nResult != CNV_RIEN) return nResult;
    // One byte, the 8-bit marker, is appended after the converted bytes, using the unit reserved
    // by nExtra 1.
    nResult = nConcat(&MARQUEUR_A, 1);
    if (nResult != STRMEM_OK) return nResult;
    return nSetFlags(STRMEM_FLAG_MARQUEUR_FIN);
}

int CVQBIN::nAffecteToUNICODE(const char* psz, int n, int nCodePage, int nFlags) {
    CVQBIN clAncien(std::move(*this));
    if (psz == nullptr) return STRMEM_OK;
    if (n == -1) n = static_cast<int>(strlen(psz));
    if (n < 1) return STRMEM_OK;
    const unsigned nCP = static_cast<unsigned>(nResolveCodePage(nCodePage));
    const unsigned dwFlags = static_cast<unsigned>(nFlags);
    const int nCompte = MultiByteToWideChar(nCP, dwFlags, psz, n, nullptr, 0);
    if (nCompte <= 0) return CNV_RIEN;
    // Room is requested in bytes, two or four per wide character depending on the width of
    // wchar_t, and nothing is reserved for a terminator.
    const int nResult = _nNew(_nTaille(int64_t(nCompte) * int64_t(sizeof(wchar_t))), nullptr, 0, 0);
    if (nResult != STRMEM_OK) return nResult;
    const int nEcrit = MultiByteToWideChar(nCP, dwFlags, psz, n, reinterpret_cast<wchar_t*>(m_pbyBuffer), nCompte);
    if (nEcrit <= 0) {
        ReleaseDynBin();
        return CNV_RIEN;
    }
    // The used size is stored in bytes, not characters.
    SetUtilSize(nEcrit * static_cast<int>(sizeof(wchar_t)));
    return STRMEM_OK;
}

// =============================================================================================
// Free functions
// =============================================================================================

namespace {

template <class T>
T _clOuVide(T&& cl, int nResult) {
    // On any failure the value returned is emptied, so callers get either the whole conversion or
    // an empty value, never a partial one.
    if (nResult != STRMEM_OK) cl.ReleaseDynStr();
    return std::move(cl);
}

}  // namespace

CXYString<wchar_t> PCASTR_To_CWString(const char* psz, int nCodePage, int nLen) {
    CXYString<wchar_t> cl;
    // No extra room and no flags: a plain conversion in which the marker unit, if present, is
    // converted like any other.
    const int nResult = cl.__nConversion(psz, nLen, 0, nCodePage, 0);
    return _clOuVide(std::move(cl), nResult);
}

CXYString<wchar_t> UTF8_To_CWString(const char* psz, int nLen) {
    return PCASTR_To_CWString(psz, CP_UTF8_ORL, nLen);
}
CXYString<wchar_t> UTF8_To_CWString(const char* psz) {
    return PCASTR_To_CWString(psz, CP_UTF8_ORL, -1);
}

CXYString<char> PCWSTR_To_CAString(const wchar_t* psz, int nCodePage, int nLen) {
    CXYString<char> cl;
    const int nResult = cl.__nConversion(psz, nLen, 0, nCodePage, 0, nullptr);
    return _clOuVide(std::move(cl), nResult);
}

CXYString<char> PCWSTR_N_To_UTF8(const wchar_t* psz, int nLen) {
    return PCWSTR_To_CAString(psz, CP_UTF8_ORL, nLen);
}
CXYString<char> PCWSTR_To_UTF8(const wchar_t* psz) {
    return PCWSTR_To_CAString(psz, CP_UTF8_ORL, -1);
}

CXYString<char> CWString_To_UTF8(const CXYString<wchar_t>& cl) {
    // The stored length is passed, so the whole value is converted rather than stopping at the
    // first zero unit.
    return PCWSTR_To_CAString(cl.pszGetBuffer(), CP_UTF8_ORL, cl.nGetLongueur());
}

CXYString<char> PCASTR_N_To_UTF8(const char* psz, int nLen, int nCodePage) {
    CXYString<char> cl;
    if (psz == nullptr) return cl;
    if (nLen == -1) nLen = static_cast<int>(strlen(psz));
    // A UTF-8 source page means only a byte copy.
    if (nResolveCodePage(nCodePage) == CP_UTF8_ORL) return _clOuVide(std::move(cl), cl.nAffecte(psz, nLen));
    // Other pages go through a wide intermediate. A failure there leaves it empty, and converting
    // an empty value gives an empty result.
    const CXYString<wchar_t> clWide = PCASTR_To_CWString(psz, nCodePage, nLen);
    return CWString_To_UTF8(clWide);
}

CXYString<char> PCASTR_To_UTF8(const char* psz, int nCodePage) {
    return PCASTR_N_To_UTF8(psz, -1, nCodePage);
}

CXYString<char> UTF8_To_CAString(const char* psz, int nLen, int nCodePage) {
    CXYString<char> cl;
    if (psz == nullptr) return cl;
    if (nLen == -1) nLen = static_cast<int>(strlen(psz));
    // A UTF-8 target means only a byte copy.
    if (nResolveCodePage(nCodePage) == CP_UTF8_ORL) return _clOuVide(std::move(cl), cl.nAffecte(psz, nLen));
    const CXYString<wchar_t> clWide = UTF8_To_CWString(psz, nLen);
    // The wide text goes into the target page through the same routine that carries an end marker
    // for flagged wide values.
    const int nResult = cl.__nConversionMarqueur(clWide, nCodePage);
    return _clOuVide(std::move(cl), nResult);
}

CXYString<char> UTF8_To_CAString(const char* psz, int nCodePage) {
    return UTF8_To_CAString(psz, -1, nCodePage);
}

CXYString<char> CAString_To_UTF8(const CXYString<char>& cl, int nCodePage) {
    if (nResolveCodePage(nCodePage) == CP_UTF8_ORL) return cl;  // shares the buffer
    CXYString<wchar_t> clWide;
    // Any failure gives an empty value; otherwise the wide form is encoded as UTF-8.
    if (clWide.__nConversionMarqueur(cl, nCodePage) != STRMEM_OK) return CXYString<char>();
    return CWString_To_UTF8(clWide);
}
