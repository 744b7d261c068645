// Item descriptions read through their virtual table as the host reads them, initialised, grown
// into composite keys, retyped, compared for fitness and cloned.
#include "native/model/NAItemDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "native/model/NADataSourceDescription.h"
#include "tests/model/ModelTestSupport.h"

namespace {

// Every item made through pclItem carries one internal reference and is kept in m_tabItems.
// TearDown releases them all, so tests can create items freely without releasing them.
class NAItemDescriptionTest : public ModelTest {
protected:
    // An item with one internal reference, released by the fixture.
    CNAItemDescription* pclItem(const wchar_t* pszName, eNA_ITEMTYPE eType, unsigned nSize, int nKeyIndice = -1,
                                unsigned short wKeyFlags = 0, int nInt = 0, int nDec = 0, unsigned nDim = 1) {
        // Items get the source names "src" and "insrc" and physical index 0. Other tests check
        // against these values.
        auto* pcl = new CNAItemDescription;
        pcl->AddRef();
        pcl->bInit(pszName, L"src", L"insrc", nDim, nSize, eType, 0, nKeyIndice, wKeyFlags, nInt, nDec);
        m_tabItems.push_back(pcl);
        return pcl;
    }
    void TearDown() override {
        // Releasing the list drops the one internal reference on each item. Items a test also gave
        // external references to stay alive until those are released.
        for (auto* pcl : m_tabItems) pcl->nRelease();
        ModelTest::TearDown();
    }

    std::vector<CNAItemDescription*> m_tabItems;
};

// A UNICODE item of 42 bytes, key index 3, with four key flags, read slot by slot the way the host
// reads it.
TEST_F(NAItemDescriptionTest, SlotsAnswerAsTheHostReadsThem) {
    CNAItemDescription* pcl = pclItem(L"Nom", NA_IT_UNICODE, 42, 3,
                                      NA_KEY_UNIQUE | NA_KEY_DESCENDANT | NA_KEY_IGNORECASE | NA_KEY_IGNOREACCENT);
    pcl->SetExtendedInfo(L"ext");
    pcl->SetCaption(L"cap");
    pcl->SetDBType(L"varchar", 1043);
    pcl->SetRecordPosition(100, 7);
    pcl->SetNullable(0);
    const void* p = static_cast<INAItemDescription*>(pcl);
    EXPECT_EQ(CallSlot<int>(p, 2), 9);
    EXPECT_EQ(CallSlot<int>(p, 3), 1);
    EXPECT_EQ(CallSlot<int>(p, 4), -1);
    EXPECT_EQ(CallSlot<int>(p, 5), -1);
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 9), L"Nom");
    EXPECT_EQ(CallSlot<unsigned>(p, 10), 1u);
    EXPECT_EQ(CallSlot<unsigned>(p, 11), 42u);
    // Slot 12 with index 0 answers the logical size of one element: 20 for a 42-byte UNICODE item,
    // as LogicalSizes also shows.
    EXPECT_EQ(CallSlot<unsigned>(p, 12, 0), 20u);
    EXPECT_EQ(CallSlot<unsigned>(p, 13), 42u);
    EXPECT_EQ(CallSlot<eNA_ITEMTYPE>(p, 14), NA_IT_UNICODE);
    EXPECT_EQ(CallSlot<int>(p, 15), 0);
    EXPECT_EQ(CallSlot<int>(p, 16), 1);  // a key
    EXPECT_EQ(CallSlot<int>(p, 17), 0);
    EXPECT_EQ(CallSlot<int>(p, 20), 0);
    EXPECT_EQ(CallSlot<int>(p, 21), 0);
    // Slot 22 answers the key index given at creation, 3.
    EXPECT_EQ(CallSlot<int>(p, 22), 3);
    EXPECT_EQ(CallSlot<int>(p, 23), 0);
    EXPECT_EQ(CallSlot<int>(p, 24), 0);
    EXPECT_EQ(CallSlot<int>(p, 25), 1);
    EXPECT_EQ(CallSlot<int>(p, 26), 0);
    EXPECT_EQ(CallSlot<int>(p, 27), 0);
    EXPECT_EQ(CallSlot<int>(p, 28, -1), 0);
    EXPECT_EQ(CallSlot<int>(p, 29, -1), 1);
    EXPECT_EQ(CallSlot<int>(p, 30, -1), 1);
    EXPECT_EQ(CallSlot<int>(p, 31, -1), 0);
    EXPECT_EQ(CallSlot<int>(p, 32, -1), 1);
    EXPECT_EQ(CallSlot<INAItemDescription*>(p, 33, 1), nullptr);
    EXPECT_EQ(CallSlot<int>(p, 34, 2), 184);  // 100 + 2 x 42
    // Slot 35 adds its argument to the sub-item index set by SetRecordPosition: 7 + 2 gives 9.
    EXPECT_EQ(CallSlot<int>(p, 35, 2), 9);
    CAny* pclDefault = CallSlot<CAny*>(p, 36, 0);
    ASSERT_NE(pclDefault, nullptr);
    // The default value of a UNICODE item is a wide string flagged NULL.
    EXPECT_EQ(pclDefault->nGetType(), VQTYPE_DSTRW | VQTYPE_FLAG_NULL);
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 37), L"ext");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 38), L"cap");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 39), L"varchar");
    EXPECT_EQ(CallSlot<const wchar_t*>(p, 40), nullptr);
    EXPECT_EQ(CallSlot<const wchar_t*>(p, 41), nullptr);
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 44), L"insrc");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 45), L"src");
    EXPECT_EQ(CallSlot<unsigned>(p, 46), 0u);
    EXPECT_EQ(CallSlot<unsigned>(p, 48, 0), 0u);
    // Slot 51 with 0 turns slot 50's answer from 1 to 0.
    EXPECT_EQ(CallSlot<int>(p, 50), 1);
    CallSlot<void>(p, 51, 0);
    EXPECT_EQ(CallSlot<int>(p, 50), 0);
    EXPECT_EQ(CallSlot<INAItemDescription*>(p, 52, nullptr, nullptr), nullptr);
    EXPECT_EQ(CallSlot<INAItemDescription*>(p, 53, 0u, nullptr, nullptr), nullptr);
    EXPECT_EQ(CallSlot<unsigned>(p, 54), 0u);
    EXPECT_EQ(CallSlot<const wchar_t*>(p, 55), nullptr);
    EXPECT_EQ(CallSlot<int>(p, 56), 0);  // NULL not allowed
    // Slots 59 and 60 set the values that slots 42 and 43 read back.
    CallSlot<void>(p, 59, 12);
    CallSlot<void>(p, 60, 4);
    EXPECT_EQ(CallSlot<unsigned>(p, 42), 12u);
    EXPECT_EQ(CallSlot<unsigned>(p, 43), 4u);

    // The external count through slots 7 and 8.
    CallSlot<void>(p, 7);
    // Slot 7 raises the external count. Slot 8 lowers it, and the fixture's internal reference
    // keeps the item alive.
    EXPECT_EQ(pcl->nGetExternalRef(), 1u);
    EXPECT_EQ(CallSlot<unsigned>(p, 8), 0u);
    EXPECT_EQ(pcl->nGetRef(), 1u);  // still held by the fixture
}

