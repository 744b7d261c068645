// Value converter, the host's side: values set from variants, bytes, texts, date-times and plain
// values in the form the item's type expects, the change of language type, and the date-time
// written as text.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/TString.h"
#include "core/UnicodeToolkit.h"
#include "core/VQBIN.h"
#include "core/XErrorModule.h"
#include "core/XYString.h"
#include "core/platformwin/WinCodePage.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAConvertVariantTypes.h"
#include "native/model/NAInterfaces.h"
#include "platform/XTime.h"
#include "variant/Any_VQDECIMAL.h"
#include "variant/DateTime.h"
#include "variant/Money.h"
#include "variant/VQCalc.h"

namespace {

// This unit's file id in the debug line of its errors.
constexpr int FILE_ID_CONVERTER = 12;

}  // namespace

// Sets the item's value from several source forms and stores it in the form its type and slot kind
// expect. Byte, text, date and plain-number setters write directly when the source already has the
// item's type. Otherwise they wrap the value in a CAny and pass it to the central bSetValue(const
// CAny*), which picks the same-type path or the other-type path. The other-type path casts a copy
// and calls the central setter again. All paths share m_clValue, m_eVarType and the slot fields
// m_pbyBuffer, m_nCapacity and m_nDataSize, and each setter calls _Touch, then _DebutSetter,
// before writing. Most setters return 1, and a failed conversion records an error and returns 0.
void CNAConvertVariant::_CopieDansBuffer(const void* p, unsigned long n, unsigned long nRoom) {
    _Touch();
    // Copies at most nRoom bytes: with n 10 and nRoom 6, only the first 6 bytes are kept and the
    // text is cut.
    const unsigned long nCopie = n < nRoom ? n : nRoom;
    if (nCopie > 0 && p != nullptr) memcpy(m_pbyBuffer, p, nCopie);
    // A null source records a size of 0 even when n is not zero.
    m_nDataSize = p != nullptr ? nCopie : 0;
    // Zeroes every byte from the end of the data to the slot's capacity, so no byte of an earlier,
    // longer value is left behind. Callers pass an nRoom no larger than m_nCapacity, because this
    // length is m_nCapacity minus the data size.
    memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
}

// ------------------------------------------------------------------------------------------------
// Bytes and texts
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bSetValue(const unsigned char* pby, unsigned long n) {
    _Touch();
    _DebutSetter();
    // The type is read once here and is used only by the buffer case, to choose how much room to
    // keep for a terminator.
    const unsigned short nType = m_clValue.nGetTypeCode();
    switch (m_eVarType) {
        case NAVARTYPE_ANY:
            m_clValue.pclGetValeur()->SetValue(pby, n);
            _EffaceDrapeaux();
            return 1;
        case NAVARTYPE_POINTER:
            // A pointer slot takes the caller's bytes in place without copying them, so the
            // caller's memory must stay valid while the slot is used. Capacity and data size both
            // become n.
            m_pbyBuffer = const_cast<unsigned char*>(pby);
            m_nCapacity = n;
            m_nDataSize = n;
            return 1;
        case NAVARTYPE_BUFFER:
        case NAVARTYPE_OWNBUFFER: {
            // With no buffer there is nowhere to write, and the call still reports success.
            if (m_pbyBuffer == nullptr) return 1;
            if (_bBufferBinaire()) {
                // The slot of a binary item: its 16-bit count, then the bytes.
                if (m_nCapacity < 2) return 1;
                // The count is limited to the room after the 2-byte prefix and then to 16 bits:
                // with a capacity of 10 and n of 20, 8 bytes are stored and the prefix holds 8.
                unsigned long m = n < m_nCapacity - 2 ? n : m_nCapacity - 2;
                if (m > 0xFFFF) m = 0xFFFF;
                // A null source writes a count of 0 and no bytes.
                const uint16_t w = static_cast<uint16_t>(pby != nullptr ? m : 0);
                memcpy(m_pbyBuffer, &w, 2);
                if (w > 0) memcpy(m_pbyBuffer + 2, pby, w);
                memset(m_pbyBuffer + 2 + w, 0, m_nCapacity - 2 - w);
                m_nDataSize = 2ul + w;
                return 1;
            }
            // Narrow text keeps 1 byte for its terminator and wide text keeps 2: with a capacity
            // of 11, narrow text gets 10 bytes of room.
            unsigned long nRoom = m_nCapacity;
            if (NA_bVQNarrow(nType))
                nRoom = m_nCapacity >= 1 ? m_nCapacity - 1 : 0;
            else if (NA_bVQWide(nType))
                nRoom = m_nCapacity >= 2 ? m_nCapacity - 2 : 0;
            _CopieDansBuffer(pby, n, nRoom);
            return 1;
        }
        default:
            // Other slot kinds ignore the bytes but still return 1.
            return 1;
    }
}

