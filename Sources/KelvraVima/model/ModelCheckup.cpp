// The Protection checkup and the startup items.
#include <algorithm>
#include <array>
#include <coroutine>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/HealthFactors.h"
#include "model/Settings.h"
#include "protection/Sofa.h"
#include "protection/ThreatTargets.h"
#include "system/BackgroundItems.h"
#include "system/KnockKnock.h"

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

constexpr double kKnockKnockTimeout = 240;
constexpr std::int64_t kUnpackLimit = 500'000'000;
constexpr const char* kWifiDevice = "en0";

struct Sentence {
    std::string_view english;
    std::string_view korean;
};

// The checkup's stages, in the order it goes through them.
constexpr std::array<Sentence, 4> kStages = {{
    {"Reading settings", "설정을 읽는 중"},
    {"Listing startup items", "시작 항목을 확인하는 중"},
    {"Listing other places that start programs (KnockKnock)",
     "그 밖에 프로그램을 시작하는 곳을 확인하는 중(KnockKnock)"},
    {"Comparing startup programs with known threats", "시작 프로그램을 알려진 위협과 비교하는 중"},
}};

std::string stage(std::size_t index) { return T(kStages[index].english, kStages[index].korean); }

TimePoint fromQt(const QDateTime& date) { return TimePoint(std::chrono::milliseconds(date.toMSecsSinceEpoch())); }

// Only the exact words choose a lighter mode: anything else scans deepest.
ScanMode storedMode(const QVariant& stored) {
    const QString text = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    if (text == QStringLiteral("quick")) return ScanMode::quick;
    if (text == QStringLiteral("balanced")) return ScanMode::balanced;
    return ScanMode::deep;
}

// A date as the settings keep it, or nothing when there is none.
std::optional<TimePoint> storedDate(const QVariant& stored) {
    QDateTime date;
    if (stored.typeId() == QMetaType::QDateTime)
        date = stored.toDateTime();
    else if (stored.typeId() == QMetaType::QString)
        date = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return fromQt(date);
}

// Resumes the coroutine from the main thread's queue, behind every event
// already posted to it: a result that was ready at once then still arrives
// after the progress reported on the way to it.
struct AfterPostedEvents {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The folders of the scan mode. The system's own folders are looked for
// under the environment's root, like every other system path; a place of
// the home is read where it lies, wherever its link leads.
std::vector<std::string> threatFolders(const ThreatTargets::Options& options, const Environment& env) {
    const std::string home = env.home.string();
    const auto mode = ::folders(options.mode, env.home);
    std::vector<std::string> out;
    for (std::string& folder : ThreatTargets::folders(options, env.home)) {
        const bool inHome = folder == home || startsWith(folder, home + "/");
        const bool system = !inHome && std::find(mode.begin(), mode.end(), fs::path(folder)) != mode.end();
        out.push_back(system ? env.under(folder).string() : std::move(folder));
    }
    return out;
}

struct ThreatWork {
    std::optional<ThreatScanner> scanner;
    ThreatTargets::Options options;
    std::vector<BackgroundItem> items;
    Environment env;
    std::shared_ptr<StopFlag> stop;
    TimePoint now;
};

// Everything the known-threat scan reads, scanned in one run of the matcher;
// a match inside an unpacked archive or image is told at the archive.
ThreatScan scanThreats(const ThreatWork& work) {
    if (!work.scanner) {
        ThreatScan none;
        none.state = ThreatScan::State::noEngine;
        none.date = work.now;
        none.downloads = ThreatTargets::readsDownloads(work.options, work.env.home);
        return none;
    }
    auto [targets, owners] = ThreatScanner::targets(work.items);
    for (const auto& [program, label] : ThreatTargets::processes(work.env)) {
        targets.push_back(program);
        owners[program] = label;
    }
    for (std::string& folder : threatFolders(work.options, work.env)) targets.push_back(std::move(folder));

    std::vector<std::string> unpackFrom;
    if (work.options.fullDisk)
        if (auto downloads = ThreatTargets::place(work.env.home / "Downloads")) unpackFrom.push_back(*downloads);
    ThreatTargets::Unpacked unpacked =
        ThreatTargets::unpack(unpackFrom, work.options.archives, work.options.dmg, kUnpackLimit, work.env.runnerFor);
    targets.insert(targets.end(), unpacked.paths.begin(), unpacked.paths.end());
    for (const auto& [folder, archive] : unpacked.owners) owners.insert_or_assign(folder, archive);

    ThreatScan scan =
        work.scanner->scan(targets, owners, ThreatTargets::readsDownloads(work.options, work.env.home), work.stop,
                           work.now, work.env.runnerFor);
    const auto blocked = ThreatScanner::blockedDevelopers(work.env.under(ThreatScanner::xprotectMeta.string()));
    for (ThreatMatch& match : ThreatScanner::teamMatches(work.items, blocked)) scan.matches.push_back(std::move(match));
    for (ThreatMatch& match : scan.matches) {
        for (const auto& [folder, archive] : unpacked.owners) {
            if (!startsWith(match.path, folder + "/")) continue;
            match.path = archive;
            match.item.reset();
            break;
        }
    }
    // A startup program inside a folder that is read too, or two files of
    // one archive, reach the matcher twice: one file, one rule, one match,
    // or the page would count the file twice.
    std::set<std::pair<std::string, std::string>> seen;
    std::erase_if(scan.matches, [&](const ThreatMatch& match) { return !seen.insert({match.rule, match.path}).second; });
    unpacked.close();
    return scan;
}

}  // namespace

