/*
 * Checks how RemoteConfig is loaded, decoded and read. load tries the loopback server first, then
 * the cache file, then the built-in copy. parse rejects a whole document when any record, or any
 * other product's entry, breaks a rule, and when a document is too deep, too large or too long.
 * The accessors return a flag only if it has the kind asked for. Each test builds its own FakeHome
 * folder and server, and a good load's cache file is what a later offline load reads back. The
 * forced language is process-wide, so the test that sets it clears it at the end.
 */
#include "foundation/RemoteConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Localization.h"
#include "fixtures/FakeHome.h"
#include "support/LoopbackServer.h"

namespace {

using json = nlohmann::json;
using Reply = LoopbackServer::Reply;
using FlagValue = RemoteConfig::FlagValue;

// Passed as the wait to every load; the delayed and dripped replies in loadCases are built to
// outlast it, so those cases must fall back.
constexpr double kWait = 0.5;

// Covers every record kind: flags of three kinds, an announcement with an unknown "extra" key, one
// with a null place, no icon and an empty Korean title, a card, and knowledge. expectedEntry is
// what this must decode to.
const json kEntry = json::parse(R"({
  "version": 7,
  "flags": {"showCrossSell": false, "minimumScanSeconds": 2, "fdaRequest": "later"},
  "announcements": [
    {"id": "a1", "title": {"en": "New", "ko": "새 소식"}, "body": {"en": "Body", "ko": "본문"},
     "place": "cleanup", "icon": "sparkles", "extra": 1},
    {"id": "a2", "title": {"en": "Plain", "ko": ""}, "body": {"en": "B", "ko": "B"}, "place": null}
  ],
  "crossSell": [{"id": "c1", "title": {"en": "T", "ko": "T"}, "body": {"en": "B", "ko": "B"},
                 "url": "https://example.com/x"}],
  "knowledge": {"hijackDomains": ["Bad.example"], "appAliases": {"com.example.app": ["Example", "Ex"]}}
})");

// Minimal entry kept under a second product key, so the tests show that load keeps only its own
// product's entry while still checking the rest of the document.
const json kOtherEntry = json::parse(R"({"version": 1, "flags": {}, "announcements": [], "crossSell": []})");

json document(const json& entry, const json& other = kOtherEntry) { return {{"vima-mac", entry}, {"other-app", other}}; }

// The good answer with a key the program ignores, holding `extra`.
std::string withExtra(json extra) {
    json entry = kEntry;
    // The program never reads "ignored", so when a document holding it is refused, only the size,
    // depth or count of the text can be the cause.
    entry["ignored"] = std::move(extra);
    return document(entry).dump();
}

// Builds `levels` nested arrays. For example, nested(3) starts from [], and then i=1 gives [[]]
// and i=2 gives [[[]]]. Any levels of 1 or less returns [].
json nested(int levels) {
    json value = json::array();
    for (int i = 1; i < levels; ++i) value = json::array({std::move(value)});
    return value;
}

// Decoded form of kEntry: the integer 2 becomes the double 2.0, "extra" is dropped, and the null
// place and the missing icon become std::nullopt.
RemoteConfig expectedEntry() {
    RemoteConfig c;
    c.version = 7;
    c.flags = {{"showCrossSell", FlagValue(false)},
               {"minimumScanSeconds", FlagValue(2.0)},
               {"fdaRequest", FlagValue(std::string("later"))}};
    c.announcements = {{"a1", {"New", "새 소식"}, {"Body", "본문"}, "cleanup", "sparkles"},
                       {"a2", {"Plain", ""}, {"B", "B"}, std::nullopt, std::nullopt}};
    c.crossSell = {{"c1", {"T", "T"}, {"B", "B"}, "https://example.com/x"}};
    c.knowledge = RemoteConfig::Knowledge{std::vector<std::string>{"Bad.example"},
                                          std::map<std::string, std::vector<std::string>>{
                                              {"com.example.app", {"Example", "Ex"}}}};
    return c;
}

// Decoded form of kCachedText. A load that falls back to the cache must return exactly this, and
// must leave the file's bytes as they were.
RemoteConfig cachedConfig() {
    RemoteConfig c;
    c.version = 3;
    c.flags = {{"showCrossSell", FlagValue(true)}};
    return c;
}
const char* const kCachedText =
    R"({"version":3,"flags":{"showCrossSell":true},"announcements":[],"crossSell":[]})";

