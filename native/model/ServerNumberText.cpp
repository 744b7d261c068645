// Server integers and reals into a value's storage without the host's conversion.
#include "native/model/ServerNumberText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

template <class T>
bool _bStore(void* pDestination, unsigned long nCapacity, bool bNegative, uint64_t nMagnitude) {
    if (nCapacity < sizeof(T)) return false;
    if constexpr (static_cast<T>(-1) > 0) {
        // Unsigned: no minus sign (a minus zero is left to the host).
        if (bNegative || nMagnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        const T v = static_cast<T>(nMagnitude);
        memcpy(pDestination, &v, sizeof(v));
    } else {
        constexpr uint64_t nMax = static_cast<uint64_t>(std::numeric_limits<T>::max());
        if (nMagnitude > nMax + (bNegative ? 1 : 0)) return false;
        const T v = bNegative ? static_cast<T>(-static_cast<int64_t>(nMagnitude - 1) - 1) : static_cast<T>(nMagnitude);
        memcpy(pDestination, &v, sizeof(v));
    }
    return true;
}

// Digits from i on; the index after them.
unsigned long _nDigits(const char* psz, unsigned long n, unsigned long i) {
    while (i < n && static_cast<unsigned>(static_cast<unsigned char>(psz[i]) - '0') <= 9) i++;
    return i;
}

// The layout of a real the fast road reads: [-]d+[.d+][(e|E)[+|-]d+], nothing else.
bool _bRealLayout(const char* psz, unsigned long n) {
    unsigned long i = psz[0] == '-' ? 1 : 0;
    unsigned long j = _nDigits(psz, n, i);
    if (j == i) return false;
    if (j < n && psz[j] == '.') {
        i = j + 1;
        j = _nDigits(psz, n, i);
        if (j == i) return false;
    }
    if (j < n && (psz[j] == 'e' || psz[j] == 'E')) {
        i = j + 1;
        if (i < n && (psz[i] == '+' || psz[i] == '-')) i++;
        j = _nDigits(psz, n, i);
        if (j == i) return false;
    }
    return j == n;
}

// Whether the digits before the exponent are all zeros.
bool _bZeroDigits(const char* psz, unsigned long n) {
    for (unsigned long i = 0; i < n && psz[i] != 'e' && psz[i] != 'E'; i++)
        if (psz[i] >= '1' && psz[i] <= '9') return false;
    return true;
}

// An integer's magnitude and sign written over the size of nType (a language integer type: 3 to 9);
// false, nothing written, when the value lies outside the type.
bool _bStoreInteger(unsigned short nType, void* pDestination, unsigned long nCapacity, bool bNegative,
                    uint64_t nMagnitude) {
    switch (nType) {
        case 3:
            return _bStore<uint16_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 4:
            return _bStore<uint32_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 5:
            return _bStore<uint64_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 6:
            return _bStore<int8_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 7:
            return _bStore<int16_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 8:
            return _bStore<int32_t>(pDestination, nCapacity, bNegative, nMagnitude);
        case 9:
            return _bStore<int64_t>(pDestination, nCapacity, bNegative, nMagnitude);
        default:
            return false;
    }
}

// Money of nMillionths at nDecimals (at most 6) decimals written as the host writes it: five 16-bit
// words, least significant first, the 64 bits of the millionths and then the sign spread over the
// last.
void _StoreMoney(void* pDestination, bool bNegative, uint64_t nValue, unsigned long nDecimals) {
    static constexpr uint64_t s_anScale[7] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    const uint64_t nMillionths = nValue * s_anScale[nDecimals];
    const int64_t llValue = bNegative ? -static_cast<int64_t>(nMillionths) : static_cast<int64_t>(nMillionths);
    static_assert(std::endian::native == std::endian::little);
    unsigned char aby[10];
    memcpy(aby, &llValue, 8);
    const uint16_t wSign = llValue < 0 ? 0xFFFF : 0;
    memcpy(aby + 8, &wSign, 2);
    memcpy(pDestination, aby, 10);
}

// A text of eight characters as the word it loads into (the first character in the low byte), and
// the mask of its characters that are c.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t nMot(const char (&sz)[9]) {
    uint64_t w = 0;
    for (int i = 7; i >= 0; i--) w = w << 8 | static_cast<unsigned char>(sz[i]);
    return w;
}
constexpr uint64_t nMasque(const char (&sz)[9], char c) {
    uint64_t w = 0;
    for (int i = 7; i >= 0; i--) w = w << 8 | (sz[i] == c ? 0xFFu : 0u);
    return w;
}

