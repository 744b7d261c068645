// Duplicate buckets: sorted vectors of six classes and the nested tree, their growth and shrink
// between classes, and the bridge between the tree's cursor and a nested tree's own cursor.
#include "native/statement/MemBucket.h"

#include <cstring>

#include "native/statement/MemDataNode.h"
#include "native/statement/MemIndexNode.h"

// Keeps the duplicate values of one key in a bucket: a sorted array of values stored right after a
// header at VALUES_OFFSET in one of six size classes, or, past the largest class, a B-tree of its
// own built in place at NESTED_OFFSET. Each row of the table gives a class its shrink limit
// (first) and its capacity (second), so class 0 holds 2 values, class 5 holds 64, and the last row
// is the nested tree. Insert and delete return this bucket, a new one of another class, or null,
// and the caller keeps whichever comes back. The tree's cursor marks a value in a vector bucket by
// index with a null m_pclBucketLeaf, and in a nested bucket by a leaf and an index inside it;
// _BridgeIn and _BridgeOut copy that leaf and index to and from the nested tree's own cursor
// around each nested operation.
const CMemBucket::STSizeThreshold CMemBucket::mg_stTabSizeThreshold[CMemBTree::BUCKET_CLASSES] = {
    {0, 2}, {1, 4}, {2, 8}, {6, 16}, {9, 32}, {18, 64}, {56, 0}};

static_assert(CMemBucket::NESTED_OFFSET % alignof(CMemBTree) == 0, "nested tree aligned in its bucket");

// For a vector bucket the size is capacity times value size plus the header; for example, class 2
// with 8-byte values takes 8 × 8 + VALUES_OFFSET bytes.
size_t CMemBucket::nGetFullSize(const CMemBTree* pclTree, int nClass) {
    if (nClass == NESTED_CLASS) return NESTED_OFFSET + sizeof(CMemBTree);
    return size_t(mg_stTabSizeThreshold[nClass].nCapacity) * pclTree->nGetValueSize() + VALUES_OFFSET;
}

// The n values are read nStride bytes apart and must already be sorted, because they are copied
// without comparison. The class is the smallest one that fits n: for n = 5, classes 0 (capacity 2)
// and 1 (capacity 4) are skipped and class 2 (capacity 8) is used.
CMemBucket* CMemBucket::pclCreate(CMemBTree* pclTree, const unsigned char* pbyValues, size_t nStride, int n) {
    // More than the class-5 capacity of 64 values, so the values go into a nested tree.
    if (n > mg_stTabSizeThreshold[NESTED_CLASS - 1].nCapacity) return _pclCreateNested(pclTree, pbyValues, nStride, n);
    int nClass = 0;
    while (mg_stTabSizeThreshold[nClass].nCapacity < n) nClass++;
    CMemBucket* pcl = pclTree->_pclNewBucket(nClass);
    if (pcl == nullptr) return nullptr;
    pcl->m_nCount = static_cast<uint16_t>(n);
    pcl->m_nClass = static_cast<uint16_t>(nClass);
    for (int i = 0; i < n; i++)
        memcpy(pcl->_pbyValue(pclTree, i), pbyValues + size_t(i) * nStride, pclTree->nGetValueSize());
    return pcl;
}

// No comparison is made here, so pFirst must sort before pSecond for later searches in the bucket
// to find them.
CMemBucket* CMemBucket::pclCreatePair(CMemBTree* pclTree, const void* pFirst, const void* pSecond) {
    CMemBucket* pcl = pclTree->_pclNewBucket(0);
    if (pcl == nullptr) return nullptr;
    pcl->m_nCount = 2;
    pcl->m_nClass = 0;
    memcpy(pcl->_pbyValue(pclTree, 0), pFirst, pclTree->nGetValueSize());
    memcpy(pcl->_pbyValue(pclTree, 1), pSecond, pclTree->nGetValueSize());
    return pcl;
}

