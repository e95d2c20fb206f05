#include <memory>

#include <QAnimationDriver>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "ModelFixture.h"
#include "Scene.h"
#include "foundation/Localization.h"
#include "screens/cleanup/CleanupPresenter.h"

namespace {

CleanItem viewItem(std::string path, std::int64_t bytes) {
    CleanItem made;
    made.label = path.substr(path.rfind('/') + 1);
    made.path = std::move(path);
    made.bytes = bytes;
    made.selectedByDefault = true;
    return made;
}

CacheCategory viewCategory(std::string id, std::vector<CleanItem> items, bool reportOnly = false) {
    CacheCategory made;
    made.title = id;
    made.id = std::move(id);
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

// Items made by loaders and lists are found by the visual tree, not by
// their owners.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

// The page of one place over a real model, in a window of the page's size.
struct Page : testing::Test {
    ModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    QQuickView view;
    QQuickItem* page = nullptr;

    void show(bool clutter, const char* language = "en") {
        Lang::setForced(language);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        component.setData("import KelvraVima.Cleanup\nCleanupView {}\n", QUrl(QStringLiteral("file:///page.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
             {QStringLiteral("clutter"), clutter}}));
        ASSERT_NE(page, nullptr) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, page);
        view.resize(980, 720);
        view.show();
        QCoreApplication::processEvents();
    }
    ~Page() override { Lang::setForced(std::nullopt); }
    CleanupPresenter* screen() { return page->property("screen").value<CleanupPresenter*>(); }
    QQuickItem* find(const char* name) { return findItem(page, QString::fromLatin1(name)); }
    QString face() { return find("face")->property("face").toString(); }
    // The review list, shown at its end; null when it is missing or too
    // short to scroll.
    QQuickItem* cardsAtTheEnd() {
        QQuickItem* cards = find("cards");
        if (!cards) return nullptr;
        QMetaObject::invokeMethod(cards, "positionViewAtEnd");
        QCoreApplication::processEvents();
        return cards->property("contentY").toReal() - cards->property("originY").toReal() > 100 ? cards : nullptr;
    }
};

}  // namespace

struct EachLanguage : Page, testing::WithParamInterface<const char*> {};

