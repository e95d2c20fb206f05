/*
 * Checks LeftoverFinder's two jobs. One is listing application bundles in given folders as AppInfo
 * records. The other is listing the files an application left in the user's and the system
 * Library, each with a kind and a flag for whether it is ticked by default. Each finder is built
 * on a fake home with lastUsed stubbed and systemLibrary pointed inside the fixture, and helpers
 * reduce its results to fixture-relative paths. Query matching is checked too, as are the static
 * alias table that adds further names to search, the guards against short, borrowed or
 * folder-escaping names, and an unreadable folder.
 */
#include "apps/LeftoverFinder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "AppBundles.h"
#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "foundation/Sizer.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono;

std::vector<std::string> names(const std::vector<AppInfo>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

// The user home is the fixture's home folder, and lastUsed returns nothing, so no real usage data
// is read.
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
    // The executable written here is where the expected archs of arm64 must come from.
    home.text("Applications/Editor.app/Contents/MacOS/Editor",
              std::string("\xCF\xFA\xED\xFE\x0C\x00\x00\x01", 8) + std::string(24, '\0'));
    // The receipt inside the bundle goes with the expected isAppStore.
    home.file("Applications/Editor.app/Contents/_MASReceipt/receipt", 10);
    appBundle(home, "Applications/beta.app", {{"CFBundleIdentifier", "org.sample.beta"}, {"CFBundleName", "beta"}});
    appBundle(home, "Applications/Nameless.app", {{"CFBundleIdentifier", "com.apple.Nameless"}});
    // Of the bundles set up here, NoID (no identifier), Utilities/Deep.app (one folder too deep)
    // and Broken.app (a truncated Info.plist) give no record, and the missing folder is skipped;
    // five records remain.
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
    // Records are sorted by name ignoring case, so the empty name comes first and beta comes
    // before Editor.
    EXPECT_EQ(names(apps), (std::vector<std::string>{"", "beta", "Editor", "Example Editor", "Nameless"}));

    AppInfo editor;
    editor.name = "Example Editor";
    editor.bundleID = "com.example.Editor";
    editor.path = home.path("Applications/Editor.app");
    editor.version = "2.1";
    editor.isAppStore = true;
    editor.feed = "https://example.com/feed.xml";
    editor.archs = {CpuType::arm64};
    // The expected name is the display name rather than CFBundleName, the version comes from
    // CFBundleShortVersionString and the feed from SUFeedURL.
    EXPECT_EQ(apps[3], editor);
    EXPECT_EQ(apps[1].lastUsed, when);
    // The home copy of Editor sorts before Example Editor; it has no executable and so no archs.
    EXPECT_EQ(apps[2].path, home.path("home/Applications/Editor.app"));
    EXPECT_TRUE(apps[2].archs.empty());
    // Nameless carries a com.apple identifier and is protected; Editor is not.
    EXPECT_TRUE(apps[4].isProtected);
    EXPECT_FALSE(apps[3].isProtected);
}

// The sort is stable: Same and same are equal when case is ignored, so they keep the order their
// folders were given in, after Alpha.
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

// The query is trimmed of spaces and tabs but not of a newline, and an empty query matches
// everything. Matching ignores case, accented letters included, and looks in the name, the
// identifier and the further names.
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


// A leftover reduced to what the tests compare: its path relative to the fixture, its kind, and
// whether it is ticked by default.
struct Found {
    std::string path;  // relative to the fixture
    LeftoverKind kind;
    bool ticked;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.path << " " << name(f.kind) << (f.ticked ? " ticked" : "");
}

// Strips the fixture root from each path so expectations can be written relatively; paths outside
// the fixture stay whole.
std::vector<Found> found(const FakeHome& home, const std::vector<CleanItem>& items) {
    std::vector<Found> out;
    const std::string root = home.root().string() + "/";
    for (const auto& item : items) {
        std::string path = item.path.starts_with(root) ? item.path.substr(root.size()) : item.path;
        out.push_back({path, item.kind, item.selectedByDefault});
    }
    return out;
}

// Only sets the bundle path, so tests that never create the bundle see it with 0 bytes.
AppInfo editorAt(const FakeHome& home, std::string bundleID = "com.example.Editor") {
    AppInfo app;
    app.name = "Editor";
    app.bundleID = std::move(bundleID);
    app.path = home.path("Applications/Editor.app");
    return app;
}

