#include "tests/support/PgSandbox.h"

namespace pgsandbox {

namespace {
// GTEST_SKIP returns from the function it is written in: a function of its own leaves the caller
// running.
void _MarkSkipped(const std::string& sReason) {
    GTEST_SKIP() << sReason;
}
}  // namespace

bool bServerOrSkip() {
    std::string sReason;
    if (bServerAvailable(&sReason)) return true;
    if (bUnderCI())
        ADD_FAILURE() << sReason;
    else
        _MarkSkipped(sReason);
    return false;
}

}  // namespace pgsandbox
