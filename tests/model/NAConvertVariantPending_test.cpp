// A memo made on its first read: the converter holds the server's text where the result keeps it
// (SetPendingText) and makes the value from it only when something reads it. Against a converter
// that read the same text at once (bSetValueDB, the road the row's fill took before): the same
// value, whoever reads it first; setters let the text go, copies share it, the result goes with
// the last value that holds it, and a long value already held (the host's, read back after a
// write) stays as it is.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/platformwin/WinCodePage.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NARowTextHold.h"
#include "tests/model/ModelTestSupport.h"

namespace {

// A result held for the test: it counts its own end.
class CCountedHold : public CNARowTextHold {
public:
    explicit CCountedHold(int* pnFreed) : m_pnFreed(pnFreed) {}

private:
    ~CCountedHold() override { (*m_pnFreed)++; }
    int* m_pnFreed;
};

// A value as its type and bytes.
std::string sAny(const CAny& cl) {
    if (cl.bIsNull()) return "NULL";
    void* p = nullptr;
    unsigned long n = 0;
    cl.pclGetValeur()->nGetDataAdr(&p);
    cl.pclGetValeur()->nGetUtilDataSize(&n);
    return std::to_string(cl.nGetType()) + ":" + (p != nullptr ? std::string(static_cast<const char*>(p), n) : "");
}
// The value a converter gives.
std::string sValue(const CNAConvertVariant& cl) {
    CAny clOut;
    if (!cl.bGetValue(&clOut)) return "(no value)";
    return sAny(clOut);
}

// A converter of a memo's value, as a memo column holds it.
struct CMemo {
    explicit CMemo(unsigned short nType) : cl(nullptr, nullptr) { cl.InitTypeVariantAny(nType, 0); }
    CNAConvertVariant cl;
};

class NAConvertVariantPendingTest : public ModelTest {
protected:
    void TearDown() override {
        if (m_pclHold != nullptr) m_pclHold->Release();
        ModelTest::TearDown();
    }
    // A new result of the test's own; the test holds its first reference.
    CNARowTextHold* pclHold() {
        if (m_pclHold != nullptr) m_pclHold->Release();
        m_pclHold = new CCountedHold(&m_nFreed);
        return m_pclHold;
    }
    // The test's reference let go: the result then goes with its last holder.
    void LetGo() {
        m_pclHold->Release();
        m_pclHold = nullptr;
    }

