/*
 * Tests PopoverPresenter, which turns the app model's health report and the monitor's reading into
 * the grade, tiles, issue rows and drive rows of the menu-bar popover. It also routes the
 * popover's buttons to windows, settings panes, alerts and drive ejects. PopoverFixture wires a
 * real AppModel and MonitorModel on fixture homes, with a USB partition faked under sys and proc,
 * a MountEjector, and recorders that log signals in the order they arrive. Readings are pushed in
 * with setR instead of running the monitor, so each test decides exactly what the presenter sees.
 * English is forced for the life of the fixture so that texts can be compared.
 */
#include "screens/menubar/PopoverPresenter.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "foundation/Localization.h"
#include "model/ModelFixture.h"
#include "screens/menubar/MonitorModel.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders, then a one-byte file.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Ejects by taking the drive out of the monitor's list of mounts, as the
// system would; or refuses and leaves it.
class MountEjector final : public DriveEjector {
public:
    fs::path mounts;
    bool answer = true;
    std::vector<std::string> ejected;
    // Every requested volume is recorded, refused or not. On success the mounts file is rewritten
    // with only a proc line, so the drive no longer appears mounted.
    bool eject(const std::string& volume) override {
        ejected.push_back(volume);
        if (answer) std::ofstream(mounts) << "proc /proc proc rw 0 0\n";
        return answer;
    }
};

// The application model on a fixture home, a USB drive mounted in the
// scratch folder, and the monitor reading both.
struct PopoverFixture {
    ModelFixture m;
    FakeHome machine;
    // The volume name has a space, which exercises the \040 escaping used in mount tables.
    fs::path volume = m.scratch / "media" / "Photo Disk";
    std::shared_ptr<MountEjector> ejector = std::make_shared<MountEjector>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MonitorModel> monitor;
    PopoverPresenter presenter;
    // What reached the windows, in order.
    std::vector<std::string> events;

    PopoverFixture() {
        Lang::setForced(std::string("en"));
        fs::create_directories(volume);
        // sdz1 is placed beneath a usb2 device path in sysfs, and its entry in the block class
        // links back to that path.
        machine.folder("sys/devices/pci0000:00/usb2/2-1/block/sdz/sdz1");
        machine.text("sys/devices/pci0000:00/usb2/2-1/block/sdz/sdz1/partition", "1\n");
        machine.link("sys/class/block/sdz1", "../../devices/pci0000:00/usb2/2-1/block/sdz/sdz1");
        ejector->mounts = machine / "proc/self/mounts";
        // Mount tables write a space in a path as \040, so the mount point is escaped here.
        machine.text("proc/self/mounts", "/dev/sdz1 " + escaped(volume.string()) + " exfat rw 0 0\n");

        ModelWiring wiring = m.wiring();
        wiring.ejector = ejector;
        // The model sees one parsed mountinfo line for sdz1 and treats scratch/media as the root
        // of external drives; the lambda returns the same copy on every call.
        Volumes volumes;
        volumes.mounts = Volumes::parse("36 25 8:17 / " + escaped(volume.string()) +
                                        " rw,nosuid - exfat /dev/sdz1 rw\n");
        volumes.externalRoots = {m.scratch / "media"};
        wiring.volumes = [volumes] { return volumes; };
        model = std::make_unique<AppModel>(std::move(wiring));
        Environment env = machine.environment();
        env.home = m.home.root();
        // The monitor keeps its default wiring and is never started here; its readings come only
        // from setR.
        monitor = std::make_unique<MonitorModel>(env, MonitorWiring{});
        presenter.setModel(model.get());
        presenter.setMonitor(monitor.get());

        QObject::connect(model.get(), &AppModel::activationRequested, [this] { events.push_back("front"); });
        QObject::connect(&presenter, &PopoverPresenter::mainWindowRequested, [this] { events.push_back("main"); });
        QObject::connect(&presenter, &PopoverPresenter::settingsRequested, [this] { events.push_back("settings"); });
        QObject::connect(&presenter, &PopoverPresenter::screenCleaningRequested,
                         [this] { events.push_back("screen cleaning"); });
        // Place changes are logged as "go " followed by the place name, after the "front" and
        // "main" events that precede them in the expectations.
        QObject::connect(model.get(), &AppModel::placeChanged,
                         [this] { events.push_back("go " + std::string(name(model->place()))); });
    }
    ~PopoverFixture() { Lang::setForced(std::nullopt); }

