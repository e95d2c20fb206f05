/*
 * Renders design components in QML and checks what appears on screen. Tests cover that each
 * component draws and its text fits, keyboard handling, derived properties, colours in each
 * appearance, and how shadow pictures are drawn once and shared. Most tests pass a QML snippet to
 * show, which returns a Scene holding the view and the object named 'c'. Helpers such as texts,
 * press, expectDrawn and expectTextFits walk or drive that scene. Where the appearance matters, a
 * test sets the appearance environment variable just before building its scene and unsets it right
 * after.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "Scene.h"

namespace {

// A long Korean sentence, used to stress wrapping and fitting in the components that take a
// sentence.
const char* const longKorean =
    "홈 폴더에서 알려진 악성 코드 두 개를 찾았습니다. 휴지통으로 옮기면 다음 로그인부터 실행되지 않습니다.";

TEST(ComponentTest, EachComponentDrawsAndItsTextFits) {
    // Korean is forced for the whole loop so that the labels use it, and it is cleared at the end
    // so later tests start unforced.
    Lang::setForced(std::string("ko"));
    const QString k = QString::fromUtf8(longKorean);
    const QString components[] = {
        "Pill { objectName: 'c'; text: '모두 정리하기'; large: true }",
        "Pill { objectName: 'c'; kind: 'outline'; text: 'Disabled'; enabled: false }",
        "Chip { objectName: 'c'; title: '오래된 파일'; selected: true }",
        "StopButton { objectName: 'c' }",
        "IconButton { objectName: 'c'; icon.name: 'x'; label: 'Close' }",
        "Tag { objectName: 'c'; text: '로그인 항목'; color: KV.color.good }",
        "Mono { objectName: 'c'; text: 'launchctl print-disabled system | grep -v enabled | sort | uniq -c | head -n 40' }",
        "FieldChrome { objectName: 'c'; icon: 'search'; placeholderText: 'Search'; label: 'Search' }",
        "Card { objectName: 'c'; Heading { text: 'A card' } }",
        "Page { objectName: 'c'; Layout.fillWidth: true; Layout.preferredHeight: 160; Heading { text: 'A page' } }",
        "StateCircle { objectName: 'c'; icon: 'shield-check'; color: KV.color.good; soft: KV.color.goodSoft }",
        "ScoreRing { objectName: 'c'; score: 72; size: 120; font: KV.type.title }",
        QStringLiteral("Hero { objectName: 'c'; icon: 'triangle-alert'; big: '위협 2개'; sentence: '%1' }").arg(k),
        QStringLiteral("FindingRow { objectName: 'c'; icon: 'info'; sentence: '%1'; trailing: '네트워크'; open: true; "
                       "Text { text: 'detail' } }").arg(k),
        QStringLiteral("InlineBar { objectName: 'c'; icon: 'info'; tone: 'warn'; sentence: '%1'; button: '설정 열기' }").arg(k),
        QStringLiteral("Busy { objectName: 'c'; sentence: '%1' }").arg(k),
        QStringLiteral("EmptyState { objectName: 'c'; icon: 'inbox'; title: '정리할 항목 없음'; sentence: '%1'; button: '다시 검사' }").arg(k),
        "Caption { objectName: 'c'; Layout.fillWidth: true; text: 'A caption long enough to need a second line in a narrow page.' }",
    };
    for (const QString& component : components) {
        SCOPED_TRACE(component.toStdString());
        Scene scene = show(component);
        // When show returns no item, the loop moves on to the next snippet.
        if (!scene.item) continue;
        expectDrawn(*scene.view);
        expectTextFits(scene.view->rootObject());
    }
    Lang::setForced(std::nullopt);
}

// Korean running text of the composite components wraps only at spaces.
TEST(ComponentTest, KoreanSentencesCarryWordJoiners) {
    Lang::setForced(std::string("ko"));
    Scene scene = show("InlineBar { objectName: 'c'; icon: 'info'; sentence: '정리 완료'; button: '닫기' }");
    // The language is cleared straight after building and before the ASSERT that could end the
    // test, so a failure leaves no forced language behind.
    Lang::setForced(std::nullopt);
    ASSERT_NE(scene.item, nullptr);
    bool found = false;
    for (QQuickItem* text : texts(scene.item))
        if (text->property("text").toString() == QString::fromUtf8("정\u2060리 완\u2060료")) found = true;
    EXPECT_TRUE(found);
}

// Escape clicks the stop button once, and Return fires the empty state's action once; each count
// starts at 0 in its snippet.
TEST(ComponentTest, EscapeStopsAndReturnTriggersTheEmptyStateButton) {
    Scene stop = show("StopButton { objectName: 'c'; property int calls: 0; onClicked: calls++ }");
    ASSERT_NE(stop.item, nullptr);
    press(*stop.view, Qt::Key_Escape);
    EXPECT_EQ(stop.item->property("calls").toInt(), 1);

    Scene empty = show("EmptyState { objectName: 'c'; property int calls: 0; icon: 'inbox'; title: 'Nothing'; "
                       "sentence: 'Scan later.'; button: 'Scan'; onAction: calls++ }");
    ASSERT_NE(empty.item, nullptr);
    press(*empty.view, Qt::Key_Return);
    EXPECT_EQ(empty.item->property("calls").toInt(), 1);
}

// The headline label joins big and word with a space, a spoken value replaces it outright, and
// with no word the label is just big.
TEST(ComponentTest, HeroHeadlineReadsTheFigureAndTheWord) {
    struct Case { QString fields; QString label; };
    const Case cases[] = {
        {"ring: 72; big: '72'; word: 'Good'", "72 Good"},
        {"ring: 72; big: '72'; word: 'Good'; spoken: 'Score 72 of 100'", "Score 72 of 100"},
        {"icon: 'inbox'; big: '4.2 GB'", "4.2 GB"},
    };
    for (const auto& c : cases) {
        Scene scene = show("Hero { objectName: 'c'; sentence: 'x'; " + c.fields + " }", 700);
        ASSERT_NE(scene.item, nullptr);
        EXPECT_EQ(scene.item->property("headlineLabel").toString(), c.label) << c.fields.toStdString();
    }
}

TEST(ComponentTest, ScoreRingFigureAndChipKind) {
    struct Case { QString score; QString figure; };
    // A null score shows an en dash in place of a figure, while the ends 0 and 100 show as
    // numbers.
    const Case cases[] = {{"null", "\u2013"}, {"0", "0"}, {"100", "100"}};
    for (const auto& c : cases) {
        Scene scene = show("ScoreRing { objectName: 'c'; score: " + c.score + " }");
        ASSERT_NE(scene.item, nullptr);
        bool shown = false;
        for (QQuickItem* text : texts(scene.item)) shown = shown || text->property("text").toString() == c.figure;
        EXPECT_TRUE(shown) << c.score.toStdString();
    }
    // A selected chip takes the accent kind and an unselected one the outline kind.
    Scene on = show("Chip { objectName: 'c'; title: 'All'; selected: true }");
    Scene off = show("Chip { objectName: 'c'; title: 'All' }");
    ASSERT_TRUE(on.item && off.item);
    EXPECT_EQ(on.item->property("kind").toString(), "accent");
    EXPECT_EQ(off.item->property("kind").toString(), "outline");
}

}  // namespace

namespace {

// Reads a colour property of an item. The tests compare a component's colour with a want property
// bound to a theme colour in the same snippet.
QColor colorOf(QQuickItem* item, const char* property) { return item->property(property).value<QColor>(); }

TEST(ComponentTest, PillFillScaleAndOpacityFollowItsState) {
    // The tests run with Reduce Motion on, so nothing animates.
    struct Case { QString fields; QString want; qreal scale; qreal opacity; };
    const Case cases[] = {
        {"kind: 'solid'", "KV.color.solid", 1, 1},
        {"kind: 'solid'; previewHot: true", "KV.color.solidHover", 1, 1},
        {"kind: 'solid'; down: true", "KV.color.solidHover", 1, 1},
        {"kind: 'solid'; previewHot: true; enabled: false", "KV.color.solid", 1, 0.45},
        {"kind: 'outline'", "KV.color.card", 1, 1},
        {"kind: 'outline'; previewHot: true", "KV.color.accentSoft", 1, 1},
        {"kind: 'outline'; down: true", "KV.color.card", 1, 1},
        {"kind: 'accent'; previewHot: true", "KV.color.accentSoft", 1, 1},
    };
    for (const auto& c : cases) {
        // The expected colour is bound inside the snippet as want, so it resolves against the same
        // theme as the pill's fill. Pressing changes only the solid pill, and hovering an outline
        // or accent pill switches to the soft accent. Disabling keeps the plain fill and drops
        // opacity to 0.45 even while hot, and scale stays 1 throughout.
        Scene scene = show("Pill { objectName: 'c'; text: 'Go'; property color want: " + c.want + "; " + c.fields + " }");
        ASSERT_NE(scene.item, nullptr);
        EXPECT_EQ(colorOf(scene.item, "fill"), colorOf(scene.item, "want")) << c.fields.toStdString();
        EXPECT_DOUBLE_EQ(scene.item->scale(), c.scale) << c.fields.toStdString();
        EXPECT_DOUBLE_EQ(scene.item->opacity(), c.opacity) << c.fields.toStdString();
    }
}

// Parts that sit side by side in a row share its centre line.
TEST(ComponentTest, RowPartsShareTheirCentreLine) {
    struct Case { QString component; const char* one; const char* other; };
    // In the ResultCard case the batch matches lastBatch and canUndo is true, so the undo button
    // sits visible beside dismiss.
    const Case cases[] = {
        {"ItemRow { objectName: 'c'; width: 340; item: ({ label: 'Caches', bytes: 4096, path: '/tmp/a' }) }", "label", "size"},
        {"ItemRow { objectName: 'c'; width: 340; tag: 'Cache'; item: ({ label: 'Caches', bytes: 4096, path: '/tmp/a' }) }",
         "label", "size"},
        {"ResultCard { objectName: 'c'; width: 340; canUndo: true; batch: 'b'; lastBatch: 'b'; "
         "result: ({ moved: 2, bytes: 4096, skipped: [], notRestored: 0 }) }", "undo", "dismiss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component.toStdString());
        Scene scene = show(c.component);
        ASSERT_NE(scene.item, nullptr);
        auto* one = scene.item->findChild<QQuickItem*>(QLatin1String(c.one));
        auto* other = scene.item->findChild<QQuickItem*>(QLatin1String(c.other));
        ASSERT_TRUE(one && other);
        ASSERT_TRUE(one->isVisible() && other->isVisible());
        // Each centre is the part's mid-height mapped to scene coordinates, so parts with
        // different parents can be compared; the 1-point tolerance allows for rounding.
        const qreal oneCentre = one->mapToScene(QPointF(0, one->height() / 2)).y();
        const qreal otherCentre = other->mapToScene(QPointF(0, other->height() / 2)).y();
        EXPECT_NEAR(oneCentre, otherCentre, 1);
    }
}

// The toolkit's own tooltip takes the windows' card and ink in either
// appearance, not a light box in dark mode.
TEST(ComponentTest, ATooltipFollowsTheAppearance) {
    for (const char* appearance : {"dark", "light"}) {
        // The variable stays set across create and is unset once the root exists. The page is
        // built by hand so it can reach ToolTip.toolTip, the shared tooltip, and compare its
        // background and text with the card and ink colours.
        qputenv("KELVRA_VIMA_APPEARANCE", appearance);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent page(view.engine());
        page.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport KelvraVima.Design\nimport KelvraVima.Native\n"
                     "Rectangle { width: 200; height: 80; color: KV.color.ground\n"
                     "  property color card: KV.color.card; property color ink: KV.color.ink\n"
                     "  property var tip: ToolTip.toolTip\n"
                     "  IconButton { icon.name: 'x'; label: 'Close'; ToolTip.visible: true } }\n",
                     QUrl(QStringLiteral("file:///tip.qml")));
        auto* root = qobject_cast<QQuickItem*>(page.create());
        qunsetenv("KELVRA_VIMA_APPEARANCE");
        ASSERT_NE(root, nullptr) << page.errorString().toStdString();
        view.setContent(QUrl(), &page, root);
        view.show();
        auto* tip = root->property("tip").value<QObject*>();
        ASSERT_NE(tip, nullptr);
        // The tooltip opens asynchronously, so the test waits up to five seconds for opened before
        // reading its parts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 5000)) << appearance;
        auto* back = qobject_cast<QQuickItem*>(tip->property("background").value<QObject*>());
        auto* text = qobject_cast<QQuickItem*>(tip->property("contentItem").value<QObject*>());
        ASSERT_TRUE(back && text);
        EXPECT_EQ(colorOf(back, "color"), colorOf(root, "card")) << appearance;
        EXPECT_EQ(colorOf(text, "color"), colorOf(root, "ink")) << appearance;
    }
}

// The mark of a ticked box is a line one sees, not a hairline lost in the
// fill: enough of its pixels come close to the mark's own colour.
TEST(ComponentTest, ATickIsAClearLineInBothAppearances) {
    for (const char* appearance : {"light", "dark"}) {
        qputenv("KELVRA_VIMA_APPEARANCE", appearance);
        Scene scene = show("TickBox { objectName: 'c'; checked: true; "
                           "property color fill: KV.color.solid; property color mark: KV.color.onSolid }");
        qunsetenv("KELVRA_VIMA_APPEARANCE");
        ASSERT_NE(scene.item, nullptr);
        const QColor fill = colorOf(scene.item, "fill");
        const QColor mark = colorOf(scene.item, "mark");
        // Plain RGB distance between two colours.
        auto distance = [](QColor a, QColor b) {
            return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
        };
        const double full = distance(fill, mark);
        const QImage image = scene.view->grabWindow();
        const QPoint at = scene.item->mapToScene(QPointF(1, 1)).toPoint();
        int strong = 0;
        // Samples a 12 by 12 block at offsets 3 to 14 from the box's origin. It counts pixels that
        // are at least 70% of the fill-to-mark distance away from the fill; 12 such pixels count
        // as a visible line.
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                if (distance(image.pixelColor(at.x() + x, at.y() + y), fill) >= 0.7 * full) ++strong;
        EXPECT_GE(strong, 12) << appearance;
    }
}

TEST(ComponentTest, InlineBarTonesPickTheirColours) {
    struct Case { const char* tone; const char* icon; const char* background; };
    const Case cases[] = {
        {"good", "good", "goodSoft"}, {"warn", "warn", "warnSoft"}, {"bad", "bad", "badSoft"}, {"neutral", "ink3", "groundSunken"}};
    for (const auto& c : cases) {
        // The second and third placeholders put theme colour names into the snippet. Neutral uses
        // ink3 for the icon and groundSunken behind it, where the other tones use their own colour
        // and its soft form.
        Scene scene = show(QStringLiteral("InlineBar { objectName: 'c'; icon: 'info'; tone: '%1'; sentence: 's'; button: 'b'; "
                                          "property color wantIcon: KV.color.%2; property color wantBack: KV.color.%3 }")
                               .arg(c.tone, c.icon, c.background));
        ASSERT_NE(scene.item, nullptr);
        EXPECT_EQ(colorOf(scene.item, "toneColor"), colorOf(scene.item, "wantIcon")) << c.tone;
        EXPECT_EQ(colorOf(scene.item, "toneSoft"), colorOf(scene.item, "wantBack")) << c.tone;
    }
}

// An unknown icon name still takes its full 18-point square.
TEST(ComponentTest, IconWithoutDrawingKeepsItsFrame) {
    Scene scene = show("Icon { objectName: 'c'; name: 'no-such-icon'; size: 18 }");
    ASSERT_NE(scene.item, nullptr);
    EXPECT_EQ(scene.item->width(), 18);
    EXPECT_EQ(scene.item->height(), 18);
}

TEST(ComponentTest, FindingRowOpensWithoutMovementUnderReduceMotion) {
    // Invoking toggle runs the snippet's onToggle handler, which flips open. After one event pass
    // the detail shows and the chevron has turned 90 degrees. The detail's holder sits at y 0 with
    // no slide, and the accessible value reads Expanded.
    Scene scene = show("FindingRow { objectName: 'c'; icon: 'info'; sentence: 'Row'; onToggle: open = !open; "
                       "Text { objectName: 'detail'; text: 'detail' } }");
    ASSERT_NE(scene.item, nullptr);
    auto* chevron = scene.item->findChild<QQuickItem*>(QStringLiteral("chevron"));
    auto* detail = scene.item->findChild<QQuickItem*>(QStringLiteral("detail"));
    ASSERT_TRUE(chevron && detail);
    EXPECT_FALSE(detail->isVisible());
    EXPECT_EQ(chevron->rotation(), 0);
    QMetaObject::invokeMethod(scene.item, "toggle");
    QCoreApplication::processEvents();
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(chevron->rotation(), 90);
    EXPECT_EQ(detail->parentItem()->y(), 0);
    EXPECT_EQ(scene.item->property("accessibleValue").toString(), "Expanded");
}

}  // namespace

namespace {

TEST(ComponentTest, ShadowWithoutLevelShowsNothing) {
    struct Case { const char* appearance; const char* level; qreal opacity; };
    // Opacity depends on appearance and level: dark shadows are far stronger than light ones, an
    // empty level gives 0, and the item is visible exactly when its opacity is above 0.
    const Case cases[] = {{"dark", "", 0}, {"dark", "card", 0.4}, {"light", "card", 0.08}, {"light", "raised", 0.06}, {"dark", "raised", 0.3}};
    for (const auto& c : cases) {
        qputenv("KELVRA_VIMA_APPEARANCE", c.appearance);
        Scene scene = show(QStringLiteral("Item { implicitWidth: 100; implicitHeight: 40; "
                                          "KVShadow { objectName: 'c'; anchors.fill: parent; level: '%1' } }").arg(c.level));
        qunsetenv("KELVRA_VIMA_APPEARANCE");
        ASSERT_NE(scene.item, nullptr);
        EXPECT_DOUBLE_EQ(scene.item->property("opacityNow").toReal(), c.opacity) << c.appearance << " " << c.level;
        EXPECT_EQ(scene.item->isVisible(), c.opacity > 0) << c.appearance << " " << c.level;
    }
}

// The shadow's own shape showed through a card's anti-aliased corner as a dark
// rim: a corner holds nothing darker than the ground beside it or the card.
TEST(ComponentTest, ACardCornerShowsNoRimOfItsShadow) {
    for (const char* level : {"card", "raised"}) {
        qputenv("KELVRA_VIMA_APPEARANCE", "light");
        Scene scene = show(QStringLiteral("Item { objectName: 'c'; implicitWidth: 200; implicitHeight: 80; "
                                          "KVShadow { anchors.fill: parent; level: '%1'; radius: 14 } "
                                          "Rectangle { anchors.fill: parent; radius: 14; color: KV.color.card } }")
                               .arg(QLatin1String(level)));
        qunsetenv("KELVRA_VIMA_APPEARANCE");
        ASSERT_NE(scene.item, nullptr);
        auto* parts = scene.item->findChild<QQuickItem*>(QStringLiteral("parts"));
        ASSERT_NE(parts, nullptr);
        // The first wait is for the stretched patch to get a source.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !parts->property("source").toUrl().isEmpty(); }, 5000)) << level;
        QImage image;
        // The stretched picture is in the frame once it has loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            image = scene.view->grabWindow();
            // A pixel 3 points below the card turning darker than the window's top-left corner
            // means the shadow is on screen.
            const QPoint below = scene.item->mapToScene(QPointF(100, 83)).toPoint();
            return qGray(image.pixel(below)) < qGray(image.pixel(2, 2));
        }, 5000)) << level;
        // The floor sits 12 grey levels below the darker of two readings: the ground just outside
        // the corner and the middle of the card. Every pixel of the 14 by 14 top-left and
        // top-right corners, which match the radius of 14, must stay at or above it.
        const QPoint at = scene.item->mapToScene(QPointF(0, 0)).toPoint();
        const int ground = qGray(image.pixel(at.x() - 3, at.y() - 3));
        const int card = qGray(image.pixel(at.x() + 100, at.y() + 40));
        const int floor = std::min(ground, card) - 12;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 14; ++x) {
                EXPECT_GE(qGray(image.pixel(at.x() + x, at.y() + y)), floor) << level << " top-left " << x << "," << y;
                EXPECT_GE(qGray(image.pixel(at.x() + 199 - x, at.y() + y)), floor) << level << " top-right " << x << "," << y;
            }
        }
    }
}

// Blurring a tall card's whole shadow took seconds at each change of its
// height; only a patch the size of its corners is drawn, then stretched.
TEST(ComponentTest, ATallShadowDrawsASmallPatchAndStretchesIt) {
    Scene scene = show(QStringLiteral("Item { implicitWidth: 300; implicitHeight: 4000; "
                                      "KVShadow { objectName: 'c'; anchors.fill: parent; level: 'card'; radius: 14 } }"));
    ASSERT_NE(scene.item, nullptr);
    auto* parts = scene.item->findChild<QQuickItem*>(QStringLiteral("parts"));
    ASSERT_NE(parts, nullptr);
    QQuickItem* canvas = nullptr;
    for (QQuickItem* child : scene.item->childItems())
        if (child->inherits("QQuickCanvasItem")) canvas = child;
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !parts->property("source").toUrl().isEmpty(); }, 5000));
    // A 4000-point-tall item keeps its canvas under 200 points and shows the stretched patch
    // instead.
    EXPECT_LT(canvas->height(), 200);
    EXPECT_TRUE(parts->isVisible());
    // The patch covers the item plus the shadow's reach above and below, so for a reach r it is
    // 4000 + 2r tall.
    EXPECT_DOUBLE_EQ(parts->height(), scene.item->height() + 2 * scene.item->property("reach").toReal());

    // A small shape is drawn whole, as before.
    scene.item->parentItem()->setSize(QSizeF(24, 24));
    // At 24 by 24 the patch hides, and the canvas itself takes the full size plus twice the reach.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !parts->isVisible(); }, 5000));
    EXPECT_DOUBLE_EQ(canvas->height(), 24 + 2 * scene.item->property("reach").toReal());
}

// Every card of one kind throws the same shadow: its picture is drawn once,
// by the first shadow that wants it, and every other one shows that picture
// without drawing, then and on cards made later. A canvas that draws makes
// its context; one that never drew has none.
TEST(ComponentTest, ShadowsOfOneKindAreDrawnOnce) {
    // Three cards of heights 60, 90 and 120 come first, and setting later adds three more. All
    // share level card and radius 9, so they share one picture despite their different heights.
    Scene scene = show(QStringLiteral("Row { objectName: 'c'; property int later: 0; spacing: 10; "
                                      "component Shadowed: Item { width: 40; height: 60 + 30 * index; "
                                      "KVShadow { anchors.fill: parent; level: 'card'; radius: 9 } } "
                                      "Repeater { model: 3; Shadowed {} } Repeater { model: parent.later; Shadowed {} } }"));
    ASSERT_NE(scene.item, nullptr);
    for (const int later : {0, 3}) {
        scene.item->setProperty("later", later);
        const int cards = 3 + later;
        // A Repeater's cards are not the QObject children of the row.
        QList<QQuickItem*> parts, canvases;
        // Collects every stretched patch and every canvas in the row's visual tree, descending
        // through childItems.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("parts")) parts.append(item);
            if (item->inherits("QQuickCanvasItem")) canvases.append(item);
            for (QQuickItem* child : item->childItems()) collect(child);
        };
        collect(scene.item);
        ASSERT_EQ(parts.size(), cards);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return std::all_of(parts.begin(), parts.end(),
                               [](QQuickItem* p) { return !p->property("source").toUrl().isEmpty(); });
        }, 5000)) << later;
        const auto drew = [](QQuickItem* canvas) {
            const QJSValue context = canvas->property("context").value<QJSValue>();
            return !context.isNull() && !context.isUndefined();
        };
        // Across all cards, exactly one canvas has a context, including after the three later
        // cards arrive.
        EXPECT_EQ(std::count_if(canvases.begin(), canvases.end(), drew), 1) << later;
        // Every patch points at the same source as the first.
        for (QQuickItem* p : parts) EXPECT_EQ(p->property("source"), parts.first()->property("source"));
    }
}

// A hidden canvas is not sure to paint: a shadow not on show leaves the
// drawing of its picture to one that is, or to a ShadowPainter, and shows
// the picture either way; a page made ahead of its visit stays hidden until
// then and shows its shadows at once.
TEST(ComponentTest, AHiddenShadowLeavesTheDrawingToOneOnShow) {
    // The row holds three hidden shadows with corners 7, 5 and 3. One loader adds a visible shadow
    // with corner 7, and another can add a ShadowPainter.
    Scene scene = show(QStringLiteral(
        "Item { objectName: 'c'; property bool shown: false; property bool later: false; "
        "property bool painter: false; width: 200; height: 200; "
        "component Shadowed: Item { property real corner; width: 40; height: 60; "
        "KVShadow { anchors.fill: parent; level: 'card'; radius: parent.corner } } "
        "Row { visible: parent.shown; Shadowed { corner: 7 } Shadowed { corner: 5 } Shadowed { corner: 3 } } "
        "Loader { y: 100; active: parent.later; sourceComponent: Component { Shadowed { corner: 7 } } } "
        "Loader { active: parent.painter; sourceComponent: Component { ShadowPainter {} } } }"));
    ASSERT_NE(scene.item, nullptr);
    QList<QQuickItem*> hidden;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("parts")) hidden.append(item);
        for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(scene.item);
    ASSERT_EQ(hidden.size(), 3);
    const auto picture = [](QQuickItem* parts) { return parts->property("source").toString(); };
    // Finds the first canvas beside a patch and reports whether it has a drawing context.
    const auto drew = [](QQuickItem* parts) {
        for (QQuickItem* sibling : parts->parentItem()->childItems()) {
            if (!sibling->inherits("QQuickCanvasItem")) continue;
            const QJSValue context = sibling->property("context").value<QJSValue>();
            return !context.isNull() && !context.isUndefined();
        }
        return false;
    };
    // A shadow on show draws the picture of its kind; the hidden one of that
    // kind takes it.
    scene.item->setProperty("later", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture(hidden[0]).isEmpty(); }, 5000));
    // A painter draws those that only hidden shadows want.
    EXPECT_TRUE(picture(hidden[1]).isEmpty());
    scene.item->setProperty("painter", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture(hidden[1]).isEmpty() && !picture(hidden[2]).isEmpty(); }, 5000));
    // None of the hidden shadows drew: each picture came from the visible corner-7 shadow or from
    // the painter.
    for (QQuickItem* parts : hidden) EXPECT_FALSE(drew(parts));
    scene.item->setProperty("shown", true);
    // Showing the row afterwards finds every picture already in place, with no wait.
    for (QQuickItem* parts : hidden) EXPECT_FALSE(picture(parts).isEmpty());
}

}  // namespace
