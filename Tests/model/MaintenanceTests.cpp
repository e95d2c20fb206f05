/*
 * Exercises AppModel's maintenance run, its startup switches and its startup removals through the
 * Actions fixture, which has a scripted administrator, running applications and sounds. Each test
 * first ticks tasks or sets a background listing, then awaits the model's coroutine with
 * QCoro::waitFor, then reads back failures, ran sets, activity history and the sounds played. A
 * planted pkexec script in the fake root stands for prompts that nobody answers. The sounds follow
 * the outcome: purr for a clean maintenance run, basso for one with failures, and funk for a
 * failed startup switch or removal.
 */
#include <future>

#include <QThreadPool>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "ActionsFixture.h"
#include "base/FileIO.h"
#include "model/EngineFuture.h"

namespace fs = std::filesystem;
using Task = MaintenanceTask;

// With an empty tick set, nothing happens: busy never toggles, no administrator line is written,
// no task is marked as run and no sound plays.
TEST(Maintenance, NothingTickedDoesNothing) {
    Actions f;
    f.model->setMaintTicked({});
    int busyChanges = 0;
    // Counting the changes catches even a brief true-then-false flip of busy, which a final
    // maintBusy() check alone would miss.
    QObject::connect(f.model.get(), &AppModel::maintBusyChanged, [&] { ++busyChanges; });

    QCoro::waitFor(f.model->runMaintenance());

    EXPECT_EQ(busyChanges, 0);
    EXPECT_TRUE(f.administrator.lines.empty());
    EXPECT_TRUE(f.model->maintRan().empty());
    EXPECT_TRUE(f.sounds->played.empty());
}

// Each case sets which tasks are ticked, whether Mail appears to be running and what the
// administrator answers. It then checks the failures, the ran set, the activity entry and the
// closing sound.
TEST(Maintenance, ARunPublishesWhatFailedAndRecordsWhatSucceeded) {
    struct Case {
        const char* name;
        MaintenanceSet ticked;
        bool mailOpen;
        bool adminAnswer;
        MaintenanceFailures failed;
        // This is the count expected in the single maintenance activity entry, or nullopt when no
        // entry may be written. It is 3 when three tasks succeed, and 1 when only dns succeeds out
        // of mail and dns.
        std::optional<std::int64_t> recorded;
        const char* sound;
    };
    // Each administrator task gets this failure text when the password prompt is refused.
    const std::string notRun = "Not run: the administrator password was not given.";
    const Case cases[] = {
        {"all succeed", {Task::freeRAM, Task::dns, Task::periodic}, false, true, {}, 3, "purr"},
        {"Mail open", {Task::mail, Task::dns}, true, true,
         {{Task::mail, "Mail is open. Quit Mail and run it again."}}, 1, "basso"},
        {"administrator refused", {Task::freeRAM, Task::dns}, false, false,
         {{Task::freeRAM, notRun}, {Task::dns, notRun}}, std::nullopt, "basso"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture; the argument is what the scripted administrator answers.
        Actions f(c.adminAnswer);
        if (c.mailOpen) {
            // An unrelated bundle sits beside Mail, so the Mail check has to match Mail's bundle
            // ID and not just any running app.
            for (const char* id : {"com.apple.mail", "com.example.other"}) {
                RunningApp app;
                app.bundleID = id;
                f.apps->running.push_back(app);
            }
        }
        f.model->setMaintTicked(c.ticked);

        QCoro::waitFor(f.model->runMaintenance());

        EXPECT_EQ(f.model->maintFailed(), c.failed) << c.name;
        // The ran set holds every ticked task, failed ones included, so it records what was
        // attempted and not what succeeded.
        EXPECT_EQ(f.model->maintRan(), c.ticked) << c.name;
        EXPECT_FALSE(f.model->maintBusy()) << c.name;
        // Every administrator task runs behind one prompt.
        EXPECT_EQ(f.administrator.lines.size(), 1u) << c.name;
        // When a count is expected, exactly one maintenance entry with zero bytes is added. When
        // every task failed, nothing is logged.
        if (c.recorded) {
            ASSERT_EQ(f.model->activity().size(), 1u) << c.name;
            EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::maintenance) << c.name;
            EXPECT_EQ(f.model->activity()[0].count, *c.recorded) << c.name;
            EXPECT_EQ(f.model->activity()[0].bytes, 0) << c.name;
        } else {
            EXPECT_TRUE(f.model->activity().empty()) << c.name;
        }
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{c.sound}) << c.name;
    }
}