TEST_P(EachLanguage, EachFaceDrawsAndItsTextFits) {
    show(false, GetParam());
    EXPECT_EQ(face(), "intro");
    expectDrawn(view);
    model->setCategories(
        {viewCategory("caches", {viewItem("/c/a", 2'000'000)}), viewCategory("trash", {viewItem("/t/a", 5)}, true)});
    QCoreApplication::processEvents();
    EXPECT_EQ(face(), "tiles");
    ASSERT_NE(find("tile0"), nullptr);
    EXPECT_NE(find("tile5"), nullptr);
    EXPECT_EQ(find("tile1"), nullptr);  // no Xcode junk
    expectDrawn(view);
    expectTextFits(page);
    model->setReviewing(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(face(), "review");
    expectDrawn(view);
    expectTextFits(page);
    // A Trash that still holds something shows with its buttons.
    model->setCategories({viewCategory("caches", {}), viewCategory("trash", {viewItem("/t/a", 5)}, true)});
    QCoreApplication::processEvents();
    EXPECT_EQ(face(), "review");
    model->setCategories({viewCategory("caches", {}), viewCategory("trash", {}, true)});
    QCoreApplication::processEvents();
    EXPECT_EQ(face(), "nothing");
    expectDrawn(view);
    expectTextFits(page);
}

INSTANTIATE_TEST_SUITE_P(Cleanup, EachLanguage, testing::Values("en", "ko"));

TEST_F(Page, TheKindPickerIsMyClutters) {
    model->setCategories({viewCategory("caches", {viewItem("/c/a", 1)}),
                          viewCategory("large", {viewItem("/h/a.mov", 9)}),
                          viewCategory("duplicates", {viewItem("/h/b.jpg", 3)})});
    show(true, "ko");
    EXPECT_EQ(face(), "review");
    ASSERT_NE(find("kind"), nullptr);
    EXPECT_TRUE(find("kind")->isVisible());
    expectDrawn(view);
}

TEST_F(Page, TheSelectAllBoxOfACardTicksItsShownItems) {
    model->setCategories({viewCategory("caches", {viewItem("/c/apple", 1), viewItem("/c/pear", 2)})});
    model->setReviewing(true);
    show(false);
    screen()->setQuery(QStringLiteral("pear"));
    QCoreApplication::processEvents();
    auto* box = find("selectAll");
    ASSERT_NE(box, nullptr);
    model->setTicked({});
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(box, "toggle");
    QMetaObject::invokeMethod(box, "toggled");
    QCoreApplication::processEvents();
    EXPECT_EQ(model->ticked(), (TextSet{"/c/pear"}));
}

// The button of a card the scan could not read whole opens System Settings
// where the system has them; elsewhere it says there are none and opens
// nothing.
TEST_F(Page, TheFullDiskAccessButtonSaysWhereThereAreNoSystemSettings) {
    CacheCategory unreadable = viewCategory("caches", {viewItem("/c/a", 1)});
    unreadable.unreadable = true;
    model->setCategories({unreadable});
    model->setReviewing(true);
    show(false);
    for (const bool panes : {true, false}) {
        SCOPED_TRACE(panes);
        f.opener->panes = panes;
        f.opener->opened.clear();
        // What the system can open is asked again as the page is redrawn.
        unreadable.items.front().bytes += 1;
        model->setCategories({unreadable});
        QCoreApplication::processEvents();
        QQuickItem* banner = find("accessBanner");
        ASSERT_NE(banner, nullptr);
        QQuickItem* button = banner->findChild<QQuickItem*>("inlineBarButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(banner->property("button").toString(),
                  panes ? "Open System Settings" : "No System Settings on this system");
        EXPECT_EQ(button->isEnabled(), panes);
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        EXPECT_EQ(f.opener->opened.size(), panes ? 1u : 0u);
    }
}

// A card with some of its shown items ticked says so on its box, and the
// box then ticks them all.
TEST_F(Page, APartlyTickedCardShowsItOnItsBox) {
    model->setCategories({viewCategory("duplicates", {viewItem("/d/a", 1), viewItem("/d/b", 2), viewItem("/d/c", 3)})});
    model->setReviewing(true);
    show(true);
    struct Step {
        TextSet ticked;
        bool checked;
        bool partial;
    };
    const Step steps[] = {
        {{}, false, false},
        {{"/d/a", "/d/c"}, false, true},
        {{"/d/a", "/d/b", "/d/c"}, true, false},
    };
    for (const Step& step : steps) {
        model->setTicked(step.ticked);
        QCoreApplication::processEvents();
        QQuickItem* box = find("selectAll");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("checked").toBool(), step.checked) << step.ticked.size();
        EXPECT_EQ(box->property("partial").toBool(), step.partial) << step.ticked.size();
        QQuickItem* dash = box->findChild<QQuickItem*>("dash");
        ASSERT_NE(dash, nullptr);
        EXPECT_EQ(dash->isVisible(), step.partial) << step.ticked.size();
    }
    // Clicked while partly ticked, it ticks every item.
    model->setTicked({"/d/b"});
    QCoreApplication::processEvents();
    QQuickItem* box = find("selectAll");
    QTest::mouseClick(&view, Qt::LeftButton, {}, box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
    EXPECT_EQ(model->ticked(), (TextSet{"/d/a", "/d/b", "/d/c"}));
}

TEST_F(Page, ALongListMakesOnlyTheLinesInView) {
    Categories categories;
    for (int c = 0; c < 40; ++c) {
        std::vector<CleanItem> items;
        for (int i = 0; i < 125; ++i)
            items.push_back(viewItem("/c" + std::to_string(c) + "/item" + std::to_string(i), 1000 + i));
        categories.push_back(viewCategory("cat" + std::to_string(c), items));
    }
    model->setCategories(categories);
    model->setReviewing(true);
    show(false, "ko");
    EXPECT_EQ(screen()->rows()->rowCount(), 40 * 126);
    const auto rows = [&] {
        int made = 0;
        std::function<void(QQuickItem*)> count = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (child->objectName() == "itemRow") ++made;
                count(child);
            }
        };
        count(page);
        return made;
    };
    EXPECT_GT(rows(), 0);
    EXPECT_LT(rows(), 40);
    expectTextFits(page);
}