// Reads the file in binary mode, so byte-for-byte comparisons see no newline translation.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in copy has version 0, three default flags, and no announcements, cards or knowledge.
// load returns it when neither the server nor the cache gives a usable config.
TEST(RemoteConfig, BuiltInIsTheDocumentedCopy) {
    const RemoteConfig& c = RemoteConfig::builtIn();
    EXPECT_EQ(c.version, 0);
    EXPECT_EQ(c.flags, (std::map<std::string, FlagValue>{{"fdaRequest", FlagValue(std::string("intro"))},
                                                           {"minimumScanSeconds", FlagValue(1.2)},
                                                           {"showCrossSell", FlagValue(true)}}));
    EXPECT_TRUE(c.announcements.empty());
    EXPECT_TRUE(c.crossSell.empty());
    EXPECT_FALSE(c.knowledge.has_value());
}

// Each scenario: what the server answers (nothing: no server), whether a
// cache file exists, and whether the answer is taken.
struct LoadCase {
    const char* name;
    std::optional<Reply> reply;
    bool withCache;
    bool taken;
};

// Made when the test runs rather than at every start of this program (each of
// its tests is a process of its own): a few of the answers run to megabytes.
std::vector<LoadCase> loadCases() {
    // The last size cases are 1,100,000 'x' characters and 15u << 20 = 15,728,640 '[' characters.
    // Each must be refused even though the first one is otherwise a valid document.
    return {
        {"good answer", Reply(200, document(kEntry).dump()), true, true},
        {"good answer without a cache", Reply(200, document(kEntry).dump()), false, true},
        {"no entry for the product", Reply(200, json{{"other-app", kOtherEntry}}.dump()), true, false},
        {"another product's entry lacks crossSell",
         Reply(200, document(kEntry, json{{"version", 1}, {"flags", json::object()}, {"announcements", json::array()}})
                        .dump()),
         true, false},
        {"status 500 with a valid document", Reply(500, document(kEntry).dump()), true, false},
        {"status 304", Reply(304, document(kEntry).dump()), true, false},
        {"not JSON", Reply(200, "<html></html>", "text/html"), true, false},
        {"a JSON array", Reply(200, "[]"), true, false},
        {"slow past the wait", Reply(200, document(kEntry).dump()).delayed(std::chrono::milliseconds(3000)), true,
         false},
        {"dropped connection", Reply(200, document(kEntry).dump()).dropped(), true, false},
        {"dripping past the wait", Reply(200, document(kEntry).dump()).dripped(std::chrono::milliseconds(100)), true,
         false},
        {"nested a hundred deep", Reply(200, withExtra(nested(100))), true, false},
        {"a hundred thousand values", Reply(200, withExtra(std::vector<int>(100000, 0))), true, false},
        {"larger than a configuration can be", Reply(200, withExtra(std::string(1100000, 'x'))), true, false},
        {"fifteen megabytes of brackets", Reply(200, std::string(15u << 20, '[')), true, false},
        {"no server", std::nullopt, true, false},
        {"no server and no cache", std::nullopt, false, false},
    };
}

// Each case gets a fresh home and server, so no cache carries over between cases. A taken answer
// replaces the cache. A refused answer keeps the cache untouched or, if there is no cache, yields
// builtIn and creates no file.
TEST(RemoteConfig, LoadFallsBackFromServerToCacheToBuiltIn) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        const auto cache = home / "flags.json";
        if (c.withCache) home.text("flags.json", kCachedText);
        LoopbackServer server;
        // The route load must request under the base address.
        if (c.reply) server.on("GET", "/orvel/v1/flags", *c.reply);
        // With no reply configured, the base comes from refusingBase(), and the expectations below
        // require load to fall back from it.
        const std::string base = c.reply ? server.base() : refusingBase();

        const RemoteConfig loaded = RemoteConfig::load(base, "vima-mac", cache, kWait).get();

        if (c.taken) {
            EXPECT_EQ(loaded, expectedEntry());
            // The cache holds the product's entry alone.
            EXPECT_EQ(json::parse(contents(cache)), [] {
                json entry = kEntry;
                entry["announcements"][0].erase("extra");
                entry["announcements"][1].erase("place");
                return entry;
            }());
        } else if (c.withCache) {
            EXPECT_EQ(loaded, cachedConfig());
            EXPECT_EQ(contents(cache), kCachedText);
        } else {
            EXPECT_EQ(loaded, RemoteConfig::builtIn());
            EXPECT_FALSE(std::filesystem::exists(cache));
        }
    }
}