TEST_F(NAItemDescriptionTest, MemoClassesThroughTheSlots) {
    struct Case {
        eNA_ITEMTYPE e;
        int bMemo, bText, bBinary, bNumerical, bLiteral;
    };
    // MEMOBINAIRE4 answers 0 to all five questions, so it is not treated as a memo. TEXTE counts
    // only as literal and BOOLEEN only as numerical.
    const Case tab[] = {{NA_IT_MEMOTEXTE, 1, 1, 0, 0, 0},   {NA_IT_MEMOUNICODE, 1, 1, 0, 0, 0},
                        {NA_IT_MEMOBINAIRE, 1, 0, 1, 0, 0}, {NA_IT_MEMOBINAIRE4, 0, 0, 0, 0, 0},
                        {NA_IT_TEXTE, 0, 0, 0, 0, 1},       {NA_IT_BOOLEEN, 0, 0, 0, 1, 0}};
    for (const auto& c : tab) {
        SCOPED_TRACE(c.e);
        // Each case makes a new item, which the fixture releases.
        const void* p = static_cast<INAItemDescription*>(pclItem(L"m", c.e, 100));
        EXPECT_EQ(CallSlot<int>(p, 17), c.bMemo);
        EXPECT_EQ(CallSlot<int>(p, 18), c.bText);
        EXPECT_EQ(CallSlot<int>(p, 19), c.bBinary);
        EXPECT_EQ(CallSlot<int>(p, 20), c.bNumerical);
        EXPECT_EQ(CallSlot<int>(p, 21), c.bLiteral);
    }
}

