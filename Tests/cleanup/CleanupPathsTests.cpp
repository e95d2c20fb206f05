/*
 * Checks the cleanup rule file model from three sides: homeRelative's test that a "~/" path names
 * something inside the home folder, Upstream::usable's choice of adopted entries, and decode,
 * whose error text gives the route through the JSON document to the fault it reports. The shipped
 * cleanup-paths.json must decode and keep every path inside the home folder. bundled is only
 * reached through death tests, where a missing or broken file must end the process with a message
 * naming the file or the fault. Each test builds its own input, so none depends on the order the
 * tests run in.
 */
#include "cleanup/CleanupPaths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "platform/Bundle.h"
#include "fixtures/FakeHome.h"

namespace {

using HR = CleanupPaths::HomeRelative;

TEST(CleanupPathsTest, HomeRelativeAcceptsOnlyPathsInsideTheHomeFolder) {
    struct Case {
        const char* path;
        std::optional<HR> expected;
    };
    const Case cases[] = {
        {"~/Library/Caches/Foo/*", HR{"Library/Caches/Foo", true}},
        {"~/Library/Logs/Foo//", HR{"Library/Logs/Foo", false}},
        {"~/.cache/tool", HR{".cache/tool", false}},
        {"~/a//b", HR{"a//b", false}},
        {"~/a/*/", std::nullopt},
        {"Library/Caches", std::nullopt},
        {"/Library/Caches", std::nullopt},
        {"~/", std::nullopt},
        {"~///", std::nullopt},
        {"~/Library/*.log", std::nullopt},
        {"~/Library/Cache?", std::nullopt},
        {"~/Library/[ab]", std::nullopt},
        {"~/Library/{a,b}", std::nullopt},
        {"~/Library/../../etc", std::nullopt},
        {"~/..", std::nullopt},
        {"~/./Library", std::nullopt},
        {"~/Library/..hidden", HR{"Library/..hidden", false}},
    };
    for (const auto& c : cases) {
        // Streaming the path makes a failing case name itself in the output.
        EXPECT_EQ(CleanupPaths::homeRelative(c.path), c.expected) << c.path;
    }
}

TEST(CleanupPathsTest, UsableKeepsAdoptedEntriesStillInTheCopiedList) {
    CleanupPaths::Upstream upstream;
    // Each module name maps to its copied list of entries; the adopted rows below name a module, a
    // path, a group and a category.
    upstream.modules["browsers"] = {{"~/Library/Caches/A/*"}, {"~/Library/B/"}, {"~/Library/../C"}};
    upstream.adopted = {
        {"browsers", "~/Library/Caches/A/*", "A", "system"},
        {"browsers", "~/Library/B", "B", "system"},  // the row ends with "/"
        {"missing", "~/Library/Caches/A/*", "A", "system"},
        {"browsers", "~/Library/../C", "C", "system"},  // listed, but leaves the home folder
        {"browsers", "~/Library/B/", "B2", "devtools"},
    };
    // Traced row by row: the first row matches module and path and stays. "~/Library/B" is not the
    // copied "~/Library/B/", so the match is on exact text. Module "missing" has no copied list.
    // "~/Library/../C" is listed but fails homeRelative. The last row matches and stays, so two
    // survive, in adopted order.
    auto usable = upstream.usable();
    ASSERT_EQ(usable.size(), 2u);
    EXPECT_EQ(usable[0].group, "A");
    EXPECT_EQ(usable[1].group, "B2");
}

TEST(CleanupPathsTest, DecodesWhatTheFormatAllowsAndRejectsTheRest) {
    // A minimal valid upstream part; withRule places one rule under ours.system, so each case
    // varies only that rule.
    const std::string upstream = R"("macCleanupPy": {"commit": "abc", "modules": {}, "adopted": []})";
    auto withRule = [&](const std::string& rule) {
        return R"({"ours": {"system": [)" + rule + "]}, " + upstream + "}";
    };
    // The error says where the document is wrong; empty when it decodes.
    struct Case {
        std::string json;
        std::string error;
    };
    // Keys with no meaning are ignored, null counts as an absent optional field, and an empty
    // group list and texts in any script are accepted. Error routes use dots for keys and brackets
    // for indexes, and they stop at the object that lacks a key or at the value of the wrong type;
    // "document" stands for the whole text. Trailing text after a complete object, the raw bytes
    // in a key and the unescaped control character in a text all fail as invalid JSON.
    const Case cases[] = {
        {"{\"ours\": {}, " + upstream + "}", ""},
        {withRule(R"({"path": "a", "group": ["G"], "extra": 1})"), ""},
        {withRule(R"({"path": "a", "group": [], "kind": "log", "tick": false, "rows": "children",
                      "label": ["x"], "note": ["n", "노트"]})"),
         ""},
        {withRule(R"({"path": "a", "group": ["G"], "tick": null, "kind": null})"), ""},
        {withRule(R"({"path": "a"})"), R"(ours.system[0]: missing key "group")"},
        {withRule(R"({"group": ["G"]})"), R"(ours.system[0]: missing key "path")"},
        {withRule(R"({"path": "a", "group": ["G"], "kind": "junk"})"),
         R"(ours.system[0].kind: "junk" is not a kind of item)"},
        {withRule(R"({"path": "a", "group": ["G"], "tick": "yes"})"), "ours.system[0].tick: expected true or false"},
        {withRule(R"({"path": "a", "group": "G"})"), "ours.system[0].group: expected a list"},
        {withRule(R"({"path": "a", "group": ["G", 3]})"), "ours.system[0].group[1]: expected a text"},
        {withRule(R"({"path": 7, "group": ["G"]})"), "ours.system[0].path: expected a text"},
        {R"({"ours": {}})", R"(document: missing key "macCleanupPy")"},
        {R"({"ours": [], "macCleanupPy": {"commit": "", "modules": {}, "adopted": []}})", "ours: expected an object"},
        {R"({"ours": {}, "macCleanupPy": {"modules": {}, "adopted": []}})", R"(macCleanupPy: missing key "commit")"},
        {R"({"ours": {}, "macCleanupPy": {"commit": "", "modules": {"m": [{"path": 1}]}, "adopted": []}})",
         "macCleanupPy.modules.m[0].path: expected a text"},
        {R"({"ours": {}, "macCleanupPy": {"commit": "", "modules": {}, "adopted": [{"module": "m", "path": "~/a",
            "group": "g"}]}})",
         R"(macCleanupPy.adopted[0]: missing key "category")"},
        {"not json", "document: not valid JSON"},
        {"{\"ours\": {}, " + upstream + "} {}", "document: not valid JSON"},
        {"{\"ours\": {\"\xed\xa0\x80\": []}, " + upstream + "}", "document: not valid JSON"},
        {withRule("{\"path\": \"a\x01\", \"group\": []}"), "document: not valid JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto decoded = CleanupPaths::decode(c.json, error);
        // Success and an empty error must go together, so a good decode must also leave error
        // empty.
        EXPECT_EQ(decoded.has_value(), c.error.empty()) << c.json << "\n" << error;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

// The checks below show that rows is kept as text, and an absent kind stays empty rather than
// taking a default. Group and label keep every entry in order, three labels included, and the
// commit is copied as is. The one adopted row matches its module and path, so usable returns it.
TEST(CleanupPathsTest, DecodedRuleKeepsItsFieldsAndOrder) {
    std::string error;
    auto paths = CleanupPaths::decode(R"({"ours": {"xcode": [
            {"path": "Library/Developer/Xcode/DerivedData", "rows": "children", "group": ["Derived", "파생"]},
            {"path": "b", "kind": "other", "tick": false, "label": ["B", "비", "three"], "group": ["G"]}]},
        "macCleanupPy": {"commit": "c0ffee", "modules": {"m": [{"path": "~/x/*"}]},
                         "adopted": [{"module": "m", "path": "~/x/*", "group": "X", "category": "xcode"}]}})",
                                      error);
    ASSERT_TRUE(paths) << error;
    const auto& rules = paths->ours.at("xcode");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].rows, "children");
    EXPECT_EQ(rules[0].kind, std::nullopt);
    EXPECT_EQ(rules[0].group, (std::vector<std::string>{"Derived", "파생"}));
    EXPECT_EQ(rules[1].kind, LeftoverKind::other);
    EXPECT_EQ(rules[1].tick, false);
    EXPECT_EQ(rules[1].label.size(), 3u);
    EXPECT_EQ(paths->macCleanupPy.commit, "c0ffee");
    EXPECT_EQ(paths->macCleanupPy.usable().size(), 1u);
}

