/*
 * Tests Updates::check, which finds newer versions of installed applications from a store lookup,
 * each application's own feed, or a cask table. A LoopbackServer serves canned replies and records
 * each request. Helpers build AppInfo records, feed XML and Sources aimed at that server. Each
 * test compares the AppUpdate list with the request paths the server saw, which shows which
 * sources were asked.
 */
#include "apps/UpdateChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>

#include "base/StopFlag.h"
#include "support/LoopbackServer.h"

// In UpdateRecordTests.cpp.
void PrintTo(const AppUpdate& u, std::ostream* out);

namespace {

using Reply = LoopbackServer::Reply;
using namespace std::chrono_literals;

// Gives every application a com.example. identifier and an /Applications path derived from its
// name, so expected AppUpdate records can be written out in full.
AppInfo app(std::string name, std::string version) {
    AppInfo a;
    a.name = name;
    a.bundleID = "com.example." + name;
    a.path = "/Applications/" + name + ".app";
    a.version = std::move(version);
    return a;
}

AppInfo fromStore(std::string name, std::string version) {
    AppInfo a = app(std::move(name), std::move(version));
    a.isAppStore = true;
    return a;
}

AppInfo withFeed(std::string name, std::string version, std::string feed) {
    AppInfo a = app(std::move(name), std::move(version));
    a.feed = std::move(feed);
    return a;
}

// Builds a one-item feed whose enclosure carries the download URL and the short version string.
// The notes go in the description, and they decide whether an update counts as vital.
std::string appcast(const std::string& version, const std::string& url, const std::string& notes = "") {
    return R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item><description>)" +
           notes + R"(</description><enclosure url=")" + url + R"(" sparkle:shortVersionString=")" + version +
           R"("/></item></channel></rss>)";
}

Reply xml(std::string body) { return Reply(200, std::move(body), "application/rss+xml"); }

Updates::Sources at(const LoopbackServer& server) {
    Updates::Sources sources;
    sources.storeLookup = server.base() + "/lookup";
    return sources;
}

// Sorted so the comparison does not depend on the order in which concurrent checks reach the
// server.
std::vector<std::string> paths(const LoopbackServer& server) {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(request.path);
    std::sort(out.begin(), out.end());
    return out;
}

// One cask row keyed by the bundle's file name, such as Editor.app, giving a version, a homepage
// that becomes the update URL, and the identifiers the row covers.
CaskFeed casks(const std::string& fileName, const std::string& version, const std::string& id) {
    CaskFeed feed;
    feed.rows[fileName] = {version, "https://example.com/home", {id}};
    return feed;
}

// The space, ampersand and equals sign become %20, %26 and %3D, so the whole identifier stays one
// query value.
TEST(UpdateChecker, TheStoreLookUpEscapesTheIdentifier) {
    EXPECT_EQ(Updates::storeLookupUrl("https://store.example/lookup", "com.example.my app&x=1"),
              "https://store.example/lookup?entity=macSoftware&bundleId=com.example.my%20app%26x%3D1");
}

// A 500 status still has its body read. The store page's https scheme is swapped for macappstore,
// and the CVE mention in the notes marks the update vital.
TEST(UpdateChecker, TheStoreAnswersWhateverItsStatusAndOffersItsOwnScheme) {
    LoopbackServer server;
    server.on("GET", "/lookup",
              Reply(500, R"({"resultCount":1,"results":[{"version":"2.1","releaseNotes":"Fixes CVE-2025-1",
                    "trackViewUrl":"https://apps.example.com/app/editor/id1?mt=12"}]})"));
    const auto updates = Updates::check({fromStore("Editor", "2.0")}, std::nullopt, at(server));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], (AppUpdate{"/Applications/Editor.app", "Editor", "2.0", "2.1",
                                     "macappstore://apps.example.com/app/editor/id1?mt=12", true}));
}

// Each reply gives nothing: no results, the same version, a numeric version, a list with a
// non-object entry, or HTML. Although the feed offers 9.0 and the cask 9.0.0, only /lookup is ever
// requested.
TEST(UpdateChecker, AStoreApplicationAsksOnlyTheStore) {
    const std::string answers[] = {
        R"({"results":[]})",
        R"({"results":[{"version":"2.0"}]})",
        R"({"results":[{"version":2.1}]})",
        R"({"results":[{"version":"2.1"},"stray"]})",
        "<html>busy</html>",
    };
    for (const auto& answer : answers) {
        LoopbackServer server;
        server.on("GET", "/lookup", Reply(200, answer));
        server.on("GET", "/appcast.xml", xml(appcast("9.0", "https://example.com/e.zip")));
        AppInfo editor = fromStore("Editor", "2.0");
        editor.feed = server.base() + "/appcast.xml";
        EXPECT_TRUE(Updates::check({editor}, casks("Editor.app", "9.0.0", "com.example.editor"), at(server)).empty())
            << answer;
        EXPECT_EQ(paths(server), std::vector<std::string>{"/lookup"}) << answer;
    }
}