    CNARowTextHold* m_pclHold = nullptr;
    int m_nFreed = 0;
};

// The client library's reading of a byte string's text, the peer of the fallback decoding.
std::string sClientBytes(const std::string& sText) {
    void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (h == nullptr) return "(no libpq)";
    auto pfnUnescape = reinterpret_cast<unsigned char* (*)(const unsigned char*, size_t*)>(dlsym(h, "PQunescapeBytea"));
    auto pfnFree = reinterpret_cast<void (*)(void*)>(dlsym(h, "PQfreemem"));
    size_t n = 0;
    unsigned char* p = pfnUnescape(reinterpret_cast<const unsigned char*>(sText.c_str()), &n);
    std::string s(reinterpret_cast<const char*>(p), n);
    pfnFree(p);
    return s;
}

// Every kind of memo text, read first by the host's read: the value the text read at once gives.
TEST_F(NAConvertVariantPendingTest, MadeOnItsFirstReadAsReadAtOnce) {
    std::string sLong;
    for (int i = 0; i < 300; i++) sLong += i % 30 == 0 ? "\xE2\x82\xAC\xF0\x9F\x98\x80" : "ab";
    struct Case {
        unsigned short nType;
        std::string sServer;
    };
    const Case tab[] = {
        {VQTYPE_DSTRW, "a note"},
        {VQTYPE_DSTRW, "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {VQTYPE_DSTRW, sLong},
        // Damaged UTF-8 (the server never sends it): the platform's conversion reads it.
        {VQTYPE_DSTRW, "a\xC3(b\xFF"},
        {VQTYPE_DSTRA, "8-bit \xC3\xA9t\xC3\xA9"},
        {VQTYPE_BIN, "\\x00ff7f80"},
        {VQTYPE_BIN, "\\x"},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.sServer);
        CMemo clAtOnce(c.nType), clPending(c.nType);
        if (c.nType == VQTYPE_BIN) {
            ASSERT_TRUE(clAtOnce.cl.bPrendValeurDBHexa(c.sServer.c_str() + 2, c.sServer.size() - 2) ||
                        clAtOnce.cl.bSetValueDB(nullptr, 0, 65001));
        } else {
            ASSERT_TRUE(clAtOnce.cl.bSetValueDB(c.sServer.data(), c.sServer.size(), 65001));
        }
        clPending.cl.SetPendingText(pclHold(), c.sServer.c_str(), 65001);
        EXPECT_TRUE(clPending.cl.bPending());
        EXPECT_FALSE(clPending.cl.bIsNull());
        LetGo();
        EXPECT_EQ(m_nFreed, 0) << "the value holds the result";
        EXPECT_EQ(sValue(clPending.cl), sValue(clAtOnce.cl));
        EXPECT_FALSE(clPending.cl.bPending());
        EXPECT_EQ(m_nFreed, 1) << "read: the result goes";
        m_nFreed = 0;
    }
}

// A byte string's digits that are not all digits (no server writes them) read as the client
// library reads them, a character that is no digit passed over.
TEST_F(NAConvertVariantPendingTest, StrayDigitsReadAsTheClientLibraryReadsThem) {
    for (const std::string sServer : {"\\x0g12", "\\x0", "\\x1 2 34", "\\xzz41"}) {
        SCOPED_TRACE(sServer);
        const std::string sExpected = sClientBytes(sServer);
        ASSERT_NE(sExpected, "(no libpq)");
        CMemo clPending(VQTYPE_BIN);
        clPending.cl.SetPendingText(pclHold(), sServer.c_str(), 65001);
        EXPECT_EQ(sValue(clPending.cl), "28:" + sExpected);
    }
}

// The host reads the memo of every row of a block into the same variant and keeps copies of some:
// each read gives the row's text, a copy the host kept (which shares the string it was given)
// keeps the text it had, the host's own writes into its variant reach no row, and the value the
// converter makes afterwards is still the row's; texts of every kind between them (longer than the
// string the host holds, accented, long, NULL) and a host variant of another type.
TEST_F(NAConvertVariantPendingTest, ReadIntoTheHostsVariantRowAfterRow) {
    const std::string sLong(300, 'L');
    const char* const apszRows[] = {"first",
                                    "second row",
                                    "a much longer third row than any before it",
                                    "4th",
                                    "fifth \xC3\xA9",
                                    "sixth",
                                    nullptr,
                                    "eighth",
                                    sLong.c_str(),
                                    "tenth",
                                    "x",
                                    "twelfth"};
    CMemo clRow(VQTYPE_DSTRW);
    CNARowTextHold* pclResult = pclHold();
    CAny clHost;
    std::vector<std::pair<CAny, std::string>> aKept;
    for (size_t n = 0; n < std::size(apszRows); n++) {
        SCOPED_TRACE(n);
        // As the row's fill leaves the memo: typed anew after a NULL, then its text or NULL.
        if (!clRow.cl.bIsVariantAnyOf(VQTYPE_DSTRW)) clRow.cl.InitTypeVariantAny(VQTYPE_DSTRW, 0);
        if (apszRows[n] != nullptr)
            clRow.cl.SetPendingText(pclResult, apszRows[n], 65001);
        else
            clRow.cl.SetNull();
        CMemo clAtOnce(VQTYPE_DSTRW);
        if (apszRows[n] != nullptr)
            ASSERT_TRUE(clAtOnce.cl.bSetValueDB(apszRows[n], strlen(apszRows[n]), 65001));
        else
            clAtOnce.cl.SetNull();
        const std::string sExpected = sValue(clAtOnce.cl);
        // The host's variant made another type before one row: the road for a fresh variant.
        if (n == 10) SetDSTRA(&clHost, "eight-bit");
        ASSERT_TRUE(clRow.cl.bGetValue(&clHost));
        EXPECT_EQ(sAny(clHost), sExpected);
        // Read twice: the same.
        ASSERT_TRUE(clRow.cl.bGetValue(&clHost));
        EXPECT_EQ(sAny(clHost), sExpected);
        if (n % 3 == 1) aKept.emplace_back(clHost, sExpected);
        for (const auto& [clKept, sKept] : aKept) EXPECT_EQ(sAny(clKept), sKept);
        // The host writes into the variant it was given: the row's value stays the row's.
        if (n % 4 == 3) {
            SetDSTRW(&clHost, L"the host's own");
            EXPECT_EQ(sValue(clRow.cl), sExpected);
        }
    }
    for (const auto& [clKept, sKept] : aKept) EXPECT_EQ(sAny(clKept), sKept);
    LetGo();
    clRow.cl.SetNull();
    EXPECT_EQ(m_nFreed, 1) << "the result goes once";
}

// Whatever reads the value makes it: its data, its size, a comparison with a host value, its
// trace text, a cast.
TEST_F(NAConvertVariantPendingTest, EveryReadMakesTheValue) {
    const std::string sText = "pending";
    const std::wstring wsText = L"pending";
    using Read = std::function<void(CNAConvertVariant&)>;
    const std::vector<std::pair<const char*, Read>> aReads = {
        {"pGetData",
         [&](CNAConvertVariant& cl) {
             EXPECT_EQ(wcscmp(static_cast<const wchar_t*>(cl.pGetData()), wsText.c_str()), 0);
         }},
        {"nGetUtilDataSize",
         [&](CNAConvertVariant& cl) { EXPECT_EQ(cl.nGetUtilDataSize(), wsText.size() * sizeof(wchar_t)); }},
        {"pclGetValue", [&](CNAConvertVariant& cl) { EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_DSTRW); }},
        {"bEqualsNAVariant",
         [&](CNAConvertVariant& cl) {
             CAny clHost;
             clHost.__SetType(VQTYPE_DSTRW, 0);
             clHost.pclGetValeur()->SetValue(wsText.c_str(), wsText.size() * sizeof(wchar_t));
             clHost.ClearFlags(VQTYPE_FLAG_NULL);
             EXPECT_TRUE(cl.bEqualsNAVariant(&clHost));
         }},
        {"nChecksum32", [&](CNAConvertVariant& cl) { EXPECT_NE(cl.nChecksum32(), 0u); }},
        {"vbChangeVQType",
         [&](CNAConvertVariant& cl) {
             ASSERT_TRUE(cl.vbChangeVQType(VQTYPE_DSTRA, 0));
             EXPECT_EQ(sValue(cl), "19:pending");
         }},
    };
    for (const auto& [pszRead, fnRead] : aReads) {
        SCOPED_TRACE(pszRead);
        CMemo cl(VQTYPE_DSTRW);
        cl.cl.SetPendingText(pclHold(), sText.c_str(), 65001);
        fnRead(cl.cl);
        EXPECT_FALSE(cl.cl.bPending());
        EXPECT_EQ(m_pclHold->nGetRef(), 1u) << "made: the value no longer holds the result";
    }
}

