// The host's operators: the binding the host makes with bInitVQCalcFromVM (the 30 names in their
// order, refusals, a name missing), passing it on to another module, and the operators on CAny
// values against the stand-in virtual machine (NULL rules, derived comparisons, results as values,
// arithmetic taking over the host's result) with the text dump of a value.
#include "variant/VQCalc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "core/TString.h"
#include "tests/host/StandInVM.h"
#include "tests/host/TestSupport.h"
#include "variant/Any.h"
#include "variant/VQConv.h"

namespace {

// The host's names in the order the library binds them, written out here rather than read from the
// library's own table, so that a name changed or moved there is caught.
const char* const g_tabpszNoms[] = {
    "bCanCompareEx",
    "wAjouteEx",
    "wSoustraitEx",
    "wMultiplieEx",
    "wDiviseEx",
    "wModuloEx",
    "nComparaisonEx",
    "nEgaliteEx",
    "nSuperieurEx",
    "nInferieurEx",
    "nPresqueEgalEx",
    "nSoupleEgalEx",
    "nCommenceParEx",
    "nCommenceParSoupleEx",
    "nCommenceParTresSoupleEx",
    "nContientEx",
    "nContientSoupleEx",
    "nContientTresSoupleEx",
    "nTermineParEx",
    "nTermineParSoupleEx",
    "nTermineParTresSoupleEx",
    "nETLogiqueEx",
    "nOULogiqueEx",
    "nNONLogiqueEx",
    "nNegationEx",
    "nAdditionEx",
    "nSoustractionEx",
    "nMultiplicationEx",
    "nDivisionEx",
    "nModuloEx",
};
// The table must hold exactly as many names as the library binds, so every loop below that indexes
// it by slot stays in range.
static_assert(std::size(g_tabpszNoms) == CVQCalc::NB_FONCTIONS);

// Each test starts from a fresh host, an empty call log and no binding. The bound pointers are
// statics of CVQCalc, so a binding left by an earlier test would otherwise show through.
class VQCalcBindingTest : public testing::Test {
protected:
    void SetUp() override {
        KXInstallStandInHost();
        standin::ResetVM();
        CVQCalc::s_Reset();
    }
    // Unbinding after each test as well leaves the derived fixtures and any later suite to start
    // unbound.
    void TearDown() override { CVQCalc::s_Reset(); }

