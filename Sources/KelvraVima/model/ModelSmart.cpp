// Smart Vima: the five scans in one run and their combined result.
#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "model/AppModel.h"

namespace {

// The categories of My Clutter: they hold the user's own files, which a
// one-button run must never clean.
constexpr std::array<std::string_view, 4> clutterIDs = {"large", "duplicates", "similar", "downloads"};

bool inSmartJunk(const CacheCategory& category) {
    if (category.reportOnly || category.id == "installers") return false;
    return std::find(clutterIDs.begin(), clutterIDs.end(), category.id) == clutterIDs.end();
}

}  // namespace

QCoro::Task<> AppModel::runSmartVima() { co_return; }

std::vector<CleanItem> AppModel::smartJunk() const {
    std::vector<CleanItem> junk;
    for (const CacheCategory& category : categories_) {
        if (!inSmartJunk(category)) continue;
        std::copy_if(category.items.begin(), category.items.end(), std::back_inserter(junk),
                     [](const CleanItem& item) { return item.selectedByDefault; });
    }
    return junk;
}

std::vector<ThreatMatch> AppModel::smartThreats() const {
    if (!report_ || !report_->threats) return {};
    std::string inside = home_.string();
    if (inside.empty() || inside.back() != '/') inside += '/';
    std::vector<ThreatMatch> threats = report_->threats->malware();
    std::erase_if(threats, [&](const ThreatMatch& match) { return !match.path.starts_with(inside); });
    return threats;
}

void AppModel::runSmartTasks() {
    // Cleaning while the cards still scan would clean lists about to change;
    // a second Run while one cleans would clean and count twice.
    if (smart_.isScanning() || smart_.kind == SmartStage::Kind::running) return;
    const std::vector<CleanItem> junk = smartJunk();
    const std::vector<ThreatMatch> threats = smartThreats();
    setSmart(SmartStage{SmartStage::Kind::running});
    // A clean that is cancelled publishes nothing, and the totals must then
    // not show an earlier clean's bytes as this Run's.
    setResult(std::nullopt);
    requestTrash(junk);
    finishSmart(threats);
}

void AppModel::finishSmart(const std::vector<ThreatMatch>& threats) {
    // Several rules can match one file, and one removal takes all its
    // matches: a second try at the same file would only report it missing.
    std::set<std::string> removed;
    for (const ThreatMatch& threat : threats)
        if (removed.insert(threat.path).second) trashThreat(threat);
    setSmartRan(SmartRun{result_ ? result_->bytes : 0, static_cast<int>(threats.size())});
    setSmart(SmartStage{SmartStage::Kind::done});
}
