// Value converter, the server's side: a field's text (or wide text) into the value, by the value's
// language type, and the date and time texts PostgreSQL writes, read by their structure.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <typeinfo>

#include "core/TString.h"
#include "core/UnicodeToolkit.h"
#include "core/XYString.h"
#include "core/platformwin/WinCodePage.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAConvertVariantTypes.h"
#include "native/model/NARowTextHold.h"
#include "native/model/ServerNumberText.h"
#include "native/model/ServerUTF8Text.h"
#include "variant/Any_VQDSTRW.h"
#include "variant/DateTime.h"

namespace {

constexpr unsigned CP_UTF8_SERVEUR = 65001;
constexpr unsigned CP_DATES = 1252;
// The longest text widened on the stack on its way into a value.
constexpr unsigned long TEXTE_COURT = 256;
// A binary slot's count is 16 bits.
constexpr unsigned long MAX_COMPTE_BINAIRE = 0xFFFF;

// A UTF-8 server's short ASCII text (a memo's, at every row) made the wide shared string of the
// value area pbyValeur: widened straight into a new buffer of the size the general road would
// allocate, which the area then holds in place of its old string, without the temporary string,
// its second copy and the reference it lends. The old string is always shared at that point in a
// browse (the original record's copy still holds it), so reusing it would save nothing. False,
// the area untouched, for any other text (its buffer given back: a text found not to be ASCII
// costs that round trip before the general road) or when the host gives no buffer.
// nPlace: the characters the new buffer has room for, n or more.
bool _bPrendASCIILarge(unsigned char* pbyValeur, const char* psz, unsigned long n, unsigned long nPlace = 0) {
    if (n == 0 || n > TEXTE_COURT) return false;
    const int nOctets = static_cast<int>(n * sizeof(wchar_t));
    const unsigned long nOctetsPlace = (nPlace > n ? nPlace : n) * sizeof(wchar_t);
    unsigned char* pbyNouveau = nullptr;
    if (CBaseStrMem::s_nAllocStrMem(&pbyNouveau, static_cast<uint64_t>(nOctetsPlace) + sizeof(wchar_t), 0) != STRMEM_OK)
        return false;
    if (!NA_bServerASCIIToWide(psz, n, reinterpret_cast<wchar_t*>(pbyNouveau))) {
        CBaseStrMem::s_ReleaseStrMem(pbyNouveau);
        return false;
    }
    CBaseStrMem::s_pstGetHeader(pbyNouveau)->nLength = nOctets;
    CBaseStrMem::s_SetTerminator(pbyNouveau, nOctets);
    unsigned char* pbyAncien;
    memcpy(&pbyAncien, pbyValeur, sizeof(pbyAncien));
    memcpy(pbyValeur, &pbyNouveau, sizeof(pbyNouveau));
    CBaseStrMem::s_ReleaseStrMem(pbyAncien);
    return true;
}

// Whether the wide string a value holds is the server's UTF-8 text of n bytes. Its first and last
// characters are looked at first: the value a browse holds from the row before differs there most
// often, and is then not read through.
bool _bTexteDejaTenu(const CAny& clValeur, const char* psz, unsigned long n) {
    const wchar_t* pszTenu = nullptr;
    unsigned long nTenu = 0;
    if (clValeur.pclGetValeur()->nGetPCWSTR(&pszTenu) != VQERR_OK || pszTenu == nullptr ||
        clValeur.pclGetValeur()->nGetSTRLEN(&nTenu) != VQERR_OK || nTenu == 0)
        return false;
    const auto byDernier = static_cast<unsigned char>(psz[n - 1]);
    if (static_cast<unsigned char>(psz[0]) < 0x80 && static_cast<wchar_t>(psz[0]) != pszTenu[0]) return false;
    if (byDernier < 0x80 && static_cast<wchar_t>(byDernier) != pszTenu[nTenu - 1]) return false;
    return NA_bServerUTF8EqualsWide(psz, n, pszTenu, nTenu);
}

// Whether a binary value without flags holds exactly these n bytes (more than a short value's).
bool _bOctetsDejaTenus(const CAny& clValeur, const char* psz, unsigned long n) {
    if (n <= TEXTE_COURT || clValeur.nGetType() != VQTYPE_BIN) return false;
    void* pTenu = nullptr;
    unsigned long nTenu = 0;
    return clValeur.pclGetValeur()->nGetDataAdr(&pTenu) == VQERR_OK && pTenu != nullptr &&
           clValeur.pclGetValeur()->nGetUtilDataSize(&nTenu) == VQERR_OK && nTenu == n && memcmp(pTenu, psz, n) == 0;
}

// Value of each byte as a hexadecimal digit; 0xFF for any other byte.
struct stChiffresHexa {
    uint8_t a[256];
    constexpr stChiffresHexa() : a() {
        for (unsigned c = 0; c < 256; c++)
            a[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                   : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                   : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                                          : 0xFF;
    }
};
constexpr stChiffresHexa CHIFFRES_HEXA;

// A date or time text as the server may write it, taken apart. The parts are digit texts: the
// date YYYYMMDD, the time HHMMSS and the milliseconds mmm (missing digits are '0').
struct stDateTexte {
    bool bDate = false;
    bool bHeure = false;
    char szDate[9] = "00000000";
    char szHeure[7] = "000000";
    char szMilli[4] = "000";
};

bool bChiffres(const char* psz, int n) {
    for (int i = 0; i < n; i++)
        if (psz[i] < '0' || psz[i] > '9') return false;
    return true;
}

// HH:MM:SS or HH:MM at psz (n characters available); the characters read, 0 when it is none.
int nLitHeure(const char* psz, int n, stDateTexte* pst) {
    if (n < 5 || !bChiffres(psz, 2) || psz[2] != ':' || !bChiffres(psz + 3, 2)) return 0;
    memcpy(pst->szHeure, psz, 2);
    memcpy(pst->szHeure + 2, psz + 3, 2);
    pst->bHeure = true;
    if (n < 8 || psz[5] != ':' || !bChiffres(psz + 6, 2)) return 5;
    memcpy(pst->szHeure + 4, psz + 6, 2);
    int nLu = 8;
    if (nLu < n && psz[nLu] == '.') {
        int nChiffres = 0;
        while (nLu + 1 + nChiffres < n && psz[nLu + 1 + nChiffres] >= '0' && psz[nLu + 1 + nChiffres] <= '9')
            nChiffres++;
        if (nChiffres < 1 || nChiffres > 6) return 0;
        memcpy(pst->szMilli, psz + nLu + 1, nChiffres < 3 ? nChiffres : 3);
        nLu += 1 + nChiffres;
    }
    return nLu;
}

// A time zone suffix: +HH, -HH, +HH:MM, +HHMM, +HH:MM:SS. True when the whole rest is one.
bool bFuseau(const char* psz, int n) {
    if (n == 0) return true;
    if (psz[0] != '+' && psz[0] != '-') return false;
    psz++;
    n--;
    if (n < 2 || !bChiffres(psz, 2)) return false;
    psz += 2;
    n -= 2;
    while (n > 0) {
        if (psz[0] == ':') {
            psz++;
            n--;
        }
        if (n < 2 || !bChiffres(psz, 2)) return false;
        psz += 2;
        n -= 2;
    }
    return true;
}

// The compact layouts (HHMM, HHMMSS, YYYYMMDD, YYYYMMDDHHMMSS, YYYYMMDD HH:MM:SS) by their length,
// then the ISO ones by structure: an optional YYYY-MM-DD, an optional HH:MM[:SS[.f]] (f of 1 to 6
// digits) after a blank, and an optional zone suffix, which is skipped. False when the text is
// none of them (infinity, BC dates, years of five digits...).
bool bLitDateTexte(const char* psz, int n, stDateTexte* pst) {
    // The compact layouts hold digits only (a word such as "infinity" is none of them).
    switch (n) {
        case 4:
            if (!bChiffres(psz, 4)) break;
            memcpy(pst->szHeure, psz, 4);
            pst->bHeure = true;
            return true;
        case 6:
            if (!bChiffres(psz, 6)) break;
            memcpy(pst->szHeure, psz, 6);
            pst->bHeure = true;
            return true;
        case 8:
            if (psz[2] == ':') return nLitHeure(psz, n, pst) == 8;
            if (!bChiffres(psz, 8)) break;
            memcpy(pst->szDate, psz, 8);
            pst->bDate = true;
            return true;
        case 14:
            if (!bChiffres(psz, 14)) break;
            memcpy(pst->szDate, psz, 8);
            memcpy(pst->szHeure, psz + 8, 6);
            pst->bDate = pst->bHeure = true;
            return true;
        case 17:
            if (psz[8] != ' ' || !bChiffres(psz, 8)) break;
            memcpy(pst->szDate, psz, 8);
            pst->bDate = true;
            return nLitHeure(psz + 9, 8, pst) == 8;
        default:
            break;
    }
    int nLu = 0;
    if (n >= 10 && psz[4] == '-' && psz[7] == '-' && bChiffres(psz, 4) && bChiffres(psz + 5, 2) &&
        bChiffres(psz + 8, 2)) {
        memcpy(pst->szDate, psz, 4);
        memcpy(pst->szDate + 4, psz + 5, 2);
        memcpy(pst->szDate + 6, psz + 8, 2);
        pst->bDate = true;
        nLu = 10;
        if (nLu == n) return true;
        if (psz[nLu] != ' ' && psz[nLu] != 'T') return bFuseau(psz + nLu, n - nLu);
        nLu++;
    }
    const int nHeure = nLitHeure(psz + nLu, n - nLu, pst);
    if (nHeure == 0) return false;
    nLu += nHeure;
    return bFuseau(psz + nLu, n - nLu);
}

// The server writes a number in ASCII, which reads as itself in every client encoding: widened
// byte by byte into a buffer of the caller, a number of every row needs no allocation. False when
// the text does not fit or is not plain ASCII (the caller converts it then).
bool bNombreLarge(const char* psz, unsigned long n, wchar_t* pszOut, unsigned long nPlace) {
    if (n >= nPlace || !bToutASCII(psz, static_cast<long>(n))) return false;
    for (unsigned long i = 0; i < n; i++) pszOut[i] = static_cast<unsigned char>(psz[i]);
    pszOut[n] = 0;
    return true;
}

int nNombre(const char* psz, int n) {
    int v = 0;
    for (int i = 0; i < n; i++) v = v * 10 + (psz[i] - '0');
    return v;
}

inline int nDeuxChiffres(const char* psz) {
    return (psz[0] - '0') * 10 + (psz[1] - '0');
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// A memo made on the host's read
// ------------------------------------------------------------------------------------------------

void CNAConvertVariant::_SetPendingText(CNARowTextHold* pclHold, const char* psz, unsigned nCodePage) {
    _Touch();
    // The text of the row before still pending in the same result (its memo not read, or read
    // without making the value): the reference held stands for this one too.
    const bool bSameHold = m_pclPendingHold == pclHold;
    if (bSameHold) m_pclPendingHold = nullptr;
    unsigned long nText = PENDING_LENGTH_UNKNOWN;
    const bool bHeld = !bSameHold && m_pclPendingHold == nullptr && _bHoldsRowText(psz, nCodePage, &nText);
    _DebutSetter();
    if (!bHeld) {
        if (!bSameHold) pclHold->AddRef();
        m_pclPendingHold = pclHold;
        m_pszPending = psz;
        m_nPending = nText;
        m_nPendingCodePage = nCodePage;
    }
    _EffaceDrapeaux();
}

void CNAConvertVariant::_MovePendingTo(CNARowTextHold* pclHold, const char* psz, unsigned nCodePage) {
    // _SetPendingText's effect where the value holds no text of its own to keep (another result's
    // text pending, or a NULL), the serial kept; a row's writer of the slot sets its state anew.
    m_nRowSlotSerial = 0;
    pclHold->AddRef();
    if (m_pclPendingHold != nullptr) {
        CNARowTextHold* pclBefore = m_pclPendingHold;
        m_pclPendingHold = nullptr;
        pclBefore->Release();
    }
    m_bParameter = 0;
    m_pclPendingHold = pclHold;
    m_pszPending = psz;
    m_nPending = PENDING_LENGTH_UNKNOWN;
    m_nPendingCodePage = nCodePage;
    _EffaceDrapeaux();
}

void CNAConvertVariant::_MakeRowMemoNull() {
    // SetNull's effect on a value held in the converter, with no server's text to forget; a row's
    // writer of the slot sets its state anew.
    m_nRowSlotSerial = 0;
    if (m_pclPendingHold != nullptr) {
        CNARowTextHold* pclBefore = m_pclPendingHold;
        m_pclPendingHold = nullptr;
        m_pszPending = nullptr;
        pclBefore->Release();
    }
    m_bParameter = 0;
    const unsigned short nType = m_clValue.nGetTypeCode();
    m_clValue.__SetType(VQTYPE_VIDE, 0);
    m_clValue.__SetType(nType, 0);
    m_clValue.SetNull(1);
}

bool CNAConvertVariant::_bHoldsRowText(const char* psz, unsigned nCodePage, unsigned long* pnText) const {
    // The type with its flags: a NULL value holds nothing.
    const unsigned short nType = m_clValue.nGetType();
    if (nType == VQTYPE_DSTRW && nCodePage == CP_UTF8_SERVEUR) {
        // A text of n bytes has n characters at most and a quarter of that at least: a value of a
        // quarter of a short text's bytes or fewer cannot be a long one. The row's text is measured
        // first: most are short, and then the value is not asked.
        const unsigned long n = strlen(psz);
        *pnText = n;
        if (n <= TEXTE_COURT) return false;
        unsigned long nHeld = 0;
        if (m_clValue.pclGetValeur()->nGetSTRLEN(&nHeld) != VQERR_OK || nHeld <= TEXTE_COURT / 4) return false;
        return _bTexteDejaTenu(m_clValue, psz, n);
    }
    if (nType == VQTYPE_BIN && psz[0] == '\\' && psz[1] == 'x') {
        void* pHeld = nullptr;
        unsigned long nHeld = 0;
        if (m_clValue.pclGetValeur()->nGetDataAdr(&pHeld) != VQERR_OK || pHeld == nullptr ||
            m_clValue.pclGetValeur()->nGetUtilDataSize(&nHeld) != VQERR_OK || nHeld <= TEXTE_COURT)
            return false;
        const char* pszDigits = psz + 2;
        if (strlen(pszDigits) != 2 * nHeld) return false;
        const auto* pbyHeld = static_cast<const unsigned char*>(pHeld);
        const auto* pbyDigits = reinterpret_cast<const unsigned char*>(pszDigits);
        for (unsigned long k = 0; k < nHeld; k++) {
            const unsigned nHigh = CHIFFRES_HEXA.a[pbyDigits[2 * k]], nLow = CHIFFRES_HEXA.a[pbyDigits[2 * k + 1]];
            if ((nHigh | nLow) > 0xF || ((nHigh << 4) | nLow) != pbyHeld[k]) return false;
        }
        return true;
    }
    return false;
}

int CNAConvertVariant::nPendingEquals(const CAny* pclValue) const {
    if (m_pclPendingHold == nullptr || pclValue == nullptr || pclValue->bIsNull()) return -1;
    const unsigned short nType = m_clValue.nGetTypeCode();
    if (pclValue->nGetTypeCode() != nType) return -1;
    if (m_nPending == PENDING_LENGTH_UNKNOWN) m_nPending = strlen(m_pszPending);
    if (nType == VQTYPE_DSTRW && m_nPendingCodePage == CP_UTF8_SERVEUR) {
        const wchar_t* pszWide = nullptr;
        unsigned long nChars = 0;
        if (pclValue->pclGetValeur()->nGetPCWSTR(&pszWide) != VQERR_OK || pszWide == nullptr ||
            pclValue->pclGetValeur()->nGetSTRLEN(&nChars) != VQERR_OK)
            return -1;
        if (NA_bServerUTF8EqualsWide(m_pszPending, m_nPending, pszWide, nChars)) return 1;
        // Damaged text is made by the platform's own rules, which the characters do not tell.
        return NA_bServerUTF8WellFormed(m_pszPending, m_nPending) ? 0 : -1;
    }
    if (nType == VQTYPE_BIN && m_nPending >= 2 && m_pszPending[0] == '\\' && m_pszPending[1] == 'x' &&
        m_nPending % 2 == 0) {
        void* pBytes = nullptr;
        unsigned long nBytes = 0;
        if (pclValue->pclGetValeur()->nGetDataAdr(&pBytes) != VQERR_OK ||
            pclValue->pclGetValeur()->nGetUtilDataSize(&nBytes) != VQERR_OK || (pBytes == nullptr && nBytes != 0))
            return -1;
        const auto* pbyDigits = reinterpret_cast<const unsigned char*>(m_pszPending + 2);
        const unsigned long nDigits = m_nPending - 2;
        const auto* pby = static_cast<const unsigned char*>(pBytes);
        unsigned nStray = 0;
        bool bEqual = nDigits == 2 * nBytes;
        for (unsigned long k = 0; k < nDigits / 2; k++) {
            const unsigned nHigh = CHIFFRES_HEXA.a[pbyDigits[2 * k]], nLow = CHIFFRES_HEXA.a[pbyDigits[2 * k + 1]];
            nStray |= nHigh | nLow;
            if (bEqual && ((nHigh << 4) | nLow) != pby[k]) bEqual = false;
        }
        // A character that is no digit is read by the client library's rule, which the digits do
        // not tell.
        if (nStray > 0xF) return -1;
        return bEqual ? 1 : 0;
    }
    return -1;
}

void CNAConvertVariant::_TakePending(const CNAConvertVariant* pclOther) {
    _Touch();
    CNARowTextHold* pclHold = pclOther->m_pclPendingHold;
    // The result already held for a text of its own (the row before's) stands for this one too.
    if (pclHold != m_pclPendingHold) {
        pclHold->AddRef();
        _DropPending();
        m_pclPendingHold = pclHold;
    }
    m_pszPending = pclOther->m_pszPending;
    m_nPending = pclOther->m_nPending;
    m_nPendingCodePage = pclOther->m_nPendingCodePage;
    _EffaceDrapeaux();
}

void CNAConvertVariant::_MakePendingValue() {
    _Touch();
    CNARowTextHold* pclHold = m_pclPendingHold;
    const char* psz = m_pszPending;
    const unsigned long n = m_nPending != PENDING_LENGTH_UNKNOWN ? m_nPending : strlen(psz);
    const unsigned nCodePage = m_nPendingCodePage;
    // The value is an ordinary one from here, which the setters below replace: the text stays held
    // until they have read it.
    m_pclPendingHold = nullptr;
    m_pszPending = nullptr;
    if (m_clValue.nGetTypeCode() == VQTYPE_BIN) {
        // The server's hexadecimal form, decoded once into the value itself.
        if (n < 2 || !bPrendValeurDBHexa(psz + 2, n - 2)) _bSetBytesFromHexText(psz + 2, n >= 2 ? n - 2 : 0, nCodePage);
    } else {
        bSetValueDB(psz, n, nCodePage);
    }
    pclHold->Release();
}

bool CNAConvertVariant::_bGivePendingASCII(CAny* pclOut) const {
    // The value as the host's read makes it: a wide text, read and without flags, from a UTF-8
    // server's short text, its road settled, none of the state its setter would reset set since.
    if (pclOut == nullptr || pclOut == &m_clValue || m_eVarType != NAVARTYPE_ANY ||
        m_clValue.nGetTypeCode() != VQTYPE_DSTRW || m_nPendingCodePage != CP_UTF8_SERVEUR || m_bParameter != 0 ||
        m_pstServerText != nullptr || m_pclServerTextTarget != nullptr)
        return false;
    // Into a wide string of the host's alone.
    if (pclOut->nGetTypeCode() != VQTYPE_DSTRW) return false;
    if (m_nPending == PENDING_LENGTH_UNKNOWN) m_nPending = strlen(m_pszPending);
    const unsigned long n = m_nPending;
    if (n == 0 || n > TEXTE_COURT) return false;
    // The road for the server's values settled first, as the value's making settles it (a value
    // made NULL and typed anew at the row before has none).
    if (m_eStorageDB == NASTORAGEDB_NONE && !const_cast<CNAConvertVariant*>(this)->bInitBufferDB()) return false;
    // One with a flag (the NULL of the row before) is made anew, as the copy makes it.
    if (pclOut->nGetType() != VQTYPE_DSTRW) pclOut->__SetType(VQTYPE_DSTRW, 0);
    if (typeid(*pclOut->pclGetValeur()) != typeid(CAny_VQDSTRW)) return false;
    const auto nOctets = static_cast<int32_t>(n * sizeof(wchar_t));
    unsigned char* pbyValeur = pclOut->pbyGetValeur();
    unsigned char* pbyTenu;
    memcpy(&pbyTenu, pbyValeur, sizeof(pbyTenu));
    if (pbyTenu != nullptr && CBaseStrMem::s_nGetCount(pbyTenu) == 1 &&
        CBaseStrMem::s_pstGetHeader(pbyTenu)->nCapacity >= static_cast<uint32_t>(nOctets)) {
        // A text found not to be ASCII leaves units written over the string's, which the value
        // made on the general road then replaces whole.
        if (!NA_bServerASCIIToWide(m_pszPending, n, reinterpret_cast<wchar_t*>(pbyTenu))) return false;
        STStrMemHeader* pstHeader = CBaseStrMem::s_pstGetHeader(pbyTenu);
        pstHeader->dwFlags &= ~STRMEM_FLAG_MARQUEUR_FIN;
        pstHeader->nLength = nOctets;
        CBaseStrMem::s_SetTerminator(pbyTenu, nOctets);
        return true;
    }
    // A string shared (with the value made at an earlier read) or too short: a new one, with room
    // to spare for the longer texts of the next rows (a multiple of 32 characters), which then
    // take it in place.
    return _bPrendASCIILarge(pbyValeur, m_pszPending, n, (n + 31) & ~31UL);
}

int CNAConvertVariant::_bSetBytesFromHexText(const char* pszDigits, unsigned long nDigits, unsigned nCodePage) {
    _Touch();
    auto* pbyBytes = static_cast<unsigned char*>(malloc(nDigits / 2 + 1));
    if (pbyBytes == nullptr) {
        SetNull();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(pszDigits);
    const auto* pEnd = p + nDigits;
    unsigned long n = 0;
    while (p < pEnd) {
        const unsigned nHigh = CHIFFRES_HEXA.a[*p++];
        if (p == pEnd || nHigh > 0xF) continue;
        const unsigned nLow = CHIFFRES_HEXA.a[*p++];
        if (nLow <= 0xF) pbyBytes[n++] = static_cast<unsigned char>((nHigh << 4) | nLow);
    }
    const int bOk = bSetValueDB(reinterpret_cast<const char*>(pbyBytes), n, nCodePage);
    free(pbyBytes);
    return bOk;
}

void CNAVariant::_SettlePending() const {
    // Only the converter makes a value whose text waits in the server's result.
    static_cast<CNAConvertVariant*>(const_cast<CNAVariant*>(this))->_MakePendingValue();
}

void CNAVariant::_ReleasePending() {
    _Touch();
    CNARowTextHold* pclHold = m_pclPendingHold;
    m_pclPendingHold = nullptr;
    m_pszPending = nullptr;
    pclHold->Release();
}

// ------------------------------------------------------------------------------------------------
// Server text
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bSetValueDB(const char* psz, unsigned long n, unsigned nCodePage) {
    _Touch();
    if (m_eStorageDB == NASTORAGEDB_NONE && !bInitBufferDB()) return 0;
    if (n == 0) return bSetValue(static_cast<const unsigned char*>(nullptr), 0);
    _DebutSetter();
    const unsigned short nType = m_clValue.nGetTypeCode();
    if (NA_bVQTextDB(nType)) return _bSetValue(psz, n, nCodePage);
    switch (nType) {
        case VQTYPE_BOOL:
            if (m_pbyBuffer != nullptr) m_pbyBuffer[0] = s_bTextToBool(psz) ? 1 : 0;
            return 1;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 14: {
            if (m_pbyBuffer == nullptr) return 1;
            // The server's integers, amounts and reals need none of the host's rules.
            if (nType <= 9 && NA_bServerIntegerToStorage(psz, n, nType, m_pbyBuffer, m_nCapacity)) return 1;
            if (nType == VQTYPE_CY && NA_bServerMoneyToStorage(psz, n, m_pbyBuffer, m_nCapacity)) return 1;
            if ((nType == VQTYPE_R4 || nType == VQTYPE_R8) &&
                NA_bServerRealToStorage(psz, n, nType, m_pbyBuffer, m_nCapacity))
                return 1;
            return _bSetNumberByHost(psz, n, nCodePage, nType);
        }
        case VQTYPE_DATEW:
        case VQTYPE_TIMEW:
        case VQTYPE_DATETIME:
        case VQTYPE_DATEA:
        case VQTYPE_TIMEA:
            return _bSetValueDB_AndConvertToDate(psz, n, nCodePage);
        case VQTYPE_BIN:
            if (m_eVarType >= NAVARTYPE_BUFFER) {
                if (m_pbyBuffer == nullptr || m_nCapacity < 2) return 1;
                unsigned long m = n < m_nCapacity - 2 ? n : m_nCapacity - 2;
                if (m > MAX_COMPTE_BINAIRE) m = MAX_COMPTE_BINAIRE;
                const uint16_t w = static_cast<uint16_t>(m);
                memcpy(m_pbyBuffer, &w, 2);
                memcpy(m_pbyBuffer + 2, psz, m);
                memset(m_pbyBuffer + 2 + m, 0, m_nCapacity - 2 - m);
                m_nDataSize = m + 2;
            } else if (!_bOctetsDejaTenus(m_clValue, psz, n)) {
                // Bytes read back just after the host wrote them are kept as they are held.
                m_clValue.SetBIN(reinterpret_cast<const unsigned char*>(psz), n);
            }
            return 1;
        default:
            return _bSetValueByText(psz, n);
    }
}

bool CNAConvertVariant::bPrendValeurDBHexa(const char* pszChiffres, unsigned long nChiffres) {
    _Touch();
    if (nChiffres == 0 || nChiffres % 2 != 0) return false;
    if (m_eStorageDB == NASTORAGEDB_NONE && !bInitBufferDB()) return false;
    if (m_clValue.nGetTypeCode() != VQTYPE_BIN || m_eVarType >= NAVARTYPE_BUFFER) return false;
    const auto* psz = reinterpret_cast<const unsigned char*>(pszChiffres);
    const unsigned long n = nChiffres / 2;
    if (n > static_cast<unsigned long>(STRMEM_MAX_UNITS)) return false;
    unsigned char* pbyNouveau = nullptr;
    if (CBaseStrMem::s_nAllocStrMem(&pbyNouveau, static_cast<uint64_t>(n), 0) != STRMEM_OK) return false;
    unsigned nEcart = 0;
    for (unsigned long k = 0; k < n; k++) {
        const unsigned nHaut = CHIFFRES_HEXA.a[psz[2 * k]], nBas = CHIFFRES_HEXA.a[psz[2 * k + 1]];
        nEcart |= nHaut | nBas;
        pbyNouveau[k] = static_cast<unsigned char>((nHaut << 4) | nBas);
    }
    // A character that is no digit: the general road takes the text.
    if (nEcart > 0xF) {
        CBaseStrMem::s_ReleaseStrMem(pbyNouveau);
        return false;
    }
    // Bytes read back just after the host wrote them are kept as they are held.
    if (_bOctetsDejaTenus(m_clValue, reinterpret_cast<const char*>(pbyNouveau), n)) {
        CBaseStrMem::s_ReleaseStrMem(pbyNouveau);
        _DebutSetter();
        return true;
    }
    CBaseStrMem::s_pstGetHeader(pbyNouveau)->nLength = static_cast<int>(n);
    _DebutSetter();
    // The value area holds the new byte string in place of its old one.
    unsigned char* pbyValeur = m_clValue.pbyGetValeur();
    unsigned char* pbyAncien;
    memcpy(&pbyAncien, pbyValeur, sizeof(pbyAncien));
    memcpy(pbyValeur, &pbyNouveau, sizeof(pbyNouveau));
    CBaseStrMem::s_ReleaseStrMem(pbyAncien);
    _EffaceDrapeaux();
    return true;
}

int CNAConvertVariant::bSetRowValueDB(const char* psz, unsigned nCodePage) {
    _Touch();
    if (m_eStorageDB != NASTORAGEDB_NONE && m_pbyBuffer != nullptr) {
        const unsigned short nType = m_clValue.nGetTypeCode();
        if (nType >= VQTYPE_UI2 && nType <= VQTYPE_I8) {
            if (NA_bServerIntegerToStorageZ(psz, nType, m_pbyBuffer, m_nCapacity)) {
                _DebutSetter();
                return 1;
            }
        } else if (nType == VQTYPE_CY) {
            if (NA_bServerMoneyToStorageZ(psz, m_pbyBuffer, m_nCapacity)) {
                _DebutSetter();
                return 1;
            }
        } else if (NA_bVQWideBasic(nType) && nCodePage == CP_UTF8_SERVEUR && m_eVarType != NAVARTYPE_ANY &&
                   m_eVarType != NAVARTYPE_UNREAD) {
            // The Unicode slot's road of _bSetValue.
            const unsigned long n = strlen(psz);
            const int nRoom = m_nCapacity >= 2 ? static_cast<int>(m_nCapacity / 2) - 1 : 0;
            int nUnites;
            if (nRoom > 0 && (nUnites = NA_nServerUTF8ToUTF16(psz, n, m_pbyBuffer, nRoom)) >= 0) {
                _DebutSetter();
                m_nDataSize = static_cast<unsigned long>(nUnites) * 2;
                memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
                return 1;
            }
            return bSetValueDB(psz, n, nCodePage);
        }
    }
    return bSetValueDB(psz, strlen(psz), nCodePage);
}

[[gnu::noinline]] int CNAConvertVariant::_bSetNumberByHost(const char* psz, unsigned long n, unsigned nCodePage,
                                                           unsigned short nType) {
    wchar_t szCourt[64];
    CXYString<wchar_t> cl;
    const wchar_t* pszNombre = szCourt;
    if (!bNombreLarge(psz, n, szCourt, 64)) {
        cl.nAffecteConversionExplicite(psz, static_cast<int>(n), static_cast<int>(nCodePage));
        pszNombre = cl.pszGet();
    }
    // A number the host cannot read is no value of the row: it is reported, and the value is left
    // NULL rather than holding what an earlier row left in the storage.
    if (CAny::__s_nCastTo(m_pbyBuffer, pszNombre, nType, nullptr) > VQERR_DERNIER_SUCCES_HOTE) {
        memset(m_pbyBuffer, 0, m_nCapacity);
        SetNull();
        _SetErrorConversionFailed(VQTYPE_PSTRW, pszNombre, 12, 4);
        return 0;
    }
    return 1;
}

[[gnu::noinline]] int CNAConvertVariant::_bSetValueByText(const char* psz, unsigned long n) {
    CAny clTexte;
    clTexte.__SetType(VQTYPE_PSTRA, 0);
    clTexte.pclGetValeur()->SetValueFromANSI(psz, n);
    clTexte.ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    return bSetValue(&clTexte);
}

int CNAConvertVariant::_bSetValue(const char* psz, unsigned long n, unsigned nCodePage) {
    _Touch();
    const unsigned short nType = m_clValue.nGetTypeCode();
    const bool bNarrow = NA_bVQNarrow(nType);
    // The connection's code page matters to 8-bit texts alone.
    const unsigned nCnxCodePage = bNarrow ? NA_nGetCodePage(m_pclConnection) : 0;
    const bool bUTF8 = bNarrow && nCodePage == CP_UTF8_SERVEUR && nCnxCodePage != CP_UTF8_SERVEUR;
    if (m_eVarType == NAVARTYPE_ANY || m_eVarType == NAVARTYPE_UNREAD)
        return _bSetTextIntoValue(psz, n, nCodePage, nCnxCodePage, bUTF8);
    if (m_pbyBuffer == nullptr) return 1;
    if (n == 0) {
        memset(m_pbyBuffer, 0, m_nCapacity);
        return 1;
    }
    if (!bNarrow) return _bSetWideTextIntoSlot(psz, n, nCodePage);
    if (nType == VQTYPE_CARA && bUTF8) {
        // One character, in one byte with no terminator: its UTF-8 bytes converted whole.
        if (m_nCapacity < 1) return 1;
        char szCaractere[8] = {};
        const unsigned long nEcrit =
            UTF8ToMultiByte(nCnxCodePage, psz, n, szCaractere, sizeof(szCaractere) - 1, 0, nullptr, nullptr);
        m_pbyBuffer[0] = nEcrit > 0 ? static_cast<unsigned char>(szCaractere[0]) : 0;
        m_nDataSize = 1;
        return 1;
    }
    if (bUTF8) {
        // Converted into all but the last byte, so that the text always ends with its zero.
        if (m_nCapacity < 1) return 1;
        const unsigned long nEcrit = UTF8ToMultiByte(nCnxCodePage, psz, n, reinterpret_cast<char*>(m_pbyBuffer),
                                                     m_nCapacity - 1, 0, nullptr, nullptr);
        m_pbyBuffer[m_nCapacity - 1] = 0;
        m_nDataSize = nEcrit;
        return 1;
    }
    if (nType == VQTYPE_CARA) {
        m_nDataSize = 1;
        m_pbyBuffer[0] = static_cast<unsigned char>(psz[0]);
        return 1;
    }
    if (m_nCapacity < 1) return 1;
    const unsigned long m = n < m_nCapacity - 1 ? n : m_nCapacity - 1;
    memcpy(m_pbyBuffer, psz, m);
    memset(m_pbyBuffer + m, 0, m_nCapacity - m);
    m_nDataSize = m;
    return 1;
}

// The text into a value that holds its own: a wide string, an 8-bit one in the connection's code
// page, or the bytes as they are.
int CNAConvertVariant::_bSetTextIntoValue(const char* psz, unsigned long n, unsigned nCodePage, unsigned nCnxCodePage,
                                          bool bUTF8) {
    _Touch();
    const unsigned short nType = m_clValue.nGetTypeCode();
    const bool bNarrow = NA_bVQNarrow(nType);
    if (!bNarrow) {
        // A long text read back just after the host wrote it (every column of a row written is
        // read back) is most often the very text the value holds: it keeps that string, shared
        // with the host, instead of a second one four times the text's size.
        if (nType == VQTYPE_DSTRW && nCodePage == CP_UTF8_SERVEUR && n > TEXTE_COURT &&
            m_clValue.nGetType() == VQTYPE_DSTRW && _bTexteDejaTenu(m_clValue, psz, n)) {
            _EffaceDrapeaux();
            return 1;
        }
        // A memo's text at every row: a shared wide string left without flags already holds
        // its class, and only its buffer changes.
        if (nCodePage == CP_UTF8_SERVEUR && m_clValue.nGetType() == VQTYPE_DSTRW &&
            _bPrendASCIILarge(m_clValue.pbyGetValeur(), psz, n)) {
            _EffaceDrapeaux();
            return 1;
        }
        CXYString<wchar_t> cl;
        // A UTF-8 server's short ASCII text (a memo's, at every row) is widened in one pass and
        // taken in one copy; any other goes through its code page.
        wchar_t aszCourt[TEXTE_COURT];
        if (nCodePage != CP_UTF8_SERVEUR || n == 0 || n > TEXTE_COURT || !NA_bServerASCIIToWide(psz, n, aszCourt) ||
            cl.__nNew(static_cast<int>(n) + 1, aszCourt, static_cast<int>(n), 0) != STRMEM_OK)
            cl.nAffecteConversionExplicite(psz, static_cast<int>(n), static_cast<int>(nCodePage));
        if (nType == VQTYPE_DSTRW) {
            m_clValue.__SetType(VQTYPE_DSTRW, 0);
            m_clValue.pclGetValeur()->SetValue(&cl);
        } else {
            m_clValue.pclGetValeur()->SetValue(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()));
        }
    } else if (bUTF8) {
        CXYString<char> cl;
        cl.nAffecteUTF8(psz, static_cast<int>(n), static_cast<int>(nCnxCodePage), 0, nullptr, nullptr);
        if (nType == VQTYPE_DSTRA) {
            m_clValue.__SetType(VQTYPE_DSTRA, 0);
            m_clValue.pclGetValeur()->SetValue(&cl);
        } else {
            m_clValue.pclGetValeur()->SetValueFromANSI(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()));
        }
    } else {
        m_clValue.pclGetValeur()->SetValueFromANSI(psz, n);
    }
    _EffaceDrapeaux();
    return 1;
}

// The text into a slot of UTF-16 units, cut to the units that fit.
int CNAConvertVariant::_bSetWideTextIntoSlot(const char* psz, unsigned long n, unsigned nCodePage) {
    _Touch();
    const int nRoom = m_nCapacity >= 2 ? static_cast<int>(m_nCapacity / 2) - 1 : 0;
    int nUnites = 0;
    // A UTF-8 server's text decoded straight into the slot; damaged text takes the road below.
    if (nRoom > 0 && nCodePage == CP_UTF8_SERVEUR &&
        (nUnites = NA_nServerUTF8ToUTF16(psz, n, m_pbyBuffer, nRoom)) >= 0) {
        m_nDataSize = static_cast<unsigned long>(nUnites) * 2;
        memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
        return 1;
    }
    nUnites = 0;
    if (nRoom > 0) {
        // The units go through an aligned buffer (the storage may lie at any byte); a short
        // column's on the stack, as most are, rather than an allocation a value.
        unsigned short awCourt[256];
        unsigned short* pw =
            nRoom <= 256 ? awCourt : static_cast<unsigned short*>(malloc(static_cast<size_t>(nRoom) * 2));
        if (pw != nullptr) {
            // A text that does not fit keeps the units that do.
            nUnites = MultiByteToUTF16(nCodePage, 0, psz, static_cast<int>(n), pw, nRoom);
            memcpy(m_pbyBuffer, pw, static_cast<size_t>(nUnites) * 2);
            if (pw != awCourt) free(pw);
        }
    }
    m_nDataSize = static_cast<unsigned long>(nUnites) * 2;
    memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
    return 1;
}

int CNAConvertVariant::_bSetValueDB_AndConvertToDate(const char* psz, unsigned long n, unsigned) {
    _Touch();
    if (m_pbyBuffer == nullptr) return 1;
    memset(m_pbyBuffer, 0, m_nCapacity);
    const eNA_ITEMTYPE eAnalyse = eNAGetItemTypeAnalyse();
    if (eAnalyse == NA_IT_DATETIME) {
        // A timestamp column's every value takes this road.
        CDateTime clDate;
        if (NA_bServerDateTimeToHost(psz, n, &clDate.m_dwDate, &clDate.m_dwTime)) {
            memcpy(m_pbyBuffer, &clDate, m_nCapacity < sizeof(clDate) ? m_nCapacity : sizeof(clDate));
            return 1;
        }
    }
    stDateTexte st;
    if (n > 64 || !bLitDateTexte(psz, static_cast<int>(n), &st)) return 1;
    switch (eAnalyse) {
        case NA_IT_DATE8: {
            if (!st.bDate) return 1;
            const unsigned long nMax = m_nCapacity > 0 ? m_nCapacity - 1 : 0;
            memcpy(m_pbyBuffer, st.szDate, nMax < 8 ? nMax : 8);
            return 1;
        }
        case NA_IT_DATETIME: {
            CDateTime clDate;
            clDate.InitDate();
            if (st.bDate)
                clDate.m_dwDate = static_cast<uint32_t>(nNombre(st.szDate, 4)) << 16 |
                                  static_cast<uint32_t>(nNombre(st.szDate + 4, 2)) << 8 |
                                  static_cast<uint32_t>(nNombre(st.szDate + 6, 2));
            if (st.bHeure)
                clDate.m_dwTime = static_cast<uint32_t>(
                    ((nNombre(st.szHeure, 2) * 60 + nNombre(st.szHeure + 2, 2)) * 60 + nNombre(st.szHeure + 4, 2)) *
                        1000 +
                    nNombre(st.szMilli, 3));
            memcpy(m_pbyBuffer, &clDate, m_nCapacity < sizeof(clDate) ? m_nCapacity : sizeof(clDate));
            return 1;
        }
        case NA_IT_HEURE: {
            if (!st.bHeure && !st.bDate) return 1;
            char szTexte[10];
            memcpy(szTexte, st.szHeure, 6);
            memcpy(szTexte + 6, st.szMilli, 3);
            if (!st.bHeure) memset(szTexte, '0', 9);
            // Hours and minutes always; each later character only where one more byte is left
            // after it, so a 9-byte slot takes HHMMSSmm and a 10-byte slot all nine.
            for (unsigned long k = 0; k < 9; k++) {
                if (k >= 4 && !(m_nCapacity > k + 1)) break;
                if (k >= m_nCapacity) break;
                m_pbyBuffer[k] = static_cast<unsigned char>(szTexte[k]);
            }
            return 1;
        }
        default:
            return 1;
    }
}

int CNAConvertVariant::bSetValueDBKeepText(const char* psz, unsigned long n, unsigned nCodePage, const char* pszServer,
                                           unsigned long nServer) {
    _Touch();
    // The road of bSetValueDB for a date-time slot with its item's type: the eight bytes written
    // in place.
    if (m_eStorageDB != NASTORAGEDB_NONE && n != 0 &&
        (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) && m_pbyBuffer != nullptr &&
        m_nCapacity >= sizeof(CDateTime) && m_clValue.nGetTypeCode() == VQTYPE_DATETIME &&
        eNAGetItemTypeAnalyse() == NA_IT_DATETIME) {
        CDateTime clDate;
        if (NA_bServerDateTimeToHost(psz, n, &clDate.m_dwDate, &clDate.m_dwTime)) {
            m_bParameter = 0;
            m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
            memcpy(m_pbyBuffer, &clDate, sizeof(clDate));
            if (m_nCapacity > sizeof(clDate)) memset(m_pbyBuffer + sizeof(clDate), 0, m_nCapacity - sizeof(clDate));
            if (m_pclServerTextTarget != nullptr) _HandServerText(pszServer, nServer);
            return 1;
        }
    }
    const int bSet = bSetValueDB(psz, n, nCodePage);
    if (bSet && m_pclServerTextTarget != nullptr) _HandServerText(pszServer, nServer);
    return bSet;
}

int CNAConvertVariant::bSetValueFromDB(const wchar_t* psz, unsigned long n) {
    _Touch();
    if (psz == nullptr) {
        SetNull();
        return 1;
    }
    _DebutSetter();
    const unsigned short nType = m_clValue.nGetTypeCode();
    const unsigned long nLen = n == static_cast<unsigned long>(-1) ? wcslen(psz) : n;
    switch (nType) {
        case VQTYPE_BOOL: {
            const bool b = s_bTextToBool(nLen > 0 ? psz : L"");
            if (m_eVarType == NAVARTYPE_ANY) {
                m_clValue.SetBOOL(b ? 1 : 0);
            } else if (m_pbyBuffer != nullptr) {
                m_pbyBuffer[0] = b ? 1 : 0;
            }
            return 1;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 14: {
            CTString clTexte;
            clTexte.Set(psz, nLen);
            void* pDestination = m_eVarType == NAVARTYPE_ANY ? m_clValue.pbyGetValeur() : m_pbyBuffer;
            if (pDestination == nullptr) return 1;
            if (CAny::__s_nCastTo(pDestination, clTexte.pszGet(), nType, nullptr) > VQERR_DERNIER_SUCCES_HOTE) {
                if (pDestination == m_pbyBuffer) memset(m_pbyBuffer, 0, m_nCapacity);
                SetNull();
                _SetErrorConversionFailed(VQTYPE_PSTRW, clTexte.pszGet(), 12, 5);
                return 0;
            }
            return 1;
        }
        case VQTYPE_DSTRW:
        case 17:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case VQTYPE_CARW:
        case VQTYPE_PSTRW:
            return bSetValue(psz, nLen);
        case VQTYPE_DATEW:
        case VQTYPE_TIMEW:
        case VQTYPE_DATETIME:
        case VQTYPE_DATEA:
        case VQTYPE_TIMEA: {
            if (nLen == 0) {
                if (m_pbyBuffer != nullptr) memset(m_pbyBuffer, 0, m_nCapacity);
                return 1;
            }
            CXYString<char> cl;
            cl.__nConversion(psz, static_cast<int>(nLen), 0, CP_DATES, 0, nullptr);
            return _bSetValueDB_AndConvertToDate(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()),
                                                 CP_DATES);
        }
        case VQTYPE_BIN: {
            CXYString<char> cl;
            cl.__nConversion(psz, static_cast<int>(nLen), 0, static_cast<int>(NA_nGetCodePage(m_pclConnection)), 0,
                             nullptr);
            return bSetValueDB(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()), 0);
        }
        default: {
            CAny clTexte;
            clTexte.__SetType(VQTYPE_PSTRW, 0);
            if (nLen > 0) clTexte.pclGetValeur()->SetValue(psz, nLen * sizeof(wchar_t));
            return bSetValue(&clTexte);
        }
    }
}
