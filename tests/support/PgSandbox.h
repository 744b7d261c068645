// The test server as the tests require it (its settings: support/PgSandboxEnv.h).
//
// A test that needs the server starts with KX_REQUIRE_PG_SERVER(): without a reachable server it
// fails when the environment variable CI is set and is skipped, with the reason, on a developer's
// machine. To run such tests by hand: eval "$(bash scripts/pg-sandbox.sh start)", run them, then
// bash scripts/pg-sandbox.sh stop.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/PgSandboxEnv.h"

namespace pgsandbox {

// Without a reachable server: a failure under CI, otherwise the running test is marked skipped
// with the reason and goes on (what it checks without the server still counts). True when the
// server is there.
bool bServerOrSkip();

}  // namespace pgsandbox

// First statement of a test that needs the server (see above).
#define KX_REQUIRE_PG_SERVER()                                \
    do {                                                      \
        std::string sKxPgReason;                              \
        if (!pgsandbox::bServerAvailable(&sKxPgReason)) {     \
            if (pgsandbox::bUnderCI()) FAIL() << sKxPgReason; \
            GTEST_SKIP() << sKxPgReason;                      \
        }                                                     \
    } while (0)
