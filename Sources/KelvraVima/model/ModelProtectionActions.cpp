// Protection and Performance actions.
#include <algorithm>
#include <chrono>
#include <iterator>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "platform/AdminPrompt.h"
#include "system/StartupSwitch.h"

namespace {

// Why a threat file stayed where it was, in both languages; the note built
// from it is composed in each language separately.
struct Explanation {
    const char* english;
    const char* korean;
};

constexpr Explanation outsideHomeExplanation{
    "it is outside your home folder, and Kelvra Vima only moves files inside it",
    "홈 폴더 밖에 있고, Kelvra Vima는 홈 폴더 안의 파일만 옮깁니다"};
constexpr Explanation neverChangedExplanation{"it is in a folder Kelvra Vima never changes",
                                              "Kelvra Vima가 바꾸지 않는 폴더에 있습니다"};
constexpr Explanation refusedMoveExplanation{"macOS did not allow the move",
                                             "macOS가 옮기기를 허용하지 않았습니다"};

// The guard's own verdict decides, never the text it shows: a failed move
// has no verdict and is the system's refusal.
const Explanation& explanationFor(std::optional<Refusal> refusal) {
    if (refusal == Refusal::outsideHome) return outsideHomeExplanation;
    if (refusal == Refusal::protectedItem || refusal == Refusal::topLevelFolder) return neverChangedExplanation;
    return refusedMoveExplanation;
}

std::string notMovedNote(const Explanation& why) {
    // The reason is a text of its own, so that it reads in the same language.
    return T("Not moved: " + T(why.english, why.korean) +
                 ". Choose Show in Finder and drag it to the Trash; Finder asks for an administrator's password if "
                 "one is needed.",
             std::string("옮기지 못했습니다: ") + why.korean +
                 ". Finder에서 보기를 눌러 휴지통으로 끌어 놓으세요. 필요하면 Finder가 관리자 암호를 묻습니다.");
}

// A sentence of its own: the clause starts it with a capital in English.
std::string noPromptSwitch() {
    const std::string program(AdminPrompt::program());
    return T("There is no administrator prompt on this system (" + program + " is missing).",
             "이 시스템에는 관리자 확인 창이 없습니다(" + program + " 없음).");
}

// Of what can be switched or removed, only a user agent needs no
// administrator.
bool needsAdministrator(const BackgroundItem& item) {
    return StartupSwitch::canSwitch(item) && item.scope != BackgroundItem::Scope::userAgent;
}

// The row says why its last switch or removal did not take effect, until the
// next one.
StartupFailures noted(StartupFailures failed, const std::string& id, StartupFailure::Action action,
                      const std::optional<std::string>& why) {
    if (why)
        failed[id] = {action, *why};
    else
        failed.erase(id);
    return failed;
}

constexpr const char* mailBundle = "com.apple.mail";
// The Wi-Fi interface whose remembered networks the privacy card lists.
constexpr const char* wifiDevice = "en0";

}  // namespace

void AppModel::recordActivity(ActivityEntry::Kind kind, std::int64_t count, std::int64_t bytes,
                              std::optional<std::int64_t> trashed) {
    ActivityEntry entry({}, kind, count, bytes);
    entry.trashed = trashed;
    recordEntry(std::move(entry));
}

void AppModel::recordEntry(ActivityEntry entry) {
    entry.date = std::chrono::system_clock::time_point{std::chrono::milliseconds(clock_().toMSecsSinceEpoch())};
    const Activity updated = activityLog_.add(entry);
    // Paired before it is shown, so that My Activity finds its Undo at once.
    if (entry.kind == ActivityEntry::Kind::cleanup && !updated.empty()) noteUndoEntry(updated.front().id);
    setActivity(updated);
}

