/*
 * Checks how rule results, the macOS update state, an optional threat scan and a set of factors
 * become counts, a score and a grade, and how a HealthReport travels as JSON. The builders below
 * assemble the inputs. The score table calls Evaluator::score directly, while the report tests
 * call apply, which marks ignored rules, recounts and rescores in place on every call. The last
 * tests encode with nlohmann::json and decode through HealthReport::decode, which must return an
 * equal report or refuse the whole text.
 */
#include "protection/HealthReport.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "protection/Evaluator.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono;

// Only an error status carries NotRun::failed, which the encoding test reads back as "failed";
// every other status carries no not-run reason.
RuleResult result(std::string id, CheckStatus status, Severity severity = Severity::high) {
    Rule rule;
    rule.id = std::move(id);
    rule.severity = severity;
    rule.origin = "test";
    return {rule, status, "", status == CheckStatus::error ? std::optional<NotRun>(NotRun::failed) : std::nullopt,
            std::nullopt};
}

const OSUpdateStatus kCurrent{OSUpdateState::upToDate, "15.1.0", "15.1", "2024-10-28"};
const OSUpdateStatus kBehind{OSUpdateState::updateAvailable, "15.0.0", "15.1", std::nullopt};

ThreatMatch match(ThreatKind kind) { return {"MACOS.ADLOAD", kind, "Adload", "test", "/Users/a/x", std::nullopt}; }

ThreatScan scan(ThreatScan::State state, std::vector<ThreatMatch> matches = {}) {
    return {state, sys_days{year{2026} / 12 / 14}, 10, 4, 0, false, std::move(matches)};
}

// macOS is copied from the installed version, so tests that want it absent reset it afterwards.
HealthReport report(std::vector<RuleResult> results, OSUpdateStatus os = kCurrent) {
    HealthReport out;
    out.macOS = os.installed;
    out.osUpdate = std::move(os);
    out.results = std::move(results);
    return out;
}

struct ScoreCase {
    const char* name;
    std::vector<RuleResult> results;
    OSUpdateStatus os;
    std::optional<ThreatScan> threats;
    std::set<Factor> factors;
    std::optional<int> score;
};

// Points traced from these cases: a high failure costs 3 (one gives 97, four give 88) and the
// waiting update costs 20 (88 − 20 = 68). A medium failure costs 2 and a low one 1 (97).
// needsAdmin and error results cost nothing, and with nothing judged there is no score even though
// an update waits.
const ScoreCase scoreCases[] = {
    {"nothing judged", {result("a", CheckStatus::needsAdmin), result("b", CheckStatus::error)}, kBehind, {}, {},
     std::nullopt},
    {"one high failure", {result("a", CheckStatus::fail), result("b", CheckStatus::pass)}, kCurrent, {}, {}, 97},
    {"four high failures and a macOS update",
     {result("a", CheckStatus::fail), result("b", CheckStatus::fail), result("c", CheckStatus::fail),
      result("d", CheckStatus::fail)},
     kBehind, {}, {}, 68},
    {"weights by severity; unread ones cost nothing",
     {result("a", CheckStatus::fail, Severity::medium), result("b", CheckStatus::fail, Severity::low),
      result("c", CheckStatus::error), result("d", CheckStatus::needsAdmin)},
     kCurrent, {}, {}, 97},
    {"malware found", {result("a", CheckStatus::pass)}, kCurrent, scan(ThreatScan::State::ran, {match(ThreatKind::malware)}),
     {}, 0},
    {"a risky tool costs nothing", {result("a", CheckStatus::pass)}, kCurrent,
     scan(ThreatScan::State::ran, {match(ThreatKind::tool)}), {}, 100},
    {"malware given and found counts once", {result("a", CheckStatus::pass)}, kCurrent,
     scan(ThreatScan::State::ran, {match(ThreatKind::malware)}), {Factor::malwareDetected}, 0},
    {"two factors", {result("a", CheckStatus::pass)}, kCurrent, {}, {Factor::appsToUpdate, Factor::uptime}, 75},
    {"all eight factors", {result("a", CheckStatus::pass)}, kCurrent, {},
     std::set<Factor>(allFactors.begin(), allFactors.end()), 0},
};

TEST(HealthScore, Cases) {
    for (const auto& c : scoreCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Evaluator::score(c.results, c.os, c.threats, c.factors), c.score);
    }
    // The eight factors cost 180 together, so the last case's 100 − 180 is floored at 0; the
    // two-factor case shows that appsToUpdate and uptime together cost 25.
    int all = 0;
    for (Factor factor : allFactors) all += penalty(factor);
    EXPECT_EQ(all, 180);
    // settingsPenalty counts only rules and the update: a low failure (1) plus kBehind (20) is 21.
    EXPECT_EQ(Evaluator::settingsPenalty({result("a", CheckStatus::fail, Severity::low)}, kBehind), 21);
}

