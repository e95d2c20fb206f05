/*
 * Tests how BackgroundItems::extensions lists browser extensions as BackgroundItem values. It
 * covers three sources: profile folders laid out as Extensions/<id>/<version>/manifest.json, the
 * extensions.json add-on list of each profile, and lines printed by pluginkit, which a
 * ScriptedRunner answers. Each list() call installs the scripted runner into the environment, and
 * the results are compared with items built by extension(). The last test applies byte bounds,
 * value bounds and file-kind checks to the add-on lists and to the manifests.
 */
#include "system/BrowserExtensions.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "fixtures/FakeHome.h"
#include "support/ScriptedRunner.h"
#include "system/BackgroundItems.h"

namespace fs = std::filesystem;

namespace {

// The application support folder, relative to the fake home.
const std::string support = "Library/Application Support/";
const std::string idA = "aaaabbbbccccddddeeeeffffgggghhhh";
const std::string idB = "bbbbccccddddeeeeffffgggghhhhiiii";
// Identifier folders must have exactly this many characters. The tests use 31 and 33 characters to
// show that other lengths are passed over.
constexpr std::size_t extensionIdLength = 32;

// Builds an expected item of scope browserExtension. signer stays empty unless it is given.
BackgroundItem extension(std::string path, std::string label, std::string owner, std::vector<std::string> targets,
                         std::optional<std::string> signer = std::nullopt) {
    BackgroundItem item;
    item.path = std::move(path);
    item.label = std::move(label);
    item.scope = BackgroundItem::Scope::browserExtension;
    item.owner = std::move(owner);
    item.signer = std::move(signer);
    item.targets = std::move(targets);
    return item;
}

class BrowserExtensionsTest : public ::testing::Test {
protected:
    FakeHome home;
    ScriptedRunner tool;
    Environment env = home.environment();

    // Installs the scripted runner before each listing. The calls recorded by tool add up over
    // listings, so a test that lists twice sees calls from both. Signers are looked up only when
    // `signers` is true.
    std::vector<BackgroundItem> list(bool signers = false) {
        env.runnerFor = tool.maker();
        return BackgroundItems(env).extensions(signers);
    }

    // Writes the manifest and returns the version folder. The id folder above it becomes the
    // item's path, and the version folder its target.
    fs::path version(const std::string& browser, const std::string& profile, const std::string& id,
                     const std::string& version, const std::string& manifest = "{\"name\": \"Ext\"}") {
        std::string folder = support + browser + "/" + profile + "/Extensions/" + id + "/" + version;
        home.text(folder + "/manifest.json", manifest);
        return home / folder;
    }
};

}  // namespace

TEST_F(BrowserExtensionsTest, ChromiumProfilesGiveOneItemPerExtension) {
    fs::path defaultExt = version("BraveSoftware/Brave-Browser", "Default", idA, "2.0.1_0",
                                  R"({"name": "Dark Reader"})");
    fs::path profileExt = version("BraveSoftware/Brave-Browser", "Profile 2", idA, "2.0.1_0");
    // Guest Profile and System Profile are not read, so idB from them does not appear.
    version("BraveSoftware/Brave-Browser", "Guest Profile", idB, "1.0");
    version("BraveSoftware/Brave-Browser", "System Profile", idB, "1.0");
    version("BraveSoftware/Brave-Browser", "Default", idA.substr(1), "1.0");  // 31 characters
    version("BraveSoftware/Brave-Browser", "Default", idA + "a", "1.0");      // 33 characters
    // An id folder with no version folder gives no item.
    home.folder(support + "BraveSoftware/Brave-Browser/Default/Extensions/" + idB);  // no version
    // A manifest that is not JSON leaves the label as the extension's identifier.
    fs::path chromeExt = version("Google/Chrome", "Default", idB, "1.0", "not json");

    std::vector<BackgroundItem> items = list();
    std::vector<BackgroundItem> expected = {
        extension(chromeExt.parent_path().string(), idB, "Chrome", {chromeExt.string()}),
        extension(defaultExt.parent_path().string(), "Dark Reader", "Brave", {defaultExt.string()}),
        extension(profileExt.parent_path().string(), "Ext", "Brave (Profile 2)", {profileExt.string()}),
    };
    // Profile folders come in the order the system lists them.
    if (items.size() == 3 && items[1].owner != "Brave") std::swap(expected[1], expected[2]);
    EXPECT_EQ(items, expected);
}

TEST_F(BrowserExtensionsTest, TheNewestVersionFolderIsRead) {
    version("Vivaldi", "Default", idA, "1.9.0_0", R"({"name": "Old"})");
    // The expected label shows that "1.10.0_0" counts as newer than "1.9.0_0", which means
    // versions are not compared as plain text.
    fs::path newest = version("Vivaldi", "Default", idA, "1.10.0_0", R"({"name": "New"})");
    std::vector<BackgroundItem> items = list();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "New");
    EXPECT_EQ(items[0].targets, std::vector<std::string>{newest.string()});
}

