/*
 * Tests the clean items that are not plain paths: older document versions, addressed as
 * "versions:" plus the document path, and simulator runtimes, as "simruntime:" plus an identifier.
 * FakeStore stands in for the document version store and records which documents were asked about
 * and removed. ScriptedRunner stands in for xcrun, so exact argument lists and exit codes can be
 * checked. Labels, groups and notes are localized, so English is forced for most checks and the
 * forced language is cleared afterwards. run dispatches on each item's prefix, skips plain paths,
 * and returns one Failure per item it could not clean.
 */
#include "cleanup/VersionsAndRuntimes.h"

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "platform/DocumentVersions.h"
#include "fixtures/FakeHome.h"
#include "support/ScriptedRunner.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;

namespace {

// A version store kept in memory: each document's other versions are files
// of the fixture; the calls are recorded.
struct FakeStore {
    // Maps each document to its version files, which are real fixture files so that sizes and
    // copies can be measured.
    std::map<fs::path, std::vector<fs::path>> versions;
    std::vector<fs::path> asked;
    std::vector<fs::path> removed;
    // When set, removal fails with this text and leaves the versions in place.
    std::optional<std::string> removeError;

    // Both callbacks capture this, so the FakeStore must outlive any Store made from it.
    DocumentVersions::Store store() {
        return {[this](const fs::path& doc) {
                    asked.push_back(doc);
                    auto it = versions.find(doc);
                    // An unknown document has no versions.
                    return it == versions.end() ? std::vector<fs::path>{} : it->second;
                },
                [this](const fs::path& doc) -> std::optional<std::string> {
                    if (removeError) return removeError;
                    removed.push_back(doc);
                    // A removed document's entry is erased, so asking again finds nothing.
                    versions.erase(doc);
                    return std::nullopt;
                }};
    }
};

// Only the path is set, which is all that run dispatches on.
CleanItem itemAt(const std::string& path) {
    CleanItem item;
    item.path = path;
    return item;
}

class SpecialItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // English is forced so that the strings below compare exactly. TearDown clears the forced
        // language.
        Lang::setForced("en");
        home.folder(".Trash");
        env.versions = store.store();
    }
    void TearDown() override { Lang::setForced(std::nullopt); }

    // The environment of the fixture with `tool` as its runner.
    const Environment& running(const ScriptedRunner& tool) {
        // This replaces the runner in the shared environment, so each call switches which tool
        // answers.
        env.runnerFor = tool.maker();
        return env;
    }

    // A recent document with `count` older versions of 4 KiB each.
    fs::path document(const std::string& relative, int count) {
        fs::path doc = home.file(relative, 4 * KiB);
        for (int i = 0; i < count; ++i) {
            // Each version is a 4 KiB file under store/, kept apart from the document itself.
            store.versions[doc].push_back(home.file("store/" + relative + "/v" + std::to_string(i), 4 * KiB));
        }
        return doc;
    }

    std::vector<std::string> labels(const std::vector<CleanItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.label);
        return result;
    }

    FakeHome home;
    FakeStore store;
    // env is built from home, which is declared first and so is constructed before it.
    Environment env = home.environment();
};

TEST(SpecialItemsPrefixTest, OnlyExactLeadingPrefixesAreSpecial) {
    struct Case {
        const char* path;
        bool special;
    };
    const Case cases[] = {
        {"versions:/Users/a/Report.pages", true}, {"simruntime:ABC", true},  {"/Users/a/versions:x", false},
        {"Versions:/Users/a/x", false},           {"SIMRUNTIME:ABC", false}, {"/Users/a/file", false},
    };
    // Prefixes are case-sensitive and count only at the very start of the path.
    for (const auto& c : cases) EXPECT_EQ(SpecialItems::isSpecial(c.path), c.special) << c.path;
}

