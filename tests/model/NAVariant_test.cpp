// The variant value holder: copies, typed setters, byte and host comparison, equality with NULL
// operands, emptiness, the checksum, and values loaded from and stored to files.
#include "native/model/NAVariant.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TString.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "tests/host/TempDir.h"
#include "tests/model/ModelTestSupport.h"
#include "variant/Money.h"

namespace {

class NAVariantTest : public ModelTest {};

// A binary value holding the given bytes.
void SetBytes(CNAVariant* pcl, const std::string& s) {
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    pcl->bSetValue(&cl);
}

// Little-endian 32-bit words are summed first, then each leftover byte, modulo 2^32. For abc, 0x61
// + 0x62 + 0x63 = 0x126. For abcdefg, 0x64636261 + 0x65 + 0x66 + 0x67 = 0x64636393. For the nine
// bytes, two words of 0xFFFFFFFF plus 1 wrap to 0xFFFFFFFF.
TEST_F(NAVariantTest, ChecksumAddsWordsThenBytes) {
    struct Case {
        std::string sBytes;
        uint32_t nExpected;
    };
    const Case tab[] = {
        {"", 0},
        {"a", 0x61},
        {"abc", 0x126},
        {"abcd", 0x64636261},
        {"abcde", 0x646362C6},
        {"abcdefg", 0x64636393},
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 9), 0xFFFFFFFFu + 0xFFFFFFFFu + 1u},  // modulo 2^32
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(c.sBytes.size());
        CNAVariant cl;
        SetBytes(&cl, c.sBytes);
        EXPECT_EQ(cl.nChecksum32(), c.nExpected);
    }
    // A variant that was never given a value sums to 0.
    CNAVariant clVide;
    EXPECT_EQ(clVide.nChecksum32(), 0u);
}

TEST_F(NAVariantTest, TypedSettersSetTheTypeAndClearTheFlags) {
    CNAVariant cl;
    struct Case {
        const char* pszNom;
        void (*pfSet)(CNAVariant&);
        unsigned short nType;
    };
    const Case tab[] = {
        {"bool", [](CNAVariant& c) { c.bSetValue(true); }, 1},
        {"uchar", [](CNAVariant& c) { c.bSetValue(static_cast<unsigned char>(1)); }, 2},
        {"ushort", [](CNAVariant& c) { c.bSetValue(static_cast<unsigned short>(1)); }, 3},
        {"uint", [](CNAVariant& c) { c.bSetValue(1u); }, 4},
        {"ulong", [](CNAVariant& c) { c.bSetValue(1ul); }, 5},
        {"char", [](CNAVariant& c) { c.bSetValue('a'); }, 6},
        {"short", [](CNAVariant& c) { c.bSetValue(static_cast<short>(1)); }, 7},
        {"int", [](CNAVariant& c) { c.bSetValue(1); }, 8},
        {"long", [](CNAVariant& c) { c.bSetValue(1l); }, 9},
        {"money", [](CNAVariant& c) { c.bSetValue(gstMillion); }, 10},
        {"float", [](CNAVariant& c) { c.bSetValue(1.5f); }, 11},
        {"double", [](CNAVariant& c) { c.bSetValue(1.5); }, 12},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(c.pszNom);
        // Both flags are set before each setter, so an exact type match afterwards proves that the
        // setter cleared them.
        cl.pclGetValue()->SetFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
        c.pfSet(cl);
        EXPECT_EQ(cl.pclGetValue()->nGetType(), c.nType);
        // The item type reported agrees with the mapping of the same type code.
        EXPECT_EQ(cl.eNAGetItemTypeValue(), ConvertVQTypeToeItem(c.nType));
    }
    // Read back as 64 bits, -7 keeps its sign.
    cl.bSetValue(-7l);
    EXPECT_EQ(tBrut<int64_t>(*cl.pclGetValue()), -7);
}