CMemBucket* CMemBucket::_pclCreateNested(CMemBTree* pclTree, const unsigned char* pbyValues, size_t nStride, int n) {
    CMemBucket* pcl = pclTree->_pclNewBucket(NESTED_CLASS);
    if (pcl == nullptr) return nullptr;
    // NESTED_COUNT in m_nCount marks that the nested tree was constructed; Destroy checks for it
    // before running the destructor.
    pcl->m_nCount = NESTED_COUNT;
    pcl->m_nClass = NESTED_CLASS;
    CMemBTree* pclNested = new (pcl->pclGetNestedTree()) CMemBTree;
    if (!pclNested->bInit(pclTree->nGetValueSize(), 0, pclTree->pfnGetCompareValue(), memcmp, pclTree->nGetOrder()) ||
        !pclNested->_bBuildFromSorted(pbyValues, nStride, n)) {
        pclTree->_FreeBucket(pcl);
        return nullptr;
    }
    return pcl;
}

// The destructor runs at most once, because m_nCount is cleared afterwards. Vector buckets need no
// teardown.
void CMemBucket::Destroy() {
    if (bIsNested() && m_nCount == NESTED_COUNT) {
        pclGetNestedTree()->~CMemBTree();
        m_nCount = 0;
    }
}

int CMemBucket::nGetNumKey() const {
    return bIsNested() ? pclGetNestedTree()->nGetNumKeys() : m_nCount;
}

// Returns the smallest value. For a nested tree this means following child 0 down to the leftmost
// leaf.
const void* CMemBucket::pGetOnlyKey() const {
    if (!bIsNested()) return reinterpret_cast<const unsigned char*>(this) + VALUES_OFFSET;
    const CMemBTree* pclNested = pclGetNestedTree();
    const CMemNode* pcl = pclNested->pclGetRoot();
    while (!pcl->bIsData()) pcl = static_cast<const CMemIndexNode*>(pcl)->pclGetChild(pclNested, 0);
    return static_cast<const CMemDataNode*>(pcl)->pKey(pclNested, 0);
}

// A nested bucket reads the value from the cursor's leaf inside the nested tree; a vector bucket
// reads it by index.
const void* CMemBucket::pGetValue(const CMemBTree::CIterator* pclCursor) const {
    if (bIsNested()) return pclCursor->m_pclBucketLeaf->pKey(pclGetNestedTree(), pclCursor->m_nPosition);
    return pbyVectorValue(pclCursor->m_pclTree, pclCursor->m_nPosition);
}

void CMemBucket::_BridgeIn(const CMemBTree::CIterator* pclCursor) {
    // Puts the nested tree's cursor on the outer cursor's value, so that the nested operation
    // starts and keeps its place there.
    CMemBTree::CIterator& clNested = pclGetNestedTree()->m_clCursor;
    clNested.m_pclLeaf = pclCursor->m_pclBucketLeaf;
    clNested.m_nKey = pclCursor->m_nPosition;
    clNested._ClearBucketPart();
}

// Must follow any nested operation that moved the nested cursor; otherwise the outer cursor would
// still point at a leaf or index that may have changed.
void CMemBucket::_BridgeOut(CMemBTree::CIterator* pclCursor) const {
    const CMemBTree::CIterator& clNested = pclGetNestedTree()->m_clCursor;
    pclCursor->m_pclBucketLeaf = clNested.m_pclLeaf;
    pclCursor->m_nPosition = clNested.m_nKey;
}

