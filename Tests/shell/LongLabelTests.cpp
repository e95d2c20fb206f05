#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "Scene.h"
#include "ShellFixture.h"
#include "shell/KelvraVimaApp.h"

namespace {

CleanItem junk(const std::string& path, std::int64_t bytes) {
    return CleanItem{path, path, bytes, LeftoverKind::cache, true, {}, {}, {}};
}

Categories someJunk() {
    CacheCategory caches;
    caches.leftOut = {"Downloads", "Desktop", "Documents"};
    caches.id = "caches";
    caches.title = "caches";
    caches.items = {junk("/Users/me/Library/Caches/com.example.editor", 3'000'000),
                    junk("/Users/me/Library/Caches/com.example.player", 9'000)};
    CacheCategory trash;
    trash.id = "trash";
    trash.title = "trash";
    trash.items = {junk("/Users/me/.Trash/old.zip", 5)};
    trash.reportOnly = true;
    return {caches, trash};
}

Apps someApps() {
    AppInfo editor;
    editor.name = "Example Editor";
    editor.bundleID = "com.example.editor";
    editor.path = "/Applications/Example Editor.app";
    editor.bytes = 120'000'000;
    editor.version = "2.4.1";
    return {editor};
}

// Each state a page shows, set through the values the model publishes.
struct State {
    const char* name;
    std::function<void(AppModel&)> set;
};

// Test names and failures show the state's name.
void PrintTo(const State& state, std::ostream* out) { *out << state.name; }

const State states[] = {
    {"smart-intro", [](AppModel&) {}},
    {"cleanup-intro", [](AppModel& m) { m.go(Place::cleanup); }},
    {"cleanup-scanning",
     [](AppModel& m) {
         m.go(Place::cleanup);
         m.setScanning(true);
     }},
    {"cleanup-tiles",
     [](AppModel& m) {
         m.go(Place::cleanup);
         m.setCategories(someJunk());
     }},
    {"cleanup-review",
     [](AppModel& m) {
         m.go(Place::cleanup);
         m.setCategories(someJunk());
         m.setReviewing(true);
     }},
    {"clutter-review",
     [](AppModel& m) {
         m.go(Place::clutter);
         m.setCategories(someJunk());
         m.setReviewing(true);
     }},
    {"cleanup-nothing",
     [](AppModel& m) {
         m.go(Place::cleanup);
         Categories none = someJunk();
         for (CacheCategory& category : none) category.items.clear();
         m.setCategories(none);
     }},
    {"smart-done", [](AppModel& m) { m.setSmart({SmartStage::Kind::done}); }},
    {"checkup-intro", [](AppModel& m) { m.go(Place::checkup); }},
    {"checkup-checking",
     [](AppModel& m) {
         m.go(Place::checkup);
         m.setChecking(true);
         m.setChecked(3);
     }},
    {"checkup-failed",
     [](AppModel& m) {
         m.go(Place::checkup);
         m.setCheckupFailed(true);
     }},
    {"performance", [](AppModel& m) { m.go(Place::performance); }},
    {"apps-uninstaller",
     [](AppModel& m) {
         m.go(Place::apps);
         m.setApps(someApps());
     }},
    {"apps-updater",
     [](AppModel& m) {
         m.go(Place::apps);
         m.setApps(someApps());
         m.setAppSection(AppSection::updates);
     }},
    {"apps-installers",
     [](AppModel& m) {
         m.go(Place::apps);
         m.setAppSection(AppSection::installers);
     }},
    {"space-lens", [](AppModel& m) { m.go(Place::spaceLens); }},
    {"cloud-none",
     [](AppModel& m) {
         m.go(Place::cloud);
         m.setCloud(std::vector<CloudProvider>{});
     }},
    {"tools", [](AppModel& m) { m.go(Place::tools); }},
    {"activity", [](AppModel& m) { m.go(Place::activity); }},
    {"settings", [](AppModel& m) { m.go(Place::settings); }},
    {"onboarding-1", [](AppModel& m) { m.setOnboarding(1); }},
    {"onboarding-2", [](AppModel& m) { m.setOnboarding(2); }},
    {"onboarding-4", [](AppModel& m) { m.setOnboarding(4); }},
    {"onboarding-5", [](AppModel& m) { m.setOnboarding(5); }},
    {"onboarding-6", [](AppModel& m) { m.setOnboarding(6); }},
    {"settings-protection",
     [](AppModel& m) {
         m.go(Place::settings);
         m.setSettingsTab(4);
     }},
};

}  // namespace

class LongLabels : public testing::TestWithParam<State> {};

// German runs longest of the languages: every page of the window, in each
// state, keeps its texts whole and inside the page. Each state is a test of
// its own, so that each makes one window.
TEST_P(LongLabels, EveryPageKeepsItsTextsInsideInGerman) {
    const State& state = GetParam();
    ShellFixture f;
    Lang::setForced(std::string("de"));
    // A scan mode chosen, for its picker on the Protection tab.
    f.settings->set(QStringLiteral("scanMode"), QStringLiteral("balanced"));
    KelvraVimaApp app(f.wiring());
    state.set(app.model());
    ASSERT_TRUE(app.showMain());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The first-run flow takes the whole card; otherwise the sidebar,
    // whose entries may be cut (they show whole on hover), and the page.
    const bool onboarding = app.model().onboarding().has_value();
    auto* loader = app.mainWindow()->findChild<QQuickItem*>(onboarding ? "onboarding" : "page");
    ASSERT_NE(loader, nullptr);
    auto* page = loader->property("item").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    expectTextFitsAcross(page);
    if (onboarding) return;
    // Nothing of the window's own lies over the page's texts.
    std::vector<QQuickItem*> chrome;
    for (const char* name : {"startOver", "signature", "news", "windowMenuArea", "titleLine"})
        chrome.push_back(app.mainWindow()->findChild<QQuickItem*>(name));
    expectNoChromeOver(page, chrome);
    // Nor at the page's end, the furthest its lines come down, the main
    // button hanging over the card's foot.
    scrollToEnd(page);
    (void)app.mainWindow()->grabWindow();
    expectNoChromeOver(page, {app.mainWindow()->findChild<QQuickItem*>("mainButton")});
    auto* sidebar = app.mainWindow()->findChild<QQuickItem*>("sidebar");
    ASSERT_NE(sidebar, nullptr);
    expectTextFitsAcross(sidebar);
}

INSTANTIATE_TEST_SUITE_P(EachState, LongLabels, testing::ValuesIn(states),
                         [](const testing::TestParamInfo<State>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
