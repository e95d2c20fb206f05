#pragma once
// What the walkthroughs and the first-frame benchmark share: the wiring of
// the real application with nothing asked off this machine, the sidebar's
// entries, and the time from a click to the first frame drawn after it.
#include <atomic>
#include <functional>
#include <map>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "model/AppModel.h"
#include "model/Settings.h"

namespace frames {

// The application's wiring for $HOME with nothing asked off this machine
// (no update look-ups, no service), the default alert answers, and the
// first-run flow already done unless `onboarded` is false.
inline ModelWiring quietWiring(const QStringList& arguments, bool onboarded) {
    ModelWiring wiring = ModelWiring::standard(arguments);
    if (onboarded) wiring.settings->set(QStringLiteral("onboarded"), true);
    wiring.updateSources = Updates::Sources{.storeLookup = {}};
    wiring.caskFeed.clear();
    wiring.serviceBase = "http://127.0.0.1:9";
    wiring.alerts = Alerts::defaultButton();
    return wiring;
}

// Every item under `item` that `pick` accepts, in tree order, through the
// visual tree: a Repeater's or a ListView's delegates are not the QObject
// children of the items they sit in. A hidden item is found but not looked
// into: what it holds is not on show, as a page made ahead of its visit.
inline void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& pick, QList<QQuickItem*>& found) {
    if (pick(item)) found.append(item);
    if (!item->isVisible()) return;
    for (QQuickItem* child : item->childItems()) collect(child, pick, found);
}

// The entries of `sidebar` by place name.
inline std::map<QString, QQuickItem*> sidebarEntries(QQuickItem* sidebar) {
    std::map<QString, QQuickItem*> entries;
    if (!sidebar) return entries;
    QList<QQuickItem*> found;
    collect(sidebar, [](QQuickItem* i) { return i->property("modelData").toMap().contains(QStringLiteral("name")); },
            found);
    for (QQuickItem* item : found)
        entries[item->property("modelData").toMap()[QStringLiteral("name")].toString()] = item;
    return entries;
}

// Clicks `item` and returns the milliseconds from the click to the end of
// the first frame drawn after it; negative when no frame comes.
inline double firstFrameAfterClick(QQuickWindow& window, QQuickItem* item) {
    if (!item || !item->isVisible()) return -1;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Hovering first, so that the frame timed is not the hover's.
    QTest::mouseMove(&window, centre.toPoint());
    QTest::qWait(50);
    // The render thread may still swap a frame synchronised before the
    // click; only a frame synchronised after it shows what the click made.
    // The click counts from before it is sent: sending it runs the event
    // loop once, and the frame synchronised there is already the first to
    // show what the click made, not one to wait past.
    std::atomic<bool> clicked = false, synced = false;
    std::atomic<qint64> drawnAt = -1;
    QElapsedTimer clock;
    const auto sync = QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (clicked) synced = true;
    }, Qt::DirectConnection);
    const auto swap = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (synced && drawnAt < 0) drawnAt = clock.elapsed();
    }, Qt::DirectConnection);
    clock.start();
    clicked = true;
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    window.update();
    const bool drawn = QTest::qWaitFor([&] { return drawnAt >= 0; }, 10000);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return drawn ? double(drawnAt) : -1;
}

}  // namespace frames
