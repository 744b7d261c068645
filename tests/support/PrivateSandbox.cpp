/*
 * Starts a private sandbox through its script at construction, keeping the script's export lines
 * as settings, then stops or restarts it through the same command; the stop happens once, and a
 * restart is refused after it.
 */
#include "tests/support/PrivateSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace pgtest {

CPrivateSandbox::CPrivateSandbox() : m_clState("kxpgprivate") {
    if (!m_clState.bMade()) return;
    m_sCommand = "KX_PG_SANDBOX_STATE=" + m_clState.sPath() + "/state bash " KX_SOURCE_DIR "/scripts/pg-sandbox.sh";
    FILE* pf = popen((m_sCommand + " start 2>&1").c_str(), "r");
    if (pf == nullptr) return;
    char szLine[1024];
    while (fgets(szLine, sizeof(szLine), pf) != nullptr) {
        m_sOutput += szLine;
        std::string s = szLine;
        // Only lines starting with "export " give settings: the name lies between that prefix and
        // the first '=', the value follows it without its line ending.
        if (s.rfind("export ", 0) != 0) continue;
        size_t nEqual = s.find('=');
        std::string sValue = s.substr(nEqual + 1);
        while (!sValue.empty() && (sValue.back() == '\n' || sValue.back() == '\r')) sValue.pop_back();
        m_mapEnv[s.substr(7, nEqual - 7)] = sValue;
    }
    // Started only when the script exited with zero and printed a port.
    m_bStarted = pclose(pf) == 0 && !sEnv("PGPORT").empty();
}

std::string CPrivateSandbox::sEnv(const std::string& sName) const {
    auto it = m_mapEnv.find(sName);
    return it != m_mapEnv.end() ? it->second : std::string();
}

std::string CPrivateSandbox::sConnInfo() const {
    return "host=" + sEnv("PGHOST") + " port=" + sEnv("PGPORT") + " user=" + sEnv("PGUSER") +
           " dbname=" + sEnv("PGDATABASE");
}

void CPrivateSandbox::Stop() {
    // The exchange makes any later call, such as the destructor's after an explicit Stop, do
    // nothing.
    if (!m_bStarted || m_bStopped.exchange(true)) return;
    if (system((m_sCommand + " stop >/dev/null 2>&1").c_str()) != 0)
        ADD_FAILURE() << "the private sandbox did not stop";
}

bool CPrivateSandbox::bRestart() {
    if (!m_bStarted || m_bStopped) return false;
    return system((m_sCommand + " restart >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace pgtest
