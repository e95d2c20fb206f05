/*
 * Tests two scanners of a fake home folder: Orphans, which picks out data left by applications
 * that are no longer installed, and AudioPlugins, which lists plug-in bundles. Each test builds
 * files under a FakeHome, runs a scanner, and compares the labels, groups, kinds and paths of the
 * CleanItem results.
 */
#include "apps/Orphans.h"

#include <gtest/gtest.h>

#include "apps/AudioPlugins.h"
#include "fixtures/FakeHome.h"

namespace {

// Reduces results to their labels, so one comparison checks both which items came back and their
// order.
std::vector<std::string> labels(const std::vector<CleanItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.label);
    return out;
}

// Accepted shapes have three or more dot-separated parts of letters, digits or hyphens, in any
// script and with combining marks, and empty parts between dots are tolerated. Underscores,
// spaces, other punctuation, two parts, and identifiers under com.apple or group.com.apple are
// rejected.
TEST(Orphans, BundleIdentifierShape) {
    struct Case { const char* text; bool looks; };
    const Case cases[] = {
        {"com.example.App", true},      {"com.exa-mple.App2", true},  {"org.ünï.Ça", true},
        {"com.e\u0301cole.App", true},  {"..com..example..App", true}, {"Example", false},
        {"com.example", false},         {"com.example.my_app", false}, {"com.example.My App", false},
        {"com.apple.Safari", false},    {"group.com.apple.notes", false}, {"com.example.App!", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Orphans::looksLikeBundleID(c.text), c.looks) << c.text;
}

// Only com.example.App is installed, so its helper and the upper-case Agent are left out as the
// same vendor, while com.examplesoft.Tool, which merely starts alike, is listed. Maker and
// com.maker fail the shape test, the callback claims com.known.Elsewhere, and the lock file and
// com.gone.Other are also left out.
TEST(Orphans, OnlyDataOfVendorsWithNothingInstalledNorKnown) {
    FakeHome home;
    home.file("Library/Caches/com.example.App/x", 4096);
    home.file("Library/Caches/com.example.helper/x", 4096);
    home.file("Library/Caches/COM.EXAMPLE.Agent/x", 4096);
    home.file("Library/Caches/com.examplesoft.Tool/x", 4096);
    home.file("Library/Containers/com.gone.Player/x", 4096);
    home.file("Library/Application Support/Maker/x", 4096);
    home.file("Library/Application Support/com.maker/x", 4096);
    home.file("Library/Application Support/com.big.Thing/x", 3 * 4096);
    home.file("Library/Application Support/com.known.Elsewhere/x", 4096);
    home.file("Library/Preferences/com.gone.Player.plist", 100);
    home.file("Library/Preferences/com.gone.Player.plist.lockfile", 100);
    home.file("Library/Saved Application State/com.gone.Player.savedState/x", 100);
    home.file("Library/Saved Application State/com.gone.Other/x", 100);

    std::vector<std::string> asked;
    const auto items = Orphans::find(home.root(), {"com.example.App"}, [&](const std::string& id) {
        asked.push_back(id);
        return id == "com.known.Elsewhere";
    });
    // The three-block com.big.Thing comes first and the 100-byte saved state and preferences come
    // last; the identifier becomes the group.
    EXPECT_EQ(labels(items), (std::vector<std::string>{"com.big.Thing", "com.gone.Player", "com.examplesoft.Tool",
                                                       "com.gone.Player.savedState", "com.gone.Player.plist"}));
    EXPECT_EQ(items[4].group, "com.gone.Player");
    EXPECT_EQ(items[4].kind, LeftoverKind::preferences);
    EXPECT_EQ(items[1].kind, LeftoverKind::container);
    EXPECT_EQ(items[2].kind, LeftoverKind::cache);
    EXPECT_TRUE(items[2].selectedByDefault);
    EXPECT_EQ(items[0].path, home.path("Library/Application Support/com.big.Thing"));
    EXPECT_EQ(asked.size(), 6u);  // the cheap tests come first
}

// User plug-ins come before the system's, with Components, then VST3, then HAL. The MAS folder
// holds only a hidden .DS_Store, which is skipped; each plug-in is grouped by its format folder.
TEST(AudioPlugins, UserBeforeSystemInFormatOrderWithoutHiddenEntries) {
    FakeHome home;
    home.file("sys/Audio/Plug-Ins/Components/Sys.component", 10);
    home.file("home/Library/Audio/Plug-Ins/VST3/Synth.vst3/x", 10);
    home.file("home/Library/Audio/Plug-Ins/Components/Comp.component", 10);
    home.file("home/Library/Audio/Plug-Ins/MAS/.DS_Store", 10);
    home.file("home/Library/Audio/Plug-Ins/HAL/Loop.driver", 10);
    const auto items = AudioPlugins::list(home / "home", home / "sys");
    EXPECT_EQ(labels(items), (std::vector<std::string>{"Comp.component", "Synth.vst3", "Loop.driver", "Sys.component"}));
    EXPECT_EQ(items[1].group, "VST3");
    EXPECT_EQ(items[1].kind, LeftoverKind::plugin);
    EXPECT_FALSE(items[1].selectedByDefault);
}

}  // namespace
