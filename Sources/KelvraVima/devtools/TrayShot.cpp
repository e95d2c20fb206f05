// kelvra-vima-tray-shot EDGE OUT.png
// On a real display (Xvfb will do): the application opens its menu-bar
// popover for a tray icon at the middle of the screen's EDGE (top, bottom,
// left or right), as a click on the icon does, waits until the popover's
// height has stayed the same for two seconds (its first reading grows it),
// and saves the whole screen with the icon's place marked in red. The model
// is the real one, on an empty temporary home. Language and appearance come
// from KELVRA_VIMA_LANG and KELVRA_VIMA_APPEARANCE, as for kv-shot.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "design/Fonts.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "ScratchWiring.h"

#include "shell/Plugins.h"

namespace {

// A tray icon's box at the middle of the edge of `screen`.
QRect iconAt(const QString& edge, const QRect& screen) {
    constexpr int side = 24;
    const QPoint middle = screen.center();
    if (edge == QLatin1String("top")) return {middle.x(), screen.top(), side, side};
    if (edge == QLatin1String("left")) return {screen.left(), middle.y(), side, side};
    if (edge == QLatin1String("right")) return {screen.right() - side + 1, middle.y(), side, side};
    return {middle.x() + screen.width() / 3, screen.bottom() - side + 1, side, side};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvra-vima-tray-shot top|bottom|left|right OUT.png\n");
        return 2;
    }
    const QString edge = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    loadBundledFonts();
    QTemporaryDir scratch;
    ModelWiring wiring = scratchWiring(scratch);
    wiring.settings->set(QStringLiteral("onboarded"), true);
    KelvraVimaApp shell(std::move(wiring), [](AppModel&) {});

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect icon = iconAt(edge, screen->geometry());
    // Where no tray hosts the icon, the popover opens where the click was.
    QCursor::setPos(screen, icon.center());
    QQuickWindow* popover = shell.togglePopover();
    if (!popover) return 1;

    int status = 1;
    // The first reading comes within a second or two and grows the popover;
    // the picture is taken a while after its last change of height.
    QTimer settled;
    settled.setSingleShot(true);
    settled.setInterval(2000);
    QObject::connect(popover, &QWindow::heightChanged, &settled, qOverload<>(&QTimer::start));
    QObject::connect(&settled, &QTimer::timeout, &app, [&] {
        QImage whole = screen->grabWindow(0).toImage();
        QPainter marker(&whole);
        marker.setPen(QPen(Qt::red, 3));
        marker.drawRect(icon.translated(-screen->geometry().topLeft()).adjusted(1, 1, -1, -1));
        marker.end();
        status = whole.save(out) ? 0 : 1;
        const QRect shown = popover->geometry();
        std::printf("screen %dx%d, popover at %d,%d size %dx%d\n", screen->geometry().width(),
                    screen->geometry().height(), shown.x(), shown.y(), shown.width(), shown.height());
        app.quit();
    });
    settled.start();
    app.exec();
    return status;
}
