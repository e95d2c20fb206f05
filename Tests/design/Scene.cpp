/*
 * Helpers for design tests that render QML snippets in a real window and check their layout.
 * show() wraps a snippet in a padded column on the subtle ground colour, sizes the window to it
 * and returns the item named "c". The expect helpers walk the visible item tree for texts and
 * buttons, checking that texts are not cut short or pushed outside the page and that no chrome
 * item lies over them. scrollToEnd, press and expectDrawn drive the shown view and inspect what it
 * paints.
 */
#include "Scene.h"

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

// The page pads the column by 20 pixels on each side, and its height follows the column with a
// minimum of 60: a column 100 high gives a page 140 high.
Scene show(const QString& component, int width) {
    Scene scene;
    scene.view = std::make_unique<QQuickView>();
    scene.view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QString page = QStringLiteral(
        "import QtQuick\nimport QtQuick.Layouts\nimport KelvraVima.Design\nimport KelvraVima.Native\n"
        "Rectangle { width: %1; height: Math.max(box.implicitHeight + 40, 60); color: KV.color.groundSubtle\n"
        "  ColumnLayout { id: box; x: 20; y: 20; width: parent.width - 40\n%2\n  }\n}\n")
                             .arg(width)
                             .arg(component);
    QQmlComponent loader(scene.view->engine());
    loader.setData(page.toUtf8(), QUrl(QStringLiteral("file:///scene.qml")));
    auto* root = qobject_cast<QQuickItem*>(loader.create());
    if (!root) {
        ADD_FAILURE() << loader.errorString().toStdString();
        return scene;
    }
    scene.view->setContent(QUrl(), &loader, root);
    scene.view->resize(int(root->width()), int(root->height()));
    scene.view->show();
    scene.view->requestActivate();
    // processEvents lets layout and polish run, so sizes are settled before the caller measures
    // them.
    QCoreApplication::processEvents();
    // findChild searches the whole object tree under root for objectName "c"; a snippet without it
    // leaves item null and fails the test.
    scene.item = root->findChild<QQuickItem*>(QStringLiteral("c"));
    EXPECT_NE(scene.item, nullptr) << "the component needs objectName \"c\"";
    return scene;
}

// Collects visible text items depth first. A hidden item hides its whole subtree, so no text under
// it is collected.
std::vector<QQuickItem*> texts(QQuickItem* root) {
    std::vector<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickText")) found.push_back(child);
        for (QQuickItem* inner : texts(child)) found.push_back(inner);
    }
    return found;
}

void expectTextFits(QQuickItem* root) {
    const QRectF page(0, 0, root->width(), root->height());
    for (QQuickItem* text : texts(root)) {
        if (text->property("text").toString().isEmpty()) continue;
        const std::string label = text->property("text").toString().toStdString();
        EXPECT_FALSE(text->property("truncated").toBool()) << label;
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        // Half a pixel of slack on each side keeps rounding from failing a text that sits flush
        // with the page edge.
        EXPECT_TRUE(page.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << label;
        // One pixel of slack allows for fractional widths.
        EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << label;
    }
}

// Unlike expectTextFits, only the horizontal bounds of root in scene terms apply, and fully
// transparent texts are skipped. Texts whose elidable property is true may be cut short as long as
// they stay inside.
void expectTextFitsAcross(QQuickItem* root) {
    const QRectF page = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
    for (QQuickItem* text : texts(root)) {
        const QString shown = text->property("text").toString();
        if (shown.isEmpty() || text->opacity() == 0) continue;
        const std::string label = shown.toStdString();
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(box.left(), page.left() - 0.5) << label;
        EXPECT_LE(box.right(), page.right() + 0.5) << label;
        if (text->property("elidable").toBool()) continue;
        EXPECT_FALSE(text->property("truncated").toBool()) << label;
        EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << label;
    }
}

namespace {

// The part of `box`, a rectangle of `item` in its own terms, that shows in
// the scene: cut by every clipping item above it.
QRectF shownPart(QQuickItem* item, const QRectF& box) {
    // Each clipping ancestor cuts the box down to its own bounds, with both mapped into scene
    // coordinates.
    QRectF part = item->mapRectToScene(box);
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem())
        if (above->clip()) part &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    return part;
}

QRectF shownBox(QQuickItem* item) { return shownPart(item, QRectF(0, 0, item->width(), item->height())); }

// An item shows only if it and every ancestor are visible and not fully transparent.
bool shown(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() == 0) return false;
    return true;
}

