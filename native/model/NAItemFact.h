// CNAItemFact: a fact of an item's description (its type, size, field index, offset, key flags)
// that readers keep a copy of for as long as it holds, such as a statement's row plan. Any change
// of any such fact, in any item, and any new one, moves one counter of the process
// (NA_nGetItemFactsSerial): a reader that compared its copies with the items when the counter stood
// at n knows them unchanged for as long as it stands there, with one comparison instead of one for
// each fact. A write of the value a fact already holds changes nothing and leaves the counter.
#pragma once

#include <atomic>
#include <cstdint>

// The count of changes of every item's facts, of whatever type.
inline std::atomic<uint64_t> g_nNAItemFactsSerial{1};
inline uint64_t NA_nGetItemFactsSerial() {
    return g_nNAItemFactsSerial.load(std::memory_order_relaxed);
}

template <class T>
class CNAItemFact {
public:
    // A new fact counts as a change too: an item made where another stood is not taken for it.
    CNAItemFact() { _Count(); }
    CNAItemFact(T v) : m_v(v) { _Count(); }
    CNAItemFact(const CNAItemFact& cl) : m_v(cl.m_v) { _Count(); }
    CNAItemFact& operator=(const CNAItemFact& cl) {
        _Set(cl.m_v);
        return *this;
    }
    CNAItemFact& operator=(T v) {
        _Set(v);
        return *this;
    }
    CNAItemFact& operator|=(T v) {
        _Set(static_cast<T>(m_v | v));
        return *this;
    }
    CNAItemFact& operator+=(T v) {
        _Set(static_cast<T>(m_v + v));
        return *this;
    }
    CNAItemFact& operator/=(T v) {
        _Set(static_cast<T>(m_v / v));
        return *this;
    }
    operator T() const { return m_v; }

private:
    void _Set(T v) {
        if (v == m_v) return;
        m_v = v;
        _Count();
    }
    static void _Count() { g_nNAItemFactsSerial.fetch_add(1, std::memory_order_relaxed); }

    T m_v{};
};
