// CNAConnectionDescription: host values as SQL literals of the connection's dialect (texts,
// numbers, booleans, dates, times and date-times), the cast of a value to the type an item wants
// before it is written, and the value of a text as wide text.
//
// A literal is the only place where a host value enters SQL text, so every value that is not a
// number is written between quotes with its quotes doubled, and its backslashes doubled exactly
// when the server reads them as escapes.
#include <cmath>
#include <cstring>
#include <cwchar>

#include "core/Escapement.h"
#include "core/TStringConcatAW.h"
#include "core/XErrorModule.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemDescription.h"
#include "platform/XTime.h"
#include "variant/Any.h"
#include "variant/DateTime.h"

namespace {

// Server kinds with forms of their own.
constexpr unsigned KIND_1 = 1;
constexpr unsigned KIND_2 = 2;
constexpr unsigned KIND_4 = 4;
constexpr unsigned KIND_5 = 5;
constexpr unsigned KIND_7 = 7;
constexpr unsigned KIND_8 = 8;
constexpr unsigned KIND_11 = 11;

// Sites of this unit's debug lines.
constexpr int SITE_DATE_UNREADABLE = 8;
constexpr int SITE_TIME_UNREADABLE = 9;
constexpr int SITE_VALUE_WITHOUT_TEXT = 18;

constexpr unsigned USER_ERROR_VALUE_NOT_VALID = 42;
constexpr unsigned USER_ERROR_DATE_UNREADABLE = 43;
// Its texts naming the value, with and without the item it was given for.
constexpr unsigned MESSAGE_DATE_OF_ITEM_UNREADABLE = 25891;
constexpr unsigned MESSAGE_DATE_UNREADABLE = 25892;
constexpr int SITE_DATETIME_UNREADABLE = 19;

// The value classes whose data is wide text.
bool _bWideTextType(unsigned short nType) {
    return nType == VQTYPE_DSTRW || nType == 20 || nType == VQTYPE_CARW || nType == VQTYPE_PSTRW;
}

// Text codes of the host language that this library holds no class for: their value is had
// through the host's conversion.
bool _bTextTypeWithoutClass(unsigned short nType) {
    return (nType >= 20 && nType <= 23) || nType == 134;
}

bool _bDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// An optional sign, digits with at most one decimal point (at least one digit), an optional
// exponent: what may stand bare in SQL as a number.
bool _bNumberText(const wchar_t* psz) {
    if (psz == nullptr) return false;
    if (*psz == L'-' || *psz == L'+') psz++;
    int nDigits = 0;
    for (; _bDigit(*psz); psz++) nDigits++;
    if (*psz == L'.')
        for (psz++; _bDigit(*psz); psz++) nDigits++;
    if (nDigits == 0) return false;
    if (*psz == L'e' || *psz == L'E') {
        psz++;
        if (*psz == L'-' || *psz == L'+') psz++;
        if (!_bDigit(*psz)) return false;
        while (_bDigit(*psz)) psz++;
    }
    return *psz == 0;
}

// A compact date, time or date-time text (digits, a blank after the date of a date-time) as the
// readers take it: anything else is not a date.
bool _bCompactDigits(const wchar_t* psz, bool bBlankAfterDate) {
    for (int i = 0; psz[i] != 0; i++)
        if (!_bDigit(psz[i]) && !(bBlankAfterDate && i == 8 && psz[i] == L' ')) return false;
    return true;
}

// The number of the nCount digits at psz[nAt], or -1 when the text ends before them.
int _nField(const wchar_t* psz, size_t nLength, size_t nAt, size_t nCount) {
    if (nAt + nCount > nLength) return -1;
    int n = 0;
    for (size_t i = nAt; i < nAt + nCount; i++) n = n * 10 + (psz[i] - L'0');
    return n;
}

// Whether the fields a compact text of digits holds name a real date or time: a date
// "AAAAMMJJ" (the month and day may be left out, or 00, as a partial value for a search has them),
// a time "HHMMSSmmm" (its last fields may be left out), or both one after the other. A reader that
// takes the fields apart whatever they hold would write month 13 or 25 o'clock for the server to
// refuse; these are refused here, whatever form the host wrote them in.
bool _bCompactFieldsValid(const wchar_t* psz, bool bDate, bool bTime) {
    const size_t nLength = wcslen(psz);
    size_t nAt = 0;
    if (bDate) {
        const int nYear = _nField(psz, nLength, 0, 4);
        const int nMonth = _nField(psz, nLength, 4, 2);
        const int nDay = _nField(psz, nLength, 6, 2);
        if (nMonth > 12) return false;
        const int nDaysMax = nMonth >= 1 ? CXTime::nGetDayInMonth(nYear > 0 ? nYear : 2000, nMonth) : 31;
        if (nDay > nDaysMax) return false;
        nAt = 8;
        if (nLength > nAt && psz[nAt] == L' ') nAt++;
        if (!bTime && nLength > 8) return false;
    }
    if (bTime) {
        const int nHour = _nField(psz, nLength, nAt, 2);
        const int nMinute = _nField(psz, nLength, nAt + 2, 2);
        const int nSecond = _nField(psz, nLength, nAt + 4, 2);
        if (nMinute > 59 || nSecond > 59 || nLength > nAt + 9) return false;
        // The end of the day is 24:00:00, which the server takes for a time; no later hour.
        if (nHour > 24) return false;
        if (nHour == 24)
            for (size_t i = nAt + 2; i < nLength; i++)
                if (psz[i] != L'0') return false;
    }
    return true;
}

// The value's text through the host's conversion: 0 and the text, or the conversion's failure
// (a value converted to a NULL or to another type has no text: VQERR_TYPE).
int _nTextOf(const CAny* pclValue, CXYString<wchar_t>* pclOut) {
    CAny clCopy(*pclValue);
    int nResult = clCopy.__nCastTo(VQTYPE_DSTRW, nullptr, 1);
    if (nResult > VQERR_DERNIER_SUCCES_HOTE) return nResult;
    if (clCopy.nGetTypeCode() != VQTYPE_DSTRW || clCopy.bIsNull()) return VQERR_TYPE;
    clCopy.pclGetValeur()->nFillBuffer(pclOut);
    return VQERR_OK;
}

// Whether the number's text is a zero with a minus sign ("-0", "-0.0", "-0E+00").
bool _bNegativeZero(const wchar_t* psz) {
    if (psz == nullptr || psz[0] != L'-') return false;
    const double d = wcstod(psz, nullptr);
    return d == 0 && std::signbit(d);
}

// A time cast from a text shorter than this is padded with '0' on the right: hours and minutes.
constexpr size_t TIME_TEXT_MIN = 4;

// Sites of the cast's failures.
constexpr int SITE_CAST_TIME = 14;
constexpr int SITE_CAST_DATE = 15;
constexpr int SITE_CAST_OTHER = 16;

}  // namespace

