// kv-shot PAGE.qml OUT.png [WIDTH [HEIGHT]]
// Renders a QML page offscreen and saves it as a PNG. The window takes the
// page's own size unless WIDTH (and HEIGHT) are given. Scale, appearance and
// motion come from QT_SCALE_FACTOR, KELVRA_VIMA_APPEARANCE and
// KELVRA_VIMA_REDUCE_MOTION; KELVRA_VIMA_LANG chooses the language.
// KV_SHOT_POINTER=X,Y rests the pointer there first, for hover looks and
// tooltips.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SettingsPreviewPlugin)

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kv-shot PAGE.qml OUT.png [WIDTH [HEIGHT]]\n");
        return 2;
    }
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty()) Lang::setForced(lang.toStdString());

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(Qt::transparent);
    view.setSource(QUrl::fromUserInput(args[1], QDir::currentPath()));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    QQuickItem* root = view.rootObject();
    int width = args.size() > 3 ? args[3].toInt() : int(root->implicitWidth());
    int height = args.size() > 4 ? args[4].toInt() : int(root->implicitHeight());
    if (width <= 0) width = 800;
    if (height <= 0) height = 600;
    root->setSize(QSizeF(width, height));
    view.resize(width, height);
    view.show();

    int status = 1;
    int settle = 200;
    const QStringList pointer = qEnvironmentVariable("KV_SHOT_POINTER").split(QLatin1Char(','));
    if (pointer.size() == 2) {
        const QPointF at(pointer[0].toDouble(), pointer[1].toDouble());
        QTimer::singleShot(50, &app, [&view, at] {
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QGuiApplication::sendEvent(&view, &move);
        });
        // Past a tooltip's delay.
        settle = 1200;
    }
    // Give the scene two turns of the event loop to lay out, load its images
    // and paint its canvases before it is read back.
    QTimer::singleShot(settle, &app, [&] {
        const QImage image = grabSettled(view);
        status = image.save(args[2]) ? 0 : 1;
        if (status) std::fprintf(stderr, "kv-shot: cannot write %s\n", qPrintable(args[2]));
        app.quit();
    });
    app.exec();
    return status;
}