// A value set, made NULL or made another type lets the text go without reading it.
TEST_F(NAConvertVariantPendingTest, SettersLetTheTextGo) {
    const std::string sText = "server's";
    CAny clHost;
    clHost.__SetType(VQTYPE_DSTRW, 0);
    clHost.pclGetValeur()->SetValue(L"host's", 6 * sizeof(wchar_t));
    clHost.ClearFlags(VQTYPE_FLAG_NULL);
    using Set = std::function<void(CNAConvertVariant&)>;
    const std::vector<std::tuple<const char*, Set, std::string>> aSets = {
        {"bSetValue", [&](CNAConvertVariant& cl) { cl.bSetValue(&clHost); }, sAny(clHost)},
        {"SetNull", [](CNAConvertVariant& cl) { cl.SetNull(); }, "NULL"},
        {"InitTypeVariantAny", [](CNAConvertVariant& cl) { cl.InitTypeVariantAny(VQTYPE_BIN, 0); }, "28:"},
        {"bSetValueDB", [](CNAConvertVariant& cl) { cl.bSetValueDB("other", 5, 65001); }, ""},
    };
    for (const auto& [pszSet, fnSet, sExpected] : aSets) {
        SCOPED_TRACE(pszSet);
        CMemo cl(VQTYPE_DSTRW);
        cl.cl.SetPendingText(pclHold(), sText.c_str(), 65001);
        fnSet(cl.cl);
        EXPECT_FALSE(cl.cl.bPending());
        EXPECT_EQ(m_pclHold->nGetRef(), 1u);
        if (!sExpected.empty()) {
            EXPECT_EQ(sValue(cl.cl), sExpected);
        }
    }
}

