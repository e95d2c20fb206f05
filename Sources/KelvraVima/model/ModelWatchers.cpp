// What the model watches while the application runs: the health issues, the
// folders programs start from, the Trash and newly mounted drives.
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "apps/LeftoverFinder.h"
#include "base/StopFlag.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/Place.h"
#include "model/Settings.h"
#include "system/Monitor.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kIssueInterval{600};
constexpr double kStartupLatency = 2;
constexpr double kTrashLatency = 3;

// Notifications go out on the main thread, where the notification centre
// lives; the handlers of the folder watches run on threads of their own.
void postOnMain(Notifier notifier, std::string id, std::string title, std::string body) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [notifier = std::move(notifier), id = std::move(id), title = std::move(title),
         body = std::move(body)]() mutable { notifier.post(id, title, body); },
        Qt::QueuedConnection);
}

std::chrono::system_clock::time_point timePoint(const QDateTime& when) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

bool below(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return path.starts_with(folder + "/"); });
}

// An application thrown away whole, not one inside another bundle.
bool thrownApp(const std::string& path) {
    constexpr std::string_view suffix = ".app";
    if (!path.ends_with(suffix)) return false;
    return std::string_view(path).substr(0, path.size() - suffix.size()).find(".app/") == std::string_view::npos;
}

}  // namespace

MountWatch::MountWatch(std::function<Volumes()> volumes, std::function<void(const Mounted&)> mounted,
                       const QString& table)
    : volumes_(std::move(volumes)), mounted_(std::move(mounted)) {
    for (const Mounted& mount : volumes_().mounts) seen_.insert(mount.mountPoint);
    if (table.isEmpty()) return;
    table_ = ::open(table.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (table_ < 0) return;
    // The kernel flags the table as exceptional once after each change.
    notifier_ = new QSocketNotifier(table_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatch::recheck);
}

MountWatch::~MountWatch() {
    delete notifier_;
    if (table_ >= 0) ::close(table_);
}

void MountWatch::recheck() {
    std::set<std::string> now;
    std::vector<Mounted> added;
    for (const Mounted& mount : volumes_().mounts)
        if (now.insert(mount.mountPoint).second && !seen_.count(mount.mountPoint)) added.push_back(mount);
    seen_ = std::move(now);
    for (const Mounted& mount : added) mounted_(mount);
}

namespace Watchers {

RepeatTimer mainTimer() {
    return [](std::chrono::seconds every, std::function<void()> tick) -> Running {
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(every);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
        timer->start();
        return timer;
    };
}

FolderWatchMaker folderWatches() { return &FolderWatch::make; }

MountObserver mountTable(std::function<Volumes()> volumes) {
    return [volumes = std::move(volumes)](std::function<void(const Mounted&)> mounted) -> Running {
        return std::make_shared<MountWatch>(volumes, std::move(mounted));
    };
}

}  // namespace Watchers

void ArmingWatch::made(std::shared_ptr<FolderWatch> watch) {
    std::unique_lock lock(lock_);
    if (letGo_) {
        lock.unlock();
        watch.reset();
        return;
    }
    watch_ = std::move(watch);
}

std::shared_ptr<FolderWatch> ArmingWatch::take() {
    std::lock_guard lock(lock_);
    return std::move(watch_);
}

void ArmingWatch::letGo() {
    std::shared_ptr<FolderWatch> dropped;
    {
        std::lock_guard lock(lock_);
        letGo_ = true;
        dropped = std::move(watch_);
    }
}

std::shared_ptr<ArmingWatch> WatchArmings::renew() {
    letGo();
    latest_ = std::make_shared<ArmingWatch>();
    return latest_;
}

void WatchArmings::letGo() {
    if (latest_) latest_->letGo();
    latest_.reset();
}

StoppingWatch::~StoppingWatch() {
    if (stop) stop->stop();
}

void AppModel::watchIssues() {
    // The Smart Vima reminder rides on the same check: one that came due
    // while the program was not running is posted now, the next at the first
    // check after its time.
    notifier_.remindIfDue();
    if (issueTimer_) return;
    // One monitor for every tick: each reading measures against the last.
    monitor_ = std::make_shared<Monitor>(env_);
    QPointer<AppModel> self = this;
    issueTimer_ = repeat_(kIssueInterval, [self] {
        if (!self) return;
        self->notifier_.remindIfDue();
        (void)self->checkIssues();
    });
}

QCoro::Task<> AppModel::checkIssues() {
    // The monitor is not shared between threads, so a slow reading makes
    // the next tick wait for the one after.
    if (readingIssues_) co_return;
    readingIssues_ = true;
    QPointer<AppModel> self = this;
    QFuture<Reading> work = runGated(workGate_, [monitor = monitor_, env = env_] {
        Reading reading = monitor->read();
        Monitor::extras(reading, env);
        return reading;
    });
    const Reading reading = co_await work;
    if (!self) co_return;
    readingIssues_ = false;
    notifier_.issues(reading);
}

QCoro::Task<> AppModel::watchThreats() {
    watch_.reset();
    const std::shared_ptr<ArmingWatch> arming = threatArmings_.renew();
    const bool malware = settings_->flag(QStringLiteral("malwareMonitor"));
    if (!malware && !settings_->flag(QStringLiteral("backgroundDetect"))) co_return;
    const std::vector<std::string> startup = FolderWatch::startupFolders(env_);
    std::vector<std::string> paths = startup;
    // Without Full Disk Access the watch itself would make macOS ask.
    if (malware && fda_.granted) paths.push_back((home_ / "Downloads").string());

    auto armed = std::make_unique<StoppingWatch>();
    armed->stop = std::make_shared<StopFlag>();
    // The handler keeps copies of all it uses, so it touches no model state
    // from its own thread.
    FolderWatch::Handler handler =
        [startup, scanner = threatScanner_, stop = armed->stop, settings = settings_, notifier = notifier_,
         runners = env_.runnerFor, clock = clock_](const std::vector<std::string>& changed) {
            if (settings->flag(QStringLiteral("backgroundDetect"))) {
                for (const std::string& path : changed) {
                    if (!path.ends_with(".plist") || !below(path, startup)) continue;
                    const std::string file = fs::path(path).filename().string();
                    postOnMain(notifier, "bg-" + path, T("New background item", "새 백그라운드 항목"),
                               T(file + " was added and can start programs on its own. Open Performance to review it.",
                                 file + " 항목이 추가되어 스스로 프로그램을 시작할 수 있습니다. 성능에서 확인하세요."));
                }
            }
            if (!settings->flag(QStringLiteral("malwareMonitor")) || !scanner) return;
            const ThreatScan scan = scanner->scan(changed, {}, false, stop, timePoint(clock()), runners);
            const int found = static_cast<int>(scan.malware().size());
            if (!scan.ran() || found == 0) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [notifier, found]() mutable { notifier.threats(found); },
                Qt::QueuedConnection);
        };
    QPointer<AppModel> self = this;
    // Arming walks the folders, Downloads with all it holds.
    // The watch comes back through its arming, not as the future's result:
    // a future keeps its result alive after it is read, so a watch switched
    // off would go on watching until that copy went too.
    QFuture<void> making =
        runGated(workGate_, [arming, make = folderWatch_, paths, handler = std::move(handler)] {
            arming->made(make(paths, kStartupLatency, handler, FolderWatch::Reach::tree));
        });
    co_await making;
    if (!self) co_return;
    armed->watch = arming->take();
    if (!armed->watch) co_return;
    watch_ = std::move(armed);
}