TEST_F(BrowserExtensionsTest, AManifestNestedBeyondReasonReadsAsNoManifest) {
    // The value is nested 5000 arrays deep. The manifest is refused, and the label falls back to
    // the identifier.
    const std::string deep = R"({"name": "Deep", "x": )" + std::string(5000, '[') + std::string(5000, ']') + "}";
    version("Google/Chrome", "Default", idA, "1.0", deep);
    std::vector<BackgroundItem> items = list();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, idA);
}

TEST_F(BrowserExtensionsTest, ManifestNamesComeFromLocaleMessages) {
    struct Case {
        std::string manifest;
        std::vector<std::pair<std::string, std::string>> messages;  // locale, messages.json
        std::optional<std::string> expected;
    };
    // In these cases a "__MSG_<key>__" name is looked up under
    // _locales/<default_locale>/messages.json, with the key matched regardless of case (APPNAME
    // matches appName). When the default locale lacks the key, "en" is tried next. An entry
    // without "message", or no locale at all, gives no name. "__MSG_appName_", which lacks the
    // closing underscores, is kept as a plain name. A manifest without "name", or one that is not
    // an object, gives no name.
    const Case cases[] = {
        {R"({"name": "Plain Name"})", {}, "Plain Name"},
        {R"({"name": "__MSG_appName__", "default_locale": "fr"})",
         {{"fr", R"({"APPNAME": {"message": "Nom"}})"}, {"en", R"({"appName": {"message": "Name"}})"}},
         "Nom"},
        {R"({"name": "__MSG_appName__", "default_locale": "de"})",
         {{"de", R"({"other": {"message": "Anders"}})"}, {"en", R"({"appname": {"message": "Name"}})"}},
         "Name"},
        {R"({"name": "__MSG_appName__"})", {{"en", R"({"appName": {"description": "no message"}})"}}, std::nullopt},
        {R"({"name": "__MSG_appName__"})", {}, std::nullopt},
        {R"({"name": "__MSG_appName_"})", {{"en", R"({"appName_": {"message": "Name"}})"}}, "__MSG_appName_"},
        // A locale that would lead out of the extension's folder is not read.
        {R"({"name": "__MSG_appName__", "default_locale": "../../../elsewhere"})",
         {{"../../../elsewhere", R"({"appName": {"message": "Planted"}})"}, {"en", R"({"appName": {"message": "Name"}})"}},
         "Name"},
        {R"({"title": "No name"})", {}, std::nullopt},
        {R"(["name"])", {}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, so the locales of one case are never seen by another.
        std::string folder = "case" + std::to_string(n++) + "/ext/1.0";
        home.text(folder + "/manifest.json", c.manifest);
        for (const auto& [locale, messages] : c.messages) home.text(folder + "/_locales/" + locale + "/messages.json", messages);
        EXPECT_EQ(BrowserExtensions::chromiumName(home / folder), c.expected) << c.manifest;
    }
}

TEST_F(BrowserExtensionsTest, FirefoxAddonsOfTheProfile) {
    fs::path addonFile = home.file(support + "Firefox/Profiles/abcd.default-release/extensions/ublock@x.xpi", 10);
    // The expected result shows that only entries with type "extension" and location "app-profile"
    // become items, so the theme and the built-in entry give nothing. A name comes from
    // defaultLocale.name, or else from the id, or else is "?". With no "path", the list file
    // itself is used as the path and target. A path to a missing file is kept as the path but
    // gives no target. The entry with a NUL in its path, and the one with numbers where text
    // belongs, give nothing.
    fs::path listFile = home.text(support + "Firefox/Profiles/abcd.default-release/extensions.json", R"({
      "schemaVersion": 35,
      "addons": [
        {"id": "ublock@x", "type": "extension", "location": "app-profile",
         "defaultLocale": {"name": "uBlock Origin"}, "path": ")" + addonFile.string() + R"("},
        {"id": "theme@x", "type": "theme", "location": "app-profile", "path": "/nowhere/theme.xpi"},
        {"id": "builtin@x", "type": "extension", "location": "app-system-defaults"},
        {"id": "nopath@x", "type": "extension", "location": "app-profile", "defaultLocale": {}},
        {"type": "extension", "location": "app-profile", "path": "/nowhere/gone.xpi"},
        {"id": "nul@x", "type": "extension", "location": "app-profile", "path": "/bin/sh\u0000/x.xpi"},
        {"id": 7, "type": "extension", "location": 1}
      ]})");
    // A truncated list gives no add-ons for its profile.
    home.text(support + "Firefox/Profiles/broken.default/extensions.json", "{\"addons\": [");
    // One entry that is not an object makes the whole list unreadable: add-on "a" is not expected,
    // although it would otherwise qualify.
    home.text(support + "Firefox/Profiles/mixed.default/extensions.json",
              R"({"addons": [{"id": "a", "type": "extension", "location": "app-profile"}, 3]})");
    // "addons" holding an object instead of a list gives nothing.
    home.text(support + "Firefox/Profiles/noaddons.default/extensions.json", R"({"addons": {}})");

    EXPECT_EQ(list(), (std::vector<BackgroundItem>{
                          extension(addonFile.string(), "uBlock Origin", "Firefox", {addonFile.string()}),
                          extension(listFile.string(), "nopath@x", "Firefox", {listFile.string()}),
                          extension("/nowhere/gone.xpi", "?", "Firefox", {}),
                      }));
}

