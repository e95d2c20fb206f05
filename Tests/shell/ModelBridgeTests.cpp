/*
 * Builds the whole application over a test fixture and checks what its model bridge publishes and
 * what its windows do. Each test starts an App holder, changes the model directly or calls a
 * bridge or app method, then reads back the bridge's values and lists or the QML items it finds by
 * object name. Window tests open the main, settings and popover windows through the app and check
 * their visibility, size and place. Layout-dependent checks wait with QTest::qWaitFor, bounded at
 * 20 s.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "ShellFixture.h"
#include "shell/KelvraVimaApp.h"
#include "screens/settings/SettingsPresenter.h"
#include "screens/tools/ScreenCleaning.h"
#include "shell/ModelBridge.h"

namespace {

// The fixture is declared before the app, so it is built first and destroyed last, and its wiring
// exists before the app uses it. The app's second argument is a callable on the model that does
// nothing here.
struct App {
    ShellFixture f;
    KelvraVimaApp app{f.wiring(), [](AppModel&) {}};
    ModelBridge& bridge() { return app.bridge(); }
    AppModel& model() { return app.model(); }
};

}  // namespace

TEST(ModelBridge, TellsEveryChangeOfThePublishedValues) {
    App a;
    int changes = 0;
    // Counts every emission of changed; each of the three setters below must raise it exactly once
    // for the count to reach 3.
    QObject::connect(&a.bridge(), &ModelBridge::changed, [&] { ++changes; });
    a.model().setCloudNote(std::string("note"));
    a.model().go(Place::cleanup);
    a.model().setScanning(true);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(a.bridge().place(), "cleanup");
    EXPECT_EQ(a.bridge().placeTitle(), "Cleanup");
}

TEST(ModelBridge, ListsThePlacesWithTheirNamesTitlesAndIcons) {
    App a;
    RowList& places = *a.bridge().places();
    ASSERT_EQ(places.rowCount(), 10);
    const QHash<int, QByteArray> roles = places.roleNames();
    // role() turns a role name into its number and roleNames() maps it back, so the two must
    // agree.
    EXPECT_EQ(roles.value(places.role("name")), "name");
    EXPECT_EQ(places.index(0).data(places.role("name")), "overview");
    EXPECT_EQ(places.index(6).data(places.role("title")), "Durer Oded");
    EXPECT_EQ(places.index(9).data(places.role("icon")), "chart-line");
    // Scan, one View item per place, Settings, the menu and Quit.
    EXPECT_EQ(a.bridge().commands()->rowCount(), 14);
    // The 14 commands are Scan, ten View items (1 to 10), Settings at 11, the menu and Quit, which
    // is why Settings carries Ctrl+, at index 11.
    EXPECT_EQ(a.bridge().commands()->index(0).data(a.bridge().commands()->role("shortcut")), "Ctrl+R");
    EXPECT_EQ(a.bridge().commands()->index(11).data(a.bridge().commands()->role("shortcut")), "Ctrl+,");
}

TEST(ModelBridge, GivesTheGradeWordOfAScore) {
    App a;
    // The pairs straddle the grade limits: 90 is still Excellent, 89 is already Good, 60 is Good,
    // 40 is Fair, 1 Requires Attention and 0 Critical.
    const std::pair<int, const char*> cases[] = {
        {100, "Excellent"}, {90, "Excellent"}, {89, "Good"}, {60, "Good"},
        {40, "Fair"},       {1, "Requires Attention"},        {0, "Critical"},
    };
    for (const auto& [score, word] : cases) EXPECT_EQ(a.bridge().gradeWord(score), word) << score;
    // Forcing Korean changes the word that the same score of 95 gets.
    Lang::setForced(std::string("ko"));
    EXPECT_EQ(a.bridge().gradeWord(95), "매우 좋음");
}

TEST(ModelBridge, GivesTheScanModesDiskAccessAnnouncementsAndReadNews) {
    App a;
    EXPECT_EQ(a.bridge().scanModes(), (QStringList{"quick", "balanced", "deep"}));
    // A status of not granted with 2 unreadable folders is published as a map with the keys
    // granted and unreadable.
    a.model().setFda(DiskAccess::Status{false, 2});
    EXPECT_EQ(a.bridge().fda(), (QVariantMap{{"granted", false}, {"unreadable", 2}}));

    RemoteConfig remote;
    // The final empty optional leaves out the icon key entirely, which the check on "icon" below
    // confirms.
    remote.announcements = {{"n1", {"New", "새"}, {"Body", "본문"}, std::string("cleanup"), std::nullopt}};
    a.model().setRemote(remote);
    const QVariantList news = a.bridge().announcements();
    ASSERT_EQ(news.size(), 1);
    const QVariantMap first = news[0].toMap();
    EXPECT_EQ(first["id"], "n1");
    // Each two-language pair is published as a map keyed by language, so "ko" gives the second
    // string.
    EXPECT_EQ(first["title"].toMap()["ko"], "새");
    EXPECT_EQ(first["place"], "cleanup");
    EXPECT_FALSE(first.contains("icon"));
    a.bridge().markRead("n1");
    EXPECT_EQ(a.bridge().readNews(), QStringList{"n1"});
}

TEST(ModelBridge, OpensThePlaceInTheMainWindowAndTheSettingsAtATab) {
    App a;
    a.bridge().openPlace("activity");
    ASSERT_TRUE(a.app.mainWindow());
    EXPECT_TRUE(a.app.mainWindow()->isVisible());
    EXPECT_EQ(a.model().place(), Place::activity);

    // Opening settings at tab 4 both stores the tab in the model and shows a settings window 720
    // wide.
    a.bridge().openSettings(4);
    EXPECT_EQ(a.model().settingsTab(), 4);
    ASSERT_TRUE(a.app.settingsWindow());
    EXPECT_TRUE(a.app.settingsWindow()->isVisible());
    EXPECT_EQ(a.app.settingsWindow()->width(), 720);
}

TEST(ModelBridge, AClickOnTheMainButtonRunsItsAction) {
    App a;
    ASSERT_TRUE(a.app.showMain());
    // A done stage titles the button "Done". Invoking its fire method resets the stage to the
    // default SmartStage, and the title goes back to "Scan".
    a.model().setSmart({SmartStage::Kind::done});
    auto* button = a.app.mainWindow()->findChild<QQuickItem*>(QStringLiteral("mainButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("title").toString(), "Done");
    QMetaObject::invokeMethod(button, "fire");
    EXPECT_EQ(a.model().smart(), SmartStage{});
    EXPECT_EQ(button->property("title").toString(), "Scan");
}

TEST(ModelBridge, TheMenuBarPopoverOpensOverTheSameModelAndClosesAgain) {
    App a;
    QQuickWindow* popover = a.app.togglePopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 320);
    // A second toggle returns the same window and hides it, so the popover is kept and not
    // rebuilt.
    EXPECT_EQ(a.app.togglePopover(), popover);
    EXPECT_FALSE(popover->isVisible());
}

// Under a tray at the bottom of the screen, the popover lies over the icon,
// inside the screen, from its first reading on and as issues make it grow.
TEST(ModelBridge, ThePopoverOverATrayAtTheBottomStaysOnTheScreenAsItGrows) {
    App a;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // The 24-point icon starts 23 points above the area's bottom, so its last row is the area's
    // bottom row. The popover's bottom must then sit 5 points above the icon's top.
    const QRect icon(area.right() - 60, area.bottom() - 23, 24, 24);
    auto* popover = qobject_cast<QQuickView*>(a.app.togglePopoverAt(icon));
    ASSERT_TRUE(popover);
    QQuickItem* root = popover->rootObject();
    ASSERT_TRUE(root);
    // Its height is the content's once the reading's tiles are laid out,
    // and it lies over the icon.
    auto* tiles = root->findChild<QQuickItem*>(QStringLiteral("tiles"));
    ASSERT_TRUE(tiles);
    // The popover counts as settled only when the tiles are laid out and the window's height
    // equals the root's implicit height.
    const auto settled = [&] {
        return tiles->isVisible() && tiles->height() > 0 && popover->height() == int(root->implicitHeight());
    };
    const auto onScreen = [&](const char* when) {
        const QRect box = popover->geometry();
        EXPECT_TRUE(area.contains(box)) << when << ": " << box.y() << " + " << box.height();
        EXPECT_EQ(box.bottom(), icon.top() - 5) << when;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 20000));
    const int first = popover->height();
    onScreen("first reading");

    HealthReport report;
    report.score = 40;
    report.threats = ThreatScan{};
    // A score of 40 and one malware match add an issue, so the content grows and the window must
    // grow upward while staying inside the area.
    report.threats->matches = {ThreatMatch{"Rule", ThreatKind::malware, "Family", "src", "/a", std::nullopt}};
    a.model().setReport(report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->height() > first && settled(); }, 20000));
    onScreen("an issue more");
}

// Without a tray there is no icon to open the popover from: the window's
// menu opens it as a window of its own, and the Menu pane says so beside
// its greyed switch.
TEST(ModelBridge, WithoutATrayTheWindowsMenuOpensThePopoverAndTheMenuPaneSaysSo) {
    App a;
    // The application tells what the desktop has; here, as on a desktop
    // without a tray host, there is none.
    EXPECT_EQ(a.bridge().trayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    a.bridge().setTrayAvailable(false);
    ASSERT_TRUE(a.bridge().run(QStringLiteral("app.menu")));
    QQuickWindow* popover = a.app.popoverWindow();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 320);
    // Without the Qt::Popup flag the popover is an ordinary titled window, not one that closes on
    // an outside click.
    EXPECT_FALSE(popover->flags().testFlag(Qt::Popup));
    EXPECT_EQ(popover->title(), "Kelvra Vima Menu");

    // The tab is set before the window is shown, and the switch and the note are then looked up by
    // object name.
    a.model().setSettingsTab(3);
    ASSERT_TRUE(a.app.showSettings());
    QQuickWindow* settings = a.app.settingsWindow();
    auto* toggle = settings->findChild<QQuickItem*>(QStringLiteral("menuSwitch"));
    auto* note = settings->findChild<QQuickItem*>(QStringLiteral("menuNote"));
    ASSERT_TRUE(toggle && note);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(),
              "This desktop has no system tray, so the menu has no icon to open it from. Open it from the window's "
              "menu: Kelvra Vima Menu.");
}

// The program says the version this build was made as.
TEST(ModelBridge, TheAboutLineSaysTheVersionOfThisBuild) {
    KelvraVimaApp::nameApplication();
    EXPECT_EQ(SettingsPresenter::aboutLine(),
              QStringLiteral("Kelvra Vima for Mac " VIMA_PROJECT_VERSION " (" VIMA_PROJECT_BUILD ")"));
    // The build's version macro must carry a real version, not "dev".
    EXPECT_NE(QStringLiteral(VIMA_PROJECT_VERSION), QStringLiteral("dev"));
    // Clears the version and the buildNumber property that nameApplication set, so later tests in
    // the process do not see them.
    QCoreApplication::setApplicationVersion(QString());
    qApp->setProperty("buildNumber", QVariant());
}

TEST(ModelBridge, ThePopoversScreenCleaningButtonTurnsTheScreensBlack) {
    App a;
    int grabs = 0;
    // The capture counts each grab and always reports success, because grabs is 1 or more after
    // the increment; one click must give exactly one grab.
    ScreenCleaning cleaning({.capture = [&](QWindow&) { return ++grabs > 0; }});
    cleaning.setModel(&a.model());
    a.bridge().setScreenCleaning(&cleaning);
    QQuickWindow* popover = a.app.togglePopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    auto* button = popover->contentItem()->findChild<QQuickItem*>(QStringLiteral("screenCleaning"));
    ASSERT_TRUE(button);
    // Clicks the button's centre, mapped to scene coordinates, because mouseClick takes window
    // coordinates.
    QTest::mouseClick(popover, Qt::LeftButton, {}, button->mapToScene(button->boundingRect().center()).toPoint());

    ASSERT_TRUE(cleaning.running());
    EXPECT_EQ(grabs, 1);
    ASSERT_FALSE(cleaning.windows().empty());
    for (QQuickView* screen : cleaning.windows()) {
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->color(), QColor(Qt::black));
    }
    EXPECT_EQ(a.f.sounds->played, (std::vector<std::string>{"bottle"}));
    // Stopping here ends the black windows before the app is destroyed.
    cleaning.stop();
}

TEST(ModelBridge, TheSettingsWindowProbesAndReloadsEachTimeItIsShownAgain) {
    App a;
    // A plain file in a protected folder's place cannot be listed.
    a.f.home.text("Library/Mail", "not a folder\n");
    ASSERT_TRUE(a.app.showSettings());
    QQuickWindow* window = a.app.settingsWindow();
    auto* access = window->findChild<QQuickItem*>(QStringLiteral("accessStatus"));
    auto* statistics = window->findChild<QQuickItem*>(QStringLiteral("statistics"));
    ASSERT_TRUE(access && statistics);
    EXPECT_EQ(access->property("text").toString(), "Full Disk Access is off for Kelvra Vima");
    EXPECT_FALSE(statistics->property("value").toBool());

    window->hide();
    // Access granted and statistics chosen elsewhere while the window was away.
    std::filesystem::remove(a.f.home / "Library/Mail");
    a.f.home.folder("Library/Mail");
    Consent consent = a.model().consent();
    consent.statistics = true;
    a.model().applyConsent(consent);
    // While the window is hidden the text keeps its old value: the probe runs only when the window
    // is shown.
    EXPECT_EQ(access->property("text").toString(), "Full Disk Access is off for Kelvra Vima");

    // Showing the window again probes access anew and reloads consent, so both the text and the
    // switch change.
    ASSERT_TRUE(a.app.showSettings());
    EXPECT_EQ(access->property("text").toString(), "Full Disk Access is on for Kelvra Vima");
    EXPECT_TRUE(statistics->property("value").toBool());
}
