// Values of the host program as texts, and texts of a script as values.
#include "tools/kxhost/HostValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "core/BaseStrMem.h"
#include "core/ManipAUB.h"
#include "host/EmulatedDecimal.h"
#include "host/EmulatedHost.h"
#include "native/model/NAInterfaces.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"
#include "variant/DateTime.h"
#include "variant/Money.h"

namespace {

template <typename T>
T tArea(const CAny& clValue) {
    T t;
    memcpy(&t, clValue.pbyGetValeur(), sizeof(T));
    return t;
}

// A fixed-point money value: with the item's decimals when it declares them, else with those it
// has, at least two (a currency's cents).
std::wstring wsMoney(const CMoney& stMoney, int nDecimals) {
    wchar_t szBuffer[64];
    std::wstring ws = pszMonetaireVersChaineC(szBuffer, &stMoney);
    size_t nPoint = ws.find(L'.');
    if (nPoint == std::wstring::npos) {
        nPoint = ws.size();
        ws += L'.';
    }
    if (nDecimals <= 0) {
        while (ws.size() - nPoint - 1 > 2 && ws.back() == L'0') ws.pop_back();
        nDecimals = std::max(2, static_cast<int>(ws.size() - nPoint - 1));
    }
    if (ws.size() - nPoint - 1 > static_cast<size_t>(nDecimals)) ws.resize(nPoint + 1 + nDecimals);
    while (ws.size() - nPoint - 1 < static_cast<size_t>(nDecimals)) ws += L'0';
    return ws;
}

// ".mmm" without its trailing zeros, nothing for a whole second: the server's own form.
std::wstring wsFraction(unsigned nMs) {
    if (nMs == 0) return L"";
    wchar_t sz[8];
    swprintf(sz, 8, L".%03u", nMs);
    std::wstring ws = sz;
    while (ws.back() == L'0') ws.pop_back();
    return ws;
}

std::wstring wsTime(unsigned nMs) {
    wchar_t sz[32];
    swprintf(sz, 32, L"%02u:%02u:%02u", nMs / 3600000, nMs / 60000 % 60, nMs / 1000 % 60);
    return sz + wsFraction(nMs % 1000);
}

std::wstring wsDate(uint32_t dwDate) {
    wchar_t sz[32];
    swprintf(sz, 32, L"%04u-%02u-%02u", dwDate >> 16, (dwDate >> 8) & 0xFF, dwDate & 0xFF);
    return sz;
}

// The host's compact date ("YYYYMMDD") and time ("HHMMSSmmm") texts in the server's forms; any
// other text as it is.
std::wstring wsCompactDate(const std::wstring& ws) {
    if (ws.size() != 8 || ws.find_first_not_of(L"0123456789") != std::wstring::npos) return ws;
    return ws.substr(0, 4) + L"-" + ws.substr(4, 2) + L"-" + ws.substr(6, 2);
}

// A time slot shorter than HHMMSSmmm holds fewer digits of the fraction (HHMMSSmm: hundredths).
std::wstring wsCompactTime(const std::wstring& ws) {
    if (ws.size() < 6 || ws.size() > 9 || ws.find_first_not_of(L"0123456789") != std::wstring::npos) return ws;
    std::wstring wsFractionDigits = ws.substr(6);
    wsFractionDigits.resize(3, L'0');
    const unsigned nMs =
        static_cast<unsigned>(std::stoul(ws.substr(0, 2)) * 3600000 + std::stoul(ws.substr(2, 2)) * 60000 +
                              std::stoul(ws.substr(4, 2)) * 1000 + std::stoul(wsFractionDigits));
    return wsTime(nMs);
}

// A real as the server prints it (extra_float_digits 1): the shortest digits that read back to the
// same number, in fixed notation for decimal exponents from -4 to 14 (float4: to 5), else as
// d.ddde+XX.
template <typename T>
std::wstring wsReal(T t) {
    if (std::isnan(t)) return L"NaN";
    if (std::isinf(t)) return t < 0 ? L"-Infinity" : L"Infinity";
    char sz[64];
    auto st = std::to_chars(sz, sz + sizeof(sz), t, std::chars_format::scientific);
    std::string s(sz, st.ptr);
    const size_t nE = s.find('e');
    const int nExponent = std::stoi(s.substr(nE + 1));
    const int nMaxFixed = sizeof(T) == 4 ? 6 : 15;
    if (nExponent < -4 || nExponent >= nMaxFixed) {
        std::string sExponent = s.substr(nE + 1);
        const char cSign = sExponent[0] == '-' ? '-' : '+';
        if (sExponent[0] == '-' || sExponent[0] == '+') sExponent.erase(0, 1);
        while (sExponent.size() > 2 && sExponent[0] == '0') sExponent.erase(0, 1);
        if (sExponent.size() < 2) sExponent = std::string(1, '0').append(sExponent);
        s = s.substr(0, nE) + "e" + cSign + sExponent;
    } else {
        st = std::to_chars(sz, sz + sizeof(sz), t, std::chars_format::fixed);
        s.assign(sz, st.ptr);
    }
    return std::wstring(s.begin(), s.end());
}

bool bHexDigit(wchar_t c, unsigned* pn) {
    if (c >= L'0' && c <= L'9')
        *pn = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f')
        *pn = static_cast<unsigned>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F')
        *pn = static_cast<unsigned>(c - L'A' + 10);
    else
        return false;
    return true;
}

// \x and pairs of hexadecimal digits, as the server writes binary, into the bytes of a value.
template <typename C>
bool bHexaToBytes(CAny* pclValue, std::basic_string_view<C> sText, std::wstring* pwsError) {
    if (sText.size() % 2 != 0) {
        *pwsError = L"an odd number of hexadecimal digits";
        return false;
    }
    std::string sBytes((sText.size() - 2) / 2, '\0');
    for (size_t i = 2; i < sText.size(); i += 2) {
        unsigned nHigh = 0, nLow = 0;
        if (!bHexDigit(static_cast<wchar_t>(sText[i]), &nHigh) ||
            !bHexDigit(static_cast<wchar_t>(sText[i + 1]), &nLow)) {
            *pwsError = L"not hexadecimal after \\x";
            return false;
        }
        sBytes[i / 2 - 1] = static_cast<char>(nHigh << 4 | nLow);
    }
    pclValue->SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
    return true;
}

// The number the nCount digits at ws[nAt] make, or -1 when they are not all there.
int nDigitsAt(std::wstring_view ws, size_t nAt, size_t nCount) {
    if (nAt + nCount > ws.size()) return -1;
    int n = 0;
    for (size_t i = nAt; i < nAt + nCount; i++) {
        if (ws[i] < L'0' || ws[i] > L'9') return -1;
        n = n * 10 + (ws[i] - L'0');
    }
    return n;
}

int nDaysInMonth(int nYear, int nMonth) {
    static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
    return anDays[nMonth - 1] + (nMonth == 2 && bLeap ? 1 : 0);
}

// The fields of a compact text (digits only, the host's own form): a date "YYYYMMDD" then its time
// "HHMMSSmmm", or a time alone. A partial text (a search by prefix) leaves the last fields out;
// those it holds must name a real date or time, as they must in the dashed form.
bool bCompactFields(std::wstring_view ws, bool bDateFirst) {
    size_t nAt = 0;
    if (bDateFirst) {
        const int nYear = nDigitsAt(ws, 0, 4), nMonth = nDigitsAt(ws, 4, 2), nDay = nDigitsAt(ws, 6, 2);
        if (nMonth > 12 || (nMonth == 0 && ws.size() >= 6)) return false;
        if (nDay > (nMonth > 0 ? nDaysInMonth(nYear, nMonth) : 31) || (nDay == 0 && ws.size() >= 8)) return false;
        nAt = 8;
    }
    const int nHour = nDigitsAt(ws, nAt, 2), nMinute = nDigitsAt(ws, nAt + 2, 2), nSecond = nDigitsAt(ws, nAt + 4, 2);
    return nHour <= 23 && nMinute <= 59 && nSecond <= 59 && ws.size() <= nAt + 9;
}

// "HH:MM[:SS[.fff]]" from ws[nAt] to the end.
bool bTimeForm(std::wstring_view ws, size_t nAt) {
    const int nHour = nDigitsAt(ws, nAt, 2), nMinute = nDigitsAt(ws, nAt + 3, 2);
    if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59 || ws.size() < nAt + 5 || ws[nAt + 2] != L':')
        return false;
    nAt += 5;
    if (nAt == ws.size()) return true;
    const int nSecond = nDigitsAt(ws, nAt + 1, 2);
    if (ws[nAt] != L':' || nSecond < 0 || nSecond > 59) return false;
    nAt += 3;
    if (nAt == ws.size()) return true;
    if (ws[nAt] != L'.' || nAt + 1 == ws.size()) return false;
    return ws.find_first_not_of(L"0123456789", nAt + 1) == std::wstring_view::npos;
}