// ---------------------------------------------------------------------------------- helpers

int CNAConnectionDescription::bBackslashEscapesInLiterals() {
    CTString clValue;
    if (bGetServerParameter(L"standard_conforming_strings", &clValue)) {
        if (clValue.bEstEgalI(L"off")) return 1;
        if (clValue.bEstEgalI(L"on")) return 0;
    }
    return m_nServerMajor < 9 ? 1 : 0;
}

int CNAConnectionDescription::bCopyString(CNAError*, CXYString<wchar_t>* pclOut, const CAny* pclValue) {
    CXYString<wchar_t> clText;
    if (pclValue != nullptr && _nTextOf(pclValue, &clText) == VQERR_OK) *pclOut = clText;
    return 1;
}

// Every writer ends here: a builder that lost a piece of the text (memory) must not be sent.
static int _bLiteralWritten(CNAError* pclError, CNAConnectionDescription* pclCnx, CTStringConcatAW* pclOut) {
    if (!pclOut->bIsInError()) return 1;
    if (pclError != nullptr) pclError->SetErrorNoMemory(pclCnx);
    return 0;
}

int CNAConnectionDescription::_bQuoteText(CNAError* pclError, CTStringConcatAW* pclOut, const wchar_t* pszText,
                                          unsigned long n, const wchar_t* pszOpening) {
    const int bBackslash = bBackslashEscapesInLiterals();
    pclOut->Vide();
    // A server that reads backslashes as escapes warns of every plain literal that holds one (on
    // the host's standard error, through the client library); the escape form says it is meant.
    if (bBackslash && n != 0 && wcscmp(pszOpening, L"'") == 0 && wmemchr(pszText, L'\\', n) != nullptr)
        pszOpening = L"E'";
    pclOut->AddStrCte(pszOpening, -1);
    // Runs of plain characters go in one piece; each quote is doubled, each backslash too when the
    // server reads it as an escape.
    unsigned long nRun = 0;
    for (unsigned long i = 0; i < n; i++) {
        const wchar_t c = pszText[i];
        if (c != L'\'' && !(bBackslash && c == L'\\')) continue;
        pclOut->Add(pszText + nRun, static_cast<long>(i + 1 - nRun));
        pclOut->Add(&c, 1);
        nRun = i + 1;
    }
    pclOut->Add(pszText + nRun, static_cast<long>(n - nRun));
    pclOut->AddStrCte(L"'", 1);
    return _bLiteralWritten(pclError, this, pclOut);
}

// ---------------------------------------------------------------------------------- texts and booleans

int CNAConnectionDescription::_bEscapeString(CNAError* pclError, CTStringConcatAW* pclOut, unsigned short nType,
                                             unsigned char* pbyData, unsigned long nSize) {
    if (nSize == 0 || pbyData == nullptr) {
        pclOut->SetStrCte(L"''", 2);
        return _bLiteralWritten(pclError, this, pclOut);
    }
    if (_bWideTextType(nType)) {
        const wchar_t* psz = reinterpret_cast<const wchar_t*>(pbyData);
        unsigned long n = nSize / sizeof(wchar_t);
        while (n > 0 && psz[n - 1] == 0) n--;
        const unsigned nKind = m_eDataSource;
        return _bQuoteText(pclError, pclOut, psz, n, nKind == KIND_1 || nKind == KIND_2 ? L"N'" : L"'");
    }
    // 8-bit text up to its terminator, in the host language's code page; escaped as characters,
    // so that no byte of a multi-byte character is taken for a quote or a backslash.
    const char* psz = reinterpret_cast<const char*>(pbyData);
    unsigned long n = 0;
    while (n < nSize && psz[n] != 0) n++;
    CXYStringConcat<wchar_t> clWide(n + 1);
    clWide.AddAnsi(psz, static_cast<long>(n), m_nCodePage);
    if (clWide.bIsInError()) {
        if (pclError != nullptr) pclError->SetErrorNoMemory(this);
        return 0;
    }
    return _bQuoteText(pclError, pclOut, clWide.pszGet(), clWide.nGetLongueur(), L"'");
}

