// A first launch with no settings, through every step of the first-run flow
// with the mouse to the main window; a second launch that starts there; and
// the real program's "--uninstall PATH" handing an application to the
// running window, which selects it and deletes nothing.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <memory>
#include <utility>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "WindowDriver.h"
#include "model/Consent.h"
#include "model/Integrations.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;

namespace {

// Keeps the addresses the window asks the desktop to open.
class KeptOpener : public Opener {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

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

// The flow's page now shown, by its objectName, inside the flow's area.
QQuickItem* flowItem(QQuickWindow& window, const QString& name) {
    QQuickItem* area = findItem(window, QStringLiteral("onboarding"));
    QQuickItem* found = area ? findItem(window, name, area) : nullptr;
    return found && found->isVisible() ? found : nullptr;
}

bool waitForItem(QQuickWindow& window, const QString& name, int ms = 10000) {
    return waitFor([&] { return flowItem(window, name) != nullptr; }, ms);
}

bool clickFlow(QQuickWindow& window, const char* name) {
    return click(window, flowItem(window, QString::fromLatin1(name)));
}

QString textOf(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

bool enabled(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item && item->isEnabled();
}

bool ticked(QQuickWindow& window, const char* name) {
    QQuickItem* item = flowItem(window, QString::fromLatin1(name));
    return item && item->property("checked").toBool();
}

// Effective visibility: hidden with any of its parents.
bool showing(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item && item->isVisible();
}

bool step(KelvraVimaApp& shell, int number) { return shell.model().onboarding() == std::optional<int>(number); }

void walkTerms(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("terms")), "a first launch does not show the terms");
    walk.check(!showing(window, "sidebar"), "the sidebar shows during the first-run flow");
    walk.check(flowItem(window, QStringLiteral("next")) && !enabled(window, "next"),
               "Next is enabled before the terms are accepted");
    clickFlow(window, "next");
    walk.check(step(shell, 1), "Next moves on with the box unticked");
    walk.shot(window, QStringLiteral("terms"));

    walk.check(clickFlow(window, "agree"), "the agreement box is missing");
    walk.check(enabled(window, "next"), "Next stays disabled with the box ticked");
    walk.shot(window, QStringLiteral("terms-agreed"));
    walk.check(clickFlow(window, "next") && step(shell, 2), "Next does not lead to Full Disk Access");
}

// Library/Mail is a plain file at launch, which no one can list: the request
// page shows; once it is a folder, the page finds access on by itself.
void walkAccess(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window, const KeptOpener& opener,
                const fs::path& mail) {
    walk.check(waitForItem(window, QStringLiteral("accessRequest")), "Full Disk Access is not asked for");
    walk.check(textOf(window, "caption").startsWith(QStringLiteral("1 protected folders cannot be read")),
               "the caption does not count the unreadable folder");
    walk.shot(window, QStringLiteral("access-request"));
    walk.check(clickFlow(window, "allow") && step(shell, 2), "Allow Full Disk Access leaves the step");
    walk.check(!opener.opened.empty() && opener.opened.back().find("Privacy_AllFiles") != std::string::npos,
               "Allow Full Disk Access does not open the settings list");

    fs::remove(mail);
    fs::create_directories(mail);
    walk.check(waitForItem(window, QStringLiteral("accessGranted"), 8000),
               "access granted meanwhile does not show on the page");
    walk.check(shell.model().fda().granted, "the model does not know access is on");
    walk.shot(window, QStringLiteral("access-granted"));
    walk.check(clickFlow(window, "begin") && step(shell, 3), "Begin does not lead on");
}

// The film moves on at its end, at a playback error, or by the watchdog;
// whichever comes, the user is not left on a black page.
void walkVideo(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    waitFor([&] { return flowItem(window, QStringLiteral("video")) || !step(shell, 3); });
    QQuickItem* page = flowItem(window, QStringLiteral("video"));
    QPointer<QObject> player = page ? page->findChild<QObject*>(QStringLiteral("player")) : nullptr;
    if (player && waitFor([&] { return !step(shell, 3) || player->property("position").toLongLong() > 1500; }, 10000) &&
        step(shell, 3))
        walk.shot(window, QStringLiteral("video"));
    else
        std::fprintf(stderr, "walkthrough: the film did not play here; the flow must go on without it\n");
    walk.check(waitFor([&] { return step(shell, 4); }, 45000), "the video step strands the user");
}

void walkConsent(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("consent")), "the consent step is not shown");
    // There is no self-updater here: its row is absent.
    walk.check(!flowItem(window, QStringLiteral("autoUpdate")), "the updater's row shows without an updater");
    walk.check(ticked(window, "menuAtLoginBox") && ticked(window, "reminderBox") &&
                   flowItem(window, QStringLiteral("statisticsBox")) && !ticked(window, "statisticsBox"),
               "the consent step does not start with all but statistics ticked");
    walk.shot(window, QStringLiteral("consent"));
    walk.check(clickFlow(window, "reminderBox") && clickFlow(window, "statisticsBox"), "a consent box is missing");
    walk.shot(window, QStringLiteral("consent-chosen"));
    walk.check(clickFlow(window, "continue") && step(shell, 5), "Continue does not lead to the tour");
    walk.check(shell.model().consent() ==
                   Consent{.menuAtLogin = true, .autoUpdate = true, .smartVimaReminder = false, .statistics = true},
               "the consent applied is not the one ticked");
    walk.check(fs::exists(shell.model().home() / ".config/autostart/kelvra-vima.desktop"),
               "the menu-bar monitor is not added to the login items");
}

