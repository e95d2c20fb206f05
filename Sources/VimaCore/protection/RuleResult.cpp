/*
 * Names the CheckStatus and NotRun values, builds the texts and tone a rule's outcome is shown
 * with, and reads and writes RuleResult and HealthItem as JSON. sentence gives the line, reason
 * explains a missing verdict, and tone turns status and severity into a colour class. The
 * RuleResult reader nests RecordReaders::rule, so a fault in the embedded rule fails the result
 * too.
 */
#include "protection/RuleResult.h"

#include <nlohmann/json.hpp>

#include "foundation/Localization.h"
#include "foundation/StrictJson.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;

namespace {
// Array positions must follow the declaration order of CheckStatus and NotRun, since name()
// indexes by the enum value.
constexpr std::array<std::string_view, 4> kStatusNames{"pass", "fail", "needsAdmin", "error"};
constexpr std::array<std::string_view, 3> kNotRunNames{"timeout", "unsupported", "failed"};
}  // namespace

std::string_view name(CheckStatus status) { return kStatusNames[static_cast<std::size_t>(status)]; }
std::optional<CheckStatus> checkStatus(std::string_view raw) {
    return StrictJson::caseNamed<CheckStatus>(kStatusNames, raw);
}

std::string_view name(NotRun why) { return kNotRunNames[static_cast<std::size_t>(why)]; }
std::optional<NotRun> notRun(std::string_view raw) { return StrictJson::caseNamed<NotRun>(kNotRunNames, raw); }

// A pass shows the rule's title and a fail its titleFail. The two states without a verdict prefix
// the passing title, so the line names the setting rather than asserting it is wrong.
std::string RuleResult::sentence() const {
    switch (status) {
        case CheckStatus::pass: return rule.title.text();
        case CheckStatus::fail: return rule.titleFail.text();
        case CheckStatus::needsAdmin:
            return T("Needs an administrator to check: ", "관리자 권한이 있어야 확인할 수 있습니다: ") +
                   rule.title.text();
        case CheckStatus::error: return T("Could not check: ", "확인하지 못했습니다: ") + rule.title.text();
    }
    return {};
}

// For error the text comes from notRun: timeout and unsupported have their own texts, while failed
// and an absent notRun both fall through to the last line.
std::optional<std::string> RuleResult::reason() const {
    switch (status) {
        case CheckStatus::pass:
        case CheckStatus::fail: return std::nullopt;
        case CheckStatus::needsAdmin:
            return T("Only an administrator can read this setting, and Kelvra Vima does not ask for that.",
                     "이 설정은 관리자만 읽을 수 있으며, Kelvra Vima는 관리자 권한을 요청하지 않습니다.");
        case CheckStatus::error: break;
    }
    // The 15 seconds in this text must match the timeout the checks are actually run with.
    if (notRun == NotRun::timeout)
        return T("The check did not answer within 15 seconds, so it was stopped.",
                 "검사가 15초 안에 응답하지 않아 중단되었습니다.");
    if (notRun == NotRun::unsupported)
        return T("This macOS version does not have the tool this check reads.",
                 "이 macOS 버전에는 이 검사가 읽는 도구가 없습니다.");
    return T("The check could not be started on this Mac.", "이 Mac에서 검사를 시작하지 못했습니다.");
}

// Only a failed high-severity rule is bad; a failed medium or low rule is warn, and both states
// without a verdict are neutral.
Tone RuleResult::tone() const {
    switch (status) {
        case CheckStatus::pass: return Tone::good;
        case CheckStatus::fail: return rule.severity == Severity::high ? Tone::bad : Tone::warn;
        case CheckStatus::needsAdmin:
        case CheckStatus::error: return Tone::neutral;
    }
    return Tone::neutral;
}

// An absent notRun or ignored stays empty. A notRun text that is not one of the known names
// throws, and so does a status text.
RuleResult RecordReaders::ruleResult(const json& value) {
    using namespace StrictJson;
    RuleResult out;
    out.rule = rule(required(value, "rule"));
    auto status = checkStatus(text(required(value, "status")));
    if (!status) throw Malformed("unknown status in " + out.rule.id);
    out.status = *status;
    out.output = text(required(value, "output"));
    if (const json* why = optional(value, "notRun")) {
        out.notRun = ::notRun(text(*why));
        if (!out.notRun) throw Malformed("unknown notRun in " + out.rule.id);
    }
    if (const json* ignored = optional(value, "ignored")) out.ignored = boolean(*ignored);
    return out;
}

// notRun and ignored are written only when set, matching the optional reads in ruleResult.
void to_json(json& j, const RuleResult& result) {
    j = {{"rule", result.rule}, {"status", name(result.status)}, {"output", result.output}};
    if (result.notRun) j["notRun"] = name(*result.notRun);
    if (result.ignored) j["ignored"] = *result.ignored;
}

// pane is left out when absent; every other field is always written.
void to_json(json& j, const HealthItem& item) {
    j = {{"id", item.id},     {"status", name(item.status)}, {"severity", name(item.severity)},
         {"title", item.title}, {"why", item.why},           {"fix", item.fix},
         {"detail", item.detail}};
    if (item.pane) j["pane"] = *item.pane;
}
