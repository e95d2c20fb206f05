// The clean pipeline, undo and the Trash bins. Their questions are asked on
// the main thread; the files are moved and deleted on the Trash thread while
// the window goes on, and the outcome is published when the work ends.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "apps/DockTile.h"
#include "base/FileIO.h"
#include "base/SizeSum.h"
#include "cleanup/CacheScanner.h"
#include "cleanup/TrashBins.h"
#include "cleanup/VersionsAndRuntimes.h"
#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTrashCategory = "trash";

// What a clean left in place. The guard's refusal stays a value until the
// result is shown, so that the administrator steps pick their items by it.
struct Skip {
    std::string path;
    std::string reason;
    std::optional<Refusal> refusal;
    CleanSkip::Cause cause = CleanSkip::Cause::other;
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

// Why what only the administrator may touch stayed, with what the advice
// under the clean goes by.
struct Left {
    std::string reason;
    CleanSkip::Cause cause = CleanSkip::Cause::other;
};

// Either nobody could be asked (this system has no prompt, so the
// administrator's part of a clean is not tried, or the prompt could not be
// shown), or the prompt was not answered with a password, or the
// administrator tried and `failed` says why it stayed.
Left leftBehind(bool promptHere, const AdminAnswer& answer, bool tried, std::string failed) {
    if (!promptHere) return {noAdministratorPrompt(), CleanSkip::Cause::noPrompt};
    if (answer.kind == AdminAnswer::Kind::notShown)
        return {administratorPromptNotShown(), CleanSkip::Cause::promptNotShown};
    if (!tried) return {passwordNotGiven()};
    return {std::move(failed)};
}

// Why a clean or undo did not begin, as the result card says it.
std::string blockedSentence(const RecordBlock& blocked, bool undo) {
    const std::string why = FileIO::describeError(blocked.error != 0 ? blocked.error : EIO);
    switch (blocked.kind) {
    case RecordBlock::Kind::busy:
        return T("Another Kelvra Vima process is using the record of the last cleanup. Try again once it is done.",
                 "다른 Kelvra Vima 프로세스가 마지막 정리 기록을 사용하고 있습니다. 그 작업이 끝나면 다시 시도하세요.");
    case RecordBlock::Kind::unreadable:
        return T("The record of an earlier cleanup cannot be read for now (" + why + "). Try again later.",
                 "이전 정리 기록을 지금은 읽을 수 없습니다(" + why + "). 나중에 다시 시도하세요.");
    case RecordBlock::Kind::unwritable: break;
    }
    if (undo)
        return T("The record of this undo could not be written (" + why + "), so nothing was put back.",
                 "이번 되돌리기의 기록을 쓸 수 없어(" + why + ") 아무것도 되돌리지 않았습니다.");
    return T("The record of this cleanup could not be written (" + why + ").",
             "이번 정리의 기록을 쓸 수 없었습니다(" + why + ").");
}

// Gives every skip refused for `refusal` that is not in `done` the reason
// it was left for, and takes the ones in `done` out.
void settle(std::vector<Skip>& skips, Refusal refusal, const std::set<std::string>& done, const Left& left) {
    std::erase_if(skips, [&](const Skip& s) { return s.refusal == refusal && done.contains(s.path); });
    for (Skip& skip : skips) {
        if (skip.refusal != refusal) continue;
        skip.refusal.reset();
        skip.reason = left.reason;
        skip.cause = left.cause;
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

// Carries the count of settled items from the worker to the main thread.
// One update waits there at a time, so that a quick clean of many small
// items cannot flood the event loop.
struct ProgressRelay {
    std::atomic<int> done{0};
    std::atomic<std::int64_t> bytes{0};
    std::atomic<bool> waiting{false};
    // Main thread only.
    QPointer<AppModel> model;
    CleanProgress whole;
    bool over = false;
};

// Any thread.
void settled(const std::shared_ptr<ProgressRelay>& relay, int items, std::int64_t bytes) {
    relay->done += items;
    relay->bytes += bytes;
    if (relay->waiting.exchange(true)) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [relay] {
            relay->waiting = false;
            if (relay->over || !relay->model) return;
            CleanProgress now = relay->whole;
            now.done = std::min(relay->done.load(), now.total);
            now.bytesDone = std::min(relay->bytes.load(), now.bytesTotal);
            relay->model->setCleaning(now);
        },
        Qt::QueuedConnection);
}

// What the Trash thread did with one clean's items.
struct CleanWork {
    TrashOutcome outcome;
    std::vector<Skip> skips;
    // What the administrator moved to the Trash, which Undo does not take back.
    std::vector<TrashRecord> administrator;
    // The history entry of what the clean's record holds.
    std::optional<ActivityEntry> entry;
    // Whether the Trash manager holds a batch that Undo can take back.
    bool undoable = false;
    // Why the clean did not begin, and where an earlier record was kept aside.
    std::optional<RecordBlock> blocked;
    std::optional<fs::path> keptAside;
    // The record as the clean left it, read here rather than on the main
    // thread, which shows the outcome.
    AppModel::RecordSight sight;
};

// The clean's moving and deleting, off the main thread: the special items,
// the Trash manager, then the administrator's two prompts for what only an
// administrator may touch; each item written into the clean's record before
// it is touched, and nothing more once `stop` is raised or the record
// cannot be written.
CleanWork cleanWork(const TrashManager& trash, const std::string& entry, const Environment& privileged,
                    bool promptHere, const std::vector<CleanItem>& special, const std::vector<CleanItem>& ordinary,
                    const std::shared_ptr<ProgressRelay>& relay, const std::shared_ptr<StopFlag>& stop) {
    CleanWork work;
    TrashManager::Clean clean = trash.begin(entry);
    work.blocked = clean.blocked();
    work.keptAside = clean.keptAside();
    const auto halted = [&]() -> std::optional<std::string> {
        if (auto failure = clean.failure()) return failure;
        if (stop->stopped())
            return T("Not cleaned: the cleanup was stopped before this item.",
                     "정리하지 않았습니다: 이 항목 전에 정리를 멈췄습니다.");
        return std::nullopt;
    };
    std::vector<Skip>& skips = work.skips;
    TrashOutcome& outcome = work.outcome;

    std::vector<CleanItem> runnable;
    for (const CleanItem& item : special) {
        if (auto why = halted(); why || !clean.removing(item.path, item.bytes))
            skips.push_back({item.path, halted().value_or(""), {}});
        else
            runnable.push_back(item);
    }
    std::vector<SpecialItems::Failure> specialFailures;
    if (!runnable.empty()) specialFailures = SpecialItems::run(runnable, privileged);
    std::int64_t specialBytes = 0;
    for (const CleanItem& item : special) specialBytes = addSize(specialBytes, item.bytes);
    if (!special.empty()) settled(relay, static_cast<int>(special.size()), specialBytes);

    std::unordered_map<std::string, std::int64_t> sizes;
    for (const CleanItem& item : ordinary) sizes.emplace(item.path, item.bytes);
    const auto sizeOf = [&](const std::string& path) {
        const auto found = sizes.find(path);
        return found == sizes.end() ? std::int64_t{0} : found->second;
    };
    clean.trash(
        ordinary, outcome, [&](double, std::string_view path) { settled(relay, 1, sizeOf(std::string(path))); },
        stop.get());
    for (const CleanItem& item : runnable) {
        const bool failed = std::any_of(specialFailures.begin(), specialFailures.end(),
                                        [&](const SpecialItems::Failure& f) { return f.path == item.path; });
        if (failed) continue;
        outcome.removed.push_back({item.path, "", item.bytes});
        clean.removed(item.path, item.bytes);
    }
    for (const SkippedItem& skipped : outcome.skipped) skips.push_back({skipped.path, skipped.reason, skipped.refusal});
    for (const SpecialItems::Failure& failure : specialFailures) skips.push_back({failure.path, failure.reason, {}});

    // What only the administrator may touch is asked for only while the
    // clean goes on and each item can be written into its record first.
    const auto noted = [&](Refusal refusal, auto note) {
        std::vector<std::string> paths;
        for (Skip& skip : skips) {
            if (skip.refusal != refusal) continue;
            if (auto why = halted(); why || !note(skip.path)) {
                skip.refusal.reset();
                skip.reason = halted().value_or("");
                continue;
            }
            paths.push_back(skip.path);
        }
        return paths;
    };
    // Entries of the system's cache and log folders, deleted in one prompt.
    // Without a prompt nothing is tried, so nothing is recorded as under way.
    // What counts is what is gone afterwards: a path the task would not hand
    // to the prompt stays, and says so.
    if (const std::vector<std::string> paths = noted(
            Refusal::needsAdministrator,
            [&](const std::string& path) { return !promptHere || clean.removing(path, sizeOf(path)); });
        !paths.empty()) {
        std::set<std::string> gone;
        const AdminAnswer answer = promptHere ? AdminTask::remove(paths, privileged) : AdminAnswer(false);
        if (answer) {
            for (const std::string& path : paths) {
                if (FileIO::entryExists(path) || !gone.insert(path).second) continue;
                outcome.removed.push_back({path, "", sizeOf(path)});
                clean.removed(path, sizeOf(path));
            }
        }
        settle(skips, Refusal::needsAdministrator, gone,
               leftBehind(promptHere, answer, static_cast<bool>(answer),
                          T("the administrator could not delete it", "관리자 권한으로도 지우지 못했습니다")));
    }
    // Entries of the system's preference and support folders, moved to the
    // Trash in one prompt; only the moves that arrived count.
    if (const std::vector<std::string> paths =
            noted(Refusal::needsAdministratorToTrash,
                  [&](const std::string& path) {
                      return !promptHere || clean.administratorTrashing(path, "", sizeOf(path));
                  });
        !paths.empty()) {
        std::set<std::string> arrived;
        const AdminTask::Trashed moved = promptHere ? AdminTask::trash(paths, privileged) : AdminTask::Trashed{};
        for (const auto& [original, trashed] : moved.arrived) {
            work.administrator.push_back({original, trashed, sizeOf(original)});
            clean.administratorMoved(original, trashed, sizeOf(original));
            arrived.insert(original);
        }
        settle(skips, Refusal::needsAdministratorToTrash, arrived,
               leftBehind(promptHere, moved.answer, !arrived.empty(),
                          T("the administrator could not move it to the Trash",
                            "관리자 권한으로도 휴지통으로 옮기지 못했습니다")));
    }
    clean.end(stop->stopped());
    work.entry = clean.summary();
    // Asked once the record is let go, so that it is read as others will read it.
    { TrashManager::Clean done = std::move(clean); }
    work.undoable = trash.lastBatch().has_value();
    return work;
}

std::int64_t sum(const std::vector<TrashRecord>& records) {
    std::int64_t total = 0;
    for (const TrashRecord& record : records) total = addSize(total, record.bytes);
    return total;
}

}  // namespace

std::string AppModel::keptAsideNote(const fs::path& aside) {
    const std::string name = aside.filename().string();
    return T("An earlier record of a cleanup could never be read; it was kept aside as " + name +
                 " in the application data folder, and cleaning goes on.",
             "이전 정리 기록을 읽을 수 없어 응용 프로그램 데이터 폴더에 " + name +
                 "(으)로 따로 보관했습니다. 정리는 계속할 수 있습니다.");
}

void AppModel::settleTrashRecord() {
    // After what the history was told: the record then adds nothing to it.
    using Settled = std::pair<std::optional<fs::path>, RecordSight>;
    QFuture<Settled> settling = QtConcurrent::run(&trashThread(), [trash = trash_] {
        std::optional<fs::path> aside = trash.recover().keptAside;
        return Settled(std::move(aside), readSight(trash));
    });
    (void)[](QPointer<AppModel> self, QFuture<Settled> settled) -> QCoro::Task<> {
        auto [aside, sight] = co_await settled;
        if (!self) co_return;
        if (aside) self->setStopNote(keptAsideNote(*aside));
        self->seeSight(std::move(sight));
    }(this, std::move(settling));
}

void AppModel::quitting() {
    stopCleanForEnd();
    stopAll();
}

void AppModel::stopCleanForEnd() { quitStop_->stop(); }

void AppModel::settleAfterQuit() { (void)trash_.recover(FileLock::Wait::no); }

QThreadPool& AppModel::trashThread() {
    // Never destroyed: a clean under way must not hold up the end of the
    // process.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

bool AppModel::beginTrashWork(CleanProgress whole) {
    if (cleaning_) return false;
    setCleaning(whole);
    return true;
}

QCoro::Task<> AppModel::endCleanupScan() {
    QPointer<AppModel> self = this;
    const std::shared_ptr<StopFlag> flag = cleanupStop_.lock();
    if (flag) flag->stop();
    while (self && scanning_) {
        auto ended = qCoro(this, &AppModel::scanningChanged);
        co_await ended;
    }
    // Its note would say that nothing was moved, beside the clean's outcome.
    if (self && flag) setStopNote(std::nullopt);
}

QCoro::Task<> AppModel::requestTrash(std::vector<CleanItem> items) { return trashNow(std::move(items)); }

QCoro::Task<> AppModel::trashNow(std::vector<CleanItem> items) {
    // A file listed in two categories is cleaned once: its second turn would
    // only find it gone and list it as skipped.
    std::vector<CleanItem> special, ordinary;
    std::set<std::string> seen;
    CleanProgress whole;
    for (const CleanItem& item : items) {
        if (!seen.insert(item.path).second) continue;
        (SpecialItems::isSpecial(item.path) ? special : ordinary).push_back(item);
        ++whole.total;
        whole.bytesTotal += item.bytes;
    }
    if (!beginTrashWork(whole)) co_return;
    QPointer<AppModel> self = this;
    const std::optional<double> wait = runningAppsAnswer(items, {});
    if (!wait) {
        setCleaning(std::nullopt);
        co_return;
    }
    // A scan still listing would publish the items about to go, ticked.
    if (scanning_) {
        QCoro::Task<> ending = endCleanupScan();
        co_await ending;
        if (!self) co_return;
    }

    Environment privileged = env_;
    privileged.admin = admin();
    const bool promptHere = canAskAdministrator();
    auto relay = std::make_shared<ProgressRelay>();
    relay->model = this;
    relay->whole = whole;
    // The history entry the clean's record names, so that a clean cut short
    // is told once, by whoever settles its record.
    const std::string entryId = newUuid();
    QFuture<CleanWork> working =
        QtConcurrent::run(&trashThread(), [trash = trash_, entryId, privileged, promptHere, special, ordinary, relay,
                                           quitWait = quitWait_, seconds = *wait, stop = quitStop_] {
            // The applications asked to quit are given their time here, not
            // on the main thread.
            if (seconds > 0 && !stop->stopped()) quitWait(seconds);
            CleanWork work = cleanWork(trash, entryId, privileged, promptHere, special, ordinary, relay, stop);
            work.sight = readSight(trash);
            return work;
        });
    CleanWork work = co_await working;
    relay->over = true;
    if (!self) co_return;
    seeSight(std::move(work.sight));
    TrashOutcome& outcome = work.outcome;
    std::vector<Skip>& skips = work.skips;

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

    // An item partly moved counts with what went to the Trash (Undo joins it
    // with what stayed) and stays listed; what the administrator moved counts
    // apart, since Undo does not bring it back.
    const std::int64_t bytes = addSize(addSize(outcome.bytesMoved(), sum(outcome.partly)), sum(work.administrator));
    CleanResult result;
    result.trashed = static_cast<int>(outcome.moved.size() + outcome.partly.size());
    result.administrator = static_cast<int>(work.administrator.size());
    result.moved = result.trashed + result.administrator + static_cast<int>(outcome.removed.size());
    // What only went to the Trash is still on the disk until it is emptied.
    result.trashedBytes = addSize(addSize(sum(outcome.moved), sum(outcome.partly)), sum(work.administrator));
    result.bytes = bytes;
    // A clean that another's record, or an unreadable one, kept from
    // beginning touched nothing: its items' reasons say so, and so does the
    // card in place of asking to quit the applications.
    if (work.blocked && work.blocked->kind != RecordBlock::Kind::unwritable)
        result.note = blockedSentence(*work.blocked, false);
    else if (work.keptAside)
        result.note = keptAsideNote(*work.keptAside);
    for (const Skip& skip : skips) result.skipped.push_back({skip.path, shown(skip), skip.cause});

    std::set<std::string> cleaned;
    for (const TrashRecord& record : outcome.moved) cleaned.insert(record.original);
    for (const TrashRecord& record : outcome.removed) cleaned.insert(record.original);
    for (const TrashRecord& record : work.administrator) cleaned.insert(record.original);
    // Recorded before the outcome is shown, so that its card knows at once
    // whether the Trash's last batch is its own; then the record has served.
    std::optional<std::string> entry;
    if (work.entry) {
        recordEntry(*work.entry);
        entry = work.entry->id;
    }
    settleTrashRecord();
    // The cleaned items leave the lists first: a page redrawn for the
    // outcome then lists only what is left, not thousands of rows about to go.
    const std::optional<std::string> appCleaned = dropCleaned(cleaned);
    resultEntry_ = entry;
    setResult(result);
    setCanUndo(work.undoable);
    if (result.trashed + result.administrator > 0) (void)measureTrash();

    if (!cleaned.empty()) {
        analytics_->count("cleanup.clean");
        sounds_.play(Sound::purr);
    } else if (!skips.empty()) {
        sounds_.play(Sound::basso);
    }
    setCleaning(std::nullopt);

    if (appCleaned) {
        // A Dock that keeps its tile would show a question mark in its place.
        QFuture<void> dock = runGated(workGate_, [runner = env_.runner(DockTile::timeout), path = *appCleaned] { (void)DockTile::remove(path, *runner); });
        co_await dock;
    }
}

std::optional<std::string> AppModel::dropCleaned(const std::set<std::string>& cleaned) {
    if (cleaned.empty()) return std::nullopt;
    keepCleaned(cleaned);
    std::optional<std::string> appCleaned;
    Categories categories = categories_;
    for (CacheCategory& category : categories)
        std::erase_if(category.items, [&](const CleanItem& item) { return cleaned.contains(item.path); });
    setCategories(categories);
    setLeftovers(without(leftovers_, cleaned));
    if (selectedApp_ && cleaned.contains(selectedApp_->path)) {
        appCleaned = selectedApp_->path;
        setApps(without(apps_, {*appCleaned}));
        setSelectedApp(std::nullopt);
    }
    setOrphans(without(orphans_, cleaned));
    setInstallerFiles(without(installerFiles_, cleaned));
    setAudioPlugins(without(audioPlugins_, cleaned));
    setExtraTicked(without(extraTicked_, cleaned));
    setTicked(without(ticked_, cleaned));
    setAppTicked(without(appTicked_, cleaned));
    LensItems lens = lensItems_;
    std::erase_if(lens, [&](const LensItem& item) { return cleaned.contains(item.id()); });
    setLensItems(lens);
    setLensTicked(without(lensTicked_, cleaned));
    return appCleaned;
}

bool AppModel::askAboutRunningApps(const std::vector<CleanItem>& items, const std::set<std::string>& bundleIDs) {
    const std::optional<double> wait = runningAppsAnswer(items, bundleIDs);
    if (wait && *wait > 0) quitWait_(*wait);
    return wait.has_value();
}

std::optional<double> AppModel::runningAppsAnswer(const std::vector<CleanItem>& items,
                                                  const std::set<std::string>& bundleIDs) {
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
    if (concerned.empty()) return 0.0;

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
        return 1.5;
    case 1:
        for (const RunningApp& app : concerned) runningApps_->quit(app, true);
        return 0.5;
    case 2:
        return 0.0;
    default:
        return std::nullopt;
    }
}

QCoro::Task<> AppModel::undo() {
    if (!beginTrashWork(CleanProgress{})) co_return;
    QPointer<AppModel> self = this;
    struct Undone {
        UndoResult undone;
        std::int64_t bytes = 0;
        bool undoable = false;
        std::set<std::string> back;
        RecordSight sight;
    };
    const std::string entryId = newUuid();
    QFuture<Undone> working = QtConcurrent::run(&trashThread(), [trash = trash_, entryId] {
        Undone done;
        if (const auto batch = trash.lastBatch())
            for (const TrashRecord& record : batch->records) {
                done.bytes = addSize(done.bytes, record.bytes);
                done.back.insert(record.original);
            }
        done.undone = trash.undoLast(entryId);
        for (const std::string& failed : done.undone.failed) done.back.erase(failed);
        // Kept from beginning, it brought nothing back.
        if (done.undone.blocked) done.back.clear();
        done.sight = readSight(trash);
        done.undoable = done.sight.batch;
        return done;
    });
    Undone done = co_await working;
    if (!self) co_return;
    seeSight(std::move(done.sight));
    CleanResult result;
    result.restored = done.undone.restored;
    result.notRestored = static_cast<int>(done.undone.failed.size());
    if (done.undone.blocked)
        result.note = blockedSentence(*done.undone.blocked, true);
    else if (done.undone.keptAside)
        result.note = keptAsideNote(*done.undone.keptAside);
    resultEntry_.reset();
    setResult(result);
    setCanUndo(done.undoable);
    // The whole batch's bytes, also when part of it stayed in the Trash.
    if (done.undone.restored > 0) {
        ActivityEntry entry({}, ActivityEntry::Kind::undo, done.undone.restored, done.bytes);
        entry.id = entryId;
        recordEntry(entry);
    }
    settleTrashRecord();
    showRestored(done.back);
    setCleaning(std::nullopt);
    if (done.undone.restored > 0) (void)measureTrash();
}

QCoro::Task<> AppModel::emptyTrashBins() {
    if (!beginTrashWork(CleanProgress{})) co_return;
    QPointer<AppModel> self = this;
    struct Measured {
        std::vector<fs::path> bins;
        std::int64_t total = 0;
        std::int64_t mailBytes = 0;
    };
    QFuture<Measured> measuring = runGated(workGate_, [home = home_, root = env_.root] {
        Measured measured;
        measured.bins.push_back(home / ".Trash");
        for (const fs::path& bin : TrashBins::volumes(::getuid(), root)) measured.bins.push_back(bin);
        // What the bins hold, not their own folders: empty bins announce zero.
        for (const fs::path& bin : measured.bins)
            for (const std::string& name : FileIO::names(bin).value_or(std::vector<std::string>{}))
                measured.total += Sizer::size(bin / name).bytes;
        measured.mailBytes = TrashBins::mailTrashBytes(home);
        measured.total += measured.mailBytes;
        return measured;
    });
    const Measured measured = co_await measuring;
    if (!self) co_return;

    const std::string size = Notifier::bytes(measured.total);
    const Alert question{
        T("Empty the Trash Bins for good?", "휴지통을 완전히 비울까요?"),
        T(size + " will be erased and cannot be put back, not even from My Activity.",
          size + "가 지워지며 되돌릴 수 없습니다. 내 활동에서도 되돌릴 수 없습니다."),
        {T("Empty", "비우기"), T("Cancel", "취소")},
    };
    if (alerts_->ask(question) != 0) {
        setCleaning(std::nullopt);
        co_return;
    }

    struct Emptying {
        TrashBins::Emptied emptied;
        bool recoverable = false;
    };
    const std::string mailRefused =
        T("Mail's trash (Mail was not allowed to be controlled)", "Mail 휴지통(Mail 제어가 허용되지 않음)");
    QFuture<Emptying> emptying = QtConcurrent::run(&trashThread(), [measured, env = env_, trash = trash_, mailRefused] {
        Emptying done;
        done.emptied = TrashBins::empty(measured.bins);
        if (measured.mailBytes > 0) {
            if (TrashBins::emptyMailTrash(env)) {
                done.emptied.bytes += measured.mailBytes;
                // Mail's trash goes as one item: its messages are Mail's to count.
                ++done.emptied.removed;
            } else {
                done.emptied.failed.push_back(mailRefused);
            }
        }
        // The last cleanup can come back only while something of it is still in a Trash.
        if (const auto batch = trash.lastBatch())
            done.recoverable = std::any_of(batch->records.begin(), batch->records.end(), [](const TrashRecord& record) {
                return !record.trashed.empty() && FileIO::entryExists(record.trashed);
            });
        return done;
    });
    const Emptying done = co_await emptying;
    if (!self) co_return;
    // Each entry emptied counts as an item, and nothing of it can be put back.
    recordActivity(ActivityEntry::Kind::cleanup, done.emptied.removed, done.emptied.bytes, 0);
    setCanUndo(done.recoverable);

    CleanResult result;
    result.moved = done.emptied.removed;
    result.bytes = done.emptied.bytes;
    for (const std::string& failed : done.emptied.failed)
        result.skipped.push_back({failed, T("in use or locked", "사용 중이거나 잠겨 있음")});
    resultEntry_ = activity_.empty() ? std::nullopt : std::optional(activity_.front().id);
    setResult(result);
    setCleaning(std::nullopt);
    // The Cleanup lists still show the Trash as it was.
    QTimer::singleShot(0, this, [this] { scanCleanup(); });
}

QCoro::Task<> AppModel::measureTrash() {
    const auto listed = [this] {
        return std::any_of(categories_.begin(), categories_.end(),
                           [](const CacheCategory& category) { return category.id == kTrashCategory; });
    };
    if (!listed()) co_return;
    const int measure = ++trashMeasures_;
    QPointer<AppModel> self = this;
    QFuture<CacheCategory> measuring = runGated(workGate_, [env = env_] { return CacheScanner(env).trashBins(); });
    CacheCategory measured = co_await measuring;
    // A scan under way publishes the Trash itself.
    if (!self || measure != trashMeasures_ || scanning_ || !listed()) co_return;
    const std::set<std::string> ignored = pathIgnores().all();
    std::erase_if(measured.items, [&](const CleanItem& item) { return ignored.contains(item.path); });
    Categories categories = categories_;
    for (CacheCategory& category : categories)
        if (category.id == kTrashCategory) category = measured;
    setCategories(categories);
}
