// The B+-tree's structure: geometry and refused geometries, the first split, moves to a brother
// before a split (both brothers), duplicates, whole-key removal (which keeps the separators
// exact), emptying and rebuilding, bulk loads (buckets, failures, order 2), and the sort.
#include "native/statement/MemBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/statement/MemBTreeFixture.h"

namespace {

using btreetest::Bytes;
using btreetest::CSmallTree;
using btreetest::Number;
using btreetest::TreeInvariants;
using Leaves = std::vector<std::vector<uint64_t>>;

// Each case gives the expected geometry for a key width, a value width and a requested order.
// Order 0 takes the default of 32, and the minimum fill is half the order rounded down, so 33
// gives 16, 5 gives 2 and 2 gives 1.
TEST(MemBTreeTest, GeometryAndPools) {
    struct Case {
        unsigned nKey, nValue;
        int nOrder, nEffectiveOrder, nMinFill;
        // The slot is 0 in a tree without values, and otherwise the value width but never less
        // than 8: width 2 or 4 gives 8, and width 12 gives 12.
        unsigned nSlot;
        // Inner nodes hold order keys, order plus one 8-byte child entries and 12 more bytes.
        // Leaves hold order keys and slots plus 32 bytes. When values exist they add 4 bytes at
        // these orders up to 32 and 8 at order 33. For example, key 8, value 4, order 32 gives a
        // leaf of 16*32+4+32 = 548 and an inner node of 256+264+12 = 532.
        size_t nInner, nLeaf;
    } cases[] = {
        {8, 4, 0, 32, 16, 8, 8 * 32 + 8 * 33 + 12, (8 + 8) * 32 + 4 + 32},
        {4, 0, 32, 32, 16, 0, 4 * 32 + 8 * 33 + 12, 4 * 32 + 32},
        {11, 12, 33, 33, 16, 12, 11 * 33 + 8 * 34 + 12, (11 + 12) * 33 + 4 * 2 + 32},
        {3, 2, 2, 2, 1, 8, 3 * 2 + 8 * 3 + 12, (3 + 8) * 2 + 4 + 32},
        {4, 4, 5, 5, 2, 8, 4 * 5 + 8 * 6 + 12, (4 + 8) * 5 + 4 + 32},
    };
    for (const Case& c : cases) {
        CMemBTree t;
        ASSERT_TRUE(t.bInit(c.nKey, c.nValue, memcmp, memcmp, c.nOrder));
        EXPECT_EQ(t.nGetOrder(), c.nEffectiveOrder);
        EXPECT_EQ(t.nGetMinFill(), c.nMinFill);
        EXPECT_EQ(t.nGetSlotSize(), c.nSlot);
        EXPECT_EQ(t.nIndexNodeSize(), c.nInner);
        EXPECT_EQ(t.nDataNodeSize(), c.nLeaf);
        EXPECT_EQ(t.pclGetIndexAlloc()->nGetObjSize(), c.nInner);
        EXPECT_EQ(t.pclGetDataAlloc()->nGetObjSize(), c.nLeaf);
        // The leaf pool carves as many leaves per chunk as the static helper gives for that leaf
        // size.
        EXPECT_EQ(t.pclGetDataAlloc()->nGetObjPerChunk(), CMemBTree::nObjPerChunk(c.nLeaf));
        // Bucket pools exist only in trees with values; a keys-only tree returns null for class 0.
        EXPECT_EQ(t.pclGetBucketAlloc(0) == nullptr, c.nValue == 0);
        if (c.nValue != 0) {
            // Class c holds 2 << c values plus 4 bytes, so class 0 holds 2 values and class 5
            // holds 64. Class 6 objects are sized for a nested tree instead of a vector.
            EXPECT_EQ(t.pclGetBucketAlloc(0)->nGetObjSize(), 2 * c.nValue + 4);
            EXPECT_EQ(t.pclGetBucketAlloc(5)->nGetObjSize(), 64 * c.nValue + 4);
            EXPECT_EQ(t.pclGetBucketAlloc(6)->nGetObjSize(), 8 + sizeof(CMemBTree));
        }
        EXPECT_EQ(t.nGetNumRecord(), 0);
    }
}

// Every case must be refused by the factory, which then returns null instead of a tree.
TEST(MemBTreeTest, RefusedGeometries) {
    struct Case {
        unsigned nKey, nValue;
        CMemBTree::PFNCOMPARE pfnKey, pfnValue;
        int nOrder;
    } cases[] = {
        {0, 4, memcmp, memcmp, 0},         // no key
        {4, 4, memcmp, memcmp, 1},         // a node of one key cannot split
        {4, 4, memcmp, memcmp, -5},        //
        {4, 4, nullptr, memcmp, 0},        // no key comparison
        {4, 4, memcmp, nullptr, 0},        // values without comparison
        {1u << 30, 4, memcmp, memcmp, 0},  // nodes past what a pool carves
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMemBTree::pclCreate(c.nKey, c.nValue, c.pfnKey, c.pfnValue, c.nOrder), nullptr)
            << c.nKey << " " << c.nOrder;
    }
    // A keys-only tree may omit the value comparison, and order 2 is accepted where 1 is refused.
    CMemBTree* pcl = CMemBTree::pclCreate(4, 0, memcmp, nullptr, 2);
    ASSERT_NE(pcl, nullptr);
    // Initialising a tree a second time fails, even with the same arguments.
    EXPECT_FALSE(pcl->bInit(4, 0, memcmp, nullptr, 2));  // once only
    delete pcl;
}

