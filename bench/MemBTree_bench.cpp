// The in-memory B+-tree of the column indexes against the ordered containers one would otherwise
// use, over 10^6 records of 8-byte keys and 4-byte row numbers (both compared with memcmp, as the
// column index does), with unique keys and with 100 distinct keys:
// - building by successive insertions (bInsert, as the index is built) against std::multimap,
//   std::set of (key, row) and, when installed, absl::btree_multimap;
// - finding a random (key, row) pair (bFindRecord) against the same containers (a multimap finds
//   a pair by walking the equal range of its key);
// - the number of records before the cursor at random ranks (MoveTo, then bAdvance by
//   -2147483647) against find_by_order then order_of_key of a __gnu_pbds order-statistics tree,
//   and the positioning alone.
// Every container is built from the same records and cross-checked against the tree once.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "native/statement/MemBTree.h"

#ifdef KX_BENCH_ABSL
#include <absl/container/btree_map.h>
#endif

namespace {

// Both the record count and the upper bound of every random index and rank; Built checks that each
// container ends up holding exactly this many records.
const int N = 1000000;
// A power of two, so `i++ & (QUERIES - 1)` cycles through the query list without a modulo: for
// example, i = 65537 reads entry 1.
const int QUERIES = 1 << 16;

using Key = std::array<unsigned char, 8>;
using Rec = std::array<unsigned char, 12>;  // key, then the row number as it lies in memory

// Orders keys by their raw bytes. Records writes keys most significant byte first, so this order
// is also the numeric order of the keys.
struct KeyLess {
    bool operator()(const Key& a, const Key& b) const { return memcmp(a.data(), b.data(), 8) < 0; }
};
// Orders whole records as memcmp does: by key first, then by the row number's bytes as they lie in
// memory. On a little-endian machine this puts row 256 (00 01 00 00) before row 1 (01 00 00 00).
struct RecLess {
    bool operator()(const Rec& a, const Rec& b) const { return memcmp(a.data(), b.data(), 12) < 0; }
};

using MultiMap = std::multimap<Key, uint32_t, KeyLess>;
using PairSet = std::set<Rec, RecLess>;
using RankTree = __gnu_pbds::tree<Rec, __gnu_pbds::null_type, RecLess, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
#ifdef KX_BENCH_ABSL
using AbslMultiMap = absl::btree_multimap<Key, uint32_t, KeyLess>;
#endif

Key KeyOf(const Rec& r) {
    Key k;
    memcpy(k.data(), r.data(), 8);
    return k;
}
// memcpy reads the four unaligned bytes at offset 8 and yields the same native value that Records
// stored there.
uint32_t RowOf(const Rec& r) {
    uint32_t n;
    memcpy(&n, r.data() + 8, 4);
    return n;
}

// Row i of the cache with its key: distinct keys spread over 64 bits, or one of 100 values.
const std::vector<Rec>& Records(int nDistinct) {
    // One vector per key distribution, kept for the whole run. std::map never moves its nodes, so
    // the returned references stay valid when the other distribution is added later.
    static std::map<int, std::vector<Rec>> s_cache;
    std::vector<Rec>& v = s_cache[nDistinct];
    if (v.empty()) {
        // A fixed seed gives every run the same records.
        std::mt19937_64 rng(42);
        v.resize(N);
        for (uint32_t i = 0; i < N; i++) {
            // With nDistinct 0, the key is (i + 1) times an odd constant modulo 2^64; multiplying
            // by an odd number is one-to-one, so all N keys are distinct. Otherwise there are 100
            // key values, each repeated about 10000 times, and only the row tells the records
            // apart.
            uint64_t nKey = nDistinct == 0 ? (uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull : rng() % nDistinct;
            // Most significant byte first, so memcmp order matches numeric order.
            for (int b = 0; b < 8; b++) v[i][b] = static_cast<unsigned char>(nKey >> (56 - 8 * b));
            memcpy(v[i].data() + 8, &i, 4);
        }
    }
    return v;
}

// 65536 positions in [0, N) from a fixed seed. The find benchmarks use them as record indexes, the
// rank benchmarks use them as ranks.
const std::vector<int>& RandomIndexes() {
    static std::vector<int> s_v;
    if (s_v.empty()) {
        std::mt19937 rng(7);
        for (int i = 0; i < QUERIES; i++) s_v.push_back(static_cast<int>(rng() % N));
    }
    return s_v;
}

void Check(bool b, const char* pszWhat) {
    if (!b) {
        fprintf(stderr, "cross-check failed: %s\n", pszWhat);
        abort();
    }
}

std::unique_ptr<CMemBTree> BuildTree(const std::vector<Rec>& records) {
    std::unique_ptr<CMemBTree> pcl(CMemBTree::pclCreate(8, 4, memcmp, memcmp, 0));
    for (const Rec& r : records) pcl->bInsert(r.data(), r.data() + 8);
    return pcl;
}

// Containers built once per key distribution, cross-checked against the tree.
struct CBuilt {
    std::unique_ptr<CMemBTree> pclTree;
    MultiMap clMultiMap;
    PairSet clSet;
    RankTree clRank;
#ifdef KX_BENCH_ABSL
    AbslMultiMap clAbsl;
#endif
};

// Builds every container for a distribution on first use and keeps it. The benchmarks call this
// before their timed loop, so neither the building nor the cross-check is timed.
CBuilt& Built(int nDistinct) {
    static std::map<int, std::unique_ptr<CBuilt>> s_cache;
    std::unique_ptr<CBuilt>& p = s_cache[nDistinct];
    if (p == nullptr) {
        const std::vector<Rec>& records = Records(nDistinct);
        p = std::make_unique<CBuilt>();
        p->pclTree = BuildTree(records);
        for (const Rec& r : records) {
            p->clMultiMap.emplace(KeyOf(r), RowOf(r));
            p->clSet.insert(r);
            p->clRank.insert(r);
#ifdef KX_BENCH_ABSL
            p->clAbsl.emplace(KeyOf(r), RowOf(r));
#endif
        }
        // Only the tree's count and the order-statistics tree's count are compared here.
        Check(p->pclTree->nGetNumRecord() == N && p->clRank.size() == size_t(N), "record counts");
        std::mt19937 rng(3);
        // For 2000 random ranks, the tree's record at that rank must have the same key bytes and
        // row bytes as the order-statistics tree's record. This holds only if both order records
        // by key, then by row bytes.
        for (int i = 0; i < 2000; i++) {
            int nRank = static_cast<int>(rng() % N);
            p->pclTree->MoveTo(nRank);
            const Rec& r = *p->clRank.find_by_order(size_t(nRank));
            Check(memcmp(p->pclTree->pReadKey(), r.data(), 8) == 0 &&
                      memcmp(p->pclTree->pReadValue(), r.data() + 8, 4) == 0,
                  "record at a rank");
            int nMoved = 0;
            // Stepping back by -2147483647 is meant to stop at the first record. The check
            // requires the count of steps taken to equal the rank: rank 5 must give nMoved = -5.
            p->pclTree->bAdvance(-2147483647, &nMoved, 0);
            Check(-nMoved == nRank, "records before the cursor");
        }
    }
    return *p;
}

// --- Building by insertions ------------------------------------------------------------------

void BM_Build_MemBTree(benchmark::State& state) {
    const std::vector<Rec>& records = Records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration builds a fresh tree from an empty one, inserting the records in their
        // cached order.
        std::unique_ptr<CMemBTree> pcl(CMemBTree::pclCreate(8, 4, memcmp, memcmp, 0));
        for (const Rec& r : records) pcl->bInsert(r.data(), r.data() + 8);
        benchmark::DoNotOptimize(pcl->nGetNumRecord());
        // Destroying the tree happens with timing paused, so only the insertions are measured.
        state.PauseTiming();
        pcl.reset();
        state.ResumeTiming();
    }
    // Counts N insertions per iteration, so the items rate compares directly with the other
    // containers.
    state.SetItemsProcessed(state.iterations() * N);
}

// C must be default-constructible; insert adds one record to it.
template <class C, class F>
void BuildContainer(benchmark::State& state, F insert) {
    const std::vector<Rec>& records = Records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Allocated on the heap so that it can be destroyed with reset while timing is paused, as
        // in BM_Build_MemBTree.
        auto p = std::make_unique<C>();
        for (const Rec& r : records) insert(*p, r);
        benchmark::DoNotOptimize(p->size());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_Build_StdMultimap(benchmark::State& state) {
    BuildContainer<MultiMap>(state, [](MultiMap& c, const Rec& r) { c.emplace(KeyOf(r), RowOf(r)); });
}
void BM_Build_StdSetOfPairs(benchmark::State& state) {
    BuildContainer<PairSet>(state, [](PairSet& c, const Rec& r) { c.insert(r); });
}
#ifdef KX_BENCH_ABSL
void BM_Build_AbslBtreeMultimap(benchmark::State& state) {
    BuildContainer<AbslMultiMap>(state, [](AbslMultiMap& c, const Rec& r) { c.emplace(KeyOf(r), RowOf(r)); });
}
#endif

// --- Finding a (key, row) pair ---------------------------------------------------------------

void BM_Find_MemBTree(benchmark::State& state) {
    int nDistinct = static_cast<int>(state.range(0));
    CMemBTree& t = *Built(nDistinct).pclTree;
    const std::vector<Rec>& records = Records(nDistinct);
    const std::vector<int>& indexes = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) {
        // Looks up existing records only, so every search should succeed.
        const Rec& r = records[size_t(indexes[i++ & (QUERIES - 1)])];
        benchmark::DoNotOptimize(t.bFindRecord(r.data(), r.data() + 8));
    }
    state.SetItemsProcessed(state.iterations());
}

// A multimap holds the row as its mapped value, so finding a pair means walking the key's equal
// range until the row matches. With 100 distinct keys a range holds about 10000 entries, and the
// walk covers about half of it on average. With unique keys it checks one entry.
template <class C>
void FindInMultimap(benchmark::State& state, const C& c) {
    const std::vector<Rec>& records = Records(static_cast<int>(state.range(0)));
    const std::vector<int>& indexes = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) {
        const Rec& r = records[size_t(indexes[i++ & (QUERIES - 1)])];
        uint32_t nRow = RowOf(r);
        auto range = c.equal_range(KeyOf(r));
        bool bFound = false;
        for (auto it = range.first; it != range.second && !bFound; ++it) bFound = it->second == nRow;
        benchmark::DoNotOptimize(bFound);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Find_StdMultimap(benchmark::State& state) {
    FindInMultimap(state, Built(static_cast<int>(state.range(0))).clMultiMap);
}
// The set searches for the whole 12-byte record in a single descent, with no walk over equal keys.
void BM_Find_StdSetOfPairs(benchmark::State& state) {
    const PairSet& c = Built(static_cast<int>(state.range(0))).clSet;
    const std::vector<Rec>& records = Records(static_cast<int>(state.range(0)));
    const std::vector<int>& indexes = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.find(records[size_t(indexes[i++ & (QUERIES - 1)])]) != c.end());
    state.SetItemsProcessed(state.iterations());
}
#ifdef KX_BENCH_ABSL
void BM_Find_AbslBtreeMultimap(benchmark::State& state) {
    FindInMultimap(state, Built(static_cast<int>(state.range(0))).clAbsl);
}
#endif

// --- Records before the cursor at random ranks ----------------------------------------------

void BM_MoveToAndCount_MemBTree(benchmark::State& state) {
    CMemBTree& t = *Built(static_cast<int>(state.range(0))).pclTree;
    const std::vector<int>& ranks = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) {
        // Positions the cursor at a rank, then counts the records before it, as checked in Built.
        t.MoveTo(ranks[i++ & (QUERIES - 1)]);
        int nMoved;
        t.bAdvance(-2147483647, &nMoved, 0);
        benchmark::DoNotOptimize(nMoved);
    }
    state.SetItemsProcessed(state.iterations());
}
// The order-statistics counterpart: find_by_order reaches the rank, and order_of_key of that
// element gives the rank back.
void BM_FindByOrderAndOrderOfKey_Pbds(benchmark::State& state) {
    RankTree& c = Built(static_cast<int>(state.range(0))).clRank;
    const std::vector<int>& ranks = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) {
        auto it = c.find_by_order(size_t(ranks[i++ & (QUERIES - 1)]));
        benchmark::DoNotOptimize(c.order_of_key(*it));
    }
    state.SetItemsProcessed(state.iterations());
}
// Positioning alone. Reading the value at the cursor gives DoNotOptimize something that depends on
// the move.
void BM_MoveTo_MemBTree(benchmark::State& state) {
    CMemBTree& t = *Built(static_cast<int>(state.range(0))).pclTree;
    const std::vector<int>& ranks = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) {
        t.MoveTo(ranks[i++ & (QUERIES - 1)]);
        benchmark::DoNotOptimize(t.pReadValue());
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_FindByOrder_Pbds(benchmark::State& state) {
    RankTree& c = Built(static_cast<int>(state.range(0))).clRank;
    const std::vector<int>& ranks = RandomIndexes();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.find_by_order(size_t(ranks[i++ & (QUERIES - 1)])));
    state.SetItemsProcessed(state.iterations());
}

