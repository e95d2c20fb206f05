/*
 * Drives the settings presenter against an AppModel built from ModelFixture's wiring. The wiring
 * is given a notification center that counts permission requests, kept folder watches, and a clock
 * fixed at the fixture's now. Each test calls make() to build the model and attach the presenter.
 * Writes go through setFlag, setNumber and setText into the fixture's settings store, and are read
 * back from there, from the model, or from the fakes for the Dock, the opener and the reminders.
 * The fixture forces English on construction and restores the default language in its destructor,
 * so tests that check wording get known text.
 */
#include "screens/settings/SettingsPresenter.h"

#include <QCoreApplication>
#include "Signals.h"
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "StartWiring.h"
#include "foundation/Localization.h"
#include "screens/settings/SettingsRules.h"

namespace {

// Counts the requests for permission to notify.
class Reminders final : public NotificationCenter {
public:
    // Bumped on every request, so a test can see that turning a reminder on asked for permission.
    int permissionRequests = 0;
    void requestPermission() override { ++permissionRequests; }
    void post(const Notice&) override {}
};

// Seconds in a day. A reminder due in n days shows up as n * kDay, for example 7 * 86'400 =
// 604'800.
constexpr std::int64_t kDay = 86'400;

// Members are destroyed in reverse order, so the presenter goes before the model it points at, and
// the model goes before the watches and reminders it was wired with.
struct SettingsPresenterFixture {
    ModelFixture f;
    std::shared_ptr<Reminders> reminders = std::make_shared<Reminders>();
    KeptWatches watches;
    std::unique_ptr<AppModel> model;
    SettingsPresenter presenter;
    // The clock lambda returns this value. Every due time is therefore an exact number of seconds
    // from it, with no drift while a test runs.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    SettingsPresenterFixture() {
        // Tests that need Korean force it again after the fixture is built; the forced language
        // applies to text read afterwards.
        Lang::setForced(std::string("en"));
        f.home.folder("Library/LaunchAgents");
    }
    ~SettingsPresenterFixture() { Lang::setForced(std::nullopt); }

    // The wiring copy has its notifications, clock and folder watch replaced before the model is
    // built. The model must exist before setModel, which is why the presenter is attached last.
    SettingsPresenter& make() {
        ModelWiring w = f.wiring();
        w.notifications = reminders;
        // Captures this rather than the value, so the clock would follow any later change to now.
        w.clock = [this] { return now; };
        w.folderWatch = watches.maker();
        model = std::make_unique<AppModel>(std::move(w));
        presenter.setModel(model.get());
        return presenter;
    }
    // The startup-folder watches only: the Trash's, armed beside them off the
    // main thread, may be made after them and follows another setting.
    std::size_t folderWatches() const { return watches.count(FolderWatch::Reach::tree); }
    bool watching() const { return watches.newestRuns(FolderWatch::Reach::tree); }
    // Seconds from now to the next Smart Vima reminder; none when none is due.
    std::optional<std::int64_t> reminderIn() const {
        const std::optional<QDateTime> due = model->notifier().reminderDue();
        return due ? std::optional(now.secsTo(*due)) : std::nullopt;
    }
};

}  // namespace

TEST(SettingsPresenter, TickBoxesReadTheirSettingAndWritesTakeEffectAtTheNextRead) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    // Unregistered, so ticked until the user says otherwise.
    EXPECT_TRUE(p.flag("menuEnabled"));
    EXPECT_FALSE(p.flag("keepInDock"));
    EXPECT_TRUE(p.flag("scanDMG"));
    // Unlike flag(), storedFlag() does not fall back to ticked when nothing was written, so the
    // unset key reads false here.
    EXPECT_FALSE(p.storedFlag("skipICloud"));

    Emissions revisions(&p, &SettingsPresenter::revisionChanged);
    QStringList told;
    QObject::connect(&p, &SettingsPresenter::settingChanged, [&](const QString& key) { told.append(key); });
    p.setFlag("menuEnabled", false);
    p.setFlag("ejectClean", false);
    p.setFlag("skipICloud", true);
    p.setNumber("spaceGB", 50);
    p.setText("scanMode", "quick");
    // Five writes of three kinds give five revisions: each write signals exactly once, whatever
    // its type.
    EXPECT_EQ(revisions.count(), 5);
    EXPECT_EQ(told, (QStringList{"menuEnabled", "ejectClean", "skipICloud", "spaceGB", "scanMode"}));
    EXPECT_FALSE(x.f.settings->flag("menuEnabled"));
    EXPECT_FALSE(x.f.settings->flag("ejectClean"));
    EXPECT_TRUE(x.f.settings->flag("skipICloud"));
    EXPECT_EQ(x.f.settings->number("spaceGB"), 50);
    EXPECT_EQ(x.f.settings->text("scanMode"), "quick");
    EXPECT_FALSE(p.flag("menuEnabled"));
    // 50 is the second entry of the space choices (20, 50, 100, 200), so the index is 1 and the
    // fallback of 100 goes unused.
    EXPECT_EQ(p.choiceIndex(SettingsPresenter::spaceChoices(), "spaceGB", 100), 1);
}

