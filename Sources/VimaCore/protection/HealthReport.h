#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "protection/RuleResult.h"
#include "protection/Sofa.h"
#include "protection/Threats.h"

// The band of a score. Declaration order is the order of allCases.
enum class Grade { excellent, good, fair, weak, atRisk };
std::string_view name(Grade grade);
std::optional<Grade> grade(std::string_view raw);
// 90 and up excellent, 60 good, 40 fair, 1 weak, else atRisk.
Grade gradeOf(int score);
// The grade's word in the user's language.
std::string word(Grade grade);
Tone tone(Grade grade);

// A condition of the Mac, beyond the rules, that costs points. Declaration
// order is the order of allCases.
enum class Factor {
    malwareDetected,
    outOfDiskSpace,
    appsToUpdate,
    unusedApps,
    noFullDiskAccess,
    noSmartVimaRecently,
    trashOverfill,
    uptime,
};
extern const std::array<Factor, 8> allFactors;
std::string_view name(Factor factor);
std::optional<Factor> factor(std::string_view raw);
int penalty(Factor factor);

namespace FactorLimits {
inline constexpr std::int64_t trashLimit = 2'000'000'000;
inline constexpr std::int64_t freeSpaceLimit = 100'000'000'000;
inline constexpr double uptimeLimit = 604'800;
}  // namespace FactorLimits

// The result of one security checkup.
struct HealthReport {
    std::chrono::system_clock::time_point generatedAt;
    // "major.minor.patch"; absent where the running system has no macOS
    // version to give.
    std::optional<std::string> macOS;
    // 0 to 100; absent when no counted rule passed or failed.
    std::optional<int> score;
    OSUpdateStatus osUpdate;
    int passed = 0;
    int failed = 0;
    int needsAdmin = 0;
    int errors = 0;
    // One per rule in the pack's order, ignored ones included.
    std::vector<RuleResult> results;
    std::optional<ThreatScan> threats;
    // Present once the ignored set has been applied.
    std::optional<int> ignoredCount;
    // Set by the caller before apply().
    std::optional<std::set<Factor>> factors;
    bool operator==(const HealthReport&) const = default;

    // Marks the ignored results, takes `scan` as the report's threat scan
    // (none removes it), and recounts and rescores from scratch: it may be
    // called any number of times.
    void apply(const std::set<std::string>& ignoredIds, std::optional<ThreatScan> scan);

    std::optional<Grade> grade() const;
    int ran() const { return passed + failed; }
    // The unread settings, and the threat scan when it did not run.
    int notRun() const;
    int total() const;
    int ignored() const { return ignoredCount.value_or(0); }
    // Whether some checks are ignored and every other one ran, so that only
    // the ignoring leaves the report without a score.
    bool onlyIgnored() const;
    // In place of the grade's word where there is no score: that every check
    // that ran is ignored, or that the checks could not run.
    std::string noScoreWord() const;
    // At most three failures that are not ignored, gravest first, the pack's
    // order kept among equals.
    std::vector<RuleResult> topFixes() const;

    // Nothing when a required key is missing, a value has the wrong type or
    // a raw name is unknown anywhere in the report.
    static std::optional<HealthReport> decode(std::string_view bytes);
};

void to_json(nlohmann::json& j, const HealthReport& report);