TEST(HealthScore, GradeBands) {
    struct Band {
        int score;
        Grade grade;
    };
    // Both sides of each edge are checked: 90 and up is excellent, 60 to 89 good, 40 to 59 fair, 1
    // to 39 weak, and 0 or below atRisk.
    const Band bands[] = {{100, Grade::excellent}, {90, Grade::excellent}, {89, Grade::good}, {60, Grade::good},
                          {59, Grade::fair},       {40, Grade::fair},      {39, Grade::weak}, {1, Grade::weak},
                          {0, Grade::atRisk},      {-5, Grade::atRisk}};
    for (const auto& band : bands) EXPECT_EQ(gradeOf(band.score), band.grade) << band.score;
    EXPECT_EQ(tone(Grade::good), Tone::good);
    EXPECT_EQ(tone(Grade::weak), Tone::warn);
    EXPECT_EQ(tone(Grade::atRisk), Tone::bad);
    // The forced language is cleared at the end so later tests see the default again.
    Lang::setForced("en");
    EXPECT_EQ(word(Grade::weak), "Requires Attention");
    EXPECT_EQ(word(Grade::atRisk), "Critical");
    Lang::setForced("ko");
    EXPECT_EQ(word(Grade::excellent), "매우 좋음");
    Lang::setForced(std::nullopt);
}

TEST(HealthReport, ApplyMarksCountsAndScoresAgainEachTime) {
    HealthReport r = report({result("a", CheckStatus::fail), result("b", CheckStatus::pass),
                             result("c", CheckStatus::needsAdmin), result("d", CheckStatus::fail, Severity::low)});
    // Ignoring a removes it from failed and from the score: only d, a low failure, remains, giving
    // 99, and topFixes skips the ignored rule. A result that is not ignored stays nullopt, not
    // false.
    r.apply({"a"}, std::nullopt);
    EXPECT_EQ(r.results[0].ignored, true);
    EXPECT_EQ(r.results[1].ignored, std::nullopt);
    EXPECT_EQ(r.passed, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.needsAdmin, 1);
    EXPECT_EQ(r.ignoredCount, 1);
    EXPECT_EQ(r.ignored(), 1);
    EXPECT_EQ(r.total(), 4);
    EXPECT_EQ(r.score, 99);
    EXPECT_EQ(r.grade(), Grade::excellent);
    ASSERT_EQ(r.topFixes().size(), 1u);
    EXPECT_EQ(r.topFixes()[0].id(), "d");

    r.factors = std::set<Factor>{Factor::trashOverfill};
    // A second apply with no ids resets every mark to nullopt and rescores: a (3) and d (1) fail
    // again and trashOverfill costs 5, giving 91. The timed-out scan counts as not run, like the
    // needsAdmin rule, and total counts the four rules plus the scan.
    r.apply({}, scan(ThreatScan::State::timedOut));
    for (const auto& each : r.results) EXPECT_EQ(each.ignored, std::nullopt);
    EXPECT_EQ(r.ignoredCount, 0);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.score, 100 - 3 - 1 - 5);
    EXPECT_EQ(r.notRun(), 2);
    EXPECT_EQ(r.total(), 5);
    EXPECT_EQ(r.ran(), 3);

    // A scan that ran and found malware gives 0 and no longer counts as not run, yet
    // malwareDetected is not added to the factors.
    r.apply({}, scan(ThreatScan::State::ran, {match(ThreatKind::malware)}));
    EXPECT_EQ(r.notRun(), 1);
    EXPECT_EQ(r.total(), 5);
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.grade(), Grade::atRisk);
    EXPECT_EQ(r.factors, (std::set<Factor>{Factor::trashOverfill}));

    // Giving no scan clears the previous one.
    r.apply({}, std::nullopt);
    EXPECT_EQ(r.threats, std::nullopt);
}

TEST(HealthReport, NothingJudgedHasNoScore) {
    // Nothing judged leaves score and grade absent rather than showing 100.
    HealthReport r = report({result("a", CheckStatus::needsAdmin), result("b", CheckStatus::error)});
    r.apply({}, std::nullopt);
    EXPECT_EQ(r.score, std::nullopt);
    EXPECT_EQ(r.grade(), std::nullopt);
    EXPECT_EQ(r.notRun(), 2);
}

