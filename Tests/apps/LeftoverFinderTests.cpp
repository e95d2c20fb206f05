#include "apps/LeftoverFinder.h"

#include <gtest/gtest.h>

#include <thread>

#include "AppBundles.h"
#include "support/FakeHome.h"

namespace {

using namespace std::chrono;

std::vector<std::string> names(const std::vector<AppInfo>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

LeftoverFinder finderIn(const FakeHome& home) {
    LeftoverFinder finder(home / "home");
    finder.lastUsed = [](const std::string&) { return std::nullopt; };
    return finder;
}

TEST(Inventory, ReadsBundlesDirectlyInEachFolder) {
    FakeHome home;
    const auto when = system_clock::time_point(seconds(1'700'000'000));
    appBundle(home, "Applications/Editor.app",
              {{"CFBundleIdentifier", "com.example.Editor"},
               {"CFBundleName", "Editor"},
               {"CFBundleDisplayName", "Example Editor"},
               {"CFBundleShortVersionString", "2.1"},
               {"SUFeedURL", "https://example.com/feed.xml"},
               {"CFBundleExecutable", "Editor"}},
              true);
    home.text("Applications/Editor.app/Contents/MacOS/Editor",
              std::string("\xCF\xFA\xED\xFE\x0C\x00\x00\x01", 8) + std::string(24, '\0'));
    home.file("Applications/Editor.app/Contents/_MASReceipt/receipt", 10);
    appBundle(home, "Applications/beta.app", {{"CFBundleIdentifier", "org.sample.beta"}, {"CFBundleName", "beta"}});
    appBundle(home, "Applications/Nameless.app", {{"CFBundleIdentifier", "com.apple.Nameless"}});
    appBundle(home, "Applications/Empty.app", {{"CFBundleIdentifier", "com.x.empty"}, {"CFBundleDisplayName", ""}});
    appBundle(home, "Applications/NoID.app", {{"CFBundleName", "NoID"}});
    appBundle(home, "Applications/SHOUT.APP", {{"CFBundleIdentifier", "com.x.shout"}});
    appBundle(home, "Applications/Utilities/Deep.app", {{"CFBundleIdentifier", "com.x.deep"}});
    home.text("Applications/Broken.app/Contents/Info.plist", "<plist><dict><key>");
    appBundle(home, "home/Applications/Editor.app", {{"CFBundleIdentifier", "com.example.Editor"}});

    LeftoverFinder finder = finderIn(home);
    finder.lastUsed = [&](const std::string& path) -> std::optional<system_clock::time_point> {
        if (path.ends_with("beta.app")) return when;
        return std::nullopt;
    };
    const auto apps = finder.apps({home / "Applications", home / "home/Applications", home / "missing"});
    EXPECT_EQ(names(apps), (std::vector<std::string>{"", "beta", "Editor", "Example Editor", "Nameless"}));

    AppInfo editor;
    editor.name = "Example Editor";
    editor.bundleID = "com.example.Editor";
    editor.path = home.path("Applications/Editor.app");
    editor.version = "2.1";
    editor.isAppStore = true;
    editor.feed = "https://example.com/feed.xml";
    editor.archs = {CpuType::arm64};
    EXPECT_EQ(apps[3], editor);
    EXPECT_EQ(apps[1].lastUsed, when);
    EXPECT_EQ(apps[2].path, home.path("home/Applications/Editor.app"));
    EXPECT_TRUE(apps[2].archs.empty());
    EXPECT_TRUE(apps[4].isProtected);
    EXPECT_FALSE(apps[3].isProtected);
}

TEST(Inventory, EqualNamesKeepTheOrderFound) {
    FakeHome home;
    appBundle(home, "A/One.app", {{"CFBundleIdentifier", "com.x.first"}, {"CFBundleName", "Same"}});
    appBundle(home, "B/Two.app", {{"CFBundleIdentifier", "com.x.second"}, {"CFBundleName", "same"}});
    appBundle(home, "B/Three.app", {{"CFBundleIdentifier", "com.x.third"}, {"CFBundleName", "Alpha"}});
    const auto apps = finderIn(home).apps({home / "A", home / "B"});
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].bundleID, "com.x.third");
    EXPECT_EQ(apps[1].bundleID, "com.x.first");
    EXPECT_EQ(apps[2].bundleID, "com.x.second");
}

TEST(Search, MatchesNameIdentifierOrFurtherNames) {
    struct Case { const char* query; bool matches; };
    const Case cases[] = {
        {"", true}, {"   ", true}, {" \t edit  ", true}, {"EXAM", true}, {"ÉDI", true},
        {"studio", true}, {"edit\n", false}, {"nothing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeftoverFinder::matches(c.query, "Éditor", "com.example.Editor", {"Example Studio"}), c.matches)
            << c.query;
}

}  // namespace
