// Applications, the space map and Cloud Cleanup through the window: the
// example application is chosen with the mouse and uninstalled with its
// ticked leftovers by the main button, the home folder is measured and one
// of its bubbles entered and left, and the cloud folders are looked for.
#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace {

void walkCloud(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    AppModel& model = shell.model();
    walk.check(goTo(window, shell, QStringLiteral("cloud")), "the sidebar does not show Cloud Cleanup");
    walk.check(!model.cloud(), "Cloud Cleanup has results before its first scan");
    walk.shot(window, QStringLiteral("cloud-intro"));
    walk.check(steps::pressMain(window, shell, QStringLiteral("Scan")), "Cloud Cleanup does not offer Scan");
    walk.check(waitFor([&] { return model.cloud().has_value() && !model.cloudBusy(); }), "the cloud scan never ends");
    // The generated home keeps no cloud folder.
    walk.check(model.cloud() && model.cloud()->empty(), "cloud folders are found where the home has none");
    QQuickItem* page = shownPage(window);
    auto* empty = page ? findItem(window, QStringLiteral("empty"), page) : nullptr;
    walk.check(empty && empty->isVisible(), "Cloud Cleanup does not show its empty state");
    walk.shot(window, QStringLiteral("cloud-empty"));
}

void walkApps(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    steps::uninstallWithLeftovers(walk, shell, window);
    steps::spaceMap(walk, shell, window);
    walkCloud(walk, shell, window);
}

const ScenarioEntry apps("apps", walkApps);

}  // namespace