    // Replaces each space with \040, continuing the search from the replaced spot, which holds no
    // space; "Photo Disk" becomes "Photo\040Disk".
    static std::string escaped(std::string path) {
        for (auto at = path.find(' '); at != std::string::npos; at = path.find(' ', at)) path.replace(at, 1, "\\040");
        return path;
    }
    // A reading that lists the drive, as the slow refresh would have left it.
    void showDrive(std::int64_t total = 200 * GB) {
        Reading r;
        r.diskTotal = 1000 * GB;
        r.diskFree = 500 * GB;
        r.drives = {{"Photo Disk", volume.string(), total / 2, total}};
        monitor->setR(r);
    }
    // Drive titles, with " (ejecting)" added to rows that are disabled.
    std::vector<std::string> drives() {
        std::vector<std::string> names;
        for (const auto& row : presenter.drives()->rows())
            names.push_back(row.title + (row.enabled ? "" : " (ejecting)"));
        return names;
    }
};

using Texts = std::vector<std::string>;

}  // namespace

// Before any report the word is "Not checked yet" with no score, and there are no tiles until a
// reading arrives. A score of 93 reads as Excellent with a good tone.
TEST(PopoverPresenter, ShowsTheGradeBeforeAnyReadingAndFollowsTheCheckup) {
    PopoverFixture f;
    EXPECT_FALSE(f.presenter.hasReading());
    EXPECT_EQ(f.presenter.tiles()->count(), 0);
    EXPECT_EQ(f.presenter.word(), "Not checked yet");
    EXPECT_FALSE(f.presenter.score().isValid());

    HealthReport report;
    report.score = 93;
    f.model->setReport(report);
    EXPECT_EQ(f.presenter.word(), "Excellent");
    EXPECT_EQ(f.presenter.tone(), "good");
    EXPECT_EQ(f.presenter.score().toInt(), 93);

    f.showDrive();
    EXPECT_TRUE(f.presenter.hasReading());
    EXPECT_EQ(f.presenter.tiles()->count(), 4);
    EXPECT_EQ(f.presenter.issues()->count(), 0);
    // A checkup that found malware adds the issue without a new reading.
    report.threats = ThreatScan{};
    report.threats->matches = {ThreatMatch{"Rule", ThreatKind::malware, "Family", "src", "/a", std::nullopt}};
    f.model->setReport(report);
    ASSERT_EQ(f.presenter.issues()->count(), 1);
    EXPECT_EQ(f.presenter.issues()->rows()[0].key, "malware");
}

TEST(PopoverPresenter, TheBigDisksSettingIsReadAtEachDrawing) {
    PopoverFixture f;
    // A 64 GB drive stays hidden while bigDisksOnly is on. Turning it off shows the drive only
    // after refresh, because the setting is read when drawing and is not watched.
    f.showDrive(64 * GB);
    EXPECT_TRUE(f.drives().empty());
    f.m.settings->set("bigDisksOnly", false);
    f.presenter.refresh();
    EXPECT_EQ(f.drives(), Texts{"Photo Disk"});
}

TEST(PopoverPresenter, EachFixOpensItsSettingsPaneExplainsOrGoesToItsPlace) {
    struct Case {
        const char* issue;
        Texts events;
        Texts opened;
        std::size_t questions;
    };
    // Pane issues open their settings address; driveHealth asks one alert; every other issue
    // brings the app forward, shows the main window and goes to its place.
    const Case cases[] = {
        {"weakWiFi", {}, {"x-apple.systempreferences:com.apple.wifi-settings-extension"}, 0},
        {"bluetoothLowBattery", {}, {"x-apple.systempreferences:com.apple.BluetoothSettings"}, 0},
        {"driveHealth", {}, {}, 1},
        {"externalDriveFull", {"front", "main", "go spaceLens"}, {}, 0},
        {"malware", {"front", "main", "go checkup"}, {}, 0},
        {"lowRAM", {"front", "main", "go performance"}, {}, 0},
        {"batteryDrain", {"front", "main", "go performance"}, {}, 0},
        {"trashSize", {"front", "main", "go cleanup"}, {}, 0},
        {"lowDiskSpace", {"front", "main", "go spaceLens"}, {}, 0},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case keeps events, openings and alerts from carrying over
        // between cases.
        PopoverFixture f;
        f.presenter.fix(QString::fromLatin1(c.issue));
        EXPECT_EQ(f.events, c.events) << c.issue;
        EXPECT_EQ(f.m.opener->opened, c.opened) << c.issue;
        ASSERT_EQ(f.m.alerts->asked.size(), c.questions) << c.issue;
    }
    PopoverFixture f;
    f.presenter.fix(QStringLiteral("driveHealth"));
    ASSERT_EQ(f.m.alerts->asked.size(), 1U);
    EXPECT_EQ(f.m.alerts->asked[0].message, "Disk health (SMART)");

    // Without the settings panes the two that open one are greyed, say so
    // and open nothing.
    PopoverFixture here;
    here.m.opener->panes = false;
    Reading r;
    r.diskTotal = 1000 * GB;
    r.diskFree = 500 * GB;
    r.wifiSecurity = "WEP";
    r.bluetooth = {{"Mouse", 12}};
    here.monitor->setR(r);
    std::vector<std::string> buttons;
    for (const auto& row : here.presenter.issues()->rows())
        buttons.push_back(row.key + ": " + row.value + (row.enabled ? "" : " (greyed)"));
    EXPECT_EQ(buttons, (Texts{"bluetoothLowBattery: No System Settings (greyed)", "weakWiFi: No System Settings (greyed)"}));
    here.presenter.fix(QStringLiteral("weakWiFi"));
    here.presenter.fix(QStringLiteral("bluetoothLowBattery"));
    EXPECT_TRUE(here.m.opener->opened.empty());
    EXPECT_TRUE(here.events.empty());
}

