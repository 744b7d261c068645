// CNARowTextHold: what keeps a server result's texts alive for the values that read them later. A
// memo is not decoded when its row is read: its value holds the field's text where the result
// keeps it, with a reference on the result, and makes itself from the text when it is first read
// (CNAConvertVariant::SetPendingText). The statement holds the first reference while the result is
// its current one; the result goes with the last reference, whoever holds it (a row's original, a
// row in the record cache, a saved position).
#pragma once

#include <cstdint>

class CNARowTextHold {
public:
    CNARowTextHold() = default;
    CNARowTextHold(const CNARowTextHold&) = delete;
    CNARowTextHold& operator=(const CNARowTextHold&) = delete;

    // Every holder runs under the driver's lock.
    void AddRef() { m_nRef++; }
    void Release() {
        if (--m_nRef == 0) delete this;
    }
    uint32_t nGetRef() const { return m_nRef; }

protected:
    // The result itself goes here, with the last reference.
    virtual ~CNARowTextHold() = default;

private:
    // The holder that makes it takes the first reference.
    uint32_t m_nRef = 1;
};
