// A PostgreSQL sandbox of one test's own (scripts/pg-sandbox.sh with a state file of its own), for
// the tests that stop or restart the server under the driver: never the run's shared server, which
// the tests running beside them use. Started at construction, stopped (immediately, its folder
// removed) at the latest when the object goes.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "tests/host/TempDir.h"

namespace pgtest {

class CPrivateSandbox {
public:
    CPrivateSandbox();
    ~CPrivateSandbox() { Stop(); }
    CPrivateSandbox(const CPrivateSandbox&) = delete;
    CPrivateSandbox& operator=(const CPrivateSandbox&) = delete;

    bool bStarted() const { return m_bStarted; }
    // What the start printed (its reason when it failed).
    const std::string& sOutput() const { return m_sOutput; }
    // A setting of the sandbox as "pg-sandbox.sh env" prints it (PGHOST, PGPORT, PGUSER, PGDATABASE,
    // KX_PG_STATEMENT_LOG, ...); "" when unknown.
    std::string sEnv(const std::string& sName) const;
    // The libpq connection text of the sandbox's database.
    std::string sConnInfo() const;
    // pg_ctl stop -m immediate, and the folder removed; once.
    void Stop();
    // The server stopped at once (-m immediate: every session ends without a word, as in a crash)
    // and started again on the same port with the same data; true when it accepts connections again.
    bool bRestart();

private:
    CTempDir m_clState;
    std::string m_sCommand;
    std::string m_sOutput;
    std::map<std::string, std::string> m_mapEnv;
    bool m_bStarted = false;
    std::atomic<bool> m_bStopped{false};
};

}  // namespace pgtest
