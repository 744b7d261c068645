// A GoogleTest program whose tests pass, fail, skip and die on purpose: what tests/run-gtest.sh
// reports of each (tests/tools/run_gtest_statuses.sh). Not a test of the library.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Fixture, Passes) {
    EXPECT_EQ(2, 1 + 1);
}

TEST(Fixture, Fails) {
    EXPECT_EQ(3, 1 + 1) << "failed on purpose";
}

TEST(Fixture, Skips) {
    GTEST_SKIP() << "skipped on purpose";
}

TEST(Fixture, Dies) {
    std::abort();
}
