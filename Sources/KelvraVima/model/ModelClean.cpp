// The clean pipeline, undo and the Trash bins. They run on the main thread
// while the window waits, as a clean is short and the user started it.
#include <unistd.h>

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QTimer>

#include "apps/DockTile.h"
#include "base/FileIO.h"
#include "cleanup/TrashBins.h"
#include "cleanup/VersionsAndRuntimes.h"
#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"

namespace fs = std::filesystem;

namespace {

// What a clean left in place. The guard's refusal stays a value until the
// result is shown, so that the administrator steps pick their items by it.
struct Skip {
    std::string path;
    std::string reason;
    std::optional<Refusal> refusal;
};

struct RefusalWords {
    Refusal refusal;
    std::string_view english;
    std::string_view korean;
};
constexpr RefusalWords refusalWords[] = {
    {Refusal::protectedItem, "protected", "보호된 항목"},
    {Refusal::topLevelFolder, "top-level folder", "최상위 폴더"},
    {Refusal::alreadyInTrash, "already in Trash", "이미 휴지통에 있음"},
    {Refusal::outsideHome, "outside your home folder", "홈 폴더 밖에 있음"},
    {Refusal::needsAdministrator, "needs administrator", "관리자 권한 필요"},
    {Refusal::needsAdministratorToTrash, "needs administrator to trash", "휴지통으로 옮기려면 관리자 권한 필요"},
};

std::string shown(const Skip& skip) {
    if (skip.refusal)
        for (const RefusalWords& words : refusalWords)
            if (words.refusal == *skip.refusal) return T(words.english, words.korean);
    return skip.reason;
}

std::string passwordNotGiven() { return T("the administrator password was not given", "관리자 암호를 입력하지 않았습니다"); }

// The paths of the skips refused for `refusal`, in order.
std::vector<std::string> refusedFor(const std::vector<Skip>& skips, Refusal refusal) {
    std::vector<std::string> paths;
    for (const Skip& skip : skips)
        if (skip.refusal == refusal) paths.push_back(skip.path);
    return paths;
}

// Gives every skip refused for `refusal` that is not in `done` the reason
// `reason`, and takes the ones in `done` out.
void settle(std::vector<Skip>& skips, Refusal refusal, const std::set<std::string>& done, const std::string& reason) {
    std::erase_if(skips, [&](const Skip& s) { return s.refusal == refusal && done.contains(s.path); });
    for (Skip& skip : skips) {
        if (skip.refusal != refusal) continue;
        skip.refusal.reset();
        skip.reason = reason;
    }
}

template <class Item>
std::vector<Item> without(const std::vector<Item>& items, const std::set<std::string>& cleaned) {
    std::vector<Item> kept;
    for (const Item& item : items)
        if (!cleaned.contains(item.path)) kept.push_back(item);
    return kept;
}

TextSet without(const TextSet& ticks, const std::set<std::string>& cleaned) {
    TextSet kept;
    for (const std::string& path : ticks)
        if (!cleaned.contains(path)) kept.insert(path);
    return kept;
}

}  // namespace

void AppModel::requestTrash(const std::vector<CleanItem>& items) { trashNow(items); }

