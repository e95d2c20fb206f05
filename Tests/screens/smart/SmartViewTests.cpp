// The Smart Vima page's views, rendered offscreen over a fixture model.
#include <QCoreApplication>
#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "Scene.h"
#include "SmartFixture.h"

using namespace smartfixture;

namespace {

struct View : Smart {
    using Smart::Smart;
    QQuickView view;

    void show() {
        // Lets the engine resolve the QML modules that the page loads from resources.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before setSource so the root item has its model when it is created, not after its
        // bindings first run.
        view.setInitialProperties({{"model", QVariant::fromValue<QObject*>(model.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Smart/SmartView.qml")));
        // Reports the first QML error with the failure; an ASSERT here leaves only show(), so a
        // bad load also skips resizing and showing.
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        // The card widths the first test expects, 600, 210 and 438, are measured at this window
        // size.
        view.resize(1116, 720);
        view.show();
        // Lets bindings and layout run before any test reads sizes or visibility.
        settle();
    }
    // A few turns of the event loop, bounded by count, not by time.
    void settle() {
        // Twenty passes of at most 10 ms each, so a page that never goes idle cannot hang the
        // test.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Through the visual tree: a Repeater's cards are not the QObject
    // children of the row they sit in.
    static void collect(QQuickItem* item, QList<QQuickItem*>& out) {
        // Inherits Smart's constructors, so View("ko") takes the same argument Smart does, and
        // model comes from Smart; view is a member built with the fixture.
        out << item;
        for (QQuickItem* child : item->childItems()) collect(child, out);
    }
    QList<QQuickItem*> all(QQuickItem* root = nullptr) {
        QList<QQuickItem*> out;
        collect(root ? root : view.rootObject(), out);
        return out;
    }
    // The shown one first: each row lists every card and shows its own.
    QQuickItem* find(const QString& name, QQuickItem* root = nullptr) {
        QQuickItem* hidden = nullptr;
        for (QQuickItem* item : all(root)) {
            if (item->objectName() != name) continue;
            if (item->isVisible()) return item;
            if (!hidden) hidden = item;
        }
        return hidden;
    }
    // Only visible cards count, so hidden copies in other rows do not make the five cards look
    // like more.
    QList<QQuickItem*> cards() {
        QList<QQuickItem*> found;
        for (QQuickItem* item : all())
            if (item->objectName().startsWith("card-") && item->isVisible()) found << item;
        return found;
    }
};

}  // namespace

TEST(SmartView, TheIntroUntilARunThenTheGridOfFiveCards) {
    View v;
    HealthReport r;
    r.factors = std::set<Factor>{Factor::uptime, Factor::appsToUpdate};
    // The report goes in before show so the intro has its factors when the page loads.
    v.model->setReport(r);
    v.show();
    ASSERT_NE(v.find("smartIntro"), nullptr);
    EXPECT_TRUE(v.find("smartIntro")->isVisible());
    EXPECT_FALSE(v.find("bento")->isVisible());
    expectDrawn(v.view);

    // Moving to a scanning stage is what swaps the intro for the grid.
    v.model->setSmart(SmartStage::scanning(1));
    v.settle();
    EXPECT_FALSE(v.find("smartIntro")->isVisible());
    ASSERT_EQ(v.cards().size(), 5);
    QQuickItem* checkup = v.find("card-checkup");
    ASSERT_NE(checkup, nullptr);
    EXPECT_EQ(checkup->width(), 600);
    EXPECT_EQ(checkup->height(), 393);
    EXPECT_EQ(v.find("card-cleanup")->width(), 210);
    EXPECT_EQ(v.find("card-apps")->width(), 600);
    EXPECT_EQ(v.find("card-clutter")->width(), 438);
    expectDrawn(v.view);
}

TEST(SmartView, EachCardIsOneAccessibleElementNamedByItsPlace) {
    View v("ko");
    v.model->setSmart(SmartStage{SmartStage::Kind::results});
    v.show();
    ASSERT_EQ(v.cards().size(), 5);
    for (std::size_t i = 0; i < smartVimaCards.size(); ++i) {
        QQuickItem* card = v.find(QStringLiteral("card-") + QString::fromUtf8(name(smartVimaCards[i])));
        ASSERT_NE(card, nullptr);
        // Accessible is an attached property, so it is read through QQmlProperty in the card's own
        // QML context; the role must be Grouping for each of the cards.
        EXPECT_EQ(QQmlProperty::read(card, QStringLiteral("Accessible.name"), qmlContext(card)).toString(),
                  QString::fromStdString(title(smartVimaCards[i])));
        EXPECT_EQ(QQmlProperty::read(card, QStringLiteral("Accessible.role"), qmlContext(card)).toInt(),
                  int(QAccessible::Grouping));
    }
}

TEST(SmartView, ALongFigureShrinksOnOneLineBeforeItIsCut) {
    View v;
    // A figure of 123,456,789,012,345 bytes, long enough to test the one-line rule.
    v.model->setCategories({category("caches", {item("a", 123'456'789'012'345)})});
    v.model->setSmart(SmartStage{SmartStage::Kind::results});
    v.show();
    // The search starts at the cleanup card, so only that card's figure is found.
    QQuickItem* figure = v.find("figure", v.find("card-cleanup"));
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->isVisible());
    EXPECT_EQ(figure->property("lineCount").toInt(), 1);
    expectTextFits(v.view.rootObject());
}
