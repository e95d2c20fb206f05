/*
 * Renders QML pages offscreen from the qrc import path and checks their layout. Texts must not be
 * cut, tool cards must keep clear of the scroll bar and the clipping edge, and the activity tiles
 * must line up. PageView builds a one-line QML document that imports a module and creates one
 * page, then sets its presenter property before giving the item to the view. draw shows the view
 * and renders a few frames so geometry can be read. The helpers search the visual tree by
 * objectName, because Repeater items have no object parent. GridPage forces the language before it
 * builds the model, presenter and view.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "Scene.h"
#include "foundation/Localization.h"
#include "model/ModelFixture.h"
#include "screens/activity/ActivityPresenter.h"
#include "screens/tools/ToolsPresenter.h"
#include "support/ForcedLanguage.h"

namespace {

// Declared ahead because PageView::named uses it before its definition below.
QQuickItem* itemNamed(QQuickItem* item, const QString& name);

// A page on a presenter over a fixture model, rendered offscreen at the
// width of the main window's content.
struct PageView {
    QQuickView view;
    QQuickItem* root = nullptr;
    PageView(const char* module, const char* page, QObject& presenter) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        // The document is "import <module>" followed by "<page> {}". A file URL serves as the base
        // for resolving.
        component.setData(QByteArray("import ") + module + "\n" + page + " {}\n", QUrl(QStringLiteral("file:///page.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        // On a load error the errors are reported and root stays null, which each test asserts
        // against.
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // The presenter is set before the view takes the item, so its first bindings already see
        // the presenter.
        root->setProperty("presenter", QVariant::fromValue<QObject*>(&presenter));
        view.setContent(QUrl(), &component, root);
        // The root follows the view's size. 960 wide matches the main window's content, as noted
        // above.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(960, 1400);
    }
    void draw() {
        view.show();
        // Renders three frames in a row, so geometry read afterwards reflects more than one layout
        // pass.
        for (int pass = 0; pass < 3; ++pass) (void)view.grabWindow();
    }
    QQuickItem* named(const QString& name) const { return itemNamed(root, name); }
};

// Through the visual tree: the items a Repeater makes have no object parent.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    // Depth first: the item itself is checked before its children, and the first match wins.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

// Collects every match. With an empty name it gathers every unnamed item, which is how the scroll
// bars are found below.
void everyNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
    if (item->objectName() == name) found.push_back(item);
    for (QQuickItem* child : item->childItems()) everyNamed(child, name, found);
}

bool shown(const QQuickItem* item) {
    // Hidden if any ancestor is hidden. A null item counts as shown.
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

// The shown texts, each checked not to be cut.
std::vector<std::string> fittingTexts(QQuickItem* root) {
    const std::vector<QQuickItem*> items = texts(root);
    std::vector<std::string> found;
    for (QQuickItem* text : items) {
        QString shownText = text->property("text").toString();
        // Empty texts are neither listed nor checked.
        if (shownText.isEmpty()) continue;
        // U+2060 characters are removed so labels compare equal to the plain strings the tests
        // expect.
        const std::string label = shownText.remove(QChar(0x2060)).toStdString();
        found.push_back(label);
        EXPECT_FALSE(text->property("truncated").toBool()) << label;
        // A line that does not wrap must have the room it needs.
        if (text->property("wrapMode").toInt() == 0) {
            // wrapMode 0 is Text.NoWrap. One pixel of slack absorbs rounding.
            EXPECT_LE(text->implicitWidth(), text->width() + 1) << label;
        }
    }
    return found;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

// My Tools over a fixture model in one language, with the remote
// configuration when one is given.
struct GridPage {
    // Declared first, so the language is forced before the model and view are built and is
    // restored only after they are gone.
    ForcedLanguage language;
    ModelFixture m;
    std::unique_ptr<AppModel> model = m.make();
    ToolsPresenter presenter;
    std::unique_ptr<PageView> view;
    explicit GridPage(const std::string& code, std::optional<RemoteConfig> remote = std::nullopt) : language(code) {
        // The remote config is set before the presenter takes the model, so the cards exist from
        // the first rows.
        if (remote) model->setRemote(*remote);
        presenter.setModel(model.get());
        // The view comes last, with the presenter already wired to the model.
        view = std::make_unique<PageView>("KelvraVima.Tools", "ToolsView", presenter);
    }
};

}  // namespace

TEST(ToolsView, TheGridShowsTheCardsThenEveryToolInKorean) {
    RemoteConfig remote;
    remote.crossSell = {{"notes", {"Kelvra Notes", "Kelvra 노트"}, {"Notes.", "맥에만 남는 빠른 메모."}, "https://example.invalid"}};
    GridPage t("ko", remote);
    PageView& page = *t.view;
    ModelFixture& m = t.m;
    ASSERT_TRUE(page.root);
    page.draw();
    const auto all = fittingTexts(page.root);
    for (const char* expected : {"도구함", "시스템 정크", "화면 청소", "Kelvra 노트", "Kelvra 제품", "자세히 보기", "새 기능", "시작"})
        EXPECT_TRUE(has(all, expected)) << expected;
    ASSERT_NE(page.named("tool-monitortools"), nullptr);
    // The favourite star goes through the presenter to the settings.
    QQuickItem* star = itemNamed(page.named("tool-monitortools"), "favourite");
    ASSERT_NE(star, nullptr);
    // A star below full opacity marks a tool that is not yet a favourite.
    EXPECT_LT(star->opacity(), 1);
    // The card's QML toggleFav goes through the presenter into the settings under favoriteTools.
    QMetaObject::invokeMethod(page.named("tool-monitortools"), "toggleFav");
    EXPECT_EQ(m.settings->text("favoriteTools"), "monitortools");
}

TEST(ToolsView, TheSearchFieldKeepsItsWidthAndFewResultsKeepTheirColumns) {
    GridPage t("en");
    PageView& page = *t.view;
    ASSERT_TRUE(page.root);
    // "Items" matches only Login Items and Background Items, which leaves two cards.
    t.presenter.setQuery(QStringLiteral("Items"));
    page.draw();
    ASSERT_NE(page.named("search"), nullptr);
    EXPECT_EQ(page.named("search")->width(), 340);
    QQuickItem* grid = page.named("grid");
    ASSERT_NE(grid, nullptr);
    std::vector<QQuickItem*> cards;
    for (QQuickItem* card : grid->childItems())
        if (card->isVisible() && !card->objectName().isEmpty()) cards.push_back(card);
    ASSERT_EQ(cards.size(), 2u);
    // Each a third of the row (less its scroll bar), side by side from the
    // left as in a full row.
    const qreal third = cards[0]->width();
    EXPECT_NEAR(cards[1]->width(), third, 1);
    // Three card widths plus two 17 px gaps fill the search field's parent row, within 20 px for
    // the scroll bar. With cards 300 wide that is 934.
    EXPECT_NEAR(3 * third + 2 * 17, page.named("search")->parentItem()->width(), 20);
    EXPECT_NEAR(std::abs(cards[1]->x() - cards[0]->x()), third + 17, 1);
}

// The third column keeps clear of the scroll bar, and every card keeps the
// room of its shadow inside the scrolling area that clips it.
TEST(ToolsView, TheCardsKeepTheirEdgesAndShadowsClearOfTheScrollBar) {
    GridPage t("en");
    PageView& page = *t.view;
    ASSERT_TRUE(page.root);
    // A 720 px high view, so the grid is taller than the view and its vertical scroll bar is
    // shown.
    page.view.resize(980, 720);
    page.draw();
    QQuickItem* grid = page.named("grid");
    ASSERT_NE(grid, nullptr);
    QQuickItem* clip = grid;
    while (clip && !clip->clip()) clip = clip->parentItem();
    ASSERT_NE(clip, nullptr);
    const QRectF shown = clip->mapRectToScene(QRectF(0, 0, clip->width(), clip->height()));
    std::vector<QQuickItem*> bars;
    everyNamed(page.root, QString(), bars);
    QQuickItem* bar = nullptr;
    // Keeps the last visible vertical ScrollBar among the unnamed items.
    for (QQuickItem* item : bars)
        if (item->inherits("QQuickScrollBar") && item->isVisible() && item->property("orientation").toInt() == Qt::Vertical)
            bar = item;
    ASSERT_NE(bar, nullptr);
    const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    // The card shadow's blur, to each side.
    const qreal shadow = 15;
    int cards = 0;
    for (QQuickItem* card : grid->childItems()) {
        if (!card->isVisible() || card->objectName().isEmpty()) continue;
        ++cards;
        const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const std::string name = card->objectName().toStdString();
        // Each card plus its shadow must end left of the bar and stay inside the clipped area on
        // both sides.
        EXPECT_LE(box.right() + shadow, barBox.left()) << name;
        EXPECT_GE(box.left() - shadow, shown.left()) << name;
        EXPECT_LE(box.right() + shadow, shown.right()) << name;
    }
    // More than six cards means the checks cover at least three rows of three.
    EXPECT_GT(cards, 6);
}

TEST(ActivityView, EmptyStateThenTotalsHistoryAndOneUndo) {
    ForcedLanguage en("en");
    ModelFixture m;
    auto model = m.make();
    ActivityPresenter presenter;
    presenter.setModel(model.get());
    PageView page("KelvraVima.Activity", "ActivityView", presenter);
    ASSERT_TRUE(page.root);
    page.draw();
    // Before any activity, only the empty state is shown.
    EXPECT_TRUE(shown(page.named("empty")));
    EXPECT_FALSE(shown(page.named("page")));
    EXPECT_TRUE(has(fittingTexts(page.root), "No activity yet"));

    // For cleanups the third value is the item count and the fourth the bytes. The three cleanups
    // total 100 + 50 + 0 = 150 bytes, shown as "150 bytes".
    model->setActivity({ActivityEntry({}, ActivityEntry::Kind::cleanup, 3, 100),
                        ActivityEntry({}, ActivityEntry::Kind::cleanup, 2, 50),
                        ActivityEntry({}, ActivityEntry::Kind::cleanup, 1, 0),
                        ActivityEntry({}, ActivityEntry::Kind::checkup, 87, 0),
                        ActivityEntry({}, ActivityEntry::Kind::checkup, 40, 0),
                        ActivityEntry({}, ActivityEntry::Kind::maintenance, 4, 0)});
    page.draw();
    EXPECT_FALSE(shown(page.named("empty")));
    EXPECT_TRUE(shown(page.named("page")));
    const auto all = fittingTexts(page.root);
    for (const char* expected : {"1 h 20 min", "150 bytes", "2", "Cleaned 3 items (100 bytes).",
                                 "Checkup finished with a score of 87 (Good).", "Ran 4 maintenance tasks."})
        EXPECT_TRUE(has(all, expected)) << expected;
    // No batch stands behind these entries, so no row offers Undo.
    std::vector<QQuickItem*> undos;
    everyNamed(page.root, "undo", undos);
    // Only shown Undo buttons count. Hidden ones may still exist in the tree.
    std::erase_if(undos, [](QQuickItem* undo) { return !shown(undo); });
    EXPECT_TRUE(undos.empty());
}

// The four totals stand in one row of tiles of one height, their values
// and labels each on one line across, whatever language and value each
// tile shows: a value in Hangul stands taller than one in digits alone.
TEST(ActivityView, TheTotalsTilesLineUpWhateverTheirText) {
    for (const char* code : {"en", "ko"}) {
        ForcedLanguage language(code);
        ModelFixture m;
        auto model = m.make();
        ActivityPresenter presenter;
        presenter.setModel(model.get());
        model->setActivity({ActivityEntry({}, ActivityEntry::Kind::cleanup, 3, 2'100'000'000),
                            ActivityEntry({}, ActivityEntry::Kind::cloud, 12, 3'400'000'000),
                            ActivityEntry({}, ActivityEntry::Kind::checkup, 87, 0),
                            ActivityEntry({}, ActivityEntry::Kind::checkup, 52, 0),
                            ActivityEntry({}, ActivityEntry::Kind::maintenance, 4, 0)});
        PageView page("KelvraVima.Activity", "ActivityView", presenter);
        ASSERT_TRUE(page.root);
        page.draw();
        QQuickItem* row = page.named("tiles");
        ASSERT_NE(row, nullptr);
        std::vector<QQuickItem*> tiles;
        for (QQuickItem* tile : row->childItems())
            if (tile->isVisible() && itemNamed(tile, "value")) tiles.push_back(tile);
        ASSERT_EQ(tiles.size(), 4u) << code;
        const auto top = [](QQuickItem* item) { return item->mapToScene({0, 0}).y(); };
        for (QQuickItem* tile : tiles) {
            // Tops and heights must match exactly, with no tolerance.
            EXPECT_EQ(top(tile), top(tiles[0])) << code;
            EXPECT_EQ(tile->height(), tiles[0]->height()) << code;
            EXPECT_EQ(top(itemNamed(tile, "value")), top(itemNamed(tiles[0], "value"))) << code;
            EXPECT_EQ(top(itemNamed(tile, "label")), top(itemNamed(tiles[0], "label"))) << code;
        }
    }
}
