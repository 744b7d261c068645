#include "tests/support/StatementLog.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>

#include "pgsql/PSQLPrefetch.h"
#include "tests/support/PgSandbox.h"

namespace pgsandbox {

CStatementLog::CStatementLog() : m_sPath(sEnv("KX_PG_STATEMENT_LOG")) {
    Mark();
}

namespace {

// Whether the socket reaches the test server: by its port, over TCP or through the server's
// socket file (named after the port).
bool _bServerSocket(int nFd, const std::string& sPort) {
    sockaddr_storage st{};
    socklen_t nLength = sizeof(st);
    if (getpeername(nFd, reinterpret_cast<sockaddr*>(&st), &nLength) != 0) return false;
    if (st.ss_family == AF_INET) return std::to_string(ntohs(reinterpret_cast<sockaddr_in*>(&st)->sin_port)) == sPort;
    if (st.ss_family == AF_INET6)
        return std::to_string(ntohs(reinterpret_cast<sockaddr_in6*>(&st)->sin6_port)) == sPort;
    if (st.ss_family != AF_UNIX) return false;
    const std::string sPath = reinterpret_cast<sockaddr_un*>(&st)->sun_path;
    const std::string sName = ".s.PGSQL." + sPort;
    return sPath.size() >= sName.size() && sPath.compare(sPath.size() - sName.size(), sName.size(), sName) == 0;
}

// The process's connections to the test server that have bytes from it still unread.
int _nAnsweredConnections(const std::string& sPort) {
    int nAnswered = 0;
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr) return 0;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long nFd = std::strtol(pEntry->d_name, &pEnd, 10);
        if (pEnd == pEntry->d_name || *pEnd != 0 || nFd == dirfd(pDir)) continue;
        int nUnread = 0;
        if (_bServerSocket(static_cast<int>(nFd), sPort) && ioctl(static_cast<int>(nFd), FIONREAD, &nUnread) == 0 &&
            nUnread > 0)
            nAnswered++;
    }
    closedir(pDir);
    return nAnswered;
}

}  // namespace

// Only the log's size: the log of a whole test run grows to tens of megabytes, and reading it all
// at every mark and every poll made the tests that wait for it slow down as the run went on.
void CStatementLog::Mark() {
    WaitStatementsSentAhead();
    m_nStart = nSize();
}

// The client library reads nothing of a statement sent ahead until the driver takes or drops it,
// and the server writes a statement's lines to the log before it answers: each such statement is
// in the log once its connection has an answer waiting. Without this wait, a block sent ahead just
// before a mark reached the log after it under load, and was counted as sent after. The counts are
// those of the driver linked into the test (a driver library loaded apart keeps counts of its own).
void CStatementLog::WaitStatementsSentAhead() const {
    const uint64_t nPending = CPSQLPrefetch::s_nSent - CPSQLPrefetch::s_nTaken - CPSQLPrefetch::s_nDiscarded -
                              CPSQLPrefetch::s_nForgotten - CPSQLPrefetch::s_nKeptNow;
    if (nPending == 0) return;
    const std::string sPort = sEnv("PGPORT");
    for (int i = 0; i < 10000; i++) {
        if (static_cast<uint64_t>(_nAnsweredConnections(sPort)) >= nPending) return;
        usleep(1000);
    }
    ADD_FAILURE() << nPending << " statement(s) sent ahead got no answer from the server";
}

std::vector<std::string> CStatementLog::Statements(long nBackendPid) const {
    std::vector<std::string> aStatements;
    for (stStatement& st : Executions(nBackendPid)) aStatements.push_back(std::move(st.sText));
    return aStatements;
}

std::vector<CStatementLog::stStatement> CStatementLog::Executions(long nBackendPid) const {
    WaitStatementsSentAhead();
    std::vector<stStatement> aStatements;
    // The last statement logged by each backend: an error in running it repeats it on a
    // "STATEMENT:" line, while a statement the server could not even parse shows only there.
    std::map<long, std::string> mapLastLogged;
    const std::vector<stMessage> aMessages = _Messages();
    for (size_t i = 0; i < aMessages.size(); i++) {
        const stMessage& st = aMessages[i];
        if (nBackendPid != 0 && st.nPid != nBackendPid) continue;
        if (st.sKind == "LOG" && st.sText.rfind("statement: ", 0) == 0) {
            aStatements.push_back({st.sText.substr(11), ""});
            mapLastLogged[st.nPid] = aStatements.back().sText;
        } else if (st.sKind == "LOG" && st.sText.rfind("execute ", 0) == 0 &&
                   st.sText.find(": ") != std::string::npos) {
            // A prepared statement's run; its values follow on a detail line of the same backend.
            const size_t nColon = st.sText.find(": ");
            std::string sParameters;
            for (size_t k = i + 1; k < aMessages.size(); k++) {
                if (aMessages[k].nPid != st.nPid) continue;
                if (aMessages[k].sKind == "DETAIL" && aMessages[k].sText.rfind("parameters: ", 0) == 0)
                    sParameters = aMessages[k].sText.substr(12);
                break;
            }
            aStatements.push_back({s_sWithValues(st.sText.substr(nColon + 2), sParameters, m_bBackslashEscapes),
                                   st.sText.substr(8, nColon - 8)});
            mapLastLogged[st.nPid] = st.sText.substr(nColon + 2);
        } else if (st.sKind == "STATEMENT") {
            auto it = mapLastLogged.find(st.nPid);
            if (it == mapLastLogged.end() || it->second != st.sText) aStatements.push_back({st.sText, ""});
            mapLastLogged.erase(st.nPid);
        }
    }
    return aStatements;
}

