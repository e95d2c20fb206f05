#pragma once
// What the pages' shot programs share: an offscreen, software-drawn view of
// one QML page over a fixture model, saved as a picture once it has laid out.
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QUrl>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"

// Before the application object: offscreen and software-drawn unless the
// caller's environment chose otherwise.
inline void useOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
}

// After it: the bundled fonts and the language KELVRA_VIMA_LANG names.
inline void prepareShot() {
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty())
        Lang::setForced(lang.toStdString());
}

// Shows `page` (a file) with `model` as its "model" at `size`, lets it lay
// out and scroll for a few frames, and saves it to `out`; 0, or 1 with the
// reason on stderr under `program`'s name.
inline int renderModelPage(QGuiApplication& app, const char* program, AppModel* model, const QString& page,
                           QSize size, const QString& out) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(Qt::transparent);
    view.setInitialProperties({{"model", QVariant::fromValue<QObject*>(model)}});
    view.setSource(QUrl::fromLocalFile(page));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.rootObject()->setSize(QSizeF(size));
    view.resize(size);
    view.show();

    int status = 1;
    QTimer::singleShot(400, &app, [&] {
        status = grabSettled(view).save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}