// Whether a script's text is a date (bDate) or a time, in either of the forms the program reads:
// compact digits or the dashed and colon forms psql prints; a date-time gives either part. Both
// forms are checked alike, so that a month 13 written compact is refused as it is written dashed.
bool bDateOrTimeText(std::wstring_view ws, bool bDate) {
    if (ws.empty()) return true;
    if (ws.find_first_not_of(L"0123456789") == std::wstring_view::npos)
        return bCompactFields(ws, bDate || ws.size() > 9);
    if (ws.size() >= 10 && ws[4] == L'-' && ws[7] == L'-') {
        const int nYear = nDigitsAt(ws, 0, 4), nMonth = nDigitsAt(ws, 5, 2), nDay = nDigitsAt(ws, 8, 2);
        if (nYear < 1 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > nDaysInMonth(nYear, nMonth)) return false;
        if (ws.size() == 10) return bDate;
        return (ws[10] == L' ' || ws[10] == L'T') && bTimeForm(ws, 11);
    }
    return !bDate && bTimeForm(ws, 0);
}

}  // namespace

bool g_bBytesFromHexa(CAny* pclValue, std::string_view sText, std::wstring* pwsError) {
    return bHexaToBytes(pclValue, sText, pwsError);
}

bool g_bWideTextFromUtf8(CAny* pclValue, std::string_view sText) {
    size_t nChars = 0;
    wchar_t c = 0;
    for (size_t i = 0; i < sText.size(); nChars++) {
        const size_t nBytes = g_nUtf8Char(sText, i, &c);
        if (nBytes == 0) return false;
        i += nBytes;
    }
    const uint64_t nOctets = static_cast<uint64_t>(nChars) * sizeof(wchar_t);
    unsigned char* pby = nullptr;
    if (nChars == 0 || CBaseStrMem::s_nAllocStrMem(&pby, nOctets, 0) != STRMEM_OK) return false;
    // Decoded straight into the host's string, which the value then shares.
    auto* psz = reinterpret_cast<wchar_t*>(pby);
    for (size_t i = 0, k = 0; i < sText.size(); k++) i += g_nUtf8Char(sText, i, &psz[k]);
    CBaseStrMem::s_pstGetHeader(pby)->nLength = static_cast<int32_t>(nOctets);
    CBaseStrMem::s_SetTerminator(pby, static_cast<int64_t>(nOctets));
    pclValue->__SetType(VQTYPE_DSTRW, 0);
    pclValue->pclGetValeur()->SetValue(&pby);
    CBaseStrMem::s_ReleaseStrMem(pby);
    pclValue->ClearFlags(VQTYPE_FLAG_NULL);
    return true;
}