// With bCursorOnKey set, the tree's cursor stands in this bucket and is adjusted so that it stays
// on the same value. Null is returned when the value is already present or when no bucket can be
// allocated.
CMemBucket* CMemBucket::pclInsert(CMemBTree* pclTree, const void* pValue, bool bCursorOnKey) {
    CMemBTree::CIterator& clCursor = pclTree->m_clCursor;
    if (bIsNested()) {
        CMemBTree* pclNested = pclGetNestedTree();
        if (bCursorOnKey) _BridgeIn(&clCursor);
        if (!pclNested->bInsert(pValue, nullptr)) return nullptr;
        if (bCursorOnKey) _BridgeOut(&clCursor);
        return this;
    }
    unsigned nValueSize = pclTree->nGetValueSize();
    int n = m_nCount;
    int bFound;
    // p is the index where pValue belongs, and bFound is set when an equal value is already there,
    // so duplicates are refused.
    int p = CMemNode::nSearch(nValueSize, n, _pbyValue(pclTree, 0), pValue, pclTree->pfnGetCompareValue(), &bFound);
    if (bFound) return nullptr;
    // There is room, so the tail moves up one slot. For example, with 3 values in class 1
    // (capacity 4) and p = 1, the values at 1 and 2 move to 2 and 3.
    if (n < mg_stTabSizeThreshold[m_nClass].nCapacity) {
        memmove(_pbyValue(pclTree, p + 1), _pbyValue(pclTree, p), size_t(n - p) * nValueSize);
        memcpy(_pbyValue(pclTree, p), pValue, nValueSize);
        m_nCount = static_cast<uint16_t>(n + 1);
        // A cursor at p or after it moves up one, because its value shifted right; in an empty
        // bucket the cursor lands on the new value at 0.
        if (bCursorOnKey) {
            if (n == 0)
                clCursor.m_nPosition = 0;
            else if (clCursor.m_nPosition >= p)
                clCursor.m_nPosition++;
        }
        return this;
    }
    // The class is full, so the values are copied into a bucket of the next class with a gap left
    // at p. This bucket is left unchanged.
    if (m_nClass + 1 < NESTED_CLASS) {
        CMemBucket* pclNew = pclTree->_pclNewBucket(m_nClass + 1);
        if (pclNew == nullptr) return nullptr;
        pclNew->m_nCount = static_cast<uint16_t>(n + 1);
        pclNew->m_nClass = static_cast<uint16_t>(m_nClass + 1);
        memcpy(pclNew->_pbyValue(pclTree, 0), _pbyValue(pclTree, 0), size_t(p) * nValueSize);
        memcpy(pclNew->_pbyValue(pclTree, p), pValue, nValueSize);
        memcpy(pclNew->_pbyValue(pclTree, p + 1), _pbyValue(pclTree, p), size_t(n - p) * nValueSize);
        if (bCursorOnKey && clCursor.m_nPosition >= p) clCursor.m_nPosition++;
        return pclNew;
    }
    // A full class 5: the values move into a nested tree, which then takes the new one.
    CMemBucket* pclNew = _pclCreateNested(pclTree, _pbyValue(pclTree, 0), nValueSize, n);
    if (pclNew == nullptr) return nullptr;
    // The cursor is saved so it can be restored if the insert into the nested tree fails.
    CMemDataNode* pclSavedLeaf = clCursor.m_pclBucketLeaf;
    int nSavedPosition = clCursor.m_nPosition;
    if (bCursorOnKey) {
        CMemBTree* pclNested = pclNew->pclGetNestedTree();
        // Walks the nested cursor forward by key to the same value index the vector cursor held.
        // It is then bridged out so that the recursive insert below bridges it back in.
        pclNested->GotoFirstRecord();
        pclNested->bAdvance(nSavedPosition, nullptr,
                            CMemBTree::ADVANCE_BY_KEY | CMemBTree::ADVANCE_PARTIAL | CMemBTree::ADVANCE_END);
        pclNew->_BridgeOut(&clCursor);
    }
    // The recursive call takes the nested branch. On failure the new bucket is freed and this one
    // stays as it was.
    if (pclNew->pclInsert(pclTree, pValue, bCursorOnKey) == nullptr) {
        clCursor.m_pclBucketLeaf = pclSavedLeaf;
        clCursor.m_nPosition = nSavedPosition;
        pclTree->_FreeBucket(pclNew);
        return nullptr;
    }
    return pclNew;
}

