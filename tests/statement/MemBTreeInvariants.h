// Test helpers for the in-memory B+-tree: a check of every structural invariant (kinds, key
// order, separators equal to the first key of their right subtree, record counts, leaf links,
// fill, equal depth, buckets and their classes, nested trees, the cursor, and the pools' live
// objects against the nodes and buckets reachable), run after every operation; the records in
// order; keys and values as big-endian integers, so that memcmp orders them as numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "native/statement/MemBTree.h"
#include "native/statement/MemBucket.h"
#include "native/statement/MemDataNode.h"
#include "native/statement/MemIndexNode.h"

namespace btreetest {

// A number as nSize big-endian bytes (the low bytes of the number when nSize < 8).
inline std::vector<unsigned char> Bytes(uint64_t n, unsigned nSize) {
    // The vector starts zeroed, so any bytes beyond the low eight of the number stay zero; this
    // keeps memcmp order equal to numeric order for key sizes above 8.
    std::vector<unsigned char> v(nSize, 0);
    // Writes the low byte last. For example, Bytes(0x0102, 3) gives {0x00, 0x01, 0x02}; with nSize
    // 2 the same number gives {0x01, 0x02}, and higher bytes of n are dropped.
    for (unsigned i = 0; i < nSize && i < 8; i++) v[nSize - 1 - i] = static_cast<unsigned char>(n >> (8 * i));
    return v;
}
// The inverse of Bytes: it reads big-endian bytes back into a number, so Number(Bytes(n,
// s).data(), s) == n whenever n fits in s bytes.
inline uint64_t Number(const void* p, unsigned nSize) {
    const auto* pby = static_cast<const unsigned char*>(p);
    uint64_t n = 0;
    // For nSize above 8, only the last eight bytes are read, which are the ones Bytes fills;
    // {0x00, 0x01, 0x02} reads back as 0x0102.
    for (unsigned i = nSize > 8 ? nSize - 8 : 0; i < nSize; i++) n = (n << 8) | pby[i];
    return n;
}

// Counts of what the walk in Check meets: inner nodes, leaves, and buckets of each class. Pools
// compares these counts with the allocators' live objects, so a node or bucket that is leaked or
// still reachable after being freed shows up as a mismatch.
struct CTreeCensus {
    unsigned nIndexNodes = 0;
    unsigned nLeaves = 0;
    unsigned tabnBuckets[CMemBTree::BUCKET_CLASSES] = {};
};

class CInvariantChecker {
public:
    // bStrictFill: inner nodes other than the root hold at least the minimum fill (a bulk load
    // can leave them below it), and buckets hold at least the shrink threshold of their class
    // in values (a refused allocation can leave one in the class above).
    CInvariantChecker(const CMemBTree& clTree, bool bStrictFill) : m_clTree(clTree), m_bStrictFill(bStrictFill) {}

    // The walk goes root first through Node and Leaf, then the totals, the leaf links, the cursor
    // and last the pools. Cursor and Pools rely on m_tabpclLeaves and m_stCensus, which only the
    // walk fills, so the order matters; call Check once per checker.
    testing::AssertionResult Check() {
        const CMemBTree& t = m_clTree;
        // The leaves are listed in order: room for as many as the pool holds, so that the list does
        // not grow by steps after every operation of a long run.
        m_tabpclLeaves.reserve(t.pclGetDataAlloc()->nGetLiveCount());
        const CMemBTree::CIterator& it = t.GetCursor();
        // A cursor whose tree pointer is not this tree fails at once, even in an empty tree.
        if (it.m_pclTree != &t) return Fail() << "cursor of another tree";
        CMemIndexNode* pclRoot = t.pclGetRoot();
        // An empty tree may hold no keys, records or cursor leaf. Pools still runs with a zero
        // census, so any live inner node, leaf or bucket fails the check.
        if (pclRoot == nullptr) {
            if (t.nGetNumKeys() != 0) return Fail() << "empty tree with " << t.nGetNumKeys() << " keys";
            if (it.m_pclLeaf != nullptr) return Fail() << "cursor positioned in an empty tree";
            if (t.nGetNumRecord() != 0) return Fail() << "records in an empty tree";
            return Pools();
        }
        if (pclRoot->nGetKind() != CMemNode::NODE_ROOT) return Fail() << "root kind " << pclRoot->nGetKind();
        // A root with no separator has a single child, and that child must be a leaf; otherwise
        // the tree carries a useless level.
        if (pclRoot->nGetKeyCount() == 0 && !pclRoot->pclGetChild(&t, 0)->bIsData())
            return Fail() << "root without separator over an inner node";
        int nLeafDepth = -1;
        unsigned nRecords = 0;
        // A leaf depth of -1 means no leaf has been seen yet; the first leaf sets it, and every
        // later leaf must match it.
        if (auto r = Node(pclRoot, 0, &nLeafDepth, &nRecords); !r) return r;
        if (nRecords != static_cast<unsigned>(t.nGetNumRecord())) return Fail() << "record count of the root";
        // m_nKeys counts each key slot met in the leaves, so the tree's own key count must equal
        // the number of distinct keys.
        if (m_nKeys != t.nGetNumKeys())
            return Fail() << m_nKeys << " keys in the leaves, " << t.nGetNumKeys() << " counted";
        // Leaf links follow the order of the tree.
        for (size_t i = 0; i < m_tabpclLeaves.size(); i++) {
            // m_tabpclLeaves holds the leaves in left-to-right order, so each leaf's links must
            // point to its neighbours in that list, and the ends must point to null.
            const CMemDataNode* pcl = m_tabpclLeaves[i];
            if (pcl->pclGetPrevious() != (i == 0 ? nullptr : m_tabpclLeaves[i - 1]))
                return Fail() << "previous link of leaf " << i;
            if (pcl->pclGetNext() != (i + 1 == m_tabpclLeaves.size() ? nullptr : m_tabpclLeaves[i + 1]))
                return Fail() << "next link of leaf " << i;
        }
        // Cursor searches m_tabpclLeaves, so it can only run after the walk has filled the list.
        if (auto r = Cursor(); !r) return r;
        return Pools();
    }

