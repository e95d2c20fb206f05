/*
 * Tests finding and undoing browser home page, startup page and search engine settings that point
 * at listed hijack domains. Homepage::scan walks a fake home's Safari plists, Chromium-family
 * Preferences files and Firefox prefs.js, and returns its findings in a fixed order. Homepage::fix
 * takes one finding, hands a copy of the file to a keep callback before touching anything, and
 * then edits the file in place (Chromium, Firefox) or runs the defaults tool (Safari). Keeper
 * records what the callback receives, and the Chromium tests compare whole files byte for byte to
 * show that a repair changes only its own setting.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "protection/HomePage.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A minimal Safari plist whose HomePage is the given address, with one other key beside it that
// must survive.
std::string safariPlist(const std::string& homePage) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>HomePage</key><string>" + homePage + "</string><key>AutoFillPasswords</key><true/></dict></plist>\n";
}

constexpr const char* chromeFolder = "Library/Application Support/Google/Chrome";

// Preferences with a hijacked home page in mixed case, two hijacked startup pages around one
// harmless one, a search address without a scheme, and an unrelated setting.
json chromePreferences() {
    return json{
        {"homepage", "http://www.SearchBaron.com/?src=hp"},
        {"homepage_is_newtabpage", false},
        {"session", {{"restore_on_startup", 4}, {"startup_urls", {"https://weknow.ac/a", "https://example.org/", "https://weknow.ac/b"}}}},
        {"default_search_provider_data", {{"template_url_data", {{"url", "search.yessearches.com/?q={searchTerms}"}}}}},
        {"bookmark_bar", {{"show_on_all_tabs", true}}},
    };
}

// Records each backup it is handed and keeps a copy of its content.
struct Keeper {
    bool answer = true;
    std::vector<fs::path> backups;
    std::vector<std::string> contents;
    std::vector<unsigned> folderModes;
    // The closure captures this, so the Keeper must outlive every fix call it is given. Besides
    // the path, it records the backup's content at that moment and its folder's permission bits,
    // then returns answer, which decides whether fix goes on.
    Homepage::Keep closure() {
        return [this](const fs::path& backup) {
            backups.push_back(backup);
            contents.push_back(FileIO::read(backup).value_or("<unreadable>"));
            struct stat st {};
            ::stat(backup.parent_path().c_str(), &st);
            folderModes.push_back(st.st_mode & 07777);
            return answer;
        };
    }
};

}  // namespace

TEST(Homepage, HostOfAnAddress) {
    struct Case {
        const char* address;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"weknow.ac/start?x=1", "weknow.ac"},
        {"HTTP://WWW.SearchBaron.COM:8080/q", "www.searchbaron.com"},
        {"https://user:pw@Trovi.com/#frag", "trovi.com"},
        {"chrome://newtab/", "newtab"},
        {"about:blank", std::nullopt},
        {"weknow.ac/go?to=https://example.org", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
    };
    // host lower-cases the address and drops the scheme, credentials, port, path and fragment. A
    // scheme-less address is read as a host. about:blank and an empty host give none, and so does
    // a scheme-less address carrying another address in its query.
    for (const Case& c : cases) EXPECT_EQ(Homepage::host(c.address), c.host) << c.address;
    // hijacker is host plus the domain match: an unlisted host and a look-alike give none.
    EXPECT_EQ(Homepage::hijacker("http://Search.Yahoo.com/"), std::nullopt);
    EXPECT_EQ(Homepage::hijacker("WWW.SEARCHBARON.COM/x"), "searchbaron.com");
    EXPECT_EQ(Homepage::hijacker("https://notsearchbaron.com"), std::nullopt);
}

TEST(Homepage, ScanFindsEveryHijackedSettingInOrder) {
    FakeHome home;
    // The container plist is hijacked; the plain plist points at an unlisted site and yields
    // nothing.
    home.text("Library/Containers/com.apple.Safari/Data/Library/Preferences/com.apple.Safari.plist",
              safariPlist("http://searchmarquis.com/"));
    home.text("Library/Preferences/com.apple.Safari.plist", safariPlist("https://www.apple.com/"));
    home.text(std::string(chromeFolder) + "/Default/Preferences", chromePreferences().dump(2));
    home.text(std::string(chromeFolder) + "/Profile/Preferences", chromePreferences().dump());
    home.text(std::string(chromeFolder) + "/Guest Profile/Preferences", chromePreferences().dump());
    // Unparsable JSON in Profile 2 is skipped without stopping the scan.
    home.text(std::string(chromeFolder) + "/Profile 2/Preferences", "{not json");
    // This file holds non-string values, and the expected list holds nothing from it.
    home.text("Library/Application Support/Microsoft Edge/Profile 1/Preferences",
              json{{"homepage", 7}, {"session", {{"startup_urls", {"https://trovi.com", 3}}}}}.dump());
    // The privacy scan reads Arc; its settings hold no home page to check.
    home.text("Library/Application Support/Arc/User Data/Default/Preferences", chromePreferences().dump());
    // Only the first line sets a home page value; the override key and the line without a value
    // give no finding.
    home.text("Library/Application Support/Firefox/Profiles/x1.default/prefs.js",
              "// Mozilla User Preferences\n\nuser_pref(\"browser.startup.homepage\", \"https://delta-search.com/?s=1\");\n"
              "user_pref(\"browser.startup.homepage_override\", \"https://trovi.com\");\n"
              "user_pref(\"browser.startup.homepage\");\n");

    const std::string preferences = home.path(std::string(chromeFolder) + "/Default/Preferences");
    const std::string prefs = home.path("Library/Application Support/Firefox/Profiles/x1.default/prefs.js");
    const std::vector<HomepageFinding> expected = {
        {"Safari", "com.apple.Safari", "homepage", "http://searchmarquis.com/", "searchmarquis.com",
         home.path("Library/Containers/com.apple.Safari/Data/Library/Preferences/com.apple.Safari.plist")},
        {"Google Chrome", "com.google.Chrome", "homepage", "http://www.SearchBaron.com/?src=hp", "searchbaron.com", preferences},
        {"Google Chrome", "com.google.Chrome", "startup", "https://weknow.ac/a", "weknow.ac", preferences},
        {"Google Chrome", "com.google.Chrome", "startup", "https://weknow.ac/b", "weknow.ac", preferences},
        {"Google Chrome", "com.google.Chrome", "search", "search.yessearches.com/?q={searchTerms}", "yessearches.com",
         preferences},
        {"Firefox", "org.mozilla.firefox", "homepage", "https://delta-search.com/?s=1", "delta-search.com", prefs},
    };
    EXPECT_EQ(Homepage::scan(home.root()), expected);
    // The two startup findings from one file share an id although their addresses differ.
    EXPECT_EQ(expected[2].id(), expected[3].id());
    // A home that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(Homepage::scan(home / "nobody").empty());
}

// As the browser may write it: numbers no double holds, a key twice, text
// beyond ASCII and escaped slashes; a repair changes only its own bytes.
constexpr std::string_view chromeText =
    "{\"account_id\":123456789012345678901234567890,\"zoom\":1.10000000000000008881784197001,\n"
    " \"homepage\":\"http://first.example/\",\"name\":\"J\xC3\xB6rg \\u2013 \xE6\x9D\xB1\xE4\xBA\xAC \\ud83d\\ude00\","
    "\"homepage\":\"http://www.SearchBaron.com/?src=hp\",\n"
    " \"homepage_is_newtabpage\":false,\n"
    " \"session\":{\"restore_on_startup\":4,\"startup_urls\":[\"https://weknow.ac/a\",\"https://example.org/\","
    "\"https:\\/\\/weknow.ac\\/b\"]},\n"
    " \"default_search_provider_data\":{\"template_url_data\":{\"url\":\"search.yessearches.com/?q={searchTerms}\"}},\n"
    " \"bookmark_bar\":{\"show_on_all_tabs\":true},\"dup\":1,\"dup\":-0.0e-7}\n";

// Replaces the first occurrence of cut with put. A missing cut fails the test but leaves the text
// as it was, so the later expectations still run.
std::string without(std::string text, std::string_view cut, std::string_view put = "") {
    const auto at = text.find(cut);
    EXPECT_NE(at, std::string::npos) << cut;
    if (at != std::string::npos) text.replace(at, cut.size(), put);
    return text;
}

TEST(Homepage, ChromiumRepairsChangeOnlyTheirSetting) {
    FakeHome home;
    FakeHome scratch;
    const fs::path file = home.text(std::string(chromeFolder) + "/Default/Preferences", std::string(chromeText));
    const std::string original = *FileIO::read(file);
    auto finding = [&](const char* field, const char* value) {
        return HomepageFinding{"Google Chrome", "com.google.Chrome", field, value, "weknow.ac", file.string()};
    };

    Keeper keeper;
    ASSERT_TRUE(Homepage::fix(finding("startup", "https://weknow.ac/b"), keeper.closure(),
                              home.environment().runnerFor, scratch.root()));
    // The copy was made before anything changed, under the browser's name,
    // in a folder of its own that only this user can enter.
    ASSERT_EQ(keeper.backups.size(), 1u);
    EXPECT_EQ(keeper.backups[0].filename(), "Google Chrome Preferences before Kelvra Vima");
    // The backup sits in a folder one level under the scratch root, with mode 0700, and holds the
    // original bytes; that folder is gone once fix returns.
    EXPECT_EQ(keeper.backups[0].parent_path().parent_path(), scratch.root());
    EXPECT_EQ(keeper.folderModes[0], 0700u);
    EXPECT_EQ(keeper.contents[0], original);
    EXPECT_TRUE(fs::is_empty(scratch.root()));

    // The startup repair removes only the entry whose address matches the finding, even though the
    // file writes it with escaped slashes, and changes restore_on_startup from 4 to 5; the other
    // hijacked entry stays.
    std::string expected = without(original, ",\"https:\\/\\/weknow.ac\\/b\"");
    expected = without(expected, "\"restore_on_startup\":4", "\"restore_on_startup\":5");
    EXPECT_EQ(*FileIO::read(file), expected);

    ASSERT_TRUE(Homepage::fix(finding("homepage", "http://www.SearchBaron.com/?src=hp"), keeper.closure(),
                              home.environment().runnerFor, scratch.root()));
    ASSERT_TRUE(Homepage::fix(finding("search", "search.yessearches.com/?q={searchTerms}"), keeper.closure(),
                              home.environment().runnerFor, scratch.root()));
    // The home page repair removes both homepage keys, the hijacked one and the earlier duplicate,
    // and switches the new tab choice on. The search repair removes default_search_provider_data
    // along with the separator after it.
    expected = without(expected, "\"homepage\":\"http://first.example/\",");
    expected = without(expected, "\"homepage\":\"http://www.SearchBaron.com/?src=hp\",\n ");
    expected = without(expected, "\"homepage_is_newtabpage\":false", "\"homepage_is_newtabpage\":true");
    expected = without(expected, "\"default_search_provider_data\":{\"template_url_data\":{\"url\":"
                                 "\"search.yessearches.com/?q={searchTerms}\"}},\n ");
    EXPECT_EQ(*FileIO::read(file), expected);

    // Nothing left to change: no rewrite, and the caller hears so.
    EXPECT_FALSE(Homepage::fix(finding("search", "search.yessearches.com/?q={searchTerms}"), keeper.closure(),
                               home.environment().runnerFor, scratch.root()));
    EXPECT_FALSE(Homepage::fix(finding("startup", "https://weknow.ac/b"), keeper.closure(),
                               home.environment().runnerFor, scratch.root()));
    EXPECT_EQ(*FileIO::read(file), expected);
}

TEST(Homepage, ChromiumRepairAddsTheNewTabChoiceInTheFilesSpacing) {
    FakeHome home;
    const fs::path file = home.text(std::string(chromeFolder) + "/Profile 1/Preferences",
                                    "{\n  \"a\": 1,\n  \"homepage\": \"http://searchbaron.com/\",\n  \"b\": [ 2 ]\n}");
    Keeper keeper;
    ASSERT_TRUE(Homepage::fix({"Google Chrome", "com.google.Chrome", "homepage", "http://searchbaron.com/",
                               "searchbaron.com", file.string()},
                              keeper.closure(), home.environment().runnerFor, home.root()));
    // With no homepage_is_newtabpage key present, the repair removes the home page and appends the
    // choice as the last member, indented and spaced like its neighbours.
    EXPECT_EQ(*FileIO::read(file), "{\n  \"a\": 1,\n  \"b\": [ 2 ],\n  \"homepage_is_newtabpage\": true\n}");
}

TEST(Homepage, NothingChangesWithoutAKeptBackup) {
    FakeHome home;
    FakeHome scratch;
    const fs::path file = home.text(std::string(chromeFolder) + "/Default/Preferences", chromePreferences().dump(2));
    const std::string original = *FileIO::read(file);
    // The value x matches nothing in the file, yet a home page repair still goes ahead when the
    // keeper agrees (see the trash test), so only the refused copy holds it back here.
    const HomepageFinding finding{"Google Chrome", "com.google.Chrome", "homepage", "x", "searchbaron.com", file.string()};

    Keeper refusing;
    refusing.answer = false;
    // A keeper that answers false is still called once, and both the file and the scratch folder
    // are left as they were.
    EXPECT_FALSE(Homepage::fix(finding, refusing.closure(), home.environment().runnerFor, scratch.root()));
    EXPECT_EQ(refusing.backups.size(), 1u);
    EXPECT_EQ(*FileIO::read(file), original);
    EXPECT_TRUE(fs::is_empty(scratch.root()));

    Keeper keeper;
    HomepageFinding gone = finding;
    gone.file = home.path("missing/Preferences");
    // A missing file fails before any copy is offered.
    EXPECT_FALSE(Homepage::fix(gone, keeper.closure(), home.environment().runnerFor, scratch.root()));
    EXPECT_TRUE(keeper.backups.empty());
}

TEST(Homepage, FirefoxRepairDropsTheHijackedLineOnly) {
    FakeHome home;
    FakeHome scratch;
    const std::string text = "// prefs\n\nuser_pref(\"browser.startup.homepage\", \"https://delta-search.com/?s=1\");\n"
                             "user_pref(\"browser.startup.page\", 1);\n";
    const fs::path file = home.text("Library/Application Support/Firefox/Profiles/x/prefs.js", text);
    const HomepageFinding finding{"Firefox", "org.mozilla.firefox", "homepage", "https://delta-search.com/?s=1",
                                  "delta-search.com", file.string()};
    Keeper keeper;
    // Only the hijacked user_pref line is dropped; the comment, the blank line and the other
    // preference stay byte for byte.
    ASSERT_TRUE(Homepage::fix(finding, keeper.closure(), home.environment().runnerFor, scratch.root()));
    EXPECT_EQ(keeper.backups[0].filename(), "Firefox prefs.js before Kelvra Vima");
    EXPECT_EQ(*FileIO::read(file), "// prefs\n\nuser_pref(\"browser.startup.page\", 1);\n");
    // Changed by the user since the scan: nothing to repair.
    EXPECT_FALSE(Homepage::fix(finding, keeper.closure(), home.environment().runnerFor, scratch.root()));
    EXPECT_EQ(*FileIO::read(file), "// prefs\n\nuser_pref(\"browser.startup.page\", 1);\n");
}

TEST(Homepage, SafariRepairWritesAnEmptyHomePage) {
    FakeHome home;
    FakeHome scratch;
    const fs::path file = home.text("Library/Preferences/com.apple.Safari.plist", safariPlist("http://trovi.com"));
    const HomepageFinding finding{"Safari", "com.apple.Safari", "homepage", "http://trovi.com", "trovi.com", file.string()};
    // The result follows the defaults tool's exit status: 0 succeeds and 1 fails. The command
    // writes an empty HomePage string to the plist path without its .plist extension.
    for (int status : {0, 1}) {
        ScriptedRunner runner;
        runner.on("/usr/bin/defaults", "", status);
        Keeper keeper;
        EXPECT_EQ(Homepage::fix(finding, keeper.closure(), runner.maker(), scratch.root()), status == 0);
        EXPECT_EQ(runner.lines(), std::vector<std::string>{"/usr/bin/defaults write " +
                                                           home.path("Library/Preferences/com.apple.Safari") +
                                                           " HomePage -string ''"});
    }
}

TEST(Homepage, TheStandardKeeperPutsTheCopyInTheTrash) {
    FakeHome home;
    FakeHome scratch;
    const fs::path file = home.text(std::string(chromeFolder) + "/Default/Preferences", chromePreferences().dump());
    const HomepageFinding finding{"Google Chrome", "com.google.Chrome", "homepage", "x", "searchbaron.com", file.string()};
    // trashKeeper puts the copy in the home's .Trash under the same backup name, and the scratch
    // folder is emptied afterwards.
    ASSERT_TRUE(Homepage::fix(finding, Homepage::trashKeeper(home.root()),
                              home.environment().runnerFor, scratch.root()));
    EXPECT_EQ(FileIO::read(home / ".Trash/Google Chrome Preferences before Kelvra Vima"), chromePreferences().dump());
    EXPECT_TRUE(fs::is_empty(scratch.root()));
}
