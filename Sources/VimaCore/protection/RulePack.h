#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Localization.h"

// Declaration order is the order of allCases.
enum class Severity { high, medium, low };
inline constexpr std::array<Severity, 3> allSeverities{Severity::high, Severity::medium, Severity::low};
std::string_view name(Severity severity);
std::optional<Severity> severity(std::string_view raw);
// The score a failed rule costs, and the order of the fixes: high 3, medium 2, low 1.
int weight(Severity severity);

// Declaration order is the order the groups are shown and reported in.
enum class RuleCategory { system, access, network, updates, data };
inline constexpr std::array<RuleCategory, 5> allRuleCategories{
    RuleCategory::system, RuleCategory::access, RuleCategory::network, RuleCategory::updates, RuleCategory::data};
std::string_view name(RuleCategory category);
std::optional<RuleCategory> ruleCategory(std::string_view raw);
// The group's heading in the user's language.
std::string title(RuleCategory category);

// The colour class of a line or a grade; the screens choose the colours.
enum class Tone { good, warn, bad, neutral };
std::string_view name(Tone tone);
std::optional<Tone> tone(std::string_view raw);

// Where a rule comes from in the public compliance baseline.
struct NistRef {
    std::string rule;
    std::string title;
    std::vector<std::string> cce;
    std::vector<std::string> cis;
    bool operator==(const NistRef&) const = default;
};

struct RuleCheck {
    // A Z shell command line that only reads a setting.
    std::string shell;
    // Its standard output, trimmed, when the setting is safe.
    std::string expect;
    bool operator==(const RuleCheck&) const = default;
};

// One setting the checkup reads.
struct Rule {
    std::string id;
    Severity severity = Severity::low;
    RuleCategory category = RuleCategory::system;
    Localized title;
    Localized titleFail;
    Localized why;
    Localized fix;
    // A System Settings address the screen opens.
    std::optional<std::string> pane;
    bool adminFix = false;
    // Carried into the report, never interpreted.
    std::string origin;
    // The command reads the setting correctly only as root.
    bool requiresRoot = false;
    std::optional<NistRef> nist;
    RuleCheck check;
    bool operator==(const Rule&) const = default;
};

struct RulePack {
    std::int64_t version = 0;
    // In the order they are evaluated.
    std::vector<Rule> rules;
    bool operator==(const RulePack&) const = default;

    // Why a pack could not be had; callers treat it as having no pack.
    struct Error {
        std::string message;
        bool operator==(const Error&) const = default;
    };
    using Loaded = std::variant<RulePack, Error>;

    // Strict: a missing required key, a value of the wrong JSON type or an
    // unknown severity or category anywhere fails the whole pack. Keys the
    // records do not know are ignored.
    static Loaded decode(std::string_view bytes);

    // "rulepack.json" from the first of `folders` that holds one, read and
    // decoded afresh at every call; later folders are not looked at.
    static Loaded load(const std::vector<std::filesystem::path>& folders);
    // The pack among the engine's resources.
    static Loaded bundled();
};

void to_json(nlohmann::json& j, const Rule& rule);