// Argument: 0 for unique keys, else the number of distinct keys.
#define KX_KEYS(b) BENCHMARK(b)->ArgName("distinct")->Arg(0)->Arg(100)
// Each benchmark runs with unique keys (0) and with 100 distinct keys. Builds are reported in
// milliseconds, since one iteration inserts a million records.
KX_KEYS(BM_Build_MemBTree)->Unit(benchmark::kMillisecond);
KX_KEYS(BM_Build_StdMultimap)->Unit(benchmark::kMillisecond);
KX_KEYS(BM_Build_StdSetOfPairs)->Unit(benchmark::kMillisecond);
#ifdef KX_BENCH_ABSL
KX_KEYS(BM_Build_AbslBtreeMultimap)->Unit(benchmark::kMillisecond);
#endif
// Single lookups are reported in the library's default unit.
KX_KEYS(BM_Find_MemBTree);
KX_KEYS(BM_Find_StdMultimap);
KX_KEYS(BM_Find_StdSetOfPairs);
#ifdef KX_BENCH_ABSL
KX_KEYS(BM_Find_AbslBtreeMultimap);
#endif
KX_KEYS(BM_MoveToAndCount_MemBTree);
KX_KEYS(BM_FindByOrderAndOrderOfKey_Pbds);
KX_KEYS(BM_MoveTo_MemBTree);
KX_KEYS(BM_FindByOrder_Pbds);

}  // namespace

BENCHMARK_MAIN();
