/*
 * Checks the OS update lookup against a release feed: versions are compared number by number, a
 * status is drawn from the installed version and the feed text, release dates are normalised, the
 * feed address is built from a service base, and the feed is fetched from a loopback server. The
 * feed helper builds JSON shaped like the feed, so each case states only its latest versions and
 * dates. The fetch cases expect every failed request to end as an unknown status that still
 * carries the installed version. An empty installed version sends no request at all.
 */
#include "protection/Sofa.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/LoopbackServer.h"

namespace {

using json = nlohmann::json;
using Reply = LoopbackServer::Reply;
using namespace std::chrono_literals;

// Builds a feed with one OSVersions entry per pair, in the given order. A missing date leaves
// ReleaseDate out of that entry's Latest, so cases can check that an absent date stays absent.
// Build and UpdateHash are fixed filler that no case reads.
std::string feed(const std::vector<std::pair<std::string, std::optional<std::string>>>& latest) {
    json versions = json::array();
    for (const auto& [version, date] : latest) {
        json entry = {{"ProductVersion", version}, {"Build", "x"}};
        if (date) entry["ReleaseDate"] = *date;
        versions.push_back({{"OSVersion", "macOS"}, {"Latest", entry}, {"SecurityReleases", json::array()}});
    }
    return json{{"UpdateHash", "abc"}, {"OSVersions", versions}}.dump();
}

TEST(Sofa, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Order is -1, 0 or 1. The cases expect missing trailing parts to count as zero, so 15.1.0
    // equals 15.1. Each part is compared as a number, so 9 is below 10 and 15.1.0 is below 15.10.
    // Empty parts are skipped, so 1..2 equals 1.2 and is above 1.0.2. A part that is not wholly
    // digits, such as x or 1b, counts the same as 0. A leading sign is read, so 15.-1 is below 15.
    const Case cases[] = {{"15.1.0", "15.1", 0},  {"15.1.0", "15.10", -1}, {"26.1.0", "26.0.1", 1},
                          {"1..2", "1.2", 0},     {"1..2", "1.0.2", 1},    {"15.x", "15.0", 0},
                          {"15.+2", "15.2", 0},   {"15.-1", "15", -1},      {"", "0.0", 0},
                          {"9", "10", -1},        {"15.1b", "15.0", 0}};
    for (const auto& c : cases) EXPECT_EQ(Sofa::compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(Sofa, StatusAgainstTheFeed) {
    // Lists two majors, 26 and then 15, and the second has no date. Installed 14.7.1 finds neither
    // major and so is unknown. Installed 15.7.2 matches the second entry exactly.
    const std::string twoMajors = feed({{"26.1", "2025-11-03T00:00:00Z"}, {"15.7.2", std::nullopt}});
    struct Case {
        const char* name;
        std::string installed;
        std::string feed;
        OSUpdateStatus status;
    };
    // Only the first entry of the installed major is consulted. For example, 15.2.0 is set against
    // 15.1 and not 15.3, which gives newerThanFeed. An entry whose version has no parts is passed
    // over. One entry without Latest, or a version written as a JSON number, makes the whole
    // status unknown even when another entry would match.
    const Case cases[] = {
        {"equal", "15.1.0", feed({{"15.1", "2024-10-28T17:00:00Z"}}),
         {OSUpdateState::upToDate, "15.1.0", "15.1", "2024-10-28T17:00:00Z"}},
        {"numbers, not text", "15.1.0", feed({{"15.10", std::nullopt}}),
         {OSUpdateState::updateAvailable, "15.1.0", "15.10", std::nullopt}},
        {"newer than the feed", "26.1.0", feed({{"26.0.1", "2025-09-29T17:00:00Z"}}),
         {OSUpdateState::newerThanFeed, "26.1.0", "26.0.1", "2025-09-29T17:00:00Z"}},
        {"no release of the major", "14.7.1", twoMajors, {OSUpdateState::unknown, "14.7.1", {}, {}}},
        {"without a release date", "15.7.2", twoMajors, {OSUpdateState::upToDate, "15.7.2", "15.7.2", std::nullopt}},
        {"the first entry of a major decides", "15.2.0",
         feed({{"15.1", "2024-10-28T00:00:00Z"}, {"15.3", "2025-01-27T00:00:00Z"}}),
         {OSUpdateState::newerThanFeed, "15.2.0", "15.1", "2024-10-28T00:00:00Z"}},
        {"an entry without parts is skipped", "15.0.0",
         feed({{"..", "2024-10-28T00:00:00Z"}, {"15.0", "2024-09-16T00:00:00Z"}}),
         {OSUpdateState::upToDate, "15.0.0", "15.0", "2024-09-16T00:00:00Z"}},
        {"an entry without Latest spoils the feed", "15.1.0",
         R"({"OSVersions":[{"OSVersion":"15","Latest":{"ProductVersion":"15.1"}},{"OSVersion":"14"}]})",
         {OSUpdateState::unknown, "15.1.0", {}, {}}},
        {"a version as a number spoils the feed", "15.1.0",
         R"({"OSVersions":[{"OSVersion":"15","Latest":{"ProductVersion":15.1}}]})",
         {OSUpdateState::unknown, "15.1.0", {}, {}}},
        {"not JSON", "15.1.0", "<html>", {OSUpdateState::unknown, "15.1.0", {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality covers all four fields: state, installed version, latest version and release
        // date.
        EXPECT_EQ(Sofa::status(c.installed, c.feed), c.status);
    }
}

// The release date is kept in one form whatever form the feed writes it
// in, and left out when it is none.
TEST(Sofa, TheReleaseDateIsReadIntoIso8601InUtc) {
    // Each date is placed in a feed whose 15.2 is newer than the installed 15.1.0, so the state
    // stays updateAvailable and only the date varies. Offsets are taken off to reach UTC:
    // 09:00+09:00 gives 00:00Z, and 18:00 -0130 gives 19:30Z. Fractions of a second are dropped, a
    // bare date becomes midnight, and day and month names are read in any case. A mail-style date
    // with no zone, 31 November, year 9999, an unknown day name, month 13, a spelled-out date and
    // empty text each leave the date out.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"2024-12-11T18:00:00Z", "2024-12-11T18:00:00Z"},
        {"2024-12-11T09:00:00+09:00", "2024-12-11T00:00:00Z"},
        {"2024-12-11T18:00:00.250Z", "2024-12-11T18:00:00Z"},
        {"2024-12-11", "2024-12-11T00:00:00Z"},
        {"Wed, 11 Dec 2024 09:00:00 +0900", "2024-12-11T00:00:00Z"},
        {"Wed, 11 Dec 2024 18:00:00 GMT", "2024-12-11T18:00:00Z"},
        {"1 Dec 2024 18:00 -0130", "2024-12-01T19:30:00Z"},
        {"wed, 11 dec 2024 18:00:00 UT", "2024-12-11T18:00:00Z"},
        {"Wed, 11 Dec 2024 18:00:00", std::nullopt},
        {"Wed, 31 Nov 2024 18:00:00 GMT", std::nullopt},
        {"Wed, 11 Dec 9999 18:00:00 GMT", std::nullopt},
        {"Xyz, 11 Dec 2024 18:00:00 GMT", std::nullopt},
        {"2024-13-11", std::nullopt},
        {"December 11, 2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [written, kept] : cases) {
        const OSUpdateStatus status = Sofa::status("15.1.0", feed({{"15.2", written}}));
        EXPECT_EQ(status.releaseDate, kept) << written;
        EXPECT_EQ(status.state, OSUpdateState::updateAvailable) << written;
    }
}

TEST(Sofa, FeedAddressIsOnTheServiceHost) {
    // Only the scheme, host and port of the base are kept. Any path in the base, with or without a
    // trailing slash, is dropped before the fixed feed path is added.
    EXPECT_EQ(Sofa::feedUrl("https://api.example.com/v2/"), "https://api.example.com/orvel/v1/macos-feed");
    EXPECT_EQ(Sofa::feedUrl("http://127.0.0.1:8080"), "http://127.0.0.1:8080/orvel/v1/macos-feed");
}

TEST(Sofa, FetchAsksTheFeedWithItsUserAgent) {
    LoopbackServer server;
    server.on("GET", "/orvel/v1/macos-feed", Reply(200, feed({{"15.2", "2024-12-11T18:00:00Z"}})));
    // fetch returns a future, and get blocks until the request has finished. The /service/ path on
    // the base has no effect, because feedUrl drops it.
    OSUpdateStatus status = Sofa::fetch("15.1.0", server.base() + "/service/").get();
    EXPECT_EQ(status, (OSUpdateStatus{OSUpdateState::updateAvailable, "15.1.0", "15.2", "2024-12-11T18:00:00Z"}));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/orvel/v1/macos-feed");
    auto agent = requests[0].headers.find("User-Agent");
    ASSERT_NE(agent, requests[0].headers.end());
    // The request must be a single GET that carries the fixed user agent and no body.
    EXPECT_EQ(agent->second, "KelvraVima");
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(Sofa, EveryFailedFetchIsUnknown) {
    // The expected result keeps the installed version and leaves the latest version and the date
    // empty.
    const OSUpdateStatus unknown{OSUpdateState::unknown, "15.1.0", {}, {}};
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"not modified", Reply(304, "")},
        {"server error with a feed body", Reply(500, feed({{"15.2", "d"}}))},
        {"malformed body", Reply(200, R"({"OSVersions": "none"})")},
        {"slower than the time limit", Reply(200, feed({{"15.2", "d"}})).delayed(2000ms)},
        {"connection dropped", Reply(200, feed({{"15.2", "d"}})).dropped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.on("GET", "/orvel/v1/macos-feed", c.reply);
        // The limit of 0.5 passed here is shorter than the reply delayed by 2000 ms, so that reply
        // fails. Replies of 304 and 500 fail even when the body holds a valid feed.
        EXPECT_EQ(Sofa::fetch("15.1.0", server.base(), 0.5).get(), unknown);
    }
    EXPECT_EQ(Sofa::fetch("15.1.0", refusingBase(), 0.5).get(), unknown);
}

TEST(Sofa, NoInstalledVersionAsksNothing) {
    LoopbackServer server;
    server.on("GET", "/orvel/v1/macos-feed", Reply(200, feed({{"15.2", "d"}})));
    // Returns unknown at once, and the server sees no request.
    EXPECT_EQ(Sofa::fetch("", server.base()).get(), (OSUpdateStatus{OSUpdateState::unknown, "", {}, {}}));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