void AppModel::trashNow(const std::vector<CleanItem>& items) {
    if (!askAboutRunningApps(items, {})) return;

    // A file listed in two categories is cleaned once: its second turn would
    // only find it gone and list it as skipped.
    std::vector<CleanItem> special, ordinary;
    std::set<std::string> seen;
    for (const CleanItem& item : items) {
        if (!seen.insert(item.path).second) continue;
        (SpecialItems::isSpecial(item.path) ? special : ordinary).push_back(item);
    }
    std::vector<SpecialItems::Failure> specialFailures;
    if (!special.empty()) specialFailures = SpecialItems::run(special, env_);

    TrashOutcome outcome = trash_.trash(ordinary);
    for (const CleanItem& item : special) {
        const bool failed = std::any_of(specialFailures.begin(), specialFailures.end(),
                                        [&](const SpecialItems::Failure& f) { return f.path == item.path; });
        if (!failed) outcome.removed.push_back({item.path, "", item.bytes});
    }
    std::vector<Skip> skips;
    for (const SkippedItem& skipped : outcome.skipped) skips.push_back({skipped.path, skipped.reason, skipped.refusal});
    for (const SpecialItems::Failure& failure : specialFailures) skips.push_back({failure.path, failure.reason, {}});

    std::map<std::string, std::int64_t> sizes;
    for (const CleanItem& item : ordinary) sizes.emplace(item.path, item.bytes);
    const auto sizeOf = [&](const std::string& path) {
        const auto found = sizes.find(path);
        return found == sizes.end() ? std::int64_t{0} : found->second;
    };
    Environment privileged = env_;
    privileged.admin = admin();

    // Entries of the system's cache and log folders, deleted in one prompt.
    // What counts is what is gone afterwards: a path the task would not hand
    // to the prompt stays, and says so.
    if (const std::vector<std::string> paths = refusedFor(skips, Refusal::needsAdministrator); !paths.empty()) {
        std::set<std::string> gone;
        const bool ran = AdminTask::remove(paths, privileged);
        if (ran) {
            for (const std::string& path : paths) {
                if (FileIO::entryExists(path) || !gone.insert(path).second) continue;
                outcome.removed.push_back({path, "", sizeOf(path)});
            }
        }
        settle(skips, Refusal::needsAdministrator, gone,
               !ran ? passwordNotGiven()
                    : T("the administrator could not delete it", "관리자 권한으로도 지우지 못했습니다"));
    }
    // Entries of the system's preference and support folders, moved to the
    // Trash in one prompt; only the moves that arrived count.
    if (const std::vector<std::string> paths = refusedFor(skips, Refusal::needsAdministratorToTrash); !paths.empty()) {
        std::set<std::string> arrived;
        if (const auto moved = AdminTask::trash(paths, privileged)) {
            for (const auto& [original, trashed] : *moved) {
                outcome.moved.push_back({original, trashed, sizeOf(original)});
                arrived.insert(original);
            }
        }
        settle(skips, Refusal::needsAdministratorToTrash, arrived,
               arrived.empty() ? passwordNotGiven()
                               : T("the administrator could not move it to the Trash",
                                   "관리자 권한으로도 휴지통으로 옮기지 못했습니다"));
    }

    if (selectedApp_ && selectedApp_->isAppStore) {
        const std::string& path = selectedApp_->path;
        const auto app = std::find_if(skips.begin(), skips.end(), [&](const Skip& s) { return s.path == path; });
        if (app != skips.end()) {
            app->refusal.reset();
            app->reason = T("Due to Apple's restrictions, apps from the App Store cannot be removed by another app. "
                            "Show it in Finder and move it to the Trash yourself.",
                            "Apple의 제한으로 App Store에서 받은 앱은 다른 앱이 제거할 수 없습니다. Finder에서 보기를 눌러 "
                            "직접 휴지통으로 옮기세요.");
        }
    }

    const std::int64_t bytes = outcome.bytesMoved();
    CleanResult result;
    result.moved = static_cast<int>(outcome.moved.size() + outcome.removed.size());
    result.bytes = bytes;
    for (const Skip& skip : skips) result.skipped.push_back({skip.path, shown(skip)});
    setResult(result);
    setCanUndo(trash_.lastBatch().has_value());

    std::set<std::string> cleaned;
    for (const TrashRecord& record : outcome.moved) cleaned.insert(record.original);
    for (const TrashRecord& record : outcome.removed) cleaned.insert(record.original);
    dropCleaned(cleaned);

    if (!cleaned.empty()) {
        recordActivity(ActivityEntry::Kind::cleanup, static_cast<std::int64_t>(cleaned.size()), bytes);
        analytics_->count("cleanup.clean");
        sounds_.play(Sound::purr);
    } else if (!skips.empty()) {
        sounds_.play(Sound::basso);
    }
}

void AppModel::dropCleaned(const std::set<std::string>& cleaned) {
    Categories categories = categories_;
    for (CacheCategory& category : categories)
        std::erase_if(category.items, [&](const CleanItem& item) { return cleaned.contains(item.path); });
    setCategories(categories);
    setLeftovers(without(leftovers_, cleaned));
    if (selectedApp_ && cleaned.contains(selectedApp_->path)) {
        const std::string appPath = selectedApp_->path;
        setApps(without(apps_, {appPath}));
        setSelectedApp(std::nullopt);
        // A Dock that keeps its tile would show a question mark in its place.
        const auto runner = env_.runner(DockTile::timeout);
        (void)DockTile::remove(appPath, *runner);
    }
    setOrphans(without(orphans_, cleaned));
    setInstallerFiles(without(installerFiles_, cleaned));
    setAudioPlugins(without(audioPlugins_, cleaned));
    setExtraTicked(without(extraTicked_, cleaned));
    setTicked(without(ticked_, cleaned));
    setAppTicked(without(appTicked_, cleaned));
}