TEST_F(NAVariantTest, CopiesInBothDirections) {
    CNAVariant cl;
    CAny clIn;
    SetDSTRA(&clIn, "abc");
    // The 0x400 flag set on the input is carried into the type word of every later read.
    clIn.SetFlags(VQTYPE_FLAG_0400);
    EXPECT_TRUE(cl.bSetValue(&clIn));
    EXPECT_EQ(sTexteA(*cl.pclGetValue()), "abc");
    CAny clOut;
    // The output held an integer before, and the read replaces its type entirely.
    clOut.SetI4(5);
    EXPECT_TRUE(cl.bGetValue(&clOut));
    EXPECT_EQ(clOut.nGetType(), VQTYPE_DSTRA | VQTYPE_FLAG_0400);
    EXPECT_EQ(sTexteA(clOut), "abc");
    // The held value onto itself: nothing changes.
    EXPECT_TRUE(cl.bGetValue(cl.pclGetValue()));
    EXPECT_TRUE(cl.bSetValue(cl.pclGetValue()));
    EXPECT_EQ(sTexteA(*cl.pclGetValue()), "abc");

    // A copy of nothing keeps the type, empties the value and makes it NULL.
    EXPECT_TRUE(cl.bCopyVariant(nullptr));
    // Only the NULL flag is added to the text type; the 0x400 flag is gone.
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_DSTRA | VQTYPE_FLAG_NULL);
    EXPECT_EQ(sTexteA(*cl.pclGetValue()), "");
    CNAVariant clAutre;
    clAutre.bSetValue(42);
    // A copy from another variant takes its type, I4 with no flags, and a copy onto itself keeps
    // 42.
    EXPECT_TRUE(cl.bCopyVariant(&clAutre));
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_I4);
    EXPECT_TRUE(cl.bCopyVariant(&cl));
    EXPECT_EQ(tBrut<int32_t>(*cl.pclGetValue()), 42);
}

// A held value read into the host's fresh variant (a memo read back row after row: the wide
// text's class installed in place) gives what the read into variants of any other state gives:
// the type word with the held value's flags, the same string shared, the same value area. Wide
// texts (with a string, empty, NULL, with the 0x400 flag) and values of other types.
TEST_F(NAVariantTest, AReadIntoAFreshVariantIsTheReadIntoAnyOther) {
    struct Case {
        const char* pszName;
        void (*pfnHeld)(CAny&);
    };
    const Case aCases[] = {
        {"wide text", [](CAny& c) { SetDSTRW(&c, L"un m\u00e9mo"); }},
        {"empty wide text", [](CAny& c) { SetDSTRW(&c, L""); }},
        {"wide text without a string", [](CAny& c) { c.__SetType(VQTYPE_DSTRW, 0); }},
        {"NULL wide text",
         [](CAny& c) {
             SetDSTRW(&c, L"x");
             c.SetNull(1);
         }},
        {"wide text flagged 0x400",
         [](CAny& c) {
             SetDSTRW(&c, L"y");
             c.SetFlags(VQTYPE_FLAG_0400);
         }},
        {"8-bit text", [](CAny& c) { SetDSTRA(&c, "abc"); }},
        {"integer", [](CAny& c) { c.SetI4(-7); }},
    };
    for (const Case& stCase : aCases) {
        SCOPED_TRACE(stCase.pszName);
        CAny clHeld;
        stCase.pfnHeld(clHeld);
        CNAVariant cl;
        ASSERT_TRUE(cl.bSetValue(&clHeld));
        const CAny* pclHeld = cl.pclGetValue();

        // The default-constructed variant is read first and serves as the reference for the other
        // targets.
        CAny clFresh;
        ASSERT_TRUE(cl.bGetValue(&clFresh));
        CAny clNull;
        clNull.SetNull(1);
        CAny clOther;
        SetDSTRW(&clOther, L"a text of its own");
        CAny clInteger;
        clInteger.SetI8(12);
        // The other targets are a NULL-only variant, one holding a wide string of its own, and a
        // 64-bit integer.
        for (CAny* pclOut : {&clNull, &clOther, &clInteger}) {
            ASSERT_TRUE(cl.bGetValue(pclOut));
            EXPECT_EQ(pclOut->nGetType(), clFresh.nGetType());
            // Equal value areas mean the target holds the same string the fresh read got, not an
            // equal copy of it.
            EXPECT_EQ(memcmp(pclOut->pbyGetValeur(), clFresh.pbyGetValeur(), 40), 0);
        }
        // The fresh read also matches the held value's type word and area.
        EXPECT_EQ(clFresh.nGetType(), pclHeld->nGetType());
        EXPECT_EQ(memcmp(clFresh.pbyGetValeur(), pclHeld->pbyGetValeur(), 40), 0);
    }
}

