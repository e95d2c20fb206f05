// A user's day on one running application over the generated home: the
// first launch through the first-run flow, Smart Vima scanned and run, the
// Cleanup review cleaned and undone, My Clutter's duplicates, a checkup that
// finds a planted file and moves it to the Trash, an uninstall with its
// leftovers, the space map, the menu-bar extra switched in the settings
// window, and the menu-bar popover. After each action that moves files, the
// home is compared with what it held before: only what was chosen moved.
#include <filesystem>
#include <string>
#include <vector>

#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// The settings window's tab titled `title`.
QQuickItem* settingsTab(QQuickWindow& window, const QString& title) {
    const auto tabs = findItems(window, [&](QQuickItem* i) {
        const QVariantMap data = i->property("modelData").toMap();
        return data.contains(QStringLiteral("tag")) && data.value(QStringLiteral("title")).toString() == title;
    });
    return tabs.isEmpty() ? nullptr : tabs.first();
}

// The menu-bar extra switched off in the settings window and on again: the
// switch, the stored setting and the application follow each click.
void menuSwitch(Walk& walk, KelvraVimaApp& shell) {
    walk.check(shell.showSettings(), "the settings window does not load");
    QQuickWindow* settings = shell.settingsWindow();
    if (!settings) return;
    walk.check(QTest::qWaitForWindowExposed(settings), "the settings window is never shown");
    walk.shot(*settings, QStringLiteral("settings"));
    walk.check(click(*settings, settingsTab(*settings, QStringLiteral("Menu"))), "the settings have no Menu tab");
    QQuickItem* toggle = findItem(*settings, QStringLiteral("menuSwitch"));
    walk.check(toggle && toggle->isVisible() && toggle->property("checked").toBool(),
               "the Menu tab does not show the menu-bar extra switched on");
    walk.check(shell.bridge().menuOn(), "the menu-bar extra starts switched off");
    walk.shot(*settings, QStringLiteral("settings-menu"));
    if (!shell.bridge().trayAvailable()) {
        // A desktop without a tray: the switch is greyed, the tab says
        // where the menu opens instead, and a click changes nothing.
        walk.check(toggle && !toggle->isEnabled(), "without a tray the menu-bar extra's switch is not greyed");
        QQuickItem* note = findItem(*settings, QStringLiteral("menuNote"));
        walk.check(note && note->isVisible(), "without a tray the Menu tab does not say so");
        click(*settings, toggle);
        walk.check(shell.bridge().menuOn() && !shell.model().settings().stored(QStringLiteral("menuEnabled")),
                   "a click on the greyed switch is taken");
        settings->close();
        return;
    }

    walk.check(click(*settings, toggle), "the menu-bar extra's switch cannot be clicked");
    walk.check(!shell.bridge().menuOn(), "switching the menu-bar extra off does not reach the application");
    walk.check(shell.model().settings().value(QStringLiteral("menuEnabled")) == QVariant(false),
               "switching the menu-bar extra off is not stored");
    walk.check(!shell.trayShown(), "the menu-bar extra stays after it is switched off");
    walk.check(toggle && !toggle->property("checked").toBool(), "the switch does not show off");
    walk.shot(*settings, QStringLiteral("settings-menu-off"));

    walk.check(click(*settings, toggle), "the menu-bar extra's switch cannot be clicked again");
    walk.check(shell.bridge().menuOn(), "switching the menu-bar extra on does not reach the application");
    walk.check(toggle && toggle->property("checked").toBool(), "the switch does not show on");
    settings->close();
}