TEST(SettingsPresenter, TheTabIsTheModels) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    EXPECT_EQ(p.tab(), 0);
    p.setTab(4);
    // The presenter stores the tab in the model, not in itself.
    EXPECT_EQ(x.model->settingsTab(), 4);
    Emissions changed(&p, &SettingsPresenter::tabChanged);
    // A change made on the model side also reaches the presenter, with exactly one signal.
    x.model->setSettingsTab(2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(p.tab(), 2);
    // There are six tabs, 0 to 5, so 6 is out of range and tab 2 stays.
    p.setTab(6);
    EXPECT_EQ(p.tab(), 2);
}

TEST(SettingsPresenter, TheDockBoxAppliesTheDockPolicy) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    p.setFlag("keepInDock", true);
    // The policy is applied on the first write, which is what gives the fake Dock a value at all.
    ASSERT_TRUE(x.f.dock->regular.has_value());
    EXPECT_TRUE(*x.f.dock->regular);
    p.setFlag("keepInDock", false);
    EXPECT_FALSE(*x.f.dock->regular);
    // A wide window keeps the icon whatever the box says.
    x.f.dock->open.push_back({.visible = true, .width = 1200});
    p.setFlag("keepInDock", true);
    // The last write is false, yet the icon stays, because the fake now has a visible window 1200
    // wide.
    p.setFlag("keepInDock", false);
    EXPECT_TRUE(*x.f.dock->regular);
}

// What the Dock box, the file manager's service and the menu switch act on
// is said as this system has it: no Dock, an uninstall handed over from the
// command line, and perhaps no tray.
TEST(SettingsPresenter, TheBoxesSayWhatThisSystemHasForThemToActOn) {
    struct Case {
        const char* lang;
        const char* dock;
        const char* finderTitle;
        const char* finderNote;
        const char* menu;
    };
    const Case cases[] = {
        {"en", "There is no Dock on this system.", "Uninstall apps handed over by other programs",
         "A terminal or a file manager's action hands an app over by running kelvra-vima --uninstall followed by "
         "the app's path; Kelvra Vima then shows it in the uninstaller.",
         "This desktop has no system tray, so the menu has no icon to open it from. Open it from the window's menu: "
         "Kelvra Vima Menu."},
        {"ko", "이 시스템에는 Dock이 없습니다.", "다른 프로그램이 넘긴 앱 제거",
         "터미널이나 파일 관리자의 동작에서 kelvra-vima --uninstall 뒤에 앱 경로를 붙여 실행하면 앱이 넘어오고, "
         "Kelvra Vima가 제거 화면에 보여 줍니다.",
         "이 데스크톱에는 시스템 트레이가 없어 메뉴를 여는 아이콘을 둘 수 없습니다. 창의 메뉴에서 Kelvra Vima "
         "메뉴를 고르면 열립니다."},
    };
    // Each language gets a fresh fixture. The fixture's constructor forces English, so the case's
    // language is forced after it, before make().
    for (const Case& c : cases) {
        SettingsPresenterFixture x;
        Lang::setForced(std::string(c.lang));
        SettingsPresenter& p = x.make();
        // The fake Dock and tray start present, so both notes are empty until the fakes say
        // otherwise.
        EXPECT_TRUE(p.hasDock());
        EXPECT_EQ(p.dockNote(), "");
        EXPECT_TRUE(p.trayAvailable());
        EXPECT_EQ(p.menuNote(), "");
        x.f.dock->present = false;
        EXPECT_FALSE(p.hasDock());
        EXPECT_EQ(p.dockNote().toStdString(), c.dock);
        // These two texts are static and read the same whether or not a Dock is present.
        EXPECT_EQ(SettingsPresenter::finderTitle().toStdString(), c.finderTitle);
        EXPECT_EQ(SettingsPresenter::finderNote().toStdString(), c.finderNote);
        Emissions told(&p, &SettingsPresenter::trayAvailableChanged);
        // Losing the tray signals once and fills in the menu note.
        p.setTrayAvailable(false);
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(p.menuNote().toStdString(), c.menu);
    }
    // The model's own Dock, where none is wired in, is none.
    ModelFixture f;
    ModelWiring w = f.wiring();
    // With no Dock wired in, the model has nothing to ask and answers false.
    w.dock = nullptr;
    EXPECT_FALSE(AppModel(std::move(w)).hasDock());
}