int CNAConvertVariant::bSetValue(CVQBIN* pclBin) {
    _Touch();
    // Only a binary value in an any slot takes the CVQBIN object whole. Every other case sends its
    // bytes through the byte setter.
    if (m_eVarType == NAVARTYPE_ANY && m_clValue.nGetTypeCode() == VQTYPE_BIN) {
        _DebutSetter();
        m_clValue.pclGetValeur()->SetValue(pclBin);
        _EffaceDrapeaux();
        return 1;
    }
    // A null CVQBIN becomes a null pointer with length 0, which clears a buffer slot.
    const unsigned char* pby = pclBin != nullptr ? pclBin->pbyGet() : nullptr;
    const unsigned long n = pclBin != nullptr ? static_cast<unsigned long>(pclBin->nGetTaille()) : 0;
    return bSetValue(pby, n);
}

int CNAConvertVariant::bSetValue(const char* psz, unsigned long n) {
    _Touch();
    // A length of (unsigned long)-1 asks for the length to be measured with strlen, and a null
    // text then counts as 0.
    if (n == static_cast<unsigned long>(-1)) n = psz != nullptr ? strlen(psz) : 0;
    _DebutSetter();
    // A text item takes the bytes through the private setter, using the connection's code page.
    if (NA_bVQText(m_clValue.nGetTypeCode())) return _bSetValue(psz, n, NA_nGetCodePage(m_pclConnection));
    // For any other item type, the text becomes a narrow-string variant, and the central setter
    // converts it to the item's type.
    CAny clTexte;
    clTexte.__SetType(VQTYPE_DSTRA, 0);
    clTexte.pclGetValeur()->SetValue(psz, n);
    return bSetValue(&clTexte);
}