    static void* hVM() { return standin::hGetModule(); }
    // Casts the function bound in slot i to void*, so it can be compared with the address dlsym
    // finds for the same name.
    static void* pfnLie(int i) { return reinterpret_cast<void*>(CVQCalc::s_tabpfn[i]); }
};

// Binding with version 2 and compatibility 2 returns 1. Each slot then holds the name written
// above and the very address the module exports under it.
TEST_F(VQCalcBindingTest, BindsTheThirtyNamesInOrder) {
    ASSERT_EQ(bInitVQCalcFromVM(hVM(), 2, 2), 1);
    for (int i = 0; i < CVQCalc::NB_FONCTIONS; i++) {
        SCOPED_TRACE(g_tabpszNoms[i]);
        EXPECT_STREQ(CVQCalc::s_tabpszNom[i], g_tabpszNoms[i]);
        // The address comes from the module itself, so a slot bound to the wrong export or to a
        // copy of the function fails.
        void* pfn = dlsym(hVM(), g_tabpszNoms[i]);
        ASSERT_NE(pfn, nullptr);
        EXPECT_EQ(pfnLie(i), pfn);
    }
    EXPECT_EQ(CVQCalc::s_hInstanceVM, hVM());
    EXPECT_EQ(CVQCalc::s_nVersion, 2);
    EXPECT_EQ(CVQCalc::s_nCompatibilite, 2);
    EXPECT_TRUE(standin::GetVMCalls().empty());  // binding calls nothing
}

// Each case has a version below 2, a compatibility above 2, or both. Each one returns 0 and leaves
// every slot and the kept module null.
TEST_F(VQCalcBindingTest, RefusesOldVersionsAndLevelsBindingNothing) {
    struct Case {
        int nVersion, nCompatibilite;
    } aCases[] = {{1, 0}, {2, 3}, {1, 3}, {0, 0}};
    for (const Case& c : aCases) {
        // Names the failing pair, such as "1/3", in the failure output.
        SCOPED_TRACE(testing::Message() << c.nVersion << "/" << c.nCompatibilite);
        EXPECT_EQ(bInitVQCalcFromVM(hVM(), c.nVersion, c.nCompatibilite), 0);
        for (int i = 0; i < CVQCalc::NB_FONCTIONS; i++) EXPECT_EQ(pfnLie(i), nullptr);
        EXPECT_EQ(CVQCalc::s_hInstanceVM, nullptr);
    }
}

// A module without the last name still gets the first 29 names bound from it, yet binding returns
// 0 and the module is not kept.
TEST_F(VQCalcBindingTest, ALastNameMissingLeavesTheOthersBound) {
    void* h = standin::hVMWithout("nModuloEx");
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_EQ(bInitVQCalcFromVM(h, 2, 2), 0);
    // The bound i + 1 < NB_FONCTIONS stops one short, skipping the last slot, MODULO_EX, whose
    // name is the one missing.
    for (int i = 0; i + 1 < CVQCalc::NB_FONCTIONS; i++) EXPECT_EQ(pfnLie(i), dlsym(h, g_tabpszNoms[i])) << i;
    EXPECT_EQ(pfnLie(CVQCalc::MODULO_EX), nullptr);
    EXPECT_EQ(CVQCalc::s_hInstanceVM, nullptr);  // the module is kept only when every name is found

    // Over an earlier full binding, the missing one keeps the earlier module's function.
    ASSERT_EQ(bInitVQCalcFromVM(hVM(), 2, 2), 1);
    // Binding the short module over a full binding replaces each slot it can resolve, for example
    // EGALITE. It leaves MODULO_EX and the kept module as the full binding set them.
    EXPECT_EQ(bInitVQCalcFromVM(h, 2, 2), 0);
    EXPECT_EQ(pfnLie(CVQCalc::EGALITE), dlsym(h, "nEgaliteEx"));
    EXPECT_EQ(pfnLie(CVQCalc::MODULO_EX), dlsym(hVM(), "nModuloEx"));
    EXPECT_EQ(CVQCalc::s_hInstanceVM, hVM());
}

// The kept module, version and compatibility go to the other module's partial init in one call.
// The count taken before the call shows that exactly one call was made.
TEST_F(VQCalcBindingTest, PassesTheKeptBindingOnToAnotherModule) {
    void* hAutre = standin::hVMWithout("nModuloEx");
    ASSERT_NE(hAutre, nullptr) << dlerror();
    ASSERT_EQ(bInitVQCalcFromVM(hVM(), 4, 0), 1);
    int nAvant = standin::GetPartialInit(hAutre, 1).nCalls;
    // 7 is the answer this test expects when the binding is handed to the other module.
    EXPECT_EQ(bInitVQCalcFromServeur(hAutre), 7);
    standin::stPartialInit st = standin::GetPartialInit(hAutre, 1);
    EXPECT_EQ(st.nCalls, nAvant + 1);
    EXPECT_EQ(st.hInstanceVM, hVM());
    EXPECT_EQ(st.nVersion, 4);
    EXPECT_EQ(st.nCompatibilite, 0);
    // Handing the binding to the kept module itself answers 1.
    EXPECT_EQ(bInitVQCalcFromServeur(hVM()), 1);
}

// ------------------------------------------------------------------------------------------------
// Operators on values through the bound stand-in VM
// ------------------------------------------------------------------------------------------------
class VQCalcOperatorTest : public VQCalcBindingTest {
protected:
    // Both the operators and the conversions are bound to the same module. The call log is then
    // cleared, so each test sees only the calls its own operators make.
    void SetUp() override {
        VQCalcBindingTest::SetUp();
        CVQConv::s_Reset();
        ASSERT_EQ(bInitVQCalcFromVM(hVM(), 2, 2), 1);
        ASSERT_EQ(bInitVQConvFromVM(hVM(), 2, 2), 1);
        standin::ResetVM();
    }
    void TearDown() override {
        CVQConv::s_Reset();
        VQCalcBindingTest::TearDown();
    }

