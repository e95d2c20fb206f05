/*
 * Checks how the notifier turns settings and readings into notices for a recording notification
 * center, and how sounds obey the sounds switch. The fixture opens a settings file in a scratch
 * folder, registers default preferences, forces English text, and hands the notifier a clock that
 * returns the fixture's `now`, so a test moves time by assigning to it. Reminder tests call
 * scheduleReminder before remindIfDue. Issue tests pass a Reading to issues, then inspect the
 * posted notices and the `notified.<id>` times kept in settings. The fixture's destructor clears
 * the forced language so later tests get the normal one.
 */
#include "model/Notifier.h"

#include <gtest/gtest.h>

#include "fixtures/ScratchFolder.h"
#include "foundation/Localization.h"
#include "model/Pref.h"
#include "model/Settings.h"

namespace {

// Keeps what the application hands to the notification service.
class RecordingCenter final : public NotificationCenter {
public:
    // Counts requestPermission calls; the fixed-notification test expects exactly one after ask.
    int permissionAsks = 0;
    std::vector<Notice> posted;
    // The issue time stored when each notification arrives.
    std::shared_ptr<Settings> settings;
    std::vector<QDateTime> storedAtPost;
    void requestPermission() override { ++permissionAsks; }
    void post(const Notice& notice) override {
        posted.push_back(notice);
        if (!settings) return;
        // Reads the `notified.<id>` key at the moment of posting, so a test can tell whether the
        // time was stored before the notice was handed over.
        storedAtPost.push_back(settings->value(QString::fromStdString("notified." + notice.id)).toDateTime());
    }
};

// Records sound names instead of playing them, so the Sounds test can compare what reached the
// player.
class RecordingPlayer final : public SoundPlayer {
public:
    std::vector<std::string> played;
    void play(const std::string& name) override { played.push_back(name); }
};

struct NotifierFixture {
    ScratchFolder scratch{"notifier"};
    // Declared after scratch because members initialise in declaration order, so the folder exists
    // before the settings file inside it is opened.
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
    QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000);
    // The lambda captures this and reads now on every call, so later assignments to f.now move the
    // notifier's clock; it is declared after settings and center, which it receives.
    Notifier notifier{settings, center, [this] { return now; }};

    NotifierFixture() {
        Pref::registerDefaults(*settings);
        // Forcing English lets the expected titles and bodies below be fixed strings.
        Lang::setForced(std::string("en"));
    }
    ~NotifierFixture() { Lang::setForced(std::nullopt); }
};

// A reading whose memory pressure is critical and whose other fields keep their defaults; the
// issue tests expect it to raise the lowRAM notice.
Reading lowMemory() {
    Reading reading;
    reading.pressure = "critical";
    return reading;
}

