#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

// A picture of the window once what its frame started has settled. Drawing a
// frame paints the canvases, and some items take up what a canvas painted
// only afterwards (a shadow stretches a picture of its canvas), so a window
// that was never drawn before is drawn twice.
inline QImage grabSettled(QQuickWindow& window) {
    (void)window.grabWindow();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    return window.grabWindow();
}

// The part of that picture that `item` covers: the main window's content,
// without the room it keeps around its card for the card's shadow, which
// a picture without a desktop behind it cannot show.
inline QImage grabSettled(QQuickWindow& window, const QQuickItem& item) {
    const QImage whole = grabSettled(window);
    // The picture's own ratio may be left at 1 though drawn at the window's.
    const qreal scale = qreal(whole.width()) / window.width();
    const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    QImage part = whole.copy(QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect());
    part.setDevicePixelRatio(scale);
    return part;
}
