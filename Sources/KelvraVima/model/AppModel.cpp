#include "model/AppModel.h"

#include <algorithm>
#include <cstdlib>
#include <variant>

#include <QCoreApplication>
#include <QVariant>

#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "model/EngineFuture.h"
#include "model/Pref.h"
#include "model/Settings.h"
#include "protection/ThreatRuleUpdate.h"

namespace {

std::optional<RulePack> loadPack(const Environment& env) {
    auto loaded = RulePack::load({env.resources});
    if (auto* pack = std::get_if<RulePack>(&loaded)) return std::move(*pack);
    return std::nullopt;
}

// A list of texts only: anything else stored under the key reads as none.
// A lone text is a list of one as an earlier version stored it.
TextSet storedTextSet(const Settings& settings, const QString& key) {
    const QVariant stored = settings.value(key);
    TextSet texts;
    if (stored.typeId() == QMetaType::QString) {
        if (!stored.toString().isEmpty()) texts.insert(stored.toString().toStdString());
        return texts;
    }
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QVariantList) return texts;
    for (const QVariant& item : stored.toList()) {
        if (item.typeId() != QMetaType::QString) return {};
        texts.insert(item.toString().toStdString());
    }
    return texts;
}

}  // namespace

QPointer<AppModel> AppModel::shared_;

ModelWiring ModelWiring::standard(const QStringList& arguments) {
    ModelWiring wiring;
    wiring.env = Environment::standard();
    wiring.support = appDataDirectory();
    wiring.settings = Settings::standard();
    wiring.arguments = arguments;
    wiring.alerts = Alerts::defaultButton();
    wiring.analytics = &Analytics::shared();
    wiring.updateSources = Updates::Sources{};
    wiring.caskFeed = CaskFeed::url();
    // An address the program does not ask is not replaced by the fixed one.
    wiring.serviceBase = ServiceClient::chosenBase(std::getenv(ServiceClient::baseVariable)).value_or("");
    return wiring;
}

AppModel::AppModel(ModelWiring wiring, QObject* parent)
    : QObject(parent),
      workGate_(std::make_shared<WorkGate>()),
      env_(std::move(wiring.env)),
      settings_(std::move(wiring.settings)),
      alerts_(Alerts::watched(wiring.alerts ? std::move(wiring.alerts) : Alerts::defaultButton(),
                              [self = QPointer<AppModel>(this)](bool waiting) {
                                  if (self) self->setAsking(waiting);
                              })),
      analytics_(wiring.analytics ? wiring.analytics : &Analytics::shared()),
      pack_(loadPack(env_)),
      home_(env_.home),
      support_(std::move(wiring.support)),
      // The cleaning guard knows the system's application folder only; the
      // user's own is listed for inventories, not protected here.
      trash_(SafetyGuard(env_, {"/Applications"}), support_ / "last-cleanup.json",
             ActivityLog(support_ / "activity.json")),
      activityLog_(support_ / "activity.json"),
      ignoreList_(support_ / "ignored-checks.json"),
      notifier_(settings_, wiring.notifications ? wiring.notifications : NotificationCenter::desktop(),
                wiring.clock ? wiring.clock : Clock([] { return QDateTime::currentDateTime(); })),
      sounds_(settings_, wiring.sounds),
      dock_(wiring.dock ? wiring.dock : Dock::none()),
      opener_(wiring.opener ? wiring.opener : Opener::desktop()),
      ejector_(wiring.ejector ? wiring.ejector : DriveEjector::diskService()),
      volumes_(wiring.volumes ? wiring.volumes : std::function<Volumes()>(&Volumes::current)),
      placement_(wiring.placement ? wiring.placement : AppPlacement::running()) {
    remote_ = RemoteConfig::builtIn();
    readNews_ = storedTextSet(*settings_, QStringLiteral("readNews"));
    consent_ = Consent::load(*settings_).value_or(Consent{});
    // After the reads above, so that none of them can see a default.
    Pref::registerDefaults(*settings_);
    connect(settings_.get(), &Settings::changed, this, &AppModel::settingChanged);

    // A rule update ended halfway leaves the folder whole again first.
    ThreatRuleUpdate::recover(support_ / "rules");
    rulesKey_ = wiring.rulesKey.value_or(ThreatRuleUpdate::publicKey());
    threatScanner_ = loadThreatScanner();
    if (wiring.arguments.contains(QStringLiteral("--no-engine"))) threatScanner_.reset();
    wireCheckup(wiring);

    includeFolders_ = settings_->flag(QStringLiteral("includeFolders"));
    if (!settings_->flag(QStringLiteral("onboarded"))) onboarding_ = 1;
    clock_ = wiring.clock ? wiring.clock : Clock([] { return QDateTime::currentDateTime(); });
    wireSmart(wiring);
    wireApps(wiring);
    wireCleaning(wiring);
    adoptStartWiring(wiring);
    shared_ = this;
}

// Quitting: the work under way ends by itself once its flag is up; the
// application gives it a short while before the process ends.
AppModel::~AppModel() {
    quitStop_->stop();
    running_.stopAll();
    // Engine work under way reads what lives as long as the process (the
    // engine's tables and paths); a program that returns from `main` right
    // after the model goes would take those away beneath it. With every flag
    // up it ends soon; a window that cannot wait ends the process instead.
    workGate_->closeAndWait();
}

AppModel* AppModel::shared() { return shared_.data(); }

std::vector<std::filesystem::path> AppModel::appFolders() const { return {"/Applications", home_ / "Applications"}; }

const PathIgnoreList& AppModel::pathIgnores() {
    if (!pathIgnores_) pathIgnores_.emplace(support_ / "ignored-paths.json");
    return *pathIgnores_;
}

void AppModel::markRead(const std::string& id) {
    TextSet read = readNews_;
    read.insert(id);
    setReadNews(read);
    // Written even when nothing changed, so the store always holds the set.
    QStringList list;
    for (const std::string& each : readNews_) list.append(QString::fromStdString(each));
    settings_->set(QStringLiteral("readNews"), list);
}

void AppModel::ignorePath(const std::string& path, IgnoreCategory category) {
    pathIgnores().add(path, category);
    setIgnoredVersion(ignoredVersion_ + 1);
    Categories kept = categories_;
    for (CacheCategory& each : kept)
        std::erase_if(each.items, [&](const CleanItem& item) { return item.path == path; });
    setCategories(kept);
    TextSet stillTicked = ticked_;
    stillTicked.erase(path);
    setTicked(stillTicked);
}

void AppModel::refreshAccess() { setFda(DiskAccess::status(home_)); }

bool AppModel::anyScanRunning() const {
    return cloudBusy_ || checking_ || scanning_ || startupScanning_ || lensBusy_ || smart_.isScanning();
}

void AppModel::go(Place target) {
    if (target == place_) return;
    // Counted before asking, so that a visit the user then abandons counts too.
    analytics_->count("open." + std::string(name(target)));
    if (anyScanRunning()) {
        const Alert question{
            T("A scan is already in progress", "이미 검사가 진행 중입니다"),
            T("Leave this module and stop the running scan? Nothing has been changed.",
              "이 모듈을 떠나 진행 중인 검사를 멈출까요? 바뀐 것은 없습니다."),
            {T("Continue Scan", "검사 계속"), T("Abort Current Scan", "현재 검사 중단")},
        };
        if (alerts_->ask(question) != 1) return;
        stopAll();
    }
    place_ = target;
    emit placeChanged();
}

void AppModel::stopAll() {
    running_.stopAll();
    if (smart_.isScanning()) setSmart(SmartStage{});
}