// Copies each of `paths` under `home` into `folder`, at the same place.
void keep(const std::vector<std::string>& paths, const fs::path& home, const fs::path& folder) {
    std::error_code error;
    for (const std::string& path : paths) {
        const fs::path copy = folder / fs::path(path).lexically_relative(home);
        fs::create_directories(copy.parent_path(), error);
        fs::copy(path, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    }
}

// Whether the Trash of `home` holds an entry named as `copy` (or with a
// number added) with the same contents.
bool inTrash(const fs::path& home, const fs::path& copy) {
    std::error_code error;
    const bool file = fs::is_regular_file(fs::symlink_status(copy, error));
    const std::string stem = copy.stem().string();
    for (fs::directory_iterator it(home / ".Trash", error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(stem)) continue;
        std::error_code sized;
        if (file ? it->is_regular_file(sized) && it->file_size(sized) == fs::file_size(copy, sized)
                 : it->is_directory(sized) && steps::tree(it->path()) == steps::tree(copy))
            return true;
    }
    return false;
}

// Copies what `keep` kept back to its places under `home`.
bool putBack(const fs::path& folder, const fs::path& home) {
    std::error_code error;
    fs::copy(folder, home,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::skip_existing, error);
    return !error;
}

// The menu-bar popover from the tray's icon, or, on a desktop without a
// tray, from the window's own menu as a 320-wide window.
void popover(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    const bool tray = shell.bridge().trayAvailable();
    QQuickWindow* shown = nullptr;
    if (tray) {
        shown = shell.togglePopover();
    } else {
        walk.check(click(window, findItem(window, QStringLiteral("windowMenuButton"))),
                   "the window's menu cannot be opened");
        QQuickItem* entry = nullptr;
        walk.check(QTest::qWaitFor([&] {
                       entry = findItem(window, QStringLiteral("command-app.menu"));
                       return entry && entry->isVisible();
                   }, 10000),
                   "the window's menu has no entry for the menu-bar popover");
        walk.check(click(window, entry), "the window menu's entry for the popover cannot be clicked");
        shown = shell.popoverWindow();
    }
    walk.check(shown != nullptr, "the menu-bar popover does not load");
    if (!shown) return;
    walk.check(QTest::qWaitForWindowExposed(shown), "the menu-bar popover is never shown");
    walk.check(shown->width() == 320, "the menu-bar popover is not 320 wide");
    // Its readings come in once it shows.
    QTest::qWait(1500);
    walk.shot(*shown, QStringLiteral("popover"));
    if (tray)
        walk.check(shell.togglePopover() == shown && !shown->isVisible(), "the menu-bar popover does not close");
    else
        shown->close();
}

void walkTour(Walk& walk) {
    const fs::path home = QDir::homePath().toStdString();
    steps::FirstRun firstRun(home);
    // One wiring for the whole day: the first run's service and opener, and
    // the checkup's scratch system beside the home.
    KelvraVimaApp shell(firstRun.wire(steps::withTwoChecks(walk.wiring(false), home.parent_path() / "system")));
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");

    // The first launch, through the first-run flow to the main window.
    firstRun.walkThrough(walk, shell, window);

    // Smart Vima: what Run removed is all that left the home.
    const steps::SmartOffer run = steps::smartScan(walk, shell, window);
    const fs::path kept = home.parent_path() / "junk-kept";
    keep(run.junk, home, kept);
    steps::Tree before = steps::tree(home);
    steps::smartRun(walk, shell, window, run);
    std::vector<std::string> moved = run.junk;
    moved.insert(moved.end(), run.threats.begin(), run.threats.end());
    steps::checkOnlyMoved(walk, home, before, steps::tree(home), moved);
    for (const std::string& path : run.trashed)
        walk.check(inTrash(home, kept / fs::path(path).lexically_relative(home)),
                   "a file Smart Vima cleaned is not whole in the Trash");
    // The day goes on and the applications write their caches and logs
    // again, so that Cleanup has something to review.
    walk.check(putBack(kept, home), "the junk cleaned by Smart Vima cannot be written again");

    // Cleanup cleaned and undone: the home is as it was, but for what the
    // clean removed outright.
    before = steps::tree(home);
    const std::vector<std::string> outright = steps::cleanupCleanAndUndo(walk, shell, window);
    steps::checkOnlyMoved(walk, home, before, steps::tree(home), outright);
    steps::clutterDuplicates(walk, shell, window);

    // A file a malware pattern knows, planted now that Smart Vima has run,
    // found by the checkup and moved to the Trash.
    const fs::path sample = steps::plantThreat(home);
    steps::checkupFirstReport(walk, shell, window);
    steps::checkupThreatFound(walk, shell, window, sample);
    before = steps::tree(home);
    steps::checkupRemoveThreat(walk, shell, window, sample);
    steps::checkOnlyMoved(walk, home, before, steps::tree(home), {sample.string()});

    steps::uninstallWithLeftovers(walk, shell, window);
    steps::spaceMap(walk, shell, window);
    menuSwitch(walk, shell);
    popover(walk, shell, window);
}

const ScenarioEntry tour("tour", walkTour);

}  // namespace
