#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "ModelFixture.h"
#include "PageView.h"
#include "foundation/Localization.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/cloud/CloudPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"

namespace {

struct English {
    English() { Lang::setForced("en"); }
    ~English() { Lang::setForced(std::nullopt); }
};

AppInfo appNamed(std::string name, std::string id) {
    AppInfo a;
    a.name = std::move(name);
    a.bundleID = std::move(id);
    a.path = "/Applications/" + a.name + ".app";
    return a;
}

}  // namespace

TEST(AppsView, TheUpdaterShowsTheVitalTagAndTheSelectedAppItsRunningWarning) {
    English en;
    ModelFixture f;
    auto model = f.make();
    auto running = std::make_shared<ScriptedApps>();
    running->running = {RunningApp{"com.example.editor", "Editor", std::nullopt, true, {1}}};
    AppsPresenter presenter(model.get(), running);
    model->setApps({appNamed("Editor", "com.example.editor")});
    model->setAppSection(AppSection::updates);
    model->setUpdates({AppUpdate{"/Applications/Editor.app", "Editor", "1", "2", "https://example.com", true}});
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.all("vital").size(), 1u);
    EXPECT_TRUE(page.all("upToDate").empty());

    model->setAppSection(AppSection::uninstaller);
    model->setSelectedApp(model->apps()[0]);
    page.draw();
    EXPECT_EQ(page.all("runningWarning").size(), 1u);
    EXPECT_TRUE(page.all("noSelection").empty());
}

TEST(AppsView, ASearchThatFoundNoApplicationLeavesEverySectionWithinReach) {
    English en;
    ModelFixture f;
    auto model = f.make();
    AppsPresenter presenter(model.get(), std::make_shared<ScriptedApps>());
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(presenter.face(), "intro");

    model->setAppsListed(true);
    page.draw();
    EXPECT_EQ(presenter.face(), "empty");
    EXPECT_EQ(page.all("emptySection").size(), 1u);
    for (AppSection section : {AppSection::leftovers, AppSection::installers, AppSection::audio}) {
        model->setAppSection(section);
        page.draw();
        EXPECT_EQ(presenter.face(), "items") << name(section);
        EXPECT_EQ(page.all("nothingFound").size(), 1u) << name(section);
    }
}

TEST(SpaceLensView, TheHomeFolderHasNoBackAndTickedBubblesAThickRing) {
    English en;
    ModelFixture f;
    auto model = f.make();
    SpaceLensPresenter presenter(model.get());
    model->setLensFolder(model->home());
    model->setLensItems({LensItem{model->home() / "Movies", 3000, true, false},
                         LensItem{model->home() / "a.txt", 1000, false, false}});
    model->setLensTicked({(model->home() / "Movies").string()});
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_TRUE(page.all("back").empty());
    const auto rings = page.all("ring");
    ASSERT_EQ(rings.size(), 2u);
    std::vector<double> widths;
    for (QQuickItem* ring : rings) widths.push_back(ring->property("border").value<QObject*>()->property("width").toDouble());
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<double>{1, 3}));

    // A short path below the home folder is written whole, Back beside it;
    // the row lays its parts out on whole points and must not clip it.
    for (const char* below : {"Movies", "Music", "Pictures", "Library/Caches"}) {
        model->setLensFolder(model->home() / below);
        page.draw();
        const auto titles = page.all("folderTitle");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->property("text").toString(), QStringLiteral("~/") + QString::fromLatin1(below));
        EXPECT_FALSE(titles[0]->property("truncated").toBool()) << below;
        EXPECT_EQ(page.all("back").size(), 1u);
    }

    presenter.setBubbles(false);
    page.draw();
    for (QQuickItem* bar : page.all("bar")) EXPECT_GE(bar->width(), 2);
}

TEST(CloudView, AProviderOfSixtyFilesShowsFiftyRows) {
    English en;
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    CloudProvider p{"dropbox", "Dropbox", "/cloud", {}};
    for (int i = 0; i < 60; ++i) p.files.push_back(CloudFile{"/cloud/f" + std::to_string(i), 1000, {}});
    model->setCloud(std::vector<CloudProvider>{p});
    model->setCloudNote(std::string("1 files could not be unsynced: busy"));
    PageView page("KelvraVima.Cloud", "CloudView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.all("fileRow").size(), 50u);
    EXPECT_EQ(page.all("note").size(), 1u);
    EXPECT_TRUE(page.all("empty").empty());
}

TEST(CloudView, TheEmptyStateLinesUpWithTheNoteAboveIt) {
    English en;
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    model->setCloud(std::vector<CloudProvider>{});
    model->setCloudNote(std::string("Nothing could be unsynced."));
    PageView page("KelvraVima.Cloud", "CloudView", &presenter);
    ASSERT_TRUE(page.root);
    ASSERT_EQ(page.all("note").size(), 1u);
    ASSERT_EQ(page.all("empty").size(), 1u);
    QQuickItem* empty = page.all("empty")[0];
    ASSERT_FALSE(empty->childItems().isEmpty());
    // The drawn content of the empty state, not its frame.
    const qreal content = empty->childItems()[0]->mapToScene({0, 0}).x();
    EXPECT_EQ(content, page.all("note")[0]->mapToScene({0, 0}).x());
}
