/*
 * Scores and summarises one checkup. The grade and factor tables turn raw names and scores into
 * bands, words, tones and penalties. HealthReport holds the rule results, their counts and an
 * optional threat scan. apply() is the step that brings the counts and the score into line with
 * the results: it marks ignored rules, keeps the rest, and hands them with the update status,
 * threat scan and factors to Evaluator::score. decode() and to_json() carry a report to and from
 * JSON, leaving out each optional member that is absent and refusing a document with an
 * out-of-range count or an unknown factor name.
 */
#include "protection/HealthReport.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/StrictJson.h"
#include "protection/Evaluator.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;

namespace {

// Indexed by the Grade's value, so the names must stay in the enum's declaration order; the same
// holds for kFactorNames and kPenalties with Factor.
constexpr std::array<std::string_view, 5> kGradeNames{"excellent", "good", "fair", "weak", "atRisk"};
constexpr std::array<std::string_view, 8> kFactorNames{
    "malwareDetected", "outOfDiskSpace", "appsToUpdate", "unusedApps",
    "noFullDiskAccess", "noSmartVimaRecently", "trashOverfill", "uptime"};
// In the order of Factor.
constexpr std::array<int, 8> kPenalties{100, 20, 20, 10, 10, 10, 5, 5};

}  // namespace

std::string_view name(Grade grade) { return kGradeNames[static_cast<std::size_t>(grade)]; }
std::optional<Grade> grade(std::string_view raw) { return StrictJson::caseNamed<Grade>(kGradeNames, raw); }

// Thresholds are lower bounds tried from the top: 59 is below 60 but at least 40, so fair; 1 is
// weak; 0 or a negative score is atRisk.
Grade gradeOf(int score) {
    if (score >= 90) return Grade::excellent;
    if (score >= 60) return Grade::good;
    if (score >= 40) return Grade::fair;
    if (score >= 1) return Grade::weak;
    return Grade::atRisk;
}

std::string word(Grade grade) {
    switch (grade) {
        case Grade::excellent: return T("Excellent", "매우 좋음");
        case Grade::good: return T("Good", "좋음");
        case Grade::fair: return T("Fair", "보통");
        case Grade::weak: return T("Requires Attention", "주의 필요");
        case Grade::atRisk: return T("Critical", "심각");
    }
    // Reached only for a value outside the five named grades; it yields an empty word.
    return {};
}

Tone tone(Grade grade) {
    switch (grade) {
        case Grade::excellent:
        case Grade::good: return Tone::good;
        case Grade::fair:
        case Grade::weak: return Tone::warn;
        case Grade::atRisk: return Tone::bad;
    }
    // Reached only for a value outside the five named grades.
    return Tone::neutral;
}

const std::array<Factor, 8> allFactors{Factor::malwareDetected,  Factor::outOfDiskSpace,
                                       Factor::appsToUpdate,     Factor::unusedApps,
                                       Factor::noFullDiskAccess, Factor::noSmartVimaRecently,
                                       Factor::trashOverfill,    Factor::uptime};

std::string_view name(Factor factor) { return kFactorNames[static_cast<std::size_t>(factor)]; }
std::optional<Factor> factor(std::string_view raw) { return StrictJson::caseNamed<Factor>(kFactorNames, raw); }
int penalty(Factor factor) { return kPenalties[static_cast<std::size_t>(factor)]; }

// Ignored results get true and the others get none, rather than false, so a rule dropped from the
// set on a later call loses its mark. Counts are taken over the non-ignored copy only, and
// ignoredCount is the difference: 12 results with 3 matching ids give 9 counted and an
// ignoredCount of 3. Absent factors are scored as an empty set.
void HealthReport::apply(const std::set<std::string>& ignoredIds, std::optional<ThreatScan> scan) {
    for (RuleResult& result : results)
        result.ignored = ignoredIds.count(result.rule.id) ? std::optional<bool>(true) : std::nullopt;
    threats = std::move(scan);
    std::vector<RuleResult> counted;
    std::copy_if(results.begin(), results.end(), std::back_inserter(counted),
                 [](const RuleResult& result) { return !result.isIgnored(); });
    auto count = [&](CheckStatus status) {
        return static_cast<int>(std::count_if(counted.begin(), counted.end(),
                                              [status](const RuleResult& r) { return r.status == status; }));
    };
    passed = count(CheckStatus::pass);
    failed = count(CheckStatus::fail);
    needsAdmin = count(CheckStatus::needsAdmin);
    errors = count(CheckStatus::error);
    ignoredCount = static_cast<int>(results.size() - counted.size());
    score = Evaluator::score(counted, osUpdate, threats, factors.value_or(std::set<Factor>{}));
}

