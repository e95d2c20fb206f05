#include "foundation/SafetyGuard.h"

#include <gtest/gtest.h>

#include "platform/SystemPaths.h"
#include "support/FakeHome.h"

namespace fs = std::filesystem;

namespace {

// Restores the process-wide settings the tests change.
struct Restore {
    ~Restore() {
        SystemPaths::setRoot(std::nullopt);
        SystemPaths::setDarwinUserCacheDirOverride(std::nullopt);
    }
};

class SafetyGuardTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    Restore restore;

    void SetUp() override {
        fixture.folder("Users/me/Documents/keep");
        fixture.folder("Users/me/.ssh");
        fixture.text("Users/me/.zshrc", "x");
        fixture.text("Users/me/notes.txt", "x");
        fixture.folder("Users/me/Library/Caches/com.app");
        fixture.folder("Users/me/.Trash");
    }
};

TEST_F(SafetyGuardTest, RefusesWhatMustNotBeTouched) {
    SystemPaths::setDarwinUserCacheDirOverride(fixture / "var/folders/xy/C");
    fixture.folder("var/folders/xy/C/com.app");
    fixture.link("Users/me/Documents/escape", "/etc");
    fixture.link("Users/me/Documents/inward", home / "Library/Caches/com.app");
    fixture.link("Users/me/Documents/to-darwin", fixture / "var/folders/xy/C/com.app");
    const SafetyGuard guard(home, {"/Applications"});

    struct Case {
        std::string path;
        std::optional<std::string> reason;
    };
    const auto in = [&](const char* rel) { return (home / rel).string(); };
    const Case cases[] = {
        {home.string(), "protected"},
        {home.string() + "/", "protected"},
        {"/", "protected"},
        {in("Documents"), "top-level folder"},
        {in("Library"), "top-level folder"},
        {in(".ssh"), "top-level folder"},
        {in(".zshrc"), "top-level folder"},
        {in("ghost.txt"), "top-level folder"},
        {in("notes.txt"), std::nullopt},
        {in("Library/Caches"), "top-level folder"},
        {in("Library/Caches/com.app"), std::nullopt},
        {in("Library/Caches/com.app/../../Caches"), "top-level folder"},
        {in("Documents/keep"), std::nullopt},
        {in("Documents/keep/../../Documents"), "top-level folder"},
        {in(".Trash"), "top-level folder"},
        {in(".Trash/old.txt"), "already in Trash"},
        {in("Library/Keychains/login.keychain-db"), "protected"},
        {in("Library/Messages/chat.db"), "protected"},
        {in("Library/Mobile Documents/com~apple~CloudDocs/a.txt"), "protected"},
        {in("Documents/escape"), "outside your home folder"},
        {in("Documents/inward"), std::nullopt},
        {in("Documents/to-darwin"), std::nullopt},
        {(fixture / "var/folders/xy/C/com.app/deep/file").string(), std::nullopt},
        {"/Library/Caches/com.foo", "needs administrator"},
        {"/Library/Caches/com.foo/deeper", "outside your home folder"},
        {"/Library/Logs/foo.log", "needs administrator"},
        {"/private/var/log/system.log", "needs administrator"},
        {"/Users/Deleted Users/bob.dmg", "needs administrator"},
        {"/Library/LaunchDaemons/com.foo.plist", "needs administrator to trash"},
        {"/Library/Audio/Plug-Ins/VST3/Foo.vst3", "needs administrator to trash"},
        {"/Library/Application Support/Foo/bar", "outside your home folder"},
        {"/Applications/Foo.app", std::nullopt},
        {"/Applications/Utilities/Foo.app", "outside your home folder"},
        {"/Applications/readme.txt", "outside your home folder"},
        {"/etc/passwd", "outside your home folder"},
        {(fixture / "Users/other/file.txt").string(), "outside your home folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(guard.refusal(c.path), c.reason) << c.path;
}

TEST_F(SafetyGuardTest, ResolvesTheHomeFolderAndSystemFoldersThroughTheRoot) {
    fixture.link("link-to-home", home);
    SystemPaths::setRoot(fixture.root());
    fixture.file("Library/Caches/com.foo/x", 10);
    const SafetyGuard guard(fixture / "link-to-home", {fixture / "Applications"});
    EXPECT_EQ(guard.home, home);
    EXPECT_EQ(guard.extraRoots, std::vector<fs::path>{});
    EXPECT_EQ(guard.refusal(fixture / "link-to-home/Documents/keep"), std::nullopt);
    EXPECT_EQ(guard.refusal(fixture / "Library/Caches/com.foo"), "needs administrator");
    EXPECT_EQ(guard.refusal(fixture / "Library/Preferences/com.foo.plist"), "needs administrator to trash");
    EXPECT_EQ(guard.refusal(fixture / "Applications/Foo.app"), std::nullopt);
}

}  // namespace
