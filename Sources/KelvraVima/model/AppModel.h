#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "apps/AppInfo.h"
#include "apps/UpdateChecker.h"
#include "apps/UpdateRecord.h"
#include "base/StopFlag.h"
#include "cleanup/CacheCategory.h"
#include "cleanup/CloudScanner.h"
#include "cleanup/FolderConsent.h"
#include "foundation/AdminTask.h"
#include "foundation/ActivityLog.h"
#include "foundation/CleanItem.h"
#include "foundation/Environment.h"
#include "foundation/IgnoreList.h"
#include "foundation/PathIgnoreList.h"
#include "foundation/RemoteConfig.h"
#include "foundation/ServiceClient.h"
#include "foundation/TrashManager.h"
#include "model/Alerts.h"
#include "model/CleanResult.h"
#include "model/Consent.h"
#include "model/Drives.h"
#include "model/Integrations.h"
#include "model/MoveToApplications.h"
#include "model/Notifier.h"
#include "model/Place.h"
#include "model/RunningApps.h"
#include "model/RunningWork.h"
#include "model/StartupFailure.h"
#include "model/Watchers.h"
#include "platform/HealthSource.h"
#include "protection/Evaluator.h"
#include "protection/FullDiskAccess.h"
#include "protection/HealthReport.h"
#include "protection/HomePage.h"
#include "protection/Permissions.h"
#include "protection/PrivacyScanner.h"
#include "protection/RulePack.h"
#include "protection/ThreatScanner.h"
#include "system/BackgroundItem.h"
#include "system/Maintenance.h"

class Analytics;
class QThreadPool;
class WorkGate;
class AppModel;
class Settings;
class FinderService;
class Monitor;
class ServiceSocket;

// What the last Smart Vima run removed.
struct SmartRun {
    std::int64_t junk = 0;
    int threats = 0;
    bool operator==(const SmartRun&) const = default;
};

// One row of the Durer Oded space map, identified by its path.
struct LensItem {
    std::filesystem::path url;
    std::int64_t bytes = 0;
    bool folder = false;
    bool unreadable = false;
    std::string id() const { return url.string(); }
    bool operator==(const LensItem&) const = default;
};

// What the model is built from: this machine's wiring, or a test's fixture
// home, temporary folders and scripted answers.
struct ModelWiring {
    Environment env;
    // The application data folder, parent of every store file.
    std::filesystem::path support;
    std::shared_ptr<Settings> settings;
    // The process arguments; "--no-engine" switches the threat scanner off.
    QStringList arguments;
    std::shared_ptr<Alerts> alerts;
    Analytics* analytics = nullptr;
    // Notifications and the time of day; absent ones take this machine's.
    std::shared_ptr<NotificationCenter> notifications;
    // The application's sound bank, made at its start; absent, no sound plays.
    std::shared_ptr<SoundPlayer> sounds;
    Clock clock;
    std::shared_ptr<Dock> dock;
    std::shared_ptr<Opener> opener;
    std::shared_ptr<DriveEjector> ejector;
    std::function<Volumes()> volumes;
    std::shared_ptr<AppPlacement> placement;
    // The protection checkup and the health factors: who runs the checkup on
    // which macOS, and the free space of a volume; absent ones are this
    // machine's.
    std::optional<Evaluator::Host> host;
    std::function<HealthSource::Capacity(const std::filesystem::path&)> capacity;

    // Smart Vima. What a card runs (absent: the card's own scan); the
    // monotonic time and the wait that keeps a stage on screen (absent:
    // this machine's); whether the application is the active one, which
    // only the windows know (absent: never, as for a run without windows).
    std::function<QCoro::Task<>(AppModel*, Place)> smartCard;
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    std::function<QCoro::Task<>(std::chrono::nanoseconds)> pause;
    std::function<bool()> appActive;