// Where the system has no prompt to ask for an administrator, a run takes
// only the ticked tasks that can run here, as the pane shows them: the
// administrator's are neither tried nor told in the history, and stay ticked
// for a system that has a prompt.
TEST(Maintenance, WhereNoAdministratorCanBeAskedForOnlyTheTasksThatCanRunAreRun) {
    struct Case {
        const char* name;
        MaintenanceSet ticked;
        MaintenanceSet ran;
        MaintenanceFailures failed;
        std::vector<std::string> sounds;
    };
    // In the first case every ticked task needs the administrator, so nothing runs and no sound
    // plays. In the second, Mail's task is the only one that can run, and it fails because Mail is
    // open.
    const Case cases[] = {
        {"only the administrator's tasks", {Task::freeRAM, Task::dns, Task::periodic}, {}, {}, {}},
        {"Speed Up Mail beside them while Mail is open",
         {Task::freeRAM, Task::mail, Task::dns},
         {Task::mail},
         {{Task::mail, "Mail is open. Quit Mail and run it again."}},
         {"basso"}},
    };
    for (const Case& c : cases) {
        // This form of the fixture gives the system with no administrator prompt that the test
        // name describes.
        Actions f(true, {}, false);
        RunningApp mail;
        mail.bundleID = "com.apple.mail";
        // Mail is running in every case, so Speed Up Mail fails wherever it is ticked.
        f.apps->running.push_back(mail);
        f.model->setMaintTicked(c.ticked);
        int busyChanges = 0;
        QObject::connect(f.model.get(), &AppModel::maintBusyChanged, [&] { ++busyChanges; });

        QCoro::waitFor(f.model->runMaintenance());

        EXPECT_EQ(f.model->maintRan(), c.ran) << c.name;
        EXPECT_EQ(f.model->maintFailed(), c.failed) << c.name;
        // Busy flips on and then off, 2 changes, only when some task actually ran. A selection
        // made only of administrator tasks never sets it.
        EXPECT_EQ(busyChanges, c.ran.empty() ? 0 : 2) << c.name;
        // No external program is launched, because the administrator tasks are skipped rather than
        // tried.
        EXPECT_TRUE(f.programs.calls().empty()) << c.name;
        EXPECT_TRUE(f.model->activity().empty()) << c.name;
        // Skipped tasks keep their ticks, so a later run on a system with a prompt still includes
        // them.
        EXPECT_EQ(f.model->maintTicked(), c.ticked) << c.name;
        EXPECT_EQ(f.sounds->played, c.sounds) << c.name;
    }
}

namespace {

// How the prompt program ended, what it said, and the words that follow.
struct PromptCase {
    const char* lang;
    // This is the exit status the planted pkexec ends with; the cases use 127 and 126.
    int status;
    // This is the line the planted program prints on standard error. The expected wording follows
    // this text as well as the status.
    const char* said;
    const char* failure;
};

}  // namespace

