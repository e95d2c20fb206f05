#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "protection/RulePack.h"

// The verdict of one rule.
enum class CheckStatus { pass, fail, needsAdmin, error };
std::string_view name(CheckStatus status);
std::optional<CheckStatus> checkStatus(std::string_view raw);

// Why a check produced no verdict.
enum class NotRun { timeout, unsupported, failed };
std::string_view name(NotRun why);
std::optional<NotRun> notRun(std::string_view raw);

// The outcome of one rule.
struct RuleResult {
    Rule rule;
    CheckStatus status = CheckStatus::error;
    // What the command printed, trimmed; empty when it was not run.
    std::string output;
    // Only together with error.
    std::optional<NotRun> notRun;
    // True when the user ignores the rule, else absent (never false).
    std::optional<bool> ignored;
    bool operator==(const RuleResult&) const = default;

    const std::string& id() const { return rule.id; }
    bool isIgnored() const { return ignored.value_or(false); }
    // The line shown for the result, in the user's language.
    std::string sentence() const;
    // Why there is no verdict; nothing for pass and fail.
    std::optional<std::string> reason() const;
    Tone tone() const;
};

// A flat, display-ready checkup line.
struct HealthItem {
    std::string id;
    CheckStatus status = CheckStatus::error;
    Severity severity = Severity::low;
    std::string title;
    std::string why;
    std::string fix;
    std::optional<std::string> pane;
    std::string detail;
    bool operator==(const HealthItem&) const = default;
};

void to_json(nlohmann::json& j, const RuleResult& result);
void to_json(nlohmann::json& j, const HealthItem& item);
