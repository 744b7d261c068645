// A PostgreSQL result held for the values that read its texts later.
#include "pgsql/PSQLResultHold.h"

#include <atomic>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLGuard.h"
#include "pgsql/PSQLStatementSQL.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KX_HOLD_POISON(p) ASAN_POISON_MEMORY_REGION((p), sizeof(CPSQLResultHold))
#define KX_HOLD_UNPOISON(p) ASAN_UNPOISON_MEMORY_REGION((p), sizeof(CPSQLResultHold))
#else
#define KX_HOLD_POISON(p) ((void)(p))
#define KX_HOLD_UNPOISON(p) ((void)(p))
#endif

namespace {

// The statement's own site of a result's release: this is the same release, made later.
constexpr unsigned SITE_HOLD_CLEAR = 4;

// The memory of the last hold let go. Holds are made and let go under the driver's lock, as their
// references are; taken and given back atomically all the same, so that a host letting a value go
// outside it costs a heap request, never a hold given twice. While spare it stays poisoned: a hold
// used after its release is still reported.
std::atomic<void*> s_pSpare{nullptr};

}  // namespace

void* CPSQLResultHold::operator new(size_t nSize, const std::nothrow_t&) noexcept {
    if (nSize == sizeof(CPSQLResultHold)) {
        if (void* p = s_pSpare.exchange(nullptr, std::memory_order_acquire)) {
            KX_HOLD_UNPOISON(p);
            return p;
        }
    }
    return ::operator new(nSize, std::nothrow);
}

void CPSQLResultHold::operator delete(void* p) noexcept {
    if (p == nullptr) return;
    KX_HOLD_POISON(p);
    void* pNone = nullptr;
    if (s_pSpare.compare_exchange_strong(pNone, p, std::memory_order_release, std::memory_order_relaxed)) return;
    KX_HOLD_UNPOISON(p);
    ::operator delete(p);
}

CPSQLResultHold::~CPSQLResultHold() {
    // Whoever lets the last reference go reports nowhere: the result only goes.
    g_bPSQLCall(nullptr, PSQL_FILE_STATEMENT, SITE_HOLD_CLEAR, [&] { __PQclear(m_pResult); });
}