TEST_F(NAItemDescriptionTest, InitialisationRules) {
    // NA_IT_EMPTY becomes a TEXTE of size 1, whatever size was asked for.
    CNAItemDescription* pclVide = pclItem(L"v", NA_IT_EMPTY, 50);
    EXPECT_EQ(pclVide->eNAGetItemType(), NA_IT_TEXTE);
    EXPECT_EQ(pclVide->nGetItemSize(), 1u);

    // A DECIMAL with integer part 20 and decimal part 0 stays a DECIMAL of 9 bytes with precision
    // 20.
    CNAItemDescription* pclDec = pclItem(L"d", NA_IT_DECIMAL, 9, -1, 0, 20, 0);
    EXPECT_EQ(pclDec->eNAGetItemType(), NA_IT_DECIMAL);
    EXPECT_EQ(pclDec->nGetIntegerPart(), 20u);
    EXPECT_EQ(pclDec->nGetDecimalPart(), 0u);
    EXPECT_EQ(pclDec->nGetItemSize(), 9u);
    EXPECT_EQ(pclDec->nGetPrecision(), 20u);

    // A DECIMAL with integer part 30 and decimal part 9 becomes an R8 of 8 bytes, and its default
    // value becomes a NULL R8.
    CNAItemDescription* pclR8 = pclItem(L"r", NA_IT_DECIMAL, 18, -1, 0, 30, 9);
    EXPECT_EQ(pclR8->eNAGetItemType(), NA_IT_R8);
    EXPECT_EQ(pclR8->nGetItemSize(), 8u);
    EXPECT_EQ(pclR8->pclGetDefaultValue(0)->nGetType(), VQTYPE_R8 | VQTYPE_FLAG_NULL);

    // A time keeps its decimal part of 3, but the integer part of 7 is dropped to 0.
    CNAItemDescription* pclTime = pclItem(L"t", NA_IT_HEURE, 10, -1, 0, 7, 3);
    EXPECT_EQ(pclTime->nGetDecimalPart(), 3u);
    EXPECT_EQ(pclTime->nGetIntegerPart(), 0u);

    // The three memo types are sized 8 whatever size is asked for. MEMOBINAIRE4 keeps the 1000 it
    // was given.
    for (eNA_ITEMTYPE e : {NA_IT_MEMOTEXTE, NA_IT_MEMOBINAIRE, NA_IT_MEMOUNICODE}) {
        EXPECT_EQ(pclItem(L"m", e, 1000)->nGetItemSize(), 8u) << e;
    }
    EXPECT_EQ(pclItem(L"m4", NA_IT_MEMOBINAIRE4, 1000)->nGetItemSize(), 1000u);

    // Both automatic identifier types get item flags 3, refuse NULL and have a NULL default, while
    // a plain I4 gets flags 0.
    for (eNA_ITEMTYPE e : {NA_IT_IDAUTO, NA_IT_IDAUTO4}) {
        CNAItemDescription* pcl = pclItem(L"id", e, 8);
        EXPECT_EQ(pcl->dwGetItemFlags(), 3u) << e;
        EXPECT_FALSE(pcl->vbConstraintNullAllowed());
        EXPECT_TRUE(pcl->pclGetDefaultValue(0)->bIsNull());
    }
    EXPECT_EQ(pclItem(L"n", NA_IT_I4, 4)->dwGetItemFlags(), 0u);
}

// Index 0 gives the logical size of one element and -1 gives the size of all of them. TEXTE loses
// one byte (11 gives 10), UNICODE loses two and halves (42 gives 20), BINAIRE loses two (12 gives
// 10), and I4 and DATE8 keep their size. Sizes 1 and 2 give 0.
TEST_F(NAItemDescriptionTest, LogicalSizes) {
    struct Case {
        eNA_ITEMTYPE e;
        unsigned nSize, nDim;
        unsigned nOne, nAll;
    };
    const Case tab[] = {
        {NA_IT_TEXTE, 11, 1, 10, 10},   {NA_IT_TEXTE, 11, 3, 10, 30},   {NA_IT_UNICODE, 42, 1, 20, 20},
        {NA_IT_UNICODE, 42, 3, 20, 60}, {NA_IT_BINAIRE, 12, 2, 10, 20}, {NA_IT_I4, 4, 5, 4, 20},
        {NA_IT_DATE8, 9, 1, 9, 9},      {NA_IT_TEXTE, 1, 1, 0, 0},      {NA_IT_UNICODE, 2, 1, 0, 0},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(testing::Message() << c.e << " " << c.nSize << "x" << c.nDim);
        // Each case passes key index -1 and flags 0, so only the type, size and dimension vary.
        CNAItemDescription* pcl = pclItem(L"x", c.e, c.nSize, -1, 0, 0, 0, c.nDim);
        EXPECT_EQ(pcl->nGetLogicalSize(0), c.nOne);
        EXPECT_EQ(pcl->nGetLogicalSize(-1), c.nAll);
    }
}

TEST_F(NAItemDescriptionTest, KeyDirectionsAndSortOrder) {
    // The ascending flag is given with key index -1, so the item is not a key.
    CNAItemDescription* pclPlain = pclItem(L"p", NA_IT_I4, 4, -1, NA_KEY_ASCENDANT);
    EXPECT_FALSE(pclPlain->bIsKey());
    EXPECT_FALSE(pclPlain->bGetAscendant(-1));  // not a key, whatever its bits say

    CNAItemDescription* pclKey = pclItem(L"k", NA_IT_I4, 4, 0, NA_KEY_DUPLICATES);
    EXPECT_TRUE(pclKey->bGetAscendant(-1));
    // SetSensTri replaces only the direction bit. NA_KEY_DUPLICATES stays through both changes.
    pclKey->SetSensTri(SENSTRI_DESCENDANT);
    EXPECT_EQ(pclKey->wGetKeyFlags(), NA_KEY_DUPLICATES | NA_KEY_DESCENDANT);
    EXPECT_FALSE(pclKey->bGetAscendant(-1));
    pclKey->SetSensTri(SENSTRI_ASCENDANT);
    EXPECT_EQ(pclKey->wGetKeyFlags(), NA_KEY_DUPLICATES | NA_KEY_ASCENDANT);

    CNAItemDescription* pclPrimary = pclItem(L"pk", NA_IT_I4, 4, 0, NA_KEY_PRIMARY);
    // The primary flag alone is enough for bUnique to answer true.
    EXPECT_TRUE(pclPrimary->bUnique());
    EXPECT_TRUE(pclPrimary->bPrimary());
}

