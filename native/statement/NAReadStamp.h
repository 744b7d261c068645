// CNAReadStamp: a number that moves whenever what a read along an item finds may have changed: at
// every call of the host but its questions about the row it holds (the driver's lock moves it as
// it is taken), and wherever a browse's rows, a transaction or a table cache change. A read that
// finds the number one past where its last read of a row left it knows that nothing but its own
// call ran since.
#pragma once

#include <atomic>
#include <cstdint>

class CNAReadStamp {
public:
    static uint64_t nGet() { return s_n.load(std::memory_order_relaxed); }
    // Read and moved under the driver's lock; atomic, so that a move made without it is no data
    // race either (a plain add all the same).
    static void Move() { s_n.store(s_n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> s_n{0};
};
