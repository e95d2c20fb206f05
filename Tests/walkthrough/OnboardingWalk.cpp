// A first launch with no settings, through every step of the first-run flow
// with the mouse to the main window; a second launch that starts there; and
// the real program's "--uninstall PATH" handing an application to the
// running window, which selects it and deletes nothing.
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "model/Consent.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// An application of the user's own with a cache and preferences left
// behind, all of which the uninstaller would list.
fs::path fixtureApp(const fs::path& home) {
    const fs::path app = home / "Applications/Walkthrough.app";
    writeFile(app / "Contents/Info.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
          "  <key>CFBundleIdentifier</key><string>com.kelvra.walkthrough</string>\n"
          "  <key>CFBundleName</key><string>Walkthrough</string>\n"
          "  <key>CFBundleExecutable</key><string>walkthrough</string>\n"
          "</dict></plist>\n");
    writeFile(app / "Contents/MacOS/walkthrough", "#!/bin/sh\n");
    writeFile(home / "Library/Caches/com.kelvra.walkthrough/cache.db", std::string(4096, 'c'));
    writeFile(home / "Library/Preferences/com.kelvra.walkthrough.plist", "<plist/>\n");
    return app;
}

std::size_t countFiles(const fs::path& folder) {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ++count;
    return count;
}

void walkOnboarding(Walk& walk) {
    const fs::path home = QDir::homePath().toStdString();
    const fs::path app = fixtureApp(home);
    {
        steps::FirstRun firstRun(home);
        KelvraVimaApp shell(firstRun.wire(walk.wiring(false)));
        if (!shell.showMain()) return walk.check(false, "the main window does not load");
        QQuickWindow& window = *shell.mainWindow();
        walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
        firstRun.walkThrough(walk, shell, window);
    }

    // What the flow stored, as the next launch reads it from disk.
    const QString stored = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Kelvra/Kelvra Vima.conf");
    QFile file(stored);
    walk.check(file.open(QIODevice::ReadOnly) && file.readAll().contains("onboarded=true"),
               "the end of the flow is not stored");
    std::shared_ptr<Settings> settings = Settings::standard();
    walk.check(Consent::load(*settings) ==
                   Consent{.menuAtLogin = true, .autoUpdate = true, .smartVimaReminder = false, .statistics = true},
               "the consent is not stored as ticked");
    walk.check(!settings->flag(QStringLiteral("remindSmartVima")), "the weekly reminder is not switched off");

    // The second launch starts at the main window.
    KelvraVimaApp shell(walk.wiring(false));
    if (!shell.showMain()) return walk.check(false, "the main window does not load a second time");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown a second time");
    walk.check(!shell.model().onboarding(), "a second launch shows the first-run flow again");
    walk.check(!steps::showing(window, "onboarding") && steps::showing(window, "sidebar"),
               "a second launch does not start at the main window");
    walk.shot(window, QStringLiteral("second-launch"));

    // The real program hands the application over, by a path relative to its
    // own working folder, to this running window.
    const QString program = qEnvironmentVariable("KELVRA_VIMA_PROGRAM");
    if (program.isEmpty()) return walk.check(false, "KELVRA_VIMA_PROGRAM does not name the program");
    const std::size_t trashed = countFiles(home / ".Trash");
    QProcess entry;
    entry.setWorkingDirectory(QString::fromStdString((home / "Applications").string()));
    entry.setProcessChannelMode(QProcess::ForwardedChannels);
    entry.start(program, {QStringLiteral("--uninstall"), QStringLiteral("Walkthrough.app/")});
    walk.check(waitFor([&] { return entry.state() == QProcess::NotRunning; }, 60000), "--uninstall never ends");
    walk.check(entry.exitStatus() == QProcess::NormalExit && entry.exitCode() == 0,
               "--uninstall is not taken by the running window");
    if (entry.state() != QProcess::NotRunning) {
        entry.kill();
        entry.waitForFinished();
    }
    walk.check(waitFor([&] {
                   return shell.model().selectedApp() && shell.model().selectedApp()->path == app.string();
               }),
               "--uninstall does not select the application");
    walk.check(shell.model().place() == Place::apps && shell.model().appSection() == AppSection::uninstaller,
               "--uninstall does not show the uninstaller");
    walk.check(waitFor([&] { return !shell.model().leftovers().empty(); }),
               "the application's leftovers are not listed");
    walk.shot(window, QStringLiteral("uninstall-selected"));
    for (const auto& item : shell.model().leftovers())
        walk.check(fs::exists(item.path), "a leftover is gone after --uninstall");
    walk.check(fs::exists(app / "Contents/Info.plist") &&
                   fs::exists(home / "Library/Caches/com.kelvra.walkthrough/cache.db") &&
                   fs::exists(home / "Library/Preferences/com.kelvra.walkthrough.plist"),
               "--uninstall deletes the application or its files");
    walk.check(countFiles(home / ".Trash") == trashed, "--uninstall puts something in the Trash");
}

const ScenarioEntry onboarding("onboarding", walkOnboarding);

}  // namespace