// A composite key's size grows by each component's logical size. UNICODE counts double, so b adds
// 40, and the total is 10 + 40 + 6 + 8 = 64.
TEST_F(NAItemDescriptionTest, CompositeKeyGrowsByItsComponents) {
    CNAItemDescription* pclKey = pclItem(L"k", NA_IT_BINAIRE, 0, 0, NA_KEY_COMPOSED | NA_KEY_UNIQUE);
    CNAItemDescription* pclA = pclItem(L"a", NA_IT_TEXTE, 11);              // 10
    CNAItemDescription* pclB = pclItem(L"b", NA_IT_UNICODE, 42);            // 20, doubled
    CNAItemDescription* pclC = pclItem(L"c", NA_IT_BINAIRE, 8);             // 6
    CNAItemDescription* pclD = pclItem(L"d", NA_IT_I4, 4, -1, 0, 0, 0, 2);  // 8
    // Components are added in order. That order fixes their positions, counted from 1, for
    // piGetItemComponent.
    for (auto* pcl : {pclA, pclB, pclC, pclD}) EXPECT_TRUE(pclKey->bAddComponent(pcl));
    EXPECT_EQ(pclKey->nGetItemSize(), 10u + 40u + 6u + 8u);
    EXPECT_EQ(pclKey->nGetNumComponents(), 4);
    EXPECT_EQ(pclA->nGetRef(), 2u);  // the key holds an internal reference

    // Components counted from 1, each with an external reference; outside the count: none.
    INAItemDescription* pi = pclKey->piGetItemComponent(2);
    // piGetItemComponent returns the component itself with an external reference, which the caller
    // releases.
    EXPECT_EQ(pi, pclB);
    EXPECT_EQ(pclB->nGetExternalRef(), 1u);
    pi->nExternalRelease();
    // Positions count from 1 up to the number of components, so 0, negative numbers and anything
    // past 4 answer null.
    for (int n : {0, -1, 5, 100}) EXPECT_EQ(pclKey->piGetItemComponent(n), nullptr) << n;
    // bIsComponentOf only looks through the key's components, so a key is not a component of
    // itself. It leaves c's external count at 0.
    EXPECT_TRUE(CNAItemDescription::bIsComponentOf(pclKey, pclC));
    EXPECT_FALSE(CNAItemDescription::bIsComponentOf(pclKey, pclKey));
    EXPECT_EQ(pclC->nGetExternalRef(), 0u);

    // Memo texts have no text in their slots: the key gives each a room of 256 characters, in bytes
    // of an 8-bit text or UTF-16 units.
    CNAItemDescription* pclTexts = pclItem(L"kt", NA_IT_BINAIRE, 0, 1, NA_KEY_COMPOSED | NA_KEY_PRIMARY);
    // d is already a component of key k and is added here too. It adds its 8 bytes between the 256
    // of the 8-bit memo and the 512 of the Unicode memo, for 776 in all.
    for (auto* pcl : {pclItem(L"mt", NA_IT_MEMOTEXTE, 8), pclD, pclItem(L"mu", NA_IT_MEMOUNICODE, 8)})
        EXPECT_TRUE(pclTexts->bAddComponent(pcl));
    EXPECT_EQ(pclTexts->nGetItemSize(), 256u + 8u + 512u);

    // A plain item keeps its size when given components.
    CNAItemDescription* pclPlain = pclItem(L"p", NA_IT_I8, 8);
    // Only a composite key grows; the plain I8 stays at 8 bytes even after taking a as a
    // component.
    pclPlain->bAddComponent(pclA);
    EXPECT_EQ(pclPlain->nGetItemSize(), 8u);
}

// The object is deleted only when the internal and external counts are both zero, and releasing a
// count at 0 leaves it at 0.
TEST_F(NAItemDescriptionTest, CountsKeepTheObjectUntilBothAreZero) {
    auto* pcl = new CNAItemDescription;
    // No AddRef comes before the first two releases, so both counts start at 0.
    pcl->bInit(L"x", nullptr, nullptr, 1, 4, NA_IT_I4, 0, -1, 0, 0, 0);
    EXPECT_EQ(pcl->nExternalRelease(), 0u);  // at 0: nothing, no wrap
    // Releasing the internal count at 0 returns 0 and does not delete the object; the test goes on
    // using it.
    EXPECT_EQ(pcl->nRelease(), 0u);
    pcl->AddRef();
    pcl->ExternalAddRef();
    // The internal count falls to 0, but the external reference keeps the object alive.
    EXPECT_EQ(pcl->nRelease(), 0u);
    EXPECT_EQ(pcl->nGetExternalRef(), 1u);  // still alive: the host holds it
    EXPECT_STREQ(pcl->pszGetName(), L"x");
    EXPECT_EQ(pcl->nExternalRelease(), 0u);  // deleted now (the sanitizer checks)
}

