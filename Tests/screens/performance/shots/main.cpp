// performance-shot STATE OUT.png [HEIGHT]
// Renders the Performance page offscreen over a model built on a fixture
// home and fed the published values of one named state, for people to look
// at. Appearance and language come from KELVRA_VIMA_APPEARANCE and
// KELVRA_VIMA_LANG, as for kv-shot.
#include <cstdio>
#include <functional>
#include <map>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "ModelFixture.h"
#include "ModelShot.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"

// The page's QML modules come from these static plugin imports, so they resolve without plugin
// files on disk; the list is the same as the test runner's.
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_PerformancePlugin)

namespace {

using Scope = BackgroundItem::Scope;

// Only scope, label, path, program and signer are set here; every other field keeps
// BackgroundItem's defaults, and each caller changes the few that its case needs.
BackgroundItem item(Scope scope, std::string label, std::string path, std::optional<std::string> program,
                    std::optional<std::string> signer = std::nullopt) {
    BackgroundItem each;
    each.scope = scope;
    each.label = std::move(label);
    each.path = std::move(path);
    each.program = std::move(program);
    each.signer = std::move(signer);
    return each;
}

// One item of each kind the rows tell apart, with every row of the action
// table among them.
std::vector<BackgroundItem> everyKind() {
    // Notes, updater and sync share one signer, the system daemon has another, and the rest have
    // none, so rows can be compared signed against unsigned.
    BackgroundItem notes = item(Scope::loginItem, "Notes Helper", "/Applications/Notes Helper.app",
                                "/Applications/Notes Helper.app/Contents/MacOS/Notes Helper", "ABCDE12345");
    // The enabled flag is set true here and on sync and false on the trashed agent; the other
    // items keep the default.
    notes.enabled = true;
    BackgroundItem updater = item(Scope::userAgent, "com.example.updater",
                                  "/Users/mina/Library/LaunchAgents/com.example.updater.plist",
                                  "/Applications/Example.app/Contents/MacOS/updater", "ABCDE12345");
    updater.runAtLoad = true;
    updater.owner = "Example";
    // The program sits under the user's trash, and with programMissing set and enabled false this
    // row is both gone and switched off.
    BackgroundItem trashed = item(Scope::userAgent, "com.old.agent", "/Users/mina/Library/LaunchAgents/com.old.agent.plist",
                                  "/Users/mina/.Trash/Old.app/Contents/MacOS/agent");
    trashed.programMissing = true;
    trashed.enabled = false;
    // An empty label together with a missing program gives a row that has no name to show.
    BackgroundItem unnamed = item(Scope::userAgent, "", "/Users/mina/Library/LaunchAgents/unnamed.plist", "/opt/unnamed/run");
    unnamed.programMissing = true;
    BackgroundItem sync = item(Scope::systemAgent, "com.example.sync", "/Library/LaunchAgents/com.example.sync.plist",
                               "/Library/Application Support/Example/sync", "ABCDE12345");
    sync.enabled = true;
    // A missing program in the system daemon scope, so the missing case appears outside the user's
    // own agents as well.
    BackgroundItem goneDaemon = item(Scope::systemDaemon, "com.gone.daemon", "/Library/LaunchDaemons/com.gone.daemon.plist",
                                     "/Library/PrivilegedHelperTools/com.gone.daemon");
    goneDaemon.programMissing = true;
    BackgroundItem apple = item(Scope::systemDaemon, "com.apple.example", "/Library/LaunchDaemons/com.apple.example.plist",
                                "/usr/libexec/example", "Apple");
    apple.runAtLoad = true;
    // No program at all, only an owner, for an item that lives inside an application bundle.
    BackgroundItem helper = item(Scope::insideApps, "com.example.app.helper",
                                 "/Applications/Example.app/Contents/Library/LoginItems/Helper.app", std::nullopt);
    helper.owner = "Example";
    // The label is the whole crontab line, and the path is a crontab:1 key rather than a file
    // path.
    BackgroundItem cron = item(Scope::scheduled, "0 3 * * * /usr/local/bin/backup", "crontab:1", "/usr/local/bin/backup");
    BackgroundItem profile = item(Scope::profile, "Example Wi-Fi", "profile:com.example.wifi", std::nullopt);
    BackgroundItem extension = item(Scope::browserExtension, "Example Blocker",
                                    "/Users/mina/Library/Application Support/Google/Chrome/Default/Extensions/abcdef",
                                    std::nullopt);
    extension.owner = "Chrome";
    BackgroundItem other = item(Scope::other, "zshrc", "/Users/mina/.zshrc", std::nullopt);
    // The order matters: states below pick items by index, so [0] is notes, [1] the updater, [2]
    // the trashed agent and [4] sync.
    return {notes, updater, trashed, unnamed, sync, goneDaemon, apple, helper, cron, profile, extension, other};
}

// Each state starts from a finished listing that is not managed and whose switches were read;
// states that need other values overwrite managed or switches on the copy they get back.
BackgroundScan listing(std::vector<BackgroundItem> items) {
    BackgroundScan scan;
    scan.items = std::move(items);
    scan.managed = false;
    scan.switches = true;
    return scan;
}

// Opens the section for every scope in allScopes, plus the three keys btm, kk-off and mdm, so a
// shot shows every group expanded.
std::set<std::string> openScopes() {
    std::set<std::string> open{"btm", "kk-off", "mdm"};
    for (Scope scope : BackgroundItem::allScopes) open.insert("scope-" + std::string(name(scope)));
    return open;
}

// The scan is stored before the pane is opened and its findings expanded, so the items pane opens
// over the listing it is meant to show.
void itemsPane(AppModel& model, BackgroundScan scan) {
    model.setBackground(std::move(scan));
    model.setPerfOpen("items");
    model.setOpenFindings(openScopes());
}

// The English stop note, passed to T together with its translation by both states that show a
// stopped scan.
const std::string kStopped = "The scan was stopped. Nothing was changed.";

// Maps the STATE argument to a setup that runs on a freshly built model before the page renders; a
// name that is not in this map ends the program with status 2.
const std::map<std::string, std::function<void(AppModel&)>> kStates = {
    {"intro-idle", [](AppModel&) {}},
    {"intro-scanning", [](AppModel& m) { m.setStartupScanning(true); }},
    {"intro-stopped", [](AppModel& m) { m.setStopNote(T(kStopped, "검사를 멈췄습니다. 바뀐 것은 없습니다.")); }},
    {"overview-0",
     [](AppModel& m) {
         // No maintenance task ticked and an empty listing: the overview with nothing to report.
         m.setMaintTicked({});
         m.setBackground(listing({}));
     }},
    {"overview-1",
     [](AppModel& m) {
         // everyKind() is built again for each index, and only its first two items are kept: the
         // login item and the user agent.
         m.setMaintTicked({MaintenanceTask::dns});
         m.setBackground(listing({everyKind()[0], everyKind()[1]}));
     }},
    {"overview-many", [](AppModel& m) { m.setBackground(listing(everyKind())); }},
    {"overview-stopped",
     [](AppModel& m) {
         m.setBackground(listing(everyKind()));
         m.setStopNote(T(kStopped, "검사를 멈췄습니다. 바뀐 것은 없습니다."));
     }},
    {"maint-running",
     [](AppModel& m) {
         // The maintenance pane opens while it is marked busy, to show the running state.
         m.setBackground(listing(everyKind()));
         m.setPerfOpen("maint");
         m.setMaintBusy(true);
     }},
    {"maint-notdone",
     [](AppModel& m) {
         m.setBackground(listing(everyKind()));
         m.setPerfOpen("maint");
         // All three tasks ticked and run, and only mail failed with a reason, so the pane shows
         // two done and one not done.
         m.setMaintTicked({MaintenanceTask::freeRAM, MaintenanceTask::dns, MaintenanceTask::mail});
         m.setMaintRan({MaintenanceTask::freeRAM, MaintenanceTask::dns, MaintenanceTask::mail});
         m.setMaintFailed({{MaintenanceTask::mail, T("Mail is open. Quit Mail and run it again.",
                                                     "Mail이 열려 있습니다. Mail을 종료하고 다시 실행하세요.")}});
     }},
    // The tasks where this system has no administrator prompt: the
    // administrator's greyed and unticked, so the round button offers Scan.
    {"maint-noprompt",
     [](AppModel& m) {
         // The setup is the same as the overview's; the difference is made in main, which clears
         // wiring.env.admin for this state before the model is built.
         m.setBackground(listing(everyKind()));
         m.setPerfOpen("maint");
     }},
    {"items-empty",
     [](AppModel& m) {
         BackgroundScan scan = listing({});
         // An empty listing with switches unset, unlike the other item states, which all keep
         // switches true or false.
         scan.switches = std::nullopt;
         itemsPane(m, scan);
     }},
    {"items-managed",
     [](AppModel& m) {
         BackgroundScan scan = listing({everyKind()[0]});
         // The same listing marked as managed, with the login item alone.
         scan.managed = true;
         itemsPane(m, scan);
     }},
    {"items-timedout",
     [](AppModel& m) {
         BackgroundScan scan = listing({everyKind()[1]});
         // The other-places lister timed out, and two unreadable paths are listed, one a file and
         // one a folder.
         scan.otherPlaces = KnockKnock::State::timedOut;
         scan.unreadable = {"/Library/LaunchDaemons/broken.plist", "/Library/LaunchAgents"};
         itemsPane(m, scan);
     }},
    {"items-missing-lister",
     [](AppModel& m) {
         BackgroundScan scan = listing({everyKind()[1]});
         // The lister that reads the other places is missing, rather than timed out.
         scan.otherPlaces = KnockKnock::State::missing;
         itemsPane(m, scan);
     }},
    {"items-switches-read", [](AppModel& m) { itemsPane(m, listing({everyKind()[1], everyKind()[2]})); }},
    {"items-switches-unread",
     [](AppModel& m) {
         BackgroundScan scan = listing({everyKind()[1], everyKind()[2]});
         // The same two rows as items-switches-read, but with switches read as false.
         scan.switches = false;
         itemsPane(m, scan);
     }},
    {"items-actions", [](AppModel& m) { itemsPane(m, listing(everyKind())); }},
    // Opened by another screen's request to show the card.
    {"items-anchor",
     [](AppModel& m) {
         itemsPane(m, listing(everyKind()));
         // The pane is closed again and a scroll request for background is set, so the page
         // scrolls to the card instead of opening the pane.
         m.setPerfOpen(std::nullopt);
         m.setScrollTo(std::string("background"));
     }},
    {"items-long",
     [](AppModel& m) {
         // A very long label, plist path, program path and owner, to see how a row lays out texts
         // that do not fit.
         BackgroundItem longer = item(Scope::userAgent,
                                      "com.example.enterprise.endpoint.management.agent.background.updater.service",
                                      "/Users/mina/Library/LaunchAgents/com.example.enterprise.endpoint.management.agent.plist",
                                      "/Library/Application Support/Example Enterprise Endpoint Management/Agents/"
                                      "Background Updater.app/Contents/MacOS/Background Updater Service",
                                      "ABCDE12345");
         // The owner and runAtLoad are set as well, so the long row also carries those texts.
         longer.owner = "Example Enterprise Endpoint Management";
         longer.runAtLoad = true;
         itemsPane(m, listing({longer, everyKind()[2]}));
     }},
    // Show in Finder asked of a row where this system has nothing that
    // shows folders.
    {"items-no-file-manager", [](AppModel& m) { itemsPane(m, listing({everyKind()[1], everyKind()[4]})); }},
};

// What is done on the page once it is shown, by state.
const std::map<std::string, std::function<void(QQuickView&)>> kActs = {
    {"items-no-file-manager",
     [](QQuickView& view) { clickAndAwait(view, QStringLiteral("reveal"), QStringLiteral("revealNote")); }},
};

}  // namespace