    // Applications: where the update check asks (the store's look-up service
    // and each request's time-out) and the address of the cask feed. A bare
    // wiring asks nothing (an empty address is never requested); standard()
    // names the real ones, and tests a loopback server.
    Updates::Sources updateSources{.storeLookup = {}};
    std::string caskFeed;
    // Cleaning: the running applications asked to quit before a clean, the
    // consent probe of one protected folder (listing it waits up to 45
    // seconds for the user's answer, or until the scan's flag is raised) and
    // the wait after asking applications to quit; absent ones take this
    // machine's.
    std::shared_ptr<RunningApps> runningApps;
    std::function<FolderConsent(const std::filesystem::path& folder, const std::shared_ptr<StopFlag>& stop)>
        folderConsent;
    std::function<void(double seconds)> quitWait;
    // Start-up, watchers and usage statistics; absent ones take this
    // machine's. The maker's web service (absent: the address fixed in the
    // build; empty: none is asked) and the key its threat-rule updates are
    // signed with:
    std::optional<std::string> serviceBase;
    std::optional<std::string> rulesKey;
    // Where a second start of the program finds the Finder service.
    QString serviceSocket;
    RepeatTimer repeat;
    FolderWatchMaker folderWatch;
    MountObserver mountObserver;

    static ModelWiring standard(const QStringList& arguments);
};

using TextSet = std::set<std::string>;
using TextList = std::vector<std::string>;
using MaintenanceSet = std::set<MaintenanceTask>;
using MaintenanceFailures = std::map<MaintenanceTask, std::string>;
using OptionalText = std::optional<std::string>;
using OptionalStep = std::optional<int>;
using OptionalRun = std::optional<SmartRun>;
using OptionalReport = std::optional<HealthReport>;
using OptionalBackground = std::optional<BackgroundScan>;
using OptionalPermissions = std::optional<PermissionScan>;
using OptionalApp = std::optional<AppInfo>;
using OptionalFolder = std::optional<std::filesystem::path>;
using OptionalCloud = std::optional<std::vector<CloudProvider>>;
using Categories = std::vector<CacheCategory>;
using Activity = std::vector<ActivityEntry>;
using PrivacyItems = std::vector<PrivacyItem>;
using HomepageFindings = std::vector<HomepageFinding>;
using Apps = std::vector<AppInfo>;
using CleanItems = std::vector<CleanItem>;
using AppUpdates = std::vector<AppUpdate>;
using LensItems = std::vector<LensItem>;
using OptionalResult = std::optional<CleanResult>;
using OptionalProgress = std::optional<CleanProgress>;