TEST(SettingsPresenter, TheMonitoringSwitchesRearmTheFolderWatch) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    // The watch is armed off the main thread, and in place soon after.
    p.setFlag("malwareMonitor", false);
    // Turning off malwareMonitor alone leaves the watch running. settle keeps checking until the
    // worker has armed it.
    ASSERT_TRUE(settle([&] { return x.watching(); }));
    // Switched off, the watch ends at once, or on the worker as soon as it
    // is made if its arming is still under way.
    p.setFlag("backgroundDetect", false);
    EXPECT_TRUE(settle([&] { return !x.watching(); }));
    // Taken after the watch has stopped, so the next check counts only watches made by switching
    // back on.
    const std::size_t made = x.folderWatches();
    p.setFlag("backgroundDetect", true);
    EXPECT_TRUE(settle([&] { return x.watching(); }));
    // Switching back on makes exactly one new tree watch rather than reviving the old one.
    EXPECT_EQ(x.folderWatches(), made + 1);
    // Other boxes leave the watch alone.
    p.setFlag("scanUSB", false);
    // A box unrelated to monitoring makes no new watch.
    EXPECT_EQ(x.folderWatches(), made + 1);
}

TEST(SettingsPresenter, UntickingTheReminderStopsThePendingOneAndKeepsTheConsentInStep) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    // Applying a consent with the reminder on schedules one, which the assertion needs before
    // there is anything to stop.
    x.model->applyConsent({.menuAtLogin = false, .autoUpdate = false, .smartVimaReminder = true, .statistics = false});
    ASSERT_TRUE(x.reminderIn());

    // This one untick has to clear four things in step: the schedule, the setting, the model's
    // consent and the consent saved in the store.
    p.setFlag("remindSmartVima", false);
    EXPECT_EQ(x.reminderIn(), std::nullopt);
    EXPECT_FALSE(x.f.settings->flag("remindSmartVima"));
    EXPECT_FALSE(x.model->consent().smartVimaReminder);
    EXPECT_FALSE(Consent::load(*x.f.settings)->smartVimaReminder);

    // Sharing statistics later applies the record again without turning the
    // reminder back on.
    p.load();
    p.chooseStatistics(true);
    EXPECT_TRUE(x.model->consent().statistics);
    EXPECT_FALSE(x.f.settings->flag("remindSmartVima"));
    EXPECT_EQ(x.reminderIn(), std::nullopt);

    // Reticking schedules at the default interval of seven days from the fixed now, and asks the
    // notification center for permission.
    p.setFlag("remindSmartVima", true);
    EXPECT_EQ(x.reminderIn(), 7 * kDay);
    EXPECT_TRUE(x.model->consent().smartVimaReminder);
    EXPECT_GE(x.reminders->permissionRequests, 1);
}

TEST(SettingsPresenter, AReminderSettingWrittenOutsideTheRecordWinsOverIt) {
    SettingsPresenterFixture x;
    // A record stored before the two were kept in step.
    Consent{.menuAtLogin = false, .autoUpdate = false, .smartVimaReminder = true, .statistics = false}.save(
        *x.f.settings);
    // The setting is written after the record, so the two now disagree: the record says on and the
    // setting says off.
    x.f.settings->set("remindSmartVima", false);
    SettingsPresenter& p = x.make();
    p.load();
    // Applying an unrelated choice merges in the setting's reminder, so the record's stale true
    // does not come back.
    p.chooseStatistics(true);
    EXPECT_FALSE(x.f.settings->flag("remindSmartVima"));
    EXPECT_FALSE(x.model->consent().smartVimaReminder);
    EXPECT_TRUE(x.model->consent().statistics);
}

