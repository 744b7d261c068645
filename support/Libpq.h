// The client library's functions that the tests and benchmarks call, found by name in libpq
// loaded with dlopen apart from the driver's loader (nothing here links it). Loaded once and kept
// for the whole process: what it sets up for its threads and security libraries is never given
// back.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <string>

namespace pgtest {

struct CLibpq {
    decltype(&PQconnectdb) pfnConnectdb = nullptr;
    decltype(&PQstatus) pfnStatus = nullptr;
    decltype(&PQerrorMessage) pfnErrorMessage = nullptr;
    decltype(&PQfinish) pfnFinish = nullptr;
    decltype(&PQexec) pfnExec = nullptr;
    decltype(&PQresultStatus) pfnResultStatus = nullptr;
    decltype(&PQresultErrorMessage) pfnResultErrorMessage = nullptr;
    decltype(&PQresultErrorField) pfnResultErrorField = nullptr;
    decltype(&PQclear) pfnClear = nullptr;
    decltype(&PQntuples) pfnNtuples = nullptr;
    decltype(&PQnfields) pfnNfields = nullptr;
    decltype(&PQgetvalue) pfnGetvalue = nullptr;
    decltype(&PQgetlength) pfnGetlength = nullptr;
    decltype(&PQgetisnull) pfnGetisnull = nullptr;
    decltype(&PQbackendPID) pfnBackendPID = nullptr;
    decltype(&PQexecParams) pfnExecParams = nullptr;
    decltype(&PQprepare) pfnPrepare = nullptr;
    decltype(&PQexecPrepared) pfnExecPrepared = nullptr;

    // The process's table; null with the reason when libpq cannot be loaded or lacks a function.
    static const CLibpq* pclGet(std::string* psError);

    // The sum of the bytes of every field of every row (NULLs left out): what a raw reader that
    // touches each field and converts nothing costs.
    uint64_t nFieldBytes(const PGresult* pResult) const;
};

}  // namespace pgtest
