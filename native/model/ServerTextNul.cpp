// The refusal of a host's text holding U+0000, longer than its item holds, or holding a character
// the code page of the statements cannot carry.
#include "native/model/ServerTextNul.h"

#include <climits>

#include "core/platformwin/WinCodePage.h"
#include "native/driver/NAError.h"

namespace {

constexpr unsigned USER_ERROR_VALUE_NOT_VALID = 42;
constexpr unsigned MESSAGE_ITEM_TEXT_NUL = 25894;
constexpr unsigned MESSAGE_TEXT_NUL = 25895;
constexpr unsigned MESSAGE_ITEM_TEXT_TOO_LONG = 25896;
constexpr unsigned MESSAGE_ITEM_TEXT_CODE_PAGE = 25898;
constexpr unsigned MESSAGE_TEXT_CODE_PAGE = 25899;
constexpr unsigned CODE_PAGE_UTF8 = 65001;
constexpr unsigned CODE_PAGE_WIDE = 0xFFFFFFFE;

}  // namespace

// Adds one general error with the invalid-value user code, then a message naming the item when
// pszItem is non-empty and the generic message otherwise; the table and item names go on last,
// with empty strings for null.
void NA_RefuseTextHoldingNul(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                             const wchar_t* pszItem, int nFileId, int nSite) {
    if (pclError == nullptr) return;
    const bool bItem = pszItem != nullptr && pszItem[0] != 0;
    pclError->AddError(NA_ERRORTYPE_GENERAL, nFileId, nSite, pclCnx, USER_ERROR_VALUE_NOT_VALID);
    if (bItem)
        pclError->AddUserMessage(MESSAGE_ITEM_TEXT_NUL, pszItem);
    else
        pclError->AddUserMessage(MESSAGE_TEXT_NUL);
    pclError->SetInfoNames(pszTable != nullptr ? pszTable : L"", bItem ? pszItem : L"");
}

// Unlike the other refusals, this always uses the item message: a null item gives an empty name,
// and nCharacters is passed as the limit the text exceeded.
void NA_RefuseTextTooLong(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                          const wchar_t* pszItem, unsigned nCharacters, int nFileId, int nSite) {
    if (pclError == nullptr) return;
    const wchar_t* pszName = pszItem != nullptr ? pszItem : L"";
    pclError->AddError(NA_ERRORTYPE_GENERAL, nFileId, nSite, pclCnx, USER_ERROR_VALUE_NOT_VALID);
    pclError->AddUserMessage(MESSAGE_ITEM_TEXT_TOO_LONG, pszName, nCharacters);
    pclError->SetInfoNames(pszTable != nullptr ? pszTable : L"", pszName);
}

// Returns the first character the code page cannot carry. It returns 0 for UTF-8 or the wide page,
// for a null value, for a value that is not of a wide basic type, or when its data cannot be read.
uint32_t NA_nCharOutsideCodePage(const CAny* pclValue, unsigned nCodePage) {
    if (nCodePage == CODE_PAGE_UTF8 || nCodePage == CODE_PAGE_WIDE || pclValue == nullptr || pclValue->bIsNull())
        return 0;
    const unsigned short nType = pclValue->nGetTypeCode();
    if (!NA_bVQWideBasic(nType)) return 0;
    void* pData = nullptr;
    unsigned long nSize = 0;
    const CAny_Intern* pclObjet = pclValue->pclGetValeur();
    if (pclObjet == nullptr || pclObjet->nGetDataAdr(&pData) != VQERR_OK || pData == nullptr ||
        pclObjet->nGetUtilDataSize(&nSize) != VQERR_OK)
        return 0;
    // nGetUtilDataSize gives bytes, and dividing by sizeof(wchar_t) gives the character count the
    // overload below takes.
    return NA_nCharOutsideCodePage(static_cast<const wchar_t*>(pData), nSize / sizeof(wchar_t), nCodePage);
}

uint32_t NA_nCharOutsideCodePage(const wchar_t* psz, unsigned long n, unsigned nCodePage) {
    if (nCodePage == CODE_PAGE_UTF8 || nCodePage == CODE_PAGE_WIDE || psz == nullptr) return 0;
    // WideCharToMultiByte takes the length as an int, so a text longer than INT_MAX is not checked
    // and counts as carried.
    if (n == 0 || n > INT_MAX) return 0;
    // The whole text counted once; only a text that needs a replacement is looked at character by
    // character, for the one to name.
    int bUsed = 0;
    // With a null buffer and zero size the call only measures, and bUsed tells whether any
    // character would need the default replacement.
    WideCharToMultiByte(nCodePage, 0, psz, static_cast<int>(n), nullptr, 0, nullptr, &bUsed);
    if (!bUsed) return 0;
    for (unsigned long i = 0; i < n; i++) {
        char ab[16];
        bUsed = 0;
        // Each character is converted alone into a small buffer, and the first one that sets bUsed
        // is returned as its code unit.
        WideCharToMultiByte(nCodePage, 0, psz + i, 1, ab, sizeof ab, nullptr, &bUsed);
        if (bUsed) return static_cast<uint32_t>(psz[i]);
    }
    // Reached when the whole text needed a replacement but no single character converted alone
    // did.
    return 0;
}

void NA_RefuseTextOutsideCodePage(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                                  const wchar_t* pszItem, uint32_t nChar, unsigned nCodePage, int nFileId, int nSite) {
    if (pclError == nullptr) return;
    const bool bItem = pszItem != nullptr && pszItem[0] != 0;
    // Makes the character a one-character string, so the message can show it next to its number
    // and the code page.
    const wchar_t szChar[2] = {static_cast<wchar_t>(nChar), 0};
    pclError->AddError(NA_ERRORTYPE_GENERAL, nFileId, nSite, pclCnx, USER_ERROR_VALUE_NOT_VALID);
    if (bItem)
        pclError->AddUserMessage(MESSAGE_ITEM_TEXT_CODE_PAGE, pszItem, szChar, nChar, nCodePage);
    else
        pclError->AddUserMessage(MESSAGE_TEXT_CODE_PAGE, szChar, nChar, nCodePage);
    pclError->SetInfoNames(pszTable != nullptr ? pszTable : L"", bItem ? pszItem : L"");
}
