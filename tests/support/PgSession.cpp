/*
 * Wraps the client session so that a refused query fails the running test, and opens a test's
 * optional session only when the server is reachable.
 */
#include "tests/support/PgSession.h"

#include <gtest/gtest.h>

namespace pgtest {

Rows CPgSession::Query(const std::string& sSQL, bool bMayFail) {
    Rows aRows;
    if (!bQuery(sSQL, &aRows) && !bMayFail) ADD_FAILURE() << sSQL << ": " << sError();
    return aRows;
}

std::string CPgSession::sValue(const std::string& sSQL) {
    Rows a = Query(sSQL);
    return !a.empty() && !a[0].empty() && a[0][0].has_value() ? *a[0][0] : std::string();
}

std::unique_ptr<CPgSession> pclOptionalSession(const std::string& sSetup) {
    if (!pgsandbox::bServerOrSkip()) return nullptr;
    auto pcl = std::make_unique<CPgSession>();
    // The setup text runs only when given, and only after the open succeeded.
    if (!pcl->bOpen() || (!sSetup.empty() && !pcl->bExec(sSetup))) {
        ADD_FAILURE() << pcl->sError();
        return nullptr;
    }
    return pcl;
}

}  // namespace pgtest