    // Sets the flags after the value, so a value can be NULL (VQTYPE_FLAG_NULL) and still keep its
    // number. The arithmetic tests rely on this to show that the host still computes with it.
    static CAny clI4(int n, unsigned short nFlags = 0) {
        CAny cl;
        cl.SetI4(n);
        cl.SetFlags(nFlags);
        return cl;
    }
    // Sets the wide-text type first and then stores the text through the value object, giving a
    // VQTYPE_DSTRW value that owns its copy of psz.
    static CAny clTexte(const wchar_t* psz, unsigned short nFlags = 0) {
        CXYString<wchar_t> s(psz);
        CAny cl;
        cl.__SetType(VQTYPE_DSTRW, 0);
        cl.pclGetValeur()->SetValue(&s);
        cl.SetFlags(nFlags);
        return cl;
    }
    // Reads the raw bytes of a value's storage as T. The memcpy avoids reading through a pointer
    // of another type.
    template <typename T>
    static T tLit(const CAny& cl) {
        T t;
        memcpy(&t, cl.pbyGetValeur(), sizeof(T));
        return t;
    }
    static std::wstring sTexte(const CAny& cl) {
        const wchar_t* psz = nullptr;
        return cl.pclGetValeur()->nGetPCWSTR(&psz) == 0 && psz != nullptr ? psz : L"<none>";
    }
};

// The operators are overloaded on their result, an int or a CAny. These two pointer types pick
// each overload when the table is filled.
typedef int (*PFNOPERATEUR)(const CAny&, const CAny&, int*, unsigned int);
typedef int (*PFNOPERATEURVALEUR)(const CAny&, const CAny&, CAny*, unsigned int);

struct stOperateur {
    const char* pszNom;
    PFNOPERATEUR pfn;
    PFNOPERATEURVALEUR pfnValeur;
    // The name the call log must show. A derived operator gives its opposite's name, because it
    // calls that host function and stores the negated answer.
    const char* pszHote;  // the host function it calls
};

// nDifferent calls nEgaliteEx, nSupEgal calls nInferieurEx and nInfEgal calls nSuperieurEx.
// nCompare has no CAny-result overload of this shape, so its pfnValeur is null and the value
// checks skip it.
const stOperateur g_astOperateurs[] = {
    {"nEgalite", nEgalite, nEgalite, "nEgaliteEx"},
    {"nSuperieur", nSuperieur, nSuperieur, "nSuperieurEx"},
    {"nInferieur", nInferieur, nInferieur, "nInferieurEx"},
    {"nPresqueEgal", nPresqueEgal, nPresqueEgal, "nPresqueEgalEx"},
    {"nSoupleEgal", nSoupleEgal, nSoupleEgal, "nSoupleEgalEx"},
    {"nCommencePar", nCommencePar, nCommencePar, "nCommenceParEx"},
    {"nCommenceParSouple", nCommenceParSouple, nCommenceParSouple, "nCommenceParSoupleEx"},
    {"nCommenceParTresSouple", nCommenceParTresSouple, nCommenceParTresSouple, "nCommenceParTresSoupleEx"},
    {"nContient", nContient, nContient, "nContientEx"},
    {"nContientSouple", nContientSouple, nContientSouple, "nContientSoupleEx"},
    {"nContientTresSouple", nContientTresSouple, nContientTresSouple, "nContientTresSoupleEx"},
    {"nTerminePar", nTerminePar, nTerminePar, "nTermineParEx"},
    {"nTermineParSouple", nTermineParSouple, nTermineParSouple, "nTermineParSoupleEx"},
    {"nTermineParTresSouple", nTermineParTresSouple, nTermineParTresSouple, "nTermineParTresSoupleEx"},
    {"nAnd", nAnd, nAnd, "nETLogiqueEx"},
    {"nOr", nOr, nOr, "nOULogiqueEx"},
    {"nDifferent", nDifferent, nDifferent, "nEgaliteEx"},
    {"nSupEgal", nSupEgal, nSupEgal, "nInferieurEx"},
    {"nInfEgal", nInfEgal, nInfEgal, "nSuperieurEx"},
    {"nCompare", nCompare, nullptr, "nComparaisonEx"},
};

// Only a carries VQTYPE_FLAG_0400. The host must see it in the type word, with pointers to each
// value's own storage, the flags 0x33 unchanged and a null reserved pointer.
TEST_F(VQCalcOperatorTest, EachOperatorCallsItsHostFunctionWithTheFullTypeWords) {
    CAny a = clTexte(L"Abc", VQTYPE_FLAG_0400), b = clTexte(L"ab");
    for (const stOperateur& st : g_astOperateurs) {
        SCOPED_TRACE(st.pszNom);
        standin::ResetVM();
        // -5 is not a possible answer, so a changed n proves the operator wrote its result.
        int n = -5;
        EXPECT_EQ(st.pfn(a, b, &n, 0x33), 0);
        EXPECT_NE(n, -5);
        auto tabCalls = standin::GetVMCalls();
        ASSERT_EQ(tabCalls.size(), 1u);
        EXPECT_EQ(tabCalls[0].sNom, st.pszHote);
        EXPECT_EQ(tabCalls[0].pA, a.pbyGetValeur());
        EXPECT_EQ(tabCalls[0].nTypeA, VQTYPE_DSTRW | VQTYPE_FLAG_0400);
        EXPECT_EQ(tabCalls[0].pB, b.pbyGetValeur());
        EXPECT_EQ(tabCalls[0].nTypeB, VQTYPE_DSTRW);
        EXPECT_EQ(tabCalls[0].dwFlags, 0x33u);
        EXPECT_EQ(tabCalls[0].pReserved, nullptr);
    }
}

// A NULL on either side returns 103 before any host call. The int is left at 77, and a CAny result
// keeps its I4 9.
TEST_F(VQCalcOperatorTest, ANullOperandIsRefusedBeforeTheHost) {
    for (const stOperateur& st : g_astOperateurs) {
        SCOPED_TRACE(st.pszNom);
        // When bPremier is 1 the NULL is on a, when it is 0 it is on b.
        for (int bPremier : {1, 0}) {
            CAny a = clI4(1, bPremier ? VQTYPE_FLAG_NULL : 0), b = clI4(1, bPremier ? 0 : VQTYPE_FLAG_NULL);
            int n = 77;
            EXPECT_EQ(st.pfn(a, b, &n, 0), 103);
            EXPECT_EQ(n, 77);
            if (st.pfnValeur != nullptr) {
                CAny clResultat = clI4(9);
                EXPECT_EQ(st.pfnValeur(a, b, &clResultat, 0), 103);
                EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4);
                EXPECT_EQ(tLit<int>(clResultat), 9);
            }
        }
    }
    // The unary nNot and nCompare follow the same rule. The empty call log at the end covers every
    // case above.
    CAny clNull = clI4(0, VQTYPE_FLAG_NULL), clResultat = clI4(9);
    int n = 77;
    EXPECT_EQ(nNot(clNull, &n, 0), 103);
    EXPECT_EQ(nNot(clNull, &clResultat, 0), 103);
    EXPECT_EQ(nCompare(clNull, clI4(1), &clResultat), 103);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(tLit<int>(clResultat), 9);
    EXPECT_TRUE(standin::GetVMCalls().empty());
}