int CNAConnectionDescription::_bBoolToString(CNAError* pclError, CTStringConcatAW* pclOut, int bValue) {
    pclOut->SetStrCte(bValue ? L"1" : L"0", 1);
    return _bLiteralWritten(pclError, this, pclOut);
}

// ---------------------------------------------------------------------------------- dates and times

int CNAConnectionDescription::_bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const wchar_t* pszLiteral,
                                             int bEscape) {
    pclOut->Vide();
    if (bEscape) pclOut->AddStrCte(L"{d ", 3);
    pclOut->AddStrCte(pszLiteral, -1);
    if (bEscape) pclOut->AddStrCte(L"}", 1);
    return _bLiteralWritten(pclError, this, pclOut);
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                 const wchar_t* pszLiteral, int bEscape) {
    pclOut->Vide();
    if (bEscape) pclOut->AddStrCte(L"{ts ", 4);
    pclOut->AddStrCte(pszLiteral, -1);
    if (bEscape) pclOut->AddStrCte(L"}", 1);
    return _bLiteralWritten(pclError, this, pclOut);
}

int CNAConnectionDescription::_bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const CXTime& clTime,
                                             int bEscape) {
    CTString clLiteral;
    clLiteral.printf(L"'%04d-%02d-%02d'", clTime.nGetYear(), clTime.nGetMonth(), clTime.nGetDay());
    return _bDateToString(pclError, pclOut, clLiteral.pszGet(), bEscape);
}

int CNAConnectionDescription::_bDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, const CXTime& clTime,
                                                 int bEscape) {
    CTString clLiteral;
    clLiteral.printf(L"'%04d-%02d-%02d %02d:%02d:%02d.%03d'", clTime.nGetYear(), clTime.nGetMonth(), clTime.nGetDay(),
                     clTime.nGetHour(), clTime.nGetMinute(), clTime.nGetSecond(),
                     static_cast<int>(clTime.nGetMilliseconds()));
    return _bDateTimeToString(pclError, pclOut, clLiteral.pszGet(), bEscape);
}

int CNAConnectionDescription::_bTimeToString(CNAError* pclError, CTStringConcatAW* pclOut, const CXTime& clTime,
                                             int bEscape) {
    CTString clLiteral;
    const unsigned nKind = m_eDataSource;
    if (nKind == KIND_7 || nKind == KIND_8 || nKind == KIND_11)
        clLiteral.printf(L"'%02d:%02d:%02d'", clTime.nGetHour(), clTime.nGetMinute(), clTime.nGetSecond());
    else
        clLiteral.printf(L"'%02d:%02d:%02d.%03d'", clTime.nGetHour(), clTime.nGetMinute(), clTime.nGetSecond(),
                         static_cast<int>(clTime.nGetMilliseconds()));
    pclOut->Vide();
    if (bEscape) pclOut->AddStrCte(L"{t ", 3);
    pclOut->Add(clLiteral);
    if (bEscape) pclOut->AddStrCte(L"}", 1);
    return _bLiteralWritten(pclError, this, pclOut);
}

void CNAConnectionDescription::_AddErrorDateUnreadable(CNAError* pclError, int nSite, const wchar_t* pszText) {
    if (pclError == nullptr) return;
    if (m_pszLiteralItem != nullptr && *m_pszLiteralItem != 0)
        pclError->AddErrorWithText(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, nSite, this,
                                   USER_ERROR_DATE_UNREADABLE, MESSAGE_DATE_OF_ITEM_UNREADABLE, pszText,
                                   m_pszLiteralItem);
    else
        pclError->AddErrorWithText(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, nSite, this,
                                   USER_ERROR_DATE_UNREADABLE, MESSAGE_DATE_UNREADABLE, pszText);
}

int CNAConnectionDescription::_bDateToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                             eNA_ITEMTYPE eItemType) {
    const unsigned nKind = m_eDataSource;
    if (nKind == KIND_7 || nKind == KIND_8) {
        _bDateToStringWorker(pclError, pclOut, pclValue, eItemType, 1);
        return 1;
    }
    return _bDateToStringWorker(pclError, pclOut, pclValue, eItemType, 0);
}

int CNAConnectionDescription::_bDateToStringWorker(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                                   eNA_ITEMTYPE eItemType, int bEscape) {
    const unsigned short nType = pclValue->nGetTypeCode();
    // The compact text: AAAAMMJJ, HHMMSSmmm or both.
    CTString clText;
    if (!_bCompactDateText(pclValue, &clText)) {
        pclOut->Vide();
        return _bLiteralWritten(pclError, this, pclOut);
    }
    if (clText.nTaille() == 0) {
        pclOut->SetStrCte(L"NULL", 4);
        return _bLiteralWritten(pclError, this, pclOut);
    }
    if (nType == VQTYPE_DATEW || nType == VQTYPE_DATEA)
        return _bCompactDateToString(pclError, pclOut, clText.pszGet(), bEscape);
    if (nType == VQTYPE_TIMEW || nType == VQTYPE_TIMEA)
        return _bCompactTimeToString(pclError, pclOut, clText.pszGet(), bEscape);
    return _bCompactDateTimeToString(pclError, pclOut, clText.pszGet(), eItemType, bEscape);
}

