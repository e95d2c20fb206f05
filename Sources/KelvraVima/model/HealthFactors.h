#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "apps/AppInfo.h"
#include "protection/HealthReport.h"

// What the health factors are decided from, gathered by the model.
struct FactorFacts {
    bool fullDiskAccess = false;
    std::int64_t trashBytes = 0;
    // Seconds since the system started.
    double uptime = 0;
    // Free space for important use on the home folder's volume; absent when
    // it could not be read.
    std::optional<std::int64_t> available;
    std::vector<AppInfo> apps;
    bool updates = false;
    std::optional<std::chrono::system_clock::time_point> lastSmartVima;
};

// Every factor but malware, which the score takes from the threat scan.
// Each limit must be passed, not reached.
std::set<Factor> healthFactors(const FactorFacts& facts, std::chrono::system_clock::time_point now);