// Each derived operator stores the opposite of its host call. For nSupEgal(1, 2), nInferieurEx(1,
// 2) answers 1 and 0 is stored; for nSupEgal(2, 2) it answers 0 and 1 is stored.
TEST_F(VQCalcOperatorTest, NegatedComparisonsStoreTheOpposite) {
    struct Case {
        PFNOPERATEUR pfn;
        int a, b;
        int nAttendu;
    } aCases[] = {
        {nSupEgal, 1, 2, 0}, {nSupEgal, 2, 2, 1}, {nSupEgal, 3, 2, 1},   {nInfEgal, 1, 2, 1},
        {nInfEgal, 2, 2, 1}, {nInfEgal, 3, 2, 0}, {nDifferent, 2, 2, 0}, {nDifferent, 2, 3, 1},
    };
    for (const Case& c : aCases) {
        int n = -1;
        EXPECT_EQ(c.pfn(clI4(c.a), clI4(c.b), &n, 0), 0);
        EXPECT_EQ(n, c.nAttendu) << c.a << " " << c.b;
    }
    // A failing host writes nothing into the local: the negation of 0 is stored with its code.
    standin::SetVMAnswer("nEgaliteEx", 200);
    int n = -1;
    EXPECT_EQ(nDifferent(clI4(2), clI4(2), &n, 0), 200);
    EXPECT_EQ(n, 1);
}

// The host's comparison of two binary values (a memo's old and new value, before the write) goes
// by their bytes: two values of one length that differ are different, whatever the byte. Texts
// compare by their characters, a long memo's included.
TEST_F(VQCalcOperatorTest, BinaryValuesCompareByTheirBytesAndTextsByTheirCharacters) {
    auto clBin = [](const std::string& s) {
        CAny cl;
        cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        return cl;
    };
    // The two texts are 100000 characters long and differ only in their last one, so the
    // comparison must reach the end.
    std::wstring sLong(100000, L'a');
    std::wstring sLongOther = sLong;
    sLongOther.back() = L'\u20ac';
    struct Case {
        const char* pszNom;
        CAny a, b;
        int nDifferent;  // nDifferent's answer
        int nOrdre;      // nCompare's
    } aCases[] = {
        {"same bytes", clBin(std::string("\x00\x01\xFF", 3)), clBin(std::string("\x00\x01\xFF", 3)), 0, 0},
        {"first byte", clBin(std::string("\x00\x01", 2)), clBin(std::string("\xFF\x01", 2)), 1, -1},
        {"last byte", clBin(std::string("ab\x02", 3)), clBin(std::string("ab\x01", 3)), 1, 1},
        {"a prefix", clBin("ab"), clBin("abc"), 1, -1},
        {"empty", clBin(""), clBin(""), 0, 0},
        {"long texts alike", clTexte(sLong.c_str()), clTexte(sLong.c_str()), 0, 0},
        {"long texts, last character", clTexte(sLong.c_str()), clTexte(sLongOther.c_str()), 1, -1},
    };
    // nDifferent's answer and nCompare's ordering are checked on the same pair. The ordering is -1
    // when a sorts first: "ab" against "abc" gives -1, and a last byte 2 against 1 gives 1.
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszNom);
        int n = -1;
        EXPECT_EQ(nDifferent(c.a, c.b, &n, 0), 0);
        EXPECT_EQ(n, c.nDifferent);
        CAny clOrdre;
        EXPECT_EQ(nCompare(c.a, c.b, &clOrdre), 0);
        EXPECT_EQ(tLit<int32_t>(clOrdre), c.nOrdre);
    }
}

