// Smart Vima on the generated home: started with the main button, its five
// cards waited for, then Run pressed with the main button; the figures
// change and the junk is gone from its places on disk.
#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace {

void walkSmart(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    AppModel& model = shell.model();
    const steps::SmartOffer run = steps::smartScan(walk, shell, window);
    steps::smartRun(walk, shell, window, run);
    walk.check(findItem(window, QStringLiteral("viewLog")) && findItem(window, QStringLiteral("viewLog"))->isVisible(),
               "the done page has no View Log");
    walk.check(click(window, findItem(window, QStringLiteral("viewLog"))), "View Log cannot be clicked");
    walk.check(shell.bridge().place() == QStringLiteral("activity"), "View Log does not open My Activity");
    walk.shot(window, QStringLiteral("activity"));

    // Back on Smart Vima, Done returns to the intro and a second run finds
    // less: what Run cleaned is no longer offered.
    walk.check(goTo(window, shell, QStringLiteral("overview")), "the sidebar does not go back to Smart Vima");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(model.smart() == SmartStage{}, "Done does not return to the intro");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::results; }, 90000),
               "the second run never reaches its results");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("again"));
    std::int64_t leftBytes = 0;
    for (const CleanItem& item : model.smartJunk()) leftBytes += item.bytes;
    walk.check(leftBytes < run.offeredBytes, "the second run offers as much junk as the first");
    walk.check(steps::cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure")) != run.offered,
               "the cleanup card's figure does not change after Run");
}

const ScenarioEntry smart("smart", walkSmart);

}  // namespace