// A copy of a pending value holds the same text (a row's memo copied into its originals, a clone
// into the record cache): nothing is read until one of them is, each then makes its own value,
// and the result goes with the last of them.
TEST_F(NAConvertVariantPendingTest, CopiesShareTheTextUntilRead) {
    const std::string sText = "shared \xC3\xA9";
    CMemo clRow(VQTYPE_DSTRW), clAtOnce(VQTYPE_DSTRW);
    ASSERT_TRUE(clAtOnce.cl.bSetValueDB(sText.data(), sText.size(), 65001));
    clRow.cl.SetPendingText(pclHold(), sText.c_str(), 65001);
    // The roads of a copy: a value held the same way, one whose road for the server's values is
    // settled, a new converter (a clone).
    CMemo clHeld(VQTYPE_DSTRW), clSettled(VQTYPE_DSTRW);
    ASSERT_TRUE(clSettled.cl.bSetValueDB("earlier", 7, 65001));
    ASSERT_TRUE(clHeld.cl.bCopyVariant(&clRow.cl));
    ASSERT_TRUE(clSettled.cl.bCopyVariant(&clRow.cl));
    CNAConvertVariant* pclClone = clRow.cl.pclGetCloneVariant();
    ASSERT_NE(pclClone, nullptr);
    pclClone->AddRef();
    for (const CNAConvertVariant* pcl :
         std::vector<const CNAConvertVariant*>{&clRow.cl, &clHeld.cl, &clSettled.cl, pclClone})
        EXPECT_TRUE(pcl->bPending());
    EXPECT_EQ(m_pclHold->nGetRef(), 5u);
    LetGo();
    EXPECT_EQ(sValue(clSettled.cl), sValue(clAtOnce.cl));
    EXPECT_TRUE(clRow.cl.bPending()) << "the others' reads leave it pending";
    EXPECT_EQ(sValue(*pclClone), sValue(clAtOnce.cl));
    pclClone->nRelease();
    clHeld.cl.SetNull();
    EXPECT_EQ(m_nFreed, 0);
    EXPECT_EQ(sValue(clRow.cl), sValue(clAtOnce.cl));
    EXPECT_EQ(m_nFreed, 1);
}

// The rows of one result copied in turn into one original, as every read of a browse copies its
// row's memo: each names its own row's text, and the result goes with the last holder, once.
TEST_F(NAConvertVariantPendingTest, RowsOfOneResultShareItsReference) {
    const std::vector<std::string> asRows = {"first \xC3\xA9", "second", "third \xE2\x82\xAC"};
    CMemo clRow(VQTYPE_DSTRW), clOriginal(VQTYPE_DSTRW);
    CNARowTextHold* pclResult = pclHold();
    for (size_t n = 0; n < asRows.size(); n++) {
        clRow.cl.SetPendingText(pclResult, asRows[n].c_str(), 65001);
        ASSERT_TRUE(clOriginal.cl.bCopyVariant(&clRow.cl));
        EXPECT_TRUE(clOriginal.cl.bPending()) << "row " << n;
        EXPECT_EQ(pclResult->nGetRef(), 3u) << "row " << n;
    }
    LetGo();
    CMemo clAtOnce(VQTYPE_DSTRW);
    ASSERT_TRUE(clAtOnce.cl.bSetValueDB(asRows.back().data(), asRows.back().size(), 65001));
    EXPECT_EQ(sValue(clOriginal.cl), sValue(clAtOnce.cl));
    EXPECT_EQ(m_nFreed, 0) << "the row still holds it";
    clRow.cl.SetNull();
    EXPECT_EQ(m_nFreed, 1);
}