// The prompt program that cannot show its prompt (nothing answers it for the
// system) makes each administrator task say so; a prompt the user dismissed
// or was refused keeps the words about the password.
TEST(Maintenance, APromptThatCouldNotBeShownIsToldApartFromOneDismissed) {
    // The last case shows that the message decides. Exit 127 with a "Not authorized" line still
    // gives the not-given wording, while 127 with noAuthority or noAgent gives could-not-be-shown.
    const PromptCase cases[] = {
        {"en", 127, noAuthority, "Not run: the administrator prompt could not be shown."},
        {"ko", 127, noAuthority, "실행 안 됨: 관리자 확인 창을 띄우지 못했습니다."},
        {"en", 127, noAgent, "Not run: the administrator prompt could not be shown."},
        {"en", 126, promptDismissed, "Not run: the administrator password was not given."},
        {"ko", 127, "Error executing command as another user: Not authorized", "실행 안 됨: 관리자 암호를 받지 못했습니다."},
    };
    for (const PromptCase& c : cases) {
        Actions f(true, {}, false);
        // The language is forced per case, so the same outcome is checked in both English and
        // Korean wording.
        Lang::setForced(std::string(c.lang));
        // Plants an executable pkexec script under the fake root that prints said and exits with
        // status.
        unansweredPrompt(f.home, c.status, c.said);
        f.model->setMaintTicked({Task::freeRAM, Task::dns});

        QCoro::waitFor(f.model->runMaintenance());

        EXPECT_EQ(f.model->maintFailed(), (MaintenanceFailures{{Task::freeRAM, c.failure}, {Task::dns, c.failure}}))
            << c.lang << " " << c.said;
        // Both tasks count as run even though the prompt stopped them. No activity entry appears
        // because neither succeeded.
        EXPECT_EQ(f.model->maintRan(), (MaintenanceSet{Task::freeRAM, Task::dns}));
        EXPECT_TRUE(f.model->activity().empty());
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"basso"});
    }
}

// A second run requested while one is under way is dropped, and stopAll does not cancel the
// started run.
TEST(Maintenance, ARunUnderWayIsNeitherRepeatedNorStopped) {
    Actions f;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker reaching the administrator step blocks until release is set, which holds the
    // first run open.
    f.beforeAdmin = [released] { released.wait(); };
    f.model->setMaintTicked({Task::dns});

    // The run is started but not awaited, and busy must already be true right after the call.
    QCoro::Task<> first = f.model->runMaintenance();
    EXPECT_TRUE(f.model->maintBusy());
    // New ticks plus a second run while busy: that call must return without ever running freeRAM.
    f.model->setMaintTicked({Task::freeRAM});
    QCoro::waitFor(f.model->runMaintenance());
    // Stopping the scans leaves a started action to finish and report.
    f.model->stopAll();
    // Only now may the first run reach the administrator, and it must still use its original dns
    // tick.
    release.set_value();
    QCoro::waitFor(std::move(first));

    // There is one administrator line because the dropped second run never reached the prompt.
    EXPECT_EQ(f.administrator.lines.size(), 1u);
    EXPECT_EQ(f.model->maintRan(), MaintenanceSet{Task::dns});
    EXPECT_FALSE(f.model->maintBusy());
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"purr"});
}

// An engine call that waits (here for the administrator's prompt) holds one
// of the model's own workers, never one of Qt's shared pool: Qt's drawing
// splits large image work over that pool and waits for it on the main thread,
// so a held shared worker would freeze the window.
TEST(Maintenance, ARunWaitingForItsPromptLeavesQtsSharedWorkersFree) {
    Actions f;
    std::promise<void> release;
    std::promise<void> arrived;
    std::shared_future<void> released = release.get_future().share();
    // Setting arrived proves the engine call is inside the administrator step, so the thread
    // counts below are read while it is held.
    f.beforeAdmin = [released, &arrived] {
        arrived.set_value();
        released.wait();
    };
    f.model->setMaintTicked({Task::dns});
    QCoro::Task<> run = f.model->runMaintenance();
    arrived.get_future().wait();
    // Qt's global pool must be idle while the waiting call occupies exactly one of the model's own
    // workers.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    EXPECT_EQ(engineWorkers().activeThreadCount(), 1);
    // Releasing lets the run finish, so no worker is still waiting when the fixture is torn down.
    release.set_value();
    QCoro::waitFor(std::move(run));
    EXPECT_EQ(f.model->maintRan(), MaintenanceSet{Task::dns});
}