// A checkup that ran and could score nothing is not "not checked".
TEST(PopoverPresenter, ACheckupThatScoredNothingSaysItCouldNotCheck) {
    PopoverFixture f;
    HealthReport report;
    // An empty report carries no score, so it counts as a checkup that ran.
    f.model->setReport(report);
    EXPECT_EQ(f.presenter.word(), "Could not check");
    EXPECT_EQ(f.presenter.caption(), "Mac health");
    EXPECT_FALSE(f.presenter.score().isValid());
}

TEST(PopoverPresenter, TheFooterOpensTheMainWindowScreenCleaningAndTheSettings) {
    PopoverFixture f;
    // Moving to apps first and then clearing events shows that openMain goes back to overview.
    // openSettings sends settings before front.
    f.model->go(Place::apps);
    f.events.clear();
    f.presenter.openMain();
    f.presenter.screenCleaning();
    f.presenter.openSettings();
    EXPECT_EQ(f.events, (Texts{"front", "main", "go overview", "screen cleaning", "settings", "front"}));
}

// Ejecting deletes only "._" files inside the volume itself. It does not follow the symlink to the
// outside folder, does not touch the home folder, and posts no notification when it succeeds.
TEST(PopoverPresenter, EjectTidiesOnlyTheDrivesOwnVolumeAndTakesItOffTheListWhenItGoes) {
    PopoverFixture f;
    f.m.settings->set("bigDisksOnly", false);
    const fs::path outside = f.m.scratch / "outside";
    touch(outside / "._kept");
    touch(f.m.home / "._home.jpg");
    touch(f.m.home / ".Trash" / "kept.jpg");
    touch(f.volume / "._photo.jpg");
    touch(f.volume / "photo.jpg");
    fs::create_symlink(outside, f.volume / "link");
    f.showDrive();
    ASSERT_EQ(f.drives(), Texts{"Photo Disk"});

    // The row is marked as ejecting as soon as the task is created, before it is awaited.
    QCoro::Task<> ejecting = f.presenter.ejectDrive(f.volume.string());
    // Marked at once, before the eject has run.
    EXPECT_EQ(f.drives(), Texts{"Photo Disk (ejecting)"});
    QCoro::waitFor(std::move(ejecting));

    EXPECT_EQ(f.ejector->ejected, Texts{f.volume.string()});
    // The drive leaves the list even though no new reading was pushed.
    EXPECT_TRUE(f.drives().empty());
    EXPECT_FALSE(fs::exists(f.volume / "._photo.jpg"));
    EXPECT_TRUE(fs::exists(f.volume / "photo.jpg"));
    EXPECT_TRUE(fs::exists(outside / "._kept"));
    EXPECT_TRUE(fs::exists(f.m.home / "._home.jpg"));
    EXPECT_TRUE(fs::exists(f.m.home / ".Trash" / "kept.jpg"));
    EXPECT_TRUE(f.m.center->posted.empty());
}

// When the ejector refuses, the row stays and is enabled again, and one notification is posted; a
// second attempt that succeeds removes it.
TEST(PopoverPresenter, ADriveThatWouldNotEjectStaysListedAndCanBeEjectedAgain) {
    PopoverFixture f;
    f.m.settings->set("bigDisksOnly", false);
    f.ejector->answer = false;
    f.showDrive();
    QCoro::waitFor(f.presenter.ejectDrive(f.volume.string()));
    EXPECT_EQ(f.drives(), Texts{"Photo Disk"});
    ASSERT_EQ(f.m.center->posted.size(), 1U);
    EXPECT_EQ(f.m.center->posted[0].title, "The drive could not be ejected");

    f.ejector->answer = true;
    QCoro::waitFor(f.presenter.ejectDrive(f.volume.string()));
    EXPECT_TRUE(f.drives().empty());
}
