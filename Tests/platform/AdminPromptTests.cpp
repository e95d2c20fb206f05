#include "platform/AdminPrompt.h"

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "support/ScriptedRunner.h"

namespace {

using Call = ScriptedRunner::Call;

// The prompt program gets the whole line as one argument of /bin/sh -c, so
// the line's own quoting reaches the shell unchanged.
TEST(AdminPrompt, RunsTheLineThroughThePromptProgramAsOneArgument) {
    FakeHome root;
    const auto pkexec = root.text("usr/bin/pkexec", "");
    std::filesystem::permissions(pkexec, std::filesystem::perms::owner_all);
    const std::string line = "/bin/rm -rf '/Library/Caches/it'\\''s'; /bin/mv -f 'a b' c";
    EXPECT_TRUE(AdminPrompt::available(root.root()));
    for (const int status : {0, 126}) {
        ScriptedRunner runner;
        runner.fallback = ShellResult{"", "", status, false};
        EXPECT_EQ(AdminPrompt::run(runner, root.root(), line, "Needs an administrator."), status == 0);
        EXPECT_EQ(runner.calls(), (std::vector<Call>{{pkexec.string(), {"/bin/sh", "-c", line}}}));
    }
}

// Without a prompt program nothing runs and nothing claims success.
TEST(AdminPrompt, NoPromptProgramIsAFailureWithoutRunning) {
    FakeHome root;
    root.text("usr/bin/not-pkexec", "");
    ScriptedRunner runner;
    runner.fallback = ShellResult{"", "", 0, false};
    EXPECT_FALSE(AdminPrompt::available(root.root()));
    EXPECT_FALSE(AdminPrompt::run(runner, root.root(), "exit 0", "Needs an administrator."));
    EXPECT_TRUE(runner.calls().empty());

    // A file there that cannot be run is no prompt program either.
    root.text("usr/bin/pkexec", "");
    std::filesystem::permissions(root / "usr/bin/pkexec", std::filesystem::perms::owner_read);
    EXPECT_FALSE(AdminPrompt::available(root.root()));
    EXPECT_FALSE(AdminPrompt::run(runner, root.root(), "exit 0", "Needs an administrator."));
    EXPECT_TRUE(runner.calls().empty());
}

}  // namespace
