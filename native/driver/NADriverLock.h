// CNADriverLock: holds the driver's one lock for the life of the object, so that every path out
// of an entry of the driver, an exception included, gives it back. Taken, it moves the read stamp:
// a call of the host may change what a read finds, but for the host's questions about the row it
// holds, which take it as a question; the work a seek left undone is done first, but by a seek.
#pragma once

#include "native/driver/NADriver.h"
#include "native/statement/NAReadStamp.h"

class CNADriverLock {
public:
    CNADriverLock() : m_bLocked(CNADriver::s_bLock()) {
        if (m_bLocked) CNAReadStamp::Move();
    }
    // The host's question about the row it holds (out of the file, its image, a memo): the lock
    // alone, the read stamp where it is.
    struct stQuestion {};
    explicit CNADriverLock(stQuestion) : m_bLocked(CNADriver::s_bLock()) {}
    // The host's seek: the read stamp moves, the work a seek before left undone is the seek's to
    // do or to take over.
    struct stSeek {};
    explicit CNADriverLock(stSeek) : m_bLocked(CNADriver::s_bLock()) {
        if (m_bLocked) CNAReadStamp::MoveForSeek();
    }
    ~CNADriverLock() {
        if (m_bLocked) CNADriver::s_Unlock();
    }
    CNADriverLock(const CNADriverLock&) = delete;
    CNADriverLock& operator=(const CNADriverLock&) = delete;

private:
    bool m_bLocked;
};