TEST_F(BrowserExtensionsTest, SafariExtensionsFromThePluginTool) {
    // Lines are a mark, then "<id>(<version>)", then tab-separated fields ending in a path, and
    // the label is the id before the parenthesis. The expected result keeps only the lines marked
    // "+" and "-". The unmarked line under /System, the line with only three fields, the blank
    // line and the line whose path is relative give no item.
    tool.on("com.apple.Safari.web-extension",
            "+    com.vendor.Blocker.Extension(2.1)\t8E3F1C2A-0000-4000-8000-000000000001\t2024-03-01 10:00:00 "
            "+0000\t/Applications/Blocker.app/Contents/PlugIns/Blocker Extension.appex\n"
            "     com.apple.Safari.Builtin(1.0)\tUUID\t2024-03-01\t/System/Library/Extensions/Builtin.appex\n"
            "!    com.vendor.Short(1.0)\tUUID\t/Applications/Short.app/Contents/PlugIns/Short.appex\n"
            "\n"
            "=    com.vendor.Relative(1.0)\tUUID\tdate\tApplications/Rel.appex\n");
    tool.on("com.apple.Safari.extension",
            "-    com.vendor.Legacy(1.0)\tUUID\tdate\t/Users/me/Library/Safari/Extensions/Legacy.safariextz\n");
    // Only paths containing "Blocker" get a team, and every other path gets none.
    env.signer = [](const std::string& path) -> std::optional<std::string> {
        if (path.find("Blocker") != std::string::npos) return "TEAM123456";
        return std::nullopt;
    };

    const std::string blocker = "/Applications/Blocker.app/Contents/PlugIns/Blocker Extension.appex";
    const std::string legacy = "/Users/me/Library/Safari/Extensions/Legacy.safariextz";
    EXPECT_EQ(list(true), (std::vector<BackgroundItem>{
                              extension(blocker, "com.vendor.Blocker.Extension", "Safari", {blocker}, "TEAM123456"),
                              extension(legacy, "com.vendor.Legacy", "Safari", {legacy}),
                          }));
    std::vector<std::string> calls = tool.lines();
    // The last two runner calls are the two pluginkit queries, web extensions first. Earlier
    // listings may have added calls before them.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"/usr/bin/pluginkit -mAv -p com.apple.Safari.web-extension",
                                        "/usr/bin/pluginkit -mAv -p com.apple.Safari.extension"}));

    // Without signers, signer stays empty even for the path the signer function would answer.
    std::vector<BackgroundItem> unsigned_ = list(false);
    ASSERT_EQ(unsigned_.size(), 2u);
    EXPECT_EQ(unsigned_[0].signer, std::nullopt);
}

TEST_F(BrowserExtensionsTest, BrowsersInTurnAndNothingWithoutBrowsers) {
    // An empty home gives no items and no error.
    EXPECT_TRUE(list().empty());

    version("Chromium", "Default", idA, "1");
    version("Google/Chrome", "Default", idA, "1");
    version("Arc/User Data", "Default", idA, "1");
    version("Microsoft Edge", "Default", idA, "1");
    home.text(support + "Firefox/Profiles/p/extensions.json",
              R"({"addons": [{"id": "f@x", "type": "extension", "location": "app-profile"}]})");
    tool.on("web-extension", "+ com.v.E(1)\tU\tD\t/Applications/E.app/Contents/PlugIns/E.appex\n");
    std::vector<std::string> owners;
    for (const auto& item : list()) owners.push_back(item.owner.value_or(""));
    // Browsers are listed in a fixed order, not in the order their folders were written, and the
    // pluginkit source comes last.
    EXPECT_EQ(owners, (std::vector<std::string>{"Chrome", "Edge", "Arc", "Chromium", "Firefox", "Safari"}));
}