    // Public so that a test can read the census after a successful Check.
    CTreeCensus m_stCensus;

private:
    // Failures from a checker built by Bucket are prefixed, so a message names the level where the
    // failure was found.
    testing::AssertionResult Fail() { return testing::AssertionFailure() << (m_nNesting ? "nested tree: " : ""); }

    // Descends through child 0 at each level to reach the smallest key under pcl; Node compares
    // this key with separators.
    const unsigned char* FirstKey(const CMemNode* pcl) {
        while (!pcl->bIsData()) pcl = static_cast<const CMemIndexNode*>(pcl)->pclGetChild(&m_clTree, 0);
        return static_cast<const CMemDataNode*>(pcl)->pKey(&m_clTree, 0);
    }

    // Recursive check of one subtree. It fills *pnRecords with the records found under pcl, and
    // the caller compares that sum with the child's stored subtree count. Depth 0 is the root,
    // which may hold zero separators and is exempt from the minimum fill.
    testing::AssertionResult Node(const CMemNode* pcl, int nDepth, int* pnLeafDepth, unsigned* pnRecords) {
        const CMemBTree& t = m_clTree;
        if (pcl->bIsData()) return Leaf(static_cast<const CMemDataNode*>(pcl), nDepth, pnLeafDepth, pnRecords);
        auto* pclIndex = static_cast<const CMemIndexNode*>(pcl);
        m_stCensus.nIndexNodes++;
        bool bRoot = nDepth == 0;
        if (!bRoot && pclIndex->nGetKind() != CMemNode::NODE_INDEX)
            return Fail() << "inner kind " << pclIndex->nGetKind();
        int n = pclIndex->nGetKeyCount();
        // At most nGetOrder separators, and so at most order + 1 children.
        if (n < 0 || n > t.nGetOrder()) return Fail() << "inner node with " << n << " separators";
        if (!bRoot && n < 1) return Fail() << "inner node without separator";
        // Only checked when strict fill is asked for, because a bulk load may leave inner nodes
        // under the minimum.
        if (!bRoot && m_bStrictFill && n < t.nGetMinFill()) return Fail() << "inner node under-filled: " << n;
        unsigned nSum = 0;
        for (int i = 0; i <= n; i++) {
            const CMemNode* pclChild = pclIndex->pclGetChild(&t, i);
            // Separator i-1 must equal, byte for byte with memcmp, the first key of child i. Child
            // 0 has no separator on its left, which is why the check starts at i = 1.
            if (i > 0 && memcmp(pclIndex->pSeparator(&t, i - 1), FirstKey(pclChild), t.nGetKeySize()) != 0)
                return Fail() << "separator " << i - 1 << " at depth " << nDepth
                              << " is not the first key of its subtree ("
                              << Number(pclIndex->pSeparator(&t, i - 1), t.nGetKeySize()) << " vs "
                              << Number(FirstKey(pclChild), t.nGetKeySize()) << ")";
            unsigned nChild = 0;
            if (auto r = Node(pclChild, nDepth + 1, pnLeafDepth, &nChild); !r) return r;
            // Each child's cached subtree count must agree with the records actually found under
            // it.
            if (nChild != pclChild->nGetSubtreeRecords()) return Fail() << "record count of a child";
            nSum += nChild;
        }
        if (nSum != pclIndex->nGetRecordCount())
            return Fail() << "inner record count " << pclIndex->nGetRecordCount() << ", children hold " << nSum;
        *pnRecords = nSum;
        return testing::AssertionSuccess();
    }

