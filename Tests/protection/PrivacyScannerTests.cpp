/*
 * Exercises PrivacyScanner against fake home folders. scan() runs over planted files, and its
 * groups are checked for id order, owning bundle ID, member paths and allocated byte totals.
 * remove() sends the chosen groups' paths to a TrashManager built on a SafetyGuard, and only files
 * the guard accepts reach the trash. wifiNetworks and forgetWifi run through scripted runners and
 * recording admin closures, so the tests can check the exact command lines they build. Each test
 * makes its own FakeHome, and tests that force a language set it back to nullopt before they end.
 */
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "foundation/Localization.h"
#include "protection/PrivacyScanner.h"
#include "support/ScriptedRunner.h"
#include "support/TranslationCheck.h"

namespace fs = std::filesystem;
using Kind = PrivacyItem::Kind;

namespace {

// Linear search by id that returns a pointer into items, or nullptr when no group has that id; the
// pointer lives only as long as the vector.
const PrivacyItem* find(const std::vector<PrivacyItem>& items, const std::string& id) {
    for (const auto& item : items)
        if (item.id() == id) return &item;
    return nullptr;
}

// Flattens the groups to their ids, so the whole scan order can be checked with one comparison.
std::vector<std::string> ids(const std::vector<PrivacyItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id());
    return out;
}

// Relative to the fake home; each test joins it with profile folder names.
constexpr const char* chrome = "Library/Application Support/Google/Chrome";

}  // namespace

// Several sources get one or more files. The expected ids show one group for each source and kind
// that has a file, in a fixed order of sources and then kinds. The stray file directly under
// Profiles produces no group.
TEST(PrivacyScanner, FindsEachSourceInOrder) {
    FakeHome home;
    home.file("Library/Safari/History.db", 8192);
    home.file("Library/Safari/History.db-wal", 4096);
    home.file("Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies", 100);
    home.file("Library/Safari/Downloads.plist");
    home.file("Library/Safari/Form Values");
    home.file("Library/Safari/LastSession.plist");
    home.file("Library/Application Support/Microsoft Edge/Default/Web Data");
    home.file("Library/Application Support/Arc/User Data/Default/Sessions/Session_1", 4096);
    home.file("Library/Application Support/Firefox/Profiles/ab12.default/cookies.sqlite-wal");
    home.file("Library/Application Support/Firefox/Profiles/ab12.default/Cookies.sqlite");
    home.file("Library/Application Support/Firefox/Profiles/stray.txt");
    home.file("Library/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.RecentDocuments.sfl2");
    home.file("Library/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.RecentDocuments.sfl3");

    const auto items = PrivacyScanner(home.root()).scan();
    EXPECT_EQ(ids(items), (std::vector<std::string>{"Safari:history", "Safari:cookies", "Safari:downloads",
                                                    "Safari:autofill", "Safari:session", "Microsoft Edge:autofill",
                                                    "Arc:session", "Firefox:cookies", "macOS:recent"}));
    const PrivacyItem& history = items[0];
    EXPECT_EQ(history.bundleID, "com.apple.Safari");
    // Only the database and its -wal file were planted, and only those two are listed, so sidecars
    // that don't exist stay out of paths.
    EXPECT_EQ(history.paths, (std::vector<std::string>{home.path("Library/Safari/History.db"),
                                                       home.path("Library/Safari/History.db-wal")}));
    // The expectation sums allocatedSize over the same files instead of hard-coding 8192 + 4096,
    // because bytes counts allocated space.
    EXPECT_EQ(history.bytes, allocatedSize(home / "Library/Safari/History.db") +
                                 allocatedSize(home / "Library/Safari/History.db-wal"));
    // The container's cookies only.
    EXPECT_EQ(items[1].paths.size(), 1u);
    // A session folder counts with what it holds.
    const PrivacyItem* arc = find(items, "Arc:session");
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->bundleID, "company.thebrowser.Browser");
    // GE rather than EQ: the session folder's own allocation adds to the 4096-byte file inside it.
    EXPECT_GE(arc->bytes, 4096);
    // Firefox's own name is in lower case; the other spelling is not its file.
    EXPECT_EQ(find(items, "Firefox:cookies")->paths,
              (std::vector<std::string>{home.path("Library/Application Support/Firefox/Profiles/ab12.default/cookies.sqlite-wal")}));
    const PrivacyItem& recent = items.back();
    // Recent documents belong to no app, so bundleID is an empty optional.
    EXPECT_FALSE(recent.bundleID);
    ASSERT_EQ(recent.paths.size(), 2u);
    // sfl3 comes first even though sfl2 was planted first, so this order does not follow creation
    // order.
    EXPECT_TRUE(recent.paths[0].ends_with(".RecentDocuments.sfl3"));
    EXPECT_TRUE(recent.paths[1].ends_with(".RecentDocuments.sfl2"));
}