TEST(Notifier, TheReminderRepeatsEveryChosenNumberOfDaysAndAtLeastDaily) {
    // Pairs of remindEvery and the expected interval in seconds: 0 and 1 both give 86400, so the
    // interval is at least one day, while 2 and 14 give days times 86400.
    const std::vector<std::pair<int, std::int64_t>> cases{{0, 86'400}, {1, 86'400}, {2, 172'800}, {14, 1'209'600}};
    for (const auto& [every, seconds] : cases) {
        NotifierFixture f;
        f.settings->set("remindSmartVima", true);
        f.settings->set("remindEvery", every);
        const QDateTime start = f.now;
        f.notifier.scheduleReminder();
        EXPECT_EQ(f.notifier.reminderDue(), start.addSecs(seconds)) << every;

        // One second before the due time nothing may be posted.
        f.now = start.addSecs(seconds - 1);
        f.notifier.remindIfDue();
        EXPECT_TRUE(f.center->posted.empty()) << every;

        f.now = start.addSecs(seconds);
        f.notifier.remindIfDue();
        // A second check at the same instant must not post again, because the first check already
        // moved the due time on.
        f.notifier.remindIfDue();
        ASSERT_EQ(f.center->posted.size(), 1U) << every;
        EXPECT_EQ(f.center->posted[0].id, "smartvima");
        EXPECT_EQ(f.center->posted[0].title, "Time to look after your Mac");
        EXPECT_EQ(f.center->posted[0].body, "Run Smart Vima to clear junk and check for threats.");
        EXPECT_FALSE(f.center->posted[0].sound);
        // The next due time is one further interval after the old due time.
        EXPECT_EQ(f.notifier.reminderDue(), start.addSecs(2 * seconds)) << every;
    }
    NotifierFixture f;
    f.settings->set("remindSmartVima", true);
    f.notifier.scheduleReminder();
    // Turning the switch off and scheduling again clears the due time, so even thirty days later
    // nothing is posted.
    f.settings->set("remindSmartVima", false);
    f.notifier.scheduleReminder();
    EXPECT_EQ(f.notifier.reminderDue(), std::nullopt);
    f.now = f.now.addDays(30);
    f.notifier.remindIfDue();
    EXPECT_TRUE(f.center->posted.empty());
}

// Intervals that passed while the program was not running end in one
// reminder, and the next keeps to the days the reminder was set for.
TEST(Notifier, AReminderDueWhileNothingRanIsPostedOnceAtTheNextCheck) {
    NotifierFixture f;
    f.settings->set("remindSmartVima", true);
    f.settings->set("remindEvery", 7);
    const QDateTime start = f.now;
    f.notifier.scheduleReminder();

    f.now = start.addDays(23);
    // A second Notifier on the same settings acts as a restart and must find the due time that the
    // first one stored.
    Notifier restarted{f.settings, f.center, [&f] { return f.now; }};
    restarted.remindIfDue();
    restarted.remindIfDue();
    EXPECT_EQ(f.center->posted.size(), 1U);
    // The first due time was day 7; by day 23 the due times 7, 14 and 21 have passed, which gives
    // one post, and the next due time is day 28, the first multiple of 7 after day 23.
    EXPECT_EQ(restarted.reminderDue(), start.addDays(28));
}

TEST(Notifier, AnIssueIsNotifiedAtMostOncePerDayAndItsTimeIsKept) {
    NotifierFixture f;
    const QString key = "notified.lowRAM";
    // A stored time 23 hours ago is inside the one-day window, so the notice is held back and the
    // stored time is left as it was.
    f.settings->set(key, f.now.addSecs(-23 * 3600));
    f.notifier.issues(lowMemory());
    EXPECT_TRUE(f.center->posted.empty());
    EXPECT_EQ(f.settings->value(key).toDateTime(), f.now.addSecs(-23 * 3600));

    // Exactly 24 hours ago counts as a full day, so this time the notice goes out.
    f.settings->set(key, f.now.addSecs(-24 * 3600));
    // Linking the settings to the center makes post record the stored time as each notice arrives.
    f.center->settings = f.settings;
    f.notifier.issues(lowMemory());
    // The stored time already equals now when post runs, which shows the time is written before
    // the notice is handed over.
    EXPECT_EQ(f.center->storedAtPost, std::vector<QDateTime>{f.now});
    ASSERT_EQ(f.center->posted.size(), 1U);
    // The last field is the sound flag, which is true here because the sounds setting has not been
    // changed.
    EXPECT_EQ(f.center->posted[0], (Notice{"lowRAM", "Memory is running low", "Quit apps you are not using.", true}));
    EXPECT_EQ(f.settings->value(key).toDateTime(), f.now);

    // With its switch off nothing is posted and nothing is stored.
    NotifierFixture off;
    off.settings->set("lowRAMAlert", false);
    off.notifier.issues(lowMemory());
    EXPECT_TRUE(off.center->posted.empty());
    // stored reports whether the key was written at all, so a disabled alert leaves no trace in
    // the settings file.
    EXPECT_FALSE(off.settings->stored(key));
}

TEST(Notifier, IssueBodiesListTheDevicesAndDrivesTheyNameAndTheLimitsComeFromTheSettings) {
    NotifierFixture f;
    // trashGB and spaceGB set the limits that the Trash and disk-space checks compare against.
    f.settings->set("trashGB", 5);
    f.settings->set("spaceGB", 20);
    Reading reading;
    // The body lists the devices at 15% and 8% in reading order and leaves out those at 20% and
    // 90%.
    reading.bluetooth = {{"Mouse", 15}, {"Keys", 8}, {"Pad", 20}, {"Pen", 90}};
    // The drive with zero sizes is left out; Photos, whose third field is 5,000,000,000 bytes, is
    // named with that amount shown as 5 GB in decimal units.
    reading.drives = {{"Empty", "/Volumes/Empty", 0, 0}, {"Photos", "/Volumes/Photos", 5'000'000'000, 100'000'000'000}};
    reading.trashBytes = 5'000'000'000;
    reading.diskTotal = 500'000'000'000;
    // 19,999,999,999 bytes free is just under the 20 GB limit, so the low-space notice fires, and
    // its body rounds the amount to 20 GB.
    reading.diskFree = 19'999'999'999;
    f.notifier.issues(reading);
    std::map<std::string, std::string> bodies;
    for (const auto& notice : f.center->posted) bodies[notice.id] = notice.body;
    EXPECT_EQ(bodies.at("bluetoothLowBattery"), "Mouse 15%, Keys 8%");
    EXPECT_EQ(bodies.at("externalDriveFull"), "Photos: 5 GB");
    EXPECT_EQ(bodies.at("lowDiskSpace"), "20 GB left. Durer Oded shows what takes the most.");
    // The Trash holds exactly the limit, which is not over it.
    EXPECT_EQ(bodies.count("trashSize"), 0U);
}

TEST(Notifier, FixedNotificationsCarryTheirIdentifiersAndFollowTheSoundSetting) {
    NotifierFixture f;
    // scanDone(0) posts while sounds are still on; sounds are switched off only afterwards, so the
    // threats notice is silent.
    f.notifier.scanDone(0);
    f.settings->set("sounds", false);
    f.notifier.threats(3);
    // ask requests permission from the center and posts nothing, so only two notices are posted.
    f.notifier.ask();
    ASSERT_EQ(f.center->posted.size(), 2U);
    EXPECT_EQ(f.center->posted[0], (Notice{"scan", "Scan completed", "0 bytes of junk is ready to clean.", true}));
    EXPECT_EQ(f.center->posted[1],
              (Notice{"threats", "Threats found",
                      "3 files match known Mac malware. Open Protection to remove them.", false}));
    EXPECT_EQ(f.center->permissionAsks, 1);
    // Sizes are shown in decimal units: 1,500,000 gives 1.5 MB, and 12,345 gives 12 KB with no
    // decimal place.
    EXPECT_EQ(Notifier::bytes(1'500'000), "1.5 MB");
    EXPECT_EQ(Notifier::bytes(12'345), "12 KB");
}

TEST(Sounds, PlayOnlyWhileTheSoundsSettingIsOn) {
    NotifierFixture f;
    auto player = std::make_shared<RecordingPlayer>();
    // Sounds checks the sounds setting on each play call, so switching it off between the two
    // calls silences only the second.
    Sounds sounds(f.settings, player);
    sounds.play(Sound::purr);
    f.settings->set("sounds", false);
    sounds.play(Sound::funk);
    EXPECT_EQ(player->played, std::vector<std::string>{"purr"});
    // Every kind has a sound file of our own.
    for (Sound kind : {Sound::purr, Sound::basso, Sound::funk, Sound::pop, Sound::tink, Sound::bottle})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VIMA_RESOURCE_DIR) / "sounds" /
                                                     (Sounds::name(kind) + ".wav")));
}

}  // namespace