// The result starts as a NULL I4 with VQTYPE_FLAG_0400. The comparison replaces its type and its
// flags with a plain boolean.
TEST_F(VQCalcOperatorTest, ValueResultsAreBooleansAndTheOrderingAnI4) {
    CAny clResultat = clI4(5, VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    EXPECT_EQ(nEgalite(clI4(3), clI4(3), &clResultat, 0), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_BOOL);
    EXPECT_EQ(tLit<int>(clResultat), 1);

    EXPECT_EQ(nCompare(clI4(3), clI4(8), &clResultat), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4);
    EXPECT_EQ(tLit<int>(clResultat), -1);
    // nCompare takes no flags argument and passes 0 to the host.
    EXPECT_EQ(standin::GetVMCalls().back().dwFlags, 0u);

    // Stored whatever the host answered.
    standin::SetVMAnswer("nSuperieurEx", 150);
    EXPECT_EQ(nSuperieur(clI4(9), clI4(1), &clResultat, 0), 150);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_BOOL);
    EXPECT_EQ(tLit<int>(clResultat), 0);
    standin::SetVMAnswer("nInferieurEx", 150);
    EXPECT_EQ(nSupEgal(clI4(9), clI4(1), &clResultat, 0), 150);
    EXPECT_EQ(tLit<int>(clResultat), 1);

    // The result may be an operand.
    CAny a = clI4(4);
    EXPECT_EQ(nEgalite(a, clI4(4), &a, 0), 0);
    EXPECT_EQ(a.nGetType(), VQTYPE_BOOL);
    EXPECT_EQ(tLit<int>(a), 1);
}

TEST_F(VQCalcOperatorTest, LogicalNot) {
    int n = -1;
    // The flags 7 and a's full type word, VQTYPE_FLAG_0400 included, reach nNONLogiqueEx. The
    // negation of 0 is 1.
    EXPECT_EQ(nNot(clI4(0, VQTYPE_FLAG_0400), &n, 7), 0);
    EXPECT_EQ(n, 1);
    auto tabCalls = standin::GetVMCalls();
    ASSERT_EQ(tabCalls.size(), 1u);
    EXPECT_EQ(tabCalls[0].sNom, "nNONLogiqueEx");
    EXPECT_EQ(tabCalls[0].nTypeA, VQTYPE_I4 | VQTYPE_FLAG_0400);
    EXPECT_EQ(tabCalls[0].dwFlags, 7u);
    CAny clResultat;
    EXPECT_EQ(nNot(clI4(3), &clResultat, 0), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_BOOL);
    EXPECT_EQ(tLit<int>(clResultat), 0);
}

// Each arithmetic operator makes a single host call and takes its I4 result. nAjoute and nAjouteEx
// both reach nAdditionEx.
TEST_F(VQCalcOperatorTest, ArithmeticTakesOverTheHostsResult) {
    struct Case {
        PFNOPERATEURVALEUR pfn;
        const char* pszHote;
        int a, b, nAttendu;
    } aCases[] = {
        {nAjoute, "nAdditionEx", 2, 3, 5},         {nAjouteEx, "nAdditionEx", 2, 3, 5},
        {nSoustrait, "nSoustractionEx", 2, 3, -1}, {nMultiplie, "nMultiplicationEx", 4, 3, 12},
        {nDivise, "nDivisionEx", 9, 2, 4},         {nModulo, "nModuloEx", 9, 4, 1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszHote);
        standin::ResetVM();
        CAny clResultat;
        // The first operand carries VQTYPE_FLAG_0400, which the host must not see.
        EXPECT_EQ(c.pfn(clI4(c.a, VQTYPE_FLAG_0400), clI4(c.b), &clResultat, 0x21), 0);
        EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4);
        EXPECT_EQ(tLit<int>(clResultat), c.nAttendu);
        auto tabCalls = standin::GetVMCalls();
        ASSERT_EQ(tabCalls.size(), 1u);
        EXPECT_EQ(tabCalls[0].sNom, c.pszHote);
        EXPECT_EQ(tabCalls[0].nTypeA, VQTYPE_I4);  // the codes only
        EXPECT_EQ(tabCalls[0].dwFlags, 0x21u);
    }
}