namespace {

// One file moved to the Trash on the Trash thread, and whether Undo can then
// take back a batch.
struct Trashed {
    TrashOutcome outcome;
    bool undoable = false;
    std::optional<Refusal> refusal;
};

QCoro::Task<Trashed> trashOne(TrashManager manager, std::string path) {
    QFuture<Trashed> working = QtConcurrent::run(&AppModel::trashThread(), [trash = manager, path] {
        Trashed done;
        // Measured here: a trashed folder may be large.
        done.outcome = trash.trash({CleanItem::file(path)});
        done.undoable = trash.lastBatch().has_value();
        if (!done.outcome.skipped.empty()) done.refusal = trash.guardrail.refusal(done.outcome.skipped.front().path);
        return done;
    });
    co_return co_await working;
}

}  // namespace

QCoro::Task<> AppModel::trashThreat(ThreatMatch threat) {
    QPointer<AppModel> self = this;
    QCoro::Task<Trashed> moving = trashOne(trash_, threat.path);
    const Trashed done = co_await moving;
    if (!self) co_return;
    const TrashOutcome& outcome = done.outcome;
    setCanUndo(done.undoable);
    if (outcome.keptAside) setStopNote(keptAsideNote(*outcome.keptAside));
    if (outcome.moved.empty()) {
        setThreatNote(notMovedNote(explanationFor(done.refusal)));
        co_return;
    }
    recordActivity(ActivityEntry::Kind::cleanup, static_cast<std::int64_t>(outcome.moved.size()),
                   outcome.bytesMoved(), static_cast<std::int64_t>(outcome.moved.size()));
    (void)measureTrash();
    if (report_ && report_->threats) {
        HealthReport updated = *report_;
        ThreatScan scan = *updated.threats;
        // Several rules can match one file: once it is gone, so are they all.
        std::erase_if(scan.matches, [&](const ThreatMatch& match) { return match.path == threat.path; });
        updated.apply(ignoredChecks_, std::move(scan));
        setReport(updated);
    }
    setThreatNote(T("Moved to the Trash. A program that was already running stops when you restart the Mac.",
                    "휴지통으로 옮겼습니다. 이미 실행 중이던 프로그램은 맥을 다시 시작하면 멈춥니다."));
}

QCoro::Task<> AppModel::trashThreats(std::vector<ThreatMatch> threats) {
    QPointer<AppModel> self = this;
    std::set<std::string> tried;
    for (const ThreatMatch& threat : threats) {
        if (!tried.insert(threat.path).second) continue;
        QCoro::Task<> removing = trashThreat(threat);
        co_await removing;
        if (!self) co_return;
    }
}

QCoro::Task<> AppModel::trashStartupItem(BackgroundItem item) {
    QPointer<AppModel> self = this;
    QCoro::Task<Trashed> moving = trashOne(trash_, item.path);
    const Trashed done = co_await moving;
    if (!self) co_return;
    const TrashOutcome& outcome = done.outcome;
    setCanUndo(done.undoable);
    if (outcome.keptAside) setStopNote(keptAsideNote(*outcome.keptAside));
    if (outcome.moved.empty()) co_return;
    recordActivity(ActivityEntry::Kind::cleanup, 1, outcome.bytesMoved(), 1);
    (void)measureTrash();
    if (background_) {
        BackgroundScan scan = *background_;
        std::erase_if(scan.items, [&](const BackgroundItem& each) { return each.id() == item.id(); });
        setBackground(scan);
    }
}

void AppModel::fixHomepage(const HomepageFinding& finding) {
    std::set<std::string> bundles;
    if (!finding.bundleID.empty()) bundles.insert(finding.bundleID);
    if (!askAboutRunningApps({}, bundles)) return;
    // The setting is reset only once the copy of its file is in the Trash.
    if (!Homepage::fix(finding, Homepage::trashKeeper(home_), env_.runnerFor)) {
        sounds_.play(Sound::funk);
        return;
    }
    HomepageFindings kept = homepages_;
    std::erase_if(kept, [&](const HomepageFinding& each) { return each.id() == finding.id(); });
    setHomepages(kept);
    recordActivity(ActivityEntry::Kind::cleanup, 1, 0);
    (void)measureTrash();
}