// A good answer's cache must decode, on a later load that cannot reach the server, to the same
// config.
TEST(RemoteConfig, GoodAnswerIsWhatTheNextOfflineStartGets) {
    FakeHome home;
    const auto cache = home / "flags.json";
    {
        LoopbackServer server;
        server.on("GET", "/orvel/v1/flags", Reply(200, document(kEntry).dump()));
        // The base ends in "/", yet exactly one bodyless GET must still reach the flags route.
        ASSERT_EQ(RemoteConfig::load(server.base() + "/", "vima-mac", cache, kWait).get(), expectedEntry());
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_TRUE(requests[0].body.empty());
    }
    // The server has been destroyed by this point, so only the cache written above can give this
    // result.
    EXPECT_EQ(RemoteConfig::load(refusingBase(), "vima-mac", cache, kWait).get(), expectedEntry());
}

// A cache whose version is text fails to decode. load then returns builtIn and neither deletes nor
// rewrites the file.
TEST(RemoteConfig, UnreadableCacheIsPassedOverAndKept) {
    FakeHome home;
    home.text("flags.json", R"({"version": "three"})");
    EXPECT_EQ(RemoteConfig::load(refusingBase(), "vima-mac", home / "flags.json", kWait).get(),
              RemoteConfig::builtIn());
    EXPECT_EQ(contents(home / "flags.json"), R"({"version": "three"})");
}

// The cache's folder does not exist. load still returns the server's config and must not create
// the folder to write the cache.
TEST(RemoteConfig, MissingCacheFolderIsNotCreated) {
    FakeHome home;
    LoopbackServer server;
    server.on("GET", "/orvel/v1/flags", Reply(200, document(kEntry).dump()));
    const auto cache = home / "absent/flags.json";
    EXPECT_EQ(RemoteConfig::load(server.base(), "vima-mac", cache, kWait).get(), expectedEntry());
    EXPECT_FALSE(std::filesystem::exists(home / "absent"));
}

// Flags decode as a boolean, then as a number (as a double), then as text. "1" in quotes stays
// text, and null, arrays and objects make the whole parse fail.
TEST(RemoteConfig, FlagValuesDecodeBooleanThenNumberThenText) {
    struct Case {
        const char* json;
        std::optional<FlagValue> value;  // nothing: the document does not decode
    };
    const Case cases[] = {
        {"true", FlagValue(true)},
        {"false", FlagValue(false)},
        {"1", FlagValue(1.0)},
        {"0", FlagValue(0.0)},
        {"-2.5", FlagValue(-2.5)},
        {R"("1")", FlagValue(std::string("1"))},
        {"null", std::nullopt},
        {"[true]", std::nullopt},
        {R"({"on":true})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        json entry = kOtherEntry;
        entry["flags"]["f"] = json::parse(c.json);
        // parse takes the document text and a product key, and gives an empty optional when
        // decoding fails.
        const auto parsed = RemoteConfig::parse(json{{"vima-mac", entry}}.dump(), "vima-mac");
        if (!c.value) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->flags.at("f"), *c.value);
    }
}