namespace {

// `document`, an object, with a list of `count` empty objects added under "x".
std::string withValues(std::string document, std::size_t count) {
    // For example, withValues("{\"a\":1}", 2) gives {"a":1, "x": [{},{}]}. The reserve covers
    // three bytes per value plus the closing bracket.
    std::string values = R"(, "x": [)";
    values.reserve(values.size() + 3 * count + 2);
    for (std::size_t i = 0; i < count; ++i) values += i ? ",{}" : "{}";
    // The list goes in before the last '}', so the document stays a single object.
    document.insert(document.rfind('}'), values + "]");
    return document;
}

// `document` followed by blanks, `bytes` long in all.
std::string paddedTo(std::string document, std::size_t bytes) {
    // Pads with spaces, which keeps the document valid JSON while reaching the exact size.
    document.resize(bytes, ' ');
    return document;
}

}  // namespace

// A profile's list of add-ons and an extension's manifest are read only as
// plain files within bounds of their own, in bytes and in values, and
// anything else reads as an unreadable file does: the profile gives no
// add-on, the extension shows its identifier. None of them keeps the lister
// waiting or fills its memory.
TEST_F(BrowserExtensionsTest, AProfileFileBeyondItsBoundsOrNoPlainFileReadsAsUnreadable) {
    // The bounds this test assumes: 8 MiB for an add-on list and 1 MiB for a manifest. A file
    // exactly at its bound must still be read.
    constexpr std::size_t listBytes = 8u << 20, manifestBytes = 1u << 20;
    using Make = std::function<void(const fs::path& file, const std::string& document, std::size_t bound)>;
    const auto write = [](const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    };
    // Makes a case that puts a symbolic link to `target` where the file should be.
    const auto link = [](const char* target) -> Make {
        return [target](const fs::path& file, const std::string&, std::size_t) {
            fs::create_directories(file.parent_path());
            fs::create_symlink(target, file);
        };
    };
    struct Case {
        const char* what;
        Make make;
        bool read;
    };
    const Case cases[] = {
        {"a plain file", [&](const fs::path& f, const std::string& d, std::size_t) { write(f, d); }, true},
        {"a file at its bound", [&](const fs::path& f, const std::string& d, std::size_t b) { write(f, paddedTo(d, b)); },
         true},
        {"a file a byte beyond its bound",
         [&](const fs::path& f, const std::string& d, std::size_t b) { write(f, paddedTo(d, b + 1)); }, false},
        {"very many tiny values within the bytes",
         [&](const fs::path& f, const std::string& d, std::size_t b) {
             // About three bytes per empty object keeps the file within its byte bound but past
             // any reasonable count of values. For the 8 MiB list that is 8388608 / 3 - 100 =
             // 2796102 objects.
             const std::string many = withValues(d, b / 3 - 100);
             ASSERT_LE(many.size(), b);
             write(f, many);
         },
         false},
        {"a link to the reader's own page map", link("/proc/self/pagemap"), false},
        {"a link to a device", link("/dev/zero"), false},
        {"a pipe",
         [](const fs::path& f, const std::string&, std::size_t) {
             fs::create_directories(f.parent_path());
             // Opening a pipe for reading with no writer blocks. The listing must pass this file
             // over rather than wait.
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         false},
    };
    std::set<std::string> expected;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        const std::string addon = "addon" + std::to_string(n) + "@x";
        // The same first 31 letters with a different last letter per case, so each case gets its
        // own 32-character extension folder.
        const std::string id = std::string(extensionIdLength - 1, 'a') + static_cast<char>('a' + n);
        c.make(home / (support + "Firefox/Profiles/p" + std::to_string(n) + "/extensions.json"),
               R"({"addons": [{"id": ")" + addon + R"(", "type": "extension", "location": "app-profile"}]})",
               listBytes);
        const fs::path versionFolder = home / (support + "Google/Chrome/Default/Extensions/" + id + "/1.0");
        c.make(versionFolder / "manifest.json", R"({"name": "Extension )" + std::to_string(n) + R"("})",
               manifestBytes);
        // A case whose files are not read expects no add-on, and an extension labelled only with
        // its identifier.
        if (!c.read) continue;
        expected.insert(addon);
        expected.insert("Extension " + std::to_string(n));
    }

    std::set<std::string> labels;
    std::size_t chromium = 0;
    for (const BackgroundItem& item : list()) {
        // An extension whose manifest is not read shows its identifier.
        if (item.owner == "Chrome" && item.label.size() == extensionIdLength) {
            ++chromium;
            continue;
        }
        labels.insert(item.label);
        if (item.owner == "Chrome") ++chromium;
    }
    EXPECT_EQ(labels, expected);
    // Every case yields exactly one extension item, whether its manifest was read or not. An
    // unreadable add-on list, by contrast, gives no item.
    EXPECT_EQ(chromium, std::size(cases));
}