TEST(Leftovers, EveryPlaceInOrderOnceWithItsKind) {
    FakeHome home;
    appBundle(home, "Applications/Editor.app",
              {{"CFBundleIdentifier", "com.example.Editor"}, {"CFBundleExecutable", "EditorBin"}});
    // Each file is 100 bytes. The decoys here must not be found: the EditorPro and Editorial
    // names, xcom.example.Editor.y, a launch agent without .plist, and a crash report named just
    // EditorBin.ips.
    const char* present[] = {
        "home/Library/Logs/Editor/a.log",
        "home/Library/Application Support/com.example.Editor/x",
        "home/Library/Application Support/Editor/x",
        "home/Library/Caches/com.example.Editor/x",
        "home/Library/Caches/Editor/x",
        "home/Library/Containers/com.example.Editor/x",
        "home/Library/Preferences/com.example.Editor.plist",
        "home/Library/Preferences/com.example.EditorPro.plist",
        "home/Library/Saved Application State/com.example.Editor.savedState/x",
        "home/Library/HTTPStorages/com.example.Editor/x",
        "home/Library/HTTPStorages/com.example.Editor.binarycookies",
        "home/Library/WebKit/com.example.Editor/x",
        "home/Library/Cookies/com.example.Editor.binarycookies",
        "home/Library/Application Scripts/com.example.Editor/x",
        "home/Library/Preferences/ByHost/com.example.Editor.1234.plist",
        "home/Library/Preferences/ByHost/com.example.EditorPro.1234.plist",
        "home/Library/LaunchAgents/com.example.Editor.agent.plist",
        "home/Library/LaunchAgents/com.example.Editor.agent",
        "home/Library/LaunchAgents/com.example.EditorPro.plist",
        "home/Library/Group Containers/ABCDE12345.com.example.Editor/x",
        "home/Library/Group Containers/xcom.example.Editor.y/x",
        "home/Library/Group Containers/group.com.example.Editor/x",
        "home/Library/Logs/DiagnosticReports/EditorBin_2026-01-01.ips",
        "home/Library/Logs/DiagnosticReports/EditorBin.ips",
        "home/Library/Internet Plug-Ins/Editor Web.plugin/x",
        "home/Library/Audio/Plug-Ins/VST3/EditorPro.vst3/x",
        "home/Library/QuickLook/com.example.Editor-preview.qlgenerator/x",
        "home/Library/QuickLook/com.example.Editorial.qlgenerator/x",
        "Library/Application Support/Editor/x",
        "Library/Preferences/com.example.Editor.plist",
        "Library/LaunchDaemons/com.example.Editor.helper",
        "Library/LaunchDaemons/com.example.EditorHelper.plist",
        "Library/PrivilegedHelperTools/com.example.Editor",
    };
    for (const char* p : present) home.file(p, 100);

    LeftoverFinder finder = finderIn(home);
    finder.systemLibrary = home / "Library";
    using K = LeftoverKind;
    // The bundle comes first and is ticked. Finds by name (Application Support/Editor, Logs,
    // Internet Plug-Ins, the system Application Support) are unticked. Caches, WebKit, crash
    // reports and group containers stay unticked even when found by identifier. Every find in the
    // system Library takes the system kind.
    std::vector<Found> expected = {
        {"Applications/Editor.app", K::application, true},
        {"home/Library/Application Support/com.example.Editor", K::appSupport, true},
        {"home/Library/Application Support/Editor", K::appSupport, false},
        {"home/Library/Logs/Editor", K::log, false},
        {"home/Library/Caches/Editor", K::cache, false},
        {"home/Library/Caches/com.example.Editor", K::cache, false},
        {"home/Library/Containers/com.example.Editor", K::container, true},
        {"home/Library/Preferences/com.example.Editor.plist", K::preferences, true},
        {"home/Library/Saved Application State/com.example.Editor.savedState", K::savedState, true},
        {"home/Library/HTTPStorages/com.example.Editor", K::cookies, true},
        {"home/Library/HTTPStorages/com.example.Editor.binarycookies", K::cookies, true},
        {"home/Library/WebKit/com.example.Editor", K::cache, false},
        {"home/Library/Cookies/com.example.Editor.binarycookies", K::cookies, true},
        {"home/Library/Application Scripts/com.example.Editor", K::helper, true},
        {"home/Library/Preferences/ByHost/com.example.Editor.1234.plist", K::preferences, true},
        {"home/Library/LaunchAgents/com.example.Editor.agent.plist", K::loginItem, true},
        {"home/Library/Logs/DiagnosticReports/EditorBin_2026-01-01.ips", K::crash, false},
        {"home/Library/Internet Plug-Ins/Editor Web.plugin", K::plugin, false},
        {"home/Library/QuickLook/com.example.Editor-preview.qlgenerator", K::plugin, true},
        {"Library/Application Support/Editor", K::system, false},
        {"Library/Preferences/com.example.Editor.plist", K::system, true},
        {"Library/LaunchDaemons/com.example.Editor.helper", K::system, true},
        {"Library/PrivilegedHelperTools/com.example.Editor", K::system, true},
    };
    // Within a folder, finds follow the order of its listing.
    auto groups = expected.begin() + 16;
    // Group containers go in at slot 16, after the launch agent and before the crash report.
    // insert returns the new element, and stepping past it puts the next one after it.
    const auto listing = FileIO::names(home / "home/Library/Group Containers");
    for (const std::string& name : listing.value())
        if (name != "xcom.example.Editor.y")
            groups = expected.insert(groups, {"home/Library/Group Containers/" + name, K::groupContainer, false}) + 1;
    const auto items = finder.leftovers(editorAt(home));
    EXPECT_EQ(found(home, items), expected);
    EXPECT_EQ(items[0].label, "Editor");
    // bytes is the Sizer total of the whole bundle or folder found.
    EXPECT_EQ(items[0].bytes, Sizer::size(home / "Applications/Editor.app").bytes);
    EXPECT_EQ(items[2].label, "Editor");
    EXPECT_EQ(items[2].bytes, Sizer::size(home / "home/Library/Application Support/Editor").bytes);
    // dataOnly keeps all but one item; the bundle is the only application-kind item here.
    EXPECT_EQ(LeftoverFinder::dataOnly(items).size(), items.size() - 1);
}