// Each case changes one thing in kEntry. Optional fields may be absent or null, but a present
// field of the wrong type fails the whole parse. version must be a whole number: 7.0 passes, while
// 7.5, 9223372036854775808 (one above the largest signed 64-bit value) and 1e19 fail.
TEST(RemoteConfig, RecordsNeedTheirRequiredFields) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool decodes;
    };
    const Case cases[] = {
        {"unchanged", [](json&) {}, true},
        {"announcement without place and icon",
         [](json& e) { e["announcements"] = json::array({{{"id", "a"}, {"title", {{"en", "t"}, {"ko", "t"}}},
                                                         {"body", {{"en", "b"}, {"ko", "b"}}}}}); },
         true},
        {"knowledge null", [](json& e) { e["knowledge"] = nullptr; }, true},
        {"knowledge empty", [](json& e) { e["knowledge"] = json::object(); }, true},
        {"version as a whole float", [](json& e) { e["version"] = 7.0; }, true},
        {"card without url", [](json& e) { e["crossSell"][0].erase("url"); }, false},
        {"title without ko", [](json& e) { e["announcements"][0]["title"].erase("ko"); }, false},
        {"id as a number", [](json& e) { e["announcements"][0]["id"] = 5; }, false},
        {"icon as a number", [](json& e) { e["announcements"][0]["icon"] = 5; }, false},
        {"version as text", [](json& e) { e["version"] = "7"; }, false},
        {"version with a fraction", [](json& e) { e["version"] = 7.5; }, false},
        {"version beyond 64 bits", [](json& e) { e["version"] = 9223372036854775808ull; }, false},
        {"version far beyond 64 bits", [](json& e) { e["version"] = 1e19; }, false},
        {"an ignored key nested a hundred deep", [](json& e) { e["ignored"] = nested(100); }, false},
        {"missing flags", [](json& e) { e.erase("flags"); }, false},
        {"alias list holding a number", [](json& e) { e["knowledge"]["appAliases"]["x"] = json::array({1}); }, false},
        {"entry as a list", [](json& e) { e = json::array(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json entry = kEntry;
        c.change(entry);
        EXPECT_EQ(RemoteConfig::parse(json{{"vima-mac", entry}}.dump(), "vima-mac").has_value(), c.decodes);
    }
    // Text that is not JSON fails, a top-level array fails, and product keys are matched
    // case-sensitively.
    EXPECT_FALSE(RemoteConfig::parse("not json", "vima-mac").has_value());
    EXPECT_FALSE(RemoteConfig::parse("[]", "vima-mac").has_value());
    EXPECT_FALSE(RemoteConfig::parse(document(kEntry).dump(), "VIMA-MAC").has_value());
}

// boolean and number ignore flags of another kind and return the default instead. The number 0
// does not read as false, and false does not read as a number, so number("off", 5) gives 5.
TEST(RemoteConfig, FlagsAreReadOnlyWithTheirOwnKind) {
    RemoteConfig c;
    c.flags = {{"zero", FlagValue(0.0)}, {"off", FlagValue(false)}, {"word", FlagValue(std::string("true"))}};
    EXPECT_TRUE(c.boolean("showCrossSell", true));
    EXPECT_TRUE(c.boolean("zero", true));
    EXPECT_TRUE(c.boolean("word", true));
    EXPECT_FALSE(c.boolean("off", true));
    EXPECT_EQ(c.number("zero", 5), 0);
    EXPECT_EQ(c.number("off", 5), 5);
    EXPECT_EQ(c.number("missing", 5), 5);
}

// text() returns Korean only when the forced language is "ko", and English for every other code.
// An empty Korean text stays empty under "ko" and does not fall back to English.
TEST(RemoteConfig, ArrivingTextsAreEnglishOrKoreanOnly) {
    const Localized2 text{"Hello", "안녕하세요"};
    const Localized2 emptyKorean{"Hello", ""};
    struct Case {
        const char* code;
        // References bind to text, emptyKorean and none, which outlive the loop.
        const std::string& expected;
        const std::string& expectedEmpty;
    };
    const std::string none;
    const Case cases[] = {
        {"ko", text.ko, none},
        {"en", text.en, emptyKorean.en},
        {"ja", text.en, emptyKorean.en},
        {"de", text.en, emptyKorean.en},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Lang::setForced(std::string(c.code));
        EXPECT_EQ(text.text(), c.expected);
        EXPECT_EQ(emptyKorean.text(), c.expectedEmpty);
    }
    // Clears the forced language so later tests in the process see the normal choice.
    Lang::setForced(std::nullopt);
}

TEST(RemoteConfig, CardsOpenOnlyHttpsAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/offer?a=1", true},
        {"HTTPS://Example.com", true},
        {"http://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///Applications/Calculator.app", false},
        {"x-apple.systempreferences:com.apple.preference", false},
        {"https://", false},
        {"example.com", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RemoteConfig::Card card{"c", {"t", "t"}, {"b", "b"}, c.url};
        EXPECT_EQ(card.openableUrl().has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(*card.openableUrl(), c.url);
        }
    }
}

}  // namespace
