// The character U+0000 in a host's text. No text of the server holds it (the server refuses the
// byte 0 in any text), a record slot's text ends at it, and a literal or a statement handed to the
// client library as a C string ends there, cut short. A value holding it is refused before
// anything is sent, with an error naming its item.
//
// The tests are inline: the host record image, which the host carries a copy of, makes them too.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "native/model/NAConvertVariantTypes.h"
#include "variant/Any.h"

class CNAConnectionDescription;
class CNAError;

// Whether n wide characters, or n bytes of 8-bit text, hold U+0000 before another character.
// Zeros after the last other character are the padding of a fixed buffer, not characters of the
// text. The first zero is found at machine speed: a text of many megabytes holds none, mostly.
inline bool NA_bTextHoldsNul(const wchar_t* psz, unsigned long n) {
    const wchar_t* pNul = psz != nullptr && n > 0 ? wmemchr(psz, 0, n) : nullptr;
    if (pNul == nullptr) return false;
    for (const wchar_t* pEnd = psz + n; pNul < pEnd; pNul++)
        if (*pNul != 0) return true;
    return false;
}
inline bool NA_bTextHoldsNul(const char* psz, unsigned long n) {
    const char* pNul = psz != nullptr && n > 0 ? static_cast<const char*>(memchr(psz, 0, n)) : nullptr;
    if (pNul == nullptr) return false;
    for (const char* pEnd = psz + n; pNul < pEnd; pNul++)
        if (*pNul != 0) return true;
    return false;
}
// The same of a value of a text type, 8-bit or wide; a single character, or a value of any other
// type, holds no text.
inline bool NA_bTextHoldsNul(const CAny* pclValue) {
    if (pclValue == nullptr || pclValue->bIsNull()) return false;
    const unsigned short nType = pclValue->nGetTypeCode();
    const bool bWide = NA_bVQWideBasic(nType) && nType != VQTYPE_CARW;
    const bool bNarrow = NA_bVQNarrowBasic(nType) && nType != VQTYPE_CARA;
    if (!bWide && !bNarrow) return false;
    void* pData = nullptr;
    unsigned long nSize = 0;
    const CAny_Intern* pclObjet = pclValue->pclGetValeur();
    if (pclObjet == nullptr || pclObjet->nGetDataAdr(&pData) != VQERR_OK || pData == nullptr ||
        pclObjet->nGetUtilDataSize(&nSize) != VQERR_OK)
        return false;
    if (bWide) return NA_bTextHoldsNul(static_cast<const wchar_t*>(pData), nSize / sizeof(wchar_t));
    return NA_bTextHoldsNul(static_cast<const char*>(pData), nSize);
}

// The first character of a wide text value that code page nCodePage (the one the connection's
// statements are sent in) has no byte for, and which would reach the server as '?'; 0 when every
// character has one, when the code page is UTF-8, or when the value is no wide text.
uint32_t NA_nCharOutsideCodePage(const CAny* pclValue, unsigned nCodePage);
// The same of n wide characters of a text.
uint32_t NA_nCharOutsideCodePage(const wchar_t* psz, unsigned long n, unsigned nCodePage);
// Records the refusal of a text holding such a character: user error 42, a text naming the item
// (when one is given), the character and the code page, and the table and item names.
void NA_RefuseTextOutsideCodePage(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                                  const wchar_t* pszItem, uint32_t nChar, unsigned nCodePage, int nFileId, int nSite);

// Records the refusal of a text longer than its item holds, which its record slot would keep cut
// (and the server store so): user error 42, a text naming the item and the characters it holds,
// and the table and item names.
void NA_RefuseTextTooLong(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                          const wchar_t* pszItem, unsigned nCharacters, int nFileId, int nSite);

// Records the refusal of such a value: user error 42 (the value is not valid for the item), a
// text naming the item when one is given (else the value alone), and the table and item names.
void NA_RefuseTextHoldingNul(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                             const wchar_t* pszItem, int nFileId, int nSite);
