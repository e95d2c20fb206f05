/*
 * Covers RulePack decoding, loading and encoding. kRule is a complete rule, packWith puts it and
 * one more rule into a version-3 pack, and decoded reduces the variant result to an optional. A
 * table of mutations fixes which keys may be missing or added and shows that one bad rule rejects
 * the whole pack. Further tests pin pack-level shapes, the folder order in load, round-trip
 * encoding, and the severity weights, category order and category titles.
 */
#include "protection/RulePack.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "fixtures/FakeHome.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"

namespace {

using json = nlohmann::json;

// Carries every key, including the optional pane and nist, so the decode and round-trip tests can
// compare against it whole.
const json kRule = json::parse(R"({
  "id": "firewall", "severity": "high", "category": "network",
  "title": {"en": "Firewall is on", "ko": "방화벽이 켜져 있습니다"},
  "titleFail": {"en": "Firewall is off", "ko": "방화벽이 꺼져 있습니다"},
  "why": {"en": "Why", "ko": "이유"}, "fix": {"en": "Fix", "ko": "방법"},
  "pane": "x-apple.systempreferences:com.apple.Network-Settings.extension?Firewall",
  "adminFix": true, "origin": "mscp", "requiresRoot": false,
  "nist": {"rule": "system_settings_firewall_enable", "title": "Enable Firewall", "cce": ["CCE-1"], "cis": ["2.2.1"]},
  "check": {"shell": "/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate", "expect": "1"}
})");

// Passing kRule itself gives two rules that share the id "firewall", and that pack still decodes,
// so decode does not reject duplicate ids.
std::string packWith(const json& rule) { return json{{"version", 3}, {"rules", {kRule, rule}}}.dump(); }

std::optional<RulePack> decoded(const std::string& bytes) {
    auto loaded = RulePack::decode(bytes);
    if (auto* pack = std::get_if<RulePack>(&loaded)) return *pack;
    return std::nullopt;
}

TEST(RulePack, DecodesEveryFieldOfARule) {
    auto pack = decoded(packWith(kRule));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->version, 3);
    ASSERT_EQ(pack->rules.size(), 2u);
    const Rule& rule = pack->rules[0];
    EXPECT_EQ(rule.id, "firewall");
    EXPECT_EQ(rule.severity, Severity::high);
    EXPECT_EQ(rule.category, RuleCategory::network);
    EXPECT_EQ(rule.title, (Localized{"Firewall is on", "방화벽이 켜져 있습니다"}));
    EXPECT_EQ(rule.pane, "x-apple.systempreferences:com.apple.Network-Settings.extension?Firewall");
    EXPECT_TRUE(rule.adminFix);
    EXPECT_FALSE(rule.requiresRoot);
    EXPECT_EQ(rule.nist, (NistRef{"system_settings_firewall_enable", "Enable Firewall", {"CCE-1"}, {"2.2.1"}}));
    EXPECT_EQ(rule.check.expect, "1");
}

// name feeds SCOPED_TRACE, change edits a copy of the rule, and decodes is the expected outcome.
struct Mutation {
    const char* name;
    std::function<void(json&)> change;
    bool decodes;
};

// Missing pane or nist and unknown extra keys are accepted. Missing required flags, values outside
// the vocabularies, wrong JSON types, a missing Korean title and a missing expect all reject the
// pack.
const Mutation mutations[] = {
    {"without pane and nist", [](json& r) { r.erase("pane"), r.erase("nist"); }, true},
    {"extra keys in rule and check", [](json& r) { r["later"] = 1, r["check"]["timeout"] = 5; }, true},
    {"without origin", [](json& r) { r.erase("origin"); }, false},
    {"without adminFix", [](json& r) { r.erase("adminFix"); }, false},
    {"without requiresRoot", [](json& r) { r.erase("requiresRoot"); }, false},
    {"unknown severity", [](json& r) { r["severity"] = "critical"; }, false},
    {"unknown category", [](json& r) { r["category"] = "privacy"; }, false},
    {"nist without cis", [](json& r) { r["nist"].erase("cis"); }, false},
    {"requiresRoot as a number", [](json& r) { r["requiresRoot"] = 0; }, false},
    {"title without Korean", [](json& r) { r["title"].erase("ko"); }, false},
    {"check without expect", [](json& r) { r["check"].erase("expect"); }, false},
    {"expect as a number", [](json& r) { r["check"]["expect"] = 1; }, false},
};