namespace {

// Builds a disabled launchd item of the given scope, label and plist path. A switch to on
// therefore shows up as a changed row.
BackgroundItem launchdItem(BackgroundItem::Scope scope, std::string label, std::string path) {
    BackgroundItem item;
    item.scope = scope;
    item.label = std::move(label);
    item.path = std::move(path);
    item.enabled = false;
    return item;
}

// Wraps the items in a scan whose other fields keep their defaults, so whole scans can be compared
// with equality.
BackgroundScan listing(std::vector<BackgroundItem> items) {
    BackgroundScan scan;
    scan.items = std::move(items);
    return scan;
}

// These system-scope items are shared across tests; a test copies one and changes its path where
// it needs a real file.
const BackgroundItem systemAgent = launchdItem(BackgroundItem::Scope::systemAgent, "com.example.agent",
                                               "/Library/LaunchAgents/com.example.agent.plist");
const BackgroundItem systemDaemon = launchdItem(BackgroundItem::Scope::systemDaemon, "com.example.daemon",
                                                "/Library/LaunchDaemons/com.example.daemon.plist");

}  // namespace

TEST(StartupSwitching, ASwitchThatWorkedSetsTheFirstListedItem) {
    Actions f;
    // The agent is listed twice. Only the first matching row may flip to enabled, and the later
    // duplicate must stay off.
    f.model->setBackground(listing({systemDaemon, systemAgent, systemAgent}));

    QCoro::waitFor(f.model->switchStartup(systemAgent, true));

    BackgroundItem on = systemAgent;
    on.enabled = true;
    EXPECT_EQ(f.model->background()->items, (std::vector<BackgroundItem>{systemDaemon, on, systemAgent}));
    // There is one administrator line because a system agent's switch goes through the
    // administrator.
    EXPECT_EQ(f.administrator.lines.size(), 1u);
    // A successful switch plays no sound and adds nothing to the activity history.
    EXPECT_TRUE(f.sounds->played.empty());
    EXPECT_TRUE(f.model->activity().empty());
}

TEST(StartupSwitching, AnUnlistedItemOrARefusalChangesNoRow) {
    {
        Actions f;
        f.model->setBackground(listing({systemDaemon}));
        // Switching an item that is not in the listing leaves every row as it was and plays no
        // sound.
        QCoro::waitFor(f.model->switchStartup(systemAgent, true));
        EXPECT_EQ(f.model->background(), listing({systemDaemon}));
        EXPECT_TRUE(f.sounds->played.empty());
    }
    {
        // When the administrator refuses, the row stays off and the funk sound plays.
        Actions f(false);
        f.model->setBackground(listing({systemAgent}));
        QCoro::waitFor(f.model->switchStartup(systemAgent, true));
        EXPECT_EQ(f.model->background(), listing({systemAgent}));
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
    }
}

// A system item's switch needs the administrator: where none can be asked
// for, the row says so rather than that an approval was not given.
TEST(StartupSwitching, WhereNoAdministratorCanBeAskedForASystemItemSaysSo) {
    struct Case {
        const char* lang;
        BackgroundItem item;
        const char* failure;
    };
    // Both system scopes, daemon and agent, need the administrator, so each gets the
    // missing-pkexec wording.
    const Case cases[] = {
        {"en", systemDaemon, "There is no administrator prompt on this system (/usr/bin/pkexec is missing)."},
        {"ko", systemAgent, "이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec 없음)."},
    };
    for (const Case& c : cases) {
        Actions f(true, {}, false);
        Lang::setForced(std::string(c.lang));
        f.model->setBackground(listing({c.item}));
        QCoro::waitFor(f.model->switchStartup(c.item, true));
        // The failure is keyed by the item's id and tagged as a toggle.
        EXPECT_EQ(f.model->startupFailed(), (StartupFailures{{c.item.id(), {StartupFailure::Action::toggle, c.failure}}})) << c.lang;
        EXPECT_EQ(f.model->background(), listing({c.item}));
        // Nothing is launched, because with no prompt program the switch is not attempted.
        EXPECT_TRUE(f.programs.calls().empty());
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
    }
}

