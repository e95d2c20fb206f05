/*
 * Checks the cask feed: parsing a JSON document of app rows into a map keyed by bundle file name,
 * splitting and comparing version strings, choosing the row that offers an installed app an
 * update, and fetching the document over HTTP from a loopback server. Each row is an array of file
 * name, version, address and identifier list. Bad rows are dropped one by one, but a document left
 * with no usable row parses to nothing. update answers only for an app that matches a row by file
 * name and identifier and whose version the listed one beats.
 */
#include "apps/CaskFeed.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/LoopbackServer.h"

// In UpdateRecordTests.cpp.
void PrintTo(const AppUpdate& u, std::ostream* out);

namespace {

using Reply = LoopbackServer::Reply;

// The one well-formed row that several tests reuse. Its identifier is lower-case while installed()
// defaults to a mixed-case one, and the update test still expects the two to match.
const char* kGoodRow = R"(["Editor.app","2.0.1","https://example.com/editor",["com.example.editor"]])";

// Wraps comma-joined rows in an object with an apps array, so document("") is an empty list.
std::string document(const std::string& rows) { return R"({"apps":[)" + rows + "]}"; }

// An AppInfo whose name, path and identifier fit kGoodRow unless overridden, so only the version
// must be given.
AppInfo installed(std::string version, std::string path = "/Applications/Editor.app",
                  std::string bundleID = "com.example.Editor") {
    AppInfo app;
    app.name = "Editor";
    app.bundleID = std::move(bundleID);
    app.path = std::move(path);
    app.version = std::move(version);
    return app;
}

TEST(CaskFeed, ReadsRowsAndSkipsMalformedOnes) {
    // The first four extra rows are malformed: too short, identifiers as a string, a numeric
    // version, a non-string identifier. The two Viewer rows share a file name and the later one
    // wins, which leaves 2 rows: Editor and Viewer.
    const auto feed = CaskFeed::parse(document(std::string(kGoodRow) + R"(,
        ["Short.app","1.0","https://example.com"],
        ["Ids.app","1.0","https://example.com","com.example.ids"],
        ["Numbers.app",1.0,"https://example.com",["a"]],
        ["Mixed.app","1.0","https://example.com",["a",2]],
        ["Viewer.app","1.0","https://old.example.com",["com.example.viewer"]],
        ["Viewer.app","1.1","https://example.com/viewer",["com.example.viewer"]])"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->rows.size(), 2u);
    EXPECT_EQ(feed->rows.at("Viewer.app"), (CaskFeed::Row{"1.1", "https://example.com/viewer", {"com.example.viewer"}}));
}

// None of these may give a feed: only malformed rows, a non-array entry beside a good row, apps as
// an object, a bare top-level array, an empty list, or text that is not JSON. A malformed row is
// only skipped, but a non-array entry sinks the whole document.
TEST(CaskFeed, DocumentsWithoutAUsableRowAreNoFeed) {
    const std::string documents[] = {
        document(R"(["A.app","1.0","https://a"],["B.app","1.0","https://b"])"),
        document(R"(["A.app","1.0","https://a","com.a"])"),
        document(std::string(kGoodRow) + R"(,"not a row")"),
        R"({"apps":{}})",
        R"([["A.app","1.0","https://a",["com.a"]]])",
        document(""),
        "not json",
    };
    for (const auto& d : documents) EXPECT_FALSE(CaskFeed::parse(d)) << d;
}

// parts accepts only two or more dot-separated runs of digits. Suffixes, spaces, empty runs, a
// single number, the empty string and a run too large for int64 all give nullopt.
TEST(CaskFeed, PartsAreAtLeastTwoDecimalNumbers) {
    struct Case { const char* version; std::optional<std::vector<std::int64_t>> parts; };
    const Case cases[] = {
        {"1.2", std::vector<std::int64_t>{1, 2}},
        {"10.0.3", std::vector<std::int64_t>{10, 0, 3}},
        {"12", std::nullopt},
        {"1.2-beta", std::nullopt},
        {"1.2 (34)", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"", std::nullopt},
        {"1.99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CaskFeed::parts(c.version), c.parts) << c.version;
}

// Only the parts both versions have are compared. 1.2.1 against 1.2 compares 1.2 with 1.2 and is
// no update, while 1.2.1 against 1.2.0 wins on the third part. An installed version that parts
// rejects, such as 1 or 1.0-beta, is never beaten.
TEST(CaskFeed, ListedVersionsThatOnlyAddNumbersAreNoUpdate) {
    struct Case { const char* listed; const char* installed; bool newer; };
    const Case cases[] = {
        {"1.2.1", "1.2", false},
        {"1.3.0", "1.2", true},
        {"1.2.1", "1.2.0", true},
        {"1.2", "1.2", false},
        {"1.2", "1.2.1", false},
        {"2.0", "1.9.9", true},
        {"1.10", "1.9", true},
        {"2.0", "1", false},
        {"2.0", "1.0-beta", false},
        {"2.0", "1.0 (5)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaskFeed::listedIsNewer(c.listed, c.installed), c.newer) << c.listed << " vs " << c.installed;
}

TEST(CaskFeed, OffersTheRowOfTheBundleFileNameAndIdentifier) {
    const auto feed = CaskFeed::parse(document(std::string(kGoodRow) + R"(,
        ["Loud.app","3.0","https://example.com/loud",["COM.EXAMPLE.LOUD"]],
        ["Plain.app","3.0","http://example.com/plain",["com.example.plain"]])"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->update(installed("1.9")),
              (AppUpdate{"/Applications/Editor.app", "Editor", "1.9", "2.0.1", "https://example.com/editor", false}));
    // A trailing slash still yields the Editor.app file name, and the record keeps the path as it
    // was given.
    EXPECT_EQ(feed->update(installed("1.9", "/Users/u/Applications/Editor.app/")).value().app,
              "/Users/u/Applications/Editor.app/");

    AppInfo store = installed("1.9");
    store.isAppStore = true;
    AppInfo ownFeed = installed("1.9");
    ownFeed.feed = "https://example.com/appcast.xml";
    AppInfo system = installed("1.9");
    system.isProtected = true;
    AppInfo noVersion = installed("1.9");
    noVersion.version.reset();
    // None of these may get an update: store apps, apps with their own feed, protected apps, an
    // unknown version, an equal version, 2.0 against 2.0.1 (equal on the shared parts), another
    // file name or identifier, an upper-case listed identifier, and a row whose address is plain
    // http.
    const AppInfo none[] = {
        store,
        ownFeed,
        system,
        noVersion,
        installed("2.0.1"),
        installed("2.0"),
        installed("1.9", "/Applications/Editor 2.app"),
        installed("1.9", "/Applications/Editor.app", "com.example.other"),
        installed("2.0", "/Applications/Loud.app", "com.example.loud"),
        installed("2.0", "/Applications/Plain.app", "com.example.plain"),
    };
    for (const auto& app : none) EXPECT_FALSE(feed->update(app)) << app.path << " " << app.bundleID;
}

TEST(CaskFeed, FetchesOnlyAnAnswerWithStatus200) {
    LoopbackServer server;
    server.on("GET", "/orvel/v1/cask-feed", Reply(200, document(kGoodRow)));
    server.on("GET", "/not-modified", Reply(304, document(kGoodRow)));
    server.on("GET", "/failing", Reply(500, document(kGoodRow)));
    // 17u << 20 pads a good document with 17 MiB of spaces, so this answer is refused for its size
    // alone.
    server.on("GET", "/huge", Reply(200, document(kGoodRow) + std::string(17u << 20, ' ')));

    const auto feed = CaskFeed::fetch(server.base() + "/orvel/v1/cask-feed").get();
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->rows.count("Editor.app"), 1u);
    // A 304, a 500, the oversized body and a path with no route all give no feed.
    for (const char* path : {"/not-modified", "/failing", "/huge", "/missing"})
        EXPECT_FALSE(CaskFeed::fetch(server.base() + path).get()) << path;
    // A refused connection and a plain http address give no feed either. The built-in url must be
    // https and end with the feed path.
    EXPECT_FALSE(CaskFeed::fetch(refusingBase() + "/orvel/v1/cask-feed").get());
    EXPECT_FALSE(CaskFeed::fetch("http://example.com/orvel/v1/cask-feed").get());
    EXPECT_EQ(CaskFeed::url().substr(0, 8), "https://");
    EXPECT_EQ(CaskFeed::url().substr(CaskFeed::url().size() - 19), "/orvel/v1/cask-feed");
}

}  // namespace