QCoro::Task<> AppModel::watchTrash() {
    trashWatch_.reset();
    const std::shared_ptr<ArmingWatch> arming = trashArmings_.renew();
    if (!settings_->flag(QStringLiteral("uninstallHint"))) co_return;
    FolderWatch::Handler handler =
        [home = home_, library = env_.under("/Library"), notifier = notifier_](const std::vector<std::string>& changed) {
            for (const std::string& path : changed) {
                if (!thrownApp(path)) continue;
                LeftoverFinder finder(home);
                finder.systemLibrary = library;
                const std::vector<AppInfo> apps = finder.apps({fs::path(path).parent_path()});
                const auto app =
                    std::find_if(apps.begin(), apps.end(), [&](const AppInfo& each) { return each.path == path; });
                if (app == apps.end()) continue;
                // The first item is the bundle itself.
                const std::vector<CleanItem> items = finder.leftovers(*app);
                if (items.size() <= 1) continue;
                const std::int64_t bytes =
                    std::accumulate(items.begin() + 1, items.end(), std::int64_t{0},
                                    [](std::int64_t sum, const CleanItem& item) { return sum + item.bytes; });
                const std::string count = std::to_string(items.size() - 1);
                const std::string size = Notifier::bytes(bytes);
                // Both forms name the place and its section by their own
                // titles, which are in the language the text is shown in.
                const std::string place = title(Place::apps);
                const std::string section = title(AppSection::leftovers);
                postOnMain(notifier, "trash-" + app->bundleID,
                           T("Uninstall applications correctly", "앱을 올바르게 제거하세요"),
                           T(app->name + " left " + count + " files (" + size + ") behind. " + place + ", " + section +
                                 " removes them.",
                             app->name + " 앱이 파일 " + count + "개(" + size + ")를 남겼습니다. " +
                                 place + "의 " + section + "에서 지울 수 있습니다."));
            }
        };
    QPointer<AppModel> self = this;
    // Only what arrives in the Trash and leaves it matters: its top level,
    // however much the folders thrown away hold.
    QFuture<void> making = runGated(workGate_, [arming, make = folderWatch_, trash = (home_ / ".Trash").string(), handler = std::move(handler)] {
            arming->made(make({trash}, kTrashLatency, handler, FolderWatch::Reach::topLevel));
        });
    co_await making;
    if (!self) co_return;
    // An arming let go by a newer one takes nothing and leaves the newer
    // one's watch alone.
    if (std::shared_ptr<FolderWatch> watch = arming->take()) trashWatch_ = std::move(watch);
}

void AppModel::watchDrives() {
    if (mountObserver_) return;
    mountObserver_ = observeMounts_([this](const Mounted& mount) {
        if (!settings_->flag(QStringLiteral("driveConnected"))) return;
        // Only a drive known to be external is announced.
        if (!volumes_().external(mount.mountPoint)) return;
        (void)announceDrive(mount);
    });
}

QCoro::Task<> AppModel::announceDrive(Mounted mount) {
    QPointer<AppModel> self = this;
    // A network volume that hangs holds whoever asks for its free space.
    QFuture<std::optional<std::int64_t>> reading =
        runGated(workGate_, [point = mount.mountPoint]() -> std::optional<std::int64_t> {
            std::error_code error;
            const fs::space_info space = fs::space(point, error);
            if (error) return std::nullopt;
            return static_cast<std::int64_t>(space.available);
        });
    const std::optional<std::int64_t> available = co_await reading;
    if (!self || !available) co_return;
    const std::string name = fs::path(mount.mountPoint).filename().string();
    const std::string free = Notifier::bytes(*available);
    notifier_.post("mount-" + mount.mountPoint,
                   name.empty() ? T("Drive connected", "드라이브 연결됨") : T(name + " connected", name + " 연결됨"),
                   T(free + " free. Eject it from the Kelvra Vima menu to clean its junk first.",
                     free + " 남음. Kelvra Vima 메뉴에서 추출하면 먼저 정크를 청소합니다."));
}