TEST_F(NAVariantTest, CompareByBytesOrThroughTheHost) {
    CNAVariant cl;
    CAny clAutre;
    struct Case {
        const char* pszA;
        const char* pszB;
        int nExpected;
        int nHostCalls;
    };
    // Texts of equal length are compared byte by byte as unsigned values, with no host call, so
    // 0xE9 against e (0x65) gives 1. Texts of different lengths are passed to the host's
    // comparison once.
    const Case tab[] = {
        {"abc", "abc", 0, 0}, {"abc", "abd", -1, 0},
        {"abd", "abc", 1, 0}, {"\xE9", "e", 1, 0},  // bytes compare unsigned
        {"abc", "ab", 1, 1},                        // lengths differ: the host decides
        {"ab", "abc", -1, 1},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(testing::Message() << c.pszA << " " << c.pszB);
        // The host's call counts are reset for each case, so the count checked is only that case's
        // own.
        standin::ResetVM();
        CAny clA;
        SetDSTRA(&clA, c.pszA);
        cl.bSetValue(&clA);
        SetDSTRA(&clAutre, c.pszB);
        EXPECT_EQ(cl.nCmp(&clAutre), c.nExpected);
        EXPECT_EQ(standin::nGetVMCalls("nComparaisonEx"), c.nHostCalls);
    }
    // A variant compared with itself gives 0.
    EXPECT_EQ(cl.nCmp(&cl), 0);
    // A failed host comparison answers 0.
    clAutre.SetI4(1);
    EXPECT_EQ(cl.nCmp(&clAutre), 0);
}

TEST_F(NAVariantTest, EqualityWithNullOperands) {
    CNAVariant cl;
    CAny clNull;
    // An I4 marked NULL is used, so the type alone does not decide equality.
    clNull.SetI4(0);
    clNull.SetNull(1);
    CAny clVide;
    CAny clUn;
    clUn.SetI4(1);
    EXPECT_TRUE(cl.bEqualsNAVariant(&clNull));  // no type against NULL
    EXPECT_TRUE(cl.bEqualsNAVariant(&clVide));
    EXPECT_FALSE(cl.bEqualsNAVariant(&clUn));
    cl.bSetValue(1);
    EXPECT_TRUE(cl.bEqualsNAVariant(&clUn));
    EXPECT_FALSE(cl.bEqualsNAVariant(&clNull));

    // The static form treats a null pointer as a NULL value: it equals a NULL converter and
    // another null pointer, but not the value 3.
    CNAConvertVariant clA(nullptr, nullptr), clB(nullptr, nullptr);
    clA.InitTypeVariantAny(VQTYPE_I4, 0);
    clB.InitTypeVariantAny(VQTYPE_I4, 0);
    clA.SetNull();
    EXPECT_TRUE(CNAVariant::g_bEqualsNAVariant(nullptr, &clA));
    EXPECT_TRUE(CNAVariant::g_bEqualsNAVariant(nullptr, nullptr));
    clB.bSetValue(3);
    EXPECT_FALSE(CNAVariant::g_bEqualsNAVariant(&clB, nullptr));
    // NULL against 3 is unequal; once both hold 3 they are equal.
    EXPECT_FALSE(CNAVariant::g_bEqualsNAVariant(&clA, &clB));
    clA.bSetValue(3);
    EXPECT_TRUE(CNAVariant::g_bEqualsNAVariant(&clA, &clB));
}

