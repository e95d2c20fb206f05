#pragma once

#include <QCoreApplication>
#include <QImage>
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