// The three-letter name Edt and the two-letter alias Ed are not searched, but the alias EdPro is,
// including among VST plug-ins. Every find made through an alias is unticked.
TEST(Leftovers, ShortNamesAndAliasesAreNotSearchedAndAliasFindsAreNotTicked) {
    FakeHome home;
    for (const char* p : {"home/Library/Application Support/Edt/x", "home/Library/Application Support/Ed/x",
                          "home/Library/Application Support/EdPro/x", "home/Library/Caches/EdPro/x",
                          "home/Library/Audio/Plug-Ins/VST/EdPro.vst/x", "home/Library/Audio/Plug-Ins/VST/Edt.vst/x",
                          "Library/Application Support/EdPro/x"})
        home.file(p, 10);
    // addAliases changes a static table, so these names stay for the later tests too.
    LeftoverFinder::addAliases({{"com.short.Ed", {"Ed", "EdPro"}}});
    LeftoverFinder finder = finderIn(home);
    finder.systemLibrary = home / "Library";
    AppInfo app = editorAt(home, "com.short.Ed");
    app.name = "Edt";
    using K = LeftoverKind;
    const std::vector<Found> expected = {
        {"Applications/Editor.app", K::application, true},
        {"home/Library/Application Support/EdPro", K::appSupport, false},
        {"home/Library/Caches/EdPro", K::cache, false},
        {"home/Library/Audio/Plug-Ins/VST/EdPro.vst", K::plugin, false},
        {"Library/Application Support/EdPro", K::system, false},
    };
    const auto items = finder.leftovers(app);
    EXPECT_EQ(found(home, items), expected);
    EXPECT_EQ(items[0].bytes, 0);  // the bundle is gone
}

