// CAtomicRefCount: a 32-bit reference count that several threads may raise and lower at once (the
// host holds and gives back the driver's objects from its own threads, outside the driver's lock).
// A release at 0 does nothing and answers 0, so that a release too many never wraps the count
// round; the release that answers 0 after lowering it is the last one, and only that one.
#pragma once

#include <atomic>
#include <cstdint>

class CAtomicRefCount {
public:
    explicit CAtomicRefCount(uint32_t n = 0) : m_n(n) {}
    CAtomicRefCount(const CAtomicRefCount&) = delete;
    CAtomicRefCount& operator=(const CAtomicRefCount&) = delete;

    // The count after the new reference.
    uint32_t nAddRef() { return m_n.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count after the release; *pbLast tells whether this release took it to 0.
    uint32_t nRelease(bool* pbLast) {
        uint32_t n = m_n.load(std::memory_order_relaxed);
        do {
            if (n == 0) {
                *pbLast = false;
                return 0;
            }
        } while (!m_n.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
        *pbLast = n == 1;
        return n - 1;
    }
    uint32_t nGet() const { return m_n.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> m_n;
};

static_assert(sizeof(CAtomicRefCount) == sizeof(uint32_t) && alignof(CAtomicRefCount) == alignof(uint32_t),
              "in place of a plain 32-bit count");