int CNAConvertVariant::bSetValue(const wchar_t* psz, unsigned long n) {
    _Touch();
    if (n == static_cast<unsigned long>(-1)) n = psz != nullptr ? wcslen(psz) : 0;
    _DebutSetter();
    const unsigned short nType = m_clValue.nGetTypeCode();
    const unsigned nCodePage = NA_nGetCodePage(m_pclConnection);
    const bool bNarrow = NA_bVQNarrow(nType);
    const bool bWide = NA_bVQWide(nType);
    // An any slot of text type stores narrow text converted to the connection's code page, and
    // stores wide text as its raw wchar_t bytes.
    if (m_eVarType == NAVARTYPE_ANY && (bNarrow || bWide)) {
        if (bNarrow) {
            CXYString<char> cl;
            // With n of 0 no conversion runs, so an empty string is stored.
            if (n > 0) cl.__nConversion(psz, static_cast<int>(n), 0, static_cast<int>(nCodePage), 0, nullptr);
            m_clValue.pclGetValeur()->SetValueFromANSI(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()));
        } else {
            m_clValue.pclGetValeur()->SetValue(psz, n * sizeof(wchar_t));
        }
        _EffaceDrapeaux();
        return 1;
    }
    if ((m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) && (bNarrow || bWide)) {
        if (m_pbyBuffer == nullptr) return 1;
        // An empty or null text clears the whole slot and sets the data size to 0.
        if (n == 0 || psz == nullptr) {
            memset(m_pbyBuffer, 0, m_nCapacity);
            m_nDataSize = 0;
            return 1;
        }
        // A one-character wide item keeps only the first wchar_t of the text.
        if (nType == VQTYPE_CARW) {
            if (m_nCapacity >= sizeof(wchar_t)) memcpy(m_pbyBuffer, psz, sizeof(wchar_t));
            return 1;
        }
        // A one-character narrow item converts only the first character, into an 8-byte scratch
        // buffer, and keeps that buffer's first byte.
        if (nType == VQTYPE_CARA) {
            char sz[8] = {};
            WideCharToMultiByte(nCodePage, 0, psz, 1, sz, sizeof(sz), nullptr, nullptr);
            if (m_nCapacity >= 1) m_pbyBuffer[0] = static_cast<unsigned char>(sz[0]);
            return 1;
        }
        if (bWide && _bBufferUTF16()) {
            // The slot of a Unicode item holds UTF-16 units and a 2-byte terminator.
            const int nRoom = m_nCapacity >= 2 ? static_cast<int>(m_nCapacity / 2) - 1 : 0;
            int nUnites = 0;
            if (nRoom > 0) {
                // If this allocation fails, nothing is copied and the data size becomes 0.
                unsigned short* pw = static_cast<unsigned short*>(malloc(static_cast<size_t>(nRoom) * 2));
                if (pw != nullptr) {
                    // The count that WideCharToUTF16 returns is the number of units copied into
                    // the slot.
                    nUnites = WideCharToUTF16(psz, static_cast<int>(n), pw, nRoom);
                    memcpy(m_pbyBuffer, pw, static_cast<size_t>(nUnites) * 2);
                    free(pw);
                }
            }
            m_nDataSize = static_cast<unsigned long>(nUnites) * 2;
            memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
            return 1;
        }
        if (bWide) {
            // Keeps 4 bytes at the end and rounds the room down to whole wchar_t: with a 4-byte
            // wchar_t and a capacity of 30, the room 26 becomes 24, which holds 6 characters.
            const unsigned long nRoom = m_nCapacity >= 4 ? m_nCapacity - 4 : 0;
            _CopieDansBuffer(psz, n * sizeof(wchar_t), nRoom - nRoom % sizeof(wchar_t));
            return 1;
        }
        // Narrow text needs at least the terminator byte. The conversion below writes into at most
        // capacity minus 1 bytes.
        if (m_nCapacity < 1) return 1;
        const int nEcrit =
            WideCharToMultiByte(nCodePage, 0, psz, static_cast<int>(n), reinterpret_cast<char*>(m_pbyBuffer),
                                static_cast<int>(m_nCapacity - 1), nullptr, nullptr);
        // A text too long for the room is cut: what fits is kept.
        unsigned long nDonnees = nEcrit > 0 ? static_cast<unsigned long>(nEcrit) : 0;
        // When the direct conversion writes nothing, for example because the text does not fit,
        // the whole text is converted into a temporary string and its first capacity-minus-1 bytes
        // are copied.
        if (nEcrit <= 0) {
            CXYString<char> cl;
            cl.__nConversion(psz, static_cast<int>(n), 0, static_cast<int>(nCodePage), 0, nullptr);
            nDonnees = m_nCapacity - 1;
            const unsigned long nSource = static_cast<unsigned long>(cl.nGetTailleOctet());
            memcpy(m_pbyBuffer, cl.pszGet(), nSource < nDonnees ? nSource : nDonnees);
            // A shorter converted text keeps its own length.
            if (nSource < nDonnees) nDonnees = nSource;
        }
        m_nDataSize = nDonnees;
        // Zeroes the tail, which also terminates the text.
        memset(m_pbyBuffer + nDonnees, 0, m_nCapacity - nDonnees);
        return 1;
    }
    // Other combinations pass a wide-string variant to the central setter. An empty or null text
    // gives an empty variant of that type.
    CAny clTexte;
    clTexte.__SetType(VQTYPE_DSTRW, 0);
    if (psz != nullptr && n > 0) clTexte.pclGetValeur()->SetValue(psz, n * sizeof(wchar_t));
    return bSetValue(&clTexte);
}