TEST(SettingsPresenter, ChangingTheIntervalReschedulesTheReminder) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    struct Case {
        int every;
        std::int64_t seconds;
    };
    // The order is 30, 3, 14, 7, so the reminder moves both later and earlier. Each time the due
    // time is now plus days * kDay, and the last case leaves the default of 7 in place.
    const Case cases[] = {{30, 30 * kDay}, {3, 3 * kDay}, {14, 14 * kDay}, {7, 7 * kDay}};
    for (const Case& c : cases) {
        p.setNumber("remindEvery", c.every);
        EXPECT_EQ(x.reminderIn(), c.seconds) << c.every;
    }
}

TEST(SettingsPresenter, LoadingTheGeneralPaneAppliesNothing) {
    SettingsPresenterFixture x;
    const Consent chosen{.menuAtLogin = true, .autoUpdate = true, .smartVimaReminder = false, .statistics = true};
    chosen.save(*x.f.settings);
    SettingsPresenter& p = x.make();
    // The record is removed only after the model was built. The values load() shows below
    // therefore come from the model's copy, not from the store.
    x.f.settings->remove("consent");
    Emissions applied(x.model.get(), &AppModel::consentChanged);

    p.load();
    // Loading twice must be as inert as loading once: no consentChanged, and nothing written back
    // to the store.
    p.load();
    EXPECT_TRUE(p.autoUpdate());
    EXPECT_TRUE(p.statistics());
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(x.f.settings->stored("consent"));
    EXPECT_FALSE(x.f.settings->stored("remindSmartVima"));
    EXPECT_EQ(x.reminderIn(), std::nullopt);

    // Choosing what is already shown applies nothing either.
    p.chooseStatistics(true);
    EXPECT_EQ(applied.count(), 0);
    p.chooseStatistics(false);
    // A real change applies once, and the other choices, such as autoUpdate, are carried over
    // unchanged.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(x.model->consent().autoUpdate);
    EXPECT_FALSE(x.model->consent().statistics);
}

TEST(SettingsPresenter, WithoutAnUpdaterTheUpdateChoiceCannotChange) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    EXPECT_FALSE(p.hasUpdater());
    p.load();
    // With no updater, the choice is dropped in both places: the model's consent and what the
    // presenter shows.
    p.chooseAutoUpdate(true);
    EXPECT_FALSE(x.model->consent().autoUpdate);
    EXPECT_FALSE(p.autoUpdate());

    // Once an updater is present, the same choice is applied and saved.
    p.setHasUpdater(true);
    p.chooseAutoUpdate(true);
    EXPECT_TRUE(x.model->consent().autoUpdate);
    EXPECT_TRUE(Consent::load(*x.f.settings)->autoUpdate);
}

TEST(SettingsPresenter, FullDiskAccessLine) {
    struct Case {
        const char* lang;
        bool granted;
        const char* line;
    };
    const Case cases[] = {
        {"en", true, "Full Disk Access is on for Kelvra Vima"},
        {"en", false, "Full Disk Access is off for Kelvra Vima"},
        {"ko", true, "Kelvra Vima의 전체 디스크 접근이 켜져 있음"},
        {"ko", false, "Kelvra Vima의 전체 디스크 접근이 꺼져 있음"},
    };
    for (const Case& c : cases) {
        SettingsPresenterFixture x;
        Lang::setForced(std::string(c.lang));
        SettingsPresenter& p = x.make();
        // A plain file where Mail's folder belongs cannot be listed.
        if (c.granted)
            x.f.home.folder("Library/Mail");
        else
            x.f.home.text("Library/Mail", "not a folder\n");
        Emissions changed(&p, &SettingsPresenter::accessChanged);
        // appeared() checks access again, sets the status line and signals exactly once.
        p.appeared();
        EXPECT_EQ(p.accessGranted(), c.granted);
        EXPECT_EQ(p.accessStatus().toStdString(), c.line);
        EXPECT_EQ(changed.count(), 1);
        // The Turn On link opens the settings where they exist, and says
        // where they do not.
        EXPECT_TRUE(p.canTurnOn());
        // Without the settings panes to open, the link turns off and its title says why.
        x.f.opener->panes = false;
        EXPECT_FALSE(p.canTurnOn());
        EXPECT_EQ(p.turnOnTitle().toStdString(),
                  std::string(c.lang) == "en" ? "No System Settings on this system" : "이 시스템에는 시스템 설정이 없습니다");
    }
}