    // Leaves are counted into the census and appended to m_tabpclLeaves in visit order. Key order
    // is checked across leaf boundaries, because m_pbyLastKey keeps its value from one leaf to the
    // next.
    testing::AssertionResult Leaf(const CMemDataNode* pcl, int nDepth, int* pnLeafDepth, unsigned* pnRecords) {
        const CMemBTree& t = m_clTree;
        m_stCensus.nLeaves++;
        if (pcl->nGetKind() != CMemNode::NODE_DATA) return Fail() << "leaf kind";
        if (*pnLeafDepth < 0) *pnLeafDepth = nDepth;
        if (*pnLeafDepth != nDepth) return Fail() << "leaves at depths " << *pnLeafDepth << " and " << nDepth;
        int n = pcl->nGetKeyCount();
        // When the root has no separator, this leaf is the only one in the tree, so it may hold
        // fewer keys than the minimum fill, but never zero.
        bool bOnly = t.pclGetRoot()->nGetKeyCount() == 0;
        if (n < 1 || n > t.nGetOrder()) return Fail() << "leaf with " << n << " keys";
        if (!bOnly && n < t.nGetMinFill()) return Fail() << "leaf under-filled: " << n;
        unsigned nSum = 0;
        for (int i = 0; i < n; i++) {
            // Keys must strictly increase under the tree's comparator, so a key's duplicates can
            // never appear as two separate key slots.
            if (m_pbyLastKey != nullptr && t.nCompareKey(m_pbyLastKey, pcl->pKey(&t, i)) >= 0)
                return Fail() << "keys out of order at " << Number(pcl->pKey(&t, i), t.nGetKeySize());
            m_pbyLastKey = pcl->pKey(&t, i);
            m_nKeys++;
            // A key with no bucket holds exactly one record; a key with a bucket holds as many
            // records as the bucket has values.
            if (!pcl->bHasBucket(&t, i)) {
                nSum++;
                continue;
            }
            const CMemBucket* pclBucket = pcl->pclGetBucket(&t, i);
            int nValues = 0;
            if (auto r = Bucket(pclBucket, &nValues); !r) return r;
            nSum += static_cast<unsigned>(nValues);
        }
        if (nSum != static_cast<unsigned>(pcl->nGetRecordCount()))
            return Fail() << "leaf record count " << pcl->nGetRecordCount() << ", keys hold " << nSum;
        *pnRecords = nSum;
        m_tabpclLeaves.push_back(pcl);
        return testing::AssertionSuccess();
    }

    // A bucket's class must lie in range and is counted in the census. A nested bucket is a whole
    // tree whose keys are the outer tree's values; it is checked by a fresh checker one level
    // deeper, and that checker compares its own pools with its own walk.
    testing::AssertionResult Bucket(const CMemBucket* pclBucket, int* pnValues) {
        const CMemBTree& t = m_clTree;
        int nClass = pclBucket->nGetClass();
        if (nClass < 0 || nClass >= CMemBTree::BUCKET_CLASSES) return Fail() << "bucket class " << nClass;
        m_stCensus.tabnBuckets[nClass]++;
        int n = pclBucket->nGetNumKey();
        *pnValues = n;
        if (pclBucket->bIsNested()) {
            const CMemBTree* pclNested = pclBucket->pclGetNestedTree();
            // Under strict fill, a nested bucket must hold more than NESTED_TO_VECTOR values; any
            // nested bucket must hold at least two.
            if (m_bStrictFill && n <= CMemBucket::NESTED_TO_VECTOR)
                return Fail() << "nested bucket of " << n << " values";
            if (n < 2) return Fail() << "nested bucket of " << n << " values";
            // The nested tree stores the outer values as its keys with no values of its own. It
            // must use the same order, and its key comparator must be the outer value comparator.
            if (pclNested->nGetKeySize() != t.nGetValueSize() || pclNested->nGetValueSize() != 0 ||
                pclNested->nGetOrder() != t.nGetOrder() || pclNested->pfnGetCompareKey() != t.pfnGetCompareValue())
                return Fail() << "nested tree geometry";
            if (pclNested->nGetNumRecord() != n) return Fail() << "nested record count";
            CInvariantChecker clNested(*pclNested, m_bStrictFill);
            clNested.m_nNesting = m_nNesting + 1;
            if (auto r = clNested.Check(); !r) return r;
            return testing::AssertionSuccess();
        }
        const CMemBucket::STSizeThreshold& st = CMemBucket::mg_stTabSizeThreshold[nClass];
        // The lower bound is the shrink threshold of the class under strict fill. Without strict
        // fill, or when the threshold is under 2, the lower bound is 2. For example, a shrink
        // threshold of 6 with strict fill allows 6 up to nCapacity values; without strict fill it
        // allows 2 up to nCapacity.
        int nLow = st.nShrink < 2 || !m_bStrictFill ? 2 : st.nShrink;
        if (n < nLow || n > st.nCapacity) return Fail() << n << " values in a class-" << nClass << " bucket";
        // Values in a vector bucket must strictly increase under the value comparator, so a value
        // is never stored twice for one key.
        for (int i = 1; i < n; i++)
            if (t.pfnGetCompareValue()(pclBucket->pbyVectorValue(&t, i - 1), pclBucket->pbyVectorValue(&t, i),
                                       t.nGetValueSize()) >= 0)
                return Fail() << "bucket values out of order";
        return testing::AssertionSuccess();
    }

