// A session on the test run's PostgreSQL server through the client library alone (Libpq.h), the
// tests' and benchmarks' own oracle: expected rows and values come from here, never from the
// driver. It runs texts, gives back their rows or their first column, and checks texts of the
// driver's under EXPLAIN (the server parses and plans them without running them, so a text it
// cannot read shows up as its error). Tables made with CREATE TEMP TABLE are the session's own, so
// programs running side by side do not meet. The tests' session (tests/support/PgSession.h) adds
// the calls that fail the running test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/Libpq.h"
#include "support/PgSandboxEnv.h"
#include "support/PgText.h"

namespace pgtest {

// A row as the server wrote its fields, nullopt for NULL.
typedef std::vector<std::optional<std::string>> Row;
typedef std::vector<Row> Rows;

class CPgClient {
public:
    // Connects to the sandbox's database or the one named; bOpen() tells whether it worked.
    explicit CPgClient(const std::string& sDataBase = "");
    // Connects with a libpq connection text of the caller's (another server than the sandbox).
    enum eCONNINFO { CONNINFO };
    CPgClient(eCONNINFO, const std::string& sConnInfo);
    ~CPgClient();
    CPgClient(const CPgClient&) = delete;
    CPgClient& operator=(const CPgClient&) = delete;

    bool bOpen() const { return m_pConn != nullptr; }
    // The message (and SQLSTATE) of the last failure.
    const std::string& sError() const { return m_sError; }
    const std::string& sState() const { return m_sState; }

    // Runs the text; false with the server's message when it refuses it.
    bool bExec(const std::string& sSQL) { return bQuery(sSQL, nullptr); }
    // Runs the text and gives back its rows (none for a command).
    bool bQuery(const std::string& sSQL, Rows* paRows);
    // The first column of the text's rows.
    bool bColumn(const std::string& sSQL, std::vector<std::optional<std::string>>* pvValues);
    // "" when the server accepts the text under EXPLAIN, else its SQLSTATE and message.
    std::string sExplain(const std::wstring& sSQL);

    // The server process of the session (to read its statements from the log).
    long nBackendPid() const;

    // For measures against the client library alone.
    PGconn* pConn() const { return m_pConn; }
    const CLibpq& Libpq() const { return *m_pclLibpq; }

private:
    void _Connect(const std::string& sConnInfo);

    const CLibpq* m_pclLibpq = nullptr;
    PGconn* m_pConn = nullptr;
    std::string m_sError;
    std::string m_sState;
};

}  // namespace pgtest
