/*
 * Tests Analytics, a set of named counters that count() raises only while enabled and drain()
 * returns and empties. The last test counts from eight threads while another thread drains, then
 * checks that the drained totals add up.
 */
#include "foundation/Analytics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Counts = std::map<std::string, std::int64_t>;

TEST(Analytics, CountsOnlyWhileOn) {
    Analytics analytics;
    analytics.count("hang");
    // Counting while off records nothing.
    EXPECT_EQ(analytics.drain(), Counts{});

    analytics.setEnabled(true);
    for (int i = 0; i < 3; ++i) analytics.count("smartvima.scan");
    analytics.count("open.cleanup");
    // Switching off keeps what was already counted until the next drain.
    analytics.setEnabled(false);
    analytics.count("smartvima.scan");
    EXPECT_EQ(analytics.drain(), (Counts{{"smartvima.scan", 3}, {"open.cleanup", 1}}));
    EXPECT_EQ(analytics.drain(), Counts{});
}

TEST(Analytics, SharedInstanceStartsOffAndEmpty) {
    Analytics& shared = Analytics::shared();
    EXPECT_EQ(&shared, &Analytics::shared());
    EXPECT_FALSE(shared.enabled());
    EXPECT_EQ(shared.drain(), Counts{});
}

TEST(Analytics, NoCountIsLostBetweenThreadsAndDrains) {
    constexpr int kThreads = 8;
    constexpr int kCounts = 2000;
    Analytics analytics;
    analytics.setEnabled(true);

    std::atomic<bool> counting{true};
    std::int64_t drained = 0;
    std::thread drainer([&] {
        while (counting.load())
            for (const auto& [name, n] : analytics.drain()) drained += n;
    });
    std::vector<std::thread> counters;
    for (int t = 0; t < kThreads; ++t)
        counters.emplace_back([&, t] {
            for (int i = 0; i < kCounts; ++i) analytics.count(t % 2 ? "hang" : "crash.unknown");
        });
    for (auto& thread : counters) thread.join();
    counting.store(false);
    drainer.join();
    // A final drain after every thread has joined collects counts made after the drainer's last
    // pass; 8 threads times 2000 gives 16000.
    for (const auto& [name, n] : analytics.drain()) drained += n;

    EXPECT_EQ(drained, kThreads * kCounts);
}

}  // namespace
