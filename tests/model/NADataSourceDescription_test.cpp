// Data-source descriptions read through their slots as the host does: items named and placed,
// keys and memos listed, record offsets and sizes, the best item to browse by, compatibility with
// the host's description, the clone, and the catalogue import through the subclass's hooks.
#include "native/model/NADataSourceDescription.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "native/driver/NADriver.h"
#include "tests/model/ModelTestSupport.h"

namespace {

class NADataSourceDescriptionTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Both constructor arguments are null here; the tests that check error reports pass an
        // error object as the second argument instead.
        m_pcl = new CNADataSourceDescription(nullptr, nullptr);
        // This internal reference is the one TearDown gives back with nRelease, so every item the
        // test adds lives until the test ends.
        m_pcl->AddRef();
    }
    void TearDown() override {
        m_pcl->nRelease();
        ModelTest::TearDown();
    }

    // Add wraps bAddItem with physical index -1 and key index -1 by default, so the item is placed
    // by order of addition and is not a key. Both source names are null, and the integer and
    // decimal parts are zero. A failed ASSERT here returns only from this helper, not from the
    // calling test.
    void Add(const wchar_t* pszName, eNA_ITEMTYPE eType, unsigned nSize, int nPhysical = -1, int nKey = -1,
             unsigned short wFlags = 0, unsigned nDim = 1) {
        ASSERT_TRUE(m_pcl->bAddItem(pszName, nullptr, nullptr, nDim, nSize, eType, nPhysical, nKey, wFlags, 0, 0));
    }
    // Reads the items in list order through pclGetItemNoRef, which takes no reference, so nothing
    // has to be released afterwards.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> tab;
        // The loop bound is read again on each pass, so the list must not change while the names
        // are being collected.
        for (unsigned i = 0; i < m_pcl->nGetNumItems(); i++) tab.push_back(m_pcl->pclGetItemNoRef(i)->pszGetName());
        return tab;
    }

    CNADataSourceDescription* m_pcl = nullptr;
};

// A name that repeats another without regard to case gets the count of its occurrence appended:
// the second "a" becomes a2 and the third "A" becomes A3. Empty and null names both become "Expr"
// followed by a number taken from the value-slot count. Here that is Expr1000 before any update,
// and its second use becomes Expr10002 by the same occurrence rule.
TEST_F(NADataSourceDescriptionTest, NamesAreMadeUniqueAndUnnamedItemsNamed) {
    Add(L"A", NA_IT_I4, 4);
    Add(L"a", NA_IT_I4, 4);  // names compare without regard to case
    Add(L"A", NA_IT_I4, 4);
    Add(L"", NA_IT_I4, 4);
    Add(nullptr, NA_IT_I4, 4);
    // The update counts five value slots, one for each I4 item. This is why the sixth, unnamed
    // item becomes Expr1005 and not a third Expr1000.
    m_pcl->UpdateRecordSize();
    Add(nullptr, NA_IT_I4, 4);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"a2", L"A3", L"Expr1000", L"Expr10002", L"Expr1005"}))
        << "unnamed items take the value-slot count, which only the size update advances";
}

