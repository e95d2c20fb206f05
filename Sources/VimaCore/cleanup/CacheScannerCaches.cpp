/*
 * Registers more cache locations with a SizingPlan: each sandboxed app's container cache, the
 * Electron cache folders of apps under Application Support, two fixed app paths, Xcode and
 * simulator data, the per-user Darwin cache when `system` is set, and AI tool data with old Claude
 * Code versions and Hugging Face downloads. The plan methods only add probes, listings and entries
 * to the plan they are given. Each public method passes one of them to `planned` and returns what
 * it gives. childrenOf builds a plan of its own for a single folder.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <unistd.h>

#include "cleanup/CacheScanner.h"
#include "base/Text.h"
#include "cleanup/ScanSupport.h"
#include "cleanup/SizingPlan.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/VersionOrder.h"

namespace fs = std::filesystem;

namespace {

// Sub-folders by which an app under Application Support shows itself as
// built on Electron.
constexpr std::array<std::string_view, 4> electronCaches = {"Cache", "Code Cache", "GPUCache",
                                                            "Service Worker/CacheStorage"};
// Their caches belong to "AI tools".
constexpr std::array<std::string_view, 2> electronExceptions = {"Cursor", "Claude"};
// Joins an app folder and its cache sub-folder into one label, e.g. "Foo" and "GPUCache" give "Foo
// · GPUCache".
constexpr std::string_view middleDot = " \u00B7 ";

// Entry filter: a name such as "com.apple.example" is left out, any other name is kept.
bool notApple(const std::string& name) { return !name.starts_with("com.apple."); }

// When FileIO::names gives nothing the list is empty, so callers just loop over nothing; sorting
// keeps the plan's order independent of the order the file system lists names in.
std::vector<std::string> sortedNames(const fs::path& folder) {
    auto names = FileIO::names(folder).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> linkTarget(const fs::path& link) {
    std::string buffer(PATH_MAX, '\0');
    // readlink writes no terminating NUL and returns the byte count, so the buffer is cut to
    // exactly that length; a path that is not a link fails and gives nothing.
    ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

}  // namespace

void CacheScanner::planMoreCaches(SizingPlan& plan) const {
    for (const auto& name : sortedNames(home / "Library/Containers")) {
        if (name.starts_with('.')) continue;
        // Checked before each probe, so a stop leaves the remaining containers unplanned.
        if (stopped()) break;
        plan.probe(home / "Library/Containers" / name / "Data/Library/Caches", name, LeftoverKind::cache, true,
                   T("Sandboxed app caches", "샌드박스 앱 캐시"));
    }
    const fs::path support = home / "Library/Application Support";
    for (const auto& name : sortedNames(support)) {
        if (std::find(electronExceptions.begin(), electronExceptions.end(), name) != electronExceptions.end()) {
            continue;
        }
        // Each sub-folder found is its own item, so one app can add up to four.
        for (auto sub : electronCaches) {
            const fs::path path = support / name / sub;
            if (!ScanSupport::exists(path)) continue;
            plan.probe(path, name + std::string(middleDot) + std::string(sub), LeftoverKind::cache, true,
                       T("Electron app caches", "Electron 앱 캐시"));
        }
    }
    plan.probe(support / "Spotify/PersistentCache", T("Streaming cache", "스트리밍 캐시"), LeftoverKind::cache, true,
               "Spotify");
    plan.probe(home / "Dropbox/.dropbox.cache", T("Sync cache", "동기화 캐시"), LeftoverKind::cache, true, "Dropbox");
    // The per-user Darwin cache is planned only when `system` is set and darwinCache finds a
    // folder.
    if (!system) return;
    if (auto folder = darwinCache()) {
        plan.entries(*folder, LeftoverKind::cache, true, T("macOS per-user cache", "macOS 사용자별 캐시"), std::nullopt,
                     notApple, false);
    }
}

void CacheScanner::planMoreXcode(SizingPlan& plan) const {
    plan.probe(home / "Library/Developer/Xcode/DerivedData/ModuleCache.noindex", T("Module cache", "모듈 캐시"),
               LeftoverKind::cache, true, "ModuleCaches");
    plan.probe(home / "Library/Caches/com.apple.dt.Xcode", T("Xcode cache", "Xcode 캐시"), LeftoverKind::cache, true,
               "Xcode");
    // Unticked, with a note; only names holding a hyphen are listed, so a file like
    // "device_set.plist" beside the device folders is left out.
    plan.entries(home / "Library/Developer/CoreSimulator/Devices", LeftoverKind::other, false,
                 T("Simulator devices", "시뮬레이터 기기"),
                 T("Apps and data installed in this simulator go with it.",
                   "이 시뮬레이터에 설치한 앱과 데이터도 함께 지워집니다."),
                 [](const std::string& name) { return name.find('-') != std::string::npos; });
}

void CacheScanner::planAiTools(SizingPlan& plan) const {
    planListed(plan, "aitools");

    // The version the "claude" command runs is never offered; without the
    // link, the newest installed version stands in for it.
    const fs::path versions = home / ".local/share/claude/versions";
    std::optional<std::string> exempt;
    // The last component of the link's target is taken as the running version, e.g. a target
    // ending in "versions/2.1.0" exempts "2.1.0".
    if (auto target = linkTarget(home / ".local/bin/claude")) {
        exempt = std::string(Text::lastComponent(*target));
    } else {
        for (const auto& name : FileIO::names(versions).value_or(std::vector<std::string>{})) {
            // The first name seeds the choice and any name numericCompare ranks higher replaces
            // it; with no link and no versions nothing is exempt and every name is offered.
            if (!exempt || numericCompare(*exempt, name) < 0) exempt = name;
        }
    }
    plan.entries(versions, LeftoverKind::other, true, T("Claude Code, old versions", "Claude Code 이전 버전"),
                 std::nullopt, [&](const std::string& name) { return !exempt || name != *exempt; });
    plan.entries(home / ".cache/huggingface/hub", LeftoverKind::other, false,
                 T("Hugging Face models", "Hugging Face 모델"), modelNote(), [](const std::string& name) {
                     return name.starts_with("models--") || name.starts_with("datasets--");
                 });
}

std::vector<CacheSource> CacheScanner::moreCaches() const { return planned(&CacheScanner::planMoreCaches); }

std::vector<CacheSource> CacheScanner::moreXcode() const { return planned(&CacheScanner::planMoreXcode); }

std::vector<CacheSource> CacheScanner::aiTools() const { return planned(&CacheScanner::planAiTools); }

CacheSource CacheScanner::childrenOf(const fs::path& folder, const std::string& group,
                                     const std::shared_ptr<StopFlag>& stop) {
    SizingPlan plan;
    // The one entries call makes the plan's only source, which front() returns.
    plan.entries(folder, LeftoverKind::cache, true, group, std::nullopt, notApple, false);
    return plan.run(stop).front();
}