// ------------------------------------------------------------------------------------------------
// Dates and times
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bSetValue(CDateTime* pclDate) {
    _Touch();
    // A date-time item in a buffer slot gets the raw CDateTime bytes only if the whole structure
    // fits, and a smaller slot is left unchanged. An any slot takes the date through SetDATETIME.
    if (m_clValue.nGetTypeCode() == VQTYPE_DATETIME) {
        _DebutSetter();
        if (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) {
            if (m_pbyBuffer != nullptr && m_nCapacity >= sizeof(CDateTime))
                memcpy(m_pbyBuffer, pclDate, sizeof(CDateTime));
        } else if (m_eVarType == NAVARTYPE_ANY) {
            m_clValue.SetDATETIME(*pclDate);
        }
        return 1;
    }
    // Any other item type gets the date as a variant, which the central setter converts.
    CAny clDate;
    clDate.SetDATETIME(*pclDate);
    return bSetValue(&clDate);
}

int CNAConvertVariant::bSetValue(_SYSTEMTIME* pst) {
    _Touch();
    // A text item gets the time as text, in a form chosen by the item's size. Size 9 uses the
    // size-10 form cut to 8 characters, and sizes not listed use the full date-and-time form.
    if (eNAGetItemType() == NA_IT_TEXTE) {
        CXTime clTime(*pst, -1);
        CTString clTexte;
        switch (nGetSize()) {
            case 5:
                clTime.GetVQTimeHHMM(clTexte);
                break;
            case 7:
                clTime.GetVQTimeHHMMSS(clTexte);
                break;
            case 9:
                clTime.GetVQTimeHHMMSSCCm(clTexte);
                clTexte.Tronque(8);
                break;
            case 10:
                clTime.GetVQTimeHHMMSSCCm(clTexte);
                break;
            default:
                clTime.GetVQTimeAAAAMMJJ_HHMMSS(clTexte);
                break;
        }
        return bSetValue(clTexte.pszGet(), static_cast<unsigned long>(clTexte.nTaille()));
    }
    // Other items get a CDateTime built from the system time, which then goes through the date
    // setter.
    CDateTime clDate;
    clDate.InitDate(pst);
    return bSetValue(&clDate);
}

int CNAConvertVariant::_bSetValueDateToString(const CAny* pclIn) {
    _Touch();
    // Works on a copy, so the cast below leaves the caller's value as it was.
    CAny clDate(*pclIn);
    if (clDate.nGetTypeCode() != VQTYPE_DATETIME) {
        const int nCode = clDate.__nCastTo(VQTYPE_DATETIME, nullptr, 1);
        // Codes above VQERR_DERNIER_SUCCES_HOTE are failures. The error records the source type,
        // the target type and this unit's file id, and the call returns 0.
        if (nCode > VQERR_DERNIER_SUCCES_HOTE) {
            if (m_pclError != nullptr) {
                m_pclError->SetAnyError(nCode, pclIn->nGetTypeCode(), VQTYPE_DATETIME, FILE_ID_CONVERTER, 2,
                                        m_pclConnection, pszGetTableName(), pszGetItemName());
            }
            return 0;
        }
    }
    CDateTime cl;
    // A null date copies nothing, so the fields come from a default-built CDateTime.
    if (!clDate.bIsNull()) memcpy(&cl, clDate.pbyGetValeur(), sizeof(cl));
    const int a = cl.nGetAnnee(), m = cl.nGetMois(), j = cl.nGetJour();
    const int h = cl.nGetHeure(), mi = cl.nGetMinute(), s = cl.nGetSeconde(), ms = cl.nGetMilliseconde();
    // The format is matched against fixed patterns, and a format that matches none gives digits
    // only, with 3-digit milliseconds at the end. Under YYYYMMDDHH24MISSFF, 123 milliseconds
    // prints as 12.
    const CTString clFormat(m_pszDateFormat);
    CTString clTexte;
    // The three-digit forms print milliseconds and the compact forms have no separators.
    if (clFormat.bEstEgal(L"DD-MM-YYYY HH24:MI:SS"))
        clTexte.AddPrintf(L"%02d-%02d-%04d %02d:%02d:%02d", j, m, a, h, mi, s);
    else if (clFormat.bEstEgal(L"AAAA-MM-JJ HH:MM:SS.CCC"))
        clTexte.AddPrintf(L"%04d-%02d-%02d %02d:%02d:%02d.%03d", a, m, j, h, mi, s, ms);
    else if (clFormat.bEstEgal(L"AAAAMMJJ HH:MM:SS.CCC"))
        clTexte.AddPrintf(L"%04d%02d%02d %02d:%02d:%02d.%03d", a, m, j, h, mi, s, ms);
    else if (clFormat.bEstEgal(L"YYYYMMDDHH24MISS"))
        clTexte.AddPrintf(L"%04d%02d%02d%02d%02d%02d", a, m, j, h, mi, s);
    else if (clFormat.bEstEgal(L"YYYYMMDD HH24MISS"))
        clTexte.AddPrintf(L"%04d%02d%02d %02d%02d%02d", a, m, j, h, mi, s);
    else if (clFormat.bEstEgal(L"YYYYMMDD HH24:MI:SS"))
        clTexte.AddPrintf(L"%04d%02d%02d %02d:%02d:%02d", a, m, j, h, mi, s);
    else if (clFormat.bEstEgal(L"YYYYMMDDHH24MISSFF"))
        clTexte.AddPrintf(L"%04d%02d%02d%02d%02d%02d%02d", a, m, j, h, mi, s, ms / 10);
    else
        clTexte.AddPrintf(L"%04d%02d%02d%02d%02d%02d%03d", a, m, j, h, mi, s, ms);
    // The text goes through the text setter, so the slot's own rules for room, terminator and code
    // page apply.
    return bSetValue(clTexte.pszGet(), static_cast<unsigned long>(clTexte.nTaille()));
}

