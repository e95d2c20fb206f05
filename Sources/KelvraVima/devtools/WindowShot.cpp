// kv-window-shot OUT_DIR [STATE...]
// Renders the main window offscreen in each state it is asked for (all of
// them by default) into OUT_DIR/STATE.png. The model is the real one, on an
// empty temporary home, given its published values directly. Appearance,
// motion and language come from KELVRA_VIMA_APPEARANCE,
// KELVRA_VIMA_REDUCE_MOTION and KELVRA_VIMA_LANG, as for kv-shot.
#include <cstdio>
#include <functional>
#include <map>

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"

#include "shell/Plugins.h"

namespace {

CleanItem junk(const std::string& path, std::int64_t bytes) {
    return CleanItem{path, path, bytes, LeftoverKind::cache, true, {}, {}, {}};
}

// Every state worth a look: the sidebar and its rail, each kind of main
// button, Start Over in both sidebar modes, and onboarding.
const std::map<QString, std::function<void(AppModel&)>> states = {
    {"smart-intro", [](AppModel&) {}},
    {"smart-scanning", [](AppModel& m) { m.setSmart(SmartStage::scanning(2)); }},
    {"smart-done", [](AppModel& m) { m.setSmart({SmartStage::Kind::done}); }},
    {"cleanup-clean",
     [](AppModel& m) {
         m.go(Place::cleanup);
         CacheCategory caches;
         caches.id = "caches";
         caches.items = {junk("/Users/me/Library/Caches/a", 3000000)};
         m.setCategories({caches});
         m.setTicked({"/Users/me/Library/Caches/a"});
     }},
    {"checkup-stop",
     [](AppModel& m) {
         m.go(Place::checkup);
         m.setChecking(true);
         m.setChecked(m.pack() ? int(m.pack()->rules.size()) / 3 : 0);
     }},
    {"performance-running",
     [](AppModel& m) {
         m.go(Place::performance);
         m.setMaintBusy(true);
     }},
    {"apps-no-button",
     [](AppModel& m) {
         m.go(Place::apps);
         m.setApps({AppInfo{}});
     }},
    {"cloud-start-over",
     [](AppModel& m) {
         m.go(Place::cloud);
         m.setCloud(std::vector<CloudProvider>{});
     }},
    {"tools", [](AppModel& m) { m.go(Place::tools); }},
    {"settings", [](AppModel& m) { m.go(Place::settings); }},
    {"onboarding", [](AppModel& m) { m.setOnboarding(1); }},
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kv-window-shot OUT_DIR [STATE...]\n");
        return 2;
    }
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty()) Lang::setForced(lang.toStdString());
    const QDir out(args[1]);
    QDir().mkpath(out.path());
    QStringList wanted = args.mid(2);
    if (wanted.isEmpty())
        for (const auto& [name, set] : states) wanted.append(name);

    int status = 0;
    for (const QString& name : wanted) {
        const auto state = states.find(name);
        if (state == states.end()) {
            std::fprintf(stderr, "kv-window-shot: no state %s\n", qPrintable(name));
            status = 2;
            continue;
        }
        QTemporaryDir scratch;
        QDir(scratch.path()).mkpath(QStringLiteral("home"));
        ModelWiring wiring;
        wiring.env = Environment::standard();
        wiring.env.home = (scratch.path() + QStringLiteral("/home")).toStdString();
        wiring.support = (scratch.path() + QStringLiteral("/support")).toStdString();
        wiring.settings = Settings::file(scratch.path() + QStringLiteral("/settings.ini"));
        wiring.settings->set(QStringLiteral("onboarded"), true);
        wiring.arguments = {QStringLiteral("--no-engine")};
        wiring.alerts = Alerts::defaultButton();
        KelvraVimaApp shell(std::move(wiring));
        state->second(shell.model());
        if (!shell.showMain()) return 1;
        QEventLoop settle;
        // Two turns of the event loop for layout, images and canvases.
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
        const QString file = out.filePath(name + QStringLiteral(".png"));
        if (!grabSettled(*shell.mainWindow()).save(file)) {
            std::fprintf(stderr, "kv-window-shot: cannot write %s\n", qPrintable(file));
            status = 1;
        }
    }
    return status;
}
