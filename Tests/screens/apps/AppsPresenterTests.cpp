/*
 * Drives AppsPresenter over a fixture model, a scripted source of running apps and a signature
 * probe that counts its calls per bundle path. Tests change state through the model's setters and
 * read what the presenter exposes: the face name, listed rows, selection, the running warning, the
 * updater header and per-section ticks. AppsScreen forces English for its whole lifetime and
 * clears the setting when destroyed.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <string>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "screens/apps/AppsPresenter.h"

namespace {

// The path follows from the name, e.g. "Editor" gives "/Applications/Editor.app", which is what
// the probe counts and the tests compare against.
AppInfo app(std::string name, std::string id) {
    AppInfo a;
    a.name = std::move(name);
    a.bundleID = std::move(id);
    a.path = "/Applications/" + a.name + ".app";
    return a;
}

struct AppsScreen {
    ModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    std::shared_ptr<ScriptedApps> running = std::make_shared<ScriptedApps>();
    std::map<std::string, int> probes;
    // The probe counts each call under the bundle's path and returns false, so every bundle reads
    // as unsigned.
    AppsPresenter presenter{model.get(), running, [this](const AppInfo& a) {
                                ++probes[a.path];
                                return false;
                            }};
    // The constructor body runs after every member, the presenter included, has been built, so
    // English is forced only for the strings read afterwards.
    AppsScreen() { Lang::setForced("en"); }
    ~AppsScreen() { Lang::setForced(std::nullopt); }

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const QVariantMap& row : presenter.apps()->rows())
            out.push_back(row.value("name").toString().toStdString());
        return out;
    }
};

}  // namespace

TEST(AppsPresenter, TheSignatureOfEachBundleIsReadOncePerListing) {
    AppsScreen s;
    // The suspicious section is the one under which the test expects each bundle to be probed.
    s.model->setAppSection(AppSection::suspicious);
    s.model->setApps({app("Editor", "com.example.editor"), app("Viewer", "com.example.viewer")});
    // Sizes arriving, searches and redraws read no bundle again.
    Apps measured = s.model->apps();
    // New sizes, a search, the largest chip and repeated listings follow; none of them may probe a
    // bundle again.
    measured[0].bytes = 4096;
    s.model->setApps(measured);
    s.presenter.setQuery("e");
    s.presenter.setLargest(true);
    for (int i = 0; i < 5; ++i) (void)s.presenter.listed();
    // Each bundle path has been probed exactly once.
    EXPECT_EQ(s.probes, (std::map<std::string, int>{{"/Applications/Editor.app", 1}, {"/Applications/Viewer.app", 1}}));
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"Editor", "Viewer"}));

    // A new listing reads them afresh.
    s.model->setLoadingApps(true);
    s.model->setLoadingApps(false);
    (void)s.presenter.listed();
    EXPECT_EQ(s.probes["/Applications/Editor.app"], 2);
}

TEST(AppsPresenter, ChangingTheSectionKeepsTheSearchTheChipAndTheSelection) {
    AppsScreen s;
    s.model->setApps({app("Editor", "com.example.editor"), app("Viewer", "com.example.viewer")});
    s.model->setSelectedApp(s.model->apps()[1]);
    s.presenter.setQuery("view");
    s.presenter.setLargest(true);
    // The section shown on entry gives the browser face; the updates section switches to items.
    EXPECT_EQ(s.presenter.face(), "browser");
    s.presenter.setSection(int(AppSection::updates));
    EXPECT_EQ(s.presenter.face(), "items");
    EXPECT_EQ(s.model->appSection(), AppSection::updates);
    s.presenter.setSection(int(AppSection::uninstaller));
    EXPECT_EQ(s.presenter.face(), "browser");
    EXPECT_EQ(s.presenter.query(), "view");
    EXPECT_TRUE(s.presenter.largest());
    EXPECT_EQ(s.presenter.selectedName(), "Viewer");
    // The query "view" leaves only Viewer, and that row carries selected because Viewer is the
    // selected app.
    ASSERT_EQ(s.presenter.apps()->count(), 1);
    EXPECT_TRUE(s.presenter.apps()->get(0).value("selected").toBool());
    EXPECT_EQ(s.presenter.sections().size(), int(AppSection::count_));
}

TEST(AppsPresenter, TheRunningWarningFollowsTheSelectedBundle) {
    AppsScreen s;
    // Only the Viewer bundle is running.
    s.running->running = {RunningApp{"com.example.viewer", "Viewer", std::nullopt, true, {42}}};
    s.model->setApps({app("Editor", "com.example.editor"), app("Viewer", "com.example.viewer")});
    struct Case {
        std::size_t app;
        bool running;
    };
    // Going back to Editor at the end checks that the answer follows the selection rather than
    // sticking at true.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{0, false}}) {
        s.model->setSelectedApp(s.model->apps()[c.app]);
        EXPECT_EQ(s.presenter.running(), c.running) << c.app;
    }
    // Quit meanwhile: the next drawing of the column asks again.
    s.model->setSelectedApp(s.model->apps()[1]);
    // Emptying the running list has no effect until refreshRunning() asks again.
    s.running->running.clear();
    s.presenter.refreshRunning();
    EXPECT_FALSE(s.presenter.running());
}

TEST(AppsPresenter, TheUpdaterShowsItsHeaderSpinnerVitalTagAndUpToDateSentence) {
    AppsScreen s;
    s.model->setApps({app("Editor", "com.example.editor")});
    s.model->setAppSection(AppSection::updates);
    s.model->setCheckingUpdates(true);
    // The header counts updates found so far, 0 while checking, and a check under way is never up
    // to date.
    EXPECT_EQ(s.presenter.updatesHeader(), "0 updates available");
    EXPECT_TRUE(s.presenter.checkingUpdates());
    EXPECT_FALSE(s.presenter.upToDate());
    s.model->setCheckingUpdates(false);
    // With checking over and no updates, the section is up to date.
    EXPECT_TRUE(s.presenter.upToDate());

    s.model->setUpdates({AppUpdate{"/Applications/Editor.app", "Editor", "1.0", "2.0", "https://example.com/e", true},
                         AppUpdate{"/Applications/Viewer.app", "Viewer", "3.1", "3.2", "not an address", false}});
    EXPECT_FALSE(s.presenter.upToDate());
    EXPECT_EQ(s.presenter.updatesHeader(), "2 updates available");
    ASSERT_EQ(s.presenter.updates()->count(), 2);
    EXPECT_TRUE(s.presenter.updates()->get(0).value("vital").toBool());
    EXPECT_FALSE(s.presenter.updates()->get(1).value("vital").toBool());
    EXPECT_EQ(s.presenter.updates()->get(0).value("versions").toString(), "1.0 → 2.0");
    // Only the first update carries a usable address, so opening both records a single URL;
    // opening leaves the update list as it was.
    s.presenter.openUpdate(0);
    s.presenter.openUpdate(1);
    EXPECT_EQ(s.f.opener->opened, (std::vector<std::string>{"https://example.com/e"}));
    EXPECT_EQ(s.model->updates().size(), 2u);
    EXPECT_TRUE(s.presenter.extraSelection().isEmpty());
}

TEST(AppsPresenter, ItemPaneTicksStayWithTheSectionThatListsThem) {
    AppsScreen s;
    s.model->setApps({app("Editor", "com.example.editor")});
    s.model->setInstallerFiles({CleanItem{"/d/a.dmg", "a.dmg", 5, LeftoverKind::other, false, {}, {}, {}}});
    s.model->setAudioPlugins({CleanItem{"/p/x.vst", "x.vst", 7, LeftoverKind::plugin, false, std::string("VST"), {}, {}}});
    s.model->setAppSection(AppSection::installers);
    EXPECT_EQ(s.presenter.paneHeading(), "Installers you already used");
    // Ticks belong to the section that listed them: the installer tick is hidden under audio and
    // updates, and shows again on returning to installers.
    s.presenter.tickExtra("/d/a.dmg", true);
    EXPECT_EQ(s.presenter.extraSelection().size(), 1);
    s.model->setAppSection(AppSection::audio);
    EXPECT_TRUE(s.presenter.extraSelection().isEmpty());
    EXPECT_EQ(s.presenter.extraItems()->get(0).value("tag").toString(), "VST");
    s.model->setAppSection(AppSection::updates);
    EXPECT_TRUE(s.presenter.extraSelection().isEmpty());
    s.model->setAppSection(AppSection::installers);
    ASSERT_EQ(s.presenter.extraSelection().size(), 1);
    EXPECT_TRUE(s.presenter.extraItems()->get(0).value("ticked").toBool());
    // Unticking the only item leaves the model's extra ticks empty.
    s.presenter.tickExtra("/d/a.dmg", false);
    EXPECT_TRUE(s.model->extraTicked().empty());
}

TEST(AppsPresenter, TheDetailColumnShowsTheSelectedApplicationsFilesAndTicks) {
    AppsScreen s;
    s.model->setApps({app("Editor", "com.example.editor")});
    s.model->setSelectedApp(s.model->apps()[0]);
    s.model->setLeftovers({CleanItem{"/L/Caches/e", "e", 5, LeftoverKind::cache, false, {}, {}, {}},
                           CleanItem{"/L/Prefs/e.plist", "e.plist", 1, LeftoverKind::preferences, true, {}, {}, {}}});
    // Ticking a leftover by path marks its row and adds a selection entry holding that path.
    s.presenter.tickApp("/L/Caches/e", true);
    ASSERT_EQ(s.presenter.leftovers()->count(), 2);
    EXPECT_TRUE(s.presenter.leftovers()->get(0).value("ticked").toBool());
    EXPECT_EQ(s.presenter.leftovers()->get(0).value("tag").toString().toStdString(),
              LeftoverKinds::label(LeftoverKind::cache));
    ASSERT_EQ(s.presenter.appSelection().size(), 1);
    EXPECT_EQ(s.presenter.appSelection()[0].toMap().value("path").toString(), "/L/Caches/e");
}
