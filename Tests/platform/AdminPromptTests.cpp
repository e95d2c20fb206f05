#include "platform/AdminPrompt.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "base/Shell.h"
#include "fixtures/FakeHome.h"

namespace {

TEST(AdminPrompt, OverrideGetsTheLineAndPromptAndDecides) {
    std::vector<std::pair<std::string, std::string>> seen;
    for (const bool answer : {true, false}) {
        AdminPrompt::setOverride([&](const std::string& line, const std::string& prompt) {
            seen.emplace_back(line, prompt);
            return answer;
        });
        EXPECT_EQ(AdminPrompt::run("/bin/rm -rf '/Library/Caches/x'", "Needs an administrator."), answer);
    }
    AdminPrompt::setOverride(std::nullopt);
    const std::pair<std::string, std::string> expected{"/bin/rm -rf '/Library/Caches/x'", "Needs an administrator."};
    EXPECT_EQ(seen, (std::vector{expected, expected}));
}

// Without a way to become administrator nothing runs and nothing claims
// success; with one, a failing line still reports failure.
TEST(AdminPrompt, SystemPromptNeverFakesSuccess) {
    AdminPrompt::setOverride(std::nullopt);
    EXPECT_FALSE(AdminPrompt::run("exit 3", "Needs an administrator."));
    if (std::filesystem::exists("/usr/bin/pkexec")) GTEST_SKIP() << "a polkit prompt is installed";
    FakeHome home;
    EXPECT_FALSE(AdminPrompt::run("touch " + shellQuote(home.path("ran")), "Needs an administrator."));
    EXPECT_FALSE(std::filesystem::exists(home / "ran"));
}

}  // namespace
