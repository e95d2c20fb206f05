#pragma once

#include <chrono>

#include <nlohmann/json_fwd.hpp>

#include "protection/RuleResult.h"
#include "protection/RulePack.h"
#include "protection/Sofa.h"
#include "protection/Threats.h"

// Readers of the protection records from parsed JSON, shared by the decoders
// of the records that hold one another. Each throws StrictJson::Malformed at
// the first fault; the public decoders turn that into a failed decoding.
namespace RecordReaders {
Rule rule(const nlohmann::json& value);
OSUpdateStatus osUpdateStatus(const nlohmann::json& value);
ThreatMatch threatMatch(const nlohmann::json& value);
ThreatScan threatScan(const nlohmann::json& value);
RuleResult ruleResult(const nlohmann::json& value);
// An ISO-8601 text.
std::chrono::system_clock::time_point date(const nlohmann::json& value);
}  // namespace RecordReaders
