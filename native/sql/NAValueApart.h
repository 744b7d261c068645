// stNAValueApart: a value of a write sent beside its statement's text rather than inside it, where
// the text holds its placeholder ($1, $2...): a value of many megabytes is then neither escaped
// nor copied into the text, and bytes travel as they are rather than as twice as many digits.
#pragma once

#include <memory>

#include "core/TStringConcatAW.h"
#include "variant/Any.h"

struct stNAValueApart {
    // Text in the client's code page (the connection's own conversion of the host's text), or
    // the bytes of the host's value, held by clValue.
    std::unique_ptr<CTStringConcatAW> pclText;
    CAny clValue;
    const char* pData = nullptr;
    int nLength = 0;
    // 0 text, 1 bytes as they are (a bytea column's binary form).
    int nFormat = 0;
};
