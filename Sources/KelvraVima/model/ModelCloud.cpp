// Cloud Cleanup and the Durer Oded space map.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "platform/Packages.h"

namespace fs = std::filesystem;

namespace {

// Sorted by name, so that children of equal size keep one order from one
// listing to the next; the file system's own order is arbitrary here.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> paths;
    auto names = FileIO::names(folder);
    if (!names) return paths;
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) paths.push_back(folder / name);
    return paths;
}

LensItem measured(const fs::path& child) {
    const SizeResult size = Sizer::size(child);
    struct stat st {};
    // A link is shown as itself, never as the folder it leads to.
    const bool directory = ::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return LensItem{child, size.bytes, directory && !Packages::isPackage(child), size.unreadable};
}

}  // namespace

QCoro::Task<> AppModel::scanCloud() {
    if (cloudBusy_) co_return;
    QPointer<AppModel> self = this;
    setCloudBusy(true);
    setCloudNote(std::nullopt);
    setCloudTicked({});
    const RunningWork::Operation work = running_.start(RunningWork::Kind::scan);
    const std::shared_ptr<StopFlag>& stop = work.flag();
    QFuture<std::vector<CloudProvider>> scan = runGated(workGate_, [env = env_, stop] {
        CloudScanner scanner(env);
        scanner.stop = stop;
        return scanner.scan(300);
    });
    const std::vector<CloudProvider> providers = co_await scan;
    if (!self) co_return;
    setCloudBusy(false);
    // A stopped scan listed only part of the files: the last full list stays.
    if (!stop->stopped()) setCloud(providers);
}

std::vector<CloudFile> AppModel::cloudSelection() const {
    std::vector<CloudFile> selection;
    if (!cloud_) return selection;
    for (const CloudProvider& provider : *cloud_)
        for (const CloudFile& file : provider.files)
            if (cloudTicked_.contains(file.path)) selection.push_back(file);
    return selection;
}

void AppModel::unsyncCloud() {
    const std::vector<CloudFile> selection = cloudSelection();
    const auto failures = CloudScanner(env_).unsync(selection);
    std::set<std::string> failed;
    for (const auto& failure : failures) failed.insert(failure.first);
    std::set<std::string> freed;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    for (const CloudFile& file : selection) {
        if (failed.contains(file.path)) continue;
        freed.insert(file.path);
        ++count;
        bytes += file.bytes;
    }

    if (count > 0) recordActivity(ActivityEntry::Kind::cloud, count, bytes);
    if (!failures.empty()) {
        const std::string number = std::to_string(failures.size());
        const std::string& reason = failures.front().second;
        setCloudNote(Tn(static_cast<std::int64_t>(failures.size()), "1 file could not be unsynced: " + reason,
                        number + " files could not be unsynced: " + reason,
                        "파일 " + number + "개는 동기화를 해제하지 못했습니다: " + reason));
    } else {
        const std::string number = std::to_string(count);
        setCloudNote(Tn(count, "1 file is now in the cloud only. It downloads again when you open it.",
                        number + " files are now in the cloud only. They download again when you open them.",
                        "파일 " + number + "개를 클라우드에만 두었습니다. 열면 다시 내려받습니다."));
    }
    if (cloud_) {
        std::vector<CloudProvider> kept = *cloud_;
        for (CloudProvider& provider : kept)
            std::erase_if(provider.files, [&](const CloudFile& file) { return freed.contains(file.path); });
        setCloud(kept);
    }
    TextSet ticks = cloudTicked_;
    for (const std::string& path : freed) ticks.erase(path);
    setCloudTicked(ticks);
}

QCoro::Task<> AppModel::lens(fs::path folder) {
    QPointer<AppModel> self = this;
    // Entering another folder ends the listing under way; it then publishes
    // nothing more, so only the new folder's children appear.
    const RunningWork::Operation work = running_.takeOver(RunningWork::Kind::spaceMap);
    const std::shared_ptr<StopFlag>& stop = work.flag();
    setLensFolder(folder);
    setLensBusy(true);
    setLensItems({});
    setLensTicked({});
    auto current = [&] { return self && running_.newest({RunningWork::Kind::spaceMap}) == stop; };

    QFuture<std::vector<fs::path>> listing =
        runGated(workGate_, [folder] { return entriesOf(folder); });
    const std::vector<fs::path> paths = co_await listing;
    if (!current()) co_return;
    for (const fs::path& child : paths) {
        if (stop->stopped()) break;
        QFuture<LensItem> measuring = runGated(workGate_, [child] { return measured(child); });
        const LensItem item = co_await measuring;
        // A child measured while the stop came is still shown.
        if (!current()) co_return;
        LensItems items = lensItems_;
        items.push_back(item);
        std::stable_sort(items.begin(), items.end(),
                         [](const LensItem& a, const LensItem& b) { return a.bytes > b.bytes; });
        setLensItems(items);
    }
    setLensBusy(false);
}

std::vector<CleanItem> AppModel::lensSelection() const {
    std::vector<CleanItem> selection;
    for (const LensItem& item : lensItems_) {
        if (!lensTicked_.contains(item.id())) continue;
        CleanItem clean;
        clean.path = item.url.string();
        clean.label = item.url.filename().string();
        clean.bytes = item.bytes;
        clean.kind = LeftoverKind::other;
        clean.selectedByDefault = false;
        selection.push_back(std::move(clean));
    }
    return selection;
}

// The clean takes what it moved out of the map and its ticks, as out of
// every list on screen.
QCoro::Task<> AppModel::trashLens() { return requestTrash(lensSelection()); }
