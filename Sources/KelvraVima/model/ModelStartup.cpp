// The start-up sequence: what the model does each time the main window
// appears. Every step is safe to repeat and to overlap with another start-up.
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/FinderService.h"
#include "model/ServiceSocket.h"
#include "platform/RunningPrograms.h"
#include "protection/ThreatRuleUpdate.h"

namespace {

// How long the window waits for a fresh remote configuration before it
// goes on with the cached one.
constexpr double kRemoteWait = 0.5;

}  // namespace

void AppModel::adoptStartWiring(const ModelWiring& wiring) {
    noEngine_ = wiring.arguments.contains(QStringLiteral("--no-engine"));
    if (wiring.serviceBase) client_ = ServiceClient(*wiring.serviceBase);
    serviceSocketPath_ = wiring.serviceSocket;
    repeat_ = wiring.repeat ? wiring.repeat : Watchers::mainTimer();
    folderWatch_ = wiring.folderWatch ? wiring.folderWatch : Watchers::folderWatches();
    observeMounts_ = wiring.mountObserver ? wiring.mountObserver : Watchers::mountTable(volumes_);
}

std::optional<ThreatScanner> AppModel::loadThreatScanner() const {
    return ThreatScanner::bundled(support_ / "rules", env_.resources, env_.under(ThreatScanner::xprotect.string()),
                                  rulesKey_);
}

QCoro::Task<> AppModel::settleCutWork() {
    QPointer<AppModel> self = this;
    // While another process holds the record, or it cannot be read yet, it
    // is left as it is: the next clean or undo settles it.
    QFuture<Recovery> settling = QtConcurrent::run(&trashThread(), [trash = trash_] { return trash.recover(); });
    const Recovery settled = co_await settling;
    if (!self) co_return;
    if (settled.told) setActivity(activityLog_.load());
    if (settled.keptAside) setStopNote(keptAsideNote(*settled.keptAside));
    setCanUndo(trash_.lastBatch().has_value());
    emit trashSettled();
}

QCoro::Task<> AppModel::start() {
    QPointer<AppModel> self = this;
    applyDock();

    // The socket goes before the service it hands requests to; the new one
    // takes over the path.
    serviceSocket_.reset();
    services_ = std::make_shared<FinderService>(
        this, [](AppModel& model, const std::string& path) { (void)model.uninstall(path); });
    auto socket = std::make_shared<ServiceSocket>(
        serviceSocketPath_.isEmpty() ? ServiceSocket::standardPath() : serviceSocketPath_, *services_);
    if (socket->listen()) serviceSocket_ = std::move(socket);

    setActivity(activityLog_.load());
    setCanUndo(trash_.lastBatch().has_value());
    // A clean or undo that the program's last end cut short is settled and
    // told in the history; the start-up does not wait for it.
    (void)settleCutWork();
    refreshAccess();

    QFuture<RemoteConfig> fetched =
        awaitable(RemoteConfig::load(client_.base, client_.product, support_ / "flags.json", kRemoteWait));
    RemoteConfig config = co_await fetched;
    if (!self) co_return;
    setRemote(config);
    applyKnowledge(remote_);

    analytics_->setEnabled(consent_.statistics);
    // Crash and hang diagnostics: nothing delivers them on this system.
    (void)flushStatistics();
    offerMove();
    // There is no self-updater to start here (hasUpdater()).

    watchIssues();
    co_await watchThreats();
    if (!self) co_return;
    co_await watchTrash();
    if (!self) co_return;
    watchDrives();

    const std::filesystem::path rules = support_ / "rules";
    // New rules are compiled by the matcher that will use them.
    const auto check = ThreatRuleUpdate::matcherCheck(RunningPrograms::helper("yara", env_.resources), env_.runnerFor);
    QFuture<std::optional<std::string>> updated =
        awaitable(ThreatRuleUpdate::fetch(client_.base, rules, check, rulesKey_, ThreatRuleUpdate::kTimeout));
    const std::optional<std::string> version = co_await updated;
    // The switch that keeps the engine off also keeps newer rules from
    // turning it on.
    if (!self || !version || noEngine_) co_return;
    auto scanner = loadThreatScanner();
    if (!scanner) co_return;
    threatScanner_ = std::move(scanner);
    co_await watchThreats();
}
