#include "support/PgSandboxEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "host/StandInConnectionDescription.h"

namespace pgsandbox {

std::string sEnv(const char* pszName) {
    const char* psz = getenv(pszName);
    return psz != nullptr ? std::string(psz) : std::string();
}

std::wstring wsEnv(const char* pszName) {
    const std::string s = sEnv(pszName);
    // Widened byte by byte with no UTF-8 decoding, so only ASCII values come through unchanged.
    return std::wstring(s.begin(), s.end());
}

bool bUnderCI() {
    // Only presence counts; CI set to an empty value still counts as CI.
    return getenv("CI") != nullptr;
}

bool bServerAvailable(std::string* psReason) {
    std::string sHost = sEnv("PGHOST"), sPort = sEnv("PGPORT"), sLog = sEnv("KX_PG_STATEMENT_LOG");
    // PGHOST may be missing, but the port and the statement log must both be set.
    if (sPort.empty() || sLog.empty()) {
        *psReason =
            "no PostgreSQL sandbox in the environment (PGPORT, KX_PG_STATEMENT_LOG): run the tests "
            "through scripts/test.sh, or eval \"$(bash scripts/pg-sandbox.sh start)\" first";
        return false;
    }
    if (sHost.empty()) sHost = "127.0.0.1";
    int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in stAddress{};
    stAddress.sin_family = AF_INET;
    // atoi gives 0 for a port that is not a number, and the value is cut to 16 bits.
    stAddress.sin_port = htons(static_cast<uint16_t>(atoi(sPort.c_str())));
    // inet_pton accepts only a numeric IPv4 address, so a host name or socket directory in PGHOST
    // is reported as not answering.
    bool bConnected = nSocket >= 0 && inet_pton(AF_INET, sHost.c_str(), &stAddress.sin_addr) == 1 &&
                      connect(nSocket, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)) == 0;
    // The socket is closed at once: only whether the port accepts a connection matters.
    if (nSocket >= 0) close(nSocket);
    if (!bConnected) {
        *psReason = "the PostgreSQL sandbox at " + sHost + ":" + sPort + " does not answer";
        return false;
    }
    return true;
}

std::string sConnInfo(const std::string& sDataBase) {
    return "host=" + sEnv("PGHOST") + " port=" + sEnv("PGPORT") + " user=" + sEnv("PGUSER") +
           " dbname=" + (sDataBase.empty() ? sEnv("PGDATABASE") : sDataBase);
}

std::wstring wsExtendedInfo(const std::wstring& wsOptions, const std::string& sDataBase, const std::wstring& wsPort) {
    const std::string sBase = sDataBase.empty() ? sEnv("PGDATABASE") : sDataBase;
    // With wsOptions L"Timeout=5", wsPort empty, PGPORT=5433 and sDataBase "t", this gives
    // L"Server Port=5433;Initial Catalog=t;Timeout=5". With no options there is no trailing ";".
    return L"Server Port=" + (wsPort.empty() ? wsEnv("PGPORT") : wsPort) + L";Initial Catalog=" +
           std::wstring(sBase.begin(), sBase.end()) + (wsOptions.empty() ? L"" : L";" + wsOptions);
}

void DescribeHost(standin::CStandInConnectionDescription* pclHost, const std::wstring& wsOptions,
                  const std::string& sDataBase, const std::wstring& wsPort) {
    // The server's host goes into m_sDataBase; the database is named only through Initial Catalog
    // in the extended information.
    pclHost->m_sDataBase = wsEnv("PGHOST");
    pclHost->m_sUserName = wsEnv("PGUSER");
    pclHost->m_sExtendedInfo = wsExtendedInfo(wsOptions, sDataBase, wsPort);
}

}  // namespace pgsandbox