TEST_F(Page, TheNoticesAboveTheCardsShowWhole) {
    std::vector<CleanItem> many;
    for (int i = 0; i < 30; ++i) many.push_back(viewItem("/c/" + std::to_string(i), 1));
    Categories categories{viewCategory("caches", many)};
    categories[0].leftOut = {"Downloads"};
    model->setCategories(categories);
    model->setReviewing(true);
    show(false, "ko");
    // The window lays the page out narrow first, then at its width: the
    // notice wraps onto fewer lines.
    page->setWidth(500);
    QCoreApplication::processEvents();
    page->setWidth(980);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QQuickItem* bar = find("folderBar");
    QQuickItem* cards = find("cards");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->mapToScene(QPointF(0, 0)).y(), cards->mapToScene(QPointF(0, 0)).y());
}

TEST_F(Page, AResultArrivingFarDownTheListIsScrolledIntoView) {
    std::vector<CleanItem> many;
    for (int i = 0; i < 60; ++i) many.push_back(item("/c/" + std::to_string(i), 1));
    model->setCategories({category("caches", many)});
    model->setReviewing(true);
    show(false);
    QQuickItem* cards = cardsAtTheEnd();
    ASSERT_NE(cards, nullptr);

    CleanResult cleaned;
    cleaned.moved = 1;
    cleaned.bytes = 1;
    model->setResult(cleaned);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The card's outcome line, which every result shows.
    QQuickItem* outcome = find("outcomeIcon");
    ASSERT_NE(outcome, nullptr);
    ASSERT_TRUE(outcome->isVisible());
    const QPointF top = cards->mapToScene(QPointF(0, 0));
    const QPointF at = outcome->mapToScene(QPointF(0, 0));
    EXPECT_GE(at.y(), top.y());
    EXPECT_LE(at.y() + outcome->height(), top.y() + cards->height());
}

// Finds the shown text that reads `text`, word joiners aside.
QQuickItem* findText(QQuickItem* root, const QString& text) {
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->property("text").toString().remove(QChar(0x2060)) == text) return child;
        if (QQuickItem* found = findText(child, text)) return found;
    }
    return nullptr;
}

// A clean whose only items left behind needed an administrator this system
// has no prompt for says so under its outcome, rather than to quit the apps
// that use them.
TEST_F(Page, ACleanThatLeftOnlySystemItemsWithoutAPromptSaysWhy) {
    ModelWiring w = f.wiring();
    w.env = f.home.environment("Users/me");
    standardAdministrator(w.env);
    model = std::make_unique<AppModel>(std::move(w));
    f.home.folder("Users/me/.Trash");
    CleanItem systemCache = viewItem(f.home.file("Library/Caches/com.system/blob", 4096).parent_path().string(), 4096);
    systemCache.kind = LeftoverKind::cache;
    model->setCategories({viewCategory("caches", {systemCache})});
    model->setReviewing(true);
    show(false);

    QCoro::waitFor(model->requestTrash({systemCache}));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    ASSERT_TRUE(model->result());
    ASSERT_EQ(model->result()->skipped.size(), 1u);
    EXPECT_NE(findText(page, "Some items were not removed: there is no administrator prompt on this system."), nullptr);
    EXPECT_EQ(findText(page, "Some items were not removed. Quit the apps that use them and try again."), nullptr);
    EXPECT_TRUE(std::filesystem::exists(systemCache.path));
}