// Other vendors' files that an application with a short, borrowed or Apple
// identifier, or a common name, must not claim.
TEST(Leftovers, ShortOrBorrowedIdentifiersClaimNoOtherVendorsFiles) {
    FakeHome home;
    for (const char* p : {
             "home/Library/LaunchAgents/com.apple.Safari.helper.plist",
             "home/Library/LaunchAgents/com.google.keystone.agent.plist",
             "home/Library/LaunchAgents/com.google.Chrome.update.plist",
             "home/Library/Preferences/ByHost/com.apple.Safari.1234.plist",
             "home/Library/Preferences/ByHost/com.google.keystone.1234.plist",
             "home/Library/Application Support/Google/x",
             "home/Library/Group Containers/EQHXZ8M8AV.com.google/x",
             "home/Library/Internet Plug-Ins/com.google.Talk.plugin/x",
             "home/Library/Internet Plug-Ins/Google Update.plugin/x",
             "Library/LaunchDaemons/com.apple.backupd.plist",
             "Library/LaunchDaemons/com.google.keystone.daemon.plist",
             "Library/PrivilegedHelperTools/com.google.Chrome.helper",
         })
        home.file(p, 10);
    struct Case { const char* id; const char* name; std::vector<std::pair<std::string, bool>> found; };
    // A bare or Apple prefix in any letter case, or an identifier with an empty part, finds
    // nothing. The two-part vendor identifier claims nothing by identifier, only its name's
    // folders, unticked. The three-part identifiers claim only their own dotted files, ticked, and
    // not each other's.
    const Case cases[] = {
        {"com", "Comet", {}},
        {"com.apple", "Apple", {}},
        {"COM.Apple.Safari", "Safari", {}},
        {"com..google", "Goo", {}},
        {"com.google",
         "Google",
         {{"home/Library/Application Support/Google", false}, {"home/Library/Internet Plug-Ins/Google Update.plugin", false}}},
        {"com.google.Chrome",
         "Google Chrome",
         {{"home/Library/LaunchAgents/com.google.Chrome.update.plist", true},
          {"Library/PrivilegedHelperTools/com.google.Chrome.helper", true}}},
        {"com.google.keystone",
         "Keystone",
         {{"home/Library/Preferences/ByHost/com.google.keystone.1234.plist", true},
          {"home/Library/LaunchAgents/com.google.keystone.agent.plist", true},
          {"Library/LaunchDaemons/com.google.keystone.daemon.plist", true}}},
    };
    LeftoverFinder finder = finderIn(home);
    finder.systemLibrary = home / "Library";
    for (const auto& c : cases) {
        AppInfo app = editorAt(home, c.id);
        app.name = c.name;
        const auto items = finder.leftovers(app);
        std::vector<std::pair<std::string, bool>> got;
        // Item 0 is the bundle, so only the finds after it are compared.
        for (const Found& f : found(home, std::vector<CleanItem>(items.begin() + 1, items.end())))
            got.emplace_back(f.path, f.ticked);
        EXPECT_EQ(got, c.found) << c.id;
    }
}

// A one-word identifier names folders that hold other programs' data (the
// contacts, every browser profile, the device backups): they are shown and
// never ticked, whatever their kind.
TEST(Leftovers, PlacesNamedByAnIdentifierThatIsNotSpecificAreNotTicked) {
    FakeHome home;
    for (const char* p : {"home/Library/Application Support/AddressBook/AddressBook-v22.abcddb",
                          "home/Library/Application Support/Google/Chrome/Default/History",
                          "home/Library/Containers/Google/x", "home/Library/Preferences/Google.plist",
                          "home/Library/Group Containers/group.Google/x", "Library/Application Support/Google/x",
                          "Library/Preferences/Google.plist",
                          "home/Library/Application Support/MobileSync/Backup/0000/Info.plist"})
        home.file(p, 10);
    struct Case {
        const char* id;
        std::vector<std::string> found;
    };
    // A one-word identifier still finds folders and plists named exactly after it, and a group
    // container with group. in front, but every find stays unticked. Files deeper inside, such as
    // browser profiles, belong to the folder found.
    const Case cases[] = {
        {"AddressBook", {"home/Library/Application Support/AddressBook"}},
        {"Google",
         {"home/Library/Application Support/Google", "home/Library/Containers/Google",
          "home/Library/Preferences/Google.plist", "home/Library/Group Containers/group.Google",
          "Library/Application Support/Google", "Library/Preferences/Google.plist"}},
        {"MobileSync", {"home/Library/Application Support/MobileSync"}},
    };
    LeftoverFinder finder = finderIn(home);
    finder.systemLibrary = home / "Library";
    for (const auto& c : cases) {
        AppInfo app = editorAt(home, c.id);
        app.name = "App";
        const auto items = finder.leftovers(app);
        std::vector<std::string> got;
        for (const Found& f : found(home, std::vector<CleanItem>(items.begin() + 1, items.end()))) {
            got.push_back(f.path);
            EXPECT_FALSE(f.ticked) << c.id << ": " << f.path;
        }
        EXPECT_EQ(got, c.found) << c.id;
    }
}