QCoro::Task<> AppModel::removePrivacy() {
    std::vector<PrivacyItem> chosen;
    std::copy_if(privacy_.begin(), privacy_.end(), std::back_inserter(chosen),
                 [&](const PrivacyItem& item) { return privacyTicked_.contains(item.id()); });
    if (chosen.empty()) co_return;
    QPointer<AppModel> self = this;
    std::set<std::string> bundles;
    for (const PrivacyItem& item : chosen)
        if (item.bundleID) bundles.insert(*item.bundleID);
    const std::optional<double> wait = runningAppsAnswer({}, bundles);
    if (!wait) co_return;

    struct Removed {
        TrashOutcome outcome;
        bool undoable = false;
        PrivacyItems left;
    };
    // Traces are the user's files like any other: the guard judges each one
    // and the move is the last batch that Undo brings back.
    QFuture<Removed> working = QtConcurrent::run(
        &trashThread(), [chosen, trash = trash_, home = home_, quitWait = quitWait_, seconds = *wait] {
            if (seconds > 0) quitWait(seconds);
            Removed done;
            done.outcome = PrivacyScanner::remove(chosen, trash);
            done.undoable = trash.lastBatch().has_value();
            done.left = PrivacyScanner(home).scan();
            return done;
        });
    const Removed done = co_await working;
    if (!self) co_return;
    setCanUndo(done.undoable);
    std::int64_t bytes = 0;
    // A group counts whole, even when some of its files stayed.
    for (const PrivacyItem& item : chosen) bytes += item.bytes;
    const TrashOutcome& outcome = done.outcome;
    if (outcome.keptAside) setStopNote(keptAsideNote(*outcome.keptAside));
    const auto moved = static_cast<std::int64_t>(outcome.moved.size() + outcome.removed.size());
    recordActivity(ActivityEntry::Kind::cleanup, moved, bytes, static_cast<std::int64_t>(outcome.moved.size()));
    if (!outcome.moved.empty()) (void)measureTrash();
    setPrivacy(done.left);
    setPrivacyTicked({});
    sounds_.play(Sound::purr);
}

QCoro::Task<> AppModel::forgetWifi(std::string network) {
    QPointer<AppModel> self = this;
    QFuture<bool> work = runGated(workGate_, [network, admin = admin()] {
        return PrivacyScanner::forgetWifi(network, wifiDevice, admin);
    });
    const bool forgotten = co_await work;
    if (!self) co_return;
    if (!forgotten) {
        sounds_.play(Sound::funk);
        co_return;
    }
    TextList kept = wifi_;
    std::erase(kept, network);
    setWifi(kept);
}

QCoro::Task<> AppModel::revoke(AppPermission permission) {
    QPointer<AppModel> self = this;
    Environment env = env_;
    env.admin = admin();
    QFuture<bool> work = runGated(workGate_, [permission, env] {
        return Permissions::revoke(permission.service, permission.client, env);
    });
    const bool reset = co_await work;
    if (!self) co_return;
    if (!reset) {
        sounds_.play(Sound::funk);
        co_return;
    }
    QFuture<PermissionScan> grants = runGated(workGate_, [home = home_, root = env_.root] {
        return Permissions::read(Permissions::userDatabase(home), Permissions::systemDatabase(root));
    });
    PermissionScan permissions = co_await grants;
    if (!self) co_return;
    setPermissions(permissions);
}

bool AppModel::canAskAdministrator() const { return AdminTask::canAsk(prompt()); }

bool AppModel::canRunHere(MaintenanceTask task) const {
    return !MaintenanceTasks::needsAdmin(task) || canAskAdministrator();
}

MaintenanceSet AppModel::maintRunnable() const {
    MaintenanceSet runnable;
    std::copy_if(maintTicked_.begin(), maintTicked_.end(), std::inserter(runnable, runnable.end()),
                 [this](MaintenanceTask task) { return canRunHere(task); });
    return runnable;
}