// The bytes of the word w that differ from the layout sz: a separator that is not the layout's, or
// a digit place ('0' in sz) holding no digit. Each character made its difference from the layout,
// a digit place holds a digit exactly when its difference has no high half, neither alone nor
// with 6 added (a byte that carries into the next one is itself wrong).
constexpr uint64_t HAUTS = 0xF0F0F0F0F0F0F0F0ULL;
template <uint64_t MOT, uint64_t CHIFFRES, uint64_t SEPARATEURS>
inline uint64_t nEcarts(uint64_t w) {
    const uint64_t x = w ^ MOT;
    return (x & SEPARATEURS) | ((x | (x + (0x0606060606060606ULL & CHIFFRES))) & HAUTS & CHIFFRES);
}

// Whether the n characters at psz are digits.
bool _bDigits(const char* psz, unsigned long n) {
    for (unsigned long i = 0; i < n; i++)
        if (psz[i] < '0' || psz[i] > '9') return false;
    return true;
}

}  // namespace

bool NA_bServerIntegerToStorage(const char* psz, unsigned long n, unsigned short nType, void* pDestination,
                                unsigned long nCapacity) {
    if (psz == nullptr || pDestination == nullptr || n == 0) return false;
    unsigned long i = 0;
    const bool bNegative = psz[0] == '-';
    if (bNegative) i++;
    const unsigned long nDigits = n - i;
    // 19 digits always fit 64 bits unsigned; longer texts go to the host.
    if (nDigits < 1 || nDigits > 19) return false;
    uint64_t nMagnitude = 0;
    for (; i < n; i++) {
        const unsigned d = static_cast<unsigned char>(psz[i]) - '0';
        if (d > 9) return false;
        nMagnitude = nMagnitude * 10 + d;
    }
    if (bNegative && nMagnitude == 0) return false;
    return _bStoreInteger(nType, pDestination, nCapacity, bNegative, nMagnitude);
}

bool NA_bServerIntegerToStorageZ(const char* psz, unsigned short nType, void* pDestination, unsigned long nCapacity) {
    if (psz == nullptr || pDestination == nullptr) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(psz);
    const bool bNegative = *p == '-';
    if (bNegative) p++;
    const unsigned char* pFirst = p;
    uint64_t nMagnitude = 0;
    // Past nineteen digits the magnitude wraps, and the text is refused by its length.
    for (unsigned d; (d = static_cast<unsigned>(*p) - '0') <= 9; p++) nMagnitude = nMagnitude * 10 + d;
    if (*p != 0 || p == pFirst || p - pFirst > 19 || (bNegative && nMagnitude == 0)) return false;
    return _bStoreInteger(nType, pDestination, nCapacity, bNegative, nMagnitude);
}

bool NA_bServerRealToStorage(const char* psz, unsigned long n, unsigned short nType, void* pDestination,
                             unsigned long nCapacity) {
    if (psz == nullptr || pDestination == nullptr || n == 0) return false;
    if (nType != 11 && nType != 12) return false;
    if (nCapacity < (nType == 12 ? sizeof(double) : sizeof(float))) return false;
    if (!_bRealLayout(psz, n)) return false;
    double d = 0;
    const std::from_chars_result st = std::from_chars(psz, psz + n, d);
    if (st.ec != std::errc() || st.ptr != psz + n) return false;
    // Rounded to nearest like the host's reading; a value that underflows (the host reads it
    // with another error rule) or overflows is the host's to judge.
    if (!std::isfinite(d)) return false;
    if (!std::isnormal(d) && !(d == 0 && _bZeroDigits(psz, n))) return false;
    if (nType == 12) {
        memcpy(pDestination, &d, sizeof(d));
        return true;
    }
    // The float nearest the double, when the double lies within the floats.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    const float f = static_cast<float>(d);
    memcpy(pDestination, &f, sizeof(f));
    return true;
}

bool NA_bServerMoneyToStorage(const char* psz, unsigned long n, void* pDestination, unsigned long nCapacity) {
    if (psz == nullptr || pDestination == nullptr || n == 0 || nCapacity < 10) return false;
    const bool bNegative = psz[0] == '-';
    unsigned long i = bNegative ? 1 : 0;
    const unsigned long nStart = i;
    // One pass: the digits before the point, then those after it.
    uint64_t nMillionths = 0;
    for (; i < n; i++) {
        const unsigned d = static_cast<unsigned char>(psz[i]) - '0';
        if (d > 9) break;
        nMillionths = nMillionths * 10 + d;
    }
    // Twelve integer digits and six decimals stay below 10^18: 64 bits hold the millionths.
    if (i == nStart || i - nStart > 12) return false;
    unsigned long nDecimals = 0;
    if (i < n) {
        if (psz[i] != '.' || i + 1 == n || n - i - 1 > 6) return false;
        for (i++; i < n; i++, nDecimals++) {
            const unsigned d = static_cast<unsigned char>(psz[i]) - '0';
            if (d > 9) return false;
            nMillionths = nMillionths * 10 + d;
        }
    }
    _StoreMoney(pDestination, bNegative, nMillionths, nDecimals);
    return true;
}

