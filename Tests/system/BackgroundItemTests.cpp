/*
 * Tests the BackgroundItem and BackgroundScan value types. They check the item identity string and
 * the round trips between scope and state names. They also cover localized titles, filtering items
 * by scope, counting missing programs, the JSON encoding with the inputs it refuses, and printing
 * a path that is not UTF-8.
 */
#include "system/BackgroundItem.h"

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/Localization.h"
#include "support/EnumRoundTrip.h"

namespace {

using Scope = BackgroundItem::Scope;

// Every item gets the label "label", so two items built here differ only in scope, path and the
// missing flag unless a test changes them.
BackgroundItem item(Scope scope, std::string path, bool missing = false) {
    BackgroundItem i;
    i.path = std::move(path);
    i.label = "label";
    i.scope = scope;
    i.programMissing = missing;
    return i;
}

// The id is the scope's raw name and the path, joined by a colon.
TEST(BackgroundItem, IdentityIsScopeAndPath) {
    EXPECT_EQ(item(Scope::systemDaemon, "/Library/LaunchDaemons/a.plist").id(),
              "systemDaemon:/Library/LaunchDaemons/a.plist");
    EXPECT_EQ(item(Scope::scheduled, "crontab").id(), "scheduled:crontab");
}

// Name lookup is exact and case-sensitive: "Other" is refused, and "launchAgent" is not a scope
// name at all.
TEST(BackgroundItem, ScopesKeepTheirOrderAndRawNames) {
    expectNamesRoundTrip<Scope>(backgroundScope);
    expectNamesRoundTrip<KnockKnock::State>(knockKnockState);
    EXPECT_EQ(BackgroundItem::allScopes.front(), Scope::loginItem);
    EXPECT_EQ(BackgroundItem::allScopes[3], Scope::systemDaemon);
    EXPECT_EQ(BackgroundItem::allScopes.back(), Scope::other);
    EXPECT_EQ(name(Scope::browserExtension), "browserExtension");
    EXPECT_EQ(name(KnockKnock::State::timedOut), "timedOut");
    EXPECT_EQ(backgroundScope("launchAgent"), std::nullopt);
    EXPECT_EQ(backgroundScope("Other"), std::nullopt);
}

TEST(BackgroundItem, TitlesFollowTheLanguage) {
    // The forced language is global state; it is cleared at the end, and because EXPECT does not
    // abort, the reset runs even after a failed check.
    Lang::setForced("en");
    EXPECT_EQ(title(Scope::other), "Other places that start programs");
    EXPECT_EQ(title(Scope::loginItem), "Open at login");
    Lang::setForced("ko");
    EXPECT_EQ(title(Scope::other), "그 밖에 프로그램을 시작하는 곳");
    EXPECT_EQ(title(Scope::systemDaemon), "시스템 권한으로 실행하는 항목");
    Lang::setForced(std::nullopt);
}

// itemsIn keeps insertion order and keeps items that share a scope and path. missing counts
// programMissing across all scopes: 2 here.
TEST(BackgroundScan, ItemsByScopeAndMissingCount) {
    BackgroundScan scan;
    EXPECT_EQ(scan.missing(), 0);
    for (Scope s : BackgroundItem::allScopes) EXPECT_TRUE(scan.itemsIn(s).empty());

    auto first = item(Scope::scheduled, "crontab", true);
    first.label = "first";
    auto second = item(Scope::scheduled, "crontab");
    second.label = "second";
    scan.items = {first, item(Scope::loginItem, "/Applications/A.app", true), second};
    EXPECT_EQ(scan.itemsIn(Scope::scheduled), (std::vector<BackgroundItem>{first, second}));
    EXPECT_TRUE(scan.itemsIn(Scope::profile).empty());
    EXPECT_EQ(scan.missing(), 2);
}

// Absent optionals produce no key, while an empty targets list is written as [] and a false
// enabled as false. Both must survive the round trip distinct from absent.
TEST(BackgroundItem, JsonLeavesOutWhatIsAbsent) {
    auto bare = item(Scope::userAgent, "/p.plist");
    nlohmann::json j = bare;
    EXPECT_EQ(j, nlohmann::json::parse(
                     R"({"path":"/p.plist","label":"label","scope":"userAgent","runAtLoad":false,"programMissing":false})"));
    EXPECT_EQ(j.get<BackgroundItem>(), bare);

    auto full = bare;
    full.program = "/bin/x";
    full.signer = "Apple";
    full.owner = "Tool";
    full.targets = std::vector<std::string>{};
    full.enabled = false;
    nlohmann::json k = full;
    EXPECT_EQ(k["targets"], nlohmann::json::array());
    EXPECT_EQ(k["enabled"], false);
    EXPECT_EQ(k.get<BackgroundItem>(), full);
    EXPECT_NE(k.get<BackgroundItem>(), bare);
}

TEST(BackgroundItem, PrintsAPathThatIsNotUtf8) {
    std::ostringstream out;
    // The lone byte 0xE9 is not valid UTF-8; printing must replace it with U+FFFD (EF BF BD)
    // instead of throwing.
    EXPECT_NO_THROW(out << item(Scope::userAgent, "/Users/a/caf\xe9.plist"));
    EXPECT_NE(out.str().find("caf\xef\xbf\xbd.plist"), std::string::npos);
}

TEST(BackgroundScan, JsonRoundTripAndRefusals) {
    BackgroundScan scan;
    scan.items = {item(Scope::other, "/x")};
    scan.unreadable = {"/Library/LaunchDaemons"};
    scan.managed = false;
    scan.switches = true;
    scan.otherPlaces = KnockKnock::State::timedOut;
    nlohmann::json j = scan;
    EXPECT_EQ(j["otherPlaces"], "timedOut");
    EXPECT_EQ(j.get<BackgroundScan>(), scan);

    // Only items and unreadable are required; a scan with just those equals a default scan.
    auto minimal = nlohmann::json::parse(R"({"items":[],"unreadable":[]})").get<BackgroundScan>();
    EXPECT_EQ(minimal, BackgroundScan{});

    // Refused in order: unreadable missing, an unknown state name, an unknown scope name,
    // programMissing missing, and runAtLoad given as a string.
    const char* refused[] = {
        R"({"items":[]})",
        R"({"items":[],"unreadable":[],"otherPlaces":"crashed"})",
        R"({"items":[{"path":"/p","label":"l","scope":"launchAgent","runAtLoad":false,"programMissing":false}],"unreadable":[]})",
        R"({"items":[{"path":"/p","label":"l","scope":"other","runAtLoad":false}],"unreadable":[]})",
        R"({"items":[{"path":"/p","label":"l","scope":"other","runAtLoad":"yes","programMissing":false}],"unreadable":[]})",
    };
    for (const char* text : refused)
        EXPECT_THROW((void)nlohmann::json::parse(text).get<BackgroundScan>(), nlohmann::json::exception) << text;
}

}  // namespace