TEST_F(NAVariantTest, EmptinessTests) {
    struct Case {
        const char* pszNom;
        void (*pfSet)(CAny&);
        bool bEmptyString, bEmptyStringEx, bNumeric0;
    };
    // Dates and times count only for the Ex test. Zero numbers and false count only as numeric
    // zero. A missing type or a NULL text counts for all three.
    const Case tab[] = {
        {"no type", [](CAny&) {}, true, true, true},
        {"NULL text",
         [](CAny& c) {
             SetDSTRA(&c, "x");
             c.SetNull(1);
         },
         true, true, true},
        {"empty text", [](CAny& c) { SetDSTRA(&c, ""); }, true, true, false},
        {"text", [](CAny& c) { SetDSTRA(&c, "x"); }, false, false, false},
        {"empty wide text", [](CAny& c) { SetDSTRW(&c, L""); }, true, true, false},
        {"wide text", [](CAny& c) { SetDSTRW(&c, L"x"); }, false, false, false},
        {"empty date", [](CAny& c) { c.SetDATEA(""); }, false, true, false},
        {"date", [](CAny& c) { c.SetDATEA("20240101"); }, false, false, false},
        {"empty wide time", [](CAny& c) { c.SetTIMEW(L""); }, false, true, false},
        {"integer 0", [](CAny& c) { c.SetI4(0); }, false, false, true},
        {"integer 5", [](CAny& c) { c.SetI4(5); }, false, false, false},
        {"real 0", [](CAny& c) { c.SetR8(0.0); }, false, false, true},
        {"boolean false", [](CAny& c) { c.SetBOOL(0); }, false, false, true},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(c.pszNom);
        CAny clValue;
        c.pfSet(clValue);
        CNAVariant cl;
        // In the no-type case the variant is never set, since the CAny has no type code.
        if (clValue.nGetTypeCode() != 0) cl.bSetValue(&clValue);
        EXPECT_EQ(cl.bIsEmptyString(), c.bEmptyString);
        EXPECT_EQ(cl.bIsEmptyStringEx(), c.bEmptyStringEx);
        EXPECT_EQ(cl.bIsNumeric0(), c.bNumeric0);
        // The last test holds, in every case, as the OR of the Ex and numeric-zero tests; an empty
        // date, for example, could be NULL though it is not an empty string.
        EXPECT_EQ(cl.bCouldBeNullOnYF(), c.bEmptyStringEx || c.bNumeric0);
    }
}

TEST_F(NAVariantTest, ChangeOfTypeThroughTheHost) {
    CNAVariant cl;
    CAny clText;
    SetDSTRA(&clText, "123");
    cl.bSetValue(&clText);
    // The host converts 123 into an I4 holding 123; the text 12a cannot convert, so the conversion
    // returns false.
    EXPECT_TRUE(cl.bChangeItemType(NA_IT_I4, 0));
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_I4);
    EXPECT_EQ(tBrut<int32_t>(*cl.pclGetValue()), 123);
    SetDSTRA(&clText, "12a");
    cl.bSetValue(&clText);
    EXPECT_FALSE(cl.vbChangeVQType(VQTYPE_I4, 0));
    EXPECT_EQ(sTexteA(*cl.pclGetValue()), "12a");  // unchanged
}

class NAVariantFileTest : public CTempDirTest {
protected:
    // Each test gets a temporary directory and has the host installed before any variant call.
    void SetUp() override {
        CTempDirTest::SetUp();
        KXInstallStandInHost();
    }
};

