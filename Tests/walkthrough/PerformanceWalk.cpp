// Performance on the generated home: the startup items listed through the
// round button, the tile that opens their pane, one item switched off
// through its row's switch and a left-over agent moved to the Trash, each
// checked against the model and the files under $HOME.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QTemporaryDir>
#include <QTest>

#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes into a string. A missing file gives an empty string, and the check
// below relies on that to spot a home with no updater agent.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A system daemon's property list, written under the scratch root rather than the real system
// folders. It is set to run at load, and its program only exits.
const char* kDaemon = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Label</key><string>com.example.backup</string>
  <key>ProgramArguments</key><array><string>/bin/sh</string><string>-c</string><string>exit 0</string></array>
  <key>RunAtLoad</key><true/>
</dict></plist>
)";

// The model's last startup listing searched by label. It gives null before any listing has been
// published and when no item carries the label. The walk looks the item up again after each change
// instead of keeping an earlier pointer.
const BackgroundItem* listed(AppModel& model, const std::string& label) {
    if (!model.background()) return nullptr;
    for (const BackgroundItem& item : model.background()->items)
        if (item.label == label) return &item;
    return nullptr;
}

// Lists the startup items, opens their pane, switches the daemon off and trashes the left-over
// agent, in that order. Each step's checks depend on the state the step before it left.
void walkPerformance(Walk& walk) {
    const fs::path home = qEnvironmentVariable("HOME").toStdString();
    const fs::path updater = home / "Library/LaunchAgents/com.example.updater.plist";
    const fs::path gone = home / "Library/LaunchAgents/com.example.gone.plist";
    // The updater agent's bytes before anything is pressed. Both the switch and the Move to Trash
    // are later compared against them to prove they never touched it.
    const std::string updaterBefore = contents(updater);
    walk.check(!updaterBefore.empty() && fs::exists(gone), "the generated home has no startup items");

    // The home's agents switch as the user, through launchctl, which this
    // machine lacks; a daemon switches through the administrator, who is
    // scripted here. The system folders are a scratch root of their own.
    QTemporaryDir root;
    // QTemporaryDir deletes the scratch root, and the daemon with it, when this function returns.
    const fs::path daemon = fs::path(root.path().toStdString()) / "Library/LaunchDaemons/com.example.backup.plist";
    fs::create_directories(daemon.parent_path());
    std::ofstream(daemon) << kDaemon;
    // Records each line handed to the administrator. `asked` is declared before `shell`, so it is
    // destroyed after the shell and outlives every call the wiring can make.
    std::vector<std::string> asked;
    ModelWiring wiring = walk.wiring();
    wiring.env.root = root.path().toStdString();
    // The scripted administrator accepts every line: returning true reports the command as done,
    // so switching the daemon off succeeds without launchctl.
    wiring.env.admin = [&asked](const std::string& line) {
        asked.push_back(line);
        return true;
    };

    KelvraVimaApp shell(std::move(wiring));
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    AppModel& model = shell.model();

    walk.check(goTo(window, shell, QStringLiteral("performance")), "the sidebar does not show Performance");
    QQuickItem* intro = findItem(window, QStringLiteral("intro"));
    walk.check(intro && intro->isVisible(), "Performance does not start at its intro");
    walk.shot(window, QStringLiteral("intro"));

    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the round button does not offer Scan");
    click(window, findItem(window, QStringLiteral("mainButton")));
    // Both conditions are needed. A listing may already be present while a scan is still running,
    // and the list checked next must be the finished one.
    walk.check(waitFor([&] { return model.background().has_value() && !model.startupScanning(); }),
               "the startup items are never listed");
    walk.check(listed(model, "com.example.updater") && listed(model, "com.example.gone") &&
                   listed(model, "com.example.backup"),
               "the list lacks the home's agents or the daemon");
    QQuickItem* overview = findItem(window, QStringLiteral("overview"));
    walk.check(overview && overview->isVisible(), "the list does not show the overview");
    walk.shot(window, QStringLiteral("overview"));

    walk.check(click(window, findItem(window, QStringLiteral("review-background"))), "the background tile has no Review");
    // perfOpen() names the open pane; comparing against an optional holding "items" fails both
    // when another pane is open and when none is.
    walk.check(model.perfOpen() == std::optional<std::string>("items"), "Review does not open the items pane");
    QQuickItem* card = findItem(window, QStringLiteral("background"));
    walk.check(card && card->isVisible(), "the startup-items card is not shown");
    walk.check(click(window, findItem(window, QStringLiteral("scope-systemDaemon"))), "the daemons' row is missing");
    walk.check(model.openFindings().contains("scope-systemDaemon"), "the daemons' row does not open");
    walk.shot(window, QStringLiteral("items"));

    const BackgroundItem* backup = listed(model, "com.example.backup");
    // Rows are named "item-" plus the item's id(), and the switch is searched for only inside that
    // row, so another row's switch can never be taken for it.
    QQuickItem* row = backup ? findItem(window, QStringLiteral("item-") + QString::fromStdString(backup->id())) : nullptr;
    QQuickItem* toggle = row ? findItem(window, QStringLiteral("switch"), row) : nullptr;
    // Checked means the daemon starts out enabled, so a later unchecked switch can only come from
    // the click below.
    walk.check(toggle && toggle->property("checked").toBool(), "the daemon's switch is missing or shows off");
    const std::string daemonBefore = contents(daemon);
    click(window, toggle);
    walk.check(waitFor([&] { return listed(model, "com.example.backup") &&
                                    listed(model, "com.example.backup")->enabled == false; }),
               "switching the daemon off never reaches the list");
    // Exactly one administrator call is expected, disabling the daemon in the system domain with
    // its label quoted. A second call, or a command that names another item, fails the check.
    walk.check(asked.size() == 1 && asked[0].find("/bin/launchctl disable system/'com.example.backup'") != std::string::npos,
               "the administrator was not asked to switch the daemon off");
    // Switching changes launchd's state, not the files: everything stays.
    walk.check(contents(daemon) == daemonBefore, "the switch changed the daemon's property list");
    walk.check(contents(updater) == updaterBefore && fs::exists(gone), "the switch changed the home's agents");
    // The row is looked up again by the current item's id, because the listing has changed since
    // `backup` was taken.
    row = findItem(window, QStringLiteral("item-") + QString::fromStdString(listed(model, "com.example.backup")->id()));
    toggle = row ? findItem(window, QStringLiteral("switch"), row) : nullptr;
    walk.check(toggle && !toggle->property("checked").toBool(), "the switch does not show off");
    walk.shot(window, QStringLiteral("switched-off"));

    // The agent whose program is gone offers Move to Trash.
    walk.check(click(window, findItem(window, QStringLiteral("scope-userAgent"))), "the agents' row is missing");
    // The agent whose program is missing; only its row is expected to offer Move to Trash.
    const BackgroundItem* left = listed(model, "com.example.gone");
    row = left ? findItem(window, QStringLiteral("item-") + QString::fromStdString(left->id())) : nullptr;
    walk.shot(window, QStringLiteral("agents"));
    // When the row or its button is missing, null reaches click(), and the check reports that no
    // Move to Trash is offered.
    walk.check(click(window, row ? findItem(window, QStringLiteral("moveToTrash"), row) : nullptr),
               "the left-over agent offers no Move to Trash");
    // The move runs off the main thread; the list follows when it ends.
    walk.check(waitFor([&] { return !listed(model, "com.example.gone"); }), "the trashed agent is still listed");
    // The property list must be gone from LaunchAgents and sit directly in the home's Trash under
    // its own file name.
    walk.check(!fs::exists(gone) && fs::exists(home / ".Trash/com.example.gone.plist"),
               "Move to Trash did not put the agent's property list in the Trash");
    walk.check(contents(updater) == updaterBefore, "Move to Trash touched another agent");
    walk.shot(window, QStringLiteral("trashed"));

    walk.check(click(window, findItem(window, QStringLiteral("back"))), "the pane has no Back");
    // `overview` was found before the pane opened. Its becoming visible again shows that Back
    // returned to the same overview item, not a new one.
    walk.check(!model.perfOpen() && overview->isVisible(), "Back does not return to the overview");
    walk.shot(window, QStringLiteral("back"));
}

// Registers the walk under the name "performance" at static initialisation.
const ScenarioEntry performance("performance", walkPerformance);

}  // namespace
