/*
 * Each helper fills one struct and returns it by value. Texts come as pairs, English then Korean,
 * built from the id, so a test can predict the strings it looks for; match() names the family
 * Family plus the rule, and scan() gives every scan 120 rules and 42 files read.
 */
#pragma once

// Small reports for the Protection screen's tests: rules by id, category and
// status, and threat matches, without a rule pack or a scan.

#include <string>
#include <vector>

#include "protection/HealthReport.h"

// ignored is written only when true; the check's shell command also carries the id.
inline RuleResult result(const std::string& id, CheckStatus status, RuleCategory category = RuleCategory::system,
                         Severity severity = Severity::low, bool ignored = false) {
    RuleResult r;
    r.rule.id = id;
    r.rule.category = category;
    r.rule.severity = severity;
    r.rule.title = {"Title " + id, "제목 " + id};
    r.rule.titleFail = {"Failed " + id, "실패 " + id};
    r.rule.why = {"Why " + id, "이유 " + id};
    r.rule.fix = {"Fix " + id, "조치 " + id};
    r.rule.check.shell = "defaults read " + id;
    r.status = status;
    if (ignored) r.ignored = true;
    return r;
}

inline ThreatMatch match(const std::string& rule, ThreatKind kind, const std::string& path,
                         std::optional<std::string> item = std::nullopt) {
    return ThreatMatch{.rule = rule, .kind = kind, .family = "Family " + rule, .source = "BinaryAlert",
                       .path = path, .item = std::move(item)};
}

inline ThreatScan scan(ThreatScan::State state, std::vector<ThreatMatch> matches = {}) {
    ThreatScan s;
    s.state = state;
    s.rules = 120;
    s.read = 42;
    s.matches = std::move(matches);
    return s;
}