// In the default small tree, keys 10 to 320 fill a single leaf with no separator above it, which
// shows an order of 32.
TEST(MemBTreeTest, ThirtyThreeAscendingKeysSplitTheFirstLeaf) {
    CSmallTree t;
    for (uint64_t k = 1; k <= 32; k++) ASSERT_TRUE(t.bIns(k * 10, k));
    EXPECT_EQ(t.Leaves().size(), 1u);
    EXPECT_TRUE(t.RootSeparators().empty());
    // The 33rd key splits the leaf into 16 and 17 keys. The separator is the right leaf's first
    // key, the 17th inserted, which is 170.
    ASSERT_TRUE(t.bIns(330, 33));
    Leaves leaves = t.Leaves();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].size(), 16u);
    EXPECT_EQ(leaves[1].size(), 17u);
    EXPECT_EQ(t.RootSeparators(), std::vector<uint64_t>{170});
    // The root's record count covers all 33 records after the split.
    EXPECT_EQ(t.m_clTree.pclGetRoot()->nGetRecordCount(), 33u);
    EXPECT_TRUE(TreeInvariants(t.m_clTree));
}

// Order 4: a full leaf hands a key to a brother with room instead of splitting.
TEST(MemBTreeTest, FullLeafMovesAKeyToABrother) {
    // Each case builds an order-4 tree, may remove keys, inserts nNew and expects the leaves and
    // root separator of a move, not of a split.
    struct Case {
        const char* pszWhat;
        std::vector<uint64_t> tabnBuild, tabnRemove;
        uint64_t nNew;
        Leaves stExpected;
        std::vector<uint64_t> tabnSeparators;
    } cases[] = {
        {"last key to the right brother",
         {10, 20, 30, 40, 50, 11, 12},
         {},
         15,
         {{10, 11, 12, 15}, {20, 30, 40, 50}},
         {20}},
        {"greater than the full leaf: front of the right brother",
         {10, 20, 30, 40, 50, 11, 12},
         {50},
         25,
         {{10, 11, 12, 20}, {25, 30, 40}},
         {25}},
        {"first key to the left brother, new key first",
         {10, 20, 30, 40, 50, 60},
         {},
         35,
         {{10, 20, 30}, {35, 40, 50, 60}},
         {35}},
        {"first key to the left brother", {10, 20, 30, 40, 50, 60}, {}, 55, {{10, 20, 30}, {40, 50, 55, 60}}, {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CSmallTree t(4);
        for (uint64_t k : c.tabnBuild) ASSERT_TRUE(t.bIns(k));
        // Removing with no value takes the key together with all its values.
        for (uint64_t k : c.tabnRemove) ASSERT_TRUE(t.bDel(k, std::nullopt));
        // Precondition of every case: exactly two leaves before the insertion, so a third one
        // afterwards would mean a split.
        ASSERT_EQ(t.Leaves().size(), 2u);
        ASSERT_TRUE(t.bIns(c.nNew));
        EXPECT_EQ(t.Leaves(), c.stExpected);
        // After each move the root separator is the right leaf's new first key: 20, 25, 35 and 40
        // in the four cases.
        EXPECT_EQ(t.RootSeparators(), c.tabnSeparators);
        EXPECT_TRUE(TreeInvariants(t.m_clTree));
    }
}

// Ascending keys: moves to the left brother, of keys and of children, fill every node before a
// split is needed.
TEST(MemBTreeTest, AscendingKeysFillEveryNode) {
    // At order 4, 40 ascending keys end in 10 full leaves, leaf i starting at key 4i+1, under a
    // root and two inner nodes. The root separator 21 starts the sixth leaf, so each inner node
    // has five children and is full.
    CSmallTree t(4);
    for (uint64_t k = 1; k <= 40; k++) {
        ASSERT_TRUE(t.bIns(k));
        // Invariants are checked after every insertion, so a breach reports the key that caused
        // it.
        ASSERT_TRUE(TreeInvariants(t.m_clTree)) << k;
    }
    Leaves leaves = t.Leaves();
    ASSERT_EQ(leaves.size(), 10u);
    for (size_t i = 0; i < leaves.size(); i++) EXPECT_EQ(leaves[i].front(), 4 * i + 1) << i;
    EXPECT_EQ(t.m_clTree.pclGetIndexAlloc()->nGetLiveCount(), 3u);
    EXPECT_EQ(t.RootSeparators(), std::vector<uint64_t>{21});
}

// A key with several values counts once in nGetNumKeys but once per value in nGetNumRecord.
TEST(MemBTreeTest, Duplicates) {
    CSmallTree t;
    ASSERT_TRUE(t.bIns(5, 1));
    ASSERT_TRUE(t.bIns(5, 2));
    EXPECT_EQ(t.m_clTree.nGetNumKeys(), 1);
    EXPECT_EQ(t.m_clTree.nGetNumRecord(), 2);
    // Inserting a pair that is already present fails and leaves the record count unchanged.
    EXPECT_FALSE(t.bIns(5, 1));
    EXPECT_FALSE(t.bIns(5, 2));
    EXPECT_EQ(t.m_clTree.nGetNumRecord(), 2);
    ASSERT_TRUE(t.bIns(5, 3));
    ASSERT_TRUE(t.bIns(6, 1));
    EXPECT_FALSE(t.bDel(5, 4));  // absent pair
    EXPECT_FALSE(t.bDel(6, 2));  // a single value that differs
    EXPECT_FALSE(t.bDel(7, 1));  // absent key
    EXPECT_FALSE(t.bDel(7, std::nullopt));
    ASSERT_TRUE(t.bDel(5, 2));  // one pair: the key stays
    EXPECT_EQ(btreetest::Records(t.m_clTree), (std::vector<std::pair<uint64_t, uint64_t>>{{5, 1}, {5, 3}, {6, 1}}));
    ASSERT_TRUE(t.bDel(5, std::nullopt));  // the key with all its values
    EXPECT_EQ(btreetest::Records(t.m_clTree), (std::vector<std::pair<uint64_t, uint64_t>>{{6, 1}}));
    EXPECT_EQ(t.m_clTree.nGetNumKeys(), 1);
    EXPECT_TRUE(TreeInvariants(t.m_clTree));

    // In a tree without values a key holds one record, so any further insertion of it fails,
    // whatever value is passed.
    CSmallTree k(0, 0);  // keys only
    ASSERT_TRUE(k.bIns(5));
    EXPECT_FALSE(k.bIns(5));
    EXPECT_FALSE(k.bIns(5, 9));
    EXPECT_EQ(k.m_clTree.nGetNumRecord(), 1);
}

// Removing a key that has several values is a key removal like any other: a first key that went
// is replaced in the separator above, and an under-filled leaf is merged. A separator left on
// the removed key would send a search from above into a leaf with nothing smaller, which would
// then answer that no smaller key exists.
TEST(MemBTreeTest, WholeKeyRemovalKeepsSeparatorsAndFill) {
    // At order 4, five ascending keys leave two leaves of two and three keys, with 30 first in the
    // right leaf.
    CSmallTree t(4);
    for (uint64_t k : {10, 20, 30, 40, 50}) ASSERT_TRUE(t.bIns(k, 1));
    ASSERT_EQ(t.Leaves(), (Leaves{{10, 20}, {30, 40, 50}}));
    ASSERT_TRUE(t.bIns(30, 2));
    ASSERT_TRUE(t.bIns(30, 3));
    // Removing 30 with its three values takes away the right leaf's first key, so the separator
    // must become 40.
    ASSERT_TRUE(t.bDel(30, std::nullopt));
    EXPECT_EQ(t.Leaves(), (Leaves{{10, 20}, {40, 50}}));
    EXPECT_EQ(t.RootSeparators(), std::vector<uint64_t>{40});
    EXPECT_TRUE(TreeInvariants(t.m_clTree));
    // Because the separator moved, a search from above for 35 ends on key 20 with value 1, the
    // largest key under 35.
    void* pValue = t.pSearch(35, CMemBTree::SEARCH_FROM_ABOVE);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(t.Cursor(), std::make_pair(uint64_t(20), uint64_t(1)));

    // The right leaf falls below the minimum fill and goes into its brother.
    ASSERT_TRUE(t.bIns(50, 2));
    // Removing 50 leaves one key in the right leaf, below the minimum fill of 2, so it merges into
    // {10, 20, 40}.
    ASSERT_TRUE(t.bDel(50, std::nullopt));
    EXPECT_EQ(t.Leaves(), (Leaves{{10, 20, 40}}));
    EXPECT_TRUE(TreeInvariants(t.m_clTree));
}

TEST(MemBTreeTest, EmptiedAndRebuilt) {
    CSmallTree t(3);
    // Each of keys 0 to 9 gets five values, with key k % 10 paired with value k.
    for (uint64_t k = 0; k < 50; k++) ASSERT_TRUE(t.bIns(k % 10, k));
    // An even k always gives an even key, so this loop removes every value of keys 0, 2, 4, 6 and
    // 8, one pair at a time.
    for (uint64_t k = 0; k < 50; k += 2) ASSERT_TRUE(t.bDel(k % 10, k));
    // The odd keys then go whole, which empties the tree and frees its root.
    for (uint64_t k = 1; k < 10; k += 2) ASSERT_TRUE(t.bDel(k, std::nullopt));
    EXPECT_EQ(t.m_clTree.pclGetRoot(), nullptr);
    EXPECT_EQ(t.m_clTree.nGetNumRecord(), 0);
    // On the empty tree the cursor reads give null and zero duplicates, and deleting the current
    // record fails.
    EXPECT_EQ(t.m_clTree.pReadKey(), nullptr);
    EXPECT_EQ(t.m_clTree.nNumDuplicates(), 0);
    EXPECT_FALSE(t.m_clTree.bDeleteCurrentRecord());
    EXPECT_FALSE(t.bDel(1, std::nullopt));
    EXPECT_TRUE(TreeInvariants(t.m_clTree));  // no node or bucket left in the pools
    ASSERT_TRUE(t.bIns(7, 7));
    EXPECT_NE(t.m_clTree.pclGetRoot(), nullptr);
    EXPECT_TRUE(t.m_clTree.GetCursor().bEnd());
    EXPECT_TRUE(TreeInvariants(t.m_clTree));
}

TEST(MemBTreeTest, BulkLoadWithBuckets) {
    std::vector<std::pair<uint64_t, uint64_t>> records;
    // Key 5 gets 70 values, key 7 gets 20 and key 9 gets 10. The seeded shuffle makes the load
    // sort its input itself.
    for (uint64_t i = 0; i < 70; i++) records.emplace_back(5, 1000 - i);
    for (uint64_t i = 0; i < 20; i++) records.emplace_back(7, i * 3);
    for (uint64_t i = 0; i < 10; i++) records.emplace_back(9, i);
    std::shuffle(records.begin(), records.end(), std::mt19937(3));
    std::vector<unsigned char> keys, values;
    for (auto& r : records) {
        auto k = Bytes(r.first, 4), v = Bytes(r.second, 4);
        keys.insert(keys.end(), k.begin(), k.end());
        values.insert(values.end(), v.begin(), v.end());
    }
    CSmallTree t;
    // The load takes parallel arrays of 4-byte keys and values, plus a record count.
    ASSERT_TRUE(t.m_clTree.bLoadBulk(keys.data(), values.data(), 100));
    EXPECT_EQ(t.Leaves(), (Leaves{{5, 7, 9}}));
    // Counts pick bucket classes as insertions do. 70 is above 64 and goes nested (class 6), 20
    // fits class 4 (up to 32) and 10 fits class 3 (up to 16).
    EXPECT_EQ(t.nBucketClass(5), 6);
    EXPECT_EQ(t.nBucketClass(7), 4);
    EXPECT_EQ(t.nBucketClass(9), 3);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(btreetest::Records(t.m_clTree), records);
    EXPECT_EQ(t.m_clTree.nGetNumRecord(), 100);
    EXPECT_EQ(t.m_clTree.nGetNumKeys(), 3);
    EXPECT_TRUE(t.m_clTree.GetCursor().bEnd());
    EXPECT_TRUE(TreeInvariants(t.m_clTree, false));
    // A load into a tree that already holds records is refused.
    EXPECT_FALSE(t.m_clTree.bLoadBulk(keys.data(), values.data(), 100));  // not empty

    // The same keys without values repeat: refused, nothing left behind.
    CSmallTree k(0, 0);
    // Without values the repeated keys are duplicates, so the load fails and leaves no root
    // behind.
    EXPECT_FALSE(k.m_clTree.bLoadBulk(keys.data(), nullptr, 100));
    EXPECT_EQ(k.m_clTree.pclGetRoot(), nullptr);
    EXPECT_TRUE(TreeInvariants(k.m_clTree));

    // A repeated pair.
    CSmallTree r;
    // The pair (4, 1) appears twice, and a repeated key-value pair is refused as well.
    std::vector<unsigned char> k2 = Bytes(4, 4), v2 = Bytes(1, 4);
    k2.insert(k2.end(), k2.begin(), k2.end());
    v2.insert(v2.end(), v2.begin(), v2.end());
    EXPECT_FALSE(r.m_clTree.bLoadBulk(k2.data(), v2.data(), 2));
    EXPECT_TRUE(TreeInvariants(r.m_clTree));
}

TEST(MemBTreeTest, BulkLoadLevels) {
    struct Case {
        int nOrder, nKeys;
        std::vector<size_t> tabnLeafSizes;
        std::vector<int> tabnChildren;  // children of the nodes above the leaves, then the root's
    } cases[] = {
        {2, 10, {2, 2, 2, 2, 2}, {3, 2, 2}},
        {32, 1000, std::vector<size_t>(), {32}},
        {32, 32, {32}, {1}},
        {3, 7, {3, 2, 2}, {3}},
    };
    // Order 2 with 10 keys gives five leaves of 2, inner nodes with 3 and 2 children, and a root
    // with 2. Order 32 with 32 keys fills one leaf that still sits under a root with one child.
    // Order 3 with 7 keys spreads them 3, 2, 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nOrder);
        std::vector<unsigned char> keys;
        // Keys are written in descending order, so the load must sort them.
        for (int i = c.nKeys; i > 0; i--) {
            auto k = Bytes(uint64_t(i), 4);
            keys.insert(keys.end(), k.begin(), k.end());
        }
        CSmallTree t(c.nOrder, 0);
        ASSERT_TRUE(t.m_clTree.bLoadBulk(keys.data(), nullptr, c.nKeys));
        ASSERT_TRUE(TreeInvariants(t.m_clTree, false));
        Leaves leaves = t.Leaves();
        std::vector<size_t> sizes;
        for (auto& l : leaves) sizes.push_back(l.size());
        if (c.tabnLeafSizes.empty()) {
            // 1000 keys in 32 leaves: 8 leaves of 32, then 24 of 31.
            ASSERT_EQ(sizes.size(), 32u);
            for (size_t i = 0; i < sizes.size(); i++) EXPECT_EQ(sizes[i], i < 8 ? 32u : 31u);
        } else {
            EXPECT_EQ(sizes, c.tabnLeafSizes);
        }
        std::vector<int> children;
        std::vector<const CMemNode*> level{t.m_clTree.pclGetRoot()};
        std::vector<std::vector<int>> levels;
        // The walk goes down one level at a time and tests only level[0], so every node of a level
        // must be of the same kind.
        while (!level[0]->bIsData()) {
            std::vector<const CMemNode*> next;
            levels.emplace_back();
            for (const CMemNode* pcl : level) {
                auto* pclIndex = static_cast<const CMemIndexNode*>(pcl);
                // An inner node has one more child than it has keys.
                levels.back().push_back(pclIndex->nGetKeyCount() + 1);
                for (int i = 0; i <= pclIndex->nGetKeyCount(); i++)
                    next.push_back(pclIndex->pclGetChild(&t.m_clTree, i));
            }
            level = next;
        }
        // The levels are collected top-down and appended in reverse, so the root's count comes
        // last, as in tabnChildren.
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            children.insert(children.end(), it->begin(), it->end());
        EXPECT_EQ(children, c.tabnChildren);
        // The tree takes changes after a load.
        for (int i = 0; i < c.nKeys; i += 3) ASSERT_TRUE(t.bDel(uint64_t(i + 1), std::nullopt));
        ASSERT_TRUE(t.bIns(uint64_t(c.nKeys + 1)));
        EXPECT_TRUE(TreeInvariants(t.m_clTree, false));
    }
}

// A 3-byte key and a 4-byte value make 7-byte records. _QSort must produce the same order as
// std::sort's lexicographic byte order.
TEST(MemBTreeTest, SortMatchesAReferenceSort) {
    CMemBTree t;
    ASSERT_TRUE(t.bInit(3, 4, memcmp, memcmp, 0));
    const size_t W = 7;
    std::mt19937 rng(9);
    for (size_t n : {0, 1, 2, 3, 8, 9, 10, 17, 100, 1000, 5000}) {
        for (int nPattern = 0; nPattern < 5; nPattern++) {
            std::vector<std::array<unsigned char, W>> records(n);
            for (size_t i = 0; i < n; i++) {
                // Pattern 0 draws keys below 50, pattern 1 ascends, pattern 2 descends, and
                // patterns 3 and 4 repeat key 7. Pattern 4 also cycles values 0, 1, 2, so whole
                // records repeat.
                uint64_t nKey = nPattern == 0 ? rng() % 50 : nPattern == 1 ? i : nPattern == 2 ? n - i : 7;
                uint64_t nValue = nPattern == 4 ? i % 3 : rng();
                auto k = Bytes(nKey, 3), v = Bytes(nValue, 4);
                std::copy(k.begin(), k.end(), records[i].begin());
                std::copy(v.begin(), v.end(), records[i].begin() + 3);
            }
            std::vector<std::array<unsigned char, W>> sorted = records;
            t._QSort(sorted.data(), n, W, &CMemBTree::_nCompareRec);
            std::sort(records.begin(), records.end());
            ASSERT_EQ(sorted, records) << n << " pattern " << nPattern;
        }
    }
}

// Buckets of every class and nested trees freed with the tree (the leak checker of the
// sanitized build reports any block left).
TEST(MemBTreeTest, DestructionFreesEveryBucket) {
    // At order 3, key k gets 2^k + 1 values: 2, 3, 5, 9, 17, 33, 65 and 129. These reach every
    // class from 0 to 6.
    auto* pcl = CMemBTree::pclCreate(4, 4, memcmp, memcmp, 3);
    ASSERT_NE(pcl, nullptr);
    for (uint64_t k = 0; k < 8; k++)
        for (uint64_t v = 0; v < (uint64_t(1) << k) + 1; v++) {
            auto kb = Bytes(k, 4), vb = Bytes(v, 4);
            ASSERT_TRUE(pcl->bInsert(kb.data(), vb.data()));
        }
    btreetest::CInvariantChecker c(*pcl, true);
    ASSERT_TRUE(c.Check());
    // The census must count at least one bucket in each class before the delete frees them.
    for (int i = 0; i < CMemBTree::BUCKET_CLASSES; i++) EXPECT_GE(c.m_stCensus.tabnBuckets[i], 1u) << i;
    delete pcl;
}

}  // namespace