// ------------------------------------------------------------------------------------------------
// The central setter
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bSetValue(const CAny* pclIn) {
    _Touch();
    _DebutSetter();
    // A null pointer is treated as an empty type.
    const unsigned short S = pclIn != nullptr ? pclIn->nGetTypeCode() : static_cast<unsigned short>(VQTYPE_VIDE);
    // A null pointer, a null-flagged value or an empty value makes the item null and counts as
    // success.
    if (pclIn == nullptr || pclIn->bIsNull() || S == VQTYPE_VIDE) {
        SetNull();
        return 1;
    }
    unsigned short T = m_clValue.nGetTypeCode();
    bool bMemeType = false;
    // An untyped any slot takes the source's type, so the value is stored as it is. An untyped
    // slot of another kind keeps an empty target type, and the other-type path does not cast to
    // that.
    if (T == VQTYPE_VIDE) {
        if (m_eVarType == NAVARTYPE_ANY) {
            InitTypeVariantAny(S, 0);
            T = S;
            bMemeType = true;
        }
    } else {
        bMemeType = S == T;
    }
    return bMemeType ? _bSetValueSameType(pclIn) : _bSetValueOtherType(pclIn, T);
}

int CNAConvertVariant::_bSetValueSameType(const CAny* pclIn) {
    _Touch();
    const unsigned short S = pclIn->nGetTypeCode();
    // None and pointer slots take no same-type value. Any and unread slots store it through the
    // base class setter and clear their flags.
    switch (m_eVarType) {
        case NAVARTYPE_NONE:
        case NAVARTYPE_POINTER:
            return 1;
        case NAVARTYPE_ANY:
        case NAVARTYPE_UNREAD:
            CNAVariant::bSetValue(pclIn);
            _EffaceDrapeaux();
            return 1;
        default:
            break;
    }
    // The null flag is cleared first, because a real value is about to be written into the buffer.
    m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
    if (S == VQTYPE_DECIMAL) {
        // A copy takes the precision: the caller's decimal stays as it is.
        CAny clCopie(*pclIn);
        IDecimalVQ* pi = nullptr;
        // The decimal value's bytes hold an IDecimalVQ pointer. The item's digits and decimals are
        // set on the copy's decimal, and the bytes that decimal gives are copied into the slot.
        memcpy(&pi, clCopie.pbyGetValeur(), sizeof(pi));
        if (pi == nullptr || m_pbyBuffer == nullptr) return 1;
        int nDigits = 0, nDecimals = 0;
        bGetDecimalInfo(&nDigits, &nDecimals);
        pi->vnSetPrecision(nDigits, nDecimals);
        const unsigned char* pby = nullptr;
        unsigned long n = 0;
        pi->vnGetBytes(&pby, &n);
        _CopieDansBuffer(pby, n, m_nCapacity);
        return 1;
    }
    // Date-times are written according to the item's analysis type, not as raw bytes.
    if (S == VQTYPE_DATETIME) return _bSetDateTimeIntoSlot(pclIn);
    if (S == VQTYPE_BOOL) {
        int32_t n = 0;
        memcpy(&n, pclIn->pbyGetValeur(), sizeof(n));
        // A boolean is read as a 32-bit integer, and only the value 1 counts as true.
        return bSetValue(n == 1);
    }
    if (NA_bVQWide(S) && _bBufferUTF16()) {
        // A Unicode slot takes the text as UTF-16 units, not as the value's 32-bit characters.
        const wchar_t* psz = nullptr;
        unsigned long n = 0;
        pclIn->pclGetValeur()->nGetPCWSTR(&psz);
        pclIn->pclGetValeur()->nGetUtilDataSize(&n);
        return bSetValue(psz, psz != nullptr ? n / sizeof(wchar_t) : 0);
    }
    // All other types pass their raw data bytes to the byte setter, which adds a binary count
    // prefix or keeps room for a text terminator.
    void* p = nullptr;
    unsigned long n = 0;
    pclIn->pclGetValeur()->nGetDataAdr(&p);
    pclIn->pclGetValeur()->nGetUtilDataSize(&n);
    return bSetValue(static_cast<const unsigned char*>(p), n);
}

