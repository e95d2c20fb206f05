#include "cleanup/CacheScanner.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "cleanup/CleanupPaths.h"
#include "cleanup/ScanSupport.h"
#include "cleanup/SizingPlan.h"
#include "cleanup/VersionsAndRuntimes.h"
#include "cleanup/TrashBins.h"
#include "foundation/Localization.h"
#include "foundation/SafetyGuard.h"
#include "base/StopFlag.h"
#include "platform/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

struct CategoryText {
    std::string_view id;
    std::string_view titleEn, titleKo;
    std::string_view detailEn, detailKo;
};

// In the order the scan returns them.
constexpr CategoryText categories[] = {
    {"caches", "App caches", "앱 캐시",
     "Files apps keep so they open and load faster. They pile up with every app you use and are rarely "
     "trimmed. Removing them is safe: apps build them again when needed.",
     "앱이 더 빨리 열리고 불러오려고 보관하는 파일입니다. 쓰는 앱마다 쌓이고 거의 줄어들지 않습니다. 지워도 "
     "안전합니다. 필요하면 앱이 다시 만듭니다."},
    {"logs", "App logs", "앱 로그",
     "Records apps write while they run. They grow every day and old ones are rarely read. Unless you are "
     "reporting a problem right now, they are safe to remove.",
     "앱이 실행 중에 남기는 기록입니다. 매일 늘어나고 오래된 기록은 거의 읽히지 않습니다. 지금 문제를 신고하는 "
     "중이 아니라면 지워도 안전합니다."},
    {"system", "System caches and logs", "시스템 캐시와 로그",
     "Caches inside sandboxed and Electron apps, the per-user macOS cache, the download history log and "
     "preference files that no longer open. Apps rebuild what they need.",
     "샌드박스·Electron 앱 안의 캐시, macOS 사용자별 캐시, 다운로드 기록 로그, 더는 열리지 않는 환경설정 "
     "파일입니다. 앱이 필요한 것을 다시 만듭니다."},
    {"xcode", "Xcode", "Xcode",
     "Build output, device support files and simulator caches. Xcode makes them again on the next build or "
     "device connection.",
     "빌드 결과물, 기기 지원 파일, 시뮬레이터 캐시입니다. 다음 빌드나 기기 연결 때 Xcode가 다시 만듭니다."},
    {"backups", "iOS device backups", "iOS 기기 백업",
     "Backups of iPhones and iPads made on this Mac. Older ones are ticked; the newest stays unticked.",
     "이 맥에서 만든 iPhone·iPad 백업입니다. 오래된 것만 선택하고 가장 최근 것은 선택하지 않습니다."},
    {"mail", "Mail attachments", "메일 첨부파일",
     "Copies of attachments you opened. The originals stay in your mail; Mail downloads them again when you "
     "open the message.",
     "열어 본 첨부파일의 사본입니다. 원본은 메일에 남아 있고, 메시지를 열면 Mail이 다시 내려받습니다."},
    {"devtools", "Developer tools", "개발 도구",
     "Download and build caches of package managers. They fill again as you install and build.",
     "패키지 관리자의 다운로드·빌드 캐시입니다. 설치하고 빌드하면 다시 채워집니다."},
    {"aitools", "AI tools", "AI 도구",
     "Caches, logs and old versions of AI coding tools. Conversations, sign-ins and settings are never "
     "listed. Models are listed but not ticked.",
     "AI 코딩 도구의 캐시, 로그, 이전 버전입니다. 대화 기록, 로그인 정보, 설정은 목록에 넣지 않습니다. 모델은 "
     "보여 주되 선택하지 않습니다."},
    {"installers", "Disk images and installers", "디스크 이미지와 설치 파일",
     "Files ending in .dmg or .pkg in Downloads and on the Desktop. Not ticked: check that the app is "
     "installed first.",
     "다운로드와 데스크탑의 .dmg, .pkg 파일입니다. 선택하지 않은 상태로 보여 드립니다. 앱을 설치했는지 먼저 "
     "확인하세요."},
    {"large", "Large files", "큰 파일",
     "Files of 100 MB or more in your home folder. Not ticked: these are your own files.",
     "홈 폴더의 100MB 이상 파일입니다. 내 파일이므로 선택하지 않은 상태로 보여 드립니다."},
    {"trash", "Trash Bins", "휴지통", "Emptying cannot be undone.", "비우면 되돌릴 수 없습니다."},
};

