#include "base/ProcessLaunch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// What a start watches of the one window: its time on a processor grows
// while it works, and a process that has ended has none.
TEST(ProcessLaunch, AProcesssTimeOnAProcessorGrowsWhileItWorksAndAnEndedProcessHasNone) {
    const std::optional<std::uint64_t> before = ProcessLaunch::processorTime(::getpid());
    ASSERT_TRUE(before);
    std::optional<std::uint64_t> after = before;
    volatile std::uint64_t sum = 0;
    // Works until the system has counted some of it.
    while (after == before) {
        for (int i = 0; i < 100000; ++i) sum = sum + std::uint64_t(i);
        after = ProcessLaunch::processorTime(::getpid());
    }
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *before);

    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(ProcessLaunch::processorTime(child), std::nullopt);
}

}  // namespace
