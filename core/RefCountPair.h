// CRefCountPair: the two reference counts of an object that both the driver and the host hold: the
// driver's own (internal) and the host's (external). The object lives while either is above 0. Both
// sit in one atomic word, so that of two releases on two threads, one lowering each count, exactly
// one sees both at 0 and deletes the object: with two separate counts each could see the other's
// 0 (the object deleted twice) or neither (never deleted). A release of a count at 0 does nothing
// and answers 0.
#pragma once

#include <atomic>
#include <cstdint>

class CRefCountPair {
public:
    CRefCountPair() = default;
    CRefCountPair(const CRefCountPair&) = delete;
    CRefCountPair& operator=(const CRefCountPair&) = delete;

    // The count after the new reference.
    uint32_t nAddRef() { return _nAdd(INTERNAL); }
    uint32_t nAddExternalRef() { return _nAdd(EXTERNAL); }
    // The count after the release; *pbUnused tells whether this release left both counts at 0 (the
    // caller then deletes the object).
    uint32_t nRelease(bool* pbUnused) { return _nRelease(INTERNAL, pbUnused); }
    uint32_t nExternalRelease(bool* pbUnused) { return _nRelease(EXTERNAL, pbUnused); }

    uint32_t nGetRef() const { return _nHalf(m_n.load(std::memory_order_acquire), INTERNAL); }
    uint32_t nGetExternalRef() const { return _nHalf(m_n.load(std::memory_order_acquire), EXTERNAL); }

private:
    // The internal count in the low half of the word, the external one in the high half.
    enum : int { INTERNAL = 0, EXTERNAL = 32 };

    static uint32_t _nHalf(uint64_t n, int nShift) { return static_cast<uint32_t>(n >> nShift); }
    uint32_t _nAdd(int nShift) {
        return _nHalf(m_n.fetch_add(uint64_t{1} << nShift, std::memory_order_relaxed) + (uint64_t{1} << nShift),
                      nShift);
    }
    uint32_t _nRelease(int nShift, bool* pbUnused) {
        uint64_t n = m_n.load(std::memory_order_relaxed);
        do {
            if (_nHalf(n, nShift) == 0) {
                *pbUnused = false;
                return 0;
            }
        } while (!m_n.compare_exchange_weak(n, n - (uint64_t{1} << nShift), std::memory_order_acq_rel,
                                            std::memory_order_relaxed));
        const uint64_t nAfter = n - (uint64_t{1} << nShift);
        *pbUnused = nAfter == 0;
        return _nHalf(nAfter, nShift);
    }

    std::atomic<uint64_t> m_n{0};
};