constexpr std::string_view cachePrefix = "Library/Caches/";
constexpr std::string_view childrenRows = "children";
constexpr std::int64_t versionLimit = 3000;
constexpr int largeFileLimit = 500;
constexpr std::string_view installerFolders[] = {"Downloads", "Desktop"};

// A rule's bilingual list: English first, Korean second.
std::optional<std::string> choose(const std::vector<std::string>& texts) {
    if (texts.empty()) return std::nullopt;
    if (texts.size() == 1) return texts[0];
    return T(texts[0], texts[1]);
}

CacheCategory category(std::size_t index, const std::vector<CacheSource>& sources) {
    const CategoryText& text = categories[index];
    std::string title = text.id == "xcode" ? std::string(text.titleEn) : T(text.titleEn, text.titleKo);
    CacheCategory result =
        CacheCategory::assembled(std::string(text.id), title, T(text.detailEn, text.detailKo), sources);
    // An item is its path: two sources reaching the same path (a rule and a
    // built-in probe) would count its bytes twice and show it twice.
    std::set<std::string> seen;
    std::erase_if(result.items, [&](const CleanItem& item) { return !seen.insert(item.path).second; });
    return result;
}

std::vector<CacheSource> slice(const std::vector<CacheSource>& sources, std::size_t from, std::size_t to) {
    return {sources.begin() + static_cast<std::ptrdiff_t>(from), sources.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

const std::vector<std::string> CacheScanner::consentFolders = {"Downloads", "Desktop", "Documents"};

CacheScanner::CacheScanner(fs::path home, std::set<std::string> leaveOut)
    : home(std::move(home)), leaveOut(std::move(leaveOut)), root(SystemPaths::root()) {}

const std::vector<std::string>& CacheScanner::devInCaches() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        const auto& ours = CleanupPaths::bundled().ours;
        if (auto it = ours.find("devtools"); it != ours.end()) {
            for (const auto& rule : it->second) {
                if (rule.path.starts_with(cachePrefix)) result.push_back(rule.path.substr(cachePrefix.size()));
            }
        }
        return result;
    }();
    return names;
}

const std::string& CacheScanner::modelNote() {
    static const std::string note = T("A model you downloaded. Anything that uses it has to download it again.",
                                      "직접 내려받은 모델입니다. 이 모델을 쓰는 도구는 다시 내려받아야 합니다.");
    return note;
}

const std::vector<std::string>& CacheScanner::adminRoots() { return SystemFolders::adminRoots; }

std::optional<fs::path> CacheScanner::darwinCache() { return SystemFolders::darwinCache(); }

bool CacheScanner::stopped() const { return stop && stop->stopped(); }

std::vector<CacheSource> CacheScanner::run(const SizingPlan& plan, SizeMemo* memo) const {
    auto sources = plan.run(stop.get(), memo);
    // A folder listed through a link in the home folder (a Caches folder that
    // leads into Documents, say) shows what lies elsewhere under junk's name;
    // the Trash manager refuses such paths, so they are not offered at all.
    // The source then says it holds more than it shows.
    const SafetyGuard guard(home, {});
    for (auto& source : sources) {
        if (std::erase_if(source.items, [&](const CleanItem& item) { return guard.reachedThroughLink(item.path); }))
            source.unreadable = true;
    }
    return sources;
}

void CacheScanner::planListed(SizingPlan& plan, const std::string& categoryId) const {
    const CleanupPaths& file = CleanupPaths::bundled();
    if (auto it = file.ours.find(categoryId); it != file.ours.end()) {
        for (const auto& rule : it->second) {
            LeftoverKind kind = rule.kind.value_or(LeftoverKind::cache);
            bool ticked = rule.tick.value_or(true);
            fs::path location = ScanSupport::appended(home, rule.path);
            if (rule.rows == childrenRows) {
                plan.entries(location, kind, ticked, choose(rule.group), choose(rule.note));
            } else {
                std::string label = choose(rule.label).value_or(ScanSupport::lastComponent(rule.path));
                plan.probe(location, std::move(label), kind, ticked, choose(rule.group).value_or(""),
                           choose(rule.note));
            }
        }
    }
    for (const auto& entry : file.macCleanupPy.usable()) {
        if (entry.category != categoryId) continue;
        auto relative = CleanupPaths::homeRelative(entry.path);
        if (!relative) continue;
        fs::path location = ScanSupport::appended(home, relative->rel);
        if (relative->children) {
            plan.entries(location, LeftoverKind::other, false, entry.group, std::nullopt);
        } else {
            plan.probe(location, ScanSupport::lastComponent(relative->rel), LeftoverKind::other, false, entry.group);
        }
    }
}