// Giving the third item physical index 0 moves it to the front of the list. The physical indices
// of all three are then renumbered to match list order.
TEST_F(NADataSourceDescriptionTest, AnItemAtPhysicalIndexZeroGoesFirst) {
    Add(L"a", NA_IT_I4, 4);
    Add(L"b", NA_IT_I4, 4);
    Add(L"c", NA_IT_I4, 4, 0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    // The expected order is c, a, b, so the renumbering gives c 0, a 1, b 2.
    for (int i = 0; i < 3; i++) EXPECT_EQ(m_pcl->pclGetItemNoRef(i)->nGetPhysicalIndice(), i);
}

// Key indices here are 0, 1, 0. The primary key k0 also asks for 0, goes ahead of k1, and the keys
// end up renumbered 0, 1, 2. Only the MEMOTEXTE and MEMOBINAIRE items count as memos.
TEST_F(NADataSourceDescriptionTest, KeysAndMemosAreListed) {
    Add(L"m1", NA_IT_MEMOTEXTE, 8);
    Add(L"k1", NA_IT_I4, 4, -1, 0, NA_KEY_UNIQUE);
    Add(L"k2", NA_IT_I4, 4, -1, 1, NA_KEY_DUPLICATES);
    Add(L"k0", NA_IT_I4, 4, -1, 0, NA_KEY_PRIMARY);  // key index 0 with keys present: first
    Add(L"m2", NA_IT_MEMOBINAIRE, 8);
    Add(L"b4", NA_IT_MEMOBINAIRE4, 8);  // not a memo for the lists
    // There are three keys (k1, k2, k0) and two memos (m1, m2). b4 is left out of the memo count
    // even though it is sized like one.
    EXPECT_EQ(m_pcl->nGetNumKeys(), 3u);
    EXPECT_EQ(m_pcl->nGetNumMemos(), 2u);
    const wchar_t* tabKeys[] = {L"k0", L"k1", L"k2"};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(m_pcl->pclGetKeyNoRef(i)->pszGetName(), tabKeys[i]);
        // After the reorder, each key's own key index equals its position in the key list.
        EXPECT_EQ(m_pcl->pclGetKeyNoRef(i)->nGetKeyIndice(), i);
    }
    // The memo index counts from 0, so 1 is the second memo, m2. The item comes back with an
    // external reference that the caller hands back.
    INAItemDescription* pi = m_pcl->piNAGetMemo(1u);
    EXPECT_STREQ(pi->pszGetName(), L"m2");
    pi->nExternalRelease();

    // Keys found by name without their trailing blanks.
    pi = m_pcl->piNAGetKey(L"K1   ");
    // The lookup ignores case as well as the trailing blanks, so "K1   " finds k1.
    ASSERT_NE(pi, nullptr);
    EXPECT_STREQ(pi->pszGetName(), L"k1");
    pi->nExternalRelease();
    // m1 exists as an item, but a memo is not in the key list, so the key lookup answers null.
    EXPECT_EQ(m_pcl->piNAGetKey(L"m1"), nullptr);
}

// Each of slots 19 to 21 takes an unsigned index. The description holds one key and one memo.
// Every index tried answers null except 1 in slot 19, including 0xFFFFFFFF, which does not land on
// any entry.
TEST_F(NADataSourceDescriptionTest, IndexesOutsideTheCountAnswerNull) {
    Add(L"k", NA_IT_I4, 4, -1, 0, NA_KEY_UNIQUE);
    Add(L"m", NA_IT_MEMOTEXTE, 8);
    // The pointer is cast to the interface base first, so CallSlot reads the virtual table that
    // the host sees rather than the concrete class's.
    const void* p = static_cast<INADataSourceDescription*>(m_pcl);
    for (int nSlot : {19, 20, 21}) {
        for (unsigned n : {1u, 2u, 1000u, 0xFFFFFFFFu}) {
            // This one pair is skipped in the loop and checked on its own below, because it does
            // find an entry.
            if (nSlot == 19 && n == 1) continue;
            EXPECT_EQ(CallSlot<INAItemDescription*>(p, nSlot, n), nullptr) << nSlot << " " << n;
        }
    }
    // The answer carries an external reference that the caller must give back with
    // nExternalRelease.
    INAItemDescription* pi = CallSlot<INAItemDescription*>(p, 19, 1u);
    EXPECT_STREQ(pi->pszGetName(), L"m");
    EXPECT_EQ(m_pcl->pclGetItemNoRef(1)->nGetExternalRef(), 3u);  // the item and memo lists', the caller's
    pi->nExternalRelease();
}