    // The cursor's leaf must be a leaf of this tree. A key index equal to the key count is allowed
    // only on the last leaf, where it marks the end position. Within a key that has a bucket, the
    // position must fall inside that bucket: inside the vector, or inside one of the nested tree's
    // leaves.
    testing::AssertionResult Cursor() {
        const CMemBTree& t = m_clTree;
        const CMemBTree::CIterator& it = t.GetCursor();
        const CMemDataNode* pclLeaf = it.m_pclLeaf;
        if (pclLeaf == nullptr) return Fail() << "no cursor position in a tree that has records";
        size_t iLeaf = 0;
        while (iLeaf < m_tabpclLeaves.size() && m_tabpclLeaves[iLeaf] != pclLeaf) iLeaf++;
        if (iLeaf == m_tabpclLeaves.size()) return Fail() << "cursor on a leaf outside the tree";
        int n = pclLeaf->nGetKeyCount();
        if (it.m_nKey < 0 || it.m_nKey > n) return Fail() << "cursor key index " << it.m_nKey;
        if (it.m_nKey == n) {
            if (pclLeaf->pclGetNext() != nullptr)
                return Fail() << "cursor past the keys of a leaf that is not the last";
            return testing::AssertionSuccess();
        }
        // A key that holds one value has no bucket position to check.
        if (!pclLeaf->bHasBucket(&t, it.m_nKey)) return testing::AssertionSuccess();
        const CMemBucket* pclBucket = pclLeaf->pclGetBucket(&t, it.m_nKey);
        if (!pclBucket->bIsNested()) {
            if (it.m_pclBucketLeaf != nullptr) return Fail() << "nested leaf in the cursor of a vector bucket";
            if (it.m_nPosition < 0 || it.m_nPosition >= pclBucket->nGetNumKey())
                return Fail() << "cursor bucket position " << it.m_nPosition;
            return testing::AssertionSuccess();
        }
        const CMemBTree* pclNested = pclBucket->pclGetNestedTree();
        const CMemNode* pcl = pclNested->pclGetRoot();
        while (!pcl->bIsData()) pcl = static_cast<const CMemIndexNode*>(pcl)->pclGetChild(pclNested, 0);
        // Walks the nested tree's leaves from the leftmost one to find the cursor's nested leaf;
        // reaching the end of that chain without a match fails.
        for (auto* pclB = static_cast<const CMemDataNode*>(pcl); pclB != nullptr; pclB = pclB->pclGetNext())
            if (pclB == it.m_pclBucketLeaf) {
                if (it.m_nPosition < 0 || it.m_nPosition >= pclB->nGetKeyCount())
                    return Fail() << "cursor position " << it.m_nPosition << " in a nested leaf of "
                                  << pclB->nGetKeyCount();
                return testing::AssertionSuccess();
            }
        return Fail() << "cursor bucket leaf outside the nested tree";
    }

