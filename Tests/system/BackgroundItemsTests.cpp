/*
 * Runs the BackgroundItems scanner against a fake root folder, with a scripted runner standing in
 * for crontab, profiles and dsmemberutil. The Mac fixture writes launch lists, app bundles and a
 * store file under that root, then points the scanner at the store folder, the user uuid and a
 * stub signer. Its tests check the whole scan's order and fields, and that the stop flag skips
 * only the folder reading. They also cover how the store sets the switches, the default folders,
 * when a program counts as missing, the cron and profiles parsing, refused program paths, and when
 * the user identity is looked up.
 */
#include "system/BackgroundItems.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "ArchiveBuilder.h"
#include "foundation/PropertyList.h"
#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"
#include "support/PlistBytes.h"
#include "support/ScriptedRunner.h"
#include "support/Unprivileged.h"
#include "system/BackgroundTaskStore.h"

namespace {

namespace fs = std::filesystem;
using Scope = BackgroundItem::Scope;
using Strings = std::vector<std::string>;

// Names the store file in storeFile and is also set as scanner.btmUser, so the scan reads that
// file.
constexpr const char* userUuid = "11111111-2222-3333-4444-555555555555";

// A property list from (key, value) pairs, written in either form.
struct Key {
    std::string key;
    // Each value is placed into the dictionary built by dictionaryBytes, so a Key's node is used
    // once.
    plist_t value;
};

plist_t text(const std::string& s) { return plist_new_string(s.c_str()); }
plist_t strings(const Strings& list) {
    plist_t array = plist_new_array();
    for (const auto& s : list) plist_array_append_item(array, text(s));
    return array;
}

// binary selects the binary or the XML property-list form. Keys are set in order, so a repeated
// key keeps its last value.
std::string dictionaryBytes(const std::vector<Key>& keys, bool binary) {
    plist_t dict = plist_new_dict();
    for (const auto& k : keys) plist_dict_set_item(dict, k.key.c_str(), k.value);
    return plistBytes(dict, binary);
}

// Parameters take the scope first, but the aggregate needs path, label, program, scope, runAtLoad,
// programMissing, signer, owner, targets, enabled, so they are reordered here.
BackgroundItem expect(Scope scope, std::string path, std::string label, std::optional<std::string> program,
                      bool runAtLoad, bool missing, std::optional<std::string> signer,
                      std::optional<std::string> owner, std::optional<Strings> targets,
                      std::optional<bool> enabled = std::nullopt) {
    return BackgroundItem{std::move(path), std::move(label), std::move(program), scope, runAtLoad, missing,
                          std::move(signer), std::move(owner), std::move(targets), enabled};
}

struct Mac : ::testing::Test {
    FakeHome fake;
    fs::path home = fake.folder("Users/me");
    fs::path root = fake.root();
    ScriptedRunner tools;
    // Built from the environment before SetUp runs; SetUp then replaces the runner, store folder,
    // user and signer.
    BackgroundItems scanner{fake.environment("Users/me")};

    std::string at(const std::string& relative) const { return (root / relative).string(); }
    void plist(const std::string& relative, const std::vector<Key>& keys, bool binary = false) {
        fake.text(relative, dictionaryBytes(keys, binary));
    }
    // A minimal bundle: a binary Info.plist that holds only CFBundleExecutable.
    void app(const std::string& relative, const std::string& executable) {
        plist(relative + "/Contents/Info.plist", {{"CFBundleExecutable", text(executable)}}, true);
    }
    // Writes BackgroundItems-v9-<userUuid>.btm into var/db/btm, the folder SetUp gives the
    // scanner.
    void storeFile(const std::function<std::vector<ArchiveBuilder::Uid>(ArchiveBuilder&)>& records) {
        ArchiveBuilder b;
        auto list = b.array(records(b));
        fake.text("var/db/btm/BackgroundItems-v9-" + std::string(userUuid) + ".btm",
                  b.bytes("userStore", b.object("BTMUserStore", {{"records", ArchiveBuilder::ref(list)}})));
    }
    // Every record carries developer "Dev Co" and team "TEAM000001", which the login-item
    // expectations show as owner and signer.
    static ArchiveBuilder::Uid record(ArchiveBuilder& b, const std::string& name, std::int64_t type,
                                      std::int64_t disposition, std::optional<std::string> path,
                                      std::optional<std::string> executable = std::nullopt) {
        std::vector<ArchiveBuilder::Field> fields = {{"name", ArchiveBuilder::ref(b.string(name))},
                                                     {"type", ArchiveBuilder::integer(type)},
                                                     {"disposition", ArchiveBuilder::integer(disposition)},
                                                     {"developerName", ArchiveBuilder::ref(b.string("Dev Co"))},
                                                     {"teamIdentifier", ArchiveBuilder::ref(b.string("TEAM000001"))}};
        if (path) fields.emplace_back("url", ArchiveBuilder::ref(b.url("file://" + *path)));
        if (executable) fields.emplace_back("executablePath", ArchiveBuilder::ref(b.string(*executable)));
        return b.object("ItemRecord", fields);
    }