int CNAConvertVariant::_bSetDateTimeIntoSlot(const CAny* pclIn) {
    _Touch();
    CDateTime cl;
    memcpy(&cl, pclIn->pbyGetValeur(), sizeof(cl));
    // Chooses how to write the date from the item's analysis type. Types not handled write nothing
    // and return 1.
    switch (eNAGetItemTypeAnalyse()) {
        case NA_IT_DATE8:
            if (m_pbyBuffer == nullptr || m_nCapacity < 1) return 1;
            memset(m_pbyBuffer, 0, m_nCapacity);
            // The slot is 8-bit text: the date digits, as many as the slot holds before its
            // terminator.
            cl.nVersDate(reinterpret_cast<char*>(m_pbyBuffer),
                         static_cast<int>(m_nCapacity - 1 < 8 ? m_nCapacity - 1 : 8));
            return 1;
        case NA_IT_DATETIME:
            // A date-time item stores the structure's raw bytes.
            return bSetValue(pclIn->pbyGetValeur(), sizeof(CDateTime));
        case NA_IT_HEURE:
            if (m_pbyBuffer == nullptr || m_nCapacity < 1) return 1;
            memset(m_pbyBuffer, 0, m_nCapacity);
            // Writes at most 9 characters of time and keeps one zero byte: a capacity of 20 still
            // writes 9.
            cl.nVersHeure(reinterpret_cast<char*>(m_pbyBuffer),
                          static_cast<int>(m_nCapacity - 1 < 9 ? m_nCapacity - 1 : 9));
            return 1;
        default:
            return 1;
    }
}