// Only "Default" and names with the "Profile " prefix count. "Guest Profile", "System Profile" and
// a bare "Profile" with no trailing space are all ignored, although each holds the same cookie
// files.
TEST(PrivacyScanner, ChromiumProfilesAreDefaultAndProfileFoldersOnly) {
    FakeHome home;
    for (const char* profile : {"Default", "Profile 1", "Profile 3", "Guest Profile", "System Profile", "Profile"}) {
        home.file(std::string(chrome) + "/" + profile + "/Cookies");
        home.file(std::string(chrome) + "/" + profile + "/Network/Cookies-journal");
    }
    home.file(std::string(chrome) + "/Profile 1/History-journal");
    home.file(std::string(chrome) + "/Profile 1/Top Sites");

    const auto items = PrivacyScanner(home.root()).scan();
    EXPECT_EQ(ids(items), (std::vector<std::string>{"Google Chrome:history", "Google Chrome:cookies"}));
    // History files exist only in Profile 1, so the history group holds just its History-journal
    // and Top Sites.
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{home.path(std::string(chrome) + "/Profile 1/History-journal"),
                                                        home.path(std::string(chrome) + "/Profile 1/Top Sites")}));
    // One group for all profiles, profile by profile in the folder's order.
    std::vector<std::string> expected;
    // The expected order comes from the real directory listing instead of being hard-coded,
    // because the scanner walks profiles in the order the filesystem lists them; the filter below
    // mirrors the scanner's rule.
    const auto listing = FileIO::names(home / chrome);
    ASSERT_TRUE(listing);
    for (const auto& entry : *listing) {
        if (entry != "Default" && !entry.starts_with("Profile ")) continue;
        expected.push_back(home.path(std::string(chrome) + "/" + entry + "/Cookies"));
        expected.push_back(home.path(std::string(chrome) + "/" + entry + "/Network/Cookies-journal"));
    }
    // Three matching profiles with two files each gives 6.
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(items[1].paths, expected);
}

TEST(PrivacyScanner, NothingThereFindsNothing) {
    FakeHome home;
    home.folder("Library/Application Support/Firefox/Profiles");
    home.folder(chrome);
    // Empty Profiles and profile-root folders give no groups at all, not empty ones.
    EXPECT_TRUE(PrivacyScanner(home.root()).scan().empty());
    // withSidecars only builds path names, with no filesystem check: the base, then -wal, -shm and
    // -journal in that order.
    EXPECT_EQ(PrivacyScanner::withSidecars("/a/db"),
              (std::vector<std::string>{"/a/db", "/a/db-wal", "/a/db-shm", "/a/db-journal"}));
}

TEST(PrivacyScanner, RemovalGoesThroughTheSafetyGuardToTheTrash) {
    FakeHome home;
    home.text("Library/Safari/History.db", "visits");
    // Same file name as the browser database, but outside any scanned location, so the scan never
    // picks it up.
    home.text("Documents/History.db", "the user's own file");
    home.text("Library/Messages/chat.db", "messages");
    // A browser folder that is a link into the user's documents.
    home.link("Library/Application Support/Firefox/Profiles/p1", home / "Documents");
    home.text("Documents/places.sqlite", "a document");

    const auto items = PrivacyScanner(home.root()).scan();
    // Firefox:history comes from places.sqlite reached through the p1 link into Documents.
    ASSERT_EQ(ids(items), (std::vector<std::string>{"Safari:history", "Firefox:history"}));
    std::vector<PrivacyItem> chosen = items;
    // A group made up elsewhere that names a protected folder.
    chosen.push_back({"Safari", "com.apple.Safari", Kind::history, {home.path("Library/Messages/chat.db")}, 0});

    // The guard is rooted at the fake home with an empty second list, and the manifest is kept
    // inside the fake home so that nothing outside it is touched.
    const TrashManager trash(SafetyGuard(home.root(), {}), home / "manifest.json");
    const TrashOutcome outcome = PrivacyScanner::remove(chosen, trash);
    ASSERT_EQ(outcome.moved.size(), 1u);
    EXPECT_EQ(outcome.moved[0].original, home.path("Library/Safari/History.db"));
    EXPECT_TRUE(outcome.removed.empty());
    // The two skipped paths are the linked Documents file and the Messages database; moved and
    // skipped together cover all three paths offered.
    EXPECT_EQ(outcome.skipped.size(), 2u);
    EXPECT_FALSE(fs::exists(home / "Library/Safari/History.db"));
    EXPECT_TRUE(fs::exists(home / "Library/Messages/chat.db"));
    EXPECT_TRUE(fs::exists(home / "Documents/places.sqlite"));
    // The trashed copy keeps the original contents, so it is a move and not a truncation.
    EXPECT_EQ(*FileIO::read(outcome.moved[0].trashed), "visits");
}