int CNAConnectionDescription::_bCompactDateText(const CAny* pclValue, CTString* pclText) {
    switch (pclValue->nGetTypeCode()) {
        case VQTYPE_DATEW:
        case VQTYPE_TIMEW: {
            const wchar_t* psz = nullptr;
            pclValue->pclGetValeur()->nGetPCWSTR(&psz);
            pclText->Set(psz);
            return 1;
        }
        case VQTYPE_DATEA:
        case VQTYPE_TIMEA: {
            const char* psz = nullptr;
            pclValue->pclGetValeur()->nGetPCASTR(&psz);
            pclText->SetANSI(psz, 1252);
            return 1;
        }
        case VQTYPE_DATETIME: {
            CDateTime clDateTime;
            memcpy(&clDateTime, pclValue->pbyGetValeur(), sizeof(clDateTime));
            clDateTime.VersChaine(pclText);
            return 1;
        }
        default:
            return 0;
    }
}

int CNAConnectionDescription::_bCompactDateToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                    const wchar_t* pszText, int bEscape) {
    const unsigned nKind = m_eDataSource;
    if (nKind == KIND_5 && wcsncmp(pszText, L"00000000", 8) == 0)
        return _bDateToString(pclError, pclOut, L"'0000-00-00'", bEscape);
    CXTime clTime;
    // Only digits make a date: a text the reader would take apart field by field whatever it
    // holds is refused rather than written as another day.
    if (!_bCompactDigits(pszText, false) || !_bCompactFieldsValid(pszText, true, false) ||
        !clTime.bSetVQDateTimeMin(pszText, -1)) {
        _AddErrorDateUnreadable(pclError, SITE_DATE_UNREADABLE, pszText);
        return 0;
    }
    if (nKind == KIND_11) {
        CTString clLiteral;
        clLiteral.printf(L"MDY(%02d,%02d,%04d)", clTime.nGetMonth(), clTime.nGetDay(), clTime.nGetYear());
        pclOut->SetStrCte(clLiteral.pszGet(), clLiteral.nTaille());
        return _bLiteralWritten(pclError, this, pclOut);
    }
    return _bDateToString(pclError, pclOut, clTime, bEscape);
}

int CNAConnectionDescription::_bCompactTimeToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                    const wchar_t* pszText, int bEscape) {
    CXTime clTime;
    if (!_bCompactDigits(pszText, false) || !_bCompactFieldsValid(pszText, false, true) ||
        !clTime.bSetVQTimeMin(pszText, -1)) {
        _AddErrorDateUnreadable(pclError, SITE_TIME_UNREADABLE, pszText);
        return 0;
    }
    if (static_cast<unsigned>(m_eDataSource) == KIND_11) {
        CTString clLiteral;
        clLiteral.printf(L"DATETIME(%02d:%02d) HOUR TO MINUTE", clTime.nGetHour(), clTime.nGetMinute());
        pclOut->SetStrCte(clLiteral.pszGet(), clLiteral.nTaille());
        return _bLiteralWritten(pclError, this, pclOut);
    }
    return _bTimeToString(pclError, pclOut, clTime, bEscape);
}

int CNAConnectionDescription::_bCompactDateTimeToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                        const wchar_t* pszText, eNA_ITEMTYPE eItemType, int bEscape) {
    const unsigned nKind = m_eDataSource;
    CXTime clTime;
    if (!_bCompactDigits(pszText, true) || !_bCompactFieldsValid(pszText, true, true) ||
        !clTime.bSetVQDateTimeMin(pszText, -1)) {
        _AddErrorDateUnreadable(pclError, SITE_DATETIME_UNREADABLE, pszText);
        return 0;
    }
    if (eItemType == NA_IT_HEURE) return _bTimeToString(pclError, pclOut, clTime, bEscape);
    if (nKind == KIND_5 && wcsncmp(pszText, L"00000000", 8) == 0) {
        CTString clLiteral;
        clLiteral.printf(L"'00000-00-00 %02d:%02d:%02d.%03d'", clTime.nGetHour(), clTime.nGetMinute(),
                         clTime.nGetSecond(), static_cast<int>(clTime.nGetMilliseconds()));
        return _bDateTimeToString(pclError, pclOut, clLiteral.pszGet(), bEscape);
    }
    if (nKind == KIND_11) {
        CTString clLiteral;
        clLiteral.printf(L"DATETIME(%04d-%02d-%02d %02d:%02d:%02d.%03d) YEAR TO FRACTION", clTime.nGetYear(),
                         clTime.nGetMonth(), clTime.nGetDay(), clTime.nGetHour(), clTime.nGetMinute(),
                         clTime.nGetSecond(), static_cast<int>(clTime.nGetMilliseconds()));
        pclOut->SetStrCte(clLiteral.pszGet(), clLiteral.nTaille());
        return _bLiteralWritten(pclError, this, pclOut);
    }
    if (nKind == KIND_2 && clTime.nGetYear() == 0) {
        CTString clLiteral;
        clLiteral.printf(L"'1900-%02d-%02d %02d:%02d:%02d.%03d'", clTime.nGetMonth(), clTime.nGetDay(),
                         clTime.nGetHour(), clTime.nGetMinute(), clTime.nGetSecond(),
                         static_cast<int>(clTime.nGetMilliseconds()));
        return _bDateTimeToString(pclError, pclOut, clLiteral.pszGet(), bEscape);
    }
    return _bDateTimeToString(pclError, pclOut, clTime, bEscape);
}

// ---------------------------------------------------------------------------------- values