// Returns null when the value is absent, otherwise this bucket or a smaller one.
CMemBucket* CMemBucket::pclDelete(CMemBTree* pclTree, const void* pValue, bool bCursorOnKey) {
    CMemBTree::CIterator& clCursor = pclTree->m_clCursor;
    if (bIsNested()) {
        CMemBTree* pclNested = pclGetNestedTree();
        if (bCursorOnKey) _BridgeIn(&clCursor);
        if (!pclNested->bDelete(pValue, nullptr)) return nullptr;
        bool bStillOnKey = bCursorOnKey;
        if (bCursorOnKey) {
            // If the value just deleted was the last one, the nested cursor ends past the end, and
            // the outer cursor moves on to the next key instead.
            pclNested->m_clCursor.Validate();
            if (pclNested->m_clCursor.bEnd()) {
                // The cursor's value was the last one: on to the next key.
                clCursor._StepToNextKey();
                bStillOnKey = false;
            } else {
                _BridgeOut(&clCursor);
            }
        }
        // Going back to a vector is optional: if allocation fails, the nested bucket is kept.
        if (pclNested->nGetNumKeys() <= NESTED_TO_VECTOR) {
            CMemBucket* pclNew = _pclVectorFromNested(pclTree, bStillOnKey);
            if (pclNew != nullptr) return pclNew;
        }
        return this;
    }
    unsigned nValueSize = pclTree->nGetValueSize();
    int n = m_nCount;
    int bFound;
    int p = CMemNode::nSearch(nValueSize, n, _pbyValue(pclTree, 0), pValue, pclTree->pfnGetCompareValue(), &bFound);
    if (!bFound) return nullptr;
    CMemBucket* pclResult = this;
    // The shrink test uses the count before the delete. For example, in class 3 (capacity 16,
    // shrink limit 6), deleting from 6 values moves the remaining 5 into class 2. Class 0 never
    // shrinks.
    if (m_nClass > 0 && n <= mg_stTabSizeThreshold[m_nClass].nShrink) {
        // Moving down is only a saving: when the smaller bucket cannot be had, the value is
        // removed in place.
        CMemBucket* pclNew = pclTree->_pclNewBucket(m_nClass - 1);
        if (pclNew != nullptr) {
            pclNew->m_nCount = static_cast<uint16_t>(n - 1);
            pclNew->m_nClass = static_cast<uint16_t>(m_nClass - 1);
            memcpy(pclNew->_pbyValue(pclTree, 0), _pbyValue(pclTree, 0), size_t(p) * nValueSize);
            memcpy(pclNew->_pbyValue(pclTree, p), _pbyValue(pclTree, p + 1), size_t(n - p - 1) * nValueSize);
            pclResult = pclNew;
        }
    }
    if (pclResult == this) {
        memmove(_pbyValue(pclTree, p), _pbyValue(pclTree, p + 1), size_t(n - p - 1) * nValueSize);
        m_nCount = static_cast<uint16_t>(n - 1);
    }
    if (bCursorOnKey) {
        // A cursor after p moves down with its value; a cursor on p now sees the value that
        // followed. Reaching index n − 1, the new count, means there is no value left there. For
        // example, with 3 values and the cursor at 2, deleting p = 2 steps the cursor to the next
        // key.
        if (clCursor.m_nPosition > p) clCursor.m_nPosition--;
        if (clCursor.m_nPosition >= n - 1) clCursor._StepToNextKey();
    }
    return pclResult;
}