// A system item's switch through a prompt program that could not show its
// prompt says so; one the user dismissed keeps its words.
TEST(StartupSwitching, APromptThatCouldNotBeShownIsToldApartFromOneDismissed) {
    // These are the same prompt outcomes as in maintenance, with the switch's own wording. A
    // dismissed prompt reads as approval not given or launchctl refusing.
    const PromptCase cases[] = {
        {"en", 127, noAuthority, "The administrator prompt could not be shown."},
        {"ko", 127, noAgent, "관리자 확인 창을 띄우지 못했습니다."},
        {"en", 126, promptDismissed, "The administrator's approval was not given, or launchctl refused the change."},
    };
    for (const PromptCase& c : cases) {
        Actions f(true, {}, false);
        Lang::setForced(std::string(c.lang));
        unansweredPrompt(f.home, c.status, c.said);
        f.model->setBackground(listing({systemDaemon}));
        QCoro::waitFor(f.model->switchStartup(systemDaemon, true));
        EXPECT_EQ(f.model->startupFailed(), (StartupFailures{{systemDaemon.id(), {StartupFailure::Action::toggle, c.failure}}})) << c.lang;
        EXPECT_EQ(f.model->background(), listing({systemDaemon}));
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
    }
}

TEST(StartupRemoval, AUserAgentGoesThroughTheGuardIntoTheTrash) {
    Actions f;
    const BackgroundItem agent = launchdItem(BackgroundItem::Scope::userAgent, "com.example.mine",
                                             f.home.file("Library/LaunchAgents/com.example.mine.plist", 10).string());
    f.model->setBackground(listing({systemDaemon, agent}));

    // A user agent needs no administrator. Its plist goes to the trash, the removal can be undone,
    // its row leaves the listing and one cleanup entry with count 1 is logged.
    QCoro::waitFor(f.model->removeStartup(agent));

    EXPECT_FALSE(fs::exists(agent.path));
    EXPECT_TRUE(fs::exists(f.trashed("com.example.mine.plist")));
    EXPECT_TRUE(f.model->canUndo());
    EXPECT_EQ(f.model->background(), listing({systemDaemon}));
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    EXPECT_EQ(f.model->activity()[0].bytes, 0);
    EXPECT_TRUE(f.sounds->played.empty());
}

TEST(StartupRemoval, AUserAgentTheGuardRefusesStays) {
    struct Case {
        const char* name;
        const char* plant;
        const char* item;
    };
    // These are three layouts the guard must refuse: LaunchAgents is a link elsewhere, the plist
    // sits in Keychains, or it sits directly in Library.
    const Case cases[] = {
        {"reached through a link", "Elsewhere/com.example.mine.plist", "Library/LaunchAgents/com.example.mine.plist"},
        {"in a protected folder", "Library/Keychains/com.example.mine.plist", nullptr},
        {"a top-level entry of the library", "Library/com.example.mine.plist", nullptr},
    };
    for (const Case& c : cases) {
        Actions f;
        const fs::path planted = f.home.file(c.plant, 10);
        // Only the link case names an item path. Library/LaunchAgents then points at ../Elsewhere,
        // so that path reaches the planted file.
        if (c.item) f.home.link("Library/LaunchAgents", "../Elsewhere");
        const BackgroundItem agent = launchdItem(BackgroundItem::Scope::userAgent, "com.example.mine",
                                                 c.item ? f.home.path(c.item) : planted.string());
        f.model->setBackground(listing({agent}));

        QCoro::waitFor(f.model->removeStartup(agent));

        // The planted file survives, there is nothing to undo and the row stays listed.
        EXPECT_TRUE(fs::exists(planted)) << c.name;
        EXPECT_FALSE(f.model->canUndo()) << c.name;
        EXPECT_EQ(f.model->background(), listing({agent})) << c.name;
        EXPECT_TRUE(f.model->activity().empty()) << c.name;
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"}) << c.name;
    }
}

