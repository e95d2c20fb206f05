#include "foundation/Environment.h"

#include <gtest/gtest.h>

#include "base/StopFlag.h"

namespace {

TEST(Environment, StandardWiringRunsProgramsWithTheCallersTimeOutAndFlag) {
    const Environment env = Environment::standard();
    EXPECT_EQ(env.under("/Library/Caches"), "/Library/Caches");
    EXPECT_EQ(env.runner(15)->run("/bin/echo", {"a b"}), (ShellResult{"a b\n", "", 0, false}));
    auto stop = std::make_shared<StopFlag>();
    stop->stop();
    EXPECT_EQ(env.runner(15, stop)->run("/bin/echo", {"never"}).stderrText, "stopped");
}

}  // namespace
