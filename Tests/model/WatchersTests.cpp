/*
 * Tests the model's background watchers: the periodic issue check and reminder, folder watches on
 * the startup folders, Downloads and the Trash, and the mount watch that announces drives.
 * WatchersFixture replaces each system hook in ModelWiring with one the test drives: timers ticked
 * by hand, folder watches that keep their paths and handler, mounts fed in directly, a fixed
 * Volumes value and a rule-signing key. It also forces English for its lifetime. A typical test
 * arms a watcher through the model, calls the kept handler itself, drains the main thread's queue
 * and reads the notices posted under an id prefix. Two tests use the real mount table and the real
 * folder watch instead.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

#include "ModelFixture.h"
#include "StartWiring.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "protection/ThreatScanner.h"
#include "support/LoopbackServer.h"
#include "support/PrivateMounts.h"
#include "support/ScriptedRunner.h"
#include "support/SignedRules.h"

namespace fs = std::filesystem;

namespace {

// Relative to the fake root, this is the user's own LaunchAgents, as opposed to the system-wide
// folders made in the constructor.
const char* const kAgentsFolder = "Users/me/Library/LaunchAgents";

struct WatchersFixture {
    ModelFixture f;
    ManualTimers timers;
    KeptWatches watches;
    ManualMounts mounts;
    Volumes volumes;
    // Declared after f, so f.home already exists when this folder is made.
    fs::path home = f.home.folder("Users/me");
    // Signs the updated rules a test leaves in the data folder.
    RuleSigner maker;

    // Makes the user and system startup folders and the Trash up front, since the watches below
    // are armed on those paths.
    WatchersFixture() {
        Lang::setForced(std::string("en"));
        f.home.folder(kAgentsFolder);
        f.home.folder("Library/LaunchAgents");
        f.home.folder("Library/LaunchDaemons");
        f.home.folder("Users/me/.Trash");
    }
    ~WatchersFixture() { Lang::setForced(std::nullopt); }

    std::unique_ptr<AppModel> make(const std::function<void(ModelWiring&)>& change = {}) {
        ModelWiring w = f.wiring();
        w.env = f.home.environment("Users/me");
        // refusingBase leaves no program to answer, which is why the threat checks in most tests
        // post nothing.
        w.serviceBase = refusingBase();
        w.repeat = timers.maker();
        w.folderWatch = watches.maker();
        w.mountObserver = mounts.maker();
        // The lambda captures this and copies volumes on every call, so a change a test makes to
        // x.volumes after make is seen at the next look.
        w.volumes = [this] { return volumes; };
        w.rulesKey = maker.publicKey();
        // change runs last, so a test can replace any hook set above.
        if (change) change(w);
        return std::make_unique<AppModel>(std::move(w));
    }
    // Filters every notice posted so far by id prefix, keeping posting order.
    std::vector<Notice> posted(const std::string& prefix) const {
        std::vector<Notice> found;
        for (const Notice& each : f.center->posted)
            if (each.id.starts_with(prefix)) found.push_back(each);
        return found;
    }
    // Lets every notice handed to the main thread arrive.
    void drain() { QCoreApplication::processEvents(); }
};

// Builds a minimal Info.plist holding a bundle id and a name; both are pasted in unescaped, so
// they must be plain text.
std::string infoPlist(const std::string& id, const std::string& name) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleIdentifier</key><string>" +
           id + "</string><key>CFBundleName</key><string>" + name + "</string></dict></plist>";
}

// Rules in the updated-rules folder, which the model's scanner takes over
// the shipped ones: one malware rule named Evil.
void writeRules(const WatchersFixture& x) {
    // The rule's condition is false, so a match can only come from a runner's scripted output; the
    // metadata files the rule Evil as malware.
    ASSERT_TRUE(
        x.maker.store(x.f.support() / "rules", "rule Evil { condition: false }",
                      R"({"rules":[{"rule":"Evil","kind":"malware","family":"Evil","source":"S","license":"L"}]})"));
}

TEST(Watchers, TheIssueCheckIsArmedOnceAndTicksEveryTenMinutes) {
    WatchersFixture x;
    // With trashGB at 0, the 4096-byte file in the Trash is already enough for the size warning.
    x.f.settings->set(QStringLiteral("trashGB"), 0);
    x.f.home.file("Users/me/.Trash/old.zip", 4096);
    auto model = x.make();

    model->watchIssues();
    // The second call must not arm a second timer.
    model->watchIssues();
    ASSERT_EQ(x.timers.armed.size(), 1U);
    EXPECT_EQ(x.timers.armed[0].every, std::chrono::seconds(600));
    // Arming posts nothing; the check first runs at a tick.
    EXPECT_TRUE(x.posted("trashSize").empty());

    x.timers.tickAll();
    ASSERT_TRUE(settle([&] { return !x.posted("trashSize").empty(); }));
    EXPECT_EQ(x.posted("trashSize")[0].title, "The Trash is getting big");
}

// The reminder is the program's to post, so it has to come back with the
// program: one due while it ran is posted at the check after its time, one
// due while it did not run as soon as it runs again.
TEST(Watchers, TheSmartVimaReminderOutlivesARestart) {
    WatchersFixture x;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const QDateTime chosen = now;
    const auto clocked = [&](ModelWiring& w) { w.clock = [&now] { return now; }; };
    const auto reminders = [&] { return x.posted("smartvima").size(); };
    // A first model stores the consent at time chosen and is dropped right away, so the reminder's
    // schedule must be kept outside any one model.
    x.make(clocked)->applyConsent({false, false, true, false});

    now = chosen.addDays(3);
    auto model = x.make(clocked);
    model->watchIssues();
    EXPECT_EQ(reminders(), 0U);
    // At day 7, two ticks post one reminder: a due reminder is not posted twice.
    now = chosen.addDays(7);
    x.timers.tickAll();
    x.timers.tickAll();
    EXPECT_EQ(reminders(), 1U);

    model.reset();
    // Day 17 is reached with no model running; the reminder missed meanwhile is posted as soon as
    // the new model arms its check.
    now = chosen.addDays(17);
    model = x.make(clocked);
    model->watchIssues();
    EXPECT_EQ(reminders(), 2U);
    EXPECT_EQ(x.posted("smartvima")[1].title, "Time to look after your Mac");
    // After that catch-up post, the next reminder is due at day 21.
    EXPECT_EQ(model->notifier().reminderDue(), chosen.addDays(21));
}

TEST(Watchers, LaunchItemsInTheStartupFoldersAreAnnounced) {
    struct Case {
        const char* name;
        bool background;
        bool malware;
        bool fda;
        bool watched;
        bool downloads;
    };
    // A watch is made when either setting is on; Downloads joins only in the cases that have both
    // the malware monitor and full disk access.
    const Case cases[] = {
        {"both, with access", true, true, true, true, true}, {"both, without access", true, true, false, true, false},
        {"background only", true, false, true, true, false}, {"malware only", false, true, true, true, true},
        {"neither", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        WatchersFixture x;
        x.f.settings->set(QStringLiteral("backgroundDetect"), c.background);
        x.f.settings->set(QStringLiteral("malwareMonitor"), c.malware);
        auto model = x.make();
        model->setFda({c.fda, 0});

        QCoro::waitFor(model->watchThreats());
        if (!c.watched) {
            EXPECT_TRUE(x.watches.made.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(x.watches.made.size(), 1U) << c.name;
        const KeptWatches::Made& watch = x.watches.made[0];
        std::vector<std::string> expected = {x.f.home.path(kAgentsFolder), x.f.home.path("Library/LaunchAgents"),
                                             x.f.home.path("Library/LaunchDaemons")};
        if (c.downloads) expected.push_back((x.home / "Downloads").string());
        EXPECT_EQ(watch.paths, expected) << c.name;
        EXPECT_EQ(watch.latency, 2) << c.name;

        const std::string agent = x.f.home.path(kAgentsFolder) + "/com.example.agent.plist";
        const std::string daemon = x.f.home.path("Library/LaunchDaemons/com.example.daemon.plist");
        // Four changes arrive at once: an agent and a daemon in the startup folders, a plist in
        // Downloads and a text file among the agents. Only the two startup plists are announced,
        // and only when background detection is on.
        watch.handler(
            {agent, daemon, (x.home / "Downloads/setup.plist").string(), x.f.home.path(kAgentsFolder) + "/notes.txt"});
        x.drain();

        std::vector<Notice> expectedNotices;
        if (c.background) {
            for (const std::string& path : {agent, daemon}) {
                const std::string file = fs::path(path).filename().string();
                expectedNotices.push_back(
                    {"bg-" + path, "New background item",
                     file + " was added and can start programs on its own. Open Performance to review it.", true});
            }
        }
        EXPECT_EQ(x.posted("bg-"), expectedNotices) << c.name;
        // The threat scan found nothing to tell: no program answers here.
        EXPECT_TRUE(x.posted("threats").empty()) << c.name;
    }
}

TEST(Watchers, AChangedFileMatchingAThreatRuleIsToldOnce) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    for (bool monitor : {true, false}) {
        WatchersFixture x;
        writeRules(x);
        const fs::path evil = x.f.home.text(std::string(kAgentsFolder) + "/evil.plist", "payload");
        ScriptedRunner yara;
        // It names the file it finished as the scan asks it to.
        yara.on("yara", "Evil " + evil.string() + "\n" + ThreatScanner::readRule + " " + evil.string() + "\n");
        x.f.settings->set(QStringLiteral("malwareMonitor"), monitor);
        auto model = x.make([&](ModelWiring& w) { w.env.runnerFor = yara.maker(); });

        QCoro::waitFor(model->watchThreats());
        // A watch is made in both cases; only the scan behind it depends on the monitor setting.
        ASSERT_EQ(x.watches.made.size(), 1U);
        x.watches.made[0].handler({evil.string()});
        x.drain();

        const std::vector<Notice> told = x.posted("threats");
        if (!monitor) {
            EXPECT_TRUE(told.empty());
            // With the monitor off, the matcher is never run at all, not just silenced.
            EXPECT_TRUE(yara.calls().empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0].title, "Threats found");
        EXPECT_EQ(told[0].body, "1 file matches known Mac malware. Open Protection to remove it.");
    }
}

TEST(Watchers, ReArmingTheWatchStopsAScanStillRunning) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    WatchersFixture x;
    writeRules(x);
    const std::string evil = x.f.home.text(std::string(kAgentsFolder) + "/evil.plist", "payload").string();
    std::atomic<bool> scanning{false};
    // A matcher that finds the file unless it is stopped first; it gives up
    // waiting after a few seconds, so a scan that is not stopped fails the
    // test instead of hanging it.
    const Answer slowMatcher = [&](const std::string&, const std::vector<std::string>&, double,
                                   const std::shared_ptr<StopFlag>& stop) {
        scanning = true;
        // Up to 500 waits of 10 ms, about 5 seconds, checking the stop flag before each one.
        for (int i = 0; i < 500 && !(stop && stop->stopped()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Even a stopped scan answers with a match, so the absence of a notice below shows that
        // its result was dropped.
        return ShellResult{"Evil " + evil + "\n", "", 0, false};
    };
    auto model = x.make([&](ModelWiring& w) { w.env.runnerFor = answering(slowMatcher); });
    QCoro::waitFor(model->watchThreats());
    ASSERT_EQ(x.watches.made.size(), 1U);

    // Delivered on a thread of its own, as the watch does.
    std::thread delivery([handler = x.watches.made[0].handler, evil] { handler({evil}); });
    while (!scanning) std::this_thread::yield();
    // Re-arming while the first scan is still inside the matcher must stop that scan and replace
    // the watch.
    QCoro::waitFor(model->watchThreats());
    delivery.join();
    x.drain();

    EXPECT_TRUE(x.posted("threats").empty());
    EXPECT_FALSE(x.watches.made[0].running());
    EXPECT_TRUE(x.watches.made[1].running());
}

TEST(Watchers, AnAppThrownAwayIsNamedOnlyWhenItLeavesFilesBehind) {
    WatchersFixture x;
    // Editor leaves a cache and a preference file, Lonely leaves nothing, and Inner sits inside
    // another app with the same bundle id as Editor.
    x.f.home.text("Users/me/.Trash/Editor.app/Contents/Info.plist", infoPlist("com.example.Editor", "Editor"));
    x.f.home.text("Users/me/.Trash/Lonely.app/Contents/Info.plist", infoPlist("com.example.Lonely", "Lonely"));
    x.f.home.text("Users/me/.Trash/Outer.app/Contents/Helpers/Inner.app/Contents/Info.plist",
                  infoPlist("com.example.Editor", "Inner"));
    x.f.home.file("Users/me/Library/Caches/com.example.Editor/cache.db", 8192);
    x.f.home.text("Users/me/Library/Preferences/com.example.Editor.plist", "prefs");
    auto model = x.make();

    QCoro::waitFor(model->watchTrash());
    ASSERT_EQ(x.watches.made.size(), 1U);
    EXPECT_EQ(x.watches.made[0].paths, std::vector<std::string>{(x.home / ".Trash").string()});
    EXPECT_EQ(x.watches.made[0].latency, 3);
    // The watch covers only the Trash's top level.
    EXPECT_EQ(x.watches.made[0].reach, FolderWatch::Reach::topLevel);
    const fs::path trash = x.home / ".Trash";
    x.watches.made[0].handler({(trash / "Editor.app").string(), (trash / "Lonely.app").string(),
                               (trash / "Outer.app/Contents/Helpers/Inner.app").string(), (trash / "x.txt").string()});
    x.drain();

    // One notice in all: Lonely has no leftovers, x.txt is not an app, and the nested app adds no
    // notice of its own.
    ASSERT_EQ(x.f.center->posted.size(), 1U);
    const Notice& told = x.f.center->posted[0];
    EXPECT_EQ(told.id, "trash-com.example.Editor");
    EXPECT_EQ(told.title, "Uninstall applications correctly");
    EXPECT_TRUE(told.body.starts_with("Editor left 2 files (")) << told.body;
    EXPECT_TRUE(told.body.ends_with(") behind. Applications, Leftovers removes them.")) << told.body;

    // With the hint switched off, re-arming stops the existing watch and makes no new one.
    x.f.settings->set(QStringLiteral("uninstallHint"), false);
    QCoro::waitFor(model->watchTrash());
    EXPECT_EQ(x.watches.made.size(), 1U);
    EXPECT_FALSE(x.watches.made[0].running());
}

// The hint sends the user to the Applications section by the title that
// section shows, in each language.
TEST(Watchers, TheUninstallHintNamesTheLeftoversSectionByItsOwnTitle) {
    struct Case {
        const char* lang;
        const char* ending;
    } const cases[] = {
        {"en", ") behind. Applications, Leftovers removes them."},
        {"ko", ")를 남겼습니다. 응용 프로그램의 남은 파일에서 지울 수 있습니다."},
    };
    for (const Case& c : cases) {
        WatchersFixture x;
        // The language is forced per case, after the fixture's own English setting, so it takes
        // effect for this model.
        Lang::setForced(std::string(c.lang));
        x.f.home.text("Users/me/.Trash/Editor.app/Contents/Info.plist", infoPlist("com.example.Editor", "Editor"));
        x.f.home.file("Users/me/Library/Caches/com.example.Editor/cache.db", 8192);
        auto model = x.make();
        QCoro::waitFor(model->watchTrash());
        ASSERT_EQ(x.watches.made.size(), 1U);
        x.watches.made[0].handler({(x.home / ".Trash/Editor.app").string()});
        x.drain();
        ASSERT_EQ(x.f.center->posted.size(), 1U) << c.lang;
        EXPECT_TRUE(x.f.center->posted[0].body.ends_with(c.ending)) << x.f.center->posted[0].body;
    }
}

// Arming a watch walks what it watches, which may be a large tree: the call
// returns while the walk goes on elsewhere, and the watch is in place once
// the arming ends.
TEST(Watchers, TheFolderWatchesAreArmedOffTheMainThread) {
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "Trash" : "startup folders");
        WatchersFixture x;
        std::promise<void> release;
        std::shared_future<void> walking = release.get_future().share();
        std::atomic<bool> onMain{false};
        auto model = x.make([&](ModelWiring& w) {
            w.folderWatch = [&, kept = x.watches.maker()](const std::vector<std::string>& paths, double latency,
                                                           FolderWatch::Handler handler, FolderWatch::Reach reach) {
                // Records whether the watch is made on the main thread, then blocks until the test
                // releases it.
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                walking.wait();
                return kept(paths, latency, std::move(handler), reach);
            };
        });
        QCoro::Task<> arming = trash ? model->watchTrash() : model->watchThreats();
        // The call returns unfinished while the watch factory is still blocked.
        EXPECT_FALSE(arming.isReady());
        release.set_value();
        QCoro::waitFor(std::move(arming));
        EXPECT_FALSE(onMain);
        ASSERT_EQ(x.watches.made.size(), 1U);
        EXPECT_TRUE(x.watches.made[0].running());
    }
}

// Switched off while its arming still walks, the watch ends on the worker
// as soon as it is made, without waiting for the main thread.
TEST(Watchers, AWatchSwitchedOffWhileArmingEndsOnceMade) {
    WatchersFixture x;
    std::promise<void> release;
    std::shared_future<void> walking = release.get_future().share();
    auto model = x.make([&](ModelWiring& w) {
        w.folderWatch = [&, kept = x.watches.maker()](const std::vector<std::string>& paths, double latency,
                                                       FolderWatch::Handler handler, FolderWatch::Reach reach) {
            walking.wait();
            return kept(paths, latency, std::move(handler), reach);
        };
    });
    // This arming blocks in the factory until release.
    QCoro::Task<> arming = model->watchThreats();
    x.f.settings->set("malwareMonitor", false);
    x.f.settings->set("backgroundDetect", false);
    // With both settings off, the second call finishes at once, while the first is still inside
    // the factory.
    QCoro::Task<> off = model->watchThreats();
    EXPECT_TRUE(off.isReady());
    release.set_value();
    // No event is handled here: the main thread never comes back to the
    // first arming while the watch goes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls without handling events until a tree watch exists and the newest one has stopped,
    // failing after 60 seconds.
    while (x.watches.count(FolderWatch::Reach::tree) == 0 || x.watches.newestRuns(FolderWatch::Reach::tree)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The main thread never resumed the first arming, so the watch was stopped on the worker.
    EXPECT_FALSE(arming.isReady());
    QCoro::waitFor(std::move(arming));
}

TEST(Watchers, OnlyAnExternalDriveIsAnnouncedWhenItIsMounted) {
    WatchersFixture x;
    const fs::path media = x.f.scratch / "media";
    fs::create_directories(media / "USB Stick");
    fs::create_directories(media / "ram");
    x.volumes.externalRoots = {media};
    // Lines in the mount table's format, with \040 escaping the space in USB Stick: an exfat drive
    // under media, a tmpfs under media, an exfat mount whose folder was never made, and the
    // scratch folder's ext4 outside externalRoots.
    x.volumes.mounts = Volumes::parse("36 25 8:17 / " + media.string() + "/USB\\040Stick rw - exfat /dev/sdz1 rw\n" +
                                      "37 25 0:50 / " + media.string() + "/ram rw - tmpfs tmpfs rw\n" +
                                      "38 25 8:18 / " + media.string() + "/Gone rw - exfat /dev/sdy1 rw\n" +
                                      "39 25 8:2 / " + x.f.scratch.path().string() + " rw - ext4 /dev/sda2 rw\n");
    auto model = x.make();

    model->watchDrives();
    model->watchDrives();
    ASSERT_EQ(x.mounts.observers.size(), 1U);
    // Every parsed mount is fed in; only the USB Stick one should be announced.
    for (const Mounted& each : x.volumes.mounts) x.mounts.mount(each);

    // The free space is read off the main thread.
    ASSERT_TRUE(settle([&] { return !x.f.center->posted.empty(); }));
    // Exactly one notice: the tmpfs, the missing folder and the scratch disk are not announced.
    ASSERT_EQ(x.f.center->posted.size(), 1U);
    const Notice& told = x.f.center->posted[0];
    EXPECT_EQ(told.id, "mount-" + (media / "USB Stick").string());
    EXPECT_EQ(told.title, "USB Stick connected");
    EXPECT_TRUE(told.body.ends_with(" free. Eject it from the Kelvra Vima menu to clean its junk first.")) << told.body;

    x.f.settings->set(QStringLiteral("driveConnected"), false);
    // With driveConnected off, mounting the stick again posts nothing.
    x.mounts.mount(x.volumes.mounts[0]);
    EXPECT_EQ(x.f.center->posted.size(), 1U);
}

TEST(Watchers, TheMountTableTellsOfMountPointsNotSeenAtTheLastLook) {
    const Mounted root{"/", "/dev/sda1", "ext4"};
    const Mounted stick{"/media/stick", "/dev/sdz1", "vfat"};
    const Mounted disk{"/media/disk", "/dev/sdy1", "exfat"};
    Volumes volumes;
    volumes.mounts = {root};
    std::vector<std::string> told;
    MountWatch watch([&] { return volumes; }, [&](const Mounted& m) { told.push_back(m.mountPoint); }, QString());

    // The first look records what is already mounted and reports nothing.
    watch.recheck();
    EXPECT_TRUE(told.empty());
    // stick appears twice in one look and is reported once; disk is reported after it, in table
    // order.
    volumes.mounts = {root, stick, disk, stick};
    watch.recheck();
    EXPECT_EQ(told, (std::vector<std::string>{"/media/stick", "/media/disk"}));
    volumes.mounts = {root, disk};
    watch.recheck();
    // A mount point that left and came back is reported again.
    volumes.mounts = {root, disk, stick};
    watch.recheck();
    EXPECT_EQ(told, (std::vector<std::string>{"/media/stick", "/media/disk", "/media/stick"}));
}

TEST(Watchers, TheKernelsMountTableTellsOfANewMount) {
    ScratchFolder scratch{"mounts"};
    const fs::path stick = scratch / "stick";
    fs::create_directories(stick);
    // inPrivateMounts gives back no value where a private mount namespace cannot be made; inside
    // it, the watch reads the live table.
    const auto said = inPrivateMounts([&] {
        std::vector<std::string> told;
        MountWatch watch(&Volumes::current, [&](const Mounted& m) { told.push_back(m.mountPoint); });
        // If the memory file system cannot be mounted, the lambda returns a message, which then
        // fails the comparison below.
        if (!mountMemory(stick)) return std::string("no memory file system");
        settle([&] { return !told.empty(); });
        return told.empty() ? std::string("nothing told") : told.front();
    });
    if (!said) GTEST_SKIP() << "no private mount namespace here (needs root): mounts are not tried";
    EXPECT_EQ(*said, stick.string());
}

TEST(Watchers, ARealFolderWatchDeliversANewLaunchItem) {
    WatchersFixture x;
    auto model = x.make([](ModelWiring& w) {
        // The engine's own watch, with a short gathering time.
        w.folderWatch = [](const std::vector<std::string>& paths, double, FolderWatch::Handler handler,
                           FolderWatch::Reach reach) { return FolderWatch::make(paths, 0.05, std::move(handler), reach); };
    });
    QCoro::waitFor(model->watchThreats());

    // The file is made only after arming, so the notice shows that the engine's watch delivered it
    // within settle's wait.
    const fs::path agent = x.f.home.text(std::string(kAgentsFolder) + "/com.example.real.plist", "<plist/>");
    ASSERT_TRUE(settle([&] { return !x.posted("bg-" + agent.string()).empty(); }));
}

}  // namespace