// Usage is STATE OUT.png with an optional HEIGHT; a missing argument or an unknown state exits
// with status 2.
int main(int argc, char** argv) {
    // Called before QGuiApplication exists, so whatever it sets is in place when the application
    // starts.
    useOffscreen();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args[0] is the program itself, so at least the state name and the output path must follow
    // it.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: performance-shot STATE OUT.png [HEIGHT]\n");
        return 2;
    }
    prepareShot();

    // A fresh fixture for each run; its wiring is copied out so the noprompt state can change it
    // before the model takes it.
    ModelFixture fixture;
    ModelWiring wiring = fixture.wiring();
    // The standard administrator closure, which finds no prompt program in
    // the fixture's system root.
    if (args[1] == QStringLiteral("maint-noprompt")) wiring.env.admin = {};
    // The model is built only after the wiring has been edited, because it takes the wiring by
    // move and gets no later changes.
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(std::move(wiring));
    // The state is looked up after the model is built, so an unknown name still builds one before
    // exiting.
    const auto found = kStates.find(args[1].toStdString());
    if (found == kStates.end()) {
        std::fprintf(stderr, "performance-shot: no state %s\n", qPrintable(args[1]));
        return 2;
    }
    // Applies the chosen state's setters to the model before anything is rendered.
    found->second(*model);

    // The width is always 980; the height is 720 unless HEIGHT is given, and a HEIGHT that is not
    // a number gives toInt's 0.
    const QSize size(980, args.size() > 3 ? args[3].toInt() : 720);
    // Only states listed in kActs act on the shown page; the others pass an empty function, so the
    // page is captured as it first renders.
    const auto act = kActs.find(args[1].toStdString());
    return renderModelPage(app, "performance-shot", model.get(), QStringLiteral(PERFORMANCE_SHOT_PAGE), size, args[2],
                           act == kActs.end() ? std::function<void(QQuickView&)>() : act->second);
}