void walkTour(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("tour")), "the tour is not shown");
    auto index = [&] {
        QQuickItem* tour = flowItem(window, QStringLiteral("tour"));
        return tour ? tour->property("index").toInt() : -1;
    };
    walk.check(!flowItem(window, QStringLiteral("back")), "the first page of the tour offers Back");
    walk.check(clickFlow(window, "tourNext") && index() == 1, "Next does not turn the tour's page");
    walk.check(clickFlow(window, "back") && index() == 0, "Back does not turn the page back");
    for (int page = 0; page < 7; ++page) {
        walk.check(index() == page, "the tour skips a page");
        walk.check(textOf(window, "tourNext") == (page == 6 ? QStringLiteral("Done") : QStringLiteral("Next")),
                   "the tour's button is not Next, and Done on the last page");
        walk.shot(window, QStringLiteral("tour-%1").arg(page + 1));
        clickFlow(window, "tourNext");
    }
    walk.check(step(shell, 6), "Done on the last page does not lead to the newsletter");
}

// The service refuses the first sign-up and takes the second, which it holds
// until the page has been seen sending.
void walkNewsletter(Walk& walk, KelvraVimaApp& shell, QQuickWindow& window) {
    walk.check(waitForItem(window, QStringLiteral("newsletter")), "the newsletter is not shown");
    walk.check(!flowItem(window, QStringLiteral("note")), "the newsletter starts with a note");
    walk.check(flowItem(window, QStringLiteral("subscribe")) && !enabled(window, "subscribe"),
               "Subscribe is enabled without an address");
    walk.shot(window, QStringLiteral("newsletter"));

    window.requestActivate();
    walk.check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    walk.check(clickFlow(window, "email"), "the address field is missing");
    for (char key : std::string("walk@example.com")) QTest::keyClick(&window, key);
    walk.check(enabled(window, "subscribe"), "Subscribe stays disabled with an address");
    clickFlow(window, "subscribe");
    walk.check(waitForItem(window, QStringLiteral("note")), "a refused sign-up leaves no note");
    walk.check(step(shell, 6), "a refused sign-up ends the flow");
    walk.shot(window, QStringLiteral("newsletter-note"));

    clickFlow(window, "subscribe");
    walk.check(waitFor([&] { return textOf(window, "subscribe") == QStringLiteral("Sending..."); }),
               "a sign-up under way does not read Sending...");
    walk.check(!flowItem(window, QStringLiteral("note")), "the note of the last attempt stays while sending again");
    walk.check(!enabled(window, "subscribe"), "Subscribe is enabled while sending");
    walk.shot(window, QStringLiteral("newsletter-sending"));
}

void walkOnboarding(Walk& walk) {
    const fs::path home = QDir::homePath().toStdString();
    const fs::path app = fixtureApp(home);
    const fs::path mail = home / "Library/Mail";
    fs::remove_all(mail);
    writeFile(mail, "not a folder\n");

    // The newsletter service: the first sign-up refused, the second held
    // until the walk lets it through (and let through at the latest when the
    // walk ends, before the server stops).
    std::atomic<int> signUps = 0;
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    bool letThrough = false;
    auto letSignUpThrough = [&] {
        if (!std::exchange(letThrough, true)) letGo.set_value();
    };
    LoopbackServer service;
    service.on("POST", "/orvel/v1/newsletter", [&signUps, released](const LoopbackServer::Request&) {
        if (signUps++ == 0) return LoopbackServer::Reply(200, R"({"ok":false,"error":"invalid_email"})");
        released.wait();
        return LoopbackServer::Reply(200, R"({"ok":true})");
    });
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } atEnd{letSignUpThrough};

    auto opener = std::make_shared<KeptOpener>();
    {
        ModelWiring wiring = walk.wiring(false);
        wiring.serviceBase = service.base();
        wiring.opener = opener;
        KelvraVimaApp shell(std::move(wiring));
        if (!shell.showMain()) return walk.check(false, "the main window does not load");
        QQuickWindow& window = *shell.mainWindow();
        walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");

        walkTerms(walk, shell, window);
        walkAccess(walk, shell, window, *opener, mail);
        walkVideo(walk, shell, window);
        walkConsent(walk, shell, window);
        walkTour(walk, shell, window);
        walkNewsletter(walk, shell, window);
        letSignUpThrough();
        walk.check(waitFor([&] { return !shell.model().onboarding(); }),
                   "a sign-up that went through does not end the flow");
        walk.check(waitFor([&] { return showing(window, "sidebar"); }),
                   "the main window does not follow the flow");
        walk.shot(window, QStringLiteral("main"));
        const auto requests = service.requests();
        int sent = 0;
        for (const auto& request : requests)
            if (request.path == "/orvel/v1/newsletter") {
                ++sent;
                walk.check(request.body.find("\"walk@example.com\"") != std::string::npos,
                           "the address is not sent as typed");
            }
        walk.check(sent == 2, "the newsletter is not asked exactly twice");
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
    walk.check(!showing(window, "onboarding") && showing(window, "sidebar"),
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
