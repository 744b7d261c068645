// The emulated host's locale services and message-text callback against known answers: the flag
// that ignores symbols (punctuation, signs and white space, what the library's test for a white or
// punctuation character relies on) in compare and map, 8-bit and wide, and a message text of
// exactly the capacity it is offered.
#include "host/EmulatedHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/TestSupport.h"

namespace {

class EmulatedHostTest : public testing::Test {
protected:
    void SetUp() override { KXInstallStandInHost(); }
    void TearDown() override { standin::Reset(); }
};

// The text in Windows-1252 (every character here is below 0x100).
std::string sLatin1(const wchar_t* psz) {
    std::string s;
    for (; *psz != 0; psz++) s += static_cast<char>(*psz);
    return s;
}

std::wstring wsMapped(IInfoLocale* pi, unsigned dwFlags, const wchar_t* psz) {
    wchar_t sz[64] = {};
    return std::wstring(sz, static_cast<size_t>(pi->vnMapW(1036, dwFlags, sz, 63, psz, -1)));
}

std::string sMapped(IInfoLocale* pi, unsigned dwFlags, const std::string& s) {
    char sz[64] = {};
    return std::string(sz, static_cast<size_t>(pi->vnMapA(1036, dwFlags, sz, 63, s.c_str(), -1)));
}

// Flag 4 leaves out punctuation, signs and white space, and nothing else: letters, digits and
// accents stay; with the case and accent flags, what is left folds as usual. Compare and map,
// 8-bit and wide, under a given locale and under the current one, agree.
TEST_F(EmulatedHostTest, IgnoringSymbolsLeavesOutPunctuationSignsAndWhiteSpace) {
    IInfoLocale* pi = standin::piGetInfoLocale();
    const struct {
        const wchar_t* pszA;
        const wchar_t* pszB;
        unsigned dwFlags;
        bool bEqual;
    } aCases[] = {
        {L"O'Brien", L"OBrien", 4, true},
        {L"a-b.c,d;e:f!g?h", L"abcdefgh", 4, true},
        {L"(x) [y] {z} \"w\"", L"xyzw", 4, true},
        {L"50 % + 3 = 53 $", L"50353", 4, true},
        {L"a b\tc\r\nd", L"abcd", 4, true},
        {L"a\u00A0b", L"ab", 4, true},  // the no-break space
        {L"\u00ABprix\u00BB \u00BFs\u00ED? 2\u00D73\u00F74", L"prixs\u00ED234", 4, true},
        {L"O'Brien", L"OBrien", 0, false},
        {L"a b", L"ab", 0, false},
        {L"a1", L"a", 4, false},      // a digit is no symbol
        {L"\u00E9", L"e", 4, false},  // nor is an accent left out without its flag
        {L"\u00C6", L"", 4, false},   // nor a letter of Latin-1
        {L"O'Brien", L"obrien", 4 | 3, true},
        {L"\u00C9-t\u00E9 !", L"ETE", 4 | 3, true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(sLatin1(c.pszA) + " against " + sLatin1(c.pszB) + " with flags " + std::to_string(c.dwFlags));
        const std::string sA = sLatin1(c.pszA), sB = sLatin1(c.pszB);
        EXPECT_EQ(pi->vnCompareW(1024, c.dwFlags, c.pszA, -1, c.pszB, -1) == 0, c.bEqual);
        EXPECT_EQ(pi->vnCompareCurrentW(c.dwFlags, c.pszA, -1, c.pszB, -1) == 0, c.bEqual);
        EXPECT_EQ(pi->vnCompareA(1036, c.dwFlags, sA.c_str(), -1, sB.c_str(), -1) == 0, c.bEqual);
        EXPECT_EQ(pi->vnCompareCurrentA(c.dwFlags, sA.c_str(), -1, sB.c_str(), -1) == 0, c.bEqual);
        // The map's flag 1 maps to upper case where the compare's ignores it: equal maps all the same.
        EXPECT_EQ(wsMapped(pi, c.dwFlags, c.pszA) == wsMapped(pi, c.dwFlags, c.pszB), c.bEqual);
        EXPECT_EQ(sMapped(pi, c.dwFlags, sA) == sMapped(pi, c.dwFlags, sB), c.bEqual);
    }
    // What is left out takes no room: the length asked for counts only what stays.
    EXPECT_EQ(pi->vnMapW(1036, 4, nullptr, 0, L"a, b.", -1), 2);
    EXPECT_EQ(wsMapped(pi, 4 | 1, L"l'\u00E9t\u00E9 !"), L"L\u00C9T\u00C9");
}

// A text of exactly the capacity offered does not fit with its terminator: the callback answers its
// length and writes nothing, so that the caller asks again with room for it. One character less is
// written whole with its terminator. The buffers are exactly the capacity long: a character written
// past them is also caught by the address sanitizer.
TEST_F(EmulatedHostTest, MessageTextOfExactlyTheCapacityIsNotWritten) {
    PFNLOADSTRINGKXM pfnLoad = standin::pfnGetLoadString();
    standin::SetMessageText(900, L"0123456789");
    const struct {
        int nCapacity;
        int nAnswer;
        const wchar_t* pszWritten;  // null: nothing written
    } aCases[] = {
        {11, 10, L"0123456789"},
        {10, 10, nullptr},
        {9, 10, nullptr},
        {1, 10, nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nCapacity);
        std::vector<wchar_t> tab(static_cast<size_t>(c.nCapacity), L'#');
        EXPECT_EQ(pfnLoad(900, tab.data(), c.nCapacity), c.nAnswer);
        if (c.pszWritten != nullptr)
            EXPECT_EQ(std::wstring(tab.data()), c.pszWritten);
        else
            EXPECT_EQ(std::wstring(tab.begin(), tab.end()), std::wstring(static_cast<size_t>(c.nCapacity), L'#'));
    }
    EXPECT_EQ(pfnLoad(901, nullptr, 0), 0);  // no text
}

}  // namespace
