// The refusal of a host's text holding U+0000, or longer than its item holds.
#include "native/model/ServerTextNul.h"

#include "native/driver/NAError.h"

namespace {

constexpr unsigned USER_ERROR_VALUE_NOT_VALID = 42;
constexpr unsigned MESSAGE_ITEM_TEXT_NUL = 25894;
constexpr unsigned MESSAGE_TEXT_NUL = 25895;
constexpr unsigned MESSAGE_ITEM_TEXT_TOO_LONG = 25896;

}  // namespace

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

void NA_RefuseTextTooLong(CNAError* pclError, CNAConnectionDescription* pclCnx, const wchar_t* pszTable,
                          const wchar_t* pszItem, unsigned nCharacters, int nFileId, int nSite) {
    if (pclError == nullptr) return;
    const wchar_t* pszName = pszItem != nullptr ? pszItem : L"";
    pclError->AddError(NA_ERRORTYPE_GENERAL, nFileId, nSite, pclCnx, USER_ERROR_VALUE_NOT_VALID);
    pclError->AddUserMessage(MESSAGE_ITEM_TEXT_TOO_LONG, pszName, nCharacters);
    pclError->SetInfoNames(pszTable != nullptr ? pszTable : L"", pszName);
}
