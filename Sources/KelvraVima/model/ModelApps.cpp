// The Applications place: inventory, leftovers, extras and updates.
#include <algorithm>
#include <optional>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "apps/AudioPlugins.h"
#include "apps/CaskFeed.h"
#include "apps/LeftoverFinder.h"
#include "apps/Orphans.h"
#include "cleanup/CacheScanner.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"

namespace fs = std::filesystem;

namespace {

std::vector<CleanItem> tickedOf(const std::vector<CleanItem>& items, const TextSet& ticked) {
    std::vector<CleanItem> kept;
    for (const CleanItem& item : items)
        if (ticked.contains(item.path)) kept.push_back(item);
    return kept;
}

}  // namespace

void AppModel::wireApps(const ModelWiring& wiring) {
    updateSources_ = wiring.updateSources;
    caskFeed_ = wiring.caskFeed;
}

QCoro::Task<> AppModel::loadApps() {
    QPointer<AppModel> self = this;
    setLoadingApps(true);
    const fs::path home = home_;
    const std::vector<fs::path> folders = appFolders();
    QFuture<Apps> listing =
        runGated(workGate_, [home, folders] { return LeftoverFinder(home).apps(folders); });
    const Apps listed = co_await listing;
    if (!self) co_return;
    setApps(listed);
    setAppsListed(true);
    setLoadingApps(false);

    std::set<std::string> installed;
    for (const AppInfo& app : listed) installed.insert(app.bundleID);
    // Without Full Disk Access, reading the guarded folders would make macOS
    // ask the user about each of them in the middle of the listing.
    std::set<std::string> leaveOut;
    if (!fda_.granted) leaveOut.insert(CacheScanner::consentFolders.begin(), CacheScanner::consentFolders.end());

    QFuture<CleanItems> orphanSearch = runGated(workGate_, [home, installed] {
        return Orphans::find(home, installed, [](const std::string& id) { return NSWorkspaceIDs::has(id); });
    });
    CleanItems orphans = co_await orphanSearch;
    if (!self) co_return;
    setOrphans(orphans);

    QFuture<CleanItems> installerSearch = runGated(workGate_, [env = env_, leaveOut] { return CacheScanner(env, leaveOut).installers().items; });
    CleanItems installers = co_await installerSearch;
    if (!self) co_return;
    setInstallerFiles(installers);

    QFuture<CleanItems> pluginSearch = runGated(workGate_, [home, system = env_.under("/Library")] { return AudioPlugins::list(home, system); });
    CleanItems plugins = co_await pluginSearch;
    if (!self) co_return;
    setAudioPlugins(plugins);

    // Both go on after the loading returns; each ends by itself.
    (void)checkUpdates();
    (void)sizeApps(listed);
}

QCoro::Task<> AppModel::sizeApps(Apps listed) {
    QPointer<AppModel> self = this;
    for (const AppInfo& app : listed) {
        // System applications are listed but never offered for removal, so
        // their size is of no use.
        if (app.isProtected) continue;
        QFuture<std::int64_t> measuring =
            runGated(workGate_, [path = app.path] { return Sizer::size(path).bytes; });
        const std::int64_t bytes = co_await measuring;
        if (!self) co_return;
        // The list may have been published again meanwhile: write by path.
        Apps current = apps_;
        auto found = std::find_if(current.begin(), current.end(), [&](const AppInfo& a) { return a.path == app.path; });
        if (found == current.end()) continue;
        found->bytes = bytes;
        setApps(current);
    }
}

QCoro::Task<> AppModel::select(AppInfo app) {
    QPointer<AppModel> self = this;
    setSelectedApp(app);
    // The files listed for the application chosen before are not this one's:
    // until its own arrive, nothing is shown, ticked or removed.
    setLeftovers({});
    setAppTicked({});
    QFuture<CleanItems> search =
        runGated(workGate_, [home = home_, system = env_.under("/Library"), app] {
            LeftoverFinder finder(home);
            finder.systemLibrary = system;
            return finder.leftovers(app);
        });
    const CleanItems found = co_await search;
    if (!self) co_return;
    // Another application was chosen meanwhile; its own listing publishes.
    if (!selectedApp_ || selectedApp_->path != app.path) co_return;
    setLeftovers(found);
    TextSet ticks;
    for (const CleanItem& item : found)
        if (item.selectedByDefault) ticks.insert(item.path);
    setAppTicked(ticks);
}

QCoro::Task<> AppModel::uninstall(std::string path) {
    QPointer<AppModel> self = this;
    // The place may stay when the user keeps a running scan; the application
    // is selected all the same.
    go(Place::apps);
    setAppSection(AppSection::uninstaller);
    if (apps_.empty()) {
        QCoro::Task<> loading = loadApps();
        co_await loading;
        if (!self) co_return;
    }
    auto byPath = [&path](const Apps& list) -> std::optional<AppInfo> {
        auto found = std::find_if(list.begin(), list.end(), [&](const AppInfo& a) { return a.path == path; });
        if (found == list.end()) return std::nullopt;
        return *found;
    };
    std::optional<AppInfo> app = byPath(apps_);
    if (!app) {
        // An application outside the application folders, in Downloads say.
        QFuture<Apps> listing = runGated(workGate_, [home = home_, folder = fs::path(path).parent_path()] { return LeftoverFinder(home).apps({folder}); });
        const Apps beside = co_await listing;
        if (!self) co_return;
        app = byPath(beside);
    }
    if (app) {
        QCoro::Task<> selecting = select(*app);
        co_await selecting;
        if (!self) co_return;
    }
    emit activationRequested();
}

QCoro::Task<> AppModel::checkUpdates() {
    if (checkingUpdates_) co_return;
    QPointer<AppModel> self = this;
    setCheckingUpdates(true);
    const Apps apps = apps_;
    QFuture<std::optional<CaskFeed>> fetching =
        runGated(workGate_, [address = caskFeed_] { return CaskFeed::fetch(address).get(); });
    const std::optional<CaskFeed> casks = co_await fetching;
    if (!self) co_return;
    // Without the feed the other sources are still asked.
    QFuture<AppUpdates> checking = runGated(workGate_, [apps, casks, sources = updateSources_] { return Updates::check(apps, casks, sources); });
    const AppUpdates found = co_await checking;
    if (!self) co_return;
    setUpdates(found);
    setCheckingUpdates(false);
}

std::vector<CleanItem> AppModel::extraItems() const {
    switch (appSection_) {
        case AppSection::leftovers:
            return orphans_;
        case AppSection::installers:
            return installerFiles_;
        case AppSection::audio:
            return audioPlugins_;
        default:
            return {};
    }
}

std::vector<CleanItem> AppModel::extraSelection() const { return tickedOf(extraItems(), extraTicked_); }

std::vector<CleanItem> AppModel::appSelection() const { return tickedOf(leftovers_, appTicked_); }