    void SetUp() override {
        scanner.runnerFor = tools.maker();
        scanner.btmFolder = root / "var/db/btm";
        scanner.btmUser = userUuid;
        // Only /bin/sh and paths ending in /MacOS/Tool have a signer; every other path has none.
        scanner.signer = [](const std::string& path) -> std::optional<std::string> {
            if (path == "/bin/sh") return "Apple";
            if (path.ends_with("/MacOS/Tool")) return "TOOLTEAM01";
            return std::nullopt;
        };
    }
};

TEST_F(Mac, ScanListsEveryKindOfItemInOrder) {
    // The user's agents: XML and binary lists, read in name order.
    auto script = fake.text("Users/me/bin/job.sh", "echo").string();
    auto tool = fake.text("Users/me/bin/tool", "").string();
    // b.agent has no RunAtLoad. Its expected targets keep only the program and the existing
    // absolute script: "sh", "-c", the relative name and the absent /nowhere path are dropped.
    plist("Users/me/Library/LaunchAgents/b.agent.plist",
          {{"Label", text("b.agent")}, {"Program", text("/bin/sh")},
           {"ProgramArguments", strings({"sh", "-c", "relative.sh", "/nowhere/x.sh", script})}});
    // Written in binary form with no Label, so the expected label is the file name without
    // ".plist"; "~" is expected to expand to the home folder.
    plist("Users/me/Library/LaunchAgents/a.agent.plist",
          {{"ProgramArguments", strings({"~/bin/tool"})}, {"RunAtLoad", plist_new_bool(1)}}, true);
    // Not a .plist file: it gives neither an item nor an unreadable entry.
    fake.text("Users/me/Library/LaunchAgents/notes.txt", "not a property list");

    // The system's agents and daemons.
    fake.folder("opt");
    auto optTool = fake.text("opt/tool", "").string();
    // opt/gone does not exist, yet this program is expected not missing, because its file name
    // matches the executable name "Tool" of an installed app.
    plist("Library/LaunchAgents/appexec.plist", {{"Program", text(at("opt/gone/Tool"))}});
    // A bare name with no working directory: program kept, not missing, no targets.
    plist("Library/LaunchAgents/bare.plist", {{"Program", text("tool")}});
    plist("Library/LaunchAgents/missing.plist", {{"Program", text(at("opt/gone/other"))}});
    // BundleProgram outside any bundle is expected to give no program, and the item is not
    // missing.
    plist("Library/LaunchAgents/none.plist", {{"Label", text("none")}, {"BundleProgram", text("Contents/MacOS/x")}});
    // "./tool" is resolved against WorkingDirectory, giving the existing opt/tool.
    plist("Library/LaunchAgents/relative.plist", {{"Program", text("./tool")}, {"WorkingDirectory", text(at("opt"))}});
    // An empty file is the only path expected in unreadable.
    fake.text("Library/LaunchDaemons/corrupt.plist", "");

    // An application with a login helper, an agent and a corrupt list inside.
    app("Applications/Tool.app", "Tool");
    auto toolExe = fake.text("Applications/Tool.app/Contents/MacOS/Tool", "").string();
    app("Applications/Tool.app/Contents/Library/LoginItems/Helper.app", "Helper");
    plist("Applications/Tool.app/Contents/Library/LaunchAgents/com.tool.agent.plist",
          {{"Label", text("com.tool.agent")}, {"BundleProgram", text("Contents/MacOS/Tool")},
           {"RunAtLoad", plist_new_bool(1)}});
    // A corrupt list inside an app gives neither an item nor an unreadable entry.
    fake.text("Applications/Tool.app/Contents/Library/LaunchDaemons/broken.plist", "<plist>");

    // A browser extension.
    const std::string extension = "Users/me/Library/Application Support/Google/Chrome/Default/Extensions/"
                                  "abcdefghijklmnopabcdefghijklmnop";
    // The label comes from the manifest name; the path is the extension folder, the target its
    // version folder, and the owner "Chrome".
    fake.text(extension + "/1.0/manifest.json", R"({"name": "Helper Ext"})");

    tools.on("/usr/bin/crontab -l", "SHELL=/bin/sh\n# nightly\n\n  */5 * * * * /bin/true --flag  \n0 * * * * " +
                                        at("jobs/gone") + " > /dev/null\n@daily echo hi\n");
    tools.on("/usr/bin/profiles list", "_computerlevel[1] attribute: profileIdentifier: com.example.wifi\n");
    // "MDM enrollment: Yes" is expected to set managed to true.
    tools.on("/usr/bin/profiles status -type enrollment", "Enrolled via DEP: No\nMDM enrollment: Yes (User Approved)\n");

    // The store: switches for items found above, login items of its own.
    const std::string helperPath = at("Applications/Tool.app/Contents/Library/LoginItems/Helper.app");
    // The store's URL for b.agent goes through a symlink; disposition 0 is expected to turn the
    // real file's item off.
    auto viaLink = fake.link("Users/me/links/b.plist", home / "Library/LaunchAgents/b.agent.plist").string();
    // The trashed app is not in any scanned folder. Only the store lists it, and it is expected as
    // a missing login item named "Old" with no targets.
    auto trashed = fake.text("Users/me/.Trash/Old.app/Contents/MacOS/Old", "").string();
    storeFile([&](ArchiveBuilder& b) {
        // The type 4 helper record is expected both to switch on the app's helper and to appear as
        // a login item. The type 8 records match agents by URL or by executable path.
        return std::vector<ArchiveBuilder::Uid>{
            record(b, "Helper", 4, 1, helperPath),
            record(b, "b agent", 8, 0, viaLink),
            record(b, "a agent", 8, 1, std::nullopt, tool),
            record(b, "Old", 1, 1, std::nullopt, trashed),
        };
    });

    // true asks for signers; the later test with false expects none.
    BackgroundScan scan = scanner.scan(true);

    const std::string userAgents = (home / "Library/LaunchAgents/").string();
    const std::string helperExe = helperPath + "/Contents/MacOS/Helper";
    // Expected order: user agents in name order, system agents, inside-apps items, cron lines,
    // browser extensions, profiles, and login items from the store.
    const std::vector<BackgroundItem> expected = {
        expect(Scope::userAgent, userAgents + "a.agent.plist", "a.agent", tool, true, false, std::nullopt,
               std::nullopt, Strings{tool}, true),
        expect(Scope::userAgent, userAgents + "b.agent.plist", "b.agent", "/bin/sh", false, false, "Apple",
               std::nullopt, Strings{"/bin/sh", script}, false),
        expect(Scope::systemAgent, at("Library/LaunchAgents/appexec.plist"), "appexec", at("opt/gone/Tool"), false,
               false, std::nullopt, std::nullopt, Strings{at("opt/gone/Tool")}),
        expect(Scope::systemAgent, at("Library/LaunchAgents/bare.plist"), "bare", "tool", false, false, std::nullopt,
               std::nullopt, Strings{}),
        expect(Scope::systemAgent, at("Library/LaunchAgents/missing.plist"), "missing", at("opt/gone/other"), false,
               true, std::nullopt, std::nullopt, Strings{}),
        expect(Scope::systemAgent, at("Library/LaunchAgents/none.plist"), "none", std::nullopt, false, false,
               std::nullopt, std::nullopt, Strings{}),
        expect(Scope::systemAgent, at("Library/LaunchAgents/relative.plist"), "relative", optTool, false, false,
               std::nullopt, std::nullopt, Strings{optTool}),
        expect(Scope::insideApps, helperPath, "Helper", helperExe, false, false, std::nullopt, "Tool",
               Strings{helperExe}, true),
        expect(Scope::insideApps, at("Applications/Tool.app/Contents/Library/LaunchAgents/com.tool.agent.plist"),
               "com.tool.agent", toolExe, true, false, "TOOLTEAM01", "Tool", Strings{toolExe}),
        expect(Scope::scheduled, "crontab", "*/5 * * * * /bin/true --flag", "/bin/true", false, false, std::nullopt,
               std::nullopt, Strings{"/bin/true"}),
        expect(Scope::scheduled, "crontab", "0 * * * * " + at("jobs/gone") + " > /dev/null", at("jobs/gone"), false,
               true, std::nullopt, std::nullopt, Strings{}),
        expect(Scope::scheduled, "crontab", "@daily echo hi", std::nullopt, false, false, std::nullopt, std::nullopt,
               Strings{}),
        expect(Scope::browserExtension, fake.path(extension), "Helper Ext", std::nullopt, false, false, std::nullopt,
               "Chrome", Strings{fake.path(extension + "/1.0")}),
        expect(Scope::profile, "profile:com.example.wifi", "com.example.wifi", std::nullopt, false, false,
               std::nullopt, std::nullopt, std::nullopt),
        expect(Scope::loginItem, helperPath, "Helper", helperPath, true, false, "TEAM000001", "Dev Co",
               Strings{helperPath}, true),
        expect(Scope::loginItem, "Old", "Old", trashed, true, true, "TEAM000001", "Dev Co", Strings{}, true),
    };
    ASSERT_EQ(scan.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(scan.items[i], expected[i]) << "item " << i;
    EXPECT_EQ(scan.unreadable, Strings{at("Library/LaunchDaemons/corrupt.plist")});
    EXPECT_EQ(scan.managed, true);
    EXPECT_EQ(scan.switches, true);
    EXPECT_EQ(scan.otherPlaces, std::nullopt);
    // Three missing: missing.plist, jobs/gone and Old.
    EXPECT_EQ(scan.missing(), 3);
}

TEST_F(Mac, StopEndsTheFolderReadingButNotTheRest) {
    plist("Users/me/Library/LaunchAgents/a.plist", {{"Program", text("/bin/sh")}});
    app("Applications/Tool.app", "Tool");
    app("Applications/Tool.app/Contents/Library/LoginItems/Helper.app", "Helper");
    tools.on("/usr/bin/crontab -l", "@daily /bin/true\n");
    tools.on("/usr/bin/profiles list", "profileIdentifier: p\n");
    tools.on("/usr/bin/profiles status", "MDM enrollment: No\n");
    storeFile([](ArchiveBuilder& b) { return std::vector<ArchiveBuilder::Uid>{record(b, "Login", 1, 0, "/x")}; });

    // The flag is set before the scan starts, so every folder-based scope yields nothing; the
    // cron, profiles and store items remain.
    auto stop = std::make_shared<StopFlag>();
    stop->stop();
    BackgroundScan scan = scanner.scan(false, stop);
    std::vector<Scope> scopes;
    for (const auto& item : scan.items) scopes.push_back(item.scope);
    EXPECT_EQ(scopes, (std::vector<Scope>{Scope::scheduled, Scope::profile, Scope::loginItem}));
    EXPECT_EQ(scan.managed, false);
    // The store record's disposition 0 gives enabled false.
    EXPECT_EQ(scan.items[2].enabled, false);
}

TEST_F(Mac, StoreDecidesSwitches) {
    plist("Users/me/Library/LaunchAgents/a.plist", {{"Program", text("/bin/sh")}});
    // With no store file, switches is false and enabled stays unknown. The status command has no
    // scripted answer, so managed is unknown.
    BackgroundScan scan = scanner.scan(false);
    EXPECT_EQ(scan.switches, false) << "no store file";
    EXPECT_EQ(scan.items[0].enabled, std::nullopt);
    EXPECT_EQ(scan.managed, std::nullopt) << "the status tool failed";

    // An empty store sets switches to true, but an item it does not list still has enabled
    // unknown.
    storeFile([](ArchiveBuilder&) { return std::vector<ArchiveBuilder::Uid>{}; });
    scan = scanner.scan(false);
    EXPECT_EQ(scan.switches, true);
    ASSERT_EQ(scan.items.size(), 1u);
    EXPECT_EQ(scan.items[0].enabled, std::nullopt);
    EXPECT_EQ(scan.items[0].signer, std::nullopt) << "signers not asked for";
}

TEST_F(Mac, ApplicationFoldersDefaultToRootThenHome) {
    // Defaults: the root's Applications before the home's; user agents, then system agents, then
    // system daemons.
    EXPECT_EQ(scanner.appFolders, (std::vector<fs::path>{root / "Applications", home / "Applications"}));
    EXPECT_EQ(scanner.folders, (std::vector<BackgroundItems::Folder>{
                                   {home / "Library/LaunchAgents", Scope::userAgent},
                                   {root / "Library/LaunchAgents", Scope::systemAgent},
                                   {root / "Library/LaunchDaemons", Scope::systemDaemon}}));
    app("Applications/A.app", "A");
    app("Users/me/Applications/B.app", "B");
    fake.folder("Applications/Folder");
    fake.folder("Applications/.Hidden.app");
    auto bundles = scanner.appBundles();
    // Four folders exist but three bundles are expected, and the home's B.app comes last.
    ASSERT_EQ(bundles.size(), 3u);
    EXPECT_EQ(bundles.back(), home / "Applications/B.app");
    EXPECT_EQ(BackgroundItems::executableName(root / "Applications/A.app"), "A");
    // A folder without an Info.plist has no executable name.
    EXPECT_EQ(BackgroundItems::executableName(root / "Applications/Folder"), std::nullopt);
}

TEST_F(Mac, MissingOnlyWhenTheNearestFolderCanBeListed) {
    fake.folder("opt/bin");
    auto present = fake.text("opt/bin/present", "").string();
    struct Case {
        std::string program;
        bool missing;
    };
    const Case cases[] = {
        {present, false},
        {at("opt/bin/absent"), true},
        {at("opt/gone/deeper/absent"), true},
        {at("opt/gone/deeper/Tool"), false},  // an application's executable name
    };
    // The second argument lists app executable names; a program whose file name is among them is
    // never missing, even under an absent folder.
    for (const auto& c : cases) EXPECT_EQ(scanner.isMissing(c.program, {"Tool"}), c.missing) << c.program;

    fake.folder("locked/inner");
    // With the locked folder unreadable, the nearest existing folder cannot be listed, so a path
    // below it is expected not missing. A path in the listable opt/bin still is missing; status 0
    // is expected from the run that checks both.
    fs::permissions(root / "locked", fs::perms::none);
    int status = runUnprivileged([&] {
        return !scanner.isMissing(at("locked/inner/absent"), {}) && scanner.isMissing(at("opt/bin/absent"), {});
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Mac, UnlistableLaunchFolderIsReported) {
    plist("Library/LaunchDaemons/d.plist", {{"Program", text("/bin/sh")}});
    // Write permission only, so the folder cannot be listed: the run expects no items and the
    // folder itself reported as unreadable.
    fs::permissions(root / "Library/LaunchDaemons", fs::perms::owner_write);
    int status = runUnprivileged([&] {
        BackgroundScan scan = scanner.scan(false);
        return scan.items.empty() && scan.unreadable == Strings{at("Library/LaunchDaemons")};
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Mac, CronAndProfilesFromTheTools) {
    // No scripted answer makes the tool fail; an answer flagged as timed out is also discarded.
    EXPECT_TRUE(scanner.cron().empty()) << "no cron table: the tool fails";
    tools.on("/usr/bin/crontab -l", ShellResult{"@daily /bin/true\n", "", 0, true});
    EXPECT_TRUE(scanner.cron().empty()) << "timed out";

    // Lines without the marker are skipped. For a line holding the marker twice, the text after
    // the last marker is used, trimmed: "two".
    tools.on("profiles list", "a profileIdentifier: one\nno marker here\nx profileIdentifier: y profileIdentifier:  two \n");
    tools.on("profiles status", "MDM enrollment: No\n");
    auto [items, managed] = scanner.profiles();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].path, "profile:two");
    EXPECT_EQ(items[1].label, "two");
    EXPECT_EQ(managed, false);
}

TEST_F(Mac, ProgramPathsThatLeaveTheBundleOrHoldANulAreMissing) {
    const fs::path bundle = root / "Applications/Tool.app";
    fake.text("Applications/Tool.app/Contents/MacOS/Tool", "");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    auto dictionary = [](const Pairs& pairs) {
        // The dictionary is built by hand with parallel keys and text items, so values can hold an
        // embedded NUL.
        PlistValue d;
        d.kind = PlistValue::Kind::dictionary;
        for (const auto& [key, value] : pairs) {
            d.keys.push_back(key);
            d.items.emplace_back();
            d.items.back().text = value;
        }
        return d;
    };
    using namespace std::string_literals;
    // Each case must give no program, a missing program, no signer and no targets: an absolute or
    // escaping BundleProgram, an empty one, and a NUL inside BundleProgram, Program or
    // WorkingDirectory.
    const Pairs cases[] = {
        {{"BundleProgram", "/bin/sh"}},
        {{"BundleProgram", "../../../../bin/sh"}},
        {{"BundleProgram", "Contents/../../Other.app/Contents/MacOS/Other"}},
        {{"BundleProgram", ""}},
        {{"BundleProgram", "Contents/MacOS/Tool\0/x"s}},
        {{"Program", "/bin/sh\0/x"s}},
        {{"ProgramArguments", "unused"}, {"Program", "sh"}, {"WorkingDirectory", "/bin\0/x"s}},
    };
    for (const auto& keys : cases) {
        BackgroundItem item = scanner.launchdItem(bundle / "Contents/Library/LaunchAgents/a.plist", dictionary(keys),
                                                  Scope::insideApps, bundle, {}, true);
        EXPECT_EQ(item.program, std::nullopt) << keys.front().second;
        EXPECT_TRUE(item.programMissing) << keys.front().second;
        EXPECT_EQ(item.signer, std::nullopt) << keys.front().second;
        EXPECT_EQ(item.targets, Strings{}) << keys.front().second;
    }

    // A login helper whose executable name is a path of its own.
    for (const char* name : {"/bin/sh", "../../../../../../bin/sh"}) {
        // An absolute or escaping CFBundleExecutable must leave the helper with no program, marked
        // missing, still owned by "Tool".
        app("Applications/Tool.app/Contents/Library/LoginItems/Helper.app", name);
        auto items = scanner.helpers(bundle, {}, true);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0], expect(Scope::insideApps, (bundle / "Contents/Library/LoginItems/Helper.app").string(),
                                   "Helper", std::nullopt, false, true, std::nullopt, "Tool", Strings{}))
            << name;
    }
}

TEST(CurrentUser, IdentityFromTheDirectoryTool) {
    struct Case {
        ShellResult answer;
        std::optional<std::string> uuid;
    };
    // Accepted only with exit status 0 and dashed UUID form, after trimming whitespace. A non-zero
    // status, a path, an undashed hex string or a tool that could not start all give no uuid.
    const Case cases[] = {
        {{"  5A3B1C2D-0000-4E5F-8A9B-0123456789AB\n", "", 0, false}, "5A3B1C2D-0000-4E5F-8A9B-0123456789AB"},
        {{"5A3B1C2D-0000-4E5F-8A9B-0123456789AB\n", "", 1, false}, std::nullopt},
        {{"../../etc/passwd\n", "", 0, false}, std::nullopt},
        {{"5A3B1C2D00004E5F8A9B0123456789AB\n", "", 0, false}, std::nullopt},
        {{"", "", ShellResult::couldNotStart, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedRunner tool;
        tool.fallback = c.answer;
        EXPECT_EQ(BackgroundItems::currentUserUUID(tool), c.uuid) << c.answer.stdoutText;
        // Each case makes exactly one call, asking for the uuid of the current uid.
        EXPECT_EQ(tool.calls(), (std::vector<ScriptedRunner::Call>{
                                    {"/usr/bin/dsmemberutil", {"getuuid", "-u", std::to_string(getuid())}}}));
    }
}

// Making a scanner runs nothing; the scan itself asks for the user's identity.
TEST(BackgroundItemsIdentity, LookedUpByTheScanNotTheScanner) {
    FakeHome fake;
    ScriptedRunner tools;
    Environment env = fake.environment();
    env.runnerFor = tools.maker();
    BackgroundItems scanner(env);
    EXPECT_TRUE(tools.calls().empty());
    EXPECT_EQ(scanner.btmUser, std::nullopt);

    // Only the scan itself is expected to call dsmemberutil, since btmUser is still unset.
    scanner.btmFolder = fake / "btm";
    scanner.scan(false);
    const auto calls = tools.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        ScriptedRunner::Call{"/usr/bin/dsmemberutil", {"getuuid", "-u", std::to_string(getuid())}}),
              calls.end());
}

}  // namespace