TEST(StartupRemoval, ASystemItemNeedsTheAdministrator) {
    {
        // When the administrator refuses, one prompt was still shown, the row stays, nothing is
        // logged and funk plays.
        Actions f(false);
        f.model->setBackground(listing({systemDaemon}));
        QCoro::waitFor(f.model->removeStartup(systemDaemon));
        EXPECT_EQ(f.administrator.lines.size(), 1u);
        EXPECT_EQ(f.model->background(), listing({systemDaemon}));
        EXPECT_TRUE(f.model->activity().empty());
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
    }
    {
        // Recorded whether or not the item was still listed.
        Actions f;
        f.model->setBackground(listing({systemAgent}));
        // Removing systemDaemon while only systemAgent is listed still logs one entry and leaves
        // the listing unchanged.
        QCoro::waitFor(f.model->removeStartup(systemDaemon));
        EXPECT_EQ(f.model->background(), listing({systemAgent}));
        ASSERT_EQ(f.model->activity().size(), 1u);
        EXPECT_EQ(f.model->activity()[0].count, 1);
        EXPECT_TRUE(f.sounds->played.empty());
    }
}

// A system item's removal where nobody can be asked for an administrator
// (no prompt program, or one that could not show its prompt) tells why on
// the row, as its switch does, and the file stays; a prompt the user
// dismissed says nothing.
TEST(StartupRemoval, WhereNobodyCouldBeAskedASystemItemSaysSo) {
    struct Case {
        const char* lang;
        std::optional<int> status;  // of the prompt program, when there is one
        const char* said;
        std::optional<std::string> failure;
    };
    // A nullopt status means no pkexec is planted. The dismissed case expects no row failure, only
    // the funk sound.
    const Case cases[] = {
        {"en", std::nullopt, "", "There is no administrator prompt on this system (/usr/bin/pkexec is missing)."},
        {"ko", std::nullopt, "", "이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec 없음)."},
        {"en", 127, noAuthority, "The administrator prompt could not be shown."},
        {"ko", 127, noAgent, "관리자 확인 창을 띄우지 못했습니다."},
        {"en", 126, promptDismissed, std::nullopt},
    };
    for (const Case& c : cases) {
        Actions f(true, {}, false);
        Lang::setForced(std::string(c.lang));
        if (c.status) unansweredPrompt(f.home, *c.status, c.said);
        // A real plist under the fake home stands in for the daemon's file, so its untouched
        // content can be checked afterwards.
        const fs::path plist = f.home.text("Library/LaunchDaemons/com.example.daemon.plist", "<plist/>");
        BackgroundItem daemon = systemDaemon;
        daemon.path = plist.string();
        f.model->setBackground(listing({daemon}));

        QCoro::waitFor(f.model->removeStartup(daemon));

        StartupFailures failed;
        // The expected map stays empty for the dismissed prompt, so any failure entry there fails
        // the test.
        if (c.failure) failed[daemon.id()] = {StartupFailure::Action::remove, *c.failure};
        EXPECT_EQ(f.model->startupFailed(), failed) << c.lang << " " << c.said;
        EXPECT_EQ(FileIO::read(plist), "<plist/>");
        EXPECT_EQ(f.model->background(), listing({daemon}));
        EXPECT_TRUE(f.model->activity().empty());
        EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
    }
}