void AppModel::wireCheckup(const ModelWiring& wiring) {
    checkupHost_ = wiring.host ? *wiring.host : Evaluator::Host::current();
    checkupCapacity_ = wiring.capacity ? wiring.capacity : &HealthSource::volumeCapacity;
    outsideLister_ = !wiring.arguments.contains(QStringLiteral("--no-knockknock"));
}

TimePoint AppModel::checkupNow() const { return fromQt(clock_()); }

QCoro::Task<> AppModel::runCheckup() {
    if (checking_) co_return;
    if (!pack_) {
        auto loaded = RulePack::load({env_.resources});
        if (auto* pack = std::get_if<RulePack>(&loaded)) pack_ = std::move(*pack);
    }
    if (!pack_) {
        setCheckupFailed(true);
        co_return;
    }
    // Our own flag: a scan started meanwhile keeps its own and never sees a
    // stop meant for this one.
    const RunningWork::Operation work = running_.start(RunningWork::Kind::checkup);
    const std::shared_ptr<StopFlag>& stop = work.flag();
    setCheckupFailed(false);
    setChecked(0);
    setCheckStep(0);
    setChecking(true);
    setStopNote(std::nullopt);
    setCheckStage(stage(0));
    QPointer<AppModel> self = this;

    QFuture<OSUpdateStatus> feed =
        runGated(workGate_, [installed = checkupHost_.macOSVersion.value_or(""), base = client_.base] {
            return Sofa::fetch(installed, base).get();
        });
    const OSUpdateStatus os = co_await feed;
    if (!self) co_return;

    const std::set<std::string> ignored = ignoreList_.active(checkupNow());
    setIgnoredChecks(ignored);

    std::optional<fs::path> lister;
    if (outsideLister_) lister = KnockKnock::bundled(env_.resources);
    // Runs beside the rule checks and the startup items; awaited after them.
    QFuture<std::pair<std::vector<BackgroundItem>, KnockKnock::State>> others = runGated(workGate_, [lister, stop, env = env_] { return KnockKnock::run(lister, kKnockKnockTimeout, stop, env); });

    // Each rule's number reaches the main thread in order, through the
    // application object, which outlives the model.
    Evaluator::Progress progress = [self](int number) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, number] {
                if (self) self->setChecked(number);
            },
            Qt::QueuedConnection);
    };
    auto runner =
        std::make_shared<Evaluator::ToolCheckingRunner>(env_.runner(Evaluator::kCheckTimeout, stop), env_.root);
    QFuture<std::optional<HealthReport>> evaluation = runGated(workGate_, [pack = *pack_, runner, os, now = checkupNow(), ignored, stop, progress, host = checkupHost_] {
            return Evaluator::run(pack, *runner, os, now, ignored, stop, progress, host);
        });
    std::optional<HealthReport> evaluated = co_await evaluation;
    // The last rules' numbers reach `checked` before the next stage shows.
    AfterPostedEvents caughtUp;
    co_await caughtUp;
    if (!self) co_return;
    if (!evaluated || stop->stopped()) {
        stoppedChecking();
        co_return;
    }
    HealthReport report = std::move(*evaluated);

    setCheckStage(stage(1));
    setCheckStep(1);
    QCoro::Task<BackgroundScan> listing = startupItems(stop);
    const BackgroundScan startup = co_await listing;
    if (!self) co_return;
    if (stop->stopped()) {
        stoppedChecking();
        co_return;
    }

    setCheckStage(stage(2));
    setCheckStep(2);
    auto [otherItems, otherPlaces] = co_await others;
    if (!self) co_return;
    if (stop->stopped()) {
        stoppedChecking();
        co_return;
    }

    std::vector<BackgroundItem> items = startup.items;
    items.insert(items.end(), otherItems.begin(), otherItems.end());
    setCheckStage(stage(3));
    setCheckStep(3);
    ThreatWork threatWork;
    const bool fullDisk = fda_.granted;
    threatWork.options = ThreatTargets::Options{storedMode(settings_->value(QStringLiteral("scanMode"))),
                                          settings_->flag(QStringLiteral("scanArchives")),
                                          settings_->flag(QStringLiteral("scanDMG")),
                                          settings_->flag(QStringLiteral("scanMail")),
                                          settings_->flag(QStringLiteral("scanUSB")),
                                          settings_->flag(QStringLiteral("skipICloud")),
                                          fullDisk};
    threatWork.scanner = threatScanner_;
    if (threatWork.scanner) threatWork.scanner->timeout = ThreatTargets::timeLimit(threatWork.options.mode);
    threatWork.items = items;
    threatWork.env = env_;
    threatWork.stop = stop;
    threatWork.now = checkupNow();
    QFuture<ThreatScan> threatScan =
        runGated(workGate_, [work = std::move(threatWork)] { return scanThreats(work); });
    ThreatScan threats = co_await threatScan;
    if (!self) co_return;
    if (stop->stopped()) {
        stoppedChecking();
        co_return;
    }

    // From here on the run ends whatever happens: a stop no longer undoes it.
    setCheckStep(4);
    QCoro::Task<std::set<Factor>> gathering = factors();
    report.factors = co_await gathering;
    if (!self) co_return;
    report.apply(ignored, std::move(threats));

    // A database may be far larger than a real one: read off the main thread.
    QFuture<PermissionScan> grants = runGated(workGate_, [home = home_, root = env_.root] {
        return Permissions::read(Permissions::userDatabase(home), Permissions::systemDatabase(root));
    });
    PermissionScan permissions = co_await grants;
    if (!self) co_return;
    setPermissions(permissions);

    QFuture<std::vector<PrivacyItem>> traces =
        runGated(workGate_, [home = home_] { return PrivacyScanner(home).scan(); });
    std::vector<PrivacyItem> privacy = co_await traces;
    if (!self) co_return;
    setPrivacy(privacy);

    QFuture<std::vector<HomepageFinding>> homepages =
        runGated(workGate_, [home = home_] { return Homepage::scan(home); });
    std::vector<HomepageFinding> hijacked = co_await homepages;
    if (!self) co_return;
    setHomepages(hijacked);

    QFuture<std::vector<std::string>> networks = runGated(workGate_, [runnerFor = env_.runnerFor] {
        return PrivacyScanner::wifiNetworks(kWifiDevice, runnerFor);
    });
    std::vector<std::string> wifi = co_await networks;
    if (!self) co_return;
    setWifi(wifi);

    setReport(report);
    setBackground(BackgroundScan{items, startup.unreadable, startup.managed, startup.switches, otherPlaces});
    setChecking(false);

    recordCheckup(report);
}

