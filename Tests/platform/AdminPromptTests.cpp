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

// The prompt program ends with 127 both when the administrator was refused
// and when it could ask nobody; what it said tells these apart, so that a
// prompt that never showed is not taken for one dismissed.
TEST(AdminPrompt, APromptThatCouldNotBeShownIsToldApartFromOneRefused) {
    using Kind = AdminAnswer::Kind;
    FakeHome root;
    std::filesystem::permissions(root.text("usr/bin/pkexec", ""), std::filesystem::perms::owner_all);
    struct Case {
        int status;
        const char* said;
        Kind answer;
    } const cases[] = {
        {0, "", Kind::done},
        {126, "Error executing command as another user: Request dismissed\n", Kind::notDone},
        {127, "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n",
         Kind::notDone},
        {127, "Error getting authority: Error initializing authority: Could not connect: No such file or directory\n",
         Kind::notShown},
        {127, "Error executing command as another user: No authentication agent found.\n", Kind::notShown},
        // The line's own failure, whatever it printed.
        {1, "Error getting authority\n", Kind::notDone},
    };
    for (const Case& c : cases) {
        ScriptedRunner runner;
        runner.fallback = ShellResult{"", c.said, c.status, false};
        EXPECT_EQ(AdminPrompt::run(runner, root.root(), "exit 0", "Needs an administrator.").kind, c.answer) << c.said;
    }
}

// Without a prompt program nothing runs and nothing claims success.
TEST(AdminPrompt, NoPromptProgramIsAFailureWithoutRunning) {
    FakeHome root;
    root.text("usr/bin/not-pkexec", "");
    ScriptedRunner runner;
    runner.fallback = ShellResult{"", "", 0, false};
    EXPECT_FALSE(AdminPrompt::available(root.root()));
    EXPECT_EQ(AdminPrompt::run(runner, root.root(), "exit 0", "Needs an administrator."), AdminAnswer::Kind::notShown);
    EXPECT_TRUE(runner.calls().empty());

    // A file there that cannot be run is no prompt program either.
    root.text("usr/bin/pkexec", "");
    std::filesystem::permissions(root / "usr/bin/pkexec", std::filesystem::perms::owner_read);
    EXPECT_FALSE(AdminPrompt::available(root.root()));
    EXPECT_FALSE(AdminPrompt::run(runner, root.root(), "exit 0", "Needs an administrator."));
    EXPECT_TRUE(runner.calls().empty());
}

}  // namespace
