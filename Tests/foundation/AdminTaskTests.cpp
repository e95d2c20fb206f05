#include "foundation/AdminTask.h"

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "foundation/Localization.h"
#include "platform/AdminPrompt.h"
#include "platform/SystemPaths.h"
#include "support/FakeHome.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;

namespace {

// Restores the process-wide settings the tests change.
struct Restore {
    ~Restore() {
        SystemPaths::setRoot(std::nullopt);
        AdminPrompt::setOverride(std::nullopt);
        Lang::setForced(std::nullopt);
    }
};

TEST(AdminTask, AppleScriptEscapesBackslashesBeforeQuotes) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(a\b)", R"(a\\b)"},
        {R"(\")", R"(\\\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdminTask::appleScriptEscaped(c.text), c.escaped) << c.text;
    EXPECT_EQ(AdminTask::appleScript(R"(/bin/rm -rf '/Library/Caches/a "b"')", "Give me rights."),
              R"(do shell script "/bin/rm -rf '/Library/Caches/a \"b\"'" with prompt "Give me rights." with administrator privileges)");
}

TEST(AdminTask, RemoveQuotesQualifyingPathsAndUsesTheStandardPrompt) {
    Restore restore;
    std::vector<std::pair<std::string, std::string>> calls;
    AdminPrompt::setOverride([&](const std::string& line, const std::string& prompt) {
        calls.emplace_back(line, prompt);
        return true;
    });
    Lang::setForced("en");
    EXPECT_TRUE(AdminTask::remove({"/Library/Caches/it's", "/etc/passwd", "/Library/Logs/../../etc", "/Library/Logs/x y"}));
    Lang::setForced("ko");
    EXPECT_TRUE(AdminTask::remove({"/private/var/log/a.log"}));
    EXPECT_FALSE(AdminTask::remove({"/Library/Preferences/a.plist", "/Library/Caches"}));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, R"(/bin/rm -rf '/Library/Caches/it'\''s' '/Library/Logs/x y')");
    EXPECT_EQ(calls[0].second, "Kelvra Vima needs an administrator to finish this task.");
    EXPECT_EQ(calls[1].first, "/bin/rm -rf '/private/var/log/a.log'");
    EXPECT_EQ(calls[1].second, "이 작업을 마치려면 관리자 권한이 필요합니다.");
}

// `path` is `prefix` followed by four upper-case hexadecimal digits.
bool namedInTrash(const std::string& path, const std::string& prefix) {
    if (path.size() != prefix.size() + 4 || !path.starts_with(prefix)) return false;
    return path.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos;
}

class AdminTrashTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    Restore restore;
    void SetUp() override {
        fixture.folder("Users/me/.Trash");
        SystemPaths::setRoot(fixture.root());
    }
};

TEST_F(AdminTrashTest, MovesIntoTheHomeTrashUnderANameWithFourHexDigits) {
    const auto plist = fixture.text("Library/Preferences/com.foo.plist", "p");
    const auto daemon = fixture.text("Library/LaunchDaemons/it's.plist", "d");
    RecordingAdmin admin;
    admin.execute = true;
    auto moved = AdminTask::trash({plist.string(), daemon.string(), "/etc/hosts"}, home, admin.closure());

    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 2u);
    const std::string plistDestination = moved->at(plist.string());
    const std::string daemonDestination = moved->at(daemon.string());
    const std::string trash = (home / ".Trash").string() + "/";
    // Each directly in the Trash, under its name and a fresh suffix.
    EXPECT_TRUE(namedInTrash(plistDestination, trash + "com.foo.plist ")) << plistDestination;
    EXPECT_TRUE(namedInTrash(daemonDestination, trash + "it's.plist ")) << daemonDestination;
    EXPECT_EQ(FileIO::read(plistDestination), "p");
    EXPECT_EQ(FileIO::read(daemonDestination), "d");
    EXPECT_FALSE(fs::exists(plist));
    ASSERT_EQ(admin.lines.size(), 1u);
    const auto movedTo = [](const fs::path& source, const std::string& destination) {
        return "/bin/mv -n " + shellQuote(source) + " " + shellQuote("./" + fs::path(destination).filename().string());
    };
    EXPECT_NE(admin.lines[0].find(movedTo(plist, plistDestination) + " && "), std::string::npos);
    EXPECT_NE(admin.lines[0].find(movedTo(daemon, daemonDestination) + " && "), std::string::npos);
}

TEST_F(AdminTrashTest, ReportsOnlyTheMovesThatArrived) {
    const auto first = fixture.text("Library/Preferences/a.plist", "a");
    const auto last = fixture.text("Library/LaunchAgents/b.plist", "b");
    const std::string gone = (fixture / "Library/Preferences/gone.plist").string();

    // The failing last move ends the line with an error although the first arrived.
    RecordingAdmin failingLast;
    failingLast.execute = true;
    auto moved = AdminTask::trash({first.string(), gone}, home, failingLast.closure());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), 1u);
    EXPECT_TRUE(moved->contains(first.string()));

    // A failing earlier move is hidden by the last one's success.
    RecordingAdmin failingFirst;
    failingFirst.execute = true;
    moved = AdminTask::trash({gone, last.string()}, home, failingFirst.closure());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), 1u);
    EXPECT_TRUE(moved->contains(last.string()));
    EXPECT_EQ(FileIO::read(moved->at(last.string())), "b");
}

TEST_F(AdminTrashTest, APathGivenTwiceMovesOnce) {
    const std::string plist = fixture.text("Library/Preferences/a.plist", "a").string();
    RecordingAdmin admin;
    admin.execute = true;
    const auto moved = AdminTask::trash({plist, plist}, home, admin.closure());
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 1u);
    EXPECT_EQ(FileIO::read(moved->at(plist)), "a");
    ASSERT_EQ(admin.lines.size(), 1u);
    EXPECT_EQ(admin.lines[0].find("/bin/mv "), admin.lines[0].rfind("/bin/mv "));
}

TEST_F(AdminTrashTest, GivesNothingWhenNothingMovedOrNothingQualified) {
    const auto plist = fixture.text("Library/Preferences/a.plist", "a");
    RecordingAdmin cancelled;
    cancelled.result = false;
    EXPECT_EQ(AdminTask::trash({plist.string()}, home, cancelled.closure()), std::nullopt);
    EXPECT_EQ(cancelled.lines.size(), 1u);
    EXPECT_TRUE(fs::exists(plist));

    RecordingAdmin untouched;
    const std::string deep = (fixture / "Library/Preferences/sub/../a.plist").string();
    EXPECT_EQ(AdminTask::trash({"/etc/hosts", (home / "file").string(), deep}, home, untouched.closure()),
              std::nullopt);
    EXPECT_TRUE(untouched.lines.empty());
}

}  // namespace
