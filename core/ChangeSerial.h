// Serials of the process: each call answers a number no other call answers, so that an object
// that numbers its changes with them is never taken for an older state of itself, nor for another
// object that once stood at its address.
#pragma once

#include <atomic>
#include <cstdint>

inline uint64_t g_nNewChangeSerial() {
    static std::atomic<uint64_t> s_nLast{0};
    return s_nLast.fetch_add(1, std::memory_order_relaxed) + 1;
}
