/*
 * Checks the pure rules behind the apps screen: which face a section shows for a given listing
 * state, how each section filters and orders applications, the localized subtitles, sentences and
 * headers, and which tag an item pane shows. Most tests are case tables run in loops. A fixed
 * clock keeps the age checks independent of when the tests run, and LangScope forces a language
 * for one block and clears it on leaving.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "foundation/Localization.h"
#include "screens/apps/AppsRules.h"

using namespace std::chrono;
using AppsRules::Face;

namespace {

// A fixed "now" from which the 179- and 181-day ages below are measured.
const system_clock::time_point now = system_clock::from_time_t(1'800'000'000);

AppInfo appSized(std::string name, std::string id, std::int64_t bytes = 0) {
    AppInfo a;
    a.name = std::move(name);
    a.bundleID = std::move(id);
    a.path = "/Applications/" + a.name + ".app";
    a.bytes = bytes;
    return a;
}

std::vector<std::string> names(const std::vector<AppInfo>& apps) {
    std::vector<std::string> out;
    for (const AppInfo& a : apps) out.push_back(a.name);
    return out;
}

// Forces the language for as long as the scope lives and restores the default on leaving, even
// when an expectation fails.
struct LangScope {
    explicit LangScope(const char* code) { Lang::setForced(code); }
    ~LangScope() { Lang::setForced(std::nullopt); }
};

}  // namespace

TEST(AppsRules, TheFaceFollowsTheListingAndTheSection) {
    AppInfo system = appSized("Safari", "com.apple.Safari");
    system.isProtected = true;
    const AppInfo editor = appSized("Editor", "com.example.editor");
    struct Case {
        std::vector<AppInfo> apps;
        bool loading;
        bool listed;
        AppSection section;
        Face face;
    };
    // Traces: with no listing and no loading the face is intro; loading gives loading whether or
    // not a listing exists and the list is empty. A listing that found nothing shows empty in the
    // app sections, while the item sections stay on items.
    const Case cases[] = {
        {{}, false, false, AppSection::uninstaller, Face::intro},
        {{}, true, false, AppSection::updates, Face::loading},
        {{}, true, true, AppSection::uninstaller, Face::loading},
        // A listing that found nothing leaves every section within reach.
        {{}, false, true, AppSection::uninstaller, Face::empty},
        {{}, false, true, AppSection::unused, Face::empty},
        {{}, false, true, AppSection::leftovers, Face::items},
        {{}, false, true, AppSection::installers, Face::items},
        {{}, false, true, AppSection::audio, Face::items},
        {{system}, false, true, AppSection::uninstaller, Face::empty},
        {{system}, false, true, AppSection::updates, Face::items},
        {{system}, false, true, AppSection::audio, Face::items},
        // A refresh under way keeps the content on display.
        {{system, editor}, true, true, AppSection::uninstaller, Face::browser},
        {{editor}, false, true, AppSection::updates, Face::items},
        {{editor}, false, true, AppSection::leftovers, Face::items},
        {{editor}, false, true, AppSection::installers, Face::items},
        {{editor}, false, true, AppSection::audio, Face::items},
        {{editor}, false, true, AppSection::unused, Face::browser},
        {{editor}, false, true, AppSection::bits32, Face::browser},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppsRules::face(c.apps, c.loading, c.listed, c.section), c.face)
            << name(c.section) << " " << c.apps.size();
}

TEST(AppsRules, EachSectionListsAndOrdersItsApplications) {
    AppInfo system = appSized("Finder", "com.apple.finder");
    system.isProtected = true;
    AppInfo old = appSized("Old", "com.example.old", 10);
    // 181 days lands Old in unused and 179 days keeps Recent out, so the six-month cutoff falls
    // between them.
    old.lastUsed = now - hours(24 * 181);
    AppInfo recent = appSized("Recent", "com.example.recent", 30);
    recent.lastUsed = now - hours(24 * 179);
    AppInfo never = appSized("never", "org.never", 20);
    AppInfo legacy = appSized("Legacy", "com.legacy.tool", 30);
    legacy.archs = {7};  // 32-bit Intel
    AppInfo store = appSized("Store", "com.example.store", 5);
    store.isAppStore = true;
    // A second "Old" with a different identifier, used to check that equal names keep the input
    // order.
    AppInfo twin = appSized("Old", "net.twin.old", 10);  // the same name as `old`
    const std::vector<AppInfo> apps = {system, old, recent, never, legacy, store, twin};
    // Everything but Legacy and Store carries its signature.
    const std::set<std::string> unsignedApps = {legacy.path, store.path};
    auto probe = [&](const AppInfo& a) { return !unsignedApps.contains(a.path); };

    struct Case {
        AppSection section;
        std::string query;
        bool largest;
        std::vector<std::string> names;
    };
    // Uninstaller leaves out the protected Finder even when searched by name. Queries are trimmed
    // and case-blind ("  OLD " finds both Olds), a blank query lists everything, and a query also
    // matches the bundle identifier. Unused lists only Old, since apps without a last-used time
    // are not listed. Store puts the store app first, then the rest by name, with lower-case
    // "never" after every capitalised name. Largest sorts by size while keeping the section's
    // order for equal sizes: in store, Legacy (30) comes before Recent (30), and in uninstaller
    // Recent comes first.
    const Case cases[] = {
        {AppSection::uninstaller, "", false, {"Old", "Recent", "never", "Legacy", "Store", "Old"}},
        {AppSection::uninstaller, "  OLD ", false, {"Old", "Old"}},
        {AppSection::uninstaller, "   ", false, {"Old", "Recent", "never", "Legacy", "Store", "Old"}},
        {AppSection::uninstaller, "com.legacy", false, {"Legacy"}},
        {AppSection::uninstaller, "finder", false, {}},
        {AppSection::unused, "", false, {"Old"}},
        {AppSection::suspicious, "", false, {"Legacy", "Store"}},
        {AppSection::store, "", false, {"Store", "Legacy", "Old", "Old", "Recent", "never"}},
        // "never" has two parts, so its vendor is the whole identifier in
        // lower case, after every capitalised vendor.
        {AppSection::vendor, "", false, {"Old", "Recent", "Store", "Legacy", "Old", "never"}},
        {AppSection::bits32, "", false, {"Legacy"}},
        {AppSection::uninstaller, "", true, {"Recent", "Legacy", "never", "Old", "Old", "Store"}},
        {AppSection::store, "", true, {"Legacy", "Recent", "never", "Old", "Old", "Store"}},
    };
    for (const Case& c : cases) {
        const auto listed = AppsRules::list(apps, {c.section, c.query, c.largest, now}, probe);
        EXPECT_EQ(names(listed), c.names) << name(c.section) << " '" << c.query << "' " << c.largest;
    }
    // Equal names keep the model's order.
    const auto byStore = AppsRules::list(apps, {AppSection::store, "old", false, now}, probe);
    ASSERT_EQ(byStore.size(), 2u);
    EXPECT_EQ(byStore[0].bundleID, "com.example.old");
    EXPECT_EQ(byStore[1].bundleID, "net.twin.old");
}

TEST(AppsRules, SubtitlesAndSentencesInBothLanguages) {
    AppInfo signedApp = appSized("Editor", "com.example.editor");
    AppInfo legacy = appSized("Legacy", "com.legacy.tool", 2'500'000);
    legacy.archs = {7};
    AppInfo store = appSized("Store", "store");
    store.isAppStore = true;
    struct Case {
        const char* lang;
        AppInfo app;
        AppSection section;
        std::string subtitle;
    };
    // The subtitle depends on the section: in suspicious, any app not 32-bit reads as unsigned,
    // while in vendor a one-part identifier such as "store" is shown whole. A zero size reads as
    // measuring, and 2,500,000 bytes reads as "2.5 MB".
    const Case cases[] = {
        {"en", signedApp, AppSection::suspicious, "Not signed by its developer"},
        {"en", legacy, AppSection::suspicious, "32-bit only: macOS no longer opens it"},
        {"ko", legacy, AppSection::suspicious, "32비트 전용: macOS가 더는 열지 않음"},
        {"en", store, AppSection::store, "App Store"},
        {"ko", store, AppSection::store, "App Store"},
        {"ko", signedApp, AppSection::store, "그 밖의 출처"},
        {"en", legacy, AppSection::vendor, "Legacy"},
        {"en", store, AppSection::vendor, "store"},
        {"en", signedApp, AppSection::uninstaller, "Measuring · last opened unknown"},
        {"ko", signedApp, AppSection::unused, "재는 중 · 마지막 사용일 모름"},
        {"en", legacy, AppSection::bits32, "2.5 MB · last opened unknown"},
    };
    for (const Case& c : cases) {
        LangScope lang(c.lang);
        EXPECT_EQ(AppsRules::subtitle(c.app, c.section), c.subtitle) << c.lang << " " << name(c.section);
    }
    AppInfo opened = signedApp;
    opened.lastUsed = now;
    {
        LangScope lang("en");
        // An app with a last-used time reads "opened …" in place of "last opened unknown".
        EXPECT_TRUE(AppsRules::subtitle(opened, AppSection::uninstaller).starts_with("Measuring · opened "));
        EXPECT_EQ(AppsRules::emptySentence(AppSection::unused), "No app has gone unopened for 6 months.");
        EXPECT_EQ(AppsRules::emptySentence(AppSection::bits32), "No 32-bit apps.");
        EXPECT_EQ(AppsRules::emptySentence(AppSection::store), "No apps match.");
        EXPECT_EQ(title(AppSection::unused), "Unused (6 months)");
        EXPECT_EQ(AppsRules::updatesHeader(0), "0 updates available");
        EXPECT_EQ(AppsRules::updatesHeader(1), "1 update available");
    }
    {
        LangScope lang("ko");
        EXPECT_TRUE(AppsRules::subtitle(opened, AppSection::uninstaller).ends_with("에 열음"));
        EXPECT_EQ(title(AppSection::bits32), "32비트");
        EXPECT_EQ(AppsRules::updatesHeader(3), "업데이트 3개");
        EXPECT_EQ(AppsRules::paneText(AppSection::audio).heading, "오디오 플러그인");
    }
}

TEST(AppsRules, TheItemPaneTagsByGroupThenKind) {
    LangScope lang("en");
    // The pane shows an item's group when it has one and its kind otherwise, while the detail
    // column always shows the kind.
    CleanItem grouped{"/a", "a", 1, LeftoverKind::cache, false, std::string("Logic Pro"), {}, {}};
    CleanItem plain{"/b", "b", 1, LeftoverKind::cache, false, {}, {}, {}};
    EXPECT_EQ(AppsRules::paneTag(grouped), "Logic Pro");
    EXPECT_EQ(AppsRules::paneTag(plain), LeftoverKinds::label(LeftoverKind::cache));
    EXPECT_EQ(AppsRules::detailTag(grouped), LeftoverKinds::label(LeftoverKind::cache));
    // upToDate takes the updates and whether a check is running: true only with no updates and no
    // check under way.
    EXPECT_TRUE(AppsRules::upToDate({}, false));
    EXPECT_FALSE(AppsRules::upToDate({}, true));
    EXPECT_FALSE(AppsRules::upToDate({AppUpdate{}}, false));
}
