// CSessionCancel: a session of the client library, loaded at run time, that asks the server to
// cancel the statements of the host's sessions.
#include "tools/kxhost/SessionCancel.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdlib>

#include "tools/kxhost/LibpqConnInfo.h"

namespace {

// The sessions of the same application name, user and client address as this one, itself left
// out: the ones running a statement are counted, and every one is sent the cancel (a session
// waiting for its next statement ignores it).
const char s_szCancel[] =
    "SELECT count(*) FILTER (WHERE state = 'active'), count(pg_catalog.pg_cancel_backend(pid))"
    " FROM pg_catalog.pg_stat_activity"
    " WHERE application_name = pg_catalog.current_setting('application_name') AND usename = session_user"
    " AND pid <> pg_catalog.pg_backend_pid() AND client_addr IS NOT DISTINCT FROM pg_catalog.inet_client_addr()";

}  // namespace

bool CSessionCancel::s_bCancel(const std::vector<std::string>& asLibraries,
                               const std::vector<std::pair<std::string, std::string>>& aParams, int* pnRunning,
                               std::string* psError) {
    *pnRunning = 0;
    void* hLibrary = CLibpqConnInfo::s_hLoad(asLibraries, psError);
    if (hLibrary == nullptr) return false;
    auto pfnConnect = reinterpret_cast<decltype(&PQconnectdbParams)>(dlsym(hLibrary, "PQconnectdbParams"));
    auto pfnStatus = reinterpret_cast<decltype(&PQstatus)>(dlsym(hLibrary, "PQstatus"));
    auto pfnErrorMessage = reinterpret_cast<decltype(&PQerrorMessage)>(dlsym(hLibrary, "PQerrorMessage"));
    auto pfnExec = reinterpret_cast<decltype(&PQexec)>(dlsym(hLibrary, "PQexec"));
    auto pfnResultStatus = reinterpret_cast<decltype(&PQresultStatus)>(dlsym(hLibrary, "PQresultStatus"));
    auto pfnGetValue = reinterpret_cast<decltype(&PQgetvalue)>(dlsym(hLibrary, "PQgetvalue"));
    auto pfnClear = reinterpret_cast<decltype(&PQclear)>(dlsym(hLibrary, "PQclear"));
    auto pfnFinish = reinterpret_cast<decltype(&PQfinish)>(dlsym(hLibrary, "PQfinish"));
    if (pfnConnect == nullptr || pfnStatus == nullptr || pfnErrorMessage == nullptr || pfnExec == nullptr ||
        pfnResultStatus == nullptr || pfnGetValue == nullptr || pfnClear == nullptr || pfnFinish == nullptr) {
        *psError = "the client library lacks a function the cancel needs";
        return false;
    }
    std::vector<const char*> apszKeywords, apszValues;
    for (const auto& [sKey, sValue] : aParams) {
        apszKeywords.push_back(sKey.c_str());
        apszValues.push_back(sValue.c_str());
    }
    apszKeywords.push_back(nullptr);
    apszValues.push_back(nullptr);
    PGconn* pConn = pfnConnect(apszKeywords.data(), apszValues.data(), 0);
    auto sMessage = [&] {
        std::string s = pConn != nullptr ? pfnErrorMessage(pConn) : "out of memory";
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    };
    if (pConn == nullptr || pfnStatus(pConn) != CONNECTION_OK) {
        *psError = sMessage();
        if (pConn != nullptr) pfnFinish(pConn);
        return false;
    }
    PGresult* pResult = pfnExec(pConn, s_szCancel);
    const bool bOk = pfnResultStatus(pResult) == PGRES_TUPLES_OK;
    if (bOk)
        *pnRunning = atoi(pfnGetValue(pResult, 0, 0));
    else
        *psError = sMessage();
    pfnClear(pResult);
    pfnFinish(pConn);
    return bOk;
}