TEST(PrivacyScanner, WifiNetworksAreTheLinesAfterTheHeading) {
    struct Case {
        const char* output;
        int status;
        std::vector<std::string> networks;
    };
    // Heading only gives an empty list. Names are trimmed of spaces and tabs, and blank or
    // whitespace-only lines are dropped; an unindented "Cafe" still counts. A nonzero status gives
    // an empty list even when names follow, and so does empty output.
    const Case cases[] = {
        {"Preferred networks on en0:\n", 0, {}},
        {"Preferred networks on en0:\n\tHome\n\n  Joe's Wi-Fi \t\n\t \nCafe\n", 0, {"Home", "Joe's Wi-Fi", "Cafe"}},
        {"Preferred networks on en0:\n\tHome\n", 1, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ScriptedRunner runner;
        runner.on("networksetup", c.output, c.status);
        EXPECT_EQ(PrivacyScanner::wifiNetworks("en0", runner.maker()), c.networks);
        // Each case runs exactly one command, with the interface name as its last argument.
        EXPECT_EQ(runner.lines(),
                  (std::vector<std::string>{"/usr/sbin/networksetup -listpreferredwirelessnetworks en0"}));
    }
}

TEST(PrivacyScanner, ForgettingANetworkQuotesItsName) {
    const std::string tool = "/usr/sbin/networksetup -removepreferredwirelessnetwork en0 ";
    // Each name is wrapped in single quotes, and each embedded quote becomes '\''. For example,
    // "''" turns into ' + '\'' + '\'' + ', which gives ''\'''\'''.
    const std::pair<std::string, std::string> cases[] = {
        {"Joe's Wi-Fi", "'Joe'\\''s Wi-Fi'"},
        {"$(touch pwned)", "'$(touch pwned)'"},
        {"`touch pwned`", "'`touch pwned`'"},
        {"a; touch pwned", "'a; touch pwned'"},
        {"line\ntouch pwned", "'line\ntouch pwned'"},
        {"\"quoted\" & \\", "'\"quoted\" & \\'"},
        {"''", "''\\'''\\'''"},
    };
    FakeHome scratch;
    // Stands in for the tool: writes each argument it gets on a line.
    const fs::path standIn = scratch.text("networksetup", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$0.args\"\n");
    ::chmod(standIn.c_str(), 0755);
    for (const auto& [network, quoted] : cases) {
        SCOPED_TRACE(network);
        RecordingAdmin admin;
        EXPECT_TRUE(PrivacyScanner::forgetWifi(network, "en0", admin.closure()));
        ASSERT_EQ(admin.lines, std::vector<std::string>{tool + quoted});

        std::string line = admin.lines[0];
        // Only the absolute tool path is swapped for the script, so the quoting under test is what
        // /bin/sh actually parses.
        line.replace(0, std::string("/usr/sbin/networksetup").size(), standIn.string());
        ASSERT_EQ(Shell::exec("/bin/sh", {"-c", line}, 10, nullptr, 1 << 20).status, 0) << line;
        // Exactly three arguments must come back, with the network name whole; no "pwned" file in
        // the working directory shows that none of the metacharacters ran.
        EXPECT_EQ(*FileIO::read(standIn.string() + ".args"),
                  "-removepreferredwirelessnetwork\n--\nen0\n--\n" + network + "\n--\n");
        EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    }
    RecordingAdmin refusing;
    refusing.result = false;
    // When the admin closure returns false, forgetWifi returns false.
    EXPECT_FALSE(PrivacyScanner::forgetWifi("Home", "en0", refusing.closure()));
    RecordingAdmin untouched;
    // An interface name holding ';' is refused before any command reaches the admin closure.
    EXPECT_FALSE(PrivacyScanner::forgetWifi("Home", "en0; reboot", untouched.closure()));
    EXPECT_TRUE(untouched.lines.empty());
}

TEST(PrivacyScanner, KindTextsComeFromEveryTranslationTable) {
    auto texts = [] {
        std::vector<std::string> out;
        for (Kind kind : PrivacyItem::allKinds) {
            // "Cookies" is the same word in several languages.
            if (kind != Kind::cookies) out.push_back(title(kind));
            out.push_back(detail(kind));
        }
        return out;
    };
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 13u);
    Lang::setForced("ko");
    const PrivacyItem session{"Safari", std::nullopt, Kind::session, {}, 0};
    EXPECT_EQ(session.title(), "지난 세션의 탭");
    Lang::setForced(std::nullopt);
    // name and privacyKind must round-trip for every kind.
    for (Kind kind : PrivacyItem::allKinds) EXPECT_EQ(privacyKind(name(kind)), kind);
}
