/*
 * Derives the health factors from the gathered facts and the current time.
 */
#include "model/HealthFactors.h"

namespace {

using namespace std::chrono_literals;

// 180 days; an app whose last use is older than now minus this counts as unused.
constexpr auto kUnusedAfter = 15'552'000s;
constexpr auto kSmartVimaEvery = 604'800s;

}  // namespace

std::set<Factor> healthFactors(const FactorFacts& facts, std::chrono::system_clock::time_point now) {
    std::set<Factor> found;
    if (!facts.fullDiskAccess) found.insert(Factor::noFullDiskAccess);
    if (facts.trashBytes > FactorLimits::trashLimit) found.insert(Factor::trashOverfill);
    if (facts.uptime > FactorLimits::uptimeLimit) found.insert(Factor::uptime);
    if (facts.available && *facts.available < FactorLimits::freeSpaceLimit) found.insert(Factor::outOfDiskSpace);
    for (const AppInfo& app : facts.apps) {
        // Protected apps and apps with no recorded last use never count.
        if (app.isProtected || !app.lastUsed) continue;
        if (*app.lastUsed < now - kUnusedAfter) {
            found.insert(Factor::unusedApps);
            break;
        }
    }
    if (facts.updates) found.insert(Factor::appsToUpdate);
    // No recorded run counts as overdue, as does one more than 7 days ago.
    if (!facts.lastSmartVima || now - *facts.lastSmartVima > kSmartVimaEvery) found.insert(Factor::noSmartVimaRecently);
    return found;
}
