/*
 * Tests threat classification and the stored scan record. threatTypeOf picks a type from rule
 * name, family and kind by the first matching row; ThreatType has ordered cases, names and
 * translated texts; ThreatIndex decodes rules strictly from JSON, with an optional Korean family
 * name; ThreatScan splits its matches into malware, tools and test files, gives a reason per
 * state, and round-trips through JSON with optional keys. Each test that forces a language resets
 * it to nullopt before ending.
 */
#include "protection/Threats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/Localization.h"

namespace {

using json = nlohmann::json;

TEST(ThreatType, ClassifiesByTheFirstRowThatHits) {
    struct Case {
        const char* rule;
        const char* family;
        ThreatKind kind;
        ThreatType type;
    };
    // Rule names can override the kind: "MACOS_PROTON_B" is a backdoor though a tool. With a
    // generic rule the family decides, and "Helper" gives riskware as a tool but other as malware.
    // A Korean family name matches no row, the two blocked-developer rows differ only in their
    // team identifier, and "Trojan.Revir" makes even a tool a trojan.
    const Case cases[] = {
        {"MACOS_PROTON_B", "", ThreatKind::tool, ThreatType::backdoor},
        {"spy_keylog_x", "", ThreatKind::malware, ThreatType::keylogger},
        {"adload_install", "", ThreatKind::malware, ThreatType::adware},
        {"bitcoinjack", "", ThreatKind::malware, ThreatType::miner},
        {"ransom_coin", "", ThreatKind::malware, ThreatType::ransomware},
        {"OSX_SHLAYER_A", "", ThreatKind::malware, ThreatType::dropper},
        {"generic_one", "Helper", ThreatKind::tool, ThreatType::riskware},
        {"generic_one", "Helper", ThreatKind::malware, ThreatType::other},
        {"generic_one", "Atomic Stealer", ThreatKind::malware, ThreatType::stealer},
        {"generic_one", "애드로드", ThreatKind::malware, ThreatType::other},
        {"XProtect team ABCDE12345", "Blocked developer ABCDE12345", ThreatKind::malware, ThreatType::other},
        {"XProtect team DOK0000000", "Blocked developer", ThreatKind::malware, ThreatType::backdoor},
        {"x", "Trojan.Revir", ThreatKind::tool, ThreatType::trojan},
    };
    for (const auto& c : cases) EXPECT_EQ(threatTypeOf(c.rule, c.family, c.kind), c.type) << c.rule << " " << c.family;
    // type() classifies a stored match the same way; id() joins rule and path with a colon.
    ThreatMatch match{"MACOS_PIRRIT", ThreatKind::malware, "Pirrit", "test", "/a/b", std::nullopt};
    EXPECT_EQ(match.type(), ThreatType::adware);
    EXPECT_EQ(match.id(), "MACOS_PIRRIT:/a/b");
}

TEST(ThreatType, AllCasesInOrderWithTexts) {
    // Eighteen types with browserHijacker at index 10; names parse back, and "virus" is not one.
    ASSERT_EQ(allThreatTypes.size(), 18u);
    EXPECT_EQ(name(allThreatTypes.front()), "adware");
    EXPECT_EQ(name(allThreatTypes[10]), "browserHijacker");
    EXPECT_EQ(name(allThreatTypes.back()), "other");
    EXPECT_EQ(threatType("pua"), ThreatType::pua);
    EXPECT_EQ(threatType("virus"), std::nullopt);
    Lang::setForced("en");
    EXPECT_EQ(title(ThreatType::pua), "Potentially Unwanted App");
    EXPECT_EQ(detail(ThreatType::trojan), "Pretends to be a useful app while doing something harmful in the background.");
    Lang::setForced("ko");
    EXPECT_EQ(title(ThreatType::miner), "암호화폐 채굴기");
    Lang::setForced(std::nullopt);
}

TEST(ThreatIndex, DecodesStrictly) {
    // The second rule lacks family_ko and carries an unknown "extra" key, which decoding accepts.
    const json good = json::parse(R"({"rules": [
      {"rule": "MACOS_A", "kind": "malware", "family": "Adload", "family_ko": "애드로드", "source": "s", "license": "MIT"},
      {"rule": "MACOS_B", "kind": "tool", "family": "Dumper", "source": "s", "license": "MIT", "extra": 1}]})");
    auto decoded = ThreatIndex::decode(good.dump());
    ASSERT_TRUE(std::holds_alternative<ThreatIndex>(decoded));
    const auto& rules = std::get<ThreatIndex>(decoded).rules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].familyKo, "애드로드");
    EXPECT_EQ(rules[1].familyKo, std::nullopt);
    // Encoding the first rule reproduces its input exactly, and the second omits family_ko rather
    // than writing null.
    EXPECT_EQ(json(rules[0]), good["rules"][0]);
    EXPECT_FALSE(json(rules[1]).contains("family_ko"));

    // name() gives familyKo under Korean and falls back to family when it is absent; other
    // languages give family.
    Lang::setForced("ko");
    EXPECT_EQ(rules[0].name(), "애드로드");
    EXPECT_EQ(rules[1].name(), "Dumper");
    Lang::setForced("de");
    EXPECT_EQ(rules[0].name(), "Adload");
    Lang::setForced(std::nullopt);

    // Rejected in turn: an unknown kind, a missing license, rules that are not an array, no rules
    // key, and text that does not parse.
    for (const char* broken : {R"({"rules": [{"rule": "A", "kind": "virus", "family": "F", "source": "s", "license": "l"}]})",
                               R"({"rules": [{"rule": "A", "kind": "tool", "family": "F", "source": "s"}]})",
                               R"({"rules": {}})", R"({})", "["}) {
        EXPECT_TRUE(std::holds_alternative<ThreatIndex::Error>(ThreatIndex::decode(broken))) << broken;
    }
}