// Offsets follow the order of addition. a (4 bytes) sits at 0. b (11 bytes, dimension 3, so 33)
// sits at 4. c (a memo, 8 bytes) sits at 37. The composite key k comes after them at 45.
TEST_F(NADataSourceDescriptionTest, RecordOffsetsAndSizes) {
    Add(L"a", NA_IT_I4, 4);
    Add(L"b", NA_IT_TEXTE, 11, -1, -1, 0, 3);
    Add(L"c", NA_IT_MEMOTEXTE, 8);
    Add(L"k", NA_IT_BINAIRE, 0, -1, 0, NA_KEY_COMPOSED | NA_KEY_UNIQUE);
    // A component can be named by item index (0 is a) or by name without regard to case ("B" is
    // b). Index 9 and the name "zz" match no item, so both are refused.
    ASSERT_TRUE(m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), 0));
    ASSERT_TRUE(m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), L"B"));
    EXPECT_FALSE(m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), 9));
    EXPECT_FALSE(m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), L"zz"));
    // Offsets, sub-item indices and record sizes are only checked after UpdateRecordSize has
    // computed them.
    m_pcl->UpdateRecordSize();
    struct Case {
        int nOffset, nSubItem;
    };
    // Sub-item indices advance by dimension: a takes 0, b's three elements take 1 to 3, c takes 4
    // and k takes 5.
    const Case tab[] = {{0, 0}, {4, 1}, {37, 4}, {45, 5}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m_pcl->pclGetItemNoRef(i)->nGetOffset(0), tab[i].nOffset) << i;
        EXPECT_EQ(m_pcl->pclGetItemNoRef(i)->nGetSubItemRecordIndice(0), tab[i].nSubItem) << i;
    }
    // The key's size is a's 4 bytes plus b's logical size: 10 per element (11 less one) times 3,
    // which gives 30.
    EXPECT_EQ(m_pcl->pclGetItemNoRef(3)->nGetItemSize(), 4u + 30u);
    EXPECT_EQ(m_pcl->nGetDiskRecordSize(), 45u);          // the composite key has no room
    // The memory record adds the key's 34 bytes to the 45-byte disk record, which gives 79.
    EXPECT_EQ(m_pcl->nGetMemoryRecordSize(), 45u + 34u);  // but counts in memory
    // Six value slots: a 1, b 3, c 1 and k 1.
    EXPECT_EQ(m_pcl->nGetValueSlotCount(), 6u);
}

