/*
 * Loads libpq once per process and binds by name every client function the tests call into one
 * static table. The outcome is shared: every caller gets the same table or the same failure
 * reason. nFieldBytes walks a result with those bound functions.
 */
#include "support/Libpq.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

namespace pgtest {

const CLibpq* CLibpq::pclGet(std::string* psError) {
    static CLibpq s_cl;
    static std::string s_sError;
    static std::once_flag s_once;
    // call_once makes the load thread-safe and final. A failure is remembered and never retried,
    // so later calls return null with the same reason.
    std::call_once(s_once, [] {
        // The versioned name is tried first, then the bare name. RTLD_NODELETE keeps the library
        // mapped, and RTLD_LOCAL keeps its symbols out of resolution for libraries loaded later.
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (h == nullptr) h = dlopen("libpq.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (h == nullptr) {
            const char* psz = dlerror();
            s_sError = std::string("libpq cannot be loaded: ") + (psz != nullptr ? psz : "");
            return;
        }
        // Bind casts dlsym's result to the member's exact pointer type. Only the first missing
        // name is recorded, but binding goes on, and any missing function makes pclGet fail.
        auto Bind = [&](auto& pfn, const char* pszName) {
            pfn = reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(dlsym(h, pszName));
            if (pfn == nullptr && s_sError.empty()) s_sError = std::string("libpq lacks ") + pszName;
        };
        Bind(s_cl.pfnConnectdb, "PQconnectdb");
        Bind(s_cl.pfnStatus, "PQstatus");
        Bind(s_cl.pfnErrorMessage, "PQerrorMessage");
        Bind(s_cl.pfnFinish, "PQfinish");
        Bind(s_cl.pfnExec, "PQexec");
        Bind(s_cl.pfnResultStatus, "PQresultStatus");
        Bind(s_cl.pfnResultErrorMessage, "PQresultErrorMessage");
        Bind(s_cl.pfnResultErrorField, "PQresultErrorField");
        Bind(s_cl.pfnClear, "PQclear");
        Bind(s_cl.pfnNtuples, "PQntuples");
        Bind(s_cl.pfnNfields, "PQnfields");
        Bind(s_cl.pfnGetvalue, "PQgetvalue");
        Bind(s_cl.pfnGetlength, "PQgetlength");
        Bind(s_cl.pfnGetisnull, "PQgetisnull");
        Bind(s_cl.pfnBackendPID, "PQbackendPID");
        Bind(s_cl.pfnExecParams, "PQexecParams");
        Bind(s_cl.pfnPrepare, "PQprepare");
        Bind(s_cl.pfnExecPrepared, "PQexecPrepared");
    });
    if (!s_sError.empty()) {
        if (psError != nullptr) *psError = s_sError;
        return nullptr;
    }
    return &s_cl;
}

// Adds the byte values, not the lengths. A field "AB" adds 65 + 66 = 131. Reading through the
// length means embedded zero bytes are visited too.
uint64_t CLibpq::nFieldBytes(const PGresult* pResult) const {
    const int nRows = pfnNtuples(pResult), nFields = pfnNfields(pResult);
    uint64_t nBytes = 0;
    for (int r = 0; r < nRows; r++)
        for (int f = 0; f < nFields; f++) {
            if (pfnGetisnull(pResult, r, f)) continue;
            const char* psz = pfnGetvalue(pResult, r, f);
            const int n = pfnGetlength(pResult, r, f);
            for (int i = 0; i < n; i++) nBytes += static_cast<unsigned char>(psz[i]);
        }
    return nBytes;
}

}  // namespace pgtest
