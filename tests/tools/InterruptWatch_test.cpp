// kxhost's watch of SIGINT and SIGTERM: its thread outlives main's objects, so a signal that comes
// while the program winds down (the script done, the watch gone) must find nothing freed. This
// program holds one test: the watch's thread stays for the process, and a second signal ends it.
#include "tools/kxhost/InterruptWatch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

TEST(InterruptWatchTest, ASignalAfterTheWatchIsGoneFindsItsStateWhole) {
    std::promise<void> clRan;
    {
        auto pclWatch = std::make_unique<CInterruptWatch>();
        std::string sError;
        ASSERT_TRUE(pclWatch->bStart(&sError)) << sError;
        pclWatch->SetOnSignal([&clRan] {
            clRan.set_value();
            return std::string();
        });
    }
    // The watch's state was written (the signal noted) before what the signal does runs: had it gone
    // with the object, the sanitizer would have ended the program before the promise is kept.
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    EXPECT_EQ(clRan.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

}  // namespace