// Slot numbers index the interface's virtual table. Some fixed slots answer constants, and the
// rest read the names, sizes and lists set up here.
TEST_F(NADataSourceDescriptionTest, SlotsAnswerAsTheHostReadsThem) {
    m_pcl->SetLogicalName(L"Logique");
    m_pcl->SetDBName(L"physique");
    m_pcl->SetExtendedInfo(L"ext");
    m_pcl->SetType(L"TABLE");
    m_pcl->SetOwner(L"moi");
    Add(L"id", NA_IT_I4, 4);
    m_pcl->UpdateRecordSize();
    const void* p = static_cast<INADataSourceDescription*>(m_pcl);
    EXPECT_EQ(CallSlot<int>(p, 2), 6);
    EXPECT_EQ(CallSlot<int>(p, 3), 1);
    EXPECT_EQ(CallSlot<int>(p, 4), -1);
    EXPECT_EQ(CallSlot<int>(p, 5), -1);
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 9), L"Logique");
    // Slots 9 and 10 both answer the logical name, while slot 23 below answers the database name.
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 10), L"Logique");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 11), L"");
    EXPECT_EQ(CallSlot<unsigned>(p, 12), 4u);
    EXPECT_EQ(CallSlot<unsigned>(p, 13), 4u);
    EXPECT_EQ(CallSlot<unsigned>(p, 14), 1u);
    EXPECT_EQ(CallSlot<unsigned>(p, 15), 0u);
    EXPECT_EQ(CallSlot<unsigned>(p, 16), 0u);
    EXPECT_EQ(CallSlot<unsigned>(p, 17), 1u);
    // Slot 18 finds an item by name without regard to case ("ID" finds "id") and returns it with
    // an external reference.
    INAItemDescription* pi = CallSlot<INAItemDescription*>(p, 18, L"ID");
    ASSERT_NE(pi, nullptr);
    pi->nExternalRelease();
    EXPECT_EQ(CallSlot<INAItemDescription*>(p, 18, L"nope"), nullptr);
    EXPECT_EQ(CallSlot<int>(p, 22), 1);
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 23), L"physique");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 25), L"ext");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 26), L"TABLE");
    EXPECT_STREQ(CallSlot<const wchar_t*>(p, 27), L"moi");
    EXPECT_EQ(CallSlot<const wchar_t*>(p, 29), nullptr);
    EXPECT_EQ(CallSlot<const wchar_t*>(p, 30), nullptr);
    EXPECT_NE(CallSlot<int>(p, 31), 0);
    // Slots 32 to 41 are only called, with no arguments, and their results are not checked.
    for (int nSlot = 32; nSlot <= 41; nSlot++) CallSlot<void>(p, nSlot);
    // The class's own slots after the destructors.
    CNAItemDescription* pclItem = CallSlot<CNAItemDescription*>(p, 44, L"id", 0);
    ASSERT_NE(pclItem, nullptr);
    pclItem->nExternalRelease();
    CTString clNom;
    // Slot 46 writes the prefix followed by the number into the string: "Base" and 12 give
    // "Base12".
    CallSlot<void>(p, 46, &clNom, L"Base", 12);
    EXPECT_STREQ(clNom.pszGet(), L"Base12");

    // The external count: a release at 0 does nothing; the last release with no internal
    // reference deletes the description.
    EXPECT_EQ(CallSlot<unsigned>(p, 8), 0u);
    // Slot 7 raises the external count to 1 and slot 8 brings it back to 0. The fixture's internal
    // reference (nGetRef 1) keeps the description alive for TearDown.
    CallSlot<void>(p, 7);
    EXPECT_EQ(m_pcl->nGetExternalRef(), 1u);
    EXPECT_EQ(CallSlot<unsigned>(p, 8), 0u);
    EXPECT_EQ(m_pcl->nGetRef(), 1u);
}

// A key index of -1 with flags 0 makes "a" a plain item. The other two items are keys 0 and 1.
TEST_F(NADataSourceDescriptionTest, KeyTypesSetOnItems) {
    Add(L"pk", NA_IT_I4, 4, -1, 0, NA_KEY_PRIMARY);
    Add(L"a", NA_IT_I4, 4);
    Add(L"b", NA_IT_I4, 4, -1, 1, NA_KEY_DUPLICATES);
    EXPECT_TRUE(m_pcl->_bSetKeyType(L"pk", NA_KEY_DUPLICATES));  // a primary key is left alone
    EXPECT_EQ(m_pcl->pclGetItemNoRef(0)->wGetKeyFlags(), NA_KEY_PRIMARY);
    // "a" is not a key, so making it one appends it after the two existing keys. That gives key
    // index 2 and a key count of 3, and the key list's third entry is the same object as item 1.
    EXPECT_TRUE(m_pcl->_bSetKeyType(1, NA_KEY_UNIQUE));
    EXPECT_EQ(m_pcl->pclGetItemNoRef(1)->nGetKeyIndice(), 2);
    EXPECT_EQ(m_pcl->nGetNumKeys(), 3u);
    EXPECT_EQ(m_pcl->pclGetKeyNoRef(2), m_pcl->pclGetItemNoRef(1));
    EXPECT_TRUE(m_pcl->_bSetKeyType(L"b", NA_KEY_UNIQUE));  // already a key: only the flags change
    EXPECT_EQ(m_pcl->pclGetItemNoRef(2)->nGetKeyIndice(), 1);
    EXPECT_EQ(m_pcl->pclGetItemNoRef(2)->wGetKeyFlags(), NA_KEY_UNIQUE);
    EXPECT_EQ(m_pcl->nGetNumKeys(), 3u);
    // Index 3 is past the three items and "zz" names no item, so both calls fail without changing
    // anything.
    EXPECT_FALSE(m_pcl->_bSetKeyType(3, NA_KEY_UNIQUE));
    EXPECT_FALSE(m_pcl->_bSetKeyType(L"zz", NA_KEY_UNIQUE));
}