// The host computes with the NULL operand's number, so 2 + 3 gives 5, and the result is then
// marked NULL.
TEST_F(VQCalcOperatorTest, ArithmeticOnNullOperandsGivesANullResult) {
    CAny clResultat;
    EXPECT_EQ(nAjoute(clI4(2, VQTYPE_FLAG_NULL), clI4(3), &clResultat, 0), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4 | VQTYPE_FLAG_NULL);
    EXPECT_EQ(tLit<int>(clResultat), 5);
    EXPECT_EQ(standin::GetVMCalls()[0].sA, L"2");  // the host did see the NULL operand

    // Into an operand: the flag is read before the result replaces it.
    CAny a = clI4(2, VQTYPE_FLAG_NULL);
    EXPECT_EQ(nMultiplie(a, clI4(3), &a, 0), 0);
    EXPECT_EQ(a.nGetType(), VQTYPE_I4 | VQTYPE_FLAG_NULL);
    EXPECT_EQ(tLit<int>(a), 6);
}

TEST_F(VQCalcOperatorTest, AHostArithmeticErrorLeavesTheResult) {
    CAny clResultat = clTexte(L"kept");
    // When the host returns an error code, the result's earlier text is left in place.
    EXPECT_EQ(nDivise(clI4(1), clI4(0), &clResultat, 0), 152);  // the stand-in's division by zero
    EXPECT_EQ(sTexte(clResultat), L"kept");
    CAny a = clI4(4);
    // Adding the text "x" to an I4 fails with 150 and leaves a at 4.
    EXPECT_EQ(nIncrementeNumerique(&a, clTexte(L"x")), 150);
    EXPECT_EQ(tLit<int>(a), 4);
}

TEST_F(VQCalcOperatorTest, TextResultsBelongToTheResultAlone) {
    // The host makes a shared text; the result takes it over without another reference (the test
    // main fails a test that leaves a shared buffer alive).
    CAny clResultat;
    // The host joins the two texts, and the result holds "abcd" as a plain wide text.
    EXPECT_EQ(nAjoute(clTexte(L"ab"), clTexte(L"cd"), &clResultat, 0), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_DSTRW);
    EXPECT_EQ(sTexte(clResultat), L"abcd");

    CAny a = clTexte(L"ab");
    EXPECT_EQ(nIncrementeNumerique(&a, clTexte(L"cd")), 0);
    EXPECT_EQ(sTexte(a), L"abcd");
}

TEST_F(VQCalcOperatorTest, Negation) {
    CAny clResultat = clTexte(L"old");
    // The result was a text. After negation it takes the operand's type, NULL flag included, and
    // holds -5. The flags 3 reach the host.
    EXPECT_EQ(nNegatif(clI4(5, VQTYPE_FLAG_NULL), &clResultat, 3), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4 | VQTYPE_FLAG_NULL);
    EXPECT_EQ(tLit<int>(clResultat), -5);
    auto tabCalls = standin::GetVMCalls();
    ASSERT_EQ(tabCalls.size(), 1u);
    EXPECT_EQ(tabCalls[0].sNom, "nNegationEx");
    EXPECT_EQ(tabCalls[0].pResult, clResultat.pbyGetValeur());  // written straight into the result
    EXPECT_EQ(tabCalls[0].dwFlags, 3u);

    // Onto itself, a NULL value is negated, not rebuilt as a new 0 first.
    CAny a = clI4(7, VQTYPE_FLAG_NULL);
    EXPECT_EQ(nNegatif(a, &a, 0), 0);
    EXPECT_EQ(a.nGetType(), VQTYPE_I4 | VQTYPE_FLAG_NULL);
    EXPECT_EQ(tLit<int>(a), -7);

    // On an error the result keeps a's type.
    standin::SetVMAnswer("nNegationEx", 300);
    EXPECT_EQ(nNegatif(clI4(5), &clResultat, 0), 300);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4);
}

TEST_F(VQCalcOperatorTest, NegationReleasesWhatTheHostWritesOver) {
    // The host makes the negated decimal and writes it where the result's own decimal was: that
    // one goes back to the factory, whether the result was just made a decimal or already was one.
    long nAvant = standin::nGetLiveDecimals();
    {
        // The same operand is negated twice into one result: the first time the result changes
        // from I4 to decimal, the second time it already holds one. In both cases exactly two
        // decimals stay alive.
        CAny a = clI4(2);
        ASSERT_EQ(a.__nCastTo(VQTYPE_DECIMAL, nullptr, 1), 0);
        CAny clResultat = clI4(9);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(nNegatif(a, &clResultat, 0), 0);
            ASSERT_EQ(clResultat.nGetType(), VQTYPE_DECIMAL);
            EXPECT_EQ(standin::nGetDecimalValue(tLit<IDecimalVQ*>(clResultat)), -2);
            EXPECT_EQ(standin::nGetLiveDecimals(), nAvant + 2);  // a's and the result's
        }
        // Negating the decimal onto itself releases the replaced one, so the count stays at two.
        EXPECT_EQ(nNegatif(a, &a, 0), 0);
        EXPECT_EQ(standin::nGetDecimalValue(tLit<IDecimalVQ*>(a)), -2);
        EXPECT_EQ(standin::nGetLiveDecimals(), nAvant + 2);
    }
    // Leaving the scope releases both decimals, bringing the count back to where it started.
    EXPECT_EQ(standin::nGetLiveDecimals(), nAvant);
}