std::wstring g_wsValueText(const CAny& clValue, const INAItemDescription* piItem) {
    if (clValue.bIsNull()) return L"";
    switch (clValue.nGetTypeCode()) {
        case VQTYPE_VIDE:
            return L"";
        case VQTYPE_BOOL:
            return tArea<int32_t>(clValue) != 0 ? L"t" : L"f";
        case VQTYPE_UI1:
            return std::to_wstring(tArea<uint8_t>(clValue));
        case VQTYPE_UI2:
            return std::to_wstring(tArea<uint16_t>(clValue));
        case VQTYPE_UI4:
            return std::to_wstring(tArea<uint32_t>(clValue));
        case VQTYPE_UI8:
        case VQTYPE_UIX:
            return std::to_wstring(tArea<uint64_t>(clValue));
        case VQTYPE_I1:
            return std::to_wstring(tArea<int8_t>(clValue));
        case VQTYPE_I2:
            return std::to_wstring(tArea<int16_t>(clValue));
        case VQTYPE_I4:
            return std::to_wstring(tArea<int32_t>(clValue));
        case VQTYPE_I8:
            return std::to_wstring(tArea<int64_t>(clValue));
        case VQTYPE_R4:
            return wsReal(tArea<float>(clValue));
        case VQTYPE_R8:
            return wsReal(tArea<double>(clValue));
        case VQTYPE_CY:
            return wsMoney(tArea<CMoney>(clValue),
                           piItem != nullptr ? static_cast<int>(piItem->nGetDecimalPart()) : -1);
        case VQTYPE_DECIMAL: {
            // The program's decimals are the emulated host's own: exact, with their scale.
            auto* pcl = tArea<const standin::CEmulatedDecimal*>(clValue);
            return pcl != nullptr ? pcl->sText() : L"";
        }
        case VQTYPE_DATETIME: {
            const uint32_t dwTime = *reinterpret_cast<const uint32_t*>(clValue.pbyGetValeur() + 4);
            return wsDate(tArea<uint32_t>(clValue)) + L" " + wsTime(dwTime);
        }
        case VQTYPE_DATEA:
        case VQTYPE_TIMEA: {
            const char* psz = reinterpret_cast<const char*>(clValue.pbyGetValeur());
            std::wstring ws(psz, psz + strnlen(psz, 9));
            return clValue.nGetTypeCode() == VQTYPE_DATEA ? wsCompactDate(ws) : wsCompactTime(ws);
        }
        case VQTYPE_DATEW:
        case VQTYPE_TIMEW: {
            const wchar_t* psz = reinterpret_cast<const wchar_t*>(clValue.pbyGetValeur());
            std::wstring ws(psz, psz + wcsnlen(psz, 9));
            return clValue.nGetTypeCode() == VQTYPE_DATEW ? wsCompactDate(ws) : wsCompactTime(ws);
        }
        case VQTYPE_CARA:
            return *clValue.pbyGetValeur() != 0 ? standin::sWidenHostText(std::string_view(
                                                      reinterpret_cast<const char*>(clValue.pbyGetValeur()), 1))
                                                : L"";
        case VQTYPE_CARW:
            return tArea<wchar_t>(clValue) != 0 ? std::wstring(1, tArea<wchar_t>(clValue)) : L"";
        case VQTYPE_DSTRW:
        case VQTYPE_DSTRA:
        case VQTYPE_BIN: {
            STManipAUB stManip{};
            if (clValue.nGetManipAUB(&stManip) != 0) break;
            if (clValue.nGetTypeCode() == VQTYPE_DSTRW) return stManip.pszGetStringW();
            unsigned long nSize = 0;
            const unsigned char* pby = stManip.pbyGetContenuUtile(nSize);
            if (clValue.nGetTypeCode() == VQTYPE_DSTRA)
                return standin::sWidenHostText(std::string_view(reinterpret_cast<const char*>(pby), nSize));
            static const wchar_t s_szHexa[] = L"0123456789abcdef";
            std::wstring ws(2 + 2 * static_cast<size_t>(nSize), L'x');
            ws[0] = L'\\';
            for (unsigned long n = 0; n < nSize; n++) {
                ws[2 + 2 * n] = s_szHexa[pby[n] >> 4];
                ws[3 + 2 * n] = s_szHexa[pby[n] & 0xF];
            }
            return ws;
        }
        default:
            break;
    }
    // Any other type: the text the value itself gives, else its type.
    const wchar_t* psz = nullptr;
    if (clValue.pclGetValeur()->nGetPCWSTR(&psz) == 0 && psz != nullptr) return psz;
    return L"<type " + std::to_wstring(clValue.nGetTypeCode()) + L">";
}

