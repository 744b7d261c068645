// kxhost's words of a script line: a line of many megabytes is split in UTF-8 as it stands, and
// must give the very words the wide road gives any other line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"

namespace {

TEST(HostScriptWordsTest, UtfEightAndWideSplitAlike) {
    const char* const apszLines[] = {
        "add t a=1 b='x y'",
        "  modify\tt  txt='it''s \xc3\xa9t\xc3\xa9'   bin=\\x00ff  ",
        "add t a=''''",
        "add t a='' b=c'd e'f",
        "add t a=\xe2\x82\xac\xf0\x9f\x98\x80 b=\xe3\x80\x80",  // a four-byte character; an ideographic space
        "add t a='unterminated",
        "",
    };
    for (const char* psz : apszLines) {
        SCOPED_TRACE(psz);
        std::vector<std::wstring> asWide;
        std::vector<bool> abWideQuoted;
        std::wstring wsWideError, wsRest;
        const bool bWide = g_bSplitWords(g_wsFromUtf8(psz), &asWide, &wsRest, &abWideQuoted, &wsWideError);
        std::vector<std::string> asUtf8;
        std::vector<bool> abQuoted;
        std::wstring wsError;
        const bool bUtf8 = g_bSplitWordsUtf8(psz, &asUtf8, &abQuoted, &wsError);
        ASSERT_EQ(bUtf8, bWide);
        EXPECT_EQ(wsError, wsWideError);
        EXPECT_EQ(abQuoted, abWideQuoted);
        std::vector<std::wstring> asFromUtf8;
        for (const std::string& s : asUtf8) asFromUtf8.push_back(g_wsFromUtf8(s));
        EXPECT_EQ(asFromUtf8, asWide);
    }
}

}  // namespace