namespace {

// The page's animations move only when the test steps them. The time counts
// from the moment animations start running again.
class SteppedTime : public QAnimationDriver {
public:
    qint64 elapsed() const override { return at_; }
    void start() override {
        at_ = 0;
        QAnimationDriver::start();
    }
    void step(qint64 ms) {
        at_ += ms;
        advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 at_ = 0;
};

}  // namespace

struct CardMotion : Page, testing::WithParamInterface<bool> {
    ~CardMotion() override { qputenv("KELVRA_VIMA_REDUCE_MOTION", "1"); }
};

INSTANTIATE_TEST_SUITE_P(Cleanup, CardMotion, testing::Bool());

// An opening card's lines fade in, sliding down from just above their place
// unless Reduce Motion is on.
TEST_P(CardMotion, ACardOpensWithAFadeAndASlideUnlessMotionIsReduced) {
    const bool reduce = GetParam();
    qputenv("KELVRA_VIMA_REDUCE_MOTION", reduce ? "1" : "0");
    SteppedTime time;
    time.install();
    model->setCategories({category("caches", {item("/c/a", 1), item("/c/b", 2)})});
    model->setReviewing(true);
    show(false);
    // Laying the list out starts its transitions.
    const auto layOut = [&] { QMetaObject::invokeMethod(find("cards"), "forceLayout"); };
    screen()->toggle(QStringLiteral("caches"));
    layOut();
    time.step(1000);
    ASSERT_EQ(find("itemRow"), nullptr);

    screen()->toggle(QStringLiteral("caches"));
    layOut();
    time.step(0);
    QQuickItem* row = find("itemRow");
    ASSERT_NE(row, nullptr);
    auto* content = find("cards")->property("contentItem").value<QQuickItem*>();
    QQuickItem* line = row;
    while (line && line->parentItem() != content) line = line->parentItem();
    ASSERT_NE(line, nullptr);
    const qreal startY = line->y(), startOpacity = line->opacity();
    time.step(1000);
    EXPECT_LT(startOpacity, 0.5);
    EXPECT_EQ(line->opacity(), 1);
    EXPECT_EQ(line->y() - startY, reduce ? 0 : 8);
    time.uninstall();
}

// Scrolled to the end of a long list, a search that matches rows near the
// top must show them, not the cards the list ended with.
TEST_F(Page, ASearchTypedFarDownTheListShowsWhatItFound) {
    std::vector<CleanItem> caches;
    for (int i = 0; i < 40; ++i) caches.push_back(viewItem("/c/cache" + std::to_string(i), 1));
    caches.push_back(viewItem("/c/needle", 5));
    Categories categories{viewCategory("caches", caches)};
    for (const char* id : {"logs", "system", "xcode", "mail", "installers", "devtools", "aitools", "backups"}) {
        CacheCategory more = viewCategory(id, {viewItem(std::string("/m/") + id + "1", 1), viewItem(std::string("/m/") + id + "2", 1)});
        more.detail = "What these files are and why they can go. They grow every day and old ones are rarely read, so they are safe to remove.";
        categories.push_back(more);
    }
    model->setCategories(categories);
    model->setReviewing(true);
    SteppedTime time;
    time.install();
    show(false);
    QQuickItem* cards = cardsAtTheEnd();
    ASSERT_NE(cards, nullptr);

    QQuickItem* search = find("search");
    ASSERT_NE(search, nullptr);
    search->property("field").value<QQuickItem*>()->forceActiveFocus();
    // The list laid out after each key, keys a tenth of a second apart, as
    // when typing; then time for every motion to end.
    for (const char key : std::string("needle")) {
        QTest::keyClick(&view, key);
        QMetaObject::invokeMethod(cards, "forceLayout");
        time.step(100);
    }
    time.step(1000);
    EXPECT_EQ(screen()->query(), "needle");
    // The list shows from its top: the first card's header whole, then the
    // row found.
    QQuickItem* header = nullptr;
    QQuickItem* row = nullptr;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (!child->isVisible()) continue;
            if (child->property("kind") == "header" && child->property("category") == "caches") header = child;
            if (child->objectName() == "itemRow" && child->property("item").toMap().value("path") == "/c/needle")
                row = child;
            look(child);
        }
    };
    look(cards);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(row, nullptr);
    const QRectF shown = cards->mapRectToScene(QRectF(0, 0, cards->width(), cards->height()));
    for (QQuickItem* item : {header, row}) {
        const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(shown.contains(at)) << at.top() << " not in " << shown.top() << "-" << shown.bottom();
    }
    // Every line in view shows at once: a line caught fading in when the
    // list moved was left see-through, a blank among the cards.
    for (QQuickItem* line : cards->property("contentItem").value<QQuickItem*>()->childItems()) {
        const QRectF at = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        if (line->isVisible() && at.intersects(shown) && line->height() > 0) {
            EXPECT_EQ(line->opacity(), 1) << line->property("kind").toString().toStdString() << " "
                                          << line->property("category").toString().toStdString();
        }
    }

    // A tick leaves the list where the user scrolled it.
    QMetaObject::invokeMethod(cards, "positionViewAtEnd");
    (void)view.grabWindow();
    const qreal scrolled = cards->property("contentY").toReal();
    model->setTicked({"/c/needle"});
    (void)view.grabWindow();
    EXPECT_EQ(cards->property("contentY").toReal(), scrolled);
    time.uninstall();
}
