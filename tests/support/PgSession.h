// The tests' session on the test server: the client library's session (support/PgClient.h) with
// the calls that fail the running test when the server refuses their text.
#pragma once

#include <memory>
#include <string>

#include "support/PgClient.h"
#include "tests/support/PgSandbox.h"

namespace pgtest {

class CPgSession : public CPgClient {
public:
    using CPgClient::CPgClient;

    // Runs the text and gives back its rows; a refusal fails the running test (unless bMayFail).
    Rows Query(const std::string& sSQL, bool bMayFail = false);
    void Run(const std::string& sSQL) { Query(sSQL); }
    // The first field of the first row ("" without one, or for NULL).
    std::string sValue(const std::string& sSQL);
};

// The session of a test that checks texts of its own and runs them on the server as well: null
// without a server, the test being then marked skipped with the reason (failed under CI, where the
// server must be there) while it goes on with what it checks alone. The setup text runs first.
std::unique_ptr<CPgSession> pclOptionalSession(const std::string& sSetup = "");

}  // namespace pgtest

// The session of a test that needs the server (see KX_REQUIRE_PG_SERVER).
#define KX_PG_SESSION(name)  \
    KX_REQUIRE_PG_SERVER();  \
    pgtest::CPgSession name; \
    ASSERT_TRUE(name.bOpen()) << name.sError()
