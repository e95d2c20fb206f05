/*
 * Renders the Apps, Space Lens and Cloud QML pages through PageView on presenters over a
 * ModelFixture model. It checks what is drawn: which named items are visible, plus their counts,
 * text and scene positions. Tests set model state, build the page, then change the model and call
 * draw before searching again, since items are found only as drawn. English forces the English
 * language for a test's lifetime so texts compare literally. The Space Lens view tests share a
 * fixture that opens the home folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "ModelFixture.h"
#include "PageView.h"
#include "foundation/Localization.h"
#include "support/ScriptedRunner.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/cloud/CloudPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"

namespace {

// As an RAII guard, its destructor clears the forced language even when an ASSERT leaves the test
// early.
struct English {
    English() { Lang::setForced("en"); }
    ~English() { Lang::setForced(std::nullopt); }
};

// The path is derived from the name, so "Editor" becomes "/Applications/Editor.app". That matches
// the update's path below.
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
    // The scripted running list holds an app with Editor's bundle id. Selecting Editor later is
    // what makes the running warning appear.
    auto running = std::make_shared<ScriptedApps>();
    running->running = {RunningApp{"com.example.editor", "Editor", std::nullopt, true, {1}}};
    AppsPresenter presenter(model.get(), running);
    model->setApps({appNamed("Editor", "com.example.editor")});
    model->setAppSection(AppSection::updates);
    // With this one update listed, the page shows one vital tag and no up-to-date state.
    model->setUpdates({AppUpdate{"/Applications/Editor.app", "Editor", "1", "2", "https://example.com", true}});
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.all("vital").size(), 1u);
    EXPECT_TRUE(page.all("upToDate").empty());

    // Moving to the uninstaller and selecting the app changes what is visible, so draw is needed
    // before searching.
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

    // A finished listing with no apps turns the face to "empty". Each of the other three sections
    // still opens on its own "items" face with a nothing-found line.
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

// The space map on its home folder, in English.
struct SpaceLensView : testing::Test {
    English en;
    ModelFixture f;
    // Members are built in declaration order. f must precede model, and model must precede
    // presenter, since each initializer uses the one before.
    std::unique_ptr<AppModel> model = f.make();
    SpaceLensPresenter presenter{model.get()};
    // Opening the home folder puts the presenter on its "folder" face before any test builds a
    // page.
    SpaceLensView() { model->setLensFolder(model->home()); }
};

TEST_F(SpaceLensView, TheHomeFolderHasNoBackAndTickedBubblesAThickRing) {
    model->setLensItems({LensItem{model->home() / "Movies", 3000, true, false},
                         LensItem{model->home() / "a.txt", 1000, false, false}});
    model->setLensTicked({(model->home() / "Movies").string()});
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_TRUE(page.all("back").empty());
    const auto rings = page.all("ring");
    // There is one ring per bubble. Widths are sorted because tree order need not follow ticks:
    // the ticked Movies ring is 3 wide and the other is 1.
    ASSERT_EQ(rings.size(), 2u);
    std::vector<double> widths;
    // border is a grouped property object, so its width is read through that object.
    for (QQuickItem* ring : rings) widths.push_back(ring->property("border").value<QObject*>()->property("width").toDouble());
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<double>{1, 3}));

    // A short path below the home folder is written whole, Back beside it;
    // the row lays its parts out on whole points and must not clip it.
    for (const char* below : {"Movies", "Music", "Pictures", "Library/Caches"}) {
        // For each folder below home, the title must be "~/" plus the relative path, untruncated,
        // with one Back shown.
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
    // In the list face every bar keeps the 2-point floor that barWidth applies.
    for (QQuickItem* bar : page.all("bar")) EXPECT_GE(bar->width(), 2);
}

// Each labelled bubble writes the name its presenter gave it, whole on
// its line: a name too long for its bubble is cut at its end beforehand.
TEST_F(SpaceLensView, EachBubbleWritesItsNameAsItsPresenterCutIt) {
    // Five folders from 38 GB down to 2.1 GB. At the page size all five get labels, as the
    // assertion below requires.
    model->setLensItems({LensItem{model->home() / "Library", 38'000'000'000, true, false},
                         LensItem{model->home() / "Movies", 21'000'000'000, true, false},
                         LensItem{model->home() / "Pictures", 9'400'000'000, true, false},
                         LensItem{model->home() / "Downloads", 4'200'000'000, true, false},
                         LensItem{model->home() / "Documents", 2'100'000'000, true, false}});
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    const auto names = page.all("bubbleName");
    ASSERT_EQ(names.size(), 5u);
    for (QQuickItem* name : names) {
        const QString shown = name->property("text").toString();
        EXPECT_FALSE(name->property("truncated").toBool()) << shown.toStdString();
        EXPECT_FALSE(shown.isEmpty());
        // Whole, or the beginning of a name with its end cut.
        EXPECT_TRUE(!shown.contains(QChar(0x2026)) || shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
}

TEST_F(SpaceLensView, ListBarsFollowThePageTotalAsChildrenComeAndGo) {
    const LensItem movies{model->home() / "Movies", 3000, true, false};
    const LensItem music{model->home() / "Music", 1000, true, false};
    model->setLensItems({movies});
    presenter.setBubbles(false);
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    // The bar of Movies, beside the room its row leaves it.
    const auto moviesBar = [&] {
        for (QQuickItem* bar : page.all("bar")) {
            QQuickItem* row = bar;
            while (row && row->property("path").toString().isEmpty()) row = row->parentItem();
            if (row && row->property("path").toString().endsWith("Movies"))
                return std::pair(bar->width(), bar->parentItem()->width());
        }
        return std::pair(-1.0, -1.0);
    };
    struct Step {
        const char* what;
        std::vector<LensItem> items;
        double share;
    };
    // The shares are 3000/3000 = 1 when alone, 3000/4000 = 0.75 beside Music, and 1 again once
    // Music is gone. Each is checked within half a point.
    const Step steps[] = {
        {"alone", {movies}, 1.0},
        {"a second child measured", {movies, music}, 0.75},
        {"the second child removed", {movies}, 1.0},
    };
    for (const Step& step : steps) {
        model->setLensItems(step.items);
        page.draw();
        const auto [bar, room] = moviesBar();
        ASSERT_GT(room, 0) << step.what;
        EXPECT_NEAR(bar, step.share * room, 0.5) << step.what;
    }
}

TEST_F(SpaceLensView, TheBubbleMenuSaysWhatItDoesEachTimeItOpens) {
    const std::string movies = (model->home() / "Movies").string();
    model->setLensItems({LensItem{movies, 3000, true, false}});
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    const auto bubbles = page.all("bubble");
    ASSERT_EQ(bubbles.size(), 1u);
    // The click point is the bubble's centre in scene coordinates.
    const QPoint centre = bubbles[0]->mapToScene(QPointF(bubbles[0]->width() / 2, bubbles[0]->height() / 2)).toPoint();
    // The menu opens above the page, in the window's overlay.
    const auto menuEntries = [&] {
        std::vector<QQuickItem*> found;
        // The search starts at the window's content item rather than root, so the overlay's tree
        // is included.
        PageView::collect(page.view.contentItem(), QStringLiteral("menuEntry"), found);
        return found;
    };
    // Each turn opens the menu on the bubble, reads its entry and chooses it.
    struct Turn {
        const char* entry;
        bool tickedAfter;
    };
    // The turns are tick, untick, tick. The entry's text must match the state each time the menu
    // opens, and choosing it must close the menu.
    for (const Turn& turn : {Turn{"Tick for removal", true}, Turn{"Untick", false}, Turn{"Tick for removal", true}}) {
        QTest::mouseClick(&page.view, Qt::RightButton, {}, centre);
        page.draw();
        const auto entries = menuEntries();
        ASSERT_EQ(entries.size(), 1u) << turn.entry;
        EXPECT_EQ(entries[0]->property("text").toString().toStdString(), turn.entry);
        const QPoint at = entries[0]->mapToScene(QPointF(entries[0]->width() / 2, entries[0]->height() / 2)).toPoint();
        QTest::mouseClick(&page.view, Qt::LeftButton, {}, at);
        page.draw();
        EXPECT_EQ(model->lensTicked().contains(movies), turn.tickedAfter) << turn.entry;
        EXPECT_TRUE(menuEntries().empty()) << turn.entry;
    }
}

TEST(CloudView, AProviderOfSixtyFilesShowsFiftyRows) {
    English en;
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    // The provider's root is /cloud and it starts with no files. Sixty are added, yet only 50 rows
    // show.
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

// The cards' scroll bar shows while the cards run past the page, and not
// over an empty state with nothing to scroll.
TEST(CloudView, TheScrollBarShowsOnlyWhenThereIsMoreThanThePageHolds) {
    English en;
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    model->setCloud(std::vector<CloudProvider>{});
    PageView page("KelvraVima.Cloud", "CloudView", &presenter);
    ASSERT_TRUE(page.root);
    // Finds the QQuickScrollBar child of the visible "cards" item. It returns null when there is
    // no cards item or no such child.
    const auto bar = [&] {
        const std::vector<QQuickItem*> cards = page.all("cards");
        if (cards.empty()) return static_cast<QQuickItem*>(nullptr);
        for (QQuickItem* child : cards[0]->childItems())
            if (child->inherits("QQuickScrollBar")) return child;
        return static_cast<QQuickItem*>(nullptr);
    };
    // On the empty state the bar exists but is hidden.
    ASSERT_NE(bar(), nullptr);
    EXPECT_FALSE(bar()->isVisible());

    std::vector<CloudProvider> providers;
    // There are three providers of 20 files each. At 720 points high the page is expected to
    // scroll, so the bar shows.
    for (const char* name : {"Dropbox", "OneDrive", "Google Drive"}) {
        CloudProvider p{name, name, std::string("/cloud/") + name, {}};
        for (int i = 0; i < 20; ++i) p.files.push_back(CloudFile{p.root.string() + "/f" + std::to_string(i), 1000, {}});
        providers.push_back(p);
    }
    model->setCloud(providers);
    page.draw();
    EXPECT_TRUE(bar()->isVisible());
}

// Show in Finder on a file row opens its folder through the desktop's
// handler; where the desktop has none, the row says so.
TEST(CloudView, ShowInFinderOpensTheFilesFolderOrTheRowSaysItCannot) {
    English en;
    // Each pass builds a fresh model and runner. The scripted answer to the default directory
    // handler query is either a desktop entry or nothing.
    for (const bool handler : {true, false}) {
        ModelFixture f;
        ScriptedRunner runner;
        runner.on("query default inode/directory", handler ? "org.gnome.Nautilus.desktop\n" : "");
        ModelWiring w = f.wiring();
        w.env.runnerFor = runner.maker();
        AppModel model(std::move(w));
        CloudPresenter presenter(&model);
        model.setCloud(std::vector<CloudProvider>{
            CloudProvider{"dropbox", "Dropbox", "/cloud/Dropbox", {CloudFile{"/cloud/Dropbox/Plans/a.pdf", 1000, {}}}}});
        PageView page("KelvraVima.Cloud", "CloudView", &presenter);
        ASSERT_TRUE(page.root);
        ASSERT_EQ(page.all("revealButton").size(), 1u);
        QQuickItem* button = page.all("revealButton")[0];
        QTest::mouseClick(&page.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        if (handler) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.opener->opened.empty(); }, 60'000));
            EXPECT_EQ(f.opener->opened, std::vector<std::string>{"file:///cloud/Dropbox/Plans"});
            page.draw();
            EXPECT_TRUE(page.all("revealNote").empty());
        } else {
            // Without a handler the revealer records a failure within 60 seconds. Its note then
            // shows and the opener is never called.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.revealer()->failed().isEmpty(); }, 60'000));
            page.draw();
            ASSERT_EQ(page.all("revealNote").size(), 1u);
            EXPECT_EQ(page.all("revealNote")[0]->property("text").toString(),
                      QStringLiteral("This system has no file manager to show it in."));
            EXPECT_TRUE(f.opener->opened.empty());
        }
    }
}
