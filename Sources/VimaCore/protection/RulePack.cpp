/*
 * Decodes the rule pack from JSON into Rule records, writes rules back to JSON, and keeps the name
 * tables of Severity, RuleCategory and Tone. load takes the first folder that holds rulepack.json
 * and hands its bytes to decode. decode parses the text and passes each entry of "rules" to
 * RecordReaders::rule, which throws Malformed at the first fault. decode catches that and returns
 * an Error, so a caller gets either the whole pack or no pack. The name arrays are indexed by an
 * enum's underlying value, so their order must follow each enum's declaration order.
 */
#include "protection/RulePack.h"

#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "foundation/JsonFile.h"
#include "foundation/StrictJson.h"
#include "platform/Bundle.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;
using namespace StrictJson;

namespace {

// Each array serves both directions: name() indexes it by the enum value and caseNamed is given
// the same array for parsing. Reordering an array or an enum alone would mismatch names and
// values.
constexpr std::array<std::string_view, 3> kSeverityNames{"high", "medium", "low"};
constexpr std::array<std::string_view, 5> kCategoryNames{"system", "access", "network", "updates", "data"};
constexpr std::array<std::string_view, 4> kToneNames{"good", "warn", "bad", "neutral"};

// Both languages are required, so a text with only "en" or only "ko" fails the rule and with it
// the whole pack.
Localized localized(const json& value) { return {text(required(value, "en")), text(required(value, "ko"))}; }

NistRef nistRef(const json& value) {
    return {text(required(value, "rule")), text(required(value, "title")), texts(required(value, "cce")),
            texts(required(value, "cis"))};
}

}  // namespace

// The id is read first so the severity and category faults can name the rule. Any other missing
// key or wrong type throws from required, text or boolean and fails the pack.
Rule RecordReaders::rule(const json& value) {
    Rule out;
    out.id = text(required(value, "id"));
    auto level = severity(text(required(value, "severity")));
    if (!level) throw Malformed("unknown severity in rule " + out.id);
    out.severity = *level;
    auto group = ruleCategory(text(required(value, "category")));
    if (!group) throw Malformed("unknown category in rule " + out.id);
    out.category = *group;
    out.title = localized(required(value, "title"));
    out.titleFail = localized(required(value, "titleFail"));
    out.why = localized(required(value, "why"));
    out.fix = localized(required(value, "fix"));
    // An absent pane or nist stays empty, but a present value of the wrong type still fails the
    // rule.
    if (const json* pane = optional(value, "pane")) out.pane = text(*pane);
    out.adminFix = boolean(required(value, "adminFix"));
    out.origin = text(required(value, "origin"));
    out.requiresRoot = boolean(required(value, "requiresRoot"));
    if (const json* nist = optional(value, "nist")) out.nist = nistRef(*nist);
    const json& check = required(value, "check");
    out.check = {text(required(check, "shell")), text(required(check, "expect"))};
    return out;
}

std::string_view name(Severity severity) { return kSeverityNames[static_cast<std::size_t>(severity)]; }
std::optional<Severity> severity(std::string_view raw) { return caseNamed<Severity>(kSeverityNames, raw); }
// Relies on declaration order: high is 0 and gives 3, medium is 1 and gives 2, low is 2 and gives
// 1.
int weight(Severity severity) { return 3 - static_cast<int>(severity); }

std::string_view name(RuleCategory category) { return kCategoryNames[static_cast<std::size_t>(category)]; }
std::optional<RuleCategory> ruleCategory(std::string_view raw) { return caseNamed<RuleCategory>(kCategoryNames, raw); }

std::string title(RuleCategory category) {
    switch (category) {
        case RuleCategory::system: return T("System protection", "시스템 보호");
        case RuleCategory::access: return T("Sign-in and lock", "로그인과 잠금");
        case RuleCategory::network: return T("Firewall and sharing", "방화벽과 공유");
        case RuleCategory::updates: return T("Updates", "업데이트");
        case RuleCategory::data: return T("Backup and privacy", "백업과 개인정보");
    }
    // Reached only for a value outside the declared enumerators, which gets an empty heading.
    return {};
}

std::string_view name(Tone tone) { return kToneNames[static_cast<std::size_t>(tone)]; }
std::optional<Tone> tone(std::string_view raw) { return caseNamed<Tone>(kToneNames, raw); }

// The version is read before the rules, and one bad rule anywhere in the array discards the rules
// already read, since the Malformed is caught outside the loop.
RulePack::Loaded RulePack::decode(std::string_view bytes) {
    json document;
    if (!JsonFile::parse(bytes, document)) return Error{"the rule pack is not JSON"};
    try {
        RulePack pack;
        pack.version = integer(required(document, "version"));
        for (const json& item : array(required(document, "rules"))) pack.rules.push_back(RecordReaders::rule(item));
        return pack;
    } catch (const Malformed& fault) {
        return Error{fault.what()};
    }
}

// exists is given an error_code, so a folder that cannot be inspected counts as having no file and
// the next folder is tried. A file that exists but cannot be read ends the search with an Error.
RulePack::Loaded RulePack::load(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        const auto file = folder / "rulepack.json";
        std::error_code error;
        if (!std::filesystem::exists(file, error)) continue;
        auto bytes = FileIO::read(file);
        if (!bytes) return Error{"the rule pack could not be read: " + file.string()};
        return decode(*bytes);
    }
    return Error{"no rule pack among the resources"};
}

RulePack::Loaded RulePack::bundled() { return load({Bundle::resourceDirectory()}); }

// The keys and shapes follow what RecordReaders::rule requires. pane and nist are written only
// when set, as the reader treats them as optional.
void to_json(json& j, const Rule& rule) {
    j = {{"id", rule.id},
         {"severity", name(rule.severity)},
         {"category", name(rule.category)},
         {"title", rule.title},
         {"titleFail", rule.titleFail},
         {"why", rule.why},
         {"fix", rule.fix},
         {"adminFix", rule.adminFix},
         {"origin", rule.origin},
         {"requiresRoot", rule.requiresRoot},
         {"check", {{"shell", rule.check.shell}, {"expect", rule.check.expect}}}};
    if (rule.pane) j["pane"] = *rule.pane;
    if (rule.nist)
        j["nist"] = {{"rule", rule.nist->rule}, {"title", rule.nist->title}, {"cce", rule.nist->cce},
                     {"cis", rule.nist->cis}};
}
