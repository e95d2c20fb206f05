// Protection and Performance actions.
#include <algorithm>
#include <chrono>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "foundation/Localization.h"
#include "model/AppModel.h"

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
    return T(std::string("Not moved: ") + why.english +
                 ". Choose Show in Finder and drag it to the Trash; Finder asks for an administrator's password if "
                 "one is needed.",
             std::string("옮기지 못했습니다: ") + why.korean +
                 ". Finder에서 보기를 눌러 휴지통으로 끌어 놓으세요. 필요하면 Finder가 관리자 암호를 묻습니다.");
}

// The Wi-Fi interface whose remembered networks the privacy card lists.
constexpr const char* wifiDevice = "en0";

}  // namespace

void AppModel::recordActivity(ActivityEntry::Kind kind, std::int64_t count, std::int64_t bytes) {
    const std::chrono::system_clock::time_point now{std::chrono::milliseconds(actionClock_().toMSecsSinceEpoch())};
    setActivity(activityLog_.add(ActivityEntry(now, kind, count, bytes)));
}

void AppModel::trashThreat(const ThreatMatch& threat) {
    const TrashOutcome outcome = trash_.trash({CleanItem::file(threat.path)});
    setCanUndo(trash_.lastBatch().has_value());
    if (outcome.moved.empty()) {
        std::optional<Refusal> refusal;
        if (!outcome.skipped.empty()) refusal = trash_.guardrail.refusal(outcome.skipped.front().path);
        setThreatNote(notMovedNote(explanationFor(refusal)));
        return;
    }
    recordActivity(ActivityEntry::Kind::cleanup, static_cast<std::int64_t>(outcome.moved.size()),
                   outcome.bytesMoved());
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

void AppModel::trashStartupItem(const BackgroundItem& item) {
    const TrashOutcome outcome = trash_.trash({CleanItem::file(item.path)});
    setCanUndo(trash_.lastBatch().has_value());
    if (outcome.moved.empty()) return;
    recordActivity(ActivityEntry::Kind::cleanup, 1, outcome.bytesMoved());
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
}

void AppModel::removePrivacy() {
    std::vector<PrivacyItem> chosen;
    std::copy_if(privacy_.begin(), privacy_.end(), std::back_inserter(chosen),
                 [&](const PrivacyItem& item) { return privacyTicked_.contains(item.id()); });
    if (chosen.empty()) return;
    std::set<std::string> bundles;
    for (const PrivacyItem& item : chosen)
        if (item.bundleID) bundles.insert(*item.bundleID);
    if (!askAboutRunningApps({}, bundles)) return;

    // Traces are the user's files like any other: the guard judges each one
    // and the move is the last batch that Undo brings back.
    const TrashOutcome outcome = PrivacyScanner::remove(chosen, trash_);
    setCanUndo(trash_.lastBatch().has_value());
    std::int64_t bytes = 0;
    // A group counts whole, even when some of its files stayed.
    for (const PrivacyItem& item : chosen) bytes += item.bytes;
    const auto moved = static_cast<std::int64_t>(outcome.moved.size() + outcome.removed.size());
    recordActivity(ActivityEntry::Kind::cleanup, moved, bytes);
    setPrivacy(PrivacyScanner(home_).scan());
    setPrivacyTicked({});
    sounds_.play(Sound::purr);
}

QCoro::Task<> AppModel::forgetWifi(std::string network) {
    QPointer<AppModel> self = this;
    QFuture<bool> work = QtConcurrent::run(
        [network, admin = admin()] { return PrivacyScanner::forgetWifi(network, wifiDevice, admin); });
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
    QFuture<bool> work = QtConcurrent::run(
        [permission, env] { return Permissions::revoke(permission.service, permission.client, env); });
    const bool reset = co_await work;
    if (!self) co_return;
    if (!reset) {
        sounds_.play(Sound::funk);
        co_return;
    }
    setPermissions(Permissions::read(Permissions::userDatabase(home_), Permissions::systemDatabase(env_.root)));
}

QCoro::Task<> AppModel::runMaintenance() { co_return; }

QCoro::Task<> AppModel::switchStartup(BackgroundItem, bool) { co_return; }

QCoro::Task<> AppModel::removeStartup(BackgroundItem) { co_return; }