bool AppModel::askAboutRunningApps(const std::vector<CleanItem>& items, const std::set<std::string>& bundleIDs) {
    const int self = static_cast<int>(QCoreApplication::applicationPid());
    std::vector<RunningApp> concerned;
    for (const RunningApp& app : runningApps_->list()) {
        if (app.bundleID.empty() || !app.regular) continue;
        if (std::find(app.pids.begin(), app.pids.end(), self) != app.pids.end()) continue;
        const std::string marker = "/" + app.bundleID;
        const bool touched = bundleIDs.contains(app.bundleID) ||
                             std::any_of(items.begin(), items.end(), [&](const CleanItem& item) {
                                 if (item.path.find(marker) != std::string::npos) return true;
                                 if (!app.bundle) return false;
                                 // By whole names: "Foo.app" does not hold "Foo.app Helper".
                                 const std::string bundle = app.bundle->string();
                                 return item.path == bundle || item.path.starts_with(bundle + "/");
                             });
        if (touched) concerned.push_back(app);
    }
    if (concerned.empty()) return true;

    std::string names;
    for (const RunningApp& app : concerned) {
        if (app.name.empty()) continue;
        if (!names.empty()) names += ", ";
        names += app.name;
    }
    const Alert question{
        T("Quit these apps first?", "이 앱들을 먼저 종료할까요?"),
        names + "\n" +
            T("Their files are in use; quitting lets them be cleaned completely.",
              "파일을 사용 중입니다. 종료하면 남김없이 정리할 수 있습니다."),
        {T("Quit", "종료"), T("Force Quit", "강제 종료"), T("Ignore and Continue", "무시하고 계속"), T("Cancel", "취소")},
    };
    switch (alerts_->ask(question)) {
    case 0:
        for (const RunningApp& app : concerned) runningApps_->quit(app, false);
        quitWait_(1.5);
        return true;
    case 1:
        for (const RunningApp& app : concerned) runningApps_->quit(app, true);
        quitWait_(0.5);
        return true;
    case 2:
        return true;
    default:
        return false;
    }
}

void AppModel::undo() {
    std::int64_t bytes = 0;
    if (const auto batch = trash_.lastBatch())
        for (const TrashRecord& record : batch->records) bytes += record.bytes;
    const UndoResult undone = trash_.undoLast();
    CleanResult result;
    result.restored = undone.restored;
    result.notRestored = static_cast<int>(undone.failed.size());
    setResult(result);
    setCanUndo(trash_.lastBatch().has_value());
    // The whole batch's bytes, also when part of it stayed in the Trash.
    if (undone.restored > 0) recordActivity(ActivityEntry::Kind::undo, undone.restored, bytes);
}

void AppModel::emptyTrashBins() {
    std::vector<fs::path> bins{home_ / ".Trash"};
    for (const fs::path& bin : TrashBins::volumes(::getuid(), env_.root)) bins.push_back(bin);
    // What the bins hold, not their own folders: empty bins announce zero.
    std::int64_t total = 0;
    for (const fs::path& bin : bins)
        for (const std::string& name : FileIO::names(bin).value_or(std::vector<std::string>{}))
            total += Sizer::size(bin / name).bytes;
    const std::int64_t mailBytes = TrashBins::mailTrashBytes(home_);
    total += mailBytes;

    const std::string size = Notifier::bytes(total);
    const Alert question{
        T("Empty the Trash Bins for good?", "휴지통을 완전히 비울까요?"),
        T(size + " will be erased and cannot be put back, not even from My Activity.",
          size + "가 지워지며 되돌릴 수 없습니다. 내 활동에서도 되돌릴 수 없습니다."),
        {T("Empty", "비우기"), T("Cancel", "취소")},
    };
    if (alerts_->ask(question) != 0) return;

    TrashBins::Emptied emptied = TrashBins::empty(bins);
    if (mailBytes > 0) {
        if (TrashBins::emptyMailTrash(env_))
            emptied.bytes += mailBytes;
        else
            emptied.failed.push_back(T("Mail's trash (Mail was not allowed to be controlled)",
                                       "Mail 휴지통(Mail 제어가 허용되지 않음)"));
    }
    recordActivity(ActivityEntry::Kind::cleanup, 1, emptied.bytes);

    // The last cleanup can come back only while something of it is still in a Trash.
    bool recoverable = false;
    if (const auto batch = trash_.lastBatch())
        recoverable = std::any_of(batch->records.begin(), batch->records.end(), [](const TrashRecord& record) {
            return !record.trashed.empty() && FileIO::entryExists(record.trashed);
        });
    setCanUndo(recoverable);

    CleanResult result;
    result.moved = 1;
    result.bytes = emptied.bytes;
    for (const std::string& failed : emptied.failed)
        result.skipped.push_back({failed, T("in use or locked", "사용 중이거나 잠겨 있음")});
    setResult(result);
    // The Cleanup lists still show the Trash as it was.
    QTimer::singleShot(0, this, [this] { scanCleanup(); });
}