// The test file is told apart by its rule whichever kind an index gives it,
// so that no count of threats holds it.
TEST(ThreatScan, TheTestFileCountsAsNeitherMalwareNorATool) {
    using namespace std::chrono;
    ThreatMatch bad{"A", ThreatKind::malware, "Adload", "s", "/x", std::nullopt};
    ThreatMatch risky{"B", ThreatKind::tool, "Dumper", "s", "/y", std::nullopt};
    for (ThreatKind kind : {ThreatKind::tool, ThreatKind::malware}) {
        // For either kind the test-file rule lands only in testFiles and never in malware or
        // tools.
        ThreatMatch test{"EICAR_Test_File", kind, "EICAR test file", "Kelvra Vima", "/Downloads/eicar.com", std::nullopt};
        // Fields in order: state, date, rule count 12, read 3, unreadable 0, downloads true, then
        // the matches.
        ThreatScan scan{ThreatScan::State::ran, sys_days{year{2026} / 12 / 14}, 12, 3, 0, true, {test, risky, bad}};
        EXPECT_TRUE(test.isTestFile());
        EXPECT_EQ(scan.malware(), std::vector<ThreatMatch>{bad}) << name(kind);
        EXPECT_EQ(scan.tools(), std::vector<ThreatMatch>{risky}) << name(kind);
        EXPECT_EQ(scan.testFiles(), std::vector<ThreatMatch>{test}) << name(kind);
    }
    EXPECT_FALSE(bad.isTestFile());
    // The name exactly as the rule file declares it.
    EXPECT_FALSE((ThreatMatch{"eicar_test_file", ThreatKind::tool, "", "", "/z", std::nullopt}).isTestFile());
}

TEST(ThreatScan, MalwareToolsReasonAndJson) {
    using namespace std::chrono;
    ThreatMatch bad{"A", ThreatKind::malware, "Adload", "s", "/x", std::string("Agent")};
    ThreatMatch risky{"B", ThreatKind::tool, "Dumper", "s", "/y", std::nullopt};
    ThreatScan scan{ThreatScan::State::ran, sys_days{year{2026} / 12 / 14}, 12, 0, 0, true, {risky, bad}};
    EXPECT_EQ(scan.malware(), std::vector<ThreatMatch>{bad});
    EXPECT_EQ(scan.tools(), std::vector<ThreatMatch>{risky});
    EXPECT_TRUE(scan.ran());
    EXPECT_EQ(scan.reason(), std::nullopt);

    // Only the match given an item, bad at index 1, writes the item key.
    json encoded = scan;
    for (const char* key : {"state", "date", "rules", "read", "unreadable", "downloads", "matches"})
        EXPECT_TRUE(encoded.contains(key)) << key;
    EXPECT_EQ(encoded["matches"][1]["item"], "Agent");
    EXPECT_FALSE(encoded["matches"][0].contains("item"));

    Lang::setForced("en");
    // A failed scan that still holds matches says the rest was read; with no matches it says the
    // matcher could not start.
    scan.state = ThreatScan::State::failed;
    // The matches it holds came from a part that ran.
    EXPECT_EQ(scan.reason(), "Part of the scan failed. The threats below were found in the rest.");
    EXPECT_FALSE(scan.ran());
    ThreatScan none = scan;
    none.matches.clear();
    EXPECT_EQ(none.reason(), "The pattern matcher could not start on this Mac.");
    Lang::setForced(std::nullopt);
    // The JSON was taken before the state changed, so it decodes back to a ran scan.
    EXPECT_EQ(ThreatScan::decode(encoded.dump()), (ThreatScan{ThreatScan::State::ran, scan.date, 12, 0, 0, true, {risky, bad}}));
    EXPECT_FALSE(encoded.contains("unfinished"));
    // The files a scan cut short never read go with it.
    ThreatScan cut{ThreatScan::State::timedOut, scan.date, 12, 2, 0, true, {}, {"/a", "/b c"}};
    EXPECT_EQ(json(cut)["unfinished"], json::array({"/a", "/b c"}));
    EXPECT_EQ(ThreatScan::decode(json(cut).dump()), cut);
    // What could not be read is named, and a scan that failed in part says
    // why; neither key is written without them.
    EXPECT_FALSE(encoded.contains("unreadablePaths"));
    EXPECT_FALSE(encoded.contains("detail"));
    // The ninth and tenth fields are the unreadable paths and the failure detail.
    ThreatScan part{ThreatScan::State::failed, scan.date, 12, 5, 1, true, {bad}, {}, {"/locked"},
                    std::string("the pattern matcher failed: status 2")};
    EXPECT_EQ(json(part)["unreadablePaths"], json::array({"/locked"}));
    EXPECT_EQ(json(part)["detail"], "the pattern matcher failed: status 2");
    EXPECT_EQ(ThreatScan::decode(json(part).dump()), part);
    // An unknown kind or state makes the whole decode return nullopt.
    json unknownKind = encoded;
    unknownKind["matches"][0]["kind"] = "virus";
    EXPECT_EQ(ThreatScan::decode(unknownKind.dump()), std::nullopt);
    json unknownState = encoded;
    unknownState["state"] = "done";
    EXPECT_EQ(ThreatScan::decode(unknownState.dump()), std::nullopt);
}

}  // namespace