TEST(RulePack, OneBadRuleFailsTheWholePack) {
    for (const auto& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        json rule = kRule;
        // Gives the second rule its own id, so that the mutation is the only difference from
        // kRule.
        rule["id"] = "second";
        mutation.change(rule);
        auto loaded = RulePack::decode(packWith(rule));
        EXPECT_EQ(std::holds_alternative<RulePack>(loaded), mutation.decodes);
        if (auto* error = std::get_if<RulePack::Error>(&loaded)) {
            // A rejected pack always carries a message.
            EXPECT_FALSE(error->message.empty());
        }
    }
}

TEST(RulePack, PackLevelShapes) {
    // Extra top-level keys are allowed. version and rules are both required, version must be a
    // JSON number, and a top-level array or non-JSON text is rejected.
    auto empty = decoded(R"({"version": 1, "rules": [], "notes": "x"})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->rules.empty());
    EXPECT_FALSE(decoded(R"({"rules": []})"));
    EXPECT_FALSE(decoded(R"({"version": 1})"));
    EXPECT_FALSE(decoded(R"({"version": "1", "rules": []})"));
    EXPECT_FALSE(decoded("[]"));
    EXPECT_FALSE(decoded("not json"));
}

TEST(RulePack, LoadsFromTheFirstFolderThatHoldsAPack) {
    FakeHome main;
    FakeHome engine;
    main.text("rulepack.json", R"({"version": 1, "rules": []})");
    engine.text("rulepack.json", R"({"version": 2, "rules": []})");
    FakeHome bare;

    // bare has no pack file, so main's version 1 is used and engine's version 2 is never read.
    auto loaded = RulePack::load({bare.root(), main.root(), engine.root()});
    ASSERT_TRUE(std::holds_alternative<RulePack>(loaded));
    EXPECT_EQ(std::get<RulePack>(loaded).version, 1);

    // A broken first copy is the answer: the second one is not consulted.
    main.text("rulepack.json", "{");
    EXPECT_TRUE(std::holds_alternative<RulePack::Error>(RulePack::load({main.root(), engine.root()})));
    // A list with no pack file at all is an error, not an empty pack.
    EXPECT_TRUE(std::holds_alternative<RulePack::Error>(RulePack::load({bare.root()})));
}

TEST(RulePack, EncodesWithKeysEqualToFieldNamesAndNoAbsentOptionals) {
    json rule = kRule;
    rule.erase("pane");
    rule.erase("nist");
    auto pack = decoded(packWith(rule));
    ASSERT_TRUE(pack);
    // Encoding must leave out absent optionals rather than write null; otherwise the comparison
    // with the trimmed rule fails.
    auto text = JsonFile::encode(json(pack->rules[1]));
    ASSERT_TRUE(text);
    EXPECT_EQ(json::parse(*text), rule);
    // The full rule encodes back to exactly kRule, so JSON keys match the field names one to one.
    EXPECT_EQ(json(pack->rules[0]), kRule);
}

TEST(RulePack, VocabularyOrderAndWeights) {
    EXPECT_EQ(weight(Severity::high), 3);
    EXPECT_EQ(weight(Severity::medium), 2);
    EXPECT_EQ(weight(Severity::low), 1);
    std::vector<std::string_view> names;
    for (auto category : allRuleCategories) names.push_back(name(category));
    // Category order is fixed by allRuleCategories.
    EXPECT_EQ(names, (std::vector<std::string_view>{"system", "access", "network", "updates", "data"}));
    Lang::setForced("ko");
    EXPECT_EQ(title(RuleCategory::access), "로그인과 잠금");
    Lang::setForced("en");
    EXPECT_EQ(title(RuleCategory::network), "Firewall and sharing");
    Lang::setForced(std::nullopt);
}

}  // namespace
