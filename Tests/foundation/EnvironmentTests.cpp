/*
 * Checks the wiring that Environment::standard builds: a runner made from a number and an optional
 * StopFlag, the root that paths are put under, and whether the administrator prompt can be asked
 * for, judged by files under a FakeHome root.
 */
#include "foundation/Environment.h"

#include <gtest/gtest.h>

#include "base/StopFlag.h"
#include "foundation/AdminTask.h"
#include "fixtures/FakeHome.h"

namespace {

TEST(Environment, StandardWiringRunsProgramsWithTheCallersTimeOutAndFlag) {
    const Environment env = Environment::standard();
    EXPECT_EQ(env.under("/Library/Caches"), "/Library/Caches");
    // "a b" reaches echo as one argument, so it comes back with its space and a newline, with
    // empty error text, exit status 0 and a false last field.
    EXPECT_EQ(env.runner(15)->run("/bin/echo", {"a b"}), (ShellResult{"a b\n", "", 0, false}));
    auto stop = std::make_shared<StopFlag>();
    // The flag is stopped before the run, so the runner reports "stopped" as its error text.
    stop->stop();
    EXPECT_EQ(env.runner(15, stop)->run("/bin/echo", {"never"}).stderrText, "stopped");
}

// The program's own administrator can be asked for only where the system's
// prompt program is, as a file that can be run; a closure a caller wires in
// needs none.
TEST(Environment, TheStandardAdministratorCanBeAskedForOnlyWhereThePromptProgramIs) {
    struct Case {
        const char* name;
        const char* file;
        std::filesystem::perms perms;
        bool canAsk;
    };
    // Only the last case has pkexec with the owner's execute bit: sudo is another program, and
    // owner_read alone cannot be run.
    const Case cases[] = {
        {"no prompt program", nullptr, std::filesystem::perms::none, false},
        {"another program", "usr/bin/sudo", std::filesystem::perms::owner_all, false},
        {"a prompt program that cannot be run", "usr/bin/pkexec", std::filesystem::perms::owner_read, false},
        {"the prompt program", "usr/bin/pkexec", std::filesystem::perms::owner_all, true},
    };
    for (const Case& c : cases) {
        FakeHome root;
        root.folder("usr/bin");
        if (c.file) std::filesystem::permissions(root.text(c.file, "#!/bin/sh\n"), c.perms);
        Environment env = Environment::standard(root.root());
        EXPECT_EQ(env.root, root.root()) << c.name;
        EXPECT_EQ(AdminTask::canAsk(env.admin), c.canAsk) << c.name;
        // Any wired-in closure counts as a way to ask, and an empty function never does, whatever
        // the root holds.
        env.admin = [](const std::string&) { return true; };
        EXPECT_TRUE(AdminTask::canAsk(env.admin)) << c.name;
        env.admin = {};
        EXPECT_FALSE(AdminTask::canAsk(env.admin)) << c.name;
    }
}

}  // namespace
