/*
 * Decides, from plain values, the Applications screen's face, which applications a section lists
 * and in what order, and the sentences of rows, headers and panes. list filters out protected and
 * non-matching applications, then applies a section's filter or sort, then the optional
 * largest-first sort. The only disk access is hasSignature, reached through the probe the caller
 * passes in. Each sentence comes through T or Tn as an English and a Korean form.
 */
#include "screens/apps/AppsRules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QString>

#include "apps/LeftoverFinder.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"

namespace AppsRules {
namespace {

// 180 days.
constexpr std::chrono::seconds unusedAfter{15'552'000};

// Code point order of the composed text: UTF-8 bytes compare in that order.
std::string sortKey(const std::string& text) {
    // NFC composes decomposed accents, so the same name typed either way gives the same key.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

// Computes each key once, then sorts (key, index) pairs, so the normalisation in sortKey runs once
// per application instead of on every comparison. The applications are moved out of the vector and
// back in sorted order; callers skip the call on an empty list.
template <typename Key>
void stableSortBy(std::vector<AppInfo>& apps, Key key) {
    std::vector<std::pair<decltype(key(apps.front())), std::size_t>> keys;
    keys.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) keys.emplace_back(key(apps[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AppInfo> sorted;
    sorted.reserve(apps.size());
    for (const auto& k : keys) sorted.push_back(std::move(apps[k.second]));
    apps = std::move(sorted);
}

}  // namespace

// A value outside the enum falls through to "intro".
std::string_view name(Face face) {
    switch (face) {
        case Face::intro: return "intro";
        case Face::loading: return "loading";
        case Face::empty: return "empty";
        case Face::items: return "items";
        case Face::browser: return "browser";
    }
    return "intro";
}

bool itemSection(AppSection section) {
    return section == AppSection::updates || section == AppSection::leftovers || section == AppSection::installers ||
           section == AppSection::audio;
}

// The order of checks decides. No applications while loading shows loading, even in an item
// section; none and no listing yet shows intro; item sections show items once listed; otherwise,
// when none are unprotected (an empty list included, where none_of is true), empty.
Face face(const std::vector<AppInfo>& apps, bool loading, bool listed, AppSection section) {
    if (apps.empty() && loading) return Face::loading;
    if (apps.empty() && !listed) return Face::intro;
    if (itemSection(section)) return Face::items;
    if (std::none_of(apps.begin(), apps.end(), [](const AppInfo& a) { return !a.isProtected; })) return Face::empty;
    return Face::browser;
}

// The error_code overload makes a failed check return false instead of throwing, so an unreadable
// bundle counts as unsigned.
bool hasSignature(const AppInfo& app) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(app.path) / "Contents/_CodeSignature", error);
}

std::vector<AppInfo> list(const std::vector<AppInfo>& apps, const ListQuery& query, const SignatureProbe& signedApp) {
    std::vector<AppInfo> rows;
    for (const AppInfo& app : apps)
        if (!app.isProtected && LeftoverFinder::matches(query.query, app.name, app.bundleID, {})) rows.push_back(app);
    auto keep = [&rows](auto test) { std::erase_if(rows, [&](const AppInfo& a) { return !test(a); }); };
    switch (query.section) {
        case AppSection::unused:
            // Applications with no last-used date are never listed as unused; the rest must be
            // strictly older than now minus 180 days.
            keep([&](const AppInfo& a) { return a.lastUsed && *a.lastUsed < query.now - unusedAfter; });
            break;
        case AppSection::suspicious:
            // The probe runs only for applications that are not 32-bit, since || stops at the
            // first true.
            keep([&](const AppInfo& a) { return a.is32Bit() || !signedApp(a); });
            break;
        case AppSection::store:
            // false sorts before true, so App Store applications come first, each group by name.
            if (!rows.empty()) stableSortBy(rows, [](const AppInfo& a) { return std::pair(!a.isAppStore, sortKey(a.name)); });
            break;
        case AppSection::vendor:
            if (!rows.empty()) stableSortBy(rows, [](const AppInfo& a) { return std::pair(sortKey(a.vendor()), sortKey(a.name)); });
            break;
        case AppSection::bits32:
            keep([](const AppInfo& a) { return a.is32Bit(); });
            break;
        default:
            break;
    }
    // Runs after the section's order and is stable, so applications of equal size keep that order;
    // in the store and vendor sections it replaces the grouping as the main order.
    if (query.largest)
        std::stable_sort(rows.begin(), rows.end(), [](const AppInfo& a, const AppInfo& b) { return a.bytes > b.bytes; });
    return rows;
}

std::string subtitle(const AppInfo& app, AppSection section) {
    switch (section) {
        case AppSection::suspicious:
            return app.is32Bit() ? T("32-bit only: macOS no longer opens it", "32비트 전용: macOS가 더는 열지 않음")
                                 : T("Not signed by its developer", "개발자 서명 없음");
        case AppSection::store:
            return app.isAppStore ? std::string("App Store") : T("Other sources", "그 밖의 출처");
        case AppSection::vendor:
            return app.vendor();
        default:
            break;
    }
    // A size of zero or below is shown as still being measured.
    const std::string size = app.bytes <= 0 ? T("Measuring", "재는 중") : fileSize(app.bytes);
    std::string last;
    if (!app.lastUsed)
        last = T("last opened unknown", "마지막 사용일 모름");
    else
        last = T("opened " + day(*app.lastUsed, false), day(*app.lastUsed, false) + "에 열음");
    return size + " · " + last;
}

std::string emptySentence(AppSection section) {
    switch (section) {
        case AppSection::unused: return T("No app has gone unopened for 6 months.", "6개월 동안 열지 않은 앱이 없습니다.");
        case AppSection::bits32: return T("No 32-bit apps.", "32비트 앱이 없습니다.");
        default: return T("No apps match.", "맞는 앱이 없습니다.");
    }
}

std::string detailTag(const CleanItem& item) { return LeftoverKinds::label(item.kind); }

std::string paneTag(const CleanItem& item) { return item.group ? *item.group : LeftoverKinds::label(item.kind); }

// Tn picks the English form by count; the Korean text has a single form with the number.
std::string updatesHeader(std::size_t count) {
    const std::string n = std::to_string(count);
    return Tn(static_cast<std::int64_t>(count), "1 update available", n + " updates available", "업데이트 " + n + "개");
}

bool upToDate(const std::vector<AppUpdate>& updates, bool checking) { return updates.empty() && !checking; }

// Sections without a pane get an empty heading and explanation.
PaneText paneText(AppSection section) {
    switch (section) {
        case AppSection::leftovers:
            return {T("Files of apps that are no longer on this Mac", "이 맥에 없는 앱이 남긴 파일"),
                    T("Their app was removed without them, and nothing else uses them. Caches and logs are removed "
                      "at once; the rest go to the Trash.",
                      "앱은 지워졌는데 남은 파일이며 다른 곳에서 쓰지 않습니다. 캐시와 로그는 바로 지우고, 나머지는 "
                      "휴지통으로 옮깁니다.")};
        case AppSection::installers:
            return {T("Installers you already used", "이미 쓴 설치 파일"),
                    T("Disk images and packages in Downloads and Desktop. Not ticked: only you know whether you "
                      "still need them.",
                      "다운로드와 데스크탑의 디스크 이미지와 설치 패키지입니다. 아직 필요한지는 본인만 알기에 "
                      "선택하지 않았습니다.")};
        case AppSection::audio:
            return {T("Audio plug-ins", "오디오 플러그인"),
                    T("Instruments and effects for music apps. Remove the ones you no longer use.",
                      "음악 앱의 악기와 효과입니다. 쓰지 않는 것을 지우세요.")};
        default:
            return {};
    }
}

}  // namespace AppsRules