TEST(HealthReport, TopFixesAreTheGravestThreeInPackOrder) {
    // topFixes sorts failures by severity, keeps input order among equals and stops at three, so
    // the low failure drops out.
    HealthReport r = report({result("low", CheckStatus::fail, Severity::low), result("high1", CheckStatus::fail),
                             result("medium", CheckStatus::fail, Severity::medium), result("pass", CheckStatus::pass),
                             result("high2", CheckStatus::fail)});
    r.apply({}, std::nullopt);
    std::vector<std::string> ids;
    for (const auto& fix : r.topFixes()) ids.push_back(fix.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"high1", "high2", "medium"}));
}

TEST(HealthReport, EncodesDatesAsIso8601AndLeavesAbsentOptionalsOut) {
    // Without apply, this error-only report has no score, ignoredCount or factors; with macOS
    // reset and no threats, these keys must be left out, not written as null.
    HealthReport r = report({result("a", CheckStatus::error)});
    r.generatedAt = sys_days{year{2026} / 12 / 14} + hours(9) + minutes(30);
    r.macOS.reset();
    json fresh = json(r);
    EXPECT_EQ(fresh["generatedAt"], "2026-12-14T09:30:00Z");
    for (const char* key : {"macOS", "score", "threats", "ignoredCount", "factors"}) EXPECT_FALSE(fresh.contains(key)) << key;
    EXPECT_EQ(fresh["osUpdate"], json::parse(R"({"state":"upToDate","installed":"15.1.0","latest":"15.1","releaseDate":"2024-10-28"})"));
    EXPECT_EQ(fresh["results"][0]["notRun"], "failed");
    EXPECT_FALSE(fresh["results"][0].contains("ignored"));

    r.results.push_back(result("b", CheckStatus::pass));
    r.factors = std::set<Factor>{Factor::uptime};
    r.apply({"a"}, scan(ThreatScan::State::ran, {match(ThreatKind::malware)}));
    auto text = JsonFile::encode(json(r));
    ASSERT_TRUE(text);
    json applied = json::parse(*text);
    EXPECT_EQ(applied["score"], 0);
    EXPECT_EQ(applied["ignoredCount"], 1);
    EXPECT_EQ(applied["factors"], json::array({"uptime"}));
    EXPECT_EQ(applied["results"][0]["ignored"], true);
    EXPECT_EQ(applied["threats"]["state"], "ran");
    EXPECT_EQ(applied["threats"]["date"], "2026-12-14T00:00:00Z");
    EXPECT_FALSE(applied["threats"]["matches"][0].contains("item"));
}

TEST(HealthReport, DecodesWhatItEncodesAndRefusesUnknownNames) {
    // Every optional part is filled, so the round trip compares the pane, NIST reference, factors,
    // ignored marks and the scan.
    HealthReport r = report({result("a", CheckStatus::fail), result("b", CheckStatus::error)}, kBehind);
    r.results[0].rule.pane = "x-apple.systempreferences:a";
    r.results[0].rule.nist = NistRef{"os_a", "A", {"CCE-1"}, {}};
    r.generatedAt = sys_days{year{2026} / 12 / 14} + hours(9);
    r.factors = std::set<Factor>{Factor::uptime, Factor::appsToUpdate};
    r.apply({"b"}, scan(ThreatScan::State::ran, {match(ThreatKind::malware)}));
    const json encoded = r;
    EXPECT_EQ(HealthReport::decode(encoded.dump()), r);

    // An unknown state with no versions encodes to the state alone and still decodes equal.
    HealthReport bare = report({}, OSUpdateStatus{OSUpdateState::unknown, "", {}, {}});
    bare.macOS.reset();
    EXPECT_EQ(json(bare)["osUpdate"], json::parse(R"({"state":"unknown"})"));
    EXPECT_EQ(HealthReport::decode(json(bare).dump()), bare);

    struct Change {
        const char* name;
        std::function<void(json&)> apply;
    };
    // Each change breaks one part of a valid encoding, and decode must refuse the whole report.
    const Change changes[] = {
        {"unknown factor", [](json& j) { j["factors"].push_back("slowFans"); }},
        {"unknown status", [](json& j) { j["results"][0]["status"] = "skipped"; }},
        {"unknown update state", [](json& j) { j["osUpdate"]["state"] = "later"; }},
        {"unknown scan state", [](json& j) { j["threats"]["state"] = "done"; }},
        {"date that is no date", [](json& j) { j["generatedAt"] = "yesterday"; }},
        {"missing count", [](json& j) { j.erase("passed"); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        json broken = encoded;
        change.apply(broken);
        EXPECT_EQ(HealthReport::decode(broken.dump()), std::nullopt);
    }
}

}  // namespace