void AppModel::recordCheckup(const HealthReport& report) {
    if (report.score) return recordActivity(ActivityEntry::Kind::checkup, *report.score, 0);
    // Where no setting could be judged the threat scan still ran, and counts
    // among the scans of My Activity.
    if (!report.threats || !report.threats->ran()) return;
    ActivityEntry entry(std::chrono::system_clock::time_point{std::chrono::milliseconds(clock_().toMSecsSinceEpoch())},
                        ActivityEntry::Kind::checkup, 0, 0);
    entry.unscored = true;
    recordEntry(entry);
}

void AppModel::stoppedChecking() {
    setChecking(false);
    std::string english = "The checkup was stopped. Nothing was changed.";
    std::string korean = "점검을 멈췄습니다. 바뀐 것은 없습니다.";
    if (report_) {
        english += " The result below is from the last full checkup.";
        korean += " 아래 결과는 마지막으로 끝까지 한 점검입니다.";
    }
    setStopNote(T(english, korean));
}

void AppModel::reapplyIgnores() {
    setIgnoredChecks(ignoreList_.active(checkupNow()));
    if (!report_) return;
    HealthReport report = *report_;
    report.apply(ignoredChecks_, report.threats);
    setReport(report);
}

QCoro::Task<BackgroundScan> AppModel::startupItems(std::shared_ptr<StopFlag> stop) {
    QFuture<BackgroundScan> work =
        runGated(workGate_, [env = env_, stop] { return BackgroundItems(env).scan(true, stop); });
    BackgroundScan scan = co_await work;
    co_return scan;
}