TEST(SettingsPresenter, LinksOpenTheirAddresses) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    // The opener fake records each address in the order it was asked, which is why the indexes
    // below follow the call order.
    p.turnOnAccess();
    p.openPrivacyPolicy();
    p.openHelp();
    p.writeToSupport();
    ASSERT_EQ(x.f.opener->opened.size(), 4U);
    EXPECT_EQ(x.f.opener->opened[0],
              "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles");
    EXPECT_EQ(x.f.opener->opened[1], SettingsRules::privacyPage);
    EXPECT_EQ(x.f.opener->opened[2], SettingsRules::helpPage);
    // The support address is opened as a mailto link.
    EXPECT_EQ(x.f.opener->opened[3], "mailto:" + std::string(SettingsRules::supportMail));
}

TEST(SettingsPresenter, TheNoticesOpenOnlyWhenShipped) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    // The scratch folder has no NOTICES.md, so openNotices opens nothing.
    p.setResources(QString::fromStdString(x.f.scratch.path().string()));
    p.openNotices();
    EXPECT_TRUE(x.f.opener->opened.empty());

    p.setResources(VIMA_RESOURCE_DIR);
    p.openNotices();
    ASSERT_EQ(x.f.opener->opened.size(), 1U);
    // The notices are opened as a file URL built from the resource folder.
    EXPECT_EQ(x.f.opener->opened[0], "file://" + std::string(VIMA_RESOURCE_DIR) + "/NOTICES.md");
}

TEST(SettingsPresenter, TheModeGridFollowsTheStoredMode) {
    SettingsPresenterFixture x;
    SettingsPresenter& p = x.make();
    struct Case {
        const char* stored;
        int index;
        const char* speed;
    };
    // "nightly" is not one of the modes. It gives index -1 and an empty grid, and the deep case
    // after it checks that the grid fills again.
    const Case cases[] = {{"balanced", 1, "Moderate"}, {"quick", 0, "Fastest"}, {"nightly", -1, nullptr},
                          {"deep", 2, "Slowest"}};
    for (const Case& c : cases) {
        p.setText("scanMode", c.stored);
        EXPECT_EQ(p.modeIndex(), c.index) << c.stored;
        const QVariantList grid = p.modeGrid();
        if (!c.speed) {
            EXPECT_TRUE(grid.isEmpty());
            continue;
        }
        // The grid has three rows: Speed first and Purpose last. The middle row's label is not
        // checked here.
        ASSERT_EQ(grid.size(), 3);
        EXPECT_EQ(grid[0].toMap()["label"].toString(), "Speed:");
        EXPECT_EQ(grid[0].toMap()["text"].toString().toStdString(), c.speed);
        EXPECT_EQ(grid[2].toMap()["label"].toString(), "Purpose:");
    }
}

TEST(SettingsPresenter, SmartVimaCardsInCardOrder) {
    SettingsPresenterFixture x;
    // Static, so the cards are read before any model exists.
    const QVariantList cards = SettingsPresenter::smartCards();
    const char* keys[] = {"smart.cleanup", "smart.checkup", "smart.performance", "smart.apps", "smart.clutter"};
    const char* icons[] = {"disc-3", "hand", "zap", "app-window", "folder"};
    const char* titles[] = {"Cleanup", "Protection", "Performance", "Applications", "My Clutter"};
    ASSERT_EQ(cards.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cards[i].toMap()["key"].toString(), keys[i]);
        EXPECT_EQ(cards[i].toMap()["icon"].toString(), icons[i]);
        EXPECT_EQ(cards[i].toMap()["title"].toString(), titles[i]);
    }
    SettingsPresenter& p = x.make();
    // Only the unticked card's key is stored false. smart.apps was never written, so it reads
    // ticked by default.
    p.setFlag("smart.performance", false);
    EXPECT_FALSE(x.f.settings->flag("smart.performance"));
    EXPECT_TRUE(x.f.settings->flag("smart.apps"));
}