TEST_F(NAVariantFileTest, StoreAndLoadTheBytesAsTheyAre) {
    std::string sData;
    // Each byte comes from its index masked to 8 bits, so 40000 bytes cover every byte value many
    // times over.
    for (int i = 0; i < 40000; i++) sData += static_cast<char>((i * 7 + i / 256) & 0xFF);
    ASSERT_TRUE(WriteFile(sPath("in.bin"), sData));

    CNAVariant cl;
    ASSERT_TRUE(cl.bLoadFile(wsPath(L"in.bin").c_str(), nullptr, 1));
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_BIN);
    ASSERT_EQ(cl.nGetSize(), sData.size());
    EXPECT_EQ(memcmp(cl.pGetData(), sData.data(), sData.size()), 0);

    ASSERT_TRUE(cl.bStoreFile(wsPath(L"out.bin").c_str(), nullptr));
    EXPECT_EQ(sReadFile(sPath("out.bin")), sData);

    // As text, the same bytes in an 8-bit dynamic text.
    ASSERT_TRUE(WriteFile(sPath("in.txt"), "caf\xE9 au lait"));
    // With 0 the file loads as 8-bit text, and 0xE9 is kept as the same byte.
    ASSERT_TRUE(cl.bLoadFile(wsPath(L"in.txt").c_str(), nullptr, 0));
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_DSTRA);
    EXPECT_EQ(sTexteA(*cl.pclGetValue()), "caf\xE9 au lait");
    ASSERT_TRUE(cl.bStoreFile(wsPath(L"out.txt").c_str(), nullptr));
    EXPECT_EQ(sReadFile(sPath("out.txt")), "caf\xE9 au lait") << "a text's terminator is not written";
}

TEST_F(NAVariantFileTest, EmptyAndMissingFiles) {
    ASSERT_TRUE(WriteFile(sPath("vide"), ""));
    // An empty file loads in both modes, replacing the integer 5 with BIN or DSTRA by the flag,
    // with no useful bytes.
    for (int bBinary : {0, 1}) {
        CNAVariant cl;
        cl.bSetValue(5);
        ASSERT_TRUE(cl.bLoadFile(wsPath(L"vide").c_str(), nullptr, bBinary));
        EXPECT_EQ(cl.pclGetValue()->nGetType(), bBinary ? VQTYPE_BIN : VQTYPE_DSTRA);
        EXPECT_TRUE(cl.pclGetValue()->pclGetValeur()->nGetUtilDataSize(nullptr) == 0);
        // n starts at 99, so reading it as 0 shows that the call wrote the size.
        unsigned long n = 99;
        cl.pclGetValue()->pclGetValeur()->nGetUtilDataSize(&n);
        EXPECT_EQ(n, 0u);
    }
    CNAVariant cl;
    cl.bSetValue(5);
    EXPECT_FALSE(cl.bLoadFile(wsPath(L"absent").c_str(), nullptr, 1));  // no error object: nothing recorded
    // A failed load leaves the integer in place.
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_I4);
    // A store into a directory that does not exist fails.
    EXPECT_FALSE(cl.bStoreFile(wsPath(L"no/such/dir/file").c_str(), nullptr));

    // With an error object: user error 15 naming the file, its code as information 16.
    for (bool bStore : {false, true}) {
        // Each round gets a fresh error holder, so the checks below see only that round's error.
        CErrorHolder clErr;
        const std::wstring sFichier = wsPath(bStore ? L"no/such/dir/file" : L"absent");
        if (bStore)
            EXPECT_FALSE(cl.bStoreFile(sFichier.c_str(), clErr.p));
        else
            EXPECT_FALSE(cl.bLoadFile(sFichier.c_str(), clErr.p, 0));
        EXPECT_EQ(clErr.nCode(), 15u);
        EXPECT_EQ(clErr.nInfo(CXError::EIT_NATIVECODE), 15u);
        EXPECT_NE(clErr.sUser().find(sFichier), std::wstring::npos);
        // A system message accompanies the file error.
        EXPECT_STRNE(clErr.p->pszGetSystemErrorMessage(), L"");
    }
}

TEST_F(NAVariantFileTest, AFileTooLargeForAValueIsRefused) {
    // A directory opens, and its size reads as the largest 64-bit offset: far more than a value
    // can hold, so it is refused as the memory it would need before anything is read.
    CErrorHolder clErr;
    CNAVariant cl;
    cl.bSetValue(3);
    // The temporary directory itself is given as the file; the load fails with code 12, and the
    // value keeps its I4 type.
    EXPECT_FALSE(cl.bLoadFile(m_wsDir.c_str(), clErr.p, 1));
    EXPECT_EQ(clErr.nCode(), 12u);
    EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_I4);
}

}  // namespace