// A browse's read copies its row into the original record by the held copy, row after row of one
// block, NULL rows among them: the original names its own row's text each time (the reference the
// row before took standing for it), NULL where the row is NULL, and keeps it when the host then
// sets the row; the result goes with the last holder, once.
TEST_F(NAConvertVariantPendingTest, HeldCopiesOfTheRowsOfOneResult) {
    const char* const apszRows[] = {"first \xC3\xA9", "second", nullptr, "fourth \xE2\x82\xAC",
                                    "fifth",          nullptr,  "last"};
    CMemo clRow(VQTYPE_DSTRW), clOriginal(VQTYPE_DSTRW);
    CNARowTextHold* pclResult = pclHold();
    for (size_t n = 0; n < std::size(apszRows); n++) {
        SCOPED_TRACE(n);
        if (apszRows[n] != nullptr)
            clRow.cl.SetPendingText(pclResult, apszRows[n], 65001);
        else
            clRow.cl.SetNull();
        ASSERT_TRUE(clOriginal.cl.bCopyHeldValue(&clRow.cl));
        EXPECT_EQ(clOriginal.cl.bPending(), apszRows[n] != nullptr);
        // The block's own reference, and the row's and the original's while they name one of its rows.
        EXPECT_EQ(pclResult->nGetRef(), apszRows[n] != nullptr ? 3u : 1u);
        CMemo clAtOnce(VQTYPE_DSTRW);
        if (apszRows[n] != nullptr)
            ASSERT_TRUE(clAtOnce.cl.bSetValueDB(apszRows[n], strlen(apszRows[n]), 65001));
        else
            clAtOnce.cl.SetNull();
        // Read from a copy of its own, which leaves the original's text where it is.
        CMemo clRead(VQTYPE_DSTRW);
        ASSERT_TRUE(clRead.cl.bCopyVariant(&clOriginal.cl));
        EXPECT_EQ(sValue(clRead.cl), sValue(clAtOnce.cl));
        EXPECT_EQ(clOriginal.cl.bPending(), apszRows[n] != nullptr);
    }
    // The host writes into the row: the original keeps the row as read.
    CAny clHost;
    SetDSTRW(&clHost, L"the host's");
    ASSERT_TRUE(clRow.cl.bSetValue(&clHost));
    LetGo();
    EXPECT_EQ(m_nFreed, 0) << "the original still names the last row";
    CMemo clLast(VQTYPE_DSTRW);
    ASSERT_TRUE(clLast.cl.bSetValueDB("last", 4, 65001));
    EXPECT_EQ(sValue(clOriginal.cl), sValue(clLast.cl));
    EXPECT_EQ(m_nFreed, 1);
}

// Two pending values of the same bytes are equal without being read (twins of one result, a row
// and its original); other bytes are compared as made values; NULL is NULL.
TEST_F(NAConvertVariantPendingTest, TwoPendingValuesCompareByTheirBytes) {
    const std::string sA = "twin", sA2 = "twin", sB = "other";
    CMemo clA(VQTYPE_DSTRW), clA2(VQTYPE_DSTRW), clB(VQTYPE_DSTRW), clNull(VQTYPE_DSTRW);
    clA.cl.SetPendingText(pclHold(), sA.c_str(), 65001);
    clA2.cl.SetPendingText(m_pclHold, sA2.c_str(), 65001);
    clB.cl.SetPendingText(m_pclHold, sB.c_str(), 65001);
    clNull.cl.SetNull();
    EXPECT_TRUE(CNAVariant::g_bEqualsNAVariant(&clA.cl, &clA2.cl));
    EXPECT_TRUE(clA.cl.bPending() && clA2.cl.bPending());
    EXPECT_FALSE(CNAVariant::g_bEqualsNAVariant(&clA.cl, &clNull.cl));
    EXPECT_FALSE(CNAVariant::g_bEqualsNAVariant(&clA.cl, &clB.cl));
    EXPECT_FALSE(CNAVariant::g_bEqualsNAVariant(&clA.cl, nullptr));
    EXPECT_NE(clA.cl.nCmp(&clB.cl), 0);
}