// Each case builds its own description and asks for the item best suited to browse by. The choice
// prefers, in turn, a primary key, a unique key known not to accept NULL, the first unique key,
// the first key, and the first non-memo item.
TEST_F(NADataSourceDescriptionTest, BestParseItem) {
    struct stItem {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        unsigned short wFlags;
        bool bNotNull;
    };
    struct Case {
        const char* pszNom;
        std::vector<stItem> tab;
        const wchar_t* pszExpected;
    };
    const Case tabCases[] = {
        {"no item", {}, nullptr},
        {"primary first", {{L"u", NA_IT_I4, NA_KEY_UNIQUE, true}, {L"p", NA_IT_I4, NA_KEY_PRIMARY, false}}, L"p"},
        {"a unique key not null replaces a nullable one",
         {{L"d", NA_IT_I4, NA_KEY_DUPLICATES, false},
          {L"u1", NA_IT_I4, NA_KEY_UNIQUE, false},
          {L"u2", NA_IT_I4, NA_KEY_UNIQUE, true},
          {L"u3", NA_IT_I4, NA_KEY_UNIQUE, true}},
         L"u2"},
        {"the first unique when none is known not null",
         {{L"u1", NA_IT_I4, NA_KEY_UNIQUE, false}, {L"u2", NA_IT_I4, NA_KEY_UNIQUE, false}},
         L"u1"},
        {"the first key without unique ones",
         {{L"x", NA_IT_I4, 0, false},
          {L"d1", NA_IT_I4, NA_KEY_DUPLICATES, false},
          {L"d2", NA_IT_I4, NA_KEY_DUPLICATES, false}},
         L"d1"},
        {"no key: the first item that is not a memo",
         {{L"m", NA_IT_MEMOTEXTE, 0, false}, {L"a", NA_IT_I4, 0, false}},
         L"a"},
        {"only memos: the first item",
         {{L"m1", NA_IT_MEMOTEXTE, 0, false}, {L"m2", NA_IT_MEMOBINAIRE, 0, false}},
         L"m1"},
    };
    for (const auto& c : tabCases) {
        SCOPED_TRACE(c.pszNom);
        // A separate description per case keeps choices made in earlier cases from carrying over.
        // The description is released at the end of each pass.
        auto* pcl = new CNADataSourceDescription(nullptr, nullptr);
        pcl->AddRef();
        for (const auto& st : c.tab) {
            // Any item with key flags gets key index 99 and the others get -1, so the flags alone
            // decide which items are keys here.
            pcl->bAddItem(st.pszName, nullptr, nullptr, 1, 4, st.eType, -1, st.wFlags != 0 ? 99 : -1, st.wFlags, 0, 0);
            // SetNullable takes the opposite of bNotNull. The item is found again by name so that
            // its nullability can be set after it is added.
            pcl->pclNAGetItemNoRef(st.pszName, 0)->SetNullable(!st.bNotNull);
        }
        // The answer carries an external reference, which is released after the name is checked.
        INAItemDescription* pi = pcl->piGetBestParseItemDesc();
        if (c.pszExpected == nullptr) {
            EXPECT_EQ(pi, nullptr);
        } else {
            ASSERT_NE(pi, nullptr);
            EXPECT_STREQ(pi->pszGetName(), c.pszExpected);
            pi->nExternalRelease();
        }
        pcl->nRelease();
    }

    // Once chosen, or once set, it is kept.
    Add(L"a", NA_IT_I4, 4);
    Add(L"b", NA_IT_I4, 4);
    // The name "B" matches "b" without regard to case. Once set, the choice is what later calls
    // return.
    m_pcl->_SetBestParseItem(L"B");
    INAItemDescription* pi = m_pcl->piGetBestParseItemDesc();
    EXPECT_STREQ(pi->pszGetName(), L"b");
    // This one reference comes from the item array, one from the remembered choice and one from
    // this caller.
    EXPECT_EQ(m_pcl->pclGetItemNoRef(1)->nGetExternalRef(), 3u);  // array, remembered, caller
    pi->nExternalRelease();
}