int CNAConnectionDescription::bConvertValueToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                                    eNA_ITEMTYPE eItemType, eNA_ITEMTYPE eSourceType) {
    if (pclValue == nullptr || pclValue->bIsNull()) {
        pclOut->SetStrCte(L"NULL", 4);
        return _bLiteralWritten(pclError, this, pclOut);
    }

    // Binary values of a dialect that writes them as digits between a prefix and a suffix.
    if (pclValue->nGetTypeCode() == VQTYPE_BIN &&
        (eItemType == NA_IT_EMPTY || ConverteItemToVQType(eItemType, -1) == VQTYPE_BIN) &&
        m_csBinaryPrefix.nTaille() != 0)
        return _bPrefixedBinaryToString(pclError, pclOut, pclValue);

    // The value in the item's own type when it can be had; else as it is (the cast reported why).
    CAny clCast;
    const CAny* pclUsed = pclValue;
    if (eItemType != NA_IT_EMPTY) {
        clCast = *pclValue;
        if (bCastCAnyIntoDBType(pclError, &clCast, eItemType, eSourceType, 1)) pclUsed = &clCast;
    }
    const unsigned short nType = pclUsed->nGetTypeCode();

    switch (nType) {
        case VQTYPE_VIDE:
            pclOut->SetStrCte(L"NULL", 4);
            return _bLiteralWritten(pclError, this, pclOut);

        case VQTYPE_BOOL: {
            // The stored word, whatever flags the type word carries.
            int32_t nValue;
            memcpy(&nValue, pclUsed->pbyGetValeur(), sizeof(nValue));
            return _bBoolToString(pclError, pclOut, nValue);
        }

        case VQTYPE_DATEW:
        case VQTYPE_TIMEW:
        case VQTYPE_DATETIME:
        case VQTYPE_DATEA:
        case VQTYPE_TIMEA:
            return _bDateToString(pclError, pclOut, pclUsed, eItemType);

        case VQTYPE_DSTRW:
        case VQTYPE_CARA:
        case VQTYPE_PSTRA:
        case VQTYPE_DSTRA:
        case 20:
        case 21:
        case 22:
        case 23:
        case VQTYPE_BIN:
        case VQTYPE_BUFFER:
        case VQTYPE_MEMOIMG:
        case VQTYPE_CARW:
        case VQTYPE_PSTRW:
        case 134: {
            int bResult = 0;
            if (_bStoredBytesToString(pclError, pclOut, pclUsed, &bResult)) return bResult;
            break;  // its text through the host, below
        }

        default:
            break;
    }
    return _bHostTextToString(pclError, pclOut, pclUsed);
}

int CNAConnectionDescription::_bPrefixedBinaryToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                       const CAny* pclValue) {
    void* pData = nullptr;
    unsigned long nSize = 0;
    pclValue->pclGetValeur()->nGetDataAdr(&pData);
    pclValue->pclGetValeur()->nGetUtilDataSize(&nSize);
    if (pData == nullptr) nSize = 0;
    if (nSize == 0 && static_cast<unsigned>(m_eDataSource) == KIND_4) {
        pclOut->SetStrCte(L"''", 2);
        return _bLiteralWritten(pclError, this, pclOut);
    }
    pclOut->Vide();
    pclOut->Add(m_csBinaryPrefix);
    if (!s_bBinaryToStringHexa(pclError, static_cast<const unsigned char*>(pData), nSize, pclOut)) return 0;
    pclOut->Add(m_csBinarySuffix);
    return _bLiteralWritten(pclError, this, pclOut);
}

int CNAConnectionDescription::_bStoredBytesToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue,
                                                    int* pbResult) {
    const unsigned short nType = pclValue->nGetTypeCode();
    void* pData = nullptr;
    unsigned long nSize = 0;
    pclValue->pclGetValeur()->nGetDataAdr(&pData);
    pclValue->pclGetValeur()->nGetUtilDataSize(&nSize);
    if (pData == nullptr) {
        if (_bTextTypeWithoutClass(nType)) return 0;
        if (nType != VQTYPE_BIN && nType != VQTYPE_BUFFER && nType != VQTYPE_MEMOIMG) {
            pclOut->SetStrCte(L"NULL", 4);
            *pbResult = _bLiteralWritten(pclError, this, pclOut);
            return 1;
        }
        // A byte string that holds no bytes is empty, not NULL.
        static unsigned char s_byNone = 0;
        pData = &s_byNone;
        nSize = 0;
    }
    if (nType == VQTYPE_CARA && *static_cast<const unsigned char*>(pData) == 0) nSize = 0;
    if (nType == VQTYPE_CARW && *static_cast<const wchar_t*>(pData) == 0) nSize = 0;
    *pbResult = _bEscapeString(pclError, pclOut, nType, static_cast<unsigned char*>(pData), nSize);
    return 1;
}