// A long value read back just after the host wrote it, the very value the converter holds,
// stays the host's (its buffer shared, nothing pending); any other is pending. Short values are
// read afresh as before.
TEST_F(NAConvertVariantPendingTest, AValueAlreadyHeldStaysTheHosts) {
    std::string sText;
    for (int i = 0; i < 200; i++) sText += i % 40 == 0 ? "\xC3\xA9\xF0\x9F\x98\x80" : "xy";
    std::wstring wsText(sText.size(), L'\0');
    wsText.resize(static_cast<size_t>(MultiByteToWideChar(65001, 0, sText.data(), static_cast<int>(sText.size()),
                                                          wsText.data(), static_cast<int>(wsText.size()))));
    std::string sBytes, sHex = "\\x";
    for (int i = 0; i < 400; i++) {
        sBytes += static_cast<char>(i * 13);
        char sz[3];
        snprintf(sz, sizeof(sz), "%02X", static_cast<unsigned char>(i * 13));
        sHex += sz;
    }
    CAny clText, clBytes;
    clText.__SetType(VQTYPE_DSTRW, 0);
    clText.pclGetValeur()->SetValue(wsText.data(), static_cast<unsigned long>(wsText.size() * sizeof(wchar_t)));
    clText.ClearFlags(VQTYPE_FLAG_NULL);
    clBytes.SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
    auto pWhere = [](const CAny& c) {
        void* p = nullptr;
        c.pclGetValeur()->nGetDataAdr(&p);
        return p;
    };
    struct Case {
        CAny* pclHost;
        std::string sSame, sOther;
    };
    std::string sOtherText = sText, sOtherHex = sHex;
    sOtherText.back() = 'q';
    sOtherHex.back() = sOtherHex.back() == '0' ? '1' : '0';
    for (const Case& c : {Case{&clText, sText, sOtherText}, Case{&clBytes, sHex, sOtherHex}}) {
        SCOPED_TRACE(c.pclHost->nGetType());
        CMemo cl(c.pclHost->nGetType());
        ASSERT_TRUE(cl.cl.bSetValue(c.pclHost));
        cl.cl.SetPendingText(pclHold(), c.sSame.c_str(), 65001);
        EXPECT_FALSE(cl.cl.bPending());
        EXPECT_EQ(pWhere(*cl.cl.pclGetValue()), pWhere(*c.pclHost));
        cl.cl.SetPendingText(m_pclHold, c.sOther.c_str(), 65001);
        EXPECT_TRUE(cl.cl.bPending());
        EXPECT_NE(sValue(cl.cl), sAny(*c.pclHost));
    }
}

// A pending memo compared with the host's new value (a modify's test of whether the memo changed)
// without being made: where the text tells, the answer is the host's strict equality of the value
// made; where it cannot (damaged text, stray digits, another type, NULL), it says so.
TEST_F(NAConvertVariantPendingTest, ComparedWithTheHostsValueAsTheHostWouldCompareIt) {
    auto clWide = [](const std::wstring& ws) {
        CAny cl;
        cl.__SetType(VQTYPE_DSTRW, 0);
        cl.pclGetValeur()->SetValue(ws.data(), static_cast<unsigned long>(ws.size() * sizeof(wchar_t)));
        cl.ClearFlags(VQTYPE_FLAG_NULL);
        return cl;
    };
    auto clBytes = [](const std::string& s) {
        CAny cl;
        cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        return cl;
    };
    CAny clNull;
    clNull.__SetType(VQTYPE_DSTRW, 0);
    clNull.SetNull(1);
    struct Case {
        unsigned short nType;
        std::string sServer;
        CAny clHost;
        int nExpected;  // -1: the text cannot tell
    };
    const std::vector<Case> tab = {
        {VQTYPE_DSTRW, "same \xC3\xA9\xF0\x9F\x98\x80", clWide(L"same \u00e9\U0001F600"), 1},
        {VQTYPE_DSTRW, "same", clWide(L"Same"), 0},
        {VQTYPE_DSTRW, "same", clWide(L"same "), 0},
        {VQTYPE_DSTRW, "same", clWide(L"sam"), 0},
        {VQTYPE_DSTRW, "a\xC3(", clWide(L"a"), -1},
        {VQTYPE_DSTRW, "same", clNull, -1},
        {VQTYPE_DSTRW, "same", clBytes("same"), -1},
        {VQTYPE_BIN, "\\x00ff", clBytes(std::string("\x00\xff", 2)), 1},
        {VQTYPE_BIN, "\\x00ff", clBytes(std::string("\x00\xfe", 2)), 0},
        {VQTYPE_BIN, "\\x00ff", clBytes(std::string("\x00", 1)), 0},
        {VQTYPE_BIN, "\\x", clBytes(""), 1},
        {VQTYPE_BIN, "\\x0g", clBytes(""), -1},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.sServer);
        CMemo clPending(c.nType);
        clPending.cl.SetPendingText(pclHold(), c.sServer.c_str(), 65001);
        EXPECT_EQ(clPending.cl.nPendingEquals(&c.clHost), c.nExpected);
        EXPECT_TRUE(clPending.cl.bPending()) << "compared, not made";
        if (c.nExpected < 0) continue;
        // The host's own test of the value made.
        CAny clMade;
        ASSERT_TRUE(clPending.cl.bGetValue(&clMade));
        int nDiff = -1;
        ASSERT_EQ(nDifferent(clMade, c.clHost, &nDiff, 0), VQERR_OK);
        EXPECT_EQ(nDiff == 0, c.nExpected == 1);
    }
}

