#pragma once

#include <memory>
#include <vector>

#include <QQuickItem>
#include <QQuickView>
#include <QString>

// A QML component shown alone in a narrow page, offscreen, for tests.
struct Scene {
    std::unique_ptr<QQuickView> view;
    QQuickItem* item = nullptr;  // the component, id "c"
};

// The page is `width` wide so that long labels have to wrap; the component
// needs objectName "c".
Scene show(const QString& component, int width = 360);

// Every visible text under `root`.
std::vector<QQuickItem*> texts(QQuickItem* root);

// Every shown text lies inside the page, is not elided, and a text that does
// not wrap is as wide as it needs.
void expectTextFits(QQuickItem* root);

// As expectTextFits, for a page anywhere in its window and scrolled as it
// is: every shown text lies across within `root`, and only a text marked
// `elidable` (one line by design, its whole text in a tooltip) may be cut.
void expectTextFitsAcross(QQuickItem* root);

// No shown text or control of `root`, as far as it is not scrolled out of
// sight, lies under one of the window's `chrome` items (Start Over, the
// signature, the main button...) that is shown over it.
void expectNoChromeOver(QQuickItem* root, const std::vector<QQuickItem*>& chrome);

// Scrolls every list and page under `item` to its end, as far as the user
// can scroll it.
void scrollToEnd(QQuickItem* item);

// The page is more than its background.
void expectDrawn(QQuickView& view);

// A key pressed and released on the view.
void press(QQuickView& view, int key);