// The host's threads ask a fresh description for its best item at once: it is chosen once, and the
// item keeps exactly the references of the description's list and of its choice.
TEST_F(NADataSourceDescriptionTest, BestParseItemIsChosenOnceWhenThreadsAskAtOnce) {
    // Many short rounds give the four threads many chances to overlap on the first choice.
    constexpr int ROUNDS = 300, THREADS = 4;
    // The driver's lock, as the module start makes it.
    CNADriver::m_gstDriverCriticalSection.Init();
    CNADriver::s_bDriverCriticalSectionCreated = true;
    for (int n = 0; n < ROUNDS; n++) {
        auto* pclDescription = new CNADataSourceDescription(nullptr, nullptr);
        pclDescription->AddRef();
        // Not a key: the description lists it once.
        ASSERT_TRUE(pclDescription->bAddItem(L"id", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0));
        std::atomic<int> nReady{0};
        std::vector<std::thread> aThreads;
        for (int t = 0; t < THREADS; t++)
            aThreads.emplace_back([&] {
                // Each thread counts itself in and spins until all four have arrived, so their
                // calls start as close together as possible.
                nReady++;
                while (nReady.load() < THREADS) {
                }
                INAItemDescription* pi = pclDescription->piGetBestParseItemDesc();
                // Every reference a thread is handed goes back at once. After the join, only the
                // list's reference and the remembered choice should remain.
                if (pi != nullptr) pi->nExternalRelease();
            });
        for (std::thread& cl : aThreads) cl.join();
        // A count other than 2 shows that the racing threads took or kept a reference for the
        // choice more than once, or lost one.
        EXPECT_EQ(pclDescription->pclGetItemNoRef(0)->nGetExternalRef(), 2u) << "round " << n;
        // The release drops the last internal reference and deletes the description before the
        // next round.
        pclDescription->nRelease();
    }
    CNADriver::s_bDriverCriticalSectionCreated = false;
}

