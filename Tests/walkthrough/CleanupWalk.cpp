// The product's main road in the real window: Cleanup scanned with the main
// button, reviewed card by card, one item kept back from a selection
// policy, cleaned into the Trash and put back with Undo, then searched from
// the end of its list; then My Clutter's duplicates; then a large selection
// cleaned while the window keeps drawing.
#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"

namespace {

void walkCleanup(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    steps::cleanupCleanAndUndo(walk, shell, window);
    steps::searchFromTheEnd(walk, window);
    steps::clutterDuplicates(walk, shell, window);
    steps::largeClean(walk, shell, window);
}

const ScenarioEntry cleanup("cleanup", walkCleanup);

}  // namespace