// The shipped file is read by a quick reader of its plain form; the same
// rules written otherwise (escaped texts, keys given twice, nulls, keys of no
// meaning) go through the full decoding and must come out the same.
TEST(CleanupPathsTest, TheSameRulesDecodeAlikeHoweverTheyAreWritten) {
    auto shipped = FileIO::read(std::filesystem::path(VIMA_RESOURCE_DIR) / "cleanup-paths.json");
    ASSERT_TRUE(shipped);
    // Every text escaped, which the quick reader leaves to the full decoding.
    auto escaped = [](const std::string& text) { return nlohmann::json::parse(text).dump(-1, ' ', true); };
    struct Case {
        std::string plain;
        std::string other;
    };
    const std::string upstream = R"("macCleanupPy": {"commit": "c", "modules": {"m": [{"path": "~/x/*"}]},
        "adopted": [{"module": "m", "path": "~/x/*", "group": "X", "category": "xcode"}]})";
    // The second case writes key "a" twice, with the rule in the later one, and adds a null note
    // and an unused extra key. Equality shows that the later duplicate wins and that the rest are
    // ignored.
    const Case cases[] = {
        {*shipped, escaped(*shipped)},
        {R"({"ours": {"a": [{"path": "p", "group": ["G", "그룹"], "tick": true}]}, )" + upstream + "}",
         R"({"ours": {"a": [], "a": [{"path": "p", "group": ["G", "\uadf8\ub8f9"], "tick": true, "note": null,
             "extra": [1, {"x": false}]}]}, )" + upstream + "}"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto plain = CleanupPaths::decode(c.plain, error);
        ASSERT_TRUE(plain) << error;
        const auto other = CleanupPaths::decode(c.other, error);
        ASSERT_TRUE(other) << error;
        // The whole decoded values are compared, not a few fields; only the first 200 characters
        // of the variant go into the failure message.
        EXPECT_EQ(*plain, *other) << c.other.substr(0, 200);
    }
}

TEST(CleanupPathsTest, ShippedRuleFileDecodesAndStaysInsideTheHomeFolder) {
    auto text = FileIO::read(std::filesystem::path(VIMA_RESOURCE_DIR) / "cleanup-paths.json");
    ASSERT_TRUE(text);
    std::string error;
    auto paths = CleanupPaths::decode(*text, error);
    ASSERT_TRUE(paths) << error;
    // All four categories must be present.
    for (const char* category : {"system", "xcode", "devtools", "aitools"}) {
        EXPECT_TRUE(paths->ours.contains(category)) << category;
    }
    for (const auto& [category, rules] : paths->ours) {
        for (const auto& rule : rules) {
            // The adopted paths' own test, given the "~/" they lack.
            EXPECT_TRUE(CleanupPaths::homeRelative("~/" + rule.path)) << category << ": " << rule.path;
            // Rule paths are stored without the leading "~" that adopted paths carry.
            EXPECT_FALSE(rule.path.starts_with('~')) << rule.path;
        }
    }
    // Adopted paths keep their "~/" and are checked as written.
    for (const auto& entry : paths->macCleanupPy.adopted) {
        EXPECT_TRUE(CleanupPaths::homeRelative(entry.path)) << entry.path;
    }
}

TEST(CleanupPathsDeathTest, MissingRuleFileStopsTheProcess) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // rather than forking a process that may already hold threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeHome empty;
    // The empty fake home has no rule file; the pattern is matched against what the dying process
    // writes to stderr.
    EXPECT_DEATH(
        {
            CleanupPaths::bundled(empty.root());
        },
        "cleanup-paths.json");
}

TEST(CleanupPathsDeathTest, BrokenRuleFileStopsTheProcessWithTheDecodingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeHome resources;
    // This rule lacks "group", and the expected output must mention that key.
    resources.text("cleanup-paths.json", R"({"ours": {"system": [{"path": "a"}]}})");
    EXPECT_DEATH(
        {
            CleanupPaths::bundled(resources.root());
        },
        "group");
}

}  // namespace