int CNAConvertVariant::_bSetValueOtherType(const CAny* pclIn, unsigned short T) {
    _Touch();
    const unsigned short S = pclIn->nGetTypeCode();
    // Narrow text into a text item takes the value's string pointer, or its raw data address if it
    // has none. The narrow text setter then applies the code page.
    if (NA_bVQNarrow(S) && NA_bVQText(T)) {
        const char* psz = nullptr;
        unsigned long n = 0;
        pclIn->pclGetValeur()->nGetPCASTR(&psz);
        pclIn->pclGetValeur()->nGetUtilDataSize(&n);
        if (psz == nullptr) {
            void* p = nullptr;
            pclIn->pclGetValeur()->nGetDataAdr(&p);
            psz = static_cast<const char*>(p);
        }
        return bSetValue(psz, psz != nullptr ? n : 0);
    }
    // Wide text works the same way, and its byte size is turned into a count of characters.
    if (NA_bVQWide(S) && NA_bVQText(T)) {
        const wchar_t* psz = nullptr;
        unsigned long n = 0;
        pclIn->pclGetValeur()->nGetPCWSTR(&psz);
        pclIn->pclGetValeur()->nGetUtilDataSize(&n);
        if (psz == nullptr) {
            void* p = nullptr;
            pclIn->pclGetValeur()->nGetDataAdr(&p);
            psz = static_cast<const wchar_t*>(p);
        }
        return bSetValue(psz, psz != nullptr ? n / sizeof(wchar_t) : 0);
    }
    // A date goes into a text item through the formatter only when a date format is set. Otherwise
    // it falls through to the generic cast.
    if (S == VQTYPE_DATETIME && NA_bVQText(T) && m_pszDateFormat != nullptr) return _bSetValueDateToString(pclIn);
    // Time text into a date-time item starts from InitDate() and sets only the time part from the
    // text. A null text is treated as empty.
    if (T == VQTYPE_DATETIME && (S == VQTYPE_TIMEW || S == VQTYPE_TIMEA)) {
        CDateTime cl;
        cl.InitDate();
        if (S == VQTYPE_TIMEA) {
            const char* psz = nullptr;
            pclIn->pclGetValeur()->nGetPCASTR(&psz);
            cl.__SetPartieHeure(psz != nullptr ? psz : "");
        } else {
            const wchar_t* psz = nullptr;
            pclIn->pclGetValeur()->nGetPCWSTR(&psz);
            cl.__SetPartieHeure(psz != nullptr ? psz : L"");
        }
        CAny clDate;
        clDate.SetDATETIME(cl);
        return bSetValue(&clDate);
    }
    unsigned short C = T;
    // A duration item takes non-date text, decimal and money through a 64-bit integer cast instead
    // of a direct cast.
    if (T == VQTYPE_DUREE && (NA_bVQTextNotDate(S) || S == VQTYPE_DECIMAL || S == VQTYPE_CY)) C = VQTYPE_I8;
    CAny clCopie(*pclIn);
    // A successful cast passes the copy back to the central setter, which then finds the same type
    // or, for a duration, converts again from the integer. An empty target type is never cast.
    if (C != VQTYPE_VIDE && clCopie.__nCastTo(C, nullptr, 1) <= VQERR_DERNIER_SUCCES_HOTE) return bSetValue(&clCopie);
    // On failure, the source value is rendered as wide text for the error message, and the call
    // returns 0.
    CXYString<wchar_t> clTexte;
    nGetString(&clTexte, *pclIn, nullptr, 0);
    _SetErrorConversionFailed(S, clTexte.pszGet(), FILE_ID_CONVERTER, 3);
    return 0;
}

// ------------------------------------------------------------------------------------------------
// Typed setters
// ------------------------------------------------------------------------------------------------

template <typename T>
int CNAConvertVariant::_bSetTyped(unsigned short nType, T t, void (CAny::*pfSet)(T)) {
    // When the types match, a buffer slot gets the raw bytes of t, cut to the capacity, and an any
    // slot gets t through the given CAny setter. Other slot kinds write nothing.
    _Touch();
    if (m_clValue.nGetTypeCode() == nType) {
        _DebutSetter();
        if (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) {
            if (m_pbyBuffer != nullptr) memcpy(m_pbyBuffer, &t, m_nCapacity < sizeof(T) ? m_nCapacity : sizeof(T));
        } else if (m_eVarType == NAVARTYPE_ANY) {
            (m_clValue.*pfSet)(t);
        }
        return 1;
    }
    // When the types differ, t becomes a temporary variant that the central setter casts: an int
    // set on a double item goes in as I4 and is cast to R8.
    CAny clTemp;
    (clTemp.*pfSet)(t);
    return bSetValue(&clTemp);
}

