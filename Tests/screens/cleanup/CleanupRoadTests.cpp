/*
 * Runs the cleanup page end to end in a real QQuickView over a fixture home: scan, review the
 * System Junk tile, open the collapsed installers card and untick a cache by its checkbox. It then
 * applies the all policy, moves the ticked items to the Trash and undoes from the result card. QML
 * items are found by objectName through itemsNamed. showLine scrolls the list so a line's delegate
 * exists before it is searched for. click flushes events so the presenter and model have reacted
 * before the next assertion.
 */
#include <filesystem>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "CleaningFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "screens/cleanup/CleanupPresenter.h"

namespace fs = std::filesystem;

namespace {

// Walks the item tree depth first, with each parent placed before its descendants. Only visible
// items match, but the walk still descends into every child.
std::vector<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible()) found.push_back(child);
        for (QQuickItem* inner : itemsNamed(child, name)) found.push_back(inner);
    }
    return found;
}

// Clicks the item's centre in scene coordinates, then processes pending events so bindings and
// presenter calls have run when the caller checks state.
void click(QQuickView& view, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

// The list makes only the lines in view: scrolls the first line that
// matches into the middle.
void showLine(QQuickItem* page, CleanupPresenter& screen, const std::function<bool(const ReviewRow&)>& wanted) {
    // A presenter row's index is passed as the ListView index, so the list must show the
    // presenter's rows one to one; mode 1 centres the line.
    const auto& rows = screen.rows()->rows();
    const auto found = std::find_if(rows.begin(), rows.end(), wanted);
    ASSERT_NE(found, rows.end());
    QMetaObject::invokeMethod(itemsNamed(page, QStringLiteral("cards")).at(0), "positionViewAtIndex",
                              Q_ARG(int, static_cast<int>(found - rows.begin())), Q_ARG(int, 1 /* ListView.Center */));
    QCoreApplication::processEvents();
}

}  // namespace

// The main road on a fixture home: scan, review, open a card, untick an
// item, select by a policy, clean as the main button does, undo from the
// result card, and the moved file is back where it was.
TEST(CleanupRoad, ScanReviewCleanAndUndo) {
    Lang::setForced("en");
    CleaningFixture f;
    ScriptedRunner runner;
    // The installer's text is compared after undo; cache is the directory holding a 4096-byte
    // file.
    const fs::path installer = f.home.text("Users/me/Downloads/Setup.dmg", "image");
    const fs::path cache = f.home.file("Users/me/Library/Caches/com.a/blob", 4096).parent_path();
    ModelWiring wiring = f.cleaningWiring();
    // The scripted runner replaces the real process runner for this model.
    wiring.env.runnerFor = runner.maker();
    AppModel model(std::move(wiring));
    model.setFda(DiskAccess::Status{true, 0});

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(view.engine());
    // Loads CleanupView from inline QML with the model as an initial property, so the page is
    // bound to this model from creation.
    component.setData("import KelvraVima.Cleanup\nCleanupView {}\n", QUrl(QStringLiteral("file:///road.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    auto* page = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}));
    ASSERT_NE(page, nullptr);
    view.setContent(QUrl(), &component, page);
    view.resize(980, 720);
    view.show();
    auto* screen = page->property("screen").value<CleanupPresenter*>();

    // waitFor blocks until the scan coroutine ends; processEvents lets queued updates reach the
    // presenter before the face is read.
    QCoro::waitFor(model.scanCleanup(false));
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->face(), "tiles");

    // The System Junk tile's Review leaves the installers' card collapsed.
    const auto reviews = itemsNamed(page, QStringLiteral("tile0"));
    ASSERT_EQ(reviews.size(), 1u);
    QQuickItem* reviewButton = nullptr;
    // Keeps the last child of tile 0 whose text reads "Review".
    for (QQuickItem* child : reviews[0]->findChildren<QQuickItem*>())
        if (child->property("text").toString() == "Review") reviewButton = child;
    click(view, reviewButton);
    ASSERT_EQ(screen->face(), "review");
    ASSERT_TRUE(screen->closed().contains("installers"));

    QString installersTitle;
    for (const CacheCategory& category : model.categories())
        if (category.id == "installers") installersTitle = QString::fromStdString(category.title);
    // Scrolls the installers card into view first, then finds its toggle by the card title taken
    // from the model.
    showLine(page, *screen, [](const ReviewRow& row) { return row.category == "installers"; });
    QQuickItem* installers = nullptr;
    for (QQuickItem* toggle : itemsNamed(page, QStringLiteral("toggle")))
        for (QQuickItem* text : toggle->findChildren<QQuickItem*>())
            if (text->property("text").toString() == installersTitle)
                installers = toggle;
    click(view, installers);
    EXPECT_FALSE(screen->closed().contains("installers"));

    // Untick the cache by its row's box.
    ASSERT_TRUE(model.ticked().contains(cache.string()));
    showLine(page, *screen, [&](const ReviewRow& row) { return row.path.toStdString() == cache.string(); });
    QQuickItem* cacheBox = nullptr;
    for (QQuickItem* row : itemsNamed(page, QStringLiteral("itemRow")))
        if (row->property("item").toMap().value("path").toString() == QString::fromStdString(cache.string()))
            for (QQuickItem* child : row->findChildren<QQuickItem*>())
                if (child->inherits("QQuickCheckBox")) cacheBox = child;
    click(view, cacheBox);
    EXPECT_FALSE(model.ticked().contains(cache.string()));

    screen->applyPolicy(static_cast<int>(CleanupRules::SelectPolicy::all));
    EXPECT_TRUE(model.ticked().contains(installer.string()));
    // The box clicked before follows the policy's ticks.
    QCoreApplication::processEvents();
    // The checkbox reads the policy's tick after events are processed, without another click.
    EXPECT_TRUE(cacheBox->property("checked").toBool());

    // What the window's main button hands over.
    QCoro::waitFor(model.requestTrash(CleanupRules::selection(model.cleanupSelection(), model.categories(),
                                               CleanupRules::shown(model.categories(), std::nullopt))));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(installer));
    ASSERT_TRUE(screen->hasResult());
    const auto undo = itemsNamed(page, QStringLiteral("undo"));
    ASSERT_EQ(undo.size(), 1u);
    click(view, undo[0]);
    // The file comes back off the main thread; the outcome arrives as the result.
    QElapsedTimer waited;
    // Polls in 10 ms slices for up to 60 seconds until a result reports a restored item. The loop
    // ends either way, and a timeout shows up as a failure of the assertions below.
    waited.start();
    while (!(model.result() && model.result()->restored > 0) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(model.result().has_value());
    EXPECT_EQ(FileIO::read(installer), "image");
    EXPECT_EQ(model.result()->restored, 1);
    Lang::setForced(std::nullopt);
}
