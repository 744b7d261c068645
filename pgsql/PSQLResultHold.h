// CPSQLResultHold: a PostgreSQL result kept alive for the values that read its texts later (a
// memo made on the host's read). The statement that ran it holds the first reference while the
// result is its current one; the client library frees it with the last reference.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <new>

#include "native/model/NARowTextHold.h"

class CPSQLResultHold final : public CNARowTextHold {
public:
    explicit CPSQLResultHold(PGresult* pResult) : m_pResult(pResult) {}
    const PGresult* pGetResult() const { return m_pResult; }

    // A seek makes one hold a result and lets the one before go: the memory of the last hold let go
    // serves the next, a heap request and release fewer a result.
    static void* operator new(size_t nSize, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;

private:
    ~CPSQLResultHold() override;

    PGresult* m_pResult;
};
