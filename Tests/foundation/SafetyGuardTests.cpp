/*
 * Checks SafetyGuard::refusal, which gives a Refusal reason for a path, or nothing when the path
 * may be acted on. Symlinks and ".." are resolved before a path is judged. Home, its direct
 * children, trash contents and certain Library items are refused, and so are system locations,
 * each with its own reason. The extra roots admit only their direct .app children. SystemPaths
 * overrides are process-wide, so each fixture's Restore member clears them when the test ends.
 */
#include "foundation/SafetyGuard.h"

#include <gtest/gtest.h>

#include "platform/SystemPaths.h"
#include "support/FakeHome.h"

namespace fs = std::filesystem;

namespace {

// Restores the process-wide settings the tests change.
struct Restore {
    // Runs when the fixture is destroyed, even after a failed assertion, so one test's overrides
    // never reach the next.
    ~Restore() {
        SystemPaths::setRoot(std::nullopt);
        SystemPaths::setDarwinUserCacheDirOverride(std::nullopt);
    }
};

// restore is declared last, so it is destroyed first, and the settings are cleared before the fake
// home is removed.
class SafetyGuardTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    Restore restore;

    // Home gets direct children of several kinds, along with deeper entries, so the cases can tell
    // a top-level item from a nested one.
    void SetUp() override {
        fixture.folder("Users/me/Documents/keep");
        fixture.folder("Users/me/.ssh");
        fixture.text("Users/me/.zshrc", "x");
        fixture.text("Users/me/notes.txt", "x");
        fixture.folder("Users/me/Library/Caches/com.app");
        fixture.folder("Users/me/.Trash");
    }
};

// Direct children of home are refused whether they exist or not, except notes.txt. Links are
// judged by their targets, so escape is outside home, while inward and to-darwin are allowed.
// Under /Library/Caches only direct children need an administrator, and "/Applications" admits
// only a direct .app child.
TEST_F(SafetyGuardTest, RefusesWhatMustNotBeTouched) {
    SystemPaths::setDarwinUserCacheDirOverride(fixture / "var/folders/xy/C");
    fixture.folder("var/folders/xy/C/com.app");
    fixture.link("Users/me/Documents/escape", "/etc");
    fixture.link("Users/me/Documents/inward", home / "Library/Caches/com.app");
    fixture.link("Users/me/Documents/to-darwin", fixture / "var/folders/xy/C/com.app");
    const SafetyGuard guard(home, {"/Applications"});

    struct Case {
        std::string path;
        std::optional<Refusal> reason;
    };
    const auto in = [&](const char* rel) { return (home / rel).string(); };
    const Case cases[] = {
        {home.string(), Refusal::protectedItem},
        {home.string() + "/", Refusal::protectedItem},
        {"/", Refusal::protectedItem},
        {in("Documents"), Refusal::topLevelFolder},
        {in("Library"), Refusal::topLevelFolder},
        {in(".ssh"), Refusal::topLevelFolder},
        {in(".zshrc"), Refusal::topLevelFolder},
        {in("ghost.txt"), Refusal::topLevelFolder},
        {in("notes.txt"), std::nullopt},
        {in("Library/Caches"), Refusal::topLevelFolder},
        {in("Library/Caches/com.app"), std::nullopt},
        {in("Library/Caches/com.app/../../Caches"), Refusal::topLevelFolder},
        {in("Documents/keep"), std::nullopt},
        {in("Documents/keep/../../Documents"), Refusal::topLevelFolder},
        {in(".Trash"), Refusal::topLevelFolder},
        {in(".Trash/old.txt"), Refusal::alreadyInTrash},
        {in("Library/Keychains/login.keychain-db"), Refusal::protectedItem},
        {in("Library/Messages/chat.db"), Refusal::protectedItem},
        {in("Library/Mobile Documents/com~apple~CloudDocs/a.txt"), Refusal::protectedItem},
        {in("Documents/escape"), Refusal::outsideHome},
        {in("Documents/inward"), std::nullopt},
        {in("Documents/to-darwin"), std::nullopt},
        {(fixture / "var/folders/xy/C/com.app/deep/file").string(), std::nullopt},
        {"/Library/Caches/com.foo", Refusal::needsAdministrator},
        {"/Library/Caches/com.foo/deeper", Refusal::outsideHome},
        {"/Library/Logs/foo.log", Refusal::needsAdministrator},
        {"/private/var/log/system.log", Refusal::needsAdministrator},
        {"/Users/Deleted Users/bob.dmg", Refusal::needsAdministrator},
        {"/Library/LaunchDaemons/com.foo.plist", Refusal::needsAdministratorToTrash},
        {"/Library/Audio/Plug-Ins/VST3/Foo.vst3", Refusal::needsAdministratorToTrash},
        {"/Library/Application Support/Foo/bar", Refusal::outsideHome},
        {"/Applications/Foo.app", std::nullopt},
        {"/Applications/Utilities/Foo.app", Refusal::outsideHome},
        {"/Applications/readme.txt", Refusal::outsideHome},
        {"/etc/passwd", Refusal::outsideHome},
        {(fixture / "Users/other/file.txt").string(), Refusal::outsideHome},
    };
    // The path is printed with any failure, because many cases share one reason.
    for (const Case& c : cases) EXPECT_EQ(guard.refusal(c.path), c.reason) << c.path;
}

// Pins the user-facing text for each reason.
TEST(Refusal, EachReasonReadsAsBefore) {
    const std::pair<Refusal, std::string> cases[] = {
        {Refusal::protectedItem, "protected"},
        {Refusal::topLevelFolder, "top-level folder"},
        {Refusal::alreadyInTrash, "already in Trash"},
        {Refusal::outsideHome, "outside your home folder"},
        {Refusal::needsAdministrator, "needs administrator"},
        {Refusal::needsAdministratorToTrash, "needs administrator to trash"},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(refusalText(reason), text);
}

// The home given through a link resolves to the real folder. The extra root was never created in
// the fixture and is not kept, yet Foo.app under it is allowed. With setRoot, system folders are
// looked up under the fixture.
TEST_F(SafetyGuardTest, ResolvesTheHomeFolderAndSystemFoldersThroughTheRoot) {
    fixture.link("link-to-home", home);
    SystemPaths::setRoot(fixture.root());
    fixture.file("Library/Caches/com.foo/x", 10);
    const SafetyGuard guard(fixture / "link-to-home", {fixture / "Applications"});
    EXPECT_EQ(guard.home, home);
    EXPECT_EQ(guard.extraRoots, std::vector<fs::path>{});
    EXPECT_EQ(guard.refusal(fixture / "link-to-home/Documents/keep"), std::nullopt);
    EXPECT_EQ(guard.refusal(fixture / "Library/Caches/com.foo"), Refusal::needsAdministrator);
    EXPECT_EQ(guard.refusal(fixture / "Library/Preferences/com.foo.plist"), Refusal::needsAdministratorToTrash);
    EXPECT_EQ(guard.refusal(fixture / "Applications/Foo.app"), std::nullopt);
}

}  // namespace