TEST_F(SpecialItemsTest, DocumentVersionsAreFoundInDocumentsAndDesktop) {
    fs::path report = document("Documents/Report.pages", 2);
    document("Desktop/Notes.txt", 1);
    document("Documents/Plain", 0);
    fs::path package = home.folder("Documents/Deck.key");
    store.versions[package] = {home.file("store/deck-v1", 64 * KiB)};
    fs::path folder = home.folder("Documents/Folder");
    store.versions[folder] = {home.file("store/folder-v1", 4 * KiB)};
    fs::path old = document("Documents/Old.txt", 1);
    // Giving Old.txt an old modification time puts it out of the search, so the store is never
    // asked about it.
    home.touch("Documents/Old.txt", 1'000'000'000);
    document("Documents/.hidden.txt", 1);
    document("Documents/.secret/inside.txt", 1);

    // The arguments are no folders left out, a limit of 3000, and no stop flag.
    auto items = SpecialItems::documentVersions(home.root(), {}, 3000, nullptr, store.store());
    // Plain has no versions, the plain folder, the hidden file and the hidden folder's contents
    // are dropped, while the package Deck.key is kept.
    EXPECT_EQ(labels(items), (std::vector<std::string>{"Deck.key", "Report.pages", "Notes.txt"}));
    const CleanItem& first = items[1];
    EXPECT_EQ(first.path, "versions:" + report.string());
    // The size is the sum of the two versions, each 4 KiB before rounding by allocation.
    EXPECT_EQ(first.bytes, 2 * allocatedSize(store.versions[report][0]));
    EXPECT_EQ(first.kind, LeftoverKind::other);
    EXPECT_FALSE(first.selectedByDefault);
    EXPECT_EQ(first.group, "Document versions");
    EXPECT_EQ(first.note, "2 older versions. A copy of each goes to the Trash first.");
    EXPECT_EQ(std::count(store.asked.begin(), store.asked.end(), old), 0);

    Lang::setForced("ko");
    // Leaving out Documents leaves only the one version of Desktop's Notes.txt.
    auto korean = SpecialItems::documentVersions(home.root(), {"Documents"}, 3000, nullptr, store.store());
    ASSERT_EQ(korean.size(), 1u);
    EXPECT_EQ(korean[0].group, "문서 버전");
    EXPECT_EQ(korean[0].note, "이전 버전 1개. 지우기 전에 각 버전의 사본을 휴지통에 넣습니다.");
}

TEST_F(SpecialItemsTest, LeaveOutLimitAndStopEndTheSearch) {
    document("Documents/A.txt", 1);
    document("Desktop/B.txt", 1);
    auto stop = std::make_shared<StopFlag>();
    stop->stop();
    struct Case {
        std::set<std::string> leaveOut;
        std::int64_t limit;
        std::shared_ptr<StopFlag> stop;
        std::size_t items;
    };
    // A limit of 0 finds nothing and a limit of 1 finds one document. A flag raised before the
    // call ends the search at once.
    const Case cases[] = {
        {{}, 3000, nullptr, 2},
        {{"Documents"}, 3000, nullptr, 1},
        {{"Documents", "Desktop"}, 3000, nullptr, 0},
        {{}, 0, nullptr, 0},
        {{}, 1, nullptr, 1},
        {{}, 3000, stop, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpecialItems::documentVersions(home.root(), c.leaveOut, c.limit, c.stop, store.store()).size(),
                  c.items)
            << c.limit;
    }
}

TEST_F(SpecialItemsTest, OldDocumentsDoNotCountTowardTheLimit) {
    document("Documents/Old.txt", 1);
    home.touch("Documents/Old.txt", 1'000'000'000);
    document("Documents/New.txt", 1);
    // Old.txt is skipped without using up the limit of 1, so New.txt is still found.
    EXPECT_EQ(labels(SpecialItems::documentVersions(home.root(), {}, 1, nullptr, store.store())),
              (std::vector<std::string>{"New.txt"}));
}

TEST(SpecialItemsRuntimeTest, RuntimesFromTheSimulatorToolsList) {
    Lang::setForced("en");
    const std::string json = R"({
        "A": {"identifier": "AAA", "deletable": true, "platformIdentifier": "com.apple.platform.iphonesimulator",
              "version": "17.5", "sizeBytes": 7000000000, "lastUsedAt": "2026-01-02T03:04:05Z"},
        "B": {"identifier": "BBB", "deletable": true, "version": "18.0", "sizeBytes": 9000000000},
        "C": {"identifier": "CCC", "deletable": true, "platformIdentifier": "com.apple.platform.xrsimulator"},
        "D": {"identifier": "DDD", "deletable": false, "sizeBytes": 1},
        "E": {"deletable": true, "sizeBytes": 1},
        "F": {"identifier": "FFF", "deletable": "yes"}
    })";
    // D is not deletable, E has no identifier and F's deletable is a string, so only A, B and C
    // become items.
    auto items = SpecialItems::runtimes(json);
    ASSERT_EQ(items.size(), 3u);
    // With no platformIdentifier the label falls back to "Simulator". The platform name is
    // otherwise taken from the identifier, and C's missing version leaves two spaces in its label.
    EXPECT_EQ(items[0].label, "Simulator 18.0 runtime");
    EXPECT_EQ(items[1].label, "iphone 17.5 runtime");
    EXPECT_EQ(items[2].label, "xr  runtime");
    EXPECT_EQ(items[1].path, "simruntime:AAA");
    EXPECT_EQ(items[1].bytes, 7'000'000'000);
    // A missing sizeBytes becomes 0 bytes.
    EXPECT_EQ(items[2].bytes, 0);
    EXPECT_EQ(items[1].lastUsed, std::chrono::system_clock::from_time_t(1'767'323'045));
    // lastUsed is set only when lastUsedAt is present.
    EXPECT_EQ(items[0].lastUsed, std::nullopt);
    EXPECT_EQ(items[1].group, "Simulator runtimes");
    EXPECT_EQ(items[1].note, "Xcode downloads it again when a project needs it.");
    EXPECT_FALSE(items[1].selectedByDefault);

    // An answer that is empty, not an object, or has any entry that is not an object gives no
    // items at all, even when other entries are valid.
    for (const char* bad : {"", "[]", "not json", R"({"A": 1})", R"({"A": {"identifier": "X", "deletable": true},
                                                                     "B": []})"}) {
        EXPECT_TRUE(SpecialItems::runtimes(bad).empty()) << bad;
    }
    // Nesting far beyond any real answer is refused before it is built.
    EXPECT_TRUE(SpecialItems::runtimes(R"({"A": {"identifier": "AAA", "deletable": true, "x": )" +
                                       std::string(5000, '[') + std::string(5000, ']') + "}}")
                    .empty());
    // The forced language is cleared here, as this plain TEST has no TearDown.
    Lang::setForced(std::nullopt);
}

TEST(SpecialItemsRuntimeTest, ListingRunsTheSimulatorToolAndIgnoresItsFailures) {
    ScriptedRunner tool;
    tool.on("runtime list", R"({"A": {"identifier": "AAA", "deletable": true, "version": "1"}})");
    FakeHome fixture;
    Environment env = fixture.environment();
    env.runnerFor = tool.maker();
    auto items = SpecialItems::listRuntimes(env);
    // The listing runs xcrun with simctl runtime list -j as separate arguments.
    EXPECT_EQ(tool.calls(), (std::vector<ScriptedRunner::Call>{{"/usr/bin/xcrun", {"simctl", "runtime", "list", "-j"}}}));
    ASSERT_EQ(items.size(), 1u);

    ScriptedRunner failing;
    failing.on("runtime list", R"({"A": {"identifier": "AAA", "deletable": true}})", 1);
    env.runnerFor = failing.maker();
    // A non-zero exit discards the output even though it is valid JSON.
    EXPECT_TRUE(SpecialItems::listRuntimes(env).empty());
}

TEST_F(SpecialItemsTest, RuntimeDeletionReportsTheToolsRefusal) {
    const std::string longError(300, 'e');
    ScriptedRunner tool;
    tool.on("delete OK", "", 0);
    // A 300-character error is expected back cut to 200 characters.
    tool.on("delete LOUD", ShellResult{"", longError, 1, false});
    // An empty error text is replaced by a fixed "simctl refused" message.
    tool.on("delete QUIET", ShellResult{"", "", 2, false});
    std::vector<CleanItem> items = {itemAt("simruntime:OK"), itemAt("/ordinary/file"), itemAt("simruntime:LOUD"),
                                    itemAt("simruntime:QUIET")};
    auto failures = SpecialItems::run(items, running(tool));
    EXPECT_EQ(failures, (std::vector<SpecialItems::Failure>{{"simruntime:LOUD", std::string(200, 'e')},
                                                            {"simruntime:QUIET", "simctl refused"}}));
    // Four items give three calls, because the plain path is not handed to simctl.
    EXPECT_EQ(tool.calls().size(), 3u);
    EXPECT_EQ(tool.calls()[0], (ScriptedRunner::Call{"/usr/bin/xcrun", {"simctl", "runtime", "delete", "OK"}}));

    Lang::setForced("ko");
    // The fixed message is localized too.
    EXPECT_EQ(SpecialItems::run({itemAt("simruntime:QUIET")}, running(tool))[0].reason, "simctl이 거부했습니다");
}

TEST_F(SpecialItemsTest, RuntimeIdentifierCannotChangeTheCommand) {
    ScriptedRunner tool;
    // The identifier becomes one argument to xcrun with no shell in between, so its quotes and
    // semicolons reach simctl unchanged.
    SpecialItems::run({itemAt("simruntime:x'; rm -rf ~; '")}, running(tool));
    EXPECT_EQ(tool.calls(), (std::vector<ScriptedRunner::Call>{
                                {"/usr/bin/xcrun", {"simctl", "runtime", "delete", "x'; rm -rf ~; '"}}}));
}

TEST_F(SpecialItemsTest, VersionsAreCopiedToTheTrashBeforeTheyAreRemoved) {
    fs::path report = document("Documents/Report.pages", 2);
    fs::path readme = document("Documents/README", 1);
    fs::path lone = document("Documents/Lone.txt", 0);
    std::vector<CleanItem> items = {itemAt("versions:" + report.string()), itemAt("versions:" + readme.string()),
                                    itemAt("versions:" + lone.string())};
    // Copies are named from the document's stem, " version N" counting from 1, and its extension,
    // if any. Lone.txt has no versions yet is still passed to remove.
    EXPECT_TRUE(SpecialItems::run(items, env).empty());
    for (const char* copy :
         {".Trash/Report version 1.pages", ".Trash/Report version 2.pages", ".Trash/README version 1"}) {
        EXPECT_TRUE(fs::exists(home / copy)) << copy;
    }
    EXPECT_EQ(store.removed, (std::vector<fs::path>{report, readme, lone}));
}

TEST_F(SpecialItemsTest, AVersionThatCannotBeCopiedKeepsEveryVersion) {
    fs::path report = document("Documents/Report.pages", 2);
    // A file already at the name the second copy needs makes that copy fail.
    home.text(".Trash/Report version 2.pages", "already here");
    auto failures = SpecialItems::run({itemAt("versions:" + report.string())}, env);
    EXPECT_EQ(
        failures,
        (std::vector<SpecialItems::Failure>{
            {"versions:" + report.string(), "A version could not be copied to the Trash, so none were removed."}}));
    // No versions are removed, though the first copy already made stays in the Trash.
    EXPECT_TRUE(store.removed.empty());
    EXPECT_TRUE(fs::exists(home / ".Trash/Report version 1.pages"));

    // A failing remove returns its text unchanged as the failure reason.
    store.removeError = "The store is locked.";
    fs::path notes = document("Documents/Notes.txt", 1);
    failures = SpecialItems::run({itemAt("versions:" + notes.string())}, env);
    EXPECT_EQ(failures, (std::vector<SpecialItems::Failure>{{"versions:" + notes.string(), "The store is locked."}}));
}

}  // namespace
