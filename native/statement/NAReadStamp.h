// CNAReadStamp: a number that moves whenever what a read along an item finds may have changed: at
// every call of the host but its questions about the row it holds (the driver's lock moves it as
// it is taken), and wherever a browse's rows, a transaction or a table cache change. A read that
// finds the number one past where its last read of a row left it knows that nothing but its own
// call ran since.
//
// Work a call left undone for the next one (a seek bound to its prepared statement leaves its
// value to be written into its search and its SELECT) is done before the number moves, so that
// nothing after it reads what that work would have changed. A seek's own call moves it without
// doing that work: the seek decides (its own value may take the place of the one left).
#pragma once

#include <atomic>
#include <cstdint>

class CNAReadStamp {
public:
    static uint64_t nGet() { return s_n.load(std::memory_order_relaxed); }
    // Read and moved under the driver's lock; atomic, so that a move made without it is no data
    // race either (a plain add all the same).
    static void Move() {
        if (s_pfnPending != nullptr) DoPendingWork();
        _Step();
    }
    // The move of a host's seek, the work left undone kept; bSeekCall answers true within it until
    // anything else moves the number.
    static void MoveForSeek() {
        _Step();
        s_nSeekCall = nGet();
    }
    static bool bSeekCall() { return s_nSeekCall == nGet(); }
    // The work left (one at a time: whoever leaves some does the one before first), done once.
    static void LeaveWork(void (*pfn)()) { s_pfnPending = pfn; }
    static void DoPendingWork() {
        void (*pfn)() = s_pfnPending;
        s_pfnPending = nullptr;
        if (pfn != nullptr) pfn();
    }

private:
    static void _Step() { s_n.store(s_n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    static inline std::atomic<uint64_t> s_n{0};
    static inline uint64_t s_nSeekCall = 0;
    static inline void (*s_pfnPending)() = nullptr;
};