TEST_F(NAItemDescriptionTest, TypeChangeFollowsTheOtherItem) {
    CNAItemDescription* pclOther = pclItem(L"o", NA_IT_IDAUTO4, 4);
    pclOther->SetDBType(L"int4", 23);
    CNAItemDescription* pcl = pclItem(L"x", NA_IT_TEXTE, 11);
    CAny clDefault;
    SetDSTRA(&clDefault, "20240101");
    pcl->SetDefaultValue(&clDefault, 0);
    EXPECT_EQ(pcl->pclGetDefaultValue(0)->nGetTypeCode(), VQTYPE_DSTRA);

    // With 0 as the second argument, the automatic identifier becomes a plain I4 of 4 bytes. The
    // DB type name is copied but not its code.
    pcl->bChangeType(static_cast<INAItemDescription*>(pclOther), 0);
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_I4);
    EXPECT_EQ(pcl->nGetItemSize(), 4u);
    EXPECT_STREQ(pcl->pszGetDBType(), L"int4");
    EXPECT_EQ(pcl->nGetDBTypeCode(), 0u);
    // The text default "20240101" cast to a 4-byte integer.
    EXPECT_EQ(pcl->pclGetDefaultValue(0)->nGetType(), VQTYPE_I4);
    EXPECT_EQ(tBrut<int32_t>(*pcl->pclGetDefaultValue(0)), 20240101);

    // With 1, the automatic identifier type itself is taken. After the second such call the DB
    // type code 23 is copied too.
    pcl->bChangeType(static_cast<INAItemDescription*>(pclOther), 1);
    EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_IDAUTO4);
    pcl->bChangeType(pclOther, 1);
    EXPECT_EQ(pcl->nGetDBTypeCode(), 23u);

    // The integer and decimal parts follow the other item: a DECIMAL gives 10 and 3, a DATETIME
    // gives 0 and 6, and an I2 takes the decimal part back to 0.
    CNAItemDescription* pclDec = pclItem(L"d", NA_IT_DECIMAL, 6, -1, 0, 10, 3);
    pcl->bChangeType(static_cast<INAItemDescription*>(pclDec), 0);
    EXPECT_EQ(pcl->nGetIntegerPart(), 10u);
    EXPECT_EQ(pcl->nGetDecimalPart(), 3u);
    CNAItemDescription* pclTs = pclItem(L"ts", NA_IT_DATETIME, 8, -1, 0, 0, 6);
    pcl->bChangeType(static_cast<INAItemDescription*>(pclTs), 0);
    EXPECT_EQ(pcl->nGetIntegerPart(), 0u);
    EXPECT_EQ(pcl->nGetDecimalPart(), 6u);
    pcl->bChangeType(static_cast<INAItemDescription*>(pclItem(L"i", NA_IT_I2, 2)), 0);
    EXPECT_EQ(pcl->nGetDecimalPart(), 0u);
}

TEST_F(NAItemDescriptionTest, DefaultValueThatCannotBeCastBecomesEmpty) {
    CNAItemDescription* pcl = pclItem(L"x", NA_IT_TEXTE, 11);
    CAny clDefault;
    SetDSTRA(&clDefault, "abc");
    pcl->SetDefaultValue(&clDefault, 0);
    // "abc" cannot be read as a number. The default becomes an I4 holding 0, not NULL.
    pcl->bChangeType(static_cast<INAItemDescription*>(pclItem(L"i", NA_IT_I4, 4)), 0);
    const CAny* pclValue = pcl->pclGetDefaultValue(0);
    EXPECT_EQ(pclValue->nGetType(), VQTYPE_I4);  // of the new type, not NULL
    int n = -1;
    memcpy(&n, pclValue->pbyGetValeur(), sizeof(n));
    EXPECT_EQ(n, 0);
}