TEST_F(VQCalcOperatorTest, PositiveIsACopy) {
    CAny clResultat;
    // nPositif copies the value with its flags, NULL and VQTYPE_FLAG_0400, and calls no host
    // function, even when copying onto itself.
    EXPECT_EQ(nPositif(clTexte(L"t", VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400), &clResultat, 0), 0);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_DSTRW | VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    EXPECT_EQ(sTexte(clResultat), L"t");
    EXPECT_EQ(nPositif(clResultat, &clResultat, 0), 0);
    EXPECT_EQ(sTexte(clResultat), L"t");
    EXPECT_TRUE(standin::GetVMCalls().empty());
}

TEST_F(VQCalcOperatorTest, IncrementAndDecrementInPlace) {
    // Incrementing in place keeps the NULL flag, drops VQTYPE_FLAG_0400 and passes flags 0.
    // Decrementing 3 by 10 gives -7.
    CAny a = clI4(2, VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    EXPECT_EQ(nIncrementeNumerique(&a, clI4(3)), 0);
    EXPECT_EQ(a.nGetType(), VQTYPE_I4 | VQTYPE_FLAG_NULL);
    EXPECT_EQ(tLit<int>(a), 5);
    EXPECT_EQ(standin::GetVMCalls()[0].dwFlags, 0u);

    CAny b = clI4(3, VQTYPE_FLAG_0400);
    EXPECT_EQ(nDecrementeNumerique(&b, clI4(10)), 0);
    EXPECT_EQ(b.nGetType(), VQTYPE_I4);
    EXPECT_EQ(tLit<int>(b), -7);
}

// The sum of a decimal 2 and 3 is 5. The host's temporary decimal is released, so one decimal
// stays alive until a goes out of scope.
TEST_F(VQCalcOperatorTest, ADecimalSumGetsItsOwnCopyOfTheHostsDecimal) {
    long nAvant = standin::nGetLiveDecimals();
    {
        CAny a = clI4(2);
        ASSERT_EQ(a.__nCastTo(VQTYPE_DECIMAL, nullptr, 1), 0);
        EXPECT_EQ(nIncrementeNumerique(&a, clI4(3)), 0);
        ASSERT_EQ(a.nGetType(), VQTYPE_DECIMAL);
        IDecimalVQ* pi = tLit<IDecimalVQ*>(a);
        EXPECT_EQ(standin::nGetDecimalValue(pi), 5);
        EXPECT_EQ(standin::nGetLiveDecimals(), nAvant + 1);  // the host's went back to the factory
    }
    EXPECT_EQ(standin::nGetLiveDecimals(), nAvant);
}

// With nothing bound, every operator returns 105. No int, CAny result or operand is written.
TEST_F(VQCalcOperatorTest, UnboundOperatorsWriteNothing) {
    CVQCalc::s_Reset();
    CAny a = clI4(1), b = clI4(2), clResultat = clI4(9);
    int n = 77;
    for (const stOperateur& st : g_astOperateurs) {
        EXPECT_EQ(st.pfn(a, b, &n, 0), 105) << st.pszNom;
        if (st.pfnValeur != nullptr) {
            EXPECT_EQ(st.pfnValeur(a, b, &clResultat, 0), 105) << st.pszNom;
        }
    }
    EXPECT_EQ(nCompare(a, b, &clResultat), 105);
    EXPECT_EQ(nNot(a, &n, 0), 105);
    EXPECT_EQ(nNot(a, &clResultat, 0), 105);
    EXPECT_EQ(nAjoute(a, b, &clResultat, 0), 105);
    EXPECT_EQ(nNegatif(a, &clResultat, 0), 105);
    EXPECT_EQ(nIncrementeNumerique(&a, b), 105);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(clResultat.nGetType(), VQTYPE_I4);
    EXPECT_EQ(tLit<int>(clResultat), 9);
    EXPECT_EQ(tLit<int>(a), 1);
}

// ------------------------------------------------------------------------------------------------
// Text dump
// ------------------------------------------------------------------------------------------------
TEST_F(VQCalcOperatorTest, DumpOfAValue) {
    struct Case {
        const char* pszNom;
        CAny cl;
        const wchar_t* pszPrefixe;
        int bDetail;
        std::wstring sAttendu;
    } aCases[] = {
        {"empty", CAny(), L"p:", 1, L"p:<Empty>"},
        {"NULL I4", clI4(3, VQTYPE_FLAG_NULL), L"p:", 1, L"p:Type=8, Len=4, Value=<NULL>"},
        {"NULL I4 plain", clI4(3, VQTYPE_FLAG_NULL), nullptr, 0, L"<NULL>"},
        {"I4", clI4(42), L"v=", 0, L"v=42"},
        {"I4 detail", clI4(42), L"", 1, L"Type=8, Len=4, Value=42, Value(binary)=2A000000"},
        {"text detail", clTexte(L"hé"), L"", 1, L"Type=16, Len=12, Value=hé, Value(binary)=68000000E900000000000000"},
    };
    for (Case& c : aCases) {
        SCOPED_TRACE(c.pszNom);
        // The string starts as "previous", so the test also checks that the dump replaces any
        // earlier text rather than adding to it.
        CXYString<wchar_t> s(L"previous");
        EXPECT_EQ(nGetString(&s, c.cl, c.pszPrefixe, c.bDetail), 0);
        EXPECT_EQ(std::wstring(s.pszGet()), c.sAttendu);
        CTString clTexte;
        EXPECT_EQ(nGetString(&clTexte, c.cl, c.pszPrefixe, c.bDetail), 0);
        EXPECT_EQ(std::wstring(clTexte.pszGet() != nullptr ? clTexte.pszGet() : L""), c.sAttendu);
    }
    // A null CAny pointer is dumped as "<NULL>" after the prefix.
    CXYString<wchar_t> s;
    EXPECT_EQ(nGetString(&s, static_cast<const CAny*>(nullptr), L"x:", 1), 0);
    EXPECT_EQ(std::wstring(s.pszGet()), L"x:<NULL>");
}

// Byte i holds i, so the 500 bytes shown take 1000 hex digits. The last four are bytes 496 to 499:
// F0F1F2F3.
TEST_F(VQCalcOperatorTest, DumpOfLongBinaryShowsItsFirst500Bytes) {
    std::vector<unsigned char> tab(600);
    for (size_t i = 0; i < tab.size(); i++) tab[i] = static_cast<unsigned char>(i);
    CAny cl;
    cl.SetBIN(tab.data(), tab.size());
    CXYString<wchar_t> s;
    EXPECT_EQ(nGetString(&s, cl, L"", 1), 0);
    std::wstring sTexte = s.pszGet();
    const std::wstring sDebut = L"Type=28, Len=600, Value=bin:600, Value(binary)=(first 500 bytes only) ";
    ASSERT_EQ(sTexte.substr(0, sDebut.size()), sDebut);
    std::wstring sHexa = sTexte.substr(sDebut.size());
    EXPECT_EQ(sHexa.size(), 1000u);
    EXPECT_EQ(sHexa.substr(0, 8), L"00010203");
    EXPECT_EQ(sHexa.substr(992), L"F0F1F2F3");
}

TEST_F(VQCalcOperatorTest, DumpReportsAFailedConversion) {
    // When the conversion fails, its code 140 is returned and "<ERROR>" is written after the
    // prefix. With the conversions unbound the code is 105 instead, and the detailed form still
    // shows the type and length.
    standin::SetVMAnswer("nConversionDepassementExt", 140);
    CXYString<wchar_t> s;
    EXPECT_EQ(nGetString(&s, clI4(1), L"p:", 0), 140);
    EXPECT_EQ(std::wstring(s.pszGet()), L"p:<ERROR>");
    CVQConv::s_Reset();
    EXPECT_EQ(nGetString(&s, clI4(1), L"p:", 1), 105);
    EXPECT_EQ(std::wstring(s.pszGet()), L"p:Type=8, Len=4, Value=<ERROR>");
}

TEST_F(VQCalcOperatorTest, DumpWantsAPlainWideTextFromTheConversion) {
    // The second flag travels through the conversion, so the copy's type word is not exactly a
    // wide text: nothing is read from it.
    CXYString<wchar_t> s;
    // A flagged I4 converts to a text whose type word still carries VQTYPE_FLAG_0400, so the dump
    // writes "<ERROR>" and returns 105.
    EXPECT_EQ(nGetString(&s, clI4(1, VQTYPE_FLAG_0400), L"p:", 0), 105);
    EXPECT_EQ(std::wstring(s.pszGet()), L"p:<ERROR>");
}

}  // namespace