namespace {

// A date, time or date-time text without its separators, as the SQL functions give one: the
// digits of the date (eight) and of the time (six, then those of the fraction), in that order, and
// a zone after them ("+02", "-0530") that a record does not hold. Empty when the text is not of
// that form (a word such as infinity, a year of five digits).
std::wstring wsSeparatedDateTime(const std::wstring& ws, bool bDate, bool bTime) {
    size_t nDigits = 0;
    while (nDigits < ws.size() && ws[nDigits] >= L'0' && ws[nDigits] <= L'9') nDigits++;
    if (nDigits < ws.size() && ((ws[nDigits] != L'+' && ws[nDigits] != L'-') || !bTime ||
                                ws.find_first_not_of(L"0123456789", nDigits + 1) != std::wstring::npos))
        return std::wstring();
    const size_t nDate = bDate ? 8 : 0;
    if (nDigits < nDate + (bTime ? 6 : 0) || (!bTime && nDigits != nDate)) return std::wstring();
    std::wstring wsOut;
    if (bDate) wsOut = ws.substr(0, 4) + L"-" + ws.substr(4, 2) + L"-" + ws.substr(6, 2);
    if (!bTime) return wsOut;
    if (bDate) wsOut += L" ";
    wsOut += ws.substr(nDate, 2) + L":" + ws.substr(nDate + 2, 2) + L":" + ws.substr(nDate + 4, 2);
    // The fraction, to the millisecond, without its trailing zeros.
    std::wstring wsFractionDigits = ws.substr(nDate + 6, std::min<size_t>(3, nDigits - nDate - 6));
    while (!wsFractionDigits.empty() && wsFractionDigits.back() == L'0') wsFractionDigits.pop_back();
    if (!wsFractionDigits.empty()) wsOut += L"." + wsFractionDigits;
    return wsOut;
}

}  // namespace