// The old nested bucket is neither freed nor destroyed here; the returned bucket replaces it.
CMemBucket* CMemBucket::_pclVectorFromNested(CMemBTree* pclTree, bool bCursorOnKey) {
    CMemBTree* pclNested = pclGetNestedTree();
    int n = pclNested->nGetNumKeys();
    int nClass = NESTED_CLASS - 1;
    // Searches down from class 5 for a class that fits n and whose shrink limit is below n, so the
    // next delete does not shrink it again. For n = 10: class 5 fails (10 ≤ 18), and class 4
    // (capacity 32, limit 9) is chosen.
    while (nClass > 0 && !(mg_stTabSizeThreshold[nClass].nCapacity >= n && mg_stTabSizeThreshold[nClass].nShrink < n))
        nClass--;
    while (mg_stTabSizeThreshold[nClass].nCapacity < n) nClass++;
    CMemBucket* pclNew = pclTree->_pclNewBucket(nClass);
    if (pclNew == nullptr) return nullptr;
    pclNew->m_nCount = static_cast<uint16_t>(n);
    pclNew->m_nClass = static_cast<uint16_t>(nClass);
    const CMemNode* pcl = pclNested->pclGetRoot();
    while (!pcl->bIsData()) pcl = static_cast<const CMemIndexNode*>(pcl)->pclGetChild(pclNested, 0);
    int i = 0;
    // The leaves are linked in order and each holds its keys contiguously, so one memcpy per leaf
    // fills the vector in sorted order.
    for (auto* pclLeaf = static_cast<const CMemDataNode*>(pcl); pclLeaf != nullptr; pclLeaf = pclLeaf->pclGetNext()) {
        int nKeys = pclLeaf->nGetKeyCount();
        memcpy(pclNew->_pbyValue(pclTree, i), pclLeaf->pKey(pclNested, 0), size_t(nKeys) * pclTree->nGetValueSize());
        i += nKeys;
    }
    if (bCursorOnKey) {
        CMemBTree::CIterator& clCursor = pclTree->m_clCursor;
        // The nested rank equals the index in the new vector; a null leaf marks the cursor as
        // being in vector form.
        clCursor.m_nPosition = pclNested->_nRank(pclNested->m_clCursor);
        clCursor.m_pclBucketLeaf = nullptr;
    }
    return pclNew;
}

// In both forms the cursor lands on the first value not smaller than pValue. Past every value, a
// vector cursor is at m_nCount and a nested one at the last leaf's key count, which is exactly
// what bPastEnd tests.
bool CMemBucket::bSearch(CMemBTree::CIterator* pclCursor, const void* pValue) {
    CMemBTree* pclTree = pclCursor->m_pclTree;
    int bFound;
    if (!bIsNested()) {
        pclCursor->m_pclBucketLeaf = nullptr;
        pclCursor->m_nPosition = CMemNode::nSearch(pclTree->nGetValueSize(), m_nCount, _pbyValue(pclTree, 0), pValue,
                                                   pclTree->pfnGetCompareValue(), &bFound);
        return bFound != 0;
    }
    // First value not smaller than the one searched; past the last value, the end of the bucket.
    CMemBTree* pclNested = pclGetNestedTree();
    CMemBTree::STPathStep tabstPath[CMemBTree::MAX_DEPTH];
    int nDepth;
    CMemDataNode* pclLeaf = pclNested->_pclDescend(pValue, tabstPath, &nDepth);
    int p = pclNested->_nSearchKey(pclLeaf->nGetKeyCount(), pclLeaf->pKey(pclNested, 0), pValue, &bFound);
    // Past the end of a leaf that is not the last one, the cursor moves to the start of the next
    // leaf.
    if (p == pclLeaf->nGetKeyCount() && pclLeaf->pclGetNext() != nullptr) {
        pclLeaf = pclLeaf->pclGetNext();
        p = 0;
    }
    pclCursor->m_pclBucketLeaf = pclLeaf;
    pclCursor->m_nPosition = p;
    return bFound != 0;
}

void CMemBucket::GotoFirstRecord(CMemBTree::CIterator* pclCursor) {
    if (!bIsNested()) {
        pclCursor->m_pclBucketLeaf = nullptr;
        pclCursor->m_nPosition = 0;
        return;
    }
    pclGetNestedTree()->GotoFirstRecord();
    _BridgeOut(pclCursor);
}