TEST_F(NAItemDescriptionTest, CompletionFromTheHostItem) {
    // The host item is a primary key, descending, that ignores punctuation, and it has its own
    // extended info and caption.
    CNAItemDescription* pclHost =
        pclItem(L"h", NA_IT_I8, 8, 0, NA_KEY_PRIMARY | NA_KEY_DESCENDANT | NA_KEY_IGNOREPUNCTUATION);
    pclHost->SetExtendedInfo(L"hx");
    pclHost->SetCaption(L"hc");
    struct Case {
        int bUnique;
        uint16_t wExpected;
    };
    // With 1, the primary and unique flags are kept. With 0, duplicates take their place. The
    // direction and punctuation flags carry over in both cases.
    for (const Case& c : {Case{1, NA_KEY_PRIMARY | NA_KEY_UNIQUE | NA_KEY_DESCENDANT | NA_KEY_IGNOREPUNCTUATION},
                          Case{0, NA_KEY_DUPLICATES | NA_KEY_DESCENDANT | NA_KEY_IGNOREPUNCTUATION}}) {
        CNAItemDescription* pcl = pclItem(L"x", NA_IT_TEXTE, 11);
        // The key index passed in, 5, is what the item gets, not the host's 0.
        pcl->bCompleteDescription(pclHost, c.bUnique, 5);
        EXPECT_EQ(pcl->wGetKeyFlags(), c.wExpected);
        EXPECT_EQ(pcl->nGetKeyIndice(), 5);
        EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_I8);
        EXPECT_STREQ(pcl->pszGetExtendedInfo(), L"hx");
        EXPECT_STREQ(pcl->pszGetCaption(), L"hc");
        // The source names come from this item's own initialisation, not from the host's.
        EXPECT_STREQ(pcl->pszGetSourceName(), L"src");
        EXPECT_STREQ(pcl->pszGetNameInSource(), L"insrc");
    }
    // A unique host key without duplicates allowed in the result is a key with duplicates.
    CNAItemDescription* pclUnique = pclItem(L"u", NA_IT_I4, 4, 0, NA_KEY_UNIQUE | NA_KEY_ASCENDANT);
    CNAItemDescription* pcl = pclItem(L"x", NA_IT_TEXTE, 11);
    // The host's unique and ascending flags come through unchanged.
    pcl->bCompleteDescription(pclUnique, 1, 0);
    EXPECT_EQ(pcl->wGetKeyFlags(), NA_KEY_UNIQUE | NA_KEY_ASCENDANT);
    // A host item that is no key takes the key away.
    pcl->bCompleteDescription(pclItem(L"n", NA_IT_I4, 4), 1, 0);
    EXPECT_FALSE(pcl->bIsKey());
    EXPECT_EQ(pcl->nGetKeyIndice(), -1);
}

// Each row asks whether the first item can hold the second, as the trace's "<-" shows. The fold
// and loose arguments relax text sizes and date or time precision.
TEST_F(NAItemDescriptionTest, TypeFitness) {
    struct Case {
        eNA_ITEMTYPE eThis;
        unsigned nThis;
        int nThisInt, nThisDec;
        eNA_ITEMTYPE eOther;
        unsigned nOther;
        int nOtherInt, nOtherDec;
        int bFold, bLoose;
        bool bExpected;
    };
    // Examples: an I8 holds an I4 but an I4 does not hold an I8. DECIMAL 15,5 must match exactly.
    // A DATETIME of precision 3 holds one of 6 only when loose. A UNICODE of 42 folded holds a
    // TEXTE of up to 21.
    const Case tab[] = {
        {NA_IT_TEXTE, 11, 0, 0, NA_IT_TEXTE, 11, 0, 0, 0, 0, true},
        {NA_IT_TEXTE, 11, 0, 0, NA_IT_TEXTE, 12, 0, 0, 0, 0, false},
        {NA_IT_UNICODE, 10, 0, 0, NA_IT_TEXTE, 20, 0, 0, 0, 0, true},
        {NA_IT_UNICODE, 10, 0, 0, NA_IT_TEXTE, 21, 0, 0, 0, 0, false},
        {NA_IT_UNICODE, 42, 0, 0, NA_IT_TEXTE, 21, 0, 0, 1, 0, true},  // folded: a text of 21
        {NA_IT_UNICODE, 42, 0, 0, NA_IT_TEXTE, 22, 0, 0, 1, 0, false},
        {NA_IT_DECIMAL, 9, 15, 5, NA_IT_DECIMAL, 9, 15, 5, 0, 0, true},
        {NA_IT_DECIMAL, 9, 15, 5, NA_IT_DECIMAL, 9, 15, 6, 0, 0, false},
        {NA_IT_DECIMAL, 9, 15, 5, NA_IT_DECIMAL, 9, 16, 2, 0, 0, false},
        {NA_IT_DATETIME, 8, 0, 3, NA_IT_DATETIME, 8, 0, 6, 0, 0, false},
        {NA_IT_DATETIME, 8, 0, 3, NA_IT_DATETIME, 8, 0, 6, 0, 1, true},
        {NA_IT_I4, 4, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, true},
        {NA_IT_I8, 8, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, true},
        {NA_IT_I4, 4, 0, 0, NA_IT_I8, 8, 0, 0, 0, 0, false},
        {NA_IT_I2, 2, 0, 0, NA_IT_UI1, 1, 0, 0, 0, 0, true},
        {NA_IT_I4, 4, 0, 0, NA_IT_R8, 8, 0, 0, 0, 0, false},
        {NA_IT_MONETAIRE, 10, 0, 0, NA_IT_I8, 8, 0, 0, 0, 0, true},
        {NA_IT_I8, 8, 0, 0, NA_IT_MONETAIRE, 10, 0, 0, 0, 0, false},
        {NA_IT_R8, 8, 0, 0, NA_IT_R4, 4, 0, 0, 0, 0, true},
        {NA_IT_R8, 8, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, false},
        {NA_IT_DATE8, 9, 0, 0, NA_IT_DATE6, 9, 0, 0, 0, 0, true},
        {NA_IT_DATE8, 9, 0, 0, NA_IT_DATETIME, 8, 0, 0, 0, 0, false},
        {NA_IT_DATE8, 9, 0, 0, NA_IT_DATETIME, 8, 0, 0, 0, 1, true},
        {NA_IT_HEURE, 9, 0, 0, NA_IT_DATETIME, 8, 0, 0, 0, 1, true},
        {NA_IT_DATETIME, 8, 0, 0, NA_IT_HEURE, 9, 0, 0, 0, 0, true},
        {NA_IT_MEMOTEXTE, 8, 0, 0, NA_IT_TEXTE, 500, 0, 0, 0, 0, true},
        {NA_IT_MEMOTEXTE, 8, 0, 0, NA_IT_UNICODE, 500, 0, 0, 0, 0, false},
        {NA_IT_MEMOBINAIRE, 8, 0, 0, NA_IT_BINAIRE, 500, 0, 0, 0, 0, true},
        {NA_IT_MEMOUNICODE, 8, 0, 0, NA_IT_UNICODE, 500, 0, 0, 0, 0, true},
        {NA_IT_DECIMAL, 9, 15, 5, NA_IT_I8, 8, 0, 0, 0, 0, true},
        {NA_IT_DECIMAL, 9, 10, 0, NA_IT_I8, 8, 0, 0, 0, 0, false},
        {NA_IT_DECIMAL, 9, 10, 0, NA_IT_R8, 8, 0, 0, 0, 0, false},
        {NA_IT_TEXTE, 11, 0, 0, NA_IT_I4, 4, 0, 0, 0, 0, false},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(testing::Message() << c.eThis << "/" << c.nThis << " <- " << c.eOther << "/" << c.nOther);
        // Key index -1 and flags 0 for both items, so only the type, size and parts affect the
        // match.
        CNAItemDescription* pclThis = pclItem(L"t", c.eThis, c.nThis, -1, 0, c.nThisInt, c.nThisDec);
        CNAItemDescription* pclOther = pclItem(L"o", c.eOther, c.nOther, -1, 0, c.nOtherInt, c.nOtherDec);
        if (c.eThis == NA_IT_DATETIME) pclThis->SetDecimalPart(c.nThisDec);
        EXPECT_EQ(pclThis->bTypeMatch(pclOther, c.bFold, c.bLoose), c.bExpected);
    }
}