std::string CStatementLog::s_sWithValues(const std::string& sText, const std::string& sParameters,
                                         bool bBackslashEscapes) {
    // "$1 = '7', $2 = 'it''s', $3 = NULL": each value as the server quoted it.
    std::map<int, std::string> mapValues;
    size_t i = 0;
    while (i < sParameters.size()) {
        if (sParameters[i] != '$') {
            i++;
            continue;
        }
        size_t j = i + 1;
        while (j < sParameters.size() && isdigit(static_cast<unsigned char>(sParameters[j]))) j++;
        const int nNumber = atoi(sParameters.substr(i + 1, j - i - 1).c_str());
        if (sParameters.compare(j, 3, " = ") != 0) break;
        j += 3;
        if (sParameters.compare(j, 4, "NULL") == 0) {
            mapValues[nNumber] = "NULL";
            i = j + 4;
            continue;
        }
        if (j >= sParameters.size() || sParameters[j] != '\'') break;
        std::string sValue;
        j++;
        while (j < sParameters.size()) {
            if (sParameters[j] == '\'') {
                if (j + 1 < sParameters.size() && sParameters[j + 1] == '\'') {
                    sValue.push_back('\'');
                    j += 2;
                    continue;
                }
                break;
            }
            sValue.push_back(sParameters[j++]);
        }
        // Quoted again as the driver quotes a text.
        std::string sQuoted = "'";
        for (char d : sValue) {
            sQuoted.push_back(d);
            if (d == '\'') sQuoted.push_back(d);
        }
        mapValues[nNumber] = sQuoted + "'";
        i = j + 1;
    }
    // The placeholders outside quoted texts and names, each with the cast a number gets.
    static const char* const s_apszNumberCasts[] = {"::pg_catalog.int4", "::pg_catalog.int8", "::pg_catalog.numeric"};
    std::string sOut;
    for (i = 0; i < sText.size();) {
        const char c = sText[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < sText.size() && !(sText[j] == c && (j + 1 >= sText.size() || sText[j + 1] != c)))
                j += sText[j] == c ? 2 : 1;
            sOut.append(sText, i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c != '$' || i + 1 >= sText.size() || !isdigit(static_cast<unsigned char>(sText[i + 1]))) {
            sOut.push_back(c);
            i++;
            continue;
        }
        size_t j = i + 1;
        while (j < sText.size() && isdigit(static_cast<unsigned char>(sText[j]))) j++;
        const auto it = mapValues.find(atoi(sText.substr(i + 1, j - i - 1).c_str()));
        const std::string sQuoted = it != mapValues.end() ? it->second : "NULL";
        bool bNumber = false;
        for (const char* pszCast : s_apszNumberCasts)
            if (sText.compare(j, strlen(pszCast), pszCast) == 0) {
                bNumber = true;
                j += strlen(pszCast);
            }
        if (bNumber && sQuoted.size() >= 2 && sQuoted[0] == '\'') {
            sOut.append(sQuoted, 1, sQuoted.size() - 2);
        } else if (bBackslashEscapes && sQuoted.find('\\') != std::string::npos) {
            sOut += 'E';
            for (char d : sQuoted) {
                sOut.push_back(d);
                if (d == '\\') sOut.push_back(d);
            }
        } else {
            sOut += sQuoted;
        }
        i = j;
    }
    return sOut;
}

std::vector<CStatementLog::stMessage> CStatementLog::_Messages() const {
    // Only the head of a line is matched: the regex engine recurses once per character, and a
    // statement of many thousand characters would overflow the stack.
    static const std::regex s_rxHead(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ \S+ \[(\d+)\] (\w+):  )");
    std::vector<stMessage> aMessages;
    if (nSize() < m_nStart) return aMessages;  // the log was replaced
    const std::string sText = sReadFromStart();
    size_t nPos = 0;
    while (nPos < sText.size()) {
        size_t nEnd = sText.find('\n', nPos);
        if (nEnd == std::string::npos) nEnd = sText.size();
        std::string sLine = sText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        std::smatch m;
        if (std::regex_search(sLine, m, s_rxHead, std::regex_constants::match_continuous))
            aMessages.push_back({std::stol(m[1].str()), m[2].str(), sLine.substr(m.length(0))});
        else if (!aMessages.empty()) {
            // The server starts each further line of a message with a tab.
            std::string& sMessage = aMessages.back().sText;
            sMessage.push_back('\n');
            sMessage.append(sLine, sLine.rfind('\t', 0) == 0 ? 1 : 0, std::string::npos);
        }
    }
    return aMessages;
}

size_t CStatementLog::nSize() const {
    struct stat st;
    return stat(m_sPath.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

std::string CStatementLog::sReadFromStart() const {
    std::ifstream is(m_sPath, std::ios::binary);
    if (!is) return std::string();
    is.seekg(0, std::ios::end);
    const std::streamoff nEnd = is.tellg();
    if (nEnd <= static_cast<std::streamoff>(m_nStart)) return std::string();
    std::string sText(static_cast<size_t>(nEnd) - m_nStart, '\0');
    is.seekg(static_cast<std::streamoff>(m_nStart));
    is.read(sText.data(), static_cast<std::streamsize>(sText.size()));
    sText.resize(static_cast<size_t>(is.gcount()));
    return sText;
}

}  // namespace pgsandbox