// The host's names match without regard to case ("NOM" finds "Nom"). The composite key ck has no
// counterpart here and does not stop the match. The plain item zz, once added, does.
TEST_F(NADataSourceDescriptionTest, CompatibleWhenEveryPlainHostItemIsHere) {
    Add(L"id", NA_IT_I4, 4);
    Add(L"Nom", NA_IT_TEXTE, 11);
    auto* pclHost = new CNADataSourceDescription(nullptr, nullptr);
    pclHost->AddRef();
    pclHost->bAddItem(L"NOM", nullptr, nullptr, 1, 11, NA_IT_TEXTE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"id", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"ck", nullptr, nullptr, 1, 4, NA_IT_BINAIRE, -1, 0, NA_KEY_COMPOSED | NA_KEY_UNIQUE, 0, 0);
    EXPECT_TRUE(m_pcl->bAreDescriptionCompatible(pclHost));
    pclHost->bAddItem(L"zz", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    EXPECT_FALSE(m_pcl->bAreDescriptionCompatible(pclHost));
    // Checks that the comparison left no external references behind on the host's items. A key is
    // held by both the item list and the key list, which gives 2; any other item has 1.
    for (unsigned i = 0; i < pclHost->nGetNumItems(); i++) {
        const CNAItemDescription* pcl = pclHost->pclGetItemNoRef(i);
        EXPECT_EQ(pcl->nGetExternalRef(), pcl->bIsKey() ? 2u : 1u);  // the lists' only: none left behind
    }
    pclHost->nRelease();
}

TEST_F(NADataSourceDescriptionTest, MissingItemsAreReportedWithTheirNames) {
    CErrorHolder clErr;
    auto* pcl = new CNADataSourceDescription(nullptr, clErr.p);
    pcl->AddRef();
    EXPECT_EQ(clErr.p->nGetRef(), 2u);  // the description holds one
    pcl->SetLogicalName(L"Clients");
    pcl->SetDBName(L"clients");
    pcl->bAddItem(L"id", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    auto* pclHost = new CNADataSourceDescription(nullptr, nullptr);
    pclHost->AddRef();
    pclHost->bAddItem(L"id", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"zz", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    EXPECT_FALSE(pcl->bAreDescriptionCompatible(pclHost));
    // A failed compatibility check reports its code with a message that names the logical name and
    // the missing host item.
    EXPECT_EQ(clErr.nCode(), 20u);
    EXPECT_NE(clErr.sUser().find(L"Clients"), std::wstring::npos);
    EXPECT_NE(clErr.sUser().find(L"zz"), std::wstring::npos);
    EXPECT_EQ(clErr.sDebug(), L"IEKXPSQL=8.1\r\nModule=<KXPSQL>\r\nVersion=<20.0.5.0>");

    // The error is cleared so that the second failure can be checked on its own.
    clErr.p->Reset();
    // A failed lookup reports a different code. Its message names the database name "clients"
    // rather than the logical name "Clients".
    EXPECT_EQ(pcl->pclNAGetCorrespondingItem(L"nope"), nullptr);
    EXPECT_EQ(clErr.nCode(), 26u);
    EXPECT_NE(clErr.sUser().find(L"clients"), std::wstring::npos);  // the database name
    EXPECT_NE(clErr.sUser().find(L"nope"), std::wstring::npos);
    EXPECT_EQ(clErr.sDebug(), L"IEKXPSQL=8.2\r\nModule=<KXPSQL>\r\nVersion=<20.0.5.0>");
    // The lookup ignores case, so "ID" finds "id". The result carries an external reference.
    CNAItemDescription* pclItem = pcl->pclNAGetCorrespondingItem(L"ID");
    ASSERT_NE(pclItem, nullptr);
    pclItem->nExternalRelease();

    pclHost->nRelease();
    pcl->nRelease();
    // Once both descriptions are released, only the holder's own reference remains, so the
    // description gave back the one it held.
    EXPECT_EQ(clErr.p->nGetRef(), 1u);
}

TEST_F(NADataSourceDescriptionTest, CloneCopiesEveryItem) {
    m_pcl->SetLogicalName(L"L");
    m_pcl->SetDBName(L"D");
    // The items are a primary key, a date, a key with duplicates and a composite key that will
    // take d and t as components.
    Add(L"id", NA_IT_IDAUTO, 8, -1, 0, NA_KEY_PRIMARY);
    Add(L"d", NA_IT_DATE8, 9);
    Add(L"t", NA_IT_TEXTE, 11, -1, 1, NA_KEY_DUPLICATES);
    Add(L"ck", NA_IT_BINAIRE, 0, -1, 2, NA_KEY_COMPOSED | NA_KEY_UNIQUE);
    m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), 1);
    m_pcl->_bAddItemComponent(m_pcl->pclGetItemNoRef(3), 2);
    m_pcl->UpdateRecordSize();
    m_pcl->_SetBestParseItem(L"t");

    // CLONEDESC_DATEASTEXT turns the DATE8 item into a TEXTE in the copy. Everything else is
    // copied as it stands.
    CNADataSourceDescription* pclCopy = m_pcl->pclGetCloneDataSourceDescription(CLONEDESC_DATEASTEXT);
    ASSERT_NE(pclCopy, nullptr);
    // The test takes its own reference on the clone and releases it at the end.
    pclCopy->AddRef();
    EXPECT_STREQ(pclCopy->pszGetLogicalName(), L"L");
    EXPECT_STREQ(pclCopy->pszGetDBTableName(), L"D");
    ASSERT_EQ(pclCopy->nGetNumItems(), 4u);
    EXPECT_EQ(pclCopy->nGetNumKeys(), 3u);
    EXPECT_EQ(pclCopy->pclGetItemNoRef(1)->eNAGetItemType(), NA_IT_TEXTE);
    CNAItemDescription* pclKey = pclCopy->pclGetItemNoRef(3);
    ASSERT_EQ(pclKey->nGetNumComponents(), 2);
    // The copied key's components are the clone's items at the same positions, not the source's
    // items.
    EXPECT_EQ(pclKey->pclGetComponentNoRef(0), pclCopy->pclGetItemNoRef(1));  // the clone's own items
    EXPECT_EQ(pclKey->pclGetComponentNoRef(1), pclCopy->pclGetItemNoRef(2));
    // Record sizes match the source because the date keeps its size when it becomes text.
    EXPECT_EQ(pclCopy->nGetDiskRecordSize(), m_pcl->nGetDiskRecordSize());
    EXPECT_EQ(pclCopy->nGetMemoryRecordSize(), m_pcl->nGetMemoryRecordSize());
    // The best item set on the source ("t") carries over and resolves to the clone's item 2.
    INAItemDescription* pi = pclCopy->piGetBestParseItemDesc();
    EXPECT_EQ(pi, pclCopy->pclGetItemNoRef(2));
    pi->nExternalRelease();
    pclCopy->nRelease();
}

// A description whose hooks answer as told, counting their calls.
class CHookedDescription : public CNADataSourceDescription {
public:
    // Both catalogue hooks are overridden. Each counts its calls and returns the answer preset in
    // its field, with 1 by default. The columns hook also appends a query text.
    explicit CHookedDescription(CNAError* pclError = nullptr) : CNADataSourceDescription(nullptr, pclError) {}
    int _bGetQueryShowColumns(CXYStringConcat<wchar_t>* pcl) override {
        m_nColumns++;
        pcl->Add(L"SELECT columns");
        return m_bColumns;
    }
    int _bGetQueryShowIndex(CXYStringConcat<wchar_t>*) override {
        m_nIndex++;
        return m_bIndex;
    }
    // The hooks return these answers, so a test sets one to 0 to make that hook fail.
    int m_bColumns = 1, m_bIndex = 1;
    int m_nColumns = 0, m_nIndex = 0;
};

// With the columns hook answering 0, the import fails after one columns call and no index call.
// The logical name, table name and origin are already set from "t" by then.
TEST_F(NADataSourceDescriptionTest, CatalogueHooksThatAnswerFalseFailTheImport) {
    CHookedDescription cl;
    cl.m_bColumns = 0;
    EXPECT_FALSE(cl.bInitDataSourceDescriptionFromDB(L"t", 0));
    EXPECT_STREQ(cl.pszGetLogicalName(), L"t");
    EXPECT_STREQ(cl.pszGetDBTableName(), L"t");
    EXPECT_EQ(cl.eGetOrigin(), NA_DESCORIGIN_DATABASE);
    EXPECT_EQ(cl.m_nColumns, 1);
    EXPECT_EQ(cl.m_nIndex, 0);  // the keys are read only after the items

    // The base class has no hooks at all.
    CNADataSourceDescription clBase(nullptr, nullptr);
    // The base class's hooks fail the import without any override to answer for them.
    EXPECT_FALSE(clBase.bInitDataSourceDescriptionFromDB(L"t", 0));
}

// Until the driver has an SQL layer, no catalogue query runs: the import fails and says why.
TEST_F(NADataSourceDescriptionTest, ACatalogueQueryThatCannotRunFailsTheImportWithItsReason) {
    // The hooks answer 1 here, so the failure comes from the query itself, not from the hooks.
    CErrorHolder clErr;
    CHookedDescription cl(clErr.p);
    EXPECT_FALSE(cl.bInitDataSourceDescriptionFromDB(L"t", 0));
    EXPECT_EQ(cl.m_nColumns, 1);
    EXPECT_EQ(cl.m_nIndex, 0);
    // No items are added when the columns query cannot run.
    EXPECT_EQ(cl.nGetNumItems(), 0u);
    EXPECT_EQ(clErr.nCode(), 8u);  // not available
    EXPECT_EQ(clErr.p->eGetErrorType(), NA_ERRORTYPE_NOTAVAILABLE);
}

}  // namespace
