#include "base/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ParallelFor.h"
#include "support/FreshRun.h"

namespace {

std::size_t threadsInProcess() {
    std::size_t count = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

TEST(ThreadPool, NestedLoopsFinishAndVisitEveryIndexOnce) {
    constexpr std::size_t n = 12;
    std::vector<std::atomic<int>> visits(n * n * n);
    ParallelFor::run(n, [&](std::size_t a, std::size_t) {
        ParallelFor::run(n, [&](std::size_t b, std::size_t) {
            ParallelFor::run(n, [&](std::size_t c, std::size_t) { ++visits[(a * n + b) * n + c]; });
        });
    });
    EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& v) { return v == 1; }));
}

TEST(ThreadPool, WorkersAreToldApart) {
    constexpr std::size_t n = 200;
    const std::size_t workers = ParallelFor::workers(n);
    std::vector<std::atomic<int>> inUse(workers);
    std::atomic<bool> clash{false};
    ParallelFor::run(n, [&](std::size_t, std::size_t worker) {
        ASSERT_LT(worker, workers);
        if (++inUse[worker] != 1) clash = true;
        std::this_thread::yield();
        --inUse[worker];
    });
    EXPECT_FALSE(clash);
}

TEST(ThreadPool, ScansSideBySideShareTheWorkers) {
    // Warm the pool so that what it keeps counts as the baseline.
    ParallelFor::run(64, [](std::size_t, std::size_t) {});
    const std::size_t before = threadsInProcess();
    constexpr std::size_t scans = 4;
    std::atomic<std::size_t> most{0};
    std::vector<std::thread> running;
    for (std::size_t s = 0; s < scans; ++s) {
        running.emplace_back([&] {
            ParallelFor::run(32, [&](std::size_t, std::size_t) {
                ParallelFor::run(16, [&](std::size_t, std::size_t) {
                    const std::size_t now = threadsInProcess();
                    for (std::size_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                    }
                }, 16, 16);
            }, 16, 16);
        });
    }
    for (auto& t : running) t.join();
    EXPECT_LE(most.load(), before + scans + ThreadPool::capacity());
}

TEST(ThreadPool, ALoopGetsItsHelpersWhenSomeWorkersWaitIdle) {
    // In a run of its own, so that the pool starts empty here.
    auto answer = inFreshRun("", [](const std::string&) -> std::string {
        // A few workers made and idle again (the pause only gives them the
        // time to go back to waiting; nothing below depends on it).
        std::vector<std::promise<void>> ran(3);
        for (auto& r : ran) ThreadPool::post([&r] { r.set_value(); });
        for (auto& r : ran) r.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Every index waits until all of them have begun: the loop ends only
        // when each helper it asked for has started.
        const std::size_t count = std::min<std::size_t>(8, ThreadPool::capacity());
        std::mutex lock;
        std::condition_variable arrived;
        std::size_t begun = 0;
        bool stuck = false;
        ParallelFor::run(count, [&](std::size_t, std::size_t) {
            std::unique_lock guard(lock);
            ++begun;
            arrived.notify_all();
            // Only a guard against hanging the test when helpers never come.
            if (!arrived.wait_for(guard, std::chrono::seconds(60), [&] { return begun == count; })) stuck = true;
        }, count, count);
        return stuck ? "stuck" : "all began";
    });
    EXPECT_EQ(answer, "all began");
}

TEST(ThreadPool, LoopsNeverHoldBackAPostedTask) {
    // Every index waits for a task posted from the first: a loop that took
    // all the workers would wait for ever.
    std::promise<void> ran;
    std::shared_future<void> done = ran.get_future().share();
    ParallelFor::run(64, [&](std::size_t index, std::size_t) {
        if (index == 0) {
            ASSERT_TRUE(ThreadPool::post([&] { ran.set_value(); }));
        }
        done.wait();
    }, 64, 64);
}

}  // namespace