int CNAConvertVariant::bSetValue(bool b) {
    _Touch();
    if (m_clValue.nGetTypeCode() == VQTYPE_BOOL) {
        _DebutSetter();
        // A buffer slot stores the boolean as a single byte, 1 or 0.
        if (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) {
            if (m_pbyBuffer != nullptr && m_nCapacity >= 1) m_pbyBuffer[0] = b ? 1 : 0;
        } else if (m_eVarType == NAVARTYPE_ANY) {
            m_clValue.SetBOOL(b ? 1 : 0);
        }
        return 1;
    }
    CAny clTemp;
    clTemp.SetBOOL(b ? 1 : 0);
    return bSetValue(&clTemp);
}
// Each typed setter maps its C++ type to one language type code, from UI1 through I8, plus CY for
// money, R4 for float and R8 for double.
int CNAConvertVariant::bSetValue(unsigned char n) {
    _Touch();
    return _bSetTyped<unsigned char>(VQTYPE_UI1, n, &CAny::SetUI1);
}
int CNAConvertVariant::bSetValue(unsigned short n) {
    _Touch();
    return _bSetTyped<unsigned short>(VQTYPE_UI2, n, &CAny::SetUI2);
}
int CNAConvertVariant::bSetValue(unsigned int n) {
    _Touch();
    return _bSetTyped<unsigned int>(VQTYPE_UI4, n, &CAny::SetUI4);
}
int CNAConvertVariant::bSetValue(unsigned long n) {
    _Touch();
    return _bSetTyped<unsigned long>(VQTYPE_UI8, n, &CAny::SetUI8);
}
int CNAConvertVariant::bSetValue(char n) {
    _Touch();
    return _bSetTyped<char>(VQTYPE_I1, n, &CAny::SetI1);
}
int CNAConvertVariant::bSetValue(short n) {
    _Touch();
    return _bSetTyped<short>(VQTYPE_I2, n, &CAny::SetI2);
}
int CNAConvertVariant::bSetValue(int n) {
    _Touch();
    return _bSetTyped<int>(VQTYPE_I4, n, &CAny::SetI4);
}
int CNAConvertVariant::bSetValue(long n) {
    _Touch();
    return _bSetTyped<long>(VQTYPE_I8, n, &CAny::SetI8);
}
int CNAConvertVariant::bSetValue(CMoney cy) {
    _Touch();
    return _bSetTyped<CMoney>(VQTYPE_CY, cy, &CAny::SetCY);
}
int CNAConvertVariant::bSetValue(float r) {
    _Touch();
    return _bSetTyped<float>(VQTYPE_R4, r, &CAny::SetR4);
}
int CNAConvertVariant::bSetValue(double r) {
    _Touch();
    return _bSetTyped<double>(VQTYPE_R8, r, &CAny::SetR8);
}

// ------------------------------------------------------------------------------------------------
// Change of language type
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::vbChangeVQType(unsigned short nType, int bNoPadding) {
    _Touch();
    CAny clTemp;
    // The current value is read first, because the type change below replaces the slot's type
    // before the value is set again.
    if (!vbGetValue(&clTemp)) return 0;
    // Turning a time item into non-date text fits the text to the analysis item size minus 1. With
    // a size of 7, "1230" is padded with zeros to "123000" unless bNoPadding is set, and
    // "12300045" is cut to "123000".
    if (!clTemp.bIsNull() && NA_bVQTextNotDate(nType) && eNAGetItemTypeAnalyse() == NA_IT_HEURE) {
        // If the cast to wide text fails, the call returns 0 before the slot's type is changed.
        if (clTemp.__nCastTo(VQTYPE_PSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return 0;
        const wchar_t* psz = nullptr;
        clTemp.pclGetValeur()->nGetPCWSTR(&psz);
        CTString clTexte(psz != nullptr ? psz : L"");
        const long L = static_cast<long>(m_piItemAnalyse->nGetItemSize()) - 1;
        if (L < 1) {
            clTexte.Vide();
        } else if (clTexte.nTaille() < L) {
            if (!bNoPadding) clTexte.Complete(L, L'0');
        } else if (clTexte.nTaille() > L) {
            clTexte.Tronque(L);
        }
        clTemp.__SetType(VQTYPE_PSTRW, 0);
        clTemp.pclGetValeur()->SetValue(clTexte.pszGet(),
                                        static_cast<unsigned long>(clTexte.nTaille()) * sizeof(wchar_t));
    }
    // The slot takes the new type, and the saved value is set back through the central setter,
    // which casts it to that type.
    InitTypeVariantAny(nType, 0);
    return bSetValue(&clTemp);
}