TEST(Leftovers, NamesThatCouldClimbOutOfTheirFolderAreNotUsed) {
    FakeHome home;
    home.file("home/Documents/letter.txt", 10);
    home.file("home/Library/Application Support/x", 10);
    home.file("home/Library/Preferences/ByHost/..x", 10);
    // The aliases climb out with .. or hide a NUL, which the explicit length 5 keeps in the
    // string. With a .. identifier and a climbing name, only the bundle may come back, and
    // ByHost/..x must not match either.
    LeftoverFinder::addAliases({{"..", {"../../Documents", "../../../home", std::string("Doc\0x", 5)}}});
    LeftoverFinder finder = finderIn(home);
    finder.systemLibrary = home / "Library";
    AppInfo app = editorAt(home, "..");
    app.name = "../../../home/Documents";
    const auto items = finder.leftovers(app);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, app.path);
}

// With name, identifier and alias all equal, each of the three places appears once, 4 items with
// the bundle, and application support and the plug-in are ticked.
TEST(Leftovers, ANameEqualToTheIdentifierGivesEachPlaceOnce) {
    FakeHome home;
    home.file("home/Library/Application Support/com.same.App/x", 10);
    home.file("home/Library/Caches/com.same.App/x", 10);
    home.file("home/Library/Audio/Plug-Ins/VST3/com.same.App.vst3", 10);
    AppInfo app = editorAt(home, "com.same.App");
    app.name = "com.same.App";
    LeftoverFinder::addAliases({{"com.same.App", {"com.same.App"}}});
    const auto items = finderIn(home).leftovers(app);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[1].selectedByDefault);
    EXPECT_TRUE(items[3].selectedByDefault);
}

// One thread appends the same alias 200 times while this one reads. Every append is kept,
// duplicates included, and no read sees more than the final 200.
TEST(Leftovers, AliasesAreAppendedWhileSearchesRead) {
    std::thread writer([] {
        for (int i = 0; i < 200; ++i) LeftoverFinder::addAliases({{"com.busy.App", {"Busy"}}});
    });
    std::size_t seen = 0;
    for (int i = 0; i < 200; ++i) seen = std::max(seen, LeftoverFinder::aliases("com.busy.App").size());
    writer.join();
    EXPECT_EQ(LeftoverFinder::aliases("com.busy.App").size(), 200u);
    EXPECT_LE(seen, 200u);
}


TEST(Inventory, AnUnreadableFolderGivesNoRecords) {
    // Skipped unless running as root or where file permissions are enforced. Locked loses all
    // permissions, while the fixture root and Open are opened to others so the unprivileged child
    // can reach Open. The child checks that only Shown was listed, and status 0 is expected.
    if (geteuid() != 0 && !permissionsApply()) GTEST_SKIP() << "permissions do not apply here";
    FakeHome home;
    appBundle(home, "Locked/Hidden.app", {{"CFBundleIdentifier", "com.x.hidden"}});
    appBundle(home, "Open/Shown.app", {{"CFBundleIdentifier", "com.x.shown"}});
    fs::permissions(home / "Locked", fs::perms::none);
    fs::permissions(home.root(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    fs::permissions(home / "Open", fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const int status = runUnprivileged([&] {
        const auto apps = finderIn(home).apps({home / "Locked", home / "Open"});
        return apps.size() == 1 && apps[0].bundleID == "com.x.shown";
    });
    // Restores access to Locked so the fixture folder can be removed.
    fs::permissions(home / "Locked", fs::perms::owner_all);
    EXPECT_EQ(status, 0);
}

}  // namespace
