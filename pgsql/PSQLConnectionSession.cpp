// CPSQLConnection: the server session under the connection. Its token, which the names of the
// driver's statements and cursors carry; whether the session is the connection's own or one a
// pooler lends it; and what the server's refusals say of it.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLConnection.h"
#include "pgsql/PSQLGuard.h"

namespace {

constexpr unsigned FILE_CONNECTION = 101;
constexpr unsigned SITE_BACKENDPID = 40;
constexpr unsigned SITE_SESSIONPID = 41;

// 64 bits a session: the clients that share a pooler's server sessions never draw the same.
std::string _sNewToken() {
    uint64_t nToken = 0;
    try {
        std::random_device clDevice;
        nToken = (static_cast<uint64_t>(clDevice()) << 32) ^ clDevice();
    } catch (...) {
        // No source of randomness: the process, the time and a count, mixed.
        static uint64_t s_nCount = 0;
        nToken = static_cast<uint64_t>(getpid()) << 40 ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ ++s_nCount;
        nToken = (nToken ^ (nToken >> 30)) * 0xbf58476d1ce4e5b9ULL;
        nToken = (nToken ^ (nToken >> 27)) * 0x94d049bb133111ebULL;
        nToken ^= nToken >> 31;
    }
    char szToken[17];
    snprintf(szToken, sizeof(szToken), "%016llx", static_cast<unsigned long long>(nToken));
    return szToken;
}

}  // namespace

void CPSQLConnection::_NewSession() {
    m_sSessionToken = _sNewToken();
    m_clPrepared.SetSessionToken(m_sSessionToken);
    m_nCursorNames = 0;
    m_bSessionChanged = false;
    m_nSessionOwn = -1;
}

std::string CPSQLConnection::sNewCursorName() {
    return "kx_browse_" + m_sSessionToken + "_" + std::to_string(++m_nCursorNames);
}

bool CPSQLConnection::s_bSessionObjectState(const char* pszState) {
    return pszState != nullptr && (strcmp(pszState, "26000") == 0 || strcmp(pszState, "34000") == 0 ||
                                   strcmp(pszState, "42P05") == 0 || strcmp(pszState, "42P03") == 0);
}

bool CPSQLConnection::bSessionOwn() {
    if (m_nSessionOwn >= 0) return m_nSessionOwn == 1;
    if (m_pPGConn == nullptr || __PQbackendPID == &DefaultError_PQbackendPID) return false;
    PGconn* pConn = m_pPGConn;
    int nPid = 0;
    if (!g_bPSQLCall(nullptr, FILE_CONNECTION, SITE_BACKENDPID, [&] { nPid = __PQbackendPID(pConn); })) return false;
    SettlePending();
    PGresult* pResult = nullptr;
    const char* pszPid = nullptr;
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (g_bPSQLCall(nullptr, FILE_CONNECTION, SITE_SESSIONPID,
                    [&] {
                        pResult = __PQexec(pConn, "SELECT pg_backend_pid()");
                        eStatus = __PQresultStatus(pResult);
                        if (eStatus == PGRES_TUPLES_OK && __PQntuples(pResult) == 1)
                            pszPid = __PQgetvalue(pResult, 0, 0);
                    }) &&
        pszPid != nullptr)
        // A pooler answers the connect with a number of its own, which no server process has.
        m_nSessionOwn = strtol(pszPid, nullptr, 10) == nPid ? 1 : 0;
    if (pResult != nullptr) g_bPSQLCall(nullptr, FILE_CONNECTION, SITE_SESSIONPID, [&] { __PQclear(pResult); });
    // A session that could not be asked (a transaction the server cancelled) is asked next time.
    return m_nSessionOwn == 1;
}
