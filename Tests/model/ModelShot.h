#pragma once
// What the pages' shot programs share: an offscreen, software-drawn view of
// one QML page over a fixture model, saved as a picture once it has laid out.
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// The first shown item of that name at or under `item`, through the visual
// tree, where a Repeater's delegates are.
inline QQuickItem* shownNamed(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = shownNamed(child, name)) return found;
    return nullptr;
}

// Clicks the first shown button of that name, then lets the page answer
// until an item named `answer` shows, or a few seconds have gone by: the
// picture then shows what the click left, or that it left nothing.
inline void clickAndAwait(QQuickView& view, const QString& button, const QString& answer) {
    QQuickItem* clicked = shownNamed(view.contentItem(), button);
    if (!clicked) {
        std::fprintf(stderr, "no shown %s to click\n", qPrintable(button));
        return;
    }
    QMetaObject::invokeMethod(clicked, "clicked");
    const QDeadlineTimer deadline(5000);
    while (!shownNamed(view.contentItem(), answer) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Shows `page` (a file) with `model` as its "model" at `size`, lets it lay
// out and scroll for a few frames, does what `act` does on it, and saves it
// to `out`; 0, or 1 with the reason on stderr under `program`'s name.
inline int renderModelPage(QGuiApplication& app, const char* program, AppModel* model, const QString& page,
                           QSize size, const QString& out, const std::function<void(QQuickView&)>& act = {}) {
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
        if (act) act(view);
        status = grabSettled(view).save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}