QCoro::Task<> AppModel::scanStartup() {
    if (startupScanning_) co_return;
    const RunningWork::Operation work = running_.start(RunningWork::Kind::scan);
    const std::shared_ptr<StopFlag>& stop = work.flag();
    setStartupScanning(true);
    setStopNote(std::nullopt);
    QPointer<AppModel> self = this;

    QCoro::Task<BackgroundScan> listing = startupItems(stop);
    BackgroundScan scan = co_await listing;
    if (!self) co_return;
    // Another scan may have stored its own flag since; that one stays.
    setStartupScanning(false);
    if (stop->stopped()) {
        setStopNote(T("The scan was stopped. Nothing was changed.", "검사를 멈췄습니다. 바뀐 것은 없습니다."));
        co_return;
    }
    // What the outside lister found during the last checkup stays, since
    // this scan does not run it.
    if (background_) {
        for (const BackgroundItem& item : background_->items)
            if (item.scope == BackgroundItem::Scope::other) scan.items.push_back(item);
        scan.otherPlaces = background_->otherPlaces;
    }
    setBackground(scan);
}

QCoro::Task<std::set<Factor>> AppModel::factors() {
    QPointer<AppModel> self = this;
    QFuture<std::int64_t> sizing =
        runGated(workGate_, [trash = home_ / ".Trash"] { return Sizer::size(trash).bytes; });
    const std::int64_t trashBytes = co_await sizing;
    if (!self) co_return std::set<Factor>{};

    FactorFacts facts;
    facts.fullDiskAccess = fda_.granted;
    facts.trashBytes = trashBytes;
    facts.uptime = HealthSource::uptime(env_.health);
    facts.available = checkupCapacity_(home_).available;
    facts.apps = apps_;
    facts.updates = !updates_.empty();
    facts.lastSmartVima = storedDate(settings_->value(QStringLiteral("lastSmartVima")));
    co_return healthFactors(facts, checkupNow());
}
