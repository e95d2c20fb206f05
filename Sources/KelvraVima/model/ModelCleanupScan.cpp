// The cleanup and My Clutter scan.
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "cleanup/CacheScanner.h"
#include "cleanup/ClutterScanner.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/EngineFuture.h"
#include "model/Settings.h"
#include "platform/AdminPrompt.h"

namespace fs = std::filesystem;

namespace {

// The wait handed to FolderConsents::ask for each folder's answer. A stop flag can end that wait
// sooner.
constexpr double consentWait = 45;
constexpr std::int64_t largeFilesFrom = 100'000'000;
constexpr std::int64_t duplicatesFrom = 1'000'000;
constexpr float similarThreshold = 0.45f;
constexpr int similarLimit = 2000;

// Maps a consent folder's own name to its title in each language. folderName returns any name not
// listed here unchanged.
struct FolderTitle {
    std::string_view folder;
    std::string_view english;
    std::string_view korean;
};
constexpr FolderTitle folderTitles[] = {
    {"Downloads", "Downloads", "다운로드"},
    {"Desktop", "Desktop", "데스크탑"},
    {"Documents", "Documents", "문서"},
};

}  // namespace

// Each hook the wiring leaves empty falls back to the machine's own: the session's running apps, a
// consent probe that asks with consentWait and listNames, and a real sleep for quitWait_.
void AppModel::wireCleaning(const ModelWiring& wiring) {
    runningApps_ = wiring.runningApps ? wiring.runningApps : RunningApps::session();
    folderConsent_ = wiring.folderConsent ? wiring.folderConsent
                                          : [](const fs::path& folder, const std::shared_ptr<StopFlag>& stop) {
                                                return FolderConsents::ask(folder, consentWait,
                                                                           FolderConsents::listNames, stop);
                                            };
    quitWait_ = wiring.quitWait ? wiring.quitWait : [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
}

// Runs on a worker thread under workGate_. Cache categories come first. With clutter, three
// categories follow in a fixed order: duplicates, then similar images, then downloads. Every
// scanner shares the one stop flag, so a single stop ends all of them.
Categories AppModel::scanWork(const Environment& env, const std::set<std::string>& leaveOut,
                              const std::shared_ptr<StopFlag>& stop, bool clutter) {
    CacheScanner junk(env, leaveOut);
    junk.stop = stop;
    junk.system = true;
    Categories found = junk.scan(largeFilesFrom);
    if (clutter) {
        ClutterScanner personal(env.home, leaveOut);
        personal.stop = stop;
        found.push_back(personal.duplicates(duplicatesFrom));
        found.push_back(personal.similarImages(similarThreshold, similarLimit));
        found.push_back(personal.downloads());
    }
    return found;
}

// With no value given, the current place decides: clutter is scanned only when place_ is
// Place::clutter.
QCoro::Task<> AppModel::scanCleanup(std::optional<bool> clutter) {
    // A list taken while a clean moves its items would show some of them again.
    if (scanning_ || cleaning_) co_return;
    // The model can be destroyed while a worker runs, so self is checked after each co_await
    // before any member is touched.
    QPointer<AppModel> self = this;
    setScanning(true);
    dismissResult();

    // A flag of this scan's own, from its start: a stop, or quitting, also
    // ends the wait for a consent answer. Another scan started meanwhile
    // keeps its own, and stopping this one never reaches it.
    const RunningWork::Operation work = running_.start(RunningWork::Kind::scan);
    const std::shared_ptr<StopFlag>& stop = work.flag();

    // Every consent folder starts out left out. Full disk access, or a readable answer from the
    // probe, takes it back in. Denied and unanswered folders stay out and are published for the
    // user instead.
    std::set<std::string> leaveOut(CacheScanner::consentFolders.begin(), CacheScanner::consentFolders.end());
    setFoldersDenied({});
    setFoldersUnanswered({});
    if (fda_.granted) {
        leaveOut.clear();
    } else if (includeFolders_) {
        // One folder at a time, so that macOS shows one consent window at a time.
        for (const std::string& folder : CacheScanner::consentFolders) {
            setScanNote(T("macOS is asking about your " + folderName(folder) +
                              " folder. Choose Allow or Don't Allow in its window.",
                          "macOS가 " + folderName(folder) +
                              " 폴더에 대해 묻고 있습니다. 그 창에서 허용 또는 허용 안 함을 고르세요."));
            // The probe, path and flag are captured by value, so the worker reads no model member
            // while the main thread goes on.
            QFuture<FolderConsent> asked = runGated(workGate_, [probe = folderConsent_, path = home_ / folder, stop] { return probe(path, stop); });
            const FolderConsent answer = co_await asked;
            if (!self) co_return;
            // After a stop, the remaining folders are not asked. The stop check further down then
            // ends the scan without listing anything.
            if (stop->stopped()) break;
            if (answer == FolderConsent::readable) {
                leaveOut.erase(folder);
            } else if (answer == FolderConsent::denied) {
                TextList denied = foldersDenied_;
                denied.push_back(folder);
                setFoldersDenied(denied);
            } else {
                TextList unanswered = foldersUnanswered_;
                unanswered.push_back(folder);
                setFoldersUnanswered(unanswered);
            }
        }
        setScanNote(std::nullopt);
    }

    // The clean stops this scan and waits for it before it moves anything.
    cleanupStop_ = stop;
    setStopNote(std::nullopt);
    // For example, a scan started from the clutter place with no argument includes duplicates,
    // similar images and downloads.
    const bool withClutter = clutter.value_or(place_ == Place::clutter);

    Categories found;
    if (!stop->stopped()) {
        // env_ and leaveOut are copied into the task, so later changes on the main thread don't
        // reach a scan already under way.
        QFuture<Categories> scan = runGated(workGate_, [env = env_, leaveOut, stop, withClutter] {
            return scanWork(env, leaveOut, stop, withClutter);
        });
        found = co_await scan;
        if (!self) co_return;
    }

    // A stop during the consent questions or during the scan both end here. categories_ and
    // ticked_ are left as the last full scan set them.
    if (stop->stopped()) {
        setScanning(false);
        std::string note = T("The scan was stopped. Nothing was moved.", "검사를 멈췄습니다. 옮긴 것은 없습니다.");
        if (!categories_.empty()) {
            note += ' ';
            note += T("The list below is from the last full scan.", "아래 목록은 마지막으로 끝까지 마친 검사의 것입니다.");
        }
        setStopNote(note);
        co_return;
    }

    // Ignored paths are removed only after the scan, so a category can end up with no items at
    // all.
    const std::set<std::string> ignored = pathIgnores().all();
    if (!ignored.empty()) {
        for (CacheCategory& category : found)
            std::erase_if(category.items, [&](const CleanItem& item) { return ignored.contains(item.path); });
    }
    // Default ticks skip report-only categories, just as cleanupSelection does, so a report-only
    // item is never ticked by default.
    TextSet ticks;
    for (const CacheCategory& category : found) {
        if (category.reportOnly) continue;
        for (const CleanItem& item : category.items)
            if (item.selectedByDefault) ticks.insert(item.path);
    }
    setCategories(found);
    setReviewing(false);
    setTicked(ticks);
    setScanning(false);
    refreshAccess();
}

const TextSet& AppModel::clutterIDs() {
    static const TextSet ids{"large", "duplicates", "similar", "downloads"};
    return ids;
}

// Returns the ticked items of every category that is not report-only, in category order. A tick
// whose path is no longer listed yields nothing.
std::vector<CleanItem> AppModel::cleanupSelection() const {
    std::vector<CleanItem> selection;
    for (const CacheCategory& category : categories_) {
        if (category.reportOnly) continue;
        for (const CleanItem& item : category.items)
            if (ticked_.contains(item.path)) selection.push_back(item);
    }
    return selection;
}

void AppModel::includeUserFolders() {
    setIncludeFolders(true);
    settings_->set(QStringLiteral("includeFolders"), true);
    // Started after this call returns; a scan already running makes it return at once.
    QTimer::singleShot(0, this, [this] { scanCleanup(); });
}

// The title follows the current language at each call, because T chooses between the English and
// Korean text.
std::string AppModel::folderName(const std::string& name) {
    for (const FolderTitle& title : folderTitles)
        if (title.folder == name) return T(title.english, title.korean);
    return name;
}

// Joins titles with ", ". For example, {"Desktop", "Documents"} gives "Desktop, Documents" in
// English; an empty list gives "".
std::string AppModel::folderNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += folderName(name);
    }
    return joined;
}

// The environment's closure is this machine's password prompt with our own
// prompt text, asked in the user's language at each call; tests wire theirs.
AdminRunner AppModel::prompt() const {
    // A runner wired into the environment takes precedence. Otherwise the standard task uses the
    // environment's runner with AdminPrompt::timeout.
    if (env_.admin) return env_.admin;
    return AdminTask::standard(env_.runner(AdminPrompt::timeout), env_.root);
}

// The runner blocks its caller until the prompt answers. It passes the answer back unchanged, and
// it also sends whether the prompt went unshown.
AdminRunner AppModel::admin() {
    // Asked off the main thread; the answer reaches the model through the
    // application object, which outlives it.
    return [asked = prompt(), self = QPointer<AppModel>(this)](const std::string& line) {
        const AdminAnswer answer = asked(line);
        // A queued call keeps setPromptUnshown on the application object's thread. The QPointer
        // check drops the report if the model is gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, unshown = answer.kind == AdminAnswer::Kind::notShown] {
                if (self) self->setPromptUnshown(unshown);
            },
            Qt::QueuedConnection);
        return answer;
    };
}
