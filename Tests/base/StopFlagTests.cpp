/*
 * Exercises a stop flag that keeps registered terminators. stop() raises the flag for good and
 * runs each terminator still registered. add() hands back a key for remove() and reports whether
 * the flag was already raised. All of these may be called from many threads at once.
 */
#include "base/StopFlag.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(StopFlag, StaysRaisedOnceStopped) {
    StopFlag flag;
    EXPECT_FALSE(flag.stopped());
    flag.stop();
    EXPECT_TRUE(flag.stopped());
    flag.stop();
    EXPECT_TRUE(flag.stopped());
}

TEST(StopFlag, StopTerminatesEachRegisteredProgramOutsideTheLock) {
    auto flag = std::make_shared<StopFlag>();
    int first = 0, second = 0, removed = 0;
    bool sawRaised = false;
    // A terminator that reads the flag would deadlock if stop() still held it.
    flag->add([&] {
        ++first;
        sawRaised = flag->stopped();
    });
    flag->add([&] { ++second; });
    // The third terminator is removed by its key before stop(), so only the first two run, each
    // exactly once.
    const auto gone = flag->add([&] { ++removed; });
    flag->remove(gone.key);

    flag->stop();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(sawRaised);
}

TEST(StopFlag, RegistrationAfterStopSaysSoAndKeysAreFresh) {
    StopFlag flag;
    const auto before = flag.add([] {});
    EXPECT_FALSE(before.alreadyStopped);
    flag.stop();
    int called = 0;
    const auto after = flag.add([&] { ++called; });
    EXPECT_TRUE(after.alreadyStopped);
    // Keys handed out before and after the stop differ.
    EXPECT_NE(before.key, after.key);
    // The caller terminates a late program itself; stop() already ran.
    EXPECT_EQ(called, 0);
}

TEST(StopFlag, StopFromManyThreadsWhileProgramsComeAndGo) {
    StopFlag flag;
    std::atomic<int> terminated{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto r = flag.add([&] { ++terminated; });
                flag.remove(r.key);
            }
        });
    // Four threads add and remove terminators while four more call stop() at the same time. The
    // test only requires that every thread finishes and that the flag ends raised.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { flag.stop(); });
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(flag.stopped());
}

}  // namespace