TEST_F(NAItemDescriptionTest, CloneIntoATargetDescription) {
    // The target holds a plain text "a" and one unique key "k0". Clones take their key index and
    // components from it.
    auto* pclTarget = new CNADataSourceDescription(nullptr, nullptr);
    pclTarget->AddRef();
    pclTarget->bAddItem(L"a", nullptr, nullptr, 1, 11, NA_IT_TEXTE, -1, -1, 0, 0, 0);
    pclTarget->bAddItem(L"k0", nullptr, nullptr, 1, 4, NA_IT_I4, -1, 0, NA_KEY_UNIQUE, 0, 0);

    CNAItemDescription* pclDate = pclItem(L"d", NA_IT_DATE8, 9);
    pclDate->SetRecordPosition(12, 3);
    // The date becomes a TEXTE of the same 9 bytes and keeps its offset of 12.
    CNAItemDescription* pclCopy = pclDate->pclGetCloneItemDescription(pclTarget, CLONEDESC_DATEASTEXT);
    ASSERT_NE(pclCopy, nullptr);
    pclCopy->AddRef();
    // The clone comes back with no internal reference, so a single AddRef gives it a count of 1.
    EXPECT_EQ(pclCopy->nGetRef(), 1u);
    EXPECT_EQ(pclCopy->eNAGetItemType(), NA_IT_TEXTE);
    EXPECT_EQ(pclCopy->nGetItemSize(), 9u);
    EXPECT_EQ(pclCopy->nGetOffset(0), 12);
    EXPECT_EQ(pclCopy->nGetKeyIndice(), 1);                               // the target has one key
    EXPECT_EQ(pclCopy->pclGetDefaultValue(0)->nGetType(), VQTYPE_PSTRA);  // empty text, no flags
    pclCopy->nRelease();

    CNAItemDescription* pclPlain = pclItem(L"p", NA_IT_I4, 4);
    CNAItemDescription* pclMemo = pclItem(L"m", NA_IT_MEMOTEXTE, 8);
    // CLONEDESC_KEYALL makes a plain item a key with duplicates in ascending order, but leaves a
    // memo without key flags.
    pclCopy = pclPlain->pclGetCloneItemDescription(pclTarget, CLONEDESC_KEYALL);
    EXPECT_EQ(pclCopy->wGetKeyFlags(), NA_KEY_DUPLICATES | NA_KEY_ASCENDANT);
    pclCopy->AddRef();
    pclCopy->nRelease();
    pclCopy = pclMemo->pclGetCloneItemDescription(pclTarget, CLONEDESC_KEYALL);
    EXPECT_EQ(pclCopy->wGetKeyFlags(), 0);
    pclCopy->AddRef();
    pclCopy->nRelease();

    // Components are the target's items of the same names.
    CNAItemDescription* pclKey = pclItem(L"ck", NA_IT_BINAIRE, 0, 0, NA_KEY_COMPOSED | NA_KEY_UNIQUE);
    pclKey->bAddComponent(pclItem(L"A", NA_IT_TEXTE, 11));
    pclKey->bAddComponent(pclItem(L"K0", NA_IT_I4, 4));
    // The components are found in the target by name without regard to case: "A" finds a and "K0"
    // finds k0. The size is 10 for the text plus 4 for the I4, 14 in all.
    pclCopy = pclKey->pclGetCloneItemDescription(pclTarget, CLONEDESC_NONE);
    pclCopy->AddRef();
    EXPECT_EQ(pclCopy->nGetItemSize(), 14u);
    ASSERT_EQ(pclCopy->nGetNumComponents(), 2);
    EXPECT_EQ(pclCopy->pclGetComponentNoRef(0), pclTarget->pclGetItemNoRef(0));
    EXPECT_EQ(pclCopy->pclGetComponentNoRef(1), pclTarget->pclGetItemNoRef(1));
    EXPECT_EQ(pclTarget->pclGetItemNoRef(0)->nGetRef(), 1u);
    EXPECT_EQ(pclTarget->pclGetItemNoRef(0)->nGetExternalRef(), 1u);  // the target's array only
    pclCopy->nRelease();
    pclTarget->nRelease();
}