bool NA_bServerMoneyToStorageZ(const char* psz, void* pDestination, unsigned long nCapacity) {
    if (psz == nullptr || pDestination == nullptr || nCapacity < 10) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(psz);
    const bool bNegative = *p == '-';
    if (bNegative) p++;
    const unsigned char* pFirst = p;
    uint64_t nMillionths = 0;
    // Past twelve integer digits or six decimals the sum wraps, and the text is refused by their
    // count.
    for (unsigned d; (d = static_cast<unsigned>(*p) - '0') <= 9; p++) nMillionths = nMillionths * 10 + d;
    if (p == pFirst || p - pFirst > 12) return false;
    unsigned long nDecimals = 0;
    if (*p != 0) {
        if (*p != '.') return false;
        const unsigned char* pPoint = ++p;
        for (unsigned d; (d = static_cast<unsigned>(*p) - '0') <= 9; p++) nMillionths = nMillionths * 10 + d;
        nDecimals = static_cast<unsigned long>(p - pPoint);
        if (*p != 0 || nDecimals == 0 || nDecimals > 6) return false;
    }
    _StoreMoney(pDestination, bNegative, nMillionths, nDecimals);
    return true;
}

// The text the server writes for a date-time without a zone, "YYYY-MM-DD HH:MM:SS" ('T' may stand
// for the blank) with a fraction of 1 to 6 digits or none, read in one pass into the host's date
// and milliseconds as the general reading gives them (the first three digits of the fraction).
// False for any other text, which the general reading then takes.
bool NA_bServerDateTimeToHost(const char* psz, unsigned long n, uint32_t* pdwDate, uint32_t* pdwTime) {
    if (n < 19 || n == 20 || n > 26) return false;
    // Three words: "YYYY-MM-", "DD HH:MM" and "HH:MM:SS" (the hour and the minutes a second time,
    // whose places the second word checks).
    uint64_t a, b, c;
    memcpy(&a, psz, 8);
    memcpy(&b, psz + 8, 8);
    memcpy(&c, psz + 11, 8);
    // A 'T' for the blank is read as the blank.
    if (static_cast<unsigned char>(b >> 16) == 'T') b ^= static_cast<uint64_t>('T' ^ ' ') << 16;
    constexpr uint64_t MOT_A = nMot("0000-00-"), MOT_B = nMot("00 00:00"), MOT_C = nMot("00:00:00");
    if ((nEcarts<MOT_A, nMasque("0000-00-", '0'), nMasque("0000-00-", '-')>(a) |
         nEcarts<MOT_B, nMasque("00 00:00", '0'), ~nMasque("00 00:00", '0')>(b) |
         nEcarts<MOT_C, 0xFFFF000000000000ULL, 0x0000FF0000000000ULL>(c)) != 0)
        return false;
    unsigned nMilli = 0;
    if (n > 19) {
        if (psz[19] != '.' || !_bDigits(psz + 20, n - 20)) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(psz);
        for (unsigned long k = 20; k < 23; k++) nMilli = nMilli * 10 + (k < n ? p[k] - 48u : 0);
    }
    // The digits' values, each byte then made ten times its own plus the next one's (at most 99:
    // none spills into another).
    const uint64_t xa = a ^ MOT_A, xb = b ^ MOT_B, xc = c ^ MOT_C;
    const uint64_t pa = xa * 10 + (xa >> 8);
    const uint64_t pb = xb * 10 + (xb >> 8);
    const uint64_t pc = xc * 10 + (xc >> 8);
    const uint32_t nAnnee = static_cast<uint32_t>(pa & 0xFF) * 100 + static_cast<uint32_t>((pa >> 16) & 0xFF);
    const uint32_t nMois = static_cast<uint32_t>((pa >> 40) & 0xFF);
    const uint32_t nJour = static_cast<uint32_t>(pb & 0xFF);
    const uint32_t nHeure = static_cast<uint32_t>((pb >> 24) & 0xFF);
    const uint32_t nMinute = static_cast<uint32_t>((pb >> 48) & 0xFF);
    const uint32_t nSeconde = static_cast<uint32_t>((pc >> 48) & 0xFF);
    *pdwDate = nAnnee << 16 | nMois << 8 | nJour;
    *pdwTime = ((nHeure * 60 + nMinute) * 60 + nSeconde) * 1000 + nMilli;
    return true;
}
