// Smart Vima: the five scans in one run and their combined result.
#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string_view>

#include <QDateTime>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/Settings.h"

namespace {

using namespace std::chrono_literals;

// Each stage stays on screen at least this long, so that a quick card is seen
// before the next one replaces it.
constexpr std::chrono::nanoseconds minimumStage = 1200ms;

// The categories of My Clutter: they hold the user's own files, which a
// one-button run must never clean.
constexpr std::array<std::string_view, 4> clutterIDs = {"large", "duplicates", "similar", "downloads"};

bool inSmartJunk(const CacheCategory& category) {
    if (category.reportOnly || category.id == "installers") return false;
    return std::find(clutterIDs.begin(), clutterIDs.end(), category.id) == clutterIDs.end();
}

// Rounded up, so that the stage is never shown for less than asked.
QCoro::Task<> pauseFor(std::chrono::nanoseconds wait) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    co_await timer;
}

}  // namespace

void AppModel::wireSmart(const ModelWiring& wiring) {
    smartCard_ = wiring.smartCard ? wiring.smartCard
                                  : [](AppModel* model, Place card) { return model->runSmartCard(card); };
    steadyNow_ = wiring.steadyNow ? wiring.steadyNow : [] { return std::chrono::steady_clock::now(); };
    pause_ = wiring.pause ? wiring.pause : std::function<QCoro::Task<>(std::chrono::nanoseconds)>(&pauseFor);
    appActive_ = wiring.appActive ? wiring.appActive : [] { return false; };
}

QCoro::Task<> AppModel::runSmartCard(Place card) {
    // Each scan is made into a named task before it is awaited: this compiler
    // destroys a temporary inside an awaited expression twice.
    switch (card) {
    case Place::cleanup: {
        // With the place not being My Clutter, this lists junk only.
        QCoro::Task<> scan = scanCleanup(std::nullopt);
        co_await scan;
        break;
    }
    case Place::checkup: {
        QCoro::Task<> scan = runCheckup();
        co_await scan;
        break;
    }
    case Place::performance: {
        QCoro::Task<> scan = scanStartup();
        co_await scan;
        break;
    }
    case Place::apps: {
        QCoro::Task<> scan = loadApps();
        co_await scan;
        break;
    }
    case Place::clutter: {
        QCoro::Task<> scan = scanCleanup(true);
        co_await scan;
        break;
    }
    default:
        break;
    }
}

QCoro::Task<> AppModel::runSmartVima() {
    // A Run still cleaning counts as busy too: a new scan would replace the
    // lists it is cleaning from and the totals it is about to publish.
    if (anyScanRunning() || smart_.kind == SmartStage::Kind::running || cleaning_) co_return;
    QPointer<AppModel> self = this;
    const int run = ++smartRun_;
    setSmartRan(std::nullopt);
    setStopNote(std::nullopt);
    notifier_.ask();

    for (std::size_t index = 0; index < smartVimaCards.size(); ++index) {
        const Place card = smartVimaCards[index];
        if (!settings_->flag(QStringLiteral("smart.") + QString::fromUtf8(name(card)))) continue;
        const SmartStage stage = SmartStage::scanning(static_cast<int>(index));
        setSmart(stage);
        const auto started = steadyNow_();
        QCoro::Task<> scan = smartCard_(this, card);
        co_await scan;
        // A newer run owns the page once this one was stopped from outside.
        if (!self || smartRun_ != run) co_return;
        if (stopNote_) {
            setSmart(SmartStage{});
            co_return;
        }
        // Stopped while a card that keeps no stop flag ran: the page is back
        // on its intro, and the run ends there rather than starting a card
        // the user did not ask for.
        if (smart_ != stage) co_return;
        const auto elapsed = steadyNow_() - started;
        if (elapsed < minimumStage) {
            QCoro::Task<> wait = pause_(minimumStage - elapsed);
            co_await wait;
            if (!self || smartRun_ != run || smart_ != stage) co_return;
        }
    }

    setSmart(SmartStage{SmartStage::Kind::results});
    analytics_->count("smartvima.scan");
    // Before the factors below, so that they see this run as a recent one.
    settings_->set(QStringLiteral("lastSmartVima"), clock_());
    if (!appActive_()) {
        std::int64_t junk = 0;
        for (const CleanItem& item : smartJunk()) junk += item.bytes;
        notifier_.scanDone(junk);
    }
    if (const auto threats = smartThreats(); !threats.empty()) notifier_.threats(static_cast<int>(threats.size()));

    if (!report_) co_return;
    QCoro::Task<std::set<Factor>> gathering = factors();
    const std::set<Factor> found = co_await gathering;
    // The report is taken after the wait: one published meanwhile (a threat
    // removed, a new checkup) is the one to update, not an older copy. A run
    // started meanwhile gathers its own factors.
    if (!self || smartRun_ != run || !report_) co_return;
    HealthReport updated = *report_;
    updated.factors = found;
    updated.apply(ignoredChecks_, updated.threats);
    setReport(updated);
}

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

QCoro::Task<> AppModel::runSmartTasks() {
    // Cleaning while the cards still scan would clean lists about to change;
    // a second Run while one cleans would clean and count twice.
    if (smart_.isScanning() || smart_.kind == SmartStage::Kind::running || cleaning_) co_return;
    QPointer<AppModel> self = this;
    const int run = smartRun_;
    const std::vector<CleanItem> junk = smartJunk();
    const std::vector<ThreatMatch> threats = smartThreats();
    setSmart(SmartStage{SmartStage::Kind::running});
    // A clean that is cancelled publishes nothing, and the totals must then
    // not show an earlier clean's bytes as this Run's.
    dismissResult();
    QCoro::Task<> cleaning = requestTrash(junk);
    co_await cleaning;
    if (!self || smartRun_ != run) co_return;
    QCoro::Task<> finishing = finishSmart(threats);
    co_await finishing;
}

QCoro::Task<> AppModel::finishSmart(std::vector<ThreatMatch> threats) {
    QPointer<AppModel> self = this;
    // Several rules can match one file, and one removal takes all its
    // matches: a second try at the same file would only report it missing.
    std::set<std::string> tried;
    std::set<std::string> removed;
    for (const ThreatMatch& threat : threats) {
        if (!tried.insert(threat.path).second) continue;
        std::error_code error;
        const bool there = std::filesystem::exists(std::filesystem::symlink_status(threat.path, error));
        QCoro::Task<> removing = trashThreat(threat);
        co_await removing;
        if (!self) co_return;
        // Only a file that was there and is gone counts as removed: one the
        // Trash refused is still a threat on this Mac.
        if (there && !std::filesystem::exists(std::filesystem::symlink_status(threat.path, error)))
            removed.insert(threat.path);
    }
    const auto count = std::count_if(threats.begin(), threats.end(),
                                     [&](const ThreatMatch& threat) { return removed.contains(threat.path); });
    setSmartRan(SmartRun{result_ ? result_->bytes : 0, static_cast<int>(count)});
    setSmart(SmartStage{SmartStage::Kind::done});
}

QCoro::Task<> AppModel::refreshFactors() {
    if (!report_) co_return;
    QPointer<AppModel> self = this;
    QCoro::Task<std::set<Factor>> gathering = factors();
    const std::set<Factor> found = co_await gathering;
    // The report published meanwhile (a threat removed, a new checkup) is
    // the one to update, not an older copy.
    if (!self || !report_) co_return;
    HealthReport updated = *report_;
    updated.factors = found;
    updated.apply(ignoredChecks_, updated.threats);
    setReport(updated);
}