int CNAConnectionDescription::_bHostTextToString(CNAError* pclError, CTStringConcatAW* pclOut, const CAny* pclValue) {
    const unsigned short nType = pclValue->nGetTypeCode();
    // Numbers and every other value: their text through the host.
    CXYString<wchar_t> clText;
    int nResult = _nTextOf(pclValue, &clText);
    if (nResult != VQERR_OK) {
        if (pclError != nullptr)
            pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, SITE_VALUE_WITHOUT_TEXT, this,
                               USER_ERROR_VALUE_NOT_VALID);
        return 0;
    }
    CTString clNumber(clText.pszGet());
    switch (nType) {
        case VQTYPE_CY:
        case VQTYPE_R4:
        case VQTYPE_R8:
        case VQTYPE_DECIMAL:
            // The host writes the decimal separator of its language; SQL wants a point.
            clNumber.Remplace(L',', L'.');
            if (!_bNumberText(clNumber.pszGet())) break;
            pclOut->Vide();
            if ((nType == VQTYPE_R4 || nType == VQTYPE_R8) && _bNegativeZero(clNumber.pszGet())) {
                // The server reads -0 as the integer 0, which has no sign: only a float's text keeps it.
                if (nType == VQTYPE_R4)
                    pclOut->AddStrCte(L"CAST('-0' AS REAL)", 18);
                else
                    pclOut->AddStrCte(L"CAST('-0' AS DOUBLE PRECISION)", 30);
                return _bLiteralWritten(pclError, this, pclOut);
            }
            if (nType == VQTYPE_R4) pclOut->AddStrCte(L"CAST(", 5);
            pclOut->Add(clNumber);
            if (nType == VQTYPE_R4) pclOut->AddStrCte(L" AS REAL)", 9);
            return _bLiteralWritten(pclError, this, pclOut);
        case VQTYPE_UI1:
        case VQTYPE_UI2:
        case VQTYPE_UI4:
        case VQTYPE_UI8:
        case VQTYPE_I1:
        case VQTYPE_I2:
        case VQTYPE_I4:
        case VQTYPE_I8:
        case VQTYPE_UIX:
        case VQTYPE_I8_BIS:
        case VQTYPE_DUREE:
            if (!_bNumberText(clNumber.pszGet())) break;
            pclOut->SetStrCte(clNumber.pszGet(), clNumber.nTaille());
            return _bLiteralWritten(pclError, this, pclOut);
        default:
            break;
    }
    // Anything that is not a plain number goes in quotes, as text.
    return _bQuoteText(pclError, pclOut, clText.pszGet(), static_cast<unsigned long>(clText.nGetLongueur()), L"'");
}