// Editor's https download is offered and is vital from its notes. Viewer still reports 1.5, but
// its http download leaves the URL empty and the update not vital. The relative feed.xml is never
// fetched, and Player's cask row is not used.
TEST(UpdateChecker, OwnFeedsAreReadOnlyOverHttpsAndOfferOnlyHttpsDownloads) {
    LoopbackServer server;
    server.on("GET", "/editor.xml", xml(appcast("3.0", "https://example.com/editor-3.zip", "Security fixes")));
    server.on("GET", "/viewer.xml", xml(appcast("1.5", "http://example.com/viewer.zip")));
    const std::vector<AppInfo> apps = {
        withFeed("Editor", "2.9", server.base() + "/editor.xml"),
        withFeed("Viewer", "1.4", server.base() + "/viewer.xml"),
        // Plain http off this machine is never asked, and then nothing else is.
        withFeed("Player", "1.0", "http://example.com/player.xml"),
        withFeed("Paint", "1.0", "feed.xml"),
    };
    const auto updates = Updates::check(apps, casks("Player.app", "2.0.0", "com.example.player"), at(server));
    EXPECT_EQ(updates, (std::vector<AppUpdate>{
                           {"/Applications/Editor.app", "Editor", "2.9", "3.0", "https://example.com/editor-3.zip", true},
                           {"/Applications/Viewer.app", "Viewer", "1.4", "1.5", "", false},
                       }));
    EXPECT_EQ(paths(server), (std::vector<std::string>{"/editor.xml", "/viewer.xml"}));
}

TEST(UpdateChecker, ASlowHugeOrMalformedFeedGivesNothingAndHoldsUpNoOther) {
    LoopbackServer server;
    // Held past any time-out: the server's end cuts it short.
    server.on("GET", "/slow.xml", xml(appcast("9.0", "https://example.com/s.zip")).delayed(10min));
    // Pads the reply past 9 MiB with trailing spaces.
    server.on("GET", "/huge.xml", xml(appcast("9.0", "https://example.com/h.zip") + std::string(9u << 20, ' ')));
    server.on("GET", "/broken.xml", xml("<rss><channel><item><enclosure sparkle:version=\"9.0\""));
    server.on("GET", "/good.xml", xml(appcast("2.0", "https://example.com/g.zip")));
    Updates::Sources sources = at(server);
    // Time enough for a small answer on a loaded machine, far short of the
    // slow feed's.
    sources.timeout = 5;
    const std::vector<AppInfo> apps = {
        withFeed("Slow", "1.0", server.base() + "/slow.xml"),
        withFeed("Huge", "1.0", server.base() + "/huge.xml"),
        withFeed("Broken", "1.0", server.base() + "/broken.xml"),
        withFeed("Good", "1.0", server.base() + "/good.xml"),
        withFeed("Gone", "1.0", refusingBase() + "/gone.xml"),
    };
    // Only Good comes back. The slow, huge, malformed and refused feeds give nothing and do not
    // stop the good one from being read within the time-out.
    const auto updates = Updates::check(apps, std::nullopt, sources);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].name, "Good");
}

// The protected Mail and the unversioned Notes are never looked up, although both are store
// applications. Editor is matched to its cask row by file name and gets the homepage as a
// non-vital URL; Viewer has neither a row nor a feed.
TEST(UpdateChecker, CasksServeTheRestAndNothingIsAskedForProtectedOrUnversionedApplications) {
    LoopbackServer server;
    AppInfo system = fromStore("Mail", "16.0");
    system.isProtected = true;
    AppInfo unversioned = fromStore("Notes", "1.0");
    unversioned.version.reset();
    const std::vector<AppInfo> apps = {system, unversioned, app("Editor", "1.0"), app("Viewer", "1.0")};
    EXPECT_EQ(Updates::check(apps, casks("Editor.app", "1.1", "com.example.editor"), at(server)),
              (std::vector<AppUpdate>{
                  {"/Applications/Editor.app", "Editor", "1.0", "1.1", "https://example.com/home", false}}));
    // Without a cask table no source is left for the others, and the server sees no request at
    // all.
    EXPECT_TRUE(Updates::check(apps, std::nullopt, at(server)).empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateChecker, RequestsRunWithinTheConnectionBoundAndComeBackSorted) {
    LoopbackServer server;
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    const std::vector<std::pair<std::string, bool>> names = {{"delta", false}, {"Charlie", false}, {"bravo", true},
                                                             {"Alpha", false}, {"echo", true},     {"Foxtrot", false}};
    std::vector<AppInfo> apps;
    for (const auto& [name, vital] : names) {
        const std::string notes = vital ? "Security" : "";
        // Each handler counts the requests in progress and holds each one for 50 ms, so requests
        // that overlap show up in the count.
        server.on("GET", "/" + name + ".xml", [&, notes](const LoopbackServer::Request&) {
            const int now = ++inFlight;
            int seen = most.load();
            // Raises most to the current count only when it is larger; a failed exchange reloads
            // seen, and the loop checks again.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(50ms);
            --inFlight;
            return xml(appcast("2.0", "https://example.com/x.zip", notes));
        });
        apps.push_back(withFeed(name, "1.0", server.base() + "/" + name + ".xml"));
    }
    Updates::Sources sources = at(server);
    sources.connections = 2;
    std::vector<std::string> order;
    for (const auto& update : Updates::check(apps, std::nullopt, sources)) order.push_back(update.name);
    // Vital updates come first (bravo, echo), then names by character code, where upper case
    // precedes lower: Alpha, Charlie, Foxtrot, delta.
    EXPECT_EQ(order, (std::vector<std::string>{"bravo", "echo", "Alpha", "Charlie", "Foxtrot", "delta"}));
    EXPECT_LE(most.load(), 2);
}

TEST(UpdateChecker, ARaisedStopFlagAsksNothingMore) {
    LoopbackServer server;
    server.on("GET", "/editor.xml", xml(appcast("3.0", "https://example.com/e.zip")));
    auto stop = std::make_shared<StopFlag>();
    // The flag is raised before the call, so the check returns empty without sending a single
    // request.
    stop->stop();
    EXPECT_TRUE(Updates::check({withFeed("Editor", "1.0", server.base() + "/editor.xml")}, std::nullopt, at(server), stop)
                    .empty());
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