// What a copy can leave in a memo's converter: the roads of its value and of the server's values,
// its room, the server's length, whether its text still waits in a result, and its value.
std::string sMemoState(const CNAConvertVariant& cl) {
    return std::to_string(cl.eGetVarType()) + "/" + std::to_string(cl.eGetStorageDB()) + " room " +
           std::to_string(cl.nGetCapacity()) + "/" + std::to_string(cl.nGetDataSize()) + " server " +
           std::to_string(cl.nGetDataLengthDB()) + (cl.bPending() ? " pending " : " made ") + sValue(cl);
}

// An original copies a block's memos from the row's converter, as a browse's reads do; between two
// rows something changes the row's converter or the original, before or after the next row's text
// is left in the result or its NULL set. The original's copy of that row leaves what the whole copy
// leaves: that of a peer that took the same first copy and the same change, then was told again
// that it hands no server's text on (it hands none): a call that may change it, which no copy takes
// the short road after. The rows as the fill leaves them: texts of one block, NULLs among them, and
// the next block's first row.
TEST_F(NAConvertVariantPendingTest, HeldCopyOfABlocksNextRowLeavesWhatAWholeCopyLeaves) {
    struct stCase {
        const char* pszWhat;
        bool bOnOriginal;
        std::function<void(CNAConvertVariant*)> fnChange;
    };
    auto fnHostValue = [](CNAConvertVariant* pcl) {
        CAny clHost;
        SetDSTRW(&clHost, L"the host's");
        ASSERT_TRUE(pcl->bSetValue(&clHost));
    };
    auto fnRead = [](CNAConvertVariant* pcl) {
        CAny clOut;
        ASSERT_TRUE(pcl->bGetValue(&clOut));
    };
    int nOtherFreed = 0;
    CNARowTextHold* pclOtherResult = new CCountedHold(&nOtherFreed);
    const std::vector<stCase> tabCases = {
        {"nothing", false, [](CNAConvertVariant*) {}},
        {"the row's memo read", false, fnRead},
        {"the row's memo made NULL", false, [](CNAConvertVariant* pcl) { pcl->SetNull(); }},
        {"the row's memo given the host's value", false, fnHostValue},
        {"the row's memo made NULL in place", false,
         [](CNAConvertVariant* pcl) { pcl->pclGetValue()->SetFlags(VQTYPE_FLAG_NULL); }},
        {"the row's memo a text of another result", false,
         [&](CNAConvertVariant* pcl) { pcl->SetPendingText(pclOtherResult, "another result", 65001); }},
        {"the row's memo made 8-bit", false, [](CNAConvertVariant* pcl) { pcl->InitTypeVariantAny(VQTYPE_DSTRA, 0); }},
        {"the original read", true, fnRead},
        {"the original made NULL", true, [](CNAConvertVariant* pcl) { pcl->SetNull(); }},
        {"the original given the host's value", true, fnHostValue},
        {"the original made NULL in place", true,
         [](CNAConvertVariant* pcl) { pcl->pclGetValue()->SetFlags(VQTYPE_FLAG_NULL); }},
        {"the original copied another memo", true,
         [&](CNAConvertVariant* pcl) {
             CMemo clOther(VQTYPE_DSTRW);
             clOther.cl.SetPendingText(pclOtherResult, "another result", 65001);
             ASSERT_TRUE(pcl->bCopyHeldValue(&clOther.cl));
         }},
    };
    const std::vector<std::string> asRows = {"first \xC3\xA9", "second", "third \xE2\x82\xAC"};
    // Each row's memo: a text of the block (B), NULL (N), a text of the next block (X), the change
    // made before the last row.
    const std::vector<std::string> asSequences = {"BBB", "BBN", "BNB", "BNN", "NNB", "BBX", "BNX", "NBX"};
    int nNextFreed = 0;
    for (const std::string& sSequence : asSequences) {
        for (const stCase& st : tabCases) {
            for (const bool bBeforeWrite : {true, false}) {
                SCOPED_TRACE(sSequence + ": " + st.pszWhat +
                             (bBeforeWrite ? ", before the write" : ", after the write"));
                CMemo clRow(VQTYPE_DSTRW), clOriginal(VQTYPE_DSTRW), clPeer(VQTYPE_DSTRW);
                CNARowTextHold* pclResult = pclHold();
                CNARowTextHold* pclNext = new CCountedHold(&nNextFreed);
                // The memo's step of the row's fill.
                auto fnFill = [&](size_t n) {
                    if (!clRow.cl.bIsRowMemoOf(VQTYPE_DSTRW)) clRow.cl.InitTypeVariantAny(VQTYPE_DSTRW, 0);
                    if (sSequence[n] == 'N')
                        clRow.cl.SetRowMemoNull();
                    else
                        clRow.cl.SetPendingText(sSequence[n] == 'X' ? pclNext : pclResult, asRows[n].c_str(), 65001);
                };
                for (size_t n = 0; n + 1 < asRows.size(); n++) {
                    fnFill(n);
                    ASSERT_TRUE(clOriginal.cl.bCopyHeldValue(&clRow.cl));
                    ASSERT_TRUE(clPeer.cl.bCopyHeldValue(&clRow.cl));
                }
                const uint64_t nSerial = clOriginal.cl.nGetSerial();
                const uint64_t nRowSerial = clRow.cl.nGetSerial();
                CNAConvertVariant* pclChanged = st.bOnOriginal ? &clOriginal.cl : &clRow.cl;
                if (bBeforeWrite) {
                    ASSERT_NO_FATAL_FAILURE(st.fnChange(pclChanged));
                }
                if (st.bOnOriginal) {
                    ASSERT_NO_FATAL_FAILURE(st.fnChange(&clPeer.cl));
                }
                fnFill(asRows.size() - 1);
                if (!bBeforeWrite) {
                    ASSERT_NO_FATAL_FAILURE(st.fnChange(pclChanged));
                }
                clPeer.cl.SetServerTextTarget(nullptr);
                EXPECT_EQ(clOriginal.cl.bCopyHeldValue(&clRow.cl), clPeer.cl.bCopyHeldValue(&clRow.cl));
                if (st.pszWhat == tabCases[0].pszWhat) {
                    // The fill's roads keep the row's serial, so that the copy may take its short road:
                    // a block's next row with nothing between takes the text's place alone.
                    EXPECT_EQ(clRow.cl.nGetSerial(), nRowSerial);
                    if (sSequence == "BBB") {
                        EXPECT_EQ(clOriginal.cl.nGetSerial(), nSerial);
                    }
                }
                EXPECT_EQ(sMemoState(clOriginal.cl), sMemoState(clPeer.cl));
                pclNext->Release();
            }
        }
    }
    // Each next block went with its last holder, once.
    EXPECT_EQ(nNextFreed, static_cast<int>(asSequences.size() * tabCases.size() * 2));
    pclOtherResult->Release();
}

}  // namespace
