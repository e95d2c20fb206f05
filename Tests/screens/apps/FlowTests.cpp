// The pages driven with the mouse over a model on a fixture home, as the
// window will host them; what the window's main button does is the model
// operation it calls.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include "CleaningFixture.h"
#include "PageView.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"

namespace fs = std::filesystem;

namespace {

// Runs the event loop until `done` holds; the model's work ends by itself.
template <typename Done>
void until(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void click(PageView& page, QQuickItem* item, QPointF at) {
    QTest::mouseClick(&page.view, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

struct Flow : CleaningFixture {
    ScriptedRunner runner;
    Flow() { Lang::setForced("en"); }
    ~Flow() { Lang::setForced(std::nullopt); }
    std::unique_ptr<AppModel> make() {
        ModelWiring w = cleaningWiring();
        w.env.runnerFor = runner.maker();
        return std::make_unique<AppModel>(std::move(w));
    }
};

}  // namespace

TEST(Flows, AnApplicationChosenInTheListIsRemovedWithItsLeftovers) {
    Flow f;
    f.home.text("Users/me/Applications/Editor.app/Contents/Info.plist",
                R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                R"(<key>CFBundleIdentifier</key><string>com.example.editor</string></dict></plist>)");
    f.home.file("Users/me/Applications/Editor.app/Contents/MacOS/Editor", 8192);
    f.home.file("Users/me/Library/Application Support/com.example.editor/state", 4096);
    f.home.file("Users/me/Library/Preferences/com.example.editor.plist", 512);
    auto model = f.make();
    AppsPresenter presenter(model.get(), f.apps);
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);

    // The place's Scan, then the row of the application.
    QCoro::waitFor(model->loadApps());
    until([&] { return !model->checkingUpdates(); });
    page.draw();
    const auto rows = page.all("appRow");
    ASSERT_EQ(rows.size(), 1u);
    click(page, rows[0], QPointF(rows[0]->width() / 2, rows[0]->height() / 2));
    until([&] { return !model->leftovers().empty(); });
    page.draw();
    EXPECT_EQ(presenter.selectedName(), "Editor");
    const std::vector<CleanItem> chosen = model->appSelection();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(presenter.appSelection().size(), qsizetype(chosen.size()));

    // The place's Remove.
    QCoro::waitFor(model->requestTrash(chosen));
    page.draw();
    EXPECT_FALSE(FileIO::entryExists(f.at("Applications/Editor.app")));
    EXPECT_FALSE(FileIO::entryExists(f.at("Library/Application Support/com.example.editor")));
    EXPECT_FALSE(model->selectedApp());
    EXPECT_TRUE(page.all("appRow").empty() || presenter.face() != "browser");
    EXPECT_TRUE(presenter.hasResult());
    // The Trash's last batch is this uninstall's: its card offers Undo, as
    // My Activity does on its row.
    EXPECT_FALSE(presenter.resultBatch().isEmpty());
    EXPECT_EQ(presenter.resultBatch(), presenter.lastBatch());
    EXPECT_TRUE(presenter.canUndo());
}

TEST(Flows, AFolderBubbleClickedInTheSpaceMapIsMeasuredAndBackLeadsHome) {
    Flow f;
    f.home.file("Users/me/Projects/big.bin", 400'000);
    f.home.file("Users/me/Projects/more/also.bin", 100'000);
    f.home.file("Users/me/notes.txt", 4096);
    auto model = f.make();
    SpaceLensPresenter presenter(model.get());
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);

    // A clean's outcome from before the visit is its own place's to tell.
    CleanResult earlier;
    earlier.moved = 1;
    model->setResult(earlier);
    SpaceLensPresenter visit(model.get());
    EXPECT_FALSE(visit.hasResult());
    model->setResult(std::nullopt);

    // The place's Scan lists the home folder.
    QCoro::waitFor(model->lens(model->home()));
    page.draw();
    EXPECT_EQ(presenter.title(), "~");
    EXPECT_TRUE(page.all("back").empty());
    ASSERT_FALSE(presenter.placed().empty());
    const SpaceLensRules::Bubble projects = presenter.placed().front();
    EXPECT_EQ(projects.name, "Projects");

    const qreal switchAtHome = page.all("faceSwitch").at(0)->mapToScene({0, 0}).y();

    QQuickItem* map = page.all("bubbleMap").at(0);
    click(page, map, QPointF(projects.x + projects.d / 2, projects.y + projects.d / 2));
    until([&] { return model->lensFolder() == model->home() / "Projects" && !model->lensBusy(); });
    page.draw();
    EXPECT_EQ(presenter.title(), "~/Projects");
    ASSERT_EQ(page.all("back").size(), 1u);
    ASSERT_EQ(model->lensItems().size(), 2u);
    EXPECT_EQ(model->lensItems()[0].url.filename(), "big.bin");
    // Back beside the title leaves the Bubbles/List switch where it was.
    EXPECT_EQ(page.all("faceSwitch").at(0)->mapToScene({0, 0}).y(), switchAtHome);

    // The place's Remove shows its outcome on a result card, as the other
    // removals do, with Undo for the Trash's last batch.
    EXPECT_TRUE(page.all("resultCard").empty());
    presenter.tick(QString::fromStdString(model->lensItems()[0].id()), true);
    QCoro::waitFor(model->trashLens());
    page.draw();
    EXPECT_FALSE(FileIO::entryExists(f.at("Projects/big.bin")));
    ASSERT_EQ(page.all("resultCard").size(), 1u);
    EXPECT_TRUE(presenter.hasResult());
    EXPECT_EQ(presenter.result().value("moved").toInt(), 1);
    EXPECT_FALSE(presenter.resultBatch().isEmpty());
    EXPECT_EQ(presenter.resultBatch(), presenter.lastBatch());
    EXPECT_TRUE(presenter.canUndo());
    presenter.dismissResult();
    page.draw();
    EXPECT_TRUE(page.all("resultCard").empty());

    QQuickItem* back = page.all("back")[0];
    click(page, back, QPointF(back->width() / 2, back->height() / 2));
    until([&] { return model->lensFolder() == model->home() && !model->lensBusy(); });
    EXPECT_EQ(presenter.title(), "~");
}

// The Leftovers section says where each kind of item goes, and the removal
// does so: the cache is deleted at once, the support folder goes to the Trash.
TEST(Flows, TheLeftoversSayWhereEachItemGoesAndTheRemovalDoesSo) {
    Flow f;
    f.home.file("Users/me/Library/Caches/com.gone.app/blob", 4096);
    f.home.file("Users/me/Library/Application Support/Gone App/data", 4096);
    auto model = f.make();
    const CleanItem cache{f.at("Library/Caches/com.gone.app"), "com.gone.app", 4096, LeftoverKind::cache, false,
                          std::string("Gone App"), {}, {}};
    const CleanItem support{f.at("Library/Application Support/Gone App"), "Gone App", 4096, LeftoverKind::appSupport,
                            false, std::string("Gone App"), {}, {}};
    model->setApps({AppInfo{}});
    model->setOrphans({cache, support});
    model->setExtraTicked({cache.path, support.path});
    model->setAppSection(AppSection::leftovers);
    AppsPresenter presenter(model.get(), f.apps);
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    ASSERT_EQ(page.all("paneExplanation").size(), 1u);
    EXPECT_EQ(page.all("paneExplanation")[0]->property("text").toString().toStdString(),
              "Their app was removed without them, and nothing else uses them. Caches and logs are removed at once; "
              "the rest go to the Trash.");
    {
        Lang::setForced("ko");
        EXPECT_EQ(presenter.paneExplanation().toStdString(),
                  "앱은 지워졌는데 남은 파일이며 다른 곳에서 쓰지 않습니다. 캐시와 로그는 바로 지우고, 나머지는 "
                  "휴지통으로 옮깁니다.");
        Lang::setForced("en");
    }

    // The place's Remove.
    QCoro::waitFor(model->requestTrash(model->extraSelection()));
    EXPECT_FALSE(FileIO::entryExists(cache.path));
    EXPECT_FALSE(FileIO::entryExists(support.path));
    EXPECT_EQ(FileIO::names(f.me / ".Trash"), std::optional(std::vector<std::string>{"Gone App"}));
}

// Show in Finder on an item row, where this desktop has nothing that shows
// folders: the row says so, and no other row does.
TEST(Flows, ShowInFinderOnARowSaysWhenThisDesktopCannotShowIt) {
    Flow f;
    f.runner.on("query default inode/directory", "");
    auto model = f.make();
    model->setApps({AppInfo{}});
    model->setOrphans({CleanItem{f.at("Library/Caches/one"), "one", 1, LeftoverKind::cache, false, {}, {}, {}},
                       CleanItem{f.at("Library/Caches/two"), "two", 1, LeftoverKind::cache, false, {}, {}, {}}});
    model->setAppSection(AppSection::leftovers);
    AppsPresenter presenter(model.get(), f.apps);
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    const auto buttons = page.all("revealButton");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(page.all("revealNote").empty());
    click(page, buttons[1], QPointF(buttons[1]->width() / 2, buttons[1]->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.revealer()->failed().isEmpty(); }, 60'000));
    page.draw();
    const auto notes = page.all("revealNote");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->property("text").toString(), QStringLiteral("This system has no file manager to show it in."));
    // Under the row it was asked from.
    EXPECT_GT(notes[0]->mapToScene({0, 0}).y(), buttons[0]->mapToScene({0, 0}).y());
    EXPECT_TRUE(f.opener->opened.empty());
}