// The facts a statement's row plan keeps a copy of (type, size, field index, offset, key flags):
// every write that changes one moves the process's count, a write of the same value or of any
// other property leaves it.
TEST_F(NAItemDescriptionTest, ChangesOfTheFactsAPlanKeepsAreCounted) {
    // The item starts at physical index 0 (set by the fixture) and offset 8. Each case runs on the
    // state the earlier cases left, so reordering them changes which ones count.
    CNAItemDescription* pcl = pclItem(L"n", NA_IT_I4, 4, -1, 0);
    pcl->SetRecordPosition(8, 1);
    CNAItemDescription* pclReal = pclItem(L"r", NA_IT_R8, 8);
    const struct {
        const char* pszWhat;
        std::function<void()> fn;
        bool bCounted;
    } aCases[] = {
        {"the same field index", [&] { pcl->SetPhysicalIndice(0); }, false},
        {"another field index", [&] { pcl->SetPhysicalIndice(3); }, true},
        {"the same offset", [&] { pcl->SetRecordPosition(8, 2); }, false},
        {"another offset", [&] { pcl->SetRecordPosition(16, 2); }, true},
        {"a key's flags", [&] { pcl->bSetKey(0, NA_KEY_UNIQUE); }, true},
        {"the same key flags, another key index", [&] { pcl->bSetKey(1, NA_KEY_UNIQUE); }, false},
        {"a composite key's flag", [&] { pcl->bSetKey(1, NA_KEY_UNIQUE | NA_KEY_COMPOSED); }, true},
        {"the sort order", [&] { pcl->SetSensTri(SENSTRI_DESCENDANT); }, true},
        {"case ignored", [&] { pcl->SetIgnoreCase(1); }, true},
        {"an automatic identifier", [&] { pcl->SetAutoIncrement(); }, true},
        {"another type and size", [&] { pcl->bChangeType(pclReal, 1); }, true},
        {"a memo type", [&] { pcl->bChangeTypeMemo(NA_IT_MEMOTEXTE); }, true},
        {"the caption", [&] { pcl->SetCaption(L"caption"); }, false},
        {"NULL allowed", [&] { pcl->SetNullable(0); }, false},
        {"the server's field index", [&] { pcl->SetPhysicalIndiceDB(7); }, false},
    };
    for (const auto& st : aCases) {
        SCOPED_TRACE(st.pszWhat);
        // The serial is compared before and after each single action, so each case is judged on
        // its own write.
        const uint64_t nBefore = NA_nGetItemFactsSerial();
        st.fn();
        EXPECT_EQ(NA_nGetItemFactsSerial() != nBefore, st.bCounted);
    }
    // Reads count nothing; a new item does, whatever it holds.
    uint64_t nBefore = NA_nGetItemFactsSerial();
    // The values read back are those left by the cases: physical index 3, offset 16, and size 8
    // from the memo change.
    EXPECT_EQ(pcl->nGetPhysicalIndice(), 3);
    EXPECT_EQ(pcl->nGetOffset(0), 16);
    EXPECT_EQ(pcl->nGetItemSize(), 8u);
    EXPECT_EQ(NA_nGetItemFactsSerial(), nBefore);
    // Constructing an item moves the serial even before it is initialised.
    auto* pclNew = new CNAItemDescription;
    EXPECT_NE(NA_nGetItemFactsSerial(), nBefore);
    pclNew->AddRef();
    pclNew->nRelease();
}

}  // namespace