// Every shown control under `root` that a click or a tick reaches.
void controls(QQuickItem* root, std::vector<QQuickItem*>& found) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickAbstractButton")) found.push_back(child);
        controls(child, found);
    }
}

// What of `item` shows in the scene: the lines a text fills, not the whole
// width it may take, or a control's box.
QRectF filledBox(QQuickItem* item) {
    if (!item->inherits("QQuickText")) return shownBox(item);
    // A left-aligned text 200 wide whose content is 80 wide gives a box at x 0, 80 wide; centred,
    // the same text gives x 60.
    const qreal width = std::min<qreal>(item->width(), item->property("contentWidth").toReal());
    const qreal height = std::min<qreal>(item->height(), item->property("contentHeight").toReal());
    const int align = item->property("horizontalAlignment").toInt();
    const int valign = item->property("verticalAlignment").toInt();
    const qreal x = align & Qt::AlignRight     ? item->width() - width
                    : align & Qt::AlignHCenter ? (item->width() - width) / 2
                                               : 0;
    const qreal y = valign & Qt::AlignBottom     ? item->height() - height
                    : valign & Qt::AlignVCenter ? (item->height() - height) / 2
                                                : 0;
    return shownPart(item, QRectF(x, y, width, height));
}

}  // namespace

// Every shown chrome item is tested against every shown, non-blank text and every button under
// root, using the filled part of each. Empty boxes are skipped because nothing of them shows.
void expectNoChromeOver(QQuickItem* root, const std::vector<QQuickItem*>& chrome) {
    std::vector<QQuickItem*> under;
    for (QQuickItem* text : texts(root))
        if (!text->property("text").toString().trimmed().isEmpty()) under.push_back(text);
    controls(root, under);
    for (QQuickItem* over : chrome) {
        if (!over || !shown(over)) continue;
        const QRectF covered = shownBox(over);
        for (QQuickItem* each : under) {
            if (!shown(each)) continue;
            const QRectF box = filledBox(each);
            if (box.isEmpty()) continue;
            const QString what = each->inherits("QQuickText") ? each->property("text").toString()
                                                               : QStringLiteral("control ") + each->objectName();
            EXPECT_FALSE(box.intersects(covered)) << what.toStdString() << " under " << over->objectName().toStdString();
        }
    }
}

void scrollToEnd(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickFlickable")) {
            // A list makes its rows as they come into view: its end is known
            // once the rows there are made.
            for (int pass = 0; pass < 4; ++pass) {
                if (child->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0) {
                    QMetaObject::invokeMethod(child, "positionViewAtEnd");
                } else {
                    const qreal end = child->property("originY").toReal() + child->property("contentHeight").toReal() +
                                      child->property("bottomMargin").toReal() - child->height();
                    child->setProperty("contentY", std::max<qreal>(0, end));
                }
                QCoreApplication::processEvents();
            }
        }
        // The recursion also descends into each flickable, so nested ones are scrolled too.
        scrollToEnd(child);
    }
}

void expectDrawn(QQuickView& view) {
    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    // The top-left pixel is taken as the background, and more than 20 pixels differing from it
    // means something was drawn.
    const QRgb ground = image.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) ++differing;
    EXPECT_GT(differing, 20);
}

void press(QQuickView& view, int key) {
    // Press and release go straight to the window, then pending events are processed so handlers
    // run before the caller checks the result.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(&view, &down);
    QGuiApplication::sendEvent(&view, &up);
    QCoreApplication::processEvents();
}