std::optional<Grade> HealthReport::grade() const {
    return score ? std::optional<Grade>(gradeOf(*score)) : std::nullopt;
}

// True with, say, 2 ignored and no needsAdmin or errors, even when passed and failed are both 0;
// false whenever nothing is ignored.
bool HealthReport::onlyIgnored() const { return ignored() > 0 && needsAdmin + errors == 0; }

std::string HealthReport::noScoreWord() const {
    return onlyIgnored() ? T("All checks ignored", "점검을 모두 무시함") : T("Could not check", "확인하지 못했습니다");
}

// A threat scan that is present but did not run counts as one check not run; an absent scan adds
// nothing.
int HealthReport::notRun() const { return needsAdmin + errors + (threats && !threats->ran() ? 1 : 0); }

// The threat scan, when present, counts as one check on top of every rule result, ignored ones
// included.
int HealthReport::total() const { return static_cast<int>(results.size()) + (threats ? 1 : 0); }

std::vector<RuleResult> HealthReport::topFixes() const {
    std::vector<RuleResult> fixes;
    std::copy_if(results.begin(), results.end(), std::back_inserter(fixes),
                 [](const RuleResult& r) { return r.status == CheckStatus::fail && !r.isIgnored(); });
    // stable_sort keeps the pack's order among failures of equal severity weight. The sort runs
    // before the cut, so the three kept are the heaviest.
    std::stable_sort(fixes.begin(), fixes.end(), [](const RuleResult& a, const RuleResult& b) {
        return weight(a.rule.severity) > weight(b.rule.severity);
    });
    if (fixes.size() > 3) fixes.resize(3);
    return fixes;
}

std::optional<HealthReport> HealthReport::decode(std::string_view bytes) {
    using namespace StrictJson;
    json document;
    // Text that does not parse as JSON is rejected before any key is read.
    if (!JsonFile::parse(bytes, document)) return std::nullopt;
    // Counts arrive as 64-bit integers. A value outside int is treated as malformed rather than
    // narrowed, so 3000000000 rejects the whole report.
    auto count = [](const json& value) {
        const std::int64_t number = integer(value);
        if (number < INT_MIN || number > INT_MAX) throw Malformed("count out of range");
        return static_cast<int>(number);
    };
    // A Malformed thrown while reading any member ends in nothing for the whole report, not in a
    // partial one.
    try {
        HealthReport out;
        out.generatedAt = RecordReaders::date(required(document, "generatedAt"));
        if (const json* version = optional(document, "macOS")) out.macOS = text(*version);
        if (const json* score = optional(document, "score")) out.score = count(*score);
        out.osUpdate = RecordReaders::osUpdateStatus(required(document, "osUpdate"));
        out.passed = count(required(document, "passed"));
        out.failed = count(required(document, "failed"));
        out.needsAdmin = count(required(document, "needsAdmin"));
        out.errors = count(required(document, "errors"));
        for (const json& result : array(required(document, "results")))
            out.results.push_back(RecordReaders::ruleResult(result));
        if (const json* threats = optional(document, "threats")) out.threats = RecordReaders::threatScan(*threats);
        if (const json* ignored = optional(document, "ignoredCount")) out.ignoredCount = count(*ignored);
        if (const json* factors = optional(document, "factors")) {
            // Repeated names collapse into one entry of the set, while a single unknown name
            // rejects the report.
            std::set<Factor> present;
            for (const json& raw : array(*factors)) {
                auto known = factor(text(raw));
                if (!known) throw Malformed("unknown factor");
                present.insert(*known);
            }
            out.factors = std::move(present);
        }
        return out;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

// Required members are always written, and each optional one only when present, so decode() reads
// the output back with the same absences.
void to_json(json& j, const HealthReport& report) {
    j = {{"generatedAt", iso8601(report.generatedAt)},
         {"osUpdate", report.osUpdate},
         {"passed", report.passed},
         {"failed", report.failed},
         {"needsAdmin", report.needsAdmin},
         {"errors", report.errors},
         {"results", report.results}};
    if (report.macOS) j["macOS"] = *report.macOS;
    if (report.score) j["score"] = *report.score;
    if (report.threats) j["threats"] = *report.threats;
    // A present count of 0 is still written, which keeps a report that was applied with nothing
    // ignored apart from one that was never applied.
    if (report.ignoredCount) j["ignoredCount"] = *report.ignoredCount;
    if (report.factors) {
        json names = json::array();
        // std::set orders factors by enum value, so the names come out in declaration order.
        for (Factor factor : *report.factors) names.push_back(name(factor));
        j["factors"] = std::move(names);
    }
}