// For an empty vector bucket the position becomes −1.
void CMemBucket::GotoLastRecord(CMemBTree::CIterator* pclCursor) {
    if (!bIsNested()) {
        pclCursor->m_pclBucketLeaf = nullptr;
        pclCursor->m_nPosition = m_nCount - 1;
        return;
    }
    CMemBTree* pclNested = pclGetNestedTree();
    pclNested->GotoEnd();
    pclNested->m_clCursor.bKeyMoveBackward();
    _BridgeOut(pclCursor);
}

void CMemBucket::GotoRecord(CMemBTree::CIterator* pclCursor, int n) {
    if (!bIsNested()) {
        pclCursor->m_pclBucketLeaf = nullptr;
        pclCursor->m_nPosition = n;
        return;
    }
    CMemBTree* pclNested = pclGetNestedTree();
    pclNested->MoveTo(n);
    pclNested->m_clCursor.Validate();
    _BridgeOut(pclCursor);
}

// Returns the number of steps taken, clamped at one past the last value. For example, with 5
// values, position 3 and n = 4, the position becomes 5 and 2 is returned.
int CMemBucket::nMoveForward(CMemBTree::CIterator* pclCursor, int n) {
    if (!bIsNested()) {
        int nOld = pclCursor->m_nPosition;
        if (nOld + n > m_nCount) {
            pclCursor->m_nPosition = m_nCount;
            return m_nCount - nOld;
        }
        pclCursor->m_nPosition = nOld + n;
        return n;
    }
    _BridgeIn(pclCursor);
    int nMoved = 0;
    pclGetNestedTree()->bAdvance(n, &nMoved,
                                 CMemBTree::ADVANCE_BY_KEY | CMemBTree::ADVANCE_PARTIAL | CMemBTree::ADVANCE_END);
    _BridgeOut(pclCursor);
    return nMoved;
}

// Clamps at 0 and returns the steps taken. The nested branch negates the count that bAdvance
// reports for a move of −n.
int CMemBucket::nMoveBackward(CMemBTree::CIterator* pclCursor, int n) {
    if (!bIsNested()) {
        int nOld = pclCursor->m_nPosition;
        if (n > nOld) {
            pclCursor->m_nPosition = 0;
            return nOld;
        }
        pclCursor->m_nPosition = nOld - n;
        return n;
    }
    _BridgeIn(pclCursor);
    int nMoved = 0;
    pclGetNestedTree()->bAdvance(-n, &nMoved,
                                 CMemBTree::ADVANCE_BY_KEY | CMemBTree::ADVANCE_PARTIAL | CMemBTree::ADVANCE_END);
    _BridgeOut(pclCursor);
    return -nMoved;
}

bool CMemBucket::bPastEnd(const CMemBTree::CIterator* pclCursor) const {
    if (!bIsNested()) return pclCursor->m_nPosition >= m_nCount;
    const CMemDataNode* pclLeaf = pclCursor->m_pclBucketLeaf;
    return pclLeaf->pclGetNext() == nullptr && pclCursor->m_nPosition >= pclLeaf->nGetKeyCount();
}

bool CMemBucket::bAtFirst(const CMemBTree::CIterator* pclCursor) const {
    if (!bIsNested()) return pclCursor->m_nPosition == 0;
    return pclCursor->m_pclBucketLeaf->pclGetPrevious() == nullptr && pclCursor->m_nPosition == 0;
}

// The nested rank is computed on a temporary cursor, so the nested tree's own cursor is left
// untouched.
int CMemBucket::nRank(const CMemBTree::CIterator* pclCursor) const {
    if (!bIsNested()) return pclCursor->m_nPosition;
    const CMemBTree* pclNested = pclGetNestedTree();
    CMemBTree::CIterator clNested;
    clNested.m_pclTree = const_cast<CMemBTree*>(pclNested);
    clNested.m_pclLeaf = pclCursor->m_pclBucketLeaf;
    clNested.m_nKey = pclCursor->m_nPosition;
    return pclNested->_nRank(clNested);
}