std::vector<CacheSource> CacheScanner::planned(void (CacheScanner::*step)(SizingPlan&) const) const {
    SizingPlan plan;
    (this->*step)(plan);
    return run(plan);
}

std::vector<CacheSource> CacheScanner::listed(const std::string& categoryId) const {
    SizingPlan plan;
    planListed(plan, categoryId);
    return run(plan);
}

void CacheScanner::planTrash(SizingPlan& plan) const {
    plan.entries(home / ".Trash", LeftoverKind::other, false, std::nullopt, std::nullopt);
    // Other volumes' trash folders are sized even after a stop: they are few
    // and the category would otherwise hide what the drives hold.
    for (const auto& folder : TrashBins::volumes(static_cast<std::uint32_t>(::getuid()), root)) {
        std::size_t source = plan.addSource();
        SizingPlan::Candidate candidate{
            CleanItem{folder.string(), folder.parent_path().parent_path().filename().string(), 0, LeftoverKind::other,
                      false, T("External drives", "외장 드라이브"), std::nullopt, std::nullopt}};
        candidate.stoppable = false;
        plan.add(source, std::move(candidate));
    }
}

std::vector<CacheCategory> CacheScanner::scan(std::int64_t largeFilesFrom) const {
    SizeMemo memo;
    std::vector<CacheCategory> result;
    result.reserve(std::size(categories));

    // Steps that only size run together on the sizing threads; steps that
    // need the sizes of earlier ones, or walk on their own, run between them
    // so that a stop cuts the scan where a one-by-one run would.
    SizingPlan first;
    std::vector<std::size_t> bounds{0};
    const auto& skip = devInCaches();
    first.entries(home / "Library/Caches", LeftoverKind::cache, true, std::nullopt, std::nullopt,
                  [&](const std::string& name) { return std::find(skip.begin(), skip.end(), name) == skip.end(); });
    bounds.push_back(first.sourceCount());
    first.entries(home / "Library/Logs", LeftoverKind::log, true, std::nullopt, std::nullopt);
    bounds.push_back(first.sourceCount());
    planMoreCaches(first);
    planListed(first, "system");
    planQuarantineLog(first);
    planBrokenPreferences(first);
    planSystemWide(first);
    bounds.push_back(first.sourceCount());
    auto sized = run(first, &memo);
    result.push_back(category(0, slice(sized, bounds[0], bounds[1])));
    result.push_back(category(1, slice(sized, bounds[1], bounds[2])));
    auto systemSources = slice(sized, bounds[2], bounds[3]);
    systemSources.push_back(
        CacheSource{SpecialItems::documentVersions(home, leaveOut, versionLimit, stop.get()), false});
    result.push_back(category(2, systemSources));

    SizingPlan xcodePlan;
    planListed(xcodePlan, "xcode");
    planMoreXcode(xcodePlan);
    auto xcode = run(xcodePlan, &memo);
    if (system && !stopped()) xcode.push_back(CacheSource{SpecialItems::listRuntimes(), false});
    result.push_back(category(3, xcode));

    SizingPlan more;
    bounds = {0};
    planIosBackups(more);
    bounds.push_back(more.sourceCount());
    planMailAttachments(more);
    bounds.push_back(more.sourceCount());
    planListed(more, "devtools");
    bounds.push_back(more.sourceCount());
    planAiTools(more);
    bounds.push_back(more.sourceCount());
    planInstallers(more);
    bounds.push_back(more.sourceCount());
    sized = run(more, &memo);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        result.push_back(category(4 + i, slice(sized, bounds[i], bounds[i + 1])));
    }

    CacheCategory& installers = result.back();
    for (auto name : installerFolders) {
        if (leaveOut.contains(std::string(name))) installers.leftOut.emplace_back(name);
    }
    std::set<std::string> installerPaths;
    for (const auto& item : installers.items) installerPaths.insert(item.path);
    CacheSource large = largeFiles(largeFilesFrom, largeFileLimit);
    std::erase_if(large.items, [&](const CleanItem& item) { return installerPaths.contains(item.path); });
    result.push_back(category(9, {large}));
    for (const auto& name : consentFolders) {
        if (leaveOut.contains(name)) result.back().leftOut.push_back(name);
    }

    SizingPlan trash;
    planTrash(trash);
    result.push_back(category(10, run(trash, &memo)));
    result.back().reportOnly = true;
    return result;
}