QCoro::Task<> AppModel::runMaintenance() {
    const MaintenanceSet runnable = maintRunnable();
    std::vector<MaintenanceTask> chosen;
    for (MaintenanceTask task : MaintenanceTasks::allCases)
        if (runnable.contains(task)) chosen.push_back(task);
    if (chosen.empty() || maintBusy_) co_return;
    setMaintBusy(true);

    bool mailRunning = false;
    for (const RunningApp& app : runningApps_->list()) mailRunning = mailRunning || app.bundleID == mailBundle;
    QPointer<AppModel> self = this;
    Environment env = env_;
    env.admin = admin();
    QFuture<MaintenanceFailures> work =
        runGated(workGate_, [chosen, mailRunning, env] { return Maintenance::run(chosen, mailRunning, env); });
    const MaintenanceFailures failed = co_await work;
    if (!self) co_return;

    setMaintFailed(failed);
    setMaintRan(MaintenanceSet(chosen.begin(), chosen.end()));
    setMaintBusy(false);
    const auto succeeded = static_cast<std::int64_t>(chosen.size() - failed.size());
    if (succeeded > 0) recordActivity(ActivityEntry::Kind::maintenance, succeeded, 0);
    sounds_.play(failed.empty() ? Sound::purr : Sound::basso);
}

QCoro::Task<> AppModel::switchStartup(BackgroundItem item, bool on) {
    QPointer<AppModel> self = this;
    Environment env = env_;
    env.admin = admin();
    std::optional<std::string> failure;
    if (needsAdministrator(item) && !canAskAdministrator()) {
        failure = noPromptSwitch();
    } else {
        QFuture<std::optional<std::string>> work =
            runGated(workGate_, [item, on, env] { return StartupSwitch::trySet(item, on, env); });
        failure = co_await work;
        if (!self) co_return;
    }
    setStartupFailed(noted(startupFailed_, item.id(), StartupFailure::Action::toggle, failure));
    if (failure) {
        sounds_.play(Sound::funk);
        co_return;
    }
    if (!background_) co_return;
    BackgroundScan scan = *background_;
    auto listed = std::find_if(scan.items.begin(), scan.items.end(),
                               [&](const BackgroundItem& each) { return each.id() == item.id(); });
    if (listed == scan.items.end()) co_return;
    listed->enabled = on;
    setBackground(scan);
}

QCoro::Task<> AppModel::removeStartup(BackgroundItem item) {
    QPointer<AppModel> self = this;
    Environment env = env_;
    env.admin = admin();
    // Where nobody can be asked the row says so, as the switch's does; a
    // prompt that was refused says nothing.
    std::optional<std::string> failure;
    AdminAnswer removed;
    if (needsAdministrator(item) && !canAskAdministrator()) {
        failure = noPromptSwitch();
    } else {
        // A user agent's property list is the user's own file: it goes
        // through the guard and becomes the last batch, like every other
        // removal, on the one thread that writes the undo record. The others
        // are the administrator's move, which the guard would refuse.
        QFuture<std::pair<AdminAnswer, bool>> work = QtConcurrent::run(&trashThread(), [item, env, mover = trash_] {
            const AdminAnswer answer = StartupSwitch::remove(item, env, [&mover](const std::string& path) {
                return !mover.trash({CleanItem::file(path)}).moved.empty();
            });
            return std::pair{answer, mover.lastBatch().has_value()};
        });
        const auto [answer, undoable] = co_await work;
        if (!self) co_return;
        setCanUndo(undoable);
        removed = answer;
        if (answer.kind == AdminAnswer::Kind::notShown) failure = StartupSwitch::promptNotShown();
    }
    setStartupFailed(noted(startupFailed_, item.id(), StartupFailure::Action::remove, failure));
    if (!removed) {
        sounds_.play(Sound::funk);
        co_return;
    }
    if (background_) {
        BackgroundScan scan = *background_;
        std::erase_if(scan.items, [&](const BackgroundItem& each) { return each.id() == item.id(); });
        setBackground(scan);
    }
    recordActivity(ActivityEntry::Kind::cleanup, 1, 0, 1);
    (void)measureTrash();
}
