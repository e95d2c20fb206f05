#include "cleanup/CacheScanner.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "cleanup/CleanupPaths.h"
#include "base/Text.h"
#include "cleanup/ScanSupport.h"
#include "cleanup/SizingPlan.h"
#include "cleanup/VersionsAndRuntimes.h"
#include "cleanup/TrashBins.h"
#include "foundation/Localization.h"
#include "foundation/SafetyGuard.h"
#include "base/StopFlag.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view cachePrefix = "Library/Caches/";
constexpr std::string_view childrenRows = "children";
constexpr std::int64_t versionLimit = 3000;
constexpr int largeFileLimit = 500;

// A rule's bilingual list: English first, Korean second.
std::optional<std::string> choose(const std::vector<std::string>& texts) {
    if (texts.empty()) return std::nullopt;
    if (texts.size() == 1) return texts[0];
    return T(texts[0], texts[1]);
}

std::vector<CacheSource> slice(const std::vector<CacheSource>& sources, std::size_t from, std::size_t to) {
    return {sources.begin() + static_cast<std::ptrdiff_t>(from), sources.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

const std::vector<std::string> CacheScanner::consentFolders = {"Downloads", "Desktop", "Documents"};

CacheScanner::CacheScanner(const Environment& env, std::set<std::string> leaveOut)
    : home(env.home), leaveOut(std::move(leaveOut)), root(env.root), env(env) {}

const CleanupPaths& CacheScanner::rules() const { return CleanupPaths::bundled(env.resources); }

const std::vector<std::string>& CacheScanner::devInCaches(const CleanupPaths& rules) {
    static std::mutex lock;
    static std::map<const CleanupPaths*, std::vector<std::string>> memo;
    std::lock_guard guard(lock);
    auto [at, fresh] = memo.try_emplace(&rules);
    if (!fresh) return at->second;
    at->second = [&rules] {
        std::vector<std::string> result;
        const auto& ours = rules.ours;
        if (auto it = ours.find("devtools"); it != ours.end()) {
            for (const auto& rule : it->second) {
                if (rule.path.starts_with(cachePrefix)) result.push_back(rule.path.substr(cachePrefix.size()));
            }
        }
        return result;
    }();
    return at->second;
}

const std::string& CacheScanner::modelNote() {
    static const std::string note = T("A model you downloaded. Anything that uses it has to download it again.",
                                      "직접 내려받은 모델입니다. 이 모델을 쓰는 도구는 다시 내려받아야 합니다.");
    return note;
}

const std::vector<std::string>& CacheScanner::adminRoots() { return SystemFolders::adminRoots; }

std::optional<fs::path> CacheScanner::darwinCache() const { return env.darwinUserCache; }

bool CacheScanner::stopped() const { return stop && stop->stopped(); }

std::vector<CacheSource> CacheScanner::run(const SizingPlan& plan, SizeMemo* memo) const {
    auto sources = plan.run(stop, memo);
    // A folder listed through a link in the home folder (a Caches folder that
    // leads into Documents, say) shows what lies elsewhere under junk's name;
    // the Trash manager refuses such paths, so they are not offered at all.
    // The source then says it holds more than it shows.
    const SafetyGuard guard(home, {}, root, env.darwinUserCache);
    // The answer depends only on the folders above an item, which most items
    // share with others: each folder is looked at once.
    std::map<std::string, bool> throughLink;
    auto reachedThroughLink = [&](const CleanItem& item) {
        auto [at, fresh] = throughLink.try_emplace(fs::path(item.path).parent_path().string());
        if (fresh) at->second = guard.reachedThroughLink(item.path);
        return at->second;
    };
    for (auto& source : sources) {
        if (std::erase_if(source.items, reachedThroughLink)) source.unreadable = true;
    }
    return sources;
}

void CacheScanner::planListed(SizingPlan& plan, const std::string& categoryId) const {
    const CleanupPaths& file = rules();
    if (auto it = file.ours.find(categoryId); it != file.ours.end()) {
        for (const auto& rule : it->second) {
            LeftoverKind kind = rule.kind.value_or(LeftoverKind::cache);
            bool ticked = rule.tick.value_or(true);
            fs::path location = ScanSupport::appended(home, rule.path);
            if (rule.rows == childrenRows) {
                plan.entries(location, kind, ticked, choose(rule.group), choose(rule.note));
            } else {
                std::string label = choose(rule.label).value_or(std::string(Text::lastComponent(rule.path)));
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
            plan.probe(location, std::string(Text::lastComponent(relative->rel)), LeftoverKind::other, false,
                       entry.group);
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

// One junk category: its texts, the steps that find its sources and what the
// scan does with them afterwards.
struct CacheScanner::CategoryPlan {
    // What a category's own walk may look at: the categories before it and
    // the size from which a file counts as large.
    struct SoFar {
        const std::vector<CacheCategory>& categories;
        std::int64_t largeFilesFrom;
    };
    using Step = std::function<void(const CacheScanner&, SizingPlan&)>;
    using Walk = std::function<void(const CacheScanner&, std::vector<CacheSource>&, const SoFar&)>;

    std::string_view id;
    // No Korean title: a name shown as it is in every language.
    std::string_view titleEn, titleKo;
    std::string_view detailEn, detailKo;
    // Categories of one round are planned together and sized at once.
    int round;
    // In the order of the category's sources.
    std::vector<Step> steps;
    // Sources that need the round's sizes or walk on their own, found once
    // the round is sized and added after the planned ones.
    Walk walk;
    // Folders that, when the scan leaves them out, the category says it did.
    std::vector<std::string> leftOutFolders;
    bool reportOnly = false;
};

// In the order the scan returns them.
const std::vector<CacheScanner::CategoryPlan>& CacheScanner::categoryPlans() {
    using SoFar = CategoryPlan::SoFar;
    auto listed = [](std::string_view id) -> CategoryPlan::Step {
        return [id](const CacheScanner& s, SizingPlan& plan) { s.planListed(plan, std::string(id)); };
    };
    static const std::vector<CategoryPlan> plans = {
        {"caches", "App caches", "앱 캐시",
         "Files apps keep so they open and load faster. They pile up with every app you use and are rarely "
         "trimmed. Removing them is safe: apps build them again when needed.",
         "앱이 더 빨리 열리고 불러오려고 보관하는 파일입니다. 쓰는 앱마다 쌓이고 거의 줄어들지 않습니다. 지워도 "
         "안전합니다. 필요하면 앱이 다시 만듭니다.",
         1,
         {[](const CacheScanner& s, SizingPlan& plan) {
             // The developer tools' folders here are that category's.
             const auto& skip = devInCaches(s.rules());
             auto notDevTools = [&](const std::string& name) {
                 return std::find(skip.begin(), skip.end(), name) == skip.end();
             };
             plan.entries(s.home / "Library/Caches", LeftoverKind::cache, true, std::nullopt, std::nullopt,
                          notDevTools);
         }},
         {}, {}},
        {"logs", "App logs", "앱 로그",
         "Records apps write while they run. They grow every day and old ones are rarely read. Unless you are "
         "reporting a problem right now, they are safe to remove.",
         "앱이 실행 중에 남기는 기록입니다. 매일 늘어나고 오래된 기록은 거의 읽히지 않습니다. 지금 문제를 신고하는 "
         "중이 아니라면 지워도 안전합니다.",
         1,
         {[](const CacheScanner& s, SizingPlan& plan) {
             plan.entries(s.home / "Library/Logs", LeftoverKind::log, true, std::nullopt, std::nullopt);
         }},
         {}, {}},
        {"system", "System caches and logs", "시스템 캐시와 로그",
         "Caches inside sandboxed and Electron apps, the per-user macOS cache, the download history log and "
         "preference files that no longer open. Apps rebuild what they need.",
         "샌드박스·Electron 앱 안의 캐시, macOS 사용자별 캐시, 다운로드 기록 로그, 더는 열리지 않는 환경설정 "
         "파일입니다. 앱이 필요한 것을 다시 만듭니다.",
         1,
         {&CacheScanner::planMoreCaches, listed("system"), &CacheScanner::planQuarantineLog,
          &CacheScanner::planBrokenPreferences, &CacheScanner::planSystemWide},
         [](const CacheScanner& s, std::vector<CacheSource>& sources, const SoFar&) {
             sources.push_back(
                 CacheSource{SpecialItems::documentVersions(s.home, s.leaveOut, versionLimit, s.stop, s.env.versions), false});
         },
         {}},
        {"xcode", "Xcode", "",
         "Build output, device support files and simulator caches. Xcode makes them again on the next build or "
         "device connection.",
         "빌드 결과물, 기기 지원 파일, 시뮬레이터 캐시입니다. 다음 빌드나 기기 연결 때 Xcode가 다시 만듭니다.",
         2,
         {listed("xcode"), &CacheScanner::planMoreXcode},
         [](const CacheScanner& s, std::vector<CacheSource>& sources, const SoFar&) {
             if (s.system && !s.stopped()) sources.push_back(CacheSource{SpecialItems::listRuntimes(s.env), false});
         },
         {}},
        {"backups", "iOS device backups", "iOS 기기 백업",
         "Backups of iPhones and iPads made on this Mac. Older ones are ticked; the newest stays unticked.",
         "이 맥에서 만든 iPhone·iPad 백업입니다. 오래된 것만 선택하고 가장 최근 것은 선택하지 않습니다.",
         3,
         {&CacheScanner::planIosBackups},
         {}, {}},
        {"mail", "Mail attachments", "메일 첨부파일",
         "Copies of attachments you opened. The originals stay in your mail; Mail downloads them again when you "
         "open the message.",
         "열어 본 첨부파일의 사본입니다. 원본은 메일에 남아 있고, 메시지를 열면 Mail이 다시 내려받습니다.",
         3,
         {&CacheScanner::planMailAttachments},
         {}, {}},
        {"devtools", "Developer tools", "개발 도구",
         "Download and build caches of package managers. They fill again as you install and build.",
         "패키지 관리자의 다운로드·빌드 캐시입니다. 설치하고 빌드하면 다시 채워집니다.",
         3,
         {listed("devtools")},
         {}, {}},
        {"aitools", "AI tools", "AI 도구",
         "Caches, logs and old versions of AI coding tools. Conversations, sign-ins and settings are never "
         "listed. Models are listed but not ticked.",
         "AI 코딩 도구의 캐시, 로그, 이전 버전입니다. 대화 기록, 로그인 정보, 설정은 목록에 넣지 않습니다. 모델은 "
         "보여 주되 선택하지 않습니다.",
         3,
         {&CacheScanner::planAiTools},
         {}, {}},
        {"installers", "Disk images and installers", "디스크 이미지와 설치 파일",
         "Files ending in .dmg or .pkg in Downloads and on the Desktop. Not ticked: check that the app is "
         "installed first.",
         "다운로드와 데스크탑의 .dmg, .pkg 파일입니다. 선택하지 않은 상태로 보여 드립니다. 앱을 설치했는지 먼저 "
         "확인하세요.",
         3,
         {&CacheScanner::planInstallers},
         {},
         {"Downloads", "Desktop"}},
        {"large", "Large files", "큰 파일",
         "Files of 100 MB or more in your home folder. Not ticked: these are your own files.",
         "홈 폴더의 100MB 이상 파일입니다. 내 파일이므로 선택하지 않은 상태로 보여 드립니다.",
         4,
         {},
         [](const CacheScanner& s, std::vector<CacheSource>& sources, const SoFar& soFar) {
             // A disk image already offered as an installer is not offered twice.
             std::set<std::string> installerPaths;
             for (const auto& category : soFar.categories)
                 if (category.id == "installers")
                     for (const auto& item : category.items) installerPaths.insert(item.path);
             CacheSource large = s.largeFiles(soFar.largeFilesFrom, largeFileLimit);
             std::erase_if(large.items, [&](const CleanItem& item) { return installerPaths.contains(item.path); });
             sources.push_back(std::move(large));
         },
         consentFolders},
        {"trash", "Trash Bins", "휴지통", "Emptying cannot be undone.", "비우면 되돌릴 수 없습니다.",
         5,
         {&CacheScanner::planTrash},
         {}, {}, true},
    };
    return plans;
}

std::vector<CacheCategory> CacheScanner::scan(std::int64_t largeFilesFrom) const {
    const std::vector<CategoryPlan>& plans = categoryPlans();
    SizeMemo memo;
    std::vector<CacheCategory> result;
    result.reserve(plans.size());

    // Steps that only size run together on the sizing threads; rounds run one
    // after another, and a walk after its round, so that a stop cuts the scan
    // where a one-by-one run would.
    for (auto first = plans.begin(); first != plans.end();) {
        const auto last =
            std::find_if(first, plans.end(), [&](const CategoryPlan& p) { return p.round != first->round; });
        SizingPlan plan;
        std::vector<std::size_t> bounds{0};
        for (auto p = first; p != last; ++p) {
            for (const auto& step : p->steps) step(*this, plan);
            bounds.push_back(plan.sourceCount());
        }
        const std::vector<CacheSource> sized = plan.sourceCount() ? run(plan, &memo) : std::vector<CacheSource>{};
        for (auto p = first; p != last; ++p) {
            const auto i = static_cast<std::size_t>(p - first);
            std::vector<CacheSource> sources = slice(sized, bounds[i], bounds[i + 1]);
            if (p->walk) p->walk(*this, sources, CategoryPlan::SoFar{result, largeFilesFrom});
            result.push_back(finished(*p, sources));
        }
        first = last;
    }
    return result;
}

CacheCategory CacheScanner::finished(const CategoryPlan& plan, const std::vector<CacheSource>& sources) const {
    const std::string title = plan.titleKo.empty() ? std::string(plan.titleEn) : T(plan.titleEn, plan.titleKo);
    CacheCategory category = CacheCategory::assembled(std::string(plan.id), title, T(plan.detailEn, plan.detailKo), sources);
    // An item is its path: two sources reaching the same path (a rule and a
    // built-in probe) would count its bytes twice and show it twice.
    std::set<std::string> seen;
    std::erase_if(category.items, [&](const CleanItem& item) { return !seen.insert(item.path).second; });
    for (const auto& folder : plan.leftOutFolders)
        if (leaveOut.contains(folder)) category.leftOut.push_back(folder);
    category.reportOnly = plan.reportOnly;
    return category;
}

CacheCategory CacheScanner::trashBins() const {
    const std::vector<CategoryPlan>& plans = categoryPlans();
    const auto trash = std::find_if(plans.begin(), plans.end(), [](const CategoryPlan& p) { return p.id == "trash"; });
    SizingPlan plan;
    for (const auto& step : trash->steps) step(*this, plan);
    return finished(*trash, run(plan));
}