// A published value: read by the windows, told of each change, written only
// on the main thread (by the model's operations or a window's binding).
#define KV_PUBLISHED(Type, name, setter)                                    \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)       \
public:                                                                     \
    const Type& name() const { return name##_; }                            \
    /* Out of line: inlined with a temporary empty optional, one compiler  \
       warns of reading the value the empty optional never holds. */       \
    [[gnu::noinline]] void setter(const Type& value) {                      \
        if (name##_ == value) return;                                       \
        name##_ = value;                                                    \
        emit name##Changed();                                               \
    }                                                                       \
    Q_SIGNAL void name##Changed();                                          \
                                                                            \
private:                                                                    \
    Type name##_

// The one model of the application, living on the main thread. Building it
// reads the remembered choices, registers the setting defaults and binds the
// engine's stores to their files; it runs nothing, asks nothing and writes
// no file.
//
// One section per area, in the order of the areas' files: the values it
// publishes, what it offers and what it keeps to itself. The engine's stores,
// the wiring's services and the watchers that use them come last.
class AppModel : public QObject {
    Q_OBJECT

public:
    explicit AppModel(ModelWiring wiring, QObject* parent = nullptr);
    ~AppModel() override;

    // The live model, for the Finder service and the App Shortcut; empty
    // before the model is built and after it is gone.
    static AppModel* shared();

    // Navigation and what every place shares (AppModel.cpp).
    // Changed only through go(), which guards a running scan.
    Q_PROPERTY(Place place READ place NOTIFY placeChanged)
    KV_PUBLISHED(DiskAccess::Status, fda, setFda);
    KV_PUBLISHED(TextSet, readNews, setReadNews);
    KV_PUBLISHED(int, settingsTab, setSettingsTab){0};
    KV_PUBLISHED(OptionalText, scrollTo, setScrollTo);
    KV_PUBLISHED(OptionalText, stopNote, setStopNote);
    KV_PUBLISHED(int, ignoredVersion, setIgnoredVersion){0};
    // A question of the model waits for its answer: what it asks about has
    // not begun.
    KV_PUBLISHED(bool, asking, setAsking){false};

public:
    Place place() const { return place_; }
    Q_SIGNAL void placeChanged();

    // Shows `target`: counts the visit, and while a scan runs asks first
    // whether to abort it or stay.
    void go(Place target);
    bool anyScanRunning() const;
    // Raises the flag of every operation under way; each then ends by
    // itself.
    void stopAll();
    // The application is quitting: every flag goes up, the clean under way
    // too, which stops before its next item with its record written.
    void quitting();
    // Any thread, for an end that does not come through the main thread's
    // loop: the clean under way stops before its next item, as on quitting,
    // and nothing else changes.
    void stopCleanForEnd();
    // Once the clean under way has ended, or was left behind: settles its
    // record, telling the history of a clean cut short; nothing when the
    // record is still held.
    void settleAfterQuit();

    // Marks an announcement read and stores every read one.
    void markRead(const std::string& id);
    // Files the path under `category` and takes it out of the cleanup lists
    // on screen; the categories themselves stay, even when emptied.
    void ignorePath(const std::string& path, IgnoreCategory category);
    // Probes Full Disk Access for the home folder again.
    void refreshAccess();

    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& support() const { return support_; }
    const ServiceClient& client() const { return client_; }
    const TrashManager& trash() const { return trash_; }
    const ActivityLog& activityLog() const { return activityLog_; }
    const IgnoreList& ignoreList() const { return ignoreList_; }
    // Made on first use and kept from then on.
    const PathIgnoreList& pathIgnores();
    const std::optional<RulePack>& pack() const { return pack_; }
    const std::optional<ThreatScanner>& threatScanner() const { return threatScanner_; }
    // The flags of the checkup and of the newest scan under way.
    std::shared_ptr<StopFlag> checkStop() const { return running_.newest({RunningWork::Kind::checkup}); }
    std::shared_ptr<StopFlag> scanStop() const {
        return running_.newest({RunningWork::Kind::scan, RunningWork::Kind::spaceMap});
    }
    // No self-updater exists where the platform has none.
    bool hasUpdater() const { return false; }
    Settings& settings() const { return *settings_; }
    // A setting was written or removed, by the settings window or anyone
    // else: what reads it at each use may show it at once.
    Q_SIGNAL void settingChanged(const QString& key);
    Notifier& notifier() { return notifier_; }
    Sounds& sounds() { return sounds_; }

    // Offers to move the application into the Applications folder.
    void offerMove();
    // Shows or hides the Dock icon by "keepInDock" and the visible windows.
    void applyDock();
    // Whether this system has a Dock for that to act on.
    bool hasDock() const;
    // Ejects an external volume off the main thread, first tidying it while
    // "ejectClean" is on; a failure is told by the "eject" notification.
    QCoro::Task<> eject(std::string volume);
    // The eject itself, safe on any thread; true when the volume is gone.
    static bool ejectWork(const std::string& volume, bool clean, DriveEjector& ejector, const Volumes& volumes);
    // False when the address is not handed over: no address, or nothing on
    // this system opens it (canOpen).
    bool open(const std::string& address);
    bool canOpen(const std::string& address) const;
    // For the windows' buttons that open an address: whether it can be
    // opened here, and the button's title, or where nothing opens it, the
    // sentence that says so.
    Q_INVOKABLE bool opens(const QString& address) const { return canOpen(address.toStdString()); }
    Q_INVOKABLE QString openTitle(const QString& address, const QString& title) const;
    // Show in Finder: the item at `path` selected in the session's file
    // manager, or else the folder that holds it opened by the desktop's
    // handler for folders; false when this desktop has neither.
    QCoro::Task<bool> reveal(std::string path);
    void restartHowTo();
    void smartDriveHowTo();

    // The folders listed for the inventory and searched for leftovers.
    std::vector<std::filesystem::path> appFolders() const;

    // The window: the time of day that what it shows depends on (the
    // seasonal theme), from the wiring's clock.
    QDateTime now() const { return clock_(); }

    // Applications (ModelApps.cpp).
    KV_PUBLISHED(Apps, apps, setApps);
    KV_PUBLISHED(bool, loadingApps, setLoadingApps){false};
    // Whether a listing has ended, so that an empty list is known to be empty.
    KV_PUBLISHED(bool, appsListed, setAppsListed){false};
    KV_PUBLISHED(OptionalApp, selectedApp, setSelectedApp);
    KV_PUBLISHED(CleanItems, leftovers, setLeftovers);
    KV_PUBLISHED(TextSet, appTicked, setAppTicked);
    KV_PUBLISHED(AppSection, appSection, setAppSection){AppSection::uninstaller};
    KV_PUBLISHED(AppUpdates, updates, setUpdates);
    KV_PUBLISHED(bool, checkingUpdates, setCheckingUpdates){false};
    KV_PUBLISHED(CleanItems, orphans, setOrphans);
    KV_PUBLISHED(CleanItems, installerFiles, setInstallerFiles);
    KV_PUBLISHED(CleanItems, audioPlugins, setAudioPlugins);
    KV_PUBLISHED(TextSet, extraTicked, setExtraTicked);

public:
    QCoro::Task<> loadApps();
    QCoro::Task<> select(AppInfo app);
    QCoro::Task<> uninstall(std::string path);
    QCoro::Task<> checkUpdates();
    std::vector<CleanItem> extraItems() const;
    std::vector<CleanItem> extraSelection() const;
    std::vector<CleanItem> appSelection() const;
    // Measures each unprotected application of `listed` in turn, off the main
    // thread, and writes its size into the current list by path.
    QCoro::Task<> sizeApps(Apps listed);
    // The windows bring the application to the front.
    Q_SIGNAL void activationRequested();

private:
    void wireApps(const ModelWiring& wiring);
    Updates::Sources updateSources_;
    std::string caskFeed_;

    // The Protection checkup and the startup items (ModelCheckup.cpp).
    KV_PUBLISHED(OptionalReport, report, setReport);
    KV_PUBLISHED(OptionalBackground, background, setBackground);
    KV_PUBLISHED(bool, checking, setChecking){false};
    KV_PUBLISHED(int, checked, setChecked){0};
    KV_PUBLISHED(std::string, checkStage, setCheckStage);
    // The step of a running checkup: 0 the rules, 1 to 3 the stages after
    // them, 4 what is gathered once the threats are compared.
    KV_PUBLISHED(int, checkStep, setCheckStep){0};
    KV_PUBLISHED(bool, checkupFailed, setCheckupFailed){false};
    KV_PUBLISHED(TextSet, openFindings, setOpenFindings);
    KV_PUBLISHED(OptionalPermissions, permissions, setPermissions);
    KV_PUBLISHED(TextSet, ignoredChecks, setIgnoredChecks);
    KV_PUBLISHED(PrivacyItems, privacy, setPrivacy);
    KV_PUBLISHED(TextList, wifi, setWifi);
    KV_PUBLISHED(HomepageFindings, homepages, setHomepages);
    KV_PUBLISHED(bool, startupScanning, setStartupScanning){false};

public:
    QCoro::Task<> runCheckup();
    void reapplyIgnores();
    QCoro::Task<BackgroundScan> startupItems(std::shared_ptr<StopFlag> stop);
    QCoro::Task<> scanStartup();
    QCoro::Task<std::set<Factor>> factors();

private:
    // What they take from the wiring, and the end of a stopped checkup.
    void wireCheckup(const ModelWiring& wiring);
    void stoppedChecking();
    // Adds the finished checkup to the history: by its score, or, without
    // one, as the threat scan it ran.
    void recordCheckup(const HealthReport& report);
    std::chrono::system_clock::time_point checkupNow() const;
    Evaluator::Host checkupHost_;
    std::function<HealthSource::Capacity(const std::filesystem::path&)> checkupCapacity_;
    bool outsideLister_ = true;

    // The clean pipeline, undo and the Trash bins (ModelClean.cpp).
    KV_PUBLISHED(OptionalResult, result, setResult);
    // Set while a clean, an undo or an emptying of the Trash bins runs: one
    // at a time, their files moved off the main thread.
    KV_PUBLISHED(OptionalProgress, cleaning, setCleaning);
    KV_PUBLISHED(bool, canUndo, setCanUndo){false};

public:
    // Each asks its questions on the main thread, moves and deletes off it
    // and publishes its outcome when done; one asked while another runs does
    // nothing.
    QCoro::Task<> requestTrash(std::vector<CleanItem> items);
    QCoro::Task<> trashNow(std::vector<CleanItem> items);
    // False when the user cancelled.
    bool askAboutRunningApps(const std::vector<CleanItem>& items, const std::set<std::string>& bundleIDs);
    QCoro::Task<> undo();
    QCoro::Task<> emptyTrashBins();
    // Takes the outcome card away (its Dismiss, and a scan that starts).
    void dismissResult() {
        if (!result_) return;
        result_.reset();
        emit resultChanged();
    }
    // The history entry of the clean whose outcome `result` shows; none for
    // an undo's outcome or when nothing was recorded.
    std::optional<std::string> resultEntry() const { return result_ ? resultEntry_ : std::nullopt; }
    // Every move into or out of the Trash, and so every write of the undo
    // record, runs on this one thread, in the order asked.
    static QThreadPool& trashThread();
    // The administrator closure handed to every engine operation taking
    // one; what its prompt answers sets promptUnshown.
    AdminRunner admin();
    // Whether an administrator can be asked for here at all: the closure
    // admin() gives can prompt.
    bool canAskAdministrator() const;
    // Whether `task` can run on this system: it needs no administrator, or
    // one can be asked for.
    bool canRunHere(MaintenanceTask task) const;
    // The ticked tasks that can run here: what the pane shows ticked, what
    // Run runs and the maintenance tile counts. The ticks themselves stay,
    // so that they hold again where an administrator can be asked for.
    MaintenanceSet maintRunnable() const;

    // An item a clean took out of a list on screen: the list (a category's id,
    // or one of the Applications place's) and its place there.
    struct KeptItem {
        std::string list;
        std::size_t position = 0;
        CleanItem item;
    };

private:
    void wireCleaning(const ModelWiring& wiring);
    // The items of the lists on screen that a clean is about to take out, kept
    // until the next clean; and, after an Undo, those of them that are back
    // on disk listed again where they were (ModelUndoLists.cpp).
    void keepCleaned(const std::set<std::string>& cleaned);
    void showRestored(const std::set<std::string>& restored);
    std::vector<KeptItem> cleanedItems_;
    // Takes the cleaned paths out of every list and tick set on screen; the
    // path of a cleaned selected application, whose Dock tile is to go.
    std::optional<std::string> dropCleaned(const std::set<std::string>& cleaned);
    // Marks the Trash work begun, or returns false while other such work runs.
    bool beginTrashWork(CleanProgress whole);
    // The quit question: none when cancelled, else the seconds to give the
    // applications asked to quit.
    std::optional<double> runningAppsAnswer(const std::vector<CleanItem>& items,
                                            const std::set<std::string>& bundleIDs);
    // Settles the Trash manager's record of the clean or undo that ended, on
    // the Trash thread, once its history entry is written.
    void settleTrashRecord();
    // What the user is told once of an earlier record of cleanups that could
    // never be read, kept aside at `aside`.
    static std::string keptAsideNote(const std::filesystem::path& aside);
    // Measures the Trash again and shows it in the Trash Bins category, when
    // the categories list one: a clean or a removal of the Protection and
    // Performance pages moves things into it, an undo takes them out, and the
    // category would otherwise keep the size of its scan.
    QCoro::Task<> measureTrash();
    // Only the last of the measures under way shows what it found.
    int trashMeasures_ = 0;
    std::optional<std::string> resultEntry_;
    // Raised only on the way out: a clean stops before its next item.
    std::shared_ptr<StopFlag> quitStop_ = std::make_shared<StopFlag>();
    std::shared_ptr<RunningApps> runningApps_;
    std::function<void(double)> quitWait_;

    // The cleanup and My Clutter scan (ModelCleanupScan.cpp).
    KV_PUBLISHED(Categories, categories, setCategories);
    KV_PUBLISHED(bool, scanning, setScanning){false};
    KV_PUBLISHED(TextSet, ticked, setTicked);
    KV_PUBLISHED(bool, reviewing, setReviewing){false};
    KV_PUBLISHED(bool, includeFolders, setIncludeFolders){false};
    KV_PUBLISHED(OptionalText, scanNote, setScanNote);
    KV_PUBLISHED(TextList, foldersDenied, setFoldersDenied);
    KV_PUBLISHED(TextList, foldersUnanswered, setFoldersUnanswered);

public:
    // Without a clutter flag the scan lists clutter while My Clutter is
    // shown.
    QCoro::Task<> scanCleanup(std::optional<bool> clutter = std::nullopt);
    // The ticked items of the Cleanup and My Clutter places.
    std::vector<CleanItem> cleanupSelection() const;
    void includeUserFolders();
    static std::string folderName(const std::string& name);
    static std::string folderNames(const std::vector<std::string>& names);
    // The categories of the My Clutter place; every other one is Cleanup's.
    static const TextSet& clutterIDs();

private:
    // The engine's half of the cleanup scan, safe on any thread.
    static Categories scanWork(const Environment& env, const std::set<std::string>& leaveOut,
                               const std::shared_ptr<StopFlag>& stop, bool clutter);
    // Stops the cleanup scan under way and waits for its end.
    QCoro::Task<> endCleanupScan();
    std::weak_ptr<StopFlag> cleanupStop_;
    std::function<FolderConsent(const std::filesystem::path&, const std::shared_ptr<StopFlag>&)> folderConsent_;

    // Cloud Cleanup and Durer Oded (ModelCloud.cpp).
    KV_PUBLISHED(OptionalCloud, cloud, setCloud);
    KV_PUBLISHED(bool, cloudBusy, setCloudBusy){false};
    KV_PUBLISHED(TextSet, cloudTicked, setCloudTicked);
    KV_PUBLISHED(OptionalText, cloudNote, setCloudNote);
    KV_PUBLISHED(OptionalFolder, lensFolder, setLensFolder);
    KV_PUBLISHED(LensItems, lensItems, setLensItems);
    KV_PUBLISHED(bool, lensBusy, setLensBusy){false};
    KV_PUBLISHED(TextSet, lensTicked, setLensTicked);

public:
    QCoro::Task<> scanCloud();
    std::vector<CloudFile> cloudSelection() const;
    void unsyncCloud();
    QCoro::Task<> lens(std::filesystem::path folder);
    std::vector<CleanItem> lensSelection() const;
    QCoro::Task<> trashLens();

    // Consent, end of onboarding and usage statistics (ModelConsent.cpp).
    KV_PUBLISHED(OptionalStep, onboarding, setOnboarding);
    KV_PUBLISHED(Consent, consent, setConsent);

public:
    void applyConsent(const Consent& record);
    void finishOnboarding();
    // Sends the usage counters when due and allowed; returns at its first
    // wait, and the start-up does not await the rest.
    QCoro::Task<> flushStatistics();

    // Protection and Performance actions (ModelProtectionActions.cpp).
    KV_PUBLISHED(OptionalText, threatNote, setThreatNote);
    KV_PUBLISHED(TextSet, privacyTicked, setPrivacyTicked);
    KV_PUBLISHED(MaintenanceSet, maintTicked, setMaintTicked){MaintenanceTask::freeRAM, MaintenanceTask::dns,
                                                               MaintenanceTask::periodic};
    KV_PUBLISHED(bool, maintBusy, setMaintBusy){false};
    KV_PUBLISHED(OptionalText, perfOpen, setPerfOpen);
    KV_PUBLISHED(MaintenanceFailures, maintFailed, setMaintFailed);
    KV_PUBLISHED(MaintenanceSet, maintRan, setMaintRan);
    // Whether the administrator prompt could not be shown when it was last
    // asked for (nothing on the system answers the prompt program).
    KV_PUBLISHED(bool, promptUnshown, setPromptUnshown){false};
    KV_PUBLISHED(StartupFailures, startupFailed, setStartupFailed);

public:
    QCoro::Task<> trashThreat(ThreatMatch threat);
    // Each file of `threats` once, in turn: several rules can match one file.
    QCoro::Task<> trashThreats(std::vector<ThreatMatch> threats);
    QCoro::Task<> trashStartupItem(BackgroundItem item);
    void fixHomepage(const HomepageFinding& finding);
    QCoro::Task<> removePrivacy();
    QCoro::Task<> forgetWifi(std::string network);
    QCoro::Task<> revoke(AppPermission permission);
    QCoro::Task<> runMaintenance();
    QCoro::Task<> switchStartup(BackgroundItem item, bool on);
    QCoro::Task<> removeStartup(BackgroundItem item);

private:
    // The administrator closure itself, its answers not looked at.
    AdminRunner prompt() const;
    // Adds one entry dated now to the activity history and publishes it;
    // `trashed` is how many of a cleanup's items went to the Trash.
    void recordActivity(ActivityEntry::Kind kind, std::int64_t count, std::int64_t bytes,
                        std::optional<std::int64_t> trashed = std::nullopt);
    // The same for an entry made elsewhere (its id kept), dated now.
    void recordEntry(ActivityEntry entry);

    // Smart Vima (ModelSmart.cpp).
    KV_PUBLISHED(SmartStage, smart, setSmart);
    KV_PUBLISHED(OptionalRun, smartRan, setSmartRan);

public:
    QCoro::Task<> runSmartVima();
    std::vector<CleanItem> smartJunk() const;
    std::vector<ThreatMatch> smartThreats() const;
    QCoro::Task<> runSmartTasks();
    QCoro::Task<> finishSmart(std::vector<ThreatMatch> threats);
    // The health factors of the report gathered again, for a recommendations
    // card that appears.
    QCoro::Task<> refreshFactors();

private:
    void wireSmart(const ModelWiring& wiring);
    QCoro::Task<> runSmartCard(Place card);
    std::function<QCoro::Task<>(AppModel*, Place)> smartCard_;
    std::function<std::chrono::steady_clock::time_point()> steadyNow_;
    std::function<QCoro::Task<>(std::chrono::nanoseconds)> pause_;
    std::function<bool()> appActive_;
    // Numbers the runs, so that a run left behind by a stop never writes
    // over the one started after it.
    int smartRun_ = 0;

    // Start-up (ModelStartup.cpp): the remote configuration and the history
    // it reads.
    KV_PUBLISHED(RemoteConfig, remote, setRemote);
    KV_PUBLISHED(Activity, activity, setActivity);

public:
    // Run each time the main window appears; safe to run again and to
    // overlap with itself.
    QCoro::Task<> start();
    // The start-up has settled what a clean or undo cut short left, and the
    // history and Undo show it.
    Q_SIGNAL void trashSettled();

    // My Activity (ModelUndoEntry.cpp): which history entry belongs to the
    // last cleanup batch, the only cleanup Undo can take back.
    std::optional<std::string> undoEntry() const;

    // What the Trash record says of its last batch, with the stamps of the
    // files it was read from. The windows ask for the undo entry at every
    // redraw, and a record of thousands of items takes long to read: the
    // model's own Trash work reads it on the Trash thread as it ends, and it
    // is read again here only when its files changed otherwise.
    struct RecordSight {
        std::vector<std::int64_t> stamps;
        bool batch = false;
        // The batch's fingerprint, for the pairing of a batch that does not
        // name its entry itself.
        std::string print;
        std::optional<std::string> entry;
    };
    // Reads the record; any thread.
    static RecordSight readSight(const TrashManager& trash);

private:
    void noteUndoEntry(const std::string& entry);
    const RecordSight& sight() const;
    void seeSight(RecordSight sight);
    mutable std::optional<RecordSight> sight_;
    // Settles on the Trash thread what a clean or undo cut short left, then
    // shows its history entry and Undo.
    QCoro::Task<> settleCutWork();

public:
    // Watchers (ModelWatchers.cpp). The issue check, which also posts the
    // Smart Vima reminder when due, and the mount observer are armed once;
    // the two folder watches are rebuilt at each call, armed off the main
    // thread and in place when the call ends; a later call supersedes one
    // still arming.
    void watchIssues();
    QCoro::Task<> watchThreats();
    QCoro::Task<> watchTrash();
    void watchDrives();

private:
    // Tells of one newly mounted external drive, its free space read off
    // the main thread.
    QCoro::Task<> announceDrive(Mounted mount);
    QCoro::Task<> checkIssues();

    // The engine's stores and the wiring's services.
    Place place_ = Place::overview;
    // The model's engine work under way, waited for when the model goes.
    std::shared_ptr<WorkGate> workGate_;
    Environment env_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<Alerts> alerts_;
    Analytics* analytics_;
    std::optional<RulePack> pack_;
    std::filesystem::path home_;
    std::filesystem::path support_;
    ServiceClient client_;
    TrashManager trash_;
    ActivityLog activityLog_;
    IgnoreList ignoreList_;
    std::optional<PathIgnoreList> pathIgnores_;
    std::optional<ThreatScanner> threatScanner_;
    RunningWork running_;
    Notifier notifier_;
    Sounds sounds_;
    std::shared_ptr<Dock> dock_;
    std::shared_ptr<Opener> opener_;
    std::shared_ptr<DriveEjector> ejector_;
    std::function<Volumes()> volumes_;
    std::shared_ptr<AppPlacement> placement_;
    // The time of day for dated records, from the wiring's clock.
    Clock clock_;

    static QPointer<AppModel> shared_;

    // Start-up, watchers and statistics. Declared last, so that the watchers
    // stop before the members they use go.
    void adoptStartWiring(const ModelWiring& wiring);
    // The threat scanner of the rules folder's update where the maker's
    // signature still holds for it, else of the shipped rules.
    std::optional<ThreatScanner> loadThreatScanner() const;
    bool noEngine_ = false;
    // The key the threat-rule updates are signed with.
    std::string rulesKey_;
    QString serviceSocketPath_;
    RepeatTimer repeat_;
    FolderWatchMaker folderWatch_;
    MountObserver observeMounts_;
    std::shared_ptr<FinderService> services_;
    std::shared_ptr<ServiceSocket> serviceSocket_;
    std::shared_ptr<Monitor> monitor_;
    bool readingIssues_ = false;
    bool uploadingStats_ = false;
    Running issueTimer_;
    Running mountObserver_;
    std::shared_ptr<FolderWatch> trashWatch_;
    std::unique_ptr<StoppingWatch> watch_;
    // The latest arming of each folder watch: only its watch is kept.
    WatchArmings trashArmings_;
    WatchArmings threatArmings_;
};

#undef KV_PUBLISHED