    // Compares the allocators' live counts with the census from the walk. Bucket pools are not
    // compared when the value size is 0, which is the case for nested trees.
    testing::AssertionResult Pools() {
        const CMemBTree& t = m_clTree;
        if (t.pclGetIndexAlloc()->nGetLiveCount() != m_stCensus.nIndexNodes)
            return Fail() << t.pclGetIndexAlloc()->nGetLiveCount() << " inner nodes allocated, "
                          << m_stCensus.nIndexNodes << " in the tree";
        if (t.pclGetDataAlloc()->nGetLiveCount() != m_stCensus.nLeaves)
            return Fail() << t.pclGetDataAlloc()->nGetLiveCount() << " leaves allocated, " << m_stCensus.nLeaves
                          << " in the tree";
        for (int c = 0; c < CMemBTree::BUCKET_CLASSES && t.nGetValueSize() != 0; c++)
            if (t.pclGetBucketAlloc(c)->nGetLiveCount() != m_stCensus.tabnBuckets[c])
                return Fail() << t.pclGetBucketAlloc(c)->nGetLiveCount() << " class-" << c << " buckets allocated, "
                              << m_stCensus.tabnBuckets[c] << " in the tree";
        return testing::AssertionSuccess();
    }

    // A reference, so the checker must not outlive the tree it checks.
    const CMemBTree& m_clTree;
    bool m_bStrictFill;
    int m_nNesting = 0;
    // The previous key met in the walk, shared across leaves, so key order is checked over the
    // whole tree.
    const unsigned char* m_pbyLastKey = nullptr;
    int m_nKeys = 0;
    std::vector<const CMemDataNode*> m_tabpclLeaves;
};

// Builds a fresh checker for each call, because a checker's census, key count and leaf list build
// up during one Check.
inline testing::AssertionResult TreeInvariants(const CMemBTree& clTree, bool bStrictFill = true) {
    return CInvariantChecker(clTree, bStrictFill).Check();
}

// Every record as (key, value) numbers, in the tree's order, read through the leaves.
inline std::vector<std::pair<uint64_t, uint64_t>> Records(const CMemBTree& t) {
    // Walks the leaf chain from the leftmost leaf. A nested bucket is read by recursion; its tree
    // has value size 0, so its entries come back as (value, 0), and r.first is the outer value.
    std::vector<std::pair<uint64_t, uint64_t>> v;
    if (t.pclGetRoot() == nullptr) return v;
    const CMemNode* pcl = t.pclGetRoot();
    while (!pcl->bIsData()) pcl = static_cast<const CMemIndexNode*>(pcl)->pclGetChild(&t, 0);
    for (auto* pclLeaf = static_cast<const CMemDataNode*>(pcl); pclLeaf != nullptr; pclLeaf = pclLeaf->pclGetNext())
        for (int i = 0; i < pclLeaf->nGetKeyCount(); i++) {
            uint64_t nKey = Number(pclLeaf->pKey(&t, i), t.nGetKeySize());
            // In a keys-only tree, each key gives one record with value 0.
            if (t.nGetValueSize() == 0) {
                v.emplace_back(nKey, 0);
            } else if (!pclLeaf->bHasBucket(&t, i)) {
                v.emplace_back(nKey, Number(pclLeaf->pSlot(&t, i), t.nGetValueSize()));
            } else {
                const CMemBucket* pclBucket = pclLeaf->pclGetBucket(&t, i);
                if (!pclBucket->bIsNested()) {
                    for (int j = 0; j < pclBucket->nGetNumKey(); j++)
                        v.emplace_back(nKey, Number(pclBucket->pbyVectorValue(&t, j), t.nGetValueSize()));
                } else {
                    for (auto& r : Records(*pclBucket->pclGetNestedTree())) v.emplace_back(nKey, r.first);
                }
            }
        }
    return v;
}

// The class of the bucket holding a key's values: -1 when the key has a single value.
inline int BucketClass(const CMemBTree& t, const void* pKey) {
    // Descends with nChildFor to the leaf that would hold pKey, then searches that leaf. The
    // result is -2 when the key is absent, -1 when the key has one value, and otherwise the
    // bucket's class. pKey must be a key of the tree's key size, and the root must not be null.
    CMemNode* pcl = t.pclGetRoot();
    while (!pcl->bIsData())
        pcl = static_cast<CMemIndexNode*>(pcl)->pclGetChild(&t, static_cast<CMemIndexNode*>(pcl)->nChildFor(&t, pKey));
    auto* pclLeaf = static_cast<CMemDataNode*>(pcl);
    // The search reports whether it found the key through an int flag, not a bool.
    int bFound;
    int p = t._nSearchKey(pclLeaf->nGetKeyCount(), pclLeaf->pKey(&t, 0), pKey, &bFound);
    if (!bFound) return -2;
    return pclLeaf->bHasBucket(&t, p) ? pclLeaf->pclGetBucket(&t, p)->nGetClass() : -1;
}

}  // namespace btreetest