namespace {

// The bytes of the value of an integer type (the types bConvertValueToString writes as the host's
// text of a plain number); 0 for the other types.
int _nIntegerBytes(unsigned short nType) {
    switch (nType) {
        case VQTYPE_UI1:
        case VQTYPE_I1:
            return 1;
        case VQTYPE_UI2:
        case VQTYPE_I2:
            return 2;
        case VQTYPE_UI4:
        case VQTYPE_I4:
            return 4;
        case VQTYPE_UI8:
        case VQTYPE_I8:
        case VQTYPE_UIX:
        case VQTYPE_I8_BIS:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

int CNAConnectionDescription::nIntegerLiteral(const CAny* pclValue, eNA_ITEMTYPE eItemType, stIntegerText* pclLast,
                                              char* pszOut, int nMax) {
    if (pclValue == nullptr || pclValue->bIsNull()) return 0;
    const unsigned short nType = pclValue->nGetTypeCode();
    const int nBytes = _nIntegerBytes(nType);
    if (nBytes == 0) return 0;
    // The cast to the item's type changes nothing only when the item is held in the same type.
    if (eItemType != NA_IT_EMPTY) {
        const unsigned short nTarget = ConverteItemToVQType(eItemType, -1);
        if (nTarget != nType && nTarget != VQTYPE_VIDE) return 0;
    }
    const unsigned char* pby = pclValue->pbyGetValeur();
    if (pclLast == nullptr || pclLast->n == 0 || pclLast->nType != nType || memcmp(pclLast->aby, pby, nBytes) != 0) {
        // The host's text, as bConvertValueToString asks for it.
        CAny clCopy(*pclValue);
        if (clCopy.__nCastTo(VQTYPE_DSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE ||
            clCopy.nGetTypeCode() != VQTYPE_DSTRW || clCopy.bIsNull())
            return 0;
        const wchar_t* psz = nullptr;
        if (clCopy.pclGetValeur()->nGetPCWSTR(&psz) != VQERR_OK || psz == nullptr) return 0;
        // An integer as it stands: what _bNumberText takes without a sign "+", a point or an
        // exponent, all of them ASCII.
        char sz[sizeof(pclLast->sz)];
        int n = 0;
        if (psz[0] == L'-') sz[n++] = '-';
        while (_bDigit(psz[n]) && n < static_cast<int>(sizeof(sz))) {
            sz[n] = static_cast<char>(psz[n]);
            n++;
        }
        if (psz[n] != 0 || n == 0 || sz[n - 1] == '-') return 0;
        if (pclLast == nullptr) {
            if (n > nMax) return 0;
            memcpy(pszOut, sz, n);
            return n;
        }
        pclLast->nType = nType;
        memcpy(pclLast->aby, pby, nBytes);
        memcpy(pclLast->sz, sz, n);
        pclLast->n = n;
    }
    if (pclLast->n > nMax) return 0;
    memcpy(pszOut, pclLast->sz, pclLast->n);
    return pclLast->n;
}

bool CNAConnectionDescription::bIntegerValue(const CAny* pclValue, eNA_ITEMTYPE eItemType, int64_t* pllValue) const {
    if (pclValue == nullptr || pclValue->bIsNull()) return false;
    const unsigned short nType = pclValue->nGetTypeCode();
    if (eItemType != NA_IT_EMPTY) {
        const unsigned short nTarget = ConverteItemToVQType(eItemType, -1);
        if (nTarget != nType && nTarget != VQTYPE_VIDE) return false;
    }
    const unsigned char* pby = pclValue->pbyGetValeur();
    if (pby == nullptr) return false;
    auto llRead = [pby](auto n) {
        memcpy(&n, pby, sizeof(n));
        return static_cast<int64_t>(n);
    };
    switch (nType) {
        case VQTYPE_I1:
            *pllValue = llRead(int8_t{});
            return true;
        case VQTYPE_UI1:
            *pllValue = llRead(uint8_t{});
            return true;
        case VQTYPE_I2:
            *pllValue = llRead(int16_t{});
            return true;
        case VQTYPE_UI2:
            *pllValue = llRead(uint16_t{});
            return true;
        case VQTYPE_I4:
            *pllValue = llRead(int32_t{});
            return true;
        case VQTYPE_UI4:
            *pllValue = llRead(uint32_t{});
            return true;
        case VQTYPE_I8:
            *pllValue = llRead(int64_t{});
            return true;
        case VQTYPE_UI8: {
            uint64_t n = 0;
            memcpy(&n, pby, sizeof(n));
            if (n > static_cast<uint64_t>(INT64_MAX)) return false;
            *pllValue = static_cast<int64_t>(n);
            return true;
        }
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------- casts

int CNAConnectionDescription::bCastCAnyIntoDBType(CNAError* pclError, CAny* pclValue, eNA_ITEMTYPE eItemType,
                                                  eNA_ITEMTYPE eSourceType, int bConvertAll) {
    const unsigned short nTarget = ConverteItemToVQType(eItemType != NA_IT_EMPTY ? eItemType : eSourceType, -1);
    const unsigned short nCurrent = pclValue->nGetTypeCode();
    // An item type without a language type asks for nothing.
    if (nCurrent == nTarget || nTarget == VQTYPE_VIDE) return 1;
    if ((nTarget == VQTYPE_DSTRA && nCurrent == VQTYPE_PSTRA) || (nTarget == VQTYPE_DSTRW && nCurrent == VQTYPE_PSTRW))
        return 1;

    auto bFailed = [&](int nResult, unsigned short nTo, int nSite) {
        if (nResult <= VQERR_DERNIER_SUCCES_HOTE) return false;
        if (pclError != nullptr)
            pclError->SetAnyError(nResult, nCurrent, nTo, CNAError::FILE_CONNECTION, nSite, this, nullptr, nullptr);
        return true;
    };

    if (nTarget == VQTYPE_DATEA || nTarget == VQTYPE_TIMEA || nTarget == VQTYPE_DATETIME) {
        if (nCurrent == VQTYPE_DATETIME) return 1;
        if (nCurrent == VQTYPE_TIMEA || nCurrent == VQTYPE_TIMEW) {
            if (nTarget != VQTYPE_DATEA) return 1;
            // A time has no date: the item gets the empty date.
            pclValue->__SetType(VQTYPE_DATEA, 0);
            return 1;
        }
        const bool bTime = eSourceType == NA_IT_HEURE;
        const unsigned short nTo = bTime ? static_cast<unsigned short>(VQTYPE_TIMEA) : nTarget;
        const int nSite = bTime ? SITE_CAST_TIME : SITE_CAST_DATE;
        if (bFailed(pclValue->__nCastTo(VQTYPE_PSTRA, nullptr, 1), nTo, nSite)) return 0;
        if (bTime) {
            const char* psz = nullptr;
            pclValue->pclGetValeur()->nGetPCASTR(&psz);
            size_t n = psz != nullptr ? strlen(psz) : 0;
            if (n < TIME_TEXT_MIN) {
                char sz[TIME_TEXT_MIN + 1] = "0000";
                if (n > 0) memcpy(sz, psz, n);
                pclValue->pclGetValeur()->SetValue(sz);
                pclValue->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
            }
        }
        return bFailed(pclValue->__nCastTo(nTo, nullptr, 1), nTo, nSite) ? 0 : 1;
    }

    if (nCurrent == VQTYPE_BIN || nCurrent == VQTYPE_BUFFER || nCurrent == VQTYPE_MEMOIMG) return 1;
    if (!bConvertAll) {
        // Numbers stay as they are where the item's type could lose range or precision.
        switch (nCurrent) {
            case VQTYPE_I2:
                if (nTarget == VQTYPE_I1) return 1;
                break;
            case VQTYPE_I4:
                if (nTarget == VQTYPE_I1 || nTarget == VQTYPE_I2 || nTarget == VQTYPE_R4) return 1;
                break;
            case VQTYPE_I8: {
                if (nTarget == VQTYPE_I1 || nTarget == VQTYPE_I2 || nTarget == VQTYPE_R4 || nTarget == VQTYPE_R8)
                    return 1;
                if (nTarget == VQTYPE_I4) {
                    int64_t nValue;
                    memcpy(&nValue, pclValue->pbyGetValeur(), sizeof(nValue));
                    if (nValue < -2147483647LL || nValue > 2147483646LL) return 1;
                }
                break;
            }
            case VQTYPE_R4:
                if (nTarget == VQTYPE_I1 || nTarget == VQTYPE_I2 || nTarget == VQTYPE_I4 || nTarget == VQTYPE_I8)
                    return 1;
                break;
            case VQTYPE_R8:
                if (nTarget == VQTYPE_I1 || nTarget == VQTYPE_I2 || nTarget == VQTYPE_I4 || nTarget == VQTYPE_I8 ||
                    nTarget == VQTYPE_R4)
                    return 1;
                break;
            default:
                break;
        }
    }
    return bFailed(pclValue->__nCastTo(nTarget, nullptr, 1), nTarget, SITE_CAST_OTHER) ? 0 : 1;
}

// ---------------------------------------------------------------------------------- expressions and defaults

int CNAConnectionDescription::bConvertExpressionToString(CNAError* pclError, CTStringConcatAW* pclOut,
                                                         const wchar_t* pszExpression, INAItemDescription* piItem,
                                                         INAItemDescription*) {
    // The mask of TO_CHAR and, for a time that keeps only part of its digits, how many it keeps.
    const wchar_t* pszMask = nullptr;
    long nKeep = 0;
    if (static_cast<unsigned>(m_eDataSource) == DATASOURCE_POSTGRESQL && piItem != nullptr) {
        switch (piItem->eNAGetItemType()) {
            case NA_IT_DATE8:
                pszMask = L"'YYYYMMDD'";
                break;
            case NA_IT_DATETIME:
                pszMask = L"'YYYYMMDDHH24MISSMS'";
                break;
            case NA_IT_HEURE:
                // The host's time text has nine digits; an item of subtype n keeps n - 1 of them.
                switch (piItem->nGetIntegerPart() + piItem->nGetDecimalPart()) {
                    case 5:
                        pszMask = L"'HH24MI'";
                        break;
                    case 6:
                        pszMask = L"'HH24MISS'";
                        nKeep = 5;
                        break;
                    case 7:
                        pszMask = L"'HH24MISS'";
                        break;
                    case 8:
                        pszMask = L"'HH24MISSMS'";
                        nKeep = 7;
                        break;
                    case 9:
                        pszMask = L"'HH24MISSMS'";
                        nKeep = 8;
                        break;
                    case 10:
                        pszMask = L"'HH24MISSMS'";
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    pclOut->Vide();
    if (pszMask == nullptr) {
        pclOut->AddStrCte(pszExpression != nullptr ? pszExpression : L"", -1);
        _bLiteralWritten(pclError, this, pclOut);
        return 0;
    }
    if (nKeep != 0) pclOut->AddStrCte(L"SUBSTR(", 7);
    pclOut->AddStrCte(L"TO_CHAR(", 8);
    pclOut->AddStrCte(pszExpression != nullptr ? pszExpression : L"", -1);
    pclOut->AddStrCte(L",", 1);
    pclOut->AddStrCte(pszMask, -1);
    pclOut->AddStrCte(L")", 1);
    if (nKeep != 0) {
        pclOut->AddStrCte(L", 1, ", 5);
        pclOut->AddNumber(nKeep, -1);
        pclOut->AddStrCte(L")", 1);
    }
    return _bLiteralWritten(pclError, this, pclOut);
}

int CNAConnectionDescription::bConvertStringToDefaultValue(CAny* pclOut, const wchar_t* pszText,
                                                           CNAItemDescription* pclItem, CNAError* pclError) {
    const unsigned short nType = pclItem->eGetItemVQType();
    pclOut->__SetType(nType, 0);
    if (pszText == nullptr || (*pszText == 0 && static_cast<unsigned>(m_eDataSource) == KIND_1) ||
        CTString(L"NULL").bEstEgalI(pszText)) {
        pclOut->SetNull(1);
        return 1;
    }
    if (*pszText == 0) return 1;

    // No driver object, no factory: nothing can be made (the factory reports its own failures).
    if (CNADriver::s_pclDriver == nullptr) {
        if (pclError != nullptr) pclError->SetErrorNoMemory(this);
        return 0;
    }
    CNAConvertVariant* pclConverter = CNADriver::s_pclDriver->pclAllocVariant(pclError, this);
    if (pclConverter == nullptr) return 0;
    pclConverter->AddRef();
    pclConverter->InitTypeVariantAny(nType, 0);
    pclConverter->SetItemDesc(pclItem, pclItem);

    // A quoted text is read as the server wrote it in its literal: quotes doubled, backslashes
    // doubled only where the server reads them as escapes.
    CTString clText(pszText);
    const long nLength = clText.nTaille();
    // The escape form E'...' reads its backslashes as escapes whatever the server's setting.
    const bool bEscapeForm = nLength >= 3 && (pszText[0] == L'E' || pszText[0] == L'e') && pszText[1] == L'\'' &&
                             pszText[nLength - 1] == L'\'';
    if (bEscapeForm || (nLength >= 2 && pszText[0] == L'\'' && pszText[nLength - 1] == L'\'')) {
        const long nOpening = bEscapeForm ? 2 : 1;
        clText = clText.clMilieu(nOpening, nLength - nOpening - 1);
        if (clText.nTaille() != 0) {
            wchar_t* psz = const_cast<wchar_t*>(clText.pszGet());
            if (bEscapeForm || bBackslashEscapesInLiterals())
                PurgeEscapeBackSlash(psz);
            else
                PurgeQuote(psz, 0);
        }
    }
    const wchar_t* psz = clText.pszGet() != nullptr ? clText.pszGet() : L"";
    int bResult = pclConverter->bSetValueFromDB(psz, static_cast<unsigned long>(wcslen(psz)));
    if (bResult) bResult = pclConverter->bGetValue(pclOut);
    pclConverter->nRelease();
    return bResult;
}