std::wstring g_wsSQLValueText(const CAny& clValue, eNA_ITEMTYPE eType) {
    if (clValue.bIsNull()) return L"";
    if (clValue.nGetTypeCode() == VQTYPE_BIN) return g_wsValueText(clValue, nullptr);
    const std::wstring ws = g_wsValueText(clValue, nullptr);
    if (eType == NA_IT_BOOLEEN && (ws == L"1" || ws == L"0")) return ws == L"1" ? L"t" : L"f";
    const bool bDate = eType == NA_IT_DATE8 || eType == NA_IT_DATE6 || eType == NA_IT_DATETIME;
    const bool bTime = eType == NA_IT_HEURE || eType == NA_IT_DATETIME;
    if (bDate || bTime) {
        const std::wstring wsSeparated = wsSeparatedDateTime(ws, bDate, bTime);
        if (!wsSeparated.empty()) return wsSeparated;
    }
    return ws;
}

bool g_bValueFromText(CAny* pclValue, unsigned short nVQType, std::wstring_view wsText, bool bNull,
                      std::wstring* pwsError) {
    const unsigned short nCode = nVQType & VQTYPE_MASK_CODE;
    if (bNull) {
        pclValue->__SetType(nCode, 0);
        pclValue->SetNull(1);
        return true;
    }
    auto bRange = [&](__int128 nMin, __int128 nMax, __int128* pn) {
        size_t i = 0;
        const bool bNegative = !wsText.empty() && wsText[0] == L'-';
        if (!wsText.empty() && (wsText[0] == L'-' || wsText[0] == L'+')) i++;
        if (i >= wsText.size() || wsText.find_first_not_of(L"0123456789", i) != std::wstring::npos) {
            *pwsError = L"not an integer";
            return false;
        }
        __int128 n = 0;
        for (; i < wsText.size(); i++) {
            n = n * 10 + (wsText[i] - L'0');
            if (n > (static_cast<__int128>(1) << 64)) break;
        }
        if (bNegative) n = -n;
        if (n < nMin || n > nMax) {
            *pwsError = L"out of range (" + std::to_wstring(static_cast<long long>(nMin)) + L" to " +
                        (nMax > INT64_MAX ? std::to_wstring(static_cast<unsigned long long>(nMax))
                                          : std::to_wstring(static_cast<long long>(nMax))) +
                        L")";
            return false;
        }
        *pn = n;
        return true;
    };
    __int128 n = 0;
    switch (nCode) {
        case VQTYPE_BOOL:
            if (wsText == L"t" || wsText == L"true" || wsText == L"1")
                pclValue->SetBOOL(1);
            else if (wsText == L"f" || wsText == L"false" || wsText == L"0")
                pclValue->SetBOOL(0);
            else {
                *pwsError = L"not a boolean (t, f, true, false, 1, 0)";
                return false;
            }
            return true;
        case VQTYPE_UI1:
            if (!bRange(0, UINT8_MAX, &n)) return false;
            pclValue->SetUI1(static_cast<unsigned char>(n));
            return true;
        case VQTYPE_UI2:
            if (!bRange(0, UINT16_MAX, &n)) return false;
            pclValue->SetUI2(static_cast<unsigned short>(n));
            return true;
        case VQTYPE_UI4:
            if (!bRange(0, UINT32_MAX, &n)) return false;
            pclValue->SetUI4(static_cast<unsigned>(n));
            return true;
        case VQTYPE_UI8:
        case VQTYPE_UIX:
            if (!bRange(0, UINT64_MAX, &n)) return false;
            pclValue->SetUI8(static_cast<unsigned long>(n));
            return true;
        case VQTYPE_I1:
            if (!bRange(INT8_MIN, INT8_MAX, &n)) return false;
            pclValue->SetI1(static_cast<char>(n));
            return true;
        case VQTYPE_I2:
            if (!bRange(INT16_MIN, INT16_MAX, &n)) return false;
            pclValue->SetI2(static_cast<short>(n));
            return true;
        case VQTYPE_I4:
            if (!bRange(INT32_MIN, INT32_MAX, &n)) return false;
            pclValue->SetI4(static_cast<int>(n));
            return true;
        case VQTYPE_I8:
            if (!bRange(INT64_MIN, INT64_MAX, &n)) return false;
            pclValue->SetI8(static_cast<long>(n));
            return true;
        case VQTYPE_R4:
        case VQTYPE_R8: {
            // The server's spellings of the special values, then the number, used whole.
            double d = 0;
            if (wsText == L"NaN") {
                d = std::numeric_limits<double>::quiet_NaN();
            } else if (wsText == L"Infinity" || wsText == L"-Infinity") {
                d = wsText[0] == L'-' ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
            } else {
                std::string s(wsText.begin(), wsText.end());
                const char* pszBegin = s.c_str() + (s.size() > 1 && s[0] == '+' ? 1 : 0);
                auto st = std::from_chars(pszBegin, s.c_str() + s.size(), d);
                if (st.ec == std::errc::result_out_of_range) {
                    *pwsError = L"out of range";
                    return false;
                }
                if (st.ec != std::errc() || st.ptr != s.c_str() + s.size() || s.empty()) {
                    *pwsError = L"not a number";
                    return false;
                }
            }
            if (nCode == VQTYPE_R8) {
                pclValue->SetR8(d);
                return true;
            }
            // A 4-byte real is read as one: the nearest float, not the float of the nearest double.
            float f = static_cast<float>(d);
            if (std::isfinite(d)) {
                std::string s(wsText.begin(), wsText.end());
                const char* pszBegin = s.c_str() + (s.size() > 1 && s[0] == '+' ? 1 : 0);
                if (std::from_chars(pszBegin, s.c_str() + s.size(), f).ec != std::errc()) {
                    *pwsError = L"out of range for a 4-byte real";
                    return false;
                }
            }
            pclValue->SetR4(f);
            return true;
        }
        case VQTYPE_CY: {
            const std::wstring wsAmount(wsText);
            wchar_t* pszEnd = nullptr;
            wcstod(wsAmount.c_str(), &pszEnd);
            CMoney stMoney{};
            if (wsAmount.empty() || *pszEnd != 0 || pstChaineVersMonetaire(&stMoney, wsAmount.c_str()) == nullptr) {
                *pwsError = L"not an amount";
                return false;
            }
            pclValue->SetCY(stMoney);
            return true;
        }
        case VQTYPE_DECIMAL: {
            standin::CEmulatedDecimal clDecimal;
            if (!clDecimal.bSetText(wsText)) {
                *pwsError = L"not a decimal number of at most 38 digits";
                return false;
            }
            pclValue->__SetType(VQTYPE_DECIMAL, 0);
            pclValue->pclGetValeur()->SetValue(static_cast<const IDecimalVQ*>(&clDecimal));
            pclValue->ClearFlags(VQTYPE_FLAG_NULL);
            return true;
        }
        case VQTYPE_BIN: {
            // \x and pairs of hexadecimal digits, as the server writes binary; other text as its bytes.
            if (wsText.rfind(L"\\x", 0) == 0) return bHexaToBytes(pclValue, wsText, pwsError);
            std::string sBytes;
            sBytes.reserve(wsText.size());
            for (wchar_t c : wsText) {
                if (c > 0xFF) {
                    *pwsError = L"binary text must be \\x hexadecimal or 8-bit characters";
                    return false;
                }
                sBytes += static_cast<char>(c);
            }
            pclValue->SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
            return true;
        }
        case VQTYPE_DATEA:
        case VQTYPE_DATEW:
        case VQTYPE_TIMEA:
        case VQTYPE_TIMEW:
        case VQTYPE_DATETIME:
            if (!bDateOrTimeText(wsText, nCode != VQTYPE_TIMEA && nCode != VQTYPE_TIMEW)) {
                *pwsError = nCode == VQTYPE_DATETIME                         ? L"not a valid date-time"
                            : nCode == VQTYPE_TIMEA || nCode == VQTYPE_TIMEW ? L"not a valid time"
                                                                             : L"not a valid date";
                return false;
            }
            [[fallthrough]];
        default:
            // Texts, dates, times and whatever else takes a text: the host's conversion makes the
            // item's value of it, or refuses it.
            pclValue->__SetType(VQTYPE_DSTRW, 0);
            pclValue->pclGetValeur()->SetValue(wsText.data(),
                                               static_cast<unsigned long>(wsText.size() * sizeof(wchar_t)));
            pclValue->ClearFlags(VQTYPE_FLAG_NULL);
            if (nCode == VQTYPE_DSTRW || nCode == VQTYPE_DSTRA || nCode == VQTYPE_PSTRA || nCode == VQTYPE_PSTRW ||
                nCode == VQTYPE_VIDE)
                return true;
            if (pclValue->__nCastTo(nCode, nullptr, 0) > 99) {
                *pwsError = L"not a value of this item's type";
                return false;
            }
            return true;
    }
}
