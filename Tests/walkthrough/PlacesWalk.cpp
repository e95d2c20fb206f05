// Every place through its entry in the sidebar, each timed from the click to
// its first frame, and through the View commands, then Ctrl+R followed to
// Smart Vima's results.
#include <cstdio>

#include <QTest>

#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace {

void walkPlaces(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    walk.shot(window, QStringLiteral("open"));

    RowList& places = *shell.bridge().places();
    walk.check(sidebarEntries(window).size() == std::size_t(places.rowCount()), "the sidebar does not list every place");
    // How long each place takes to its first frame from a click on its
    // entry, each from another place; printed, not judged: the machine's
    // load decides too much of it.
    for (int row = 0; row < places.rowCount(); ++row) {
        const QString place = places.index(row).data(places.role("name")).toString();
        const QString away = place == QStringLiteral("overview") ? QStringLiteral("cleanup") : QStringLiteral("overview");
        walk.check(goTo(window, shell, away), "a sidebar entry does not show its place");
        const double ms = firstFrameAfterClick(window, sidebarEntries(window)[place]);
        walk.check(ms >= 0 && shell.bridge().place() == place, "a click on a sidebar entry draws no frame of its place");
        std::printf("walkthrough: %s first frame %.0f ms after the click\n", qPrintable(place), ms);
    }
    std::fflush(stdout);
    for (int row = 0; row < places.rowCount(); ++row) {
        const QModelIndex index = places.index(row);
        const QString place = index.data(places.role("name")).toString();
        walk.check(goTo(window, shell, place), "a sidebar entry does not show its place");
        // A place whose screen is still to come names itself.
        const QString title = pageTitle(window);
        walk.check(title.isEmpty() || title == index.data(places.role("title")).toString(), "a page names another place");
        walk.shot(window, place);
    }
    // And through the View commands, backwards so that each one moves.
    for (int row = places.rowCount() - 1; row >= 0; --row) {
        const QString place = places.index(row).data(places.role("name")).toString();
        walk.check(shell.bridge().run(QStringLiteral("view.") + place), "a View command is missing");
        walk.check(shell.bridge().place() == place, "a View command does not show its place");
    }

    shell.bridge().go(QStringLiteral("cleanup"));
    window.requestActivate();
    walk.check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    walk.check(shell.bridge().place() == QStringLiteral("overview"), "Ctrl+R does not show Smart Vima");
    walk.check(shell.model().smart() != SmartStage{}, "Ctrl+R does not start Smart Vima");
    walk.check(shell.bridge().rail(), "the sidebar is not the rail while Smart Vima scans");
    walk.shot(window, QStringLiteral("smart-scanning"));
    walk.check(waitFor([&] { return shell.model().smart().kind == SmartStage::Kind::results; }, 45000),
               "Smart Vima never reaches its results");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Run"), "Smart Vima's results do not offer Run");
    walk.shot(window, QStringLiteral("smart-results"));
}

const ScenarioEntry places("places", walkPlaces);

}  // namespace
