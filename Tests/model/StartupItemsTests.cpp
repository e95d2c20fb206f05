/*
 * Checks the model's startup-item scan against the scanner run directly on the same fixture home.
 * SetUp writes one launch agent whose program exists and one daemon whose program was never
 * written. It routes every outside program a scan runs through the gate, which answers as
 * unscripted once passed. Closing the gate holds a scan mid-run, so a test can look at the running
 * state, the stop flag and a second request. TearDown reopens it so that no worker is left
 * waiting.
 */
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "LaunchAgent.h"
#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "support/ScriptedRunner.h"
#include "system/BackgroundItems.h"

namespace {

using Scope = BackgroundItem::Scope;

// Sets only scope, path and label, which is all the tests below compare when they place a list
// into the model before a scan.
BackgroundItem found(Scope scope, std::string path, std::string label) {
    BackgroundItem item;
    item.scope = scope;
    item.path = std::move(path);
    item.label = std::move(label);
    return item;
}

// Holds every program a scan runs while closed, so that the scan is still
// running while the test looks.
class Gate {
public:
    void close() {
        std::lock_guard lock(lock_);
        open_ = false;
    }
    // The flag changes under the lock and waiters are woken after it is released; a waiter that
    // wakes checks open_ again through the predicate in pass().
    void open() {
        {
            std::lock_guard lock(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Blocks the calling scan worker while the gate is closed and returns at once while it is
    // open.
    void pass() {
        std::unique_lock lock(lock_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    // Starts open, so tests that never close the gate run their scans straight through.
    bool open_ = true;
};

class StartupItems : public ::testing::Test {
protected:
    ModelFixture f;
    std::unique_ptr<AppModel> model;
    Gate gate;

    void SetUp() override {
        Lang::setForced("en");
        f.home.text("bin/helper", "#!/bin/sh\n");
        launchAgent(f.home, "Users/me/Library/LaunchAgents/com.example.helper.plist", "com.example.helper",
                    f.home.path("bin/helper"));
        launchAgent(f.home, "Library/LaunchDaemons/com.example.daemon.plist", "com.example.daemon",
                    f.home.path("bin/gone"));
        ModelWiring wiring = f.wiring();
        wiring.env = mac();
        // Each program the scan runs first waits at the gate and then fails with code 127. The
        // published list therefore rests only on files in the fixture home, as in scanned().
        wiring.env.runnerFor = answering(
            [this](const std::string&, const std::vector<std::string>&, double, const std::shared_ptr<StopFlag>&) {
                gate.pass();
                return ShellResult{"", "not scripted", 127, false};
            });
        model = std::make_unique<AppModel>(std::move(wiring));
    }
    void TearDown() override {
        // Opened before the gate is destroyed, so that a worker still waiting in pass() is let go.
        gate.open();
        Lang::setForced(std::nullopt);
    }

    Environment mac() const { return f.home.environment("Users/me"); }
    // What the scanner itself lists for the fixture Mac.
    BackgroundScan scanned() const { return BackgroundItems(mac()).scan(true); }
};

TEST_F(StartupItems, FirstScanPublishesTheScannersListUnchanged) {
    QCoro::waitFor(model->scanStartup());
    ASSERT_TRUE(model->background());
    EXPECT_EQ(*model->background(), scanned());
    EXPECT_FALSE(model->background()->otherPlaces);
    EXPECT_TRUE(model->background()->itemsIn(Scope::other).empty());
    // The user agent comes first, then the daemon; the daemon's program bin/gone was never
    // written, hence programMissing.
    ASSERT_EQ(model->background()->items.size(), 2u);
    EXPECT_EQ(model->background()->items[0].label, "com.example.helper");
    EXPECT_EQ(model->background()->items[1].label, "com.example.daemon");
    EXPECT_TRUE(model->background()->items[1].programMissing);
    EXPECT_FALSE(model->startupScanning());
    EXPECT_FALSE(model->scanStop());
    EXPECT_FALSE(model->stopNote());
}

// The stand-alone scan does not run the outside lister: what the last
// checkup found through it stays at the end, with the lister's state.
TEST_F(StartupItems, KeepsWhatTheOutsideListerFound) {
    BackgroundScan earlier;
    earlier.items = {found(Scope::userAgent, "/old/agent.plist", "old"), found(Scope::other, "/kext/A", "A"),
                     found(Scope::profile, "/old/profile", "profile"), found(Scope::other, "/kext/B", "B")};
    earlier.unreadable = {"/old/unreadable"};
    earlier.managed = true;
    earlier.otherPlaces = KnockKnock::State::ran;
    model->setBackground(earlier);

    QCoro::waitFor(model->scanStartup());
    BackgroundScan expected = scanned();
    // Only the two Scope::other items carry over, after the fresh scan's items and in their
    // earlier order, together with otherPlaces. The old agent, the profile, the unreadable list
    // and the managed flag are replaced by the scan's own.
    expected.items.push_back(earlier.items[1]);
    expected.items.push_back(earlier.items[3]);
    expected.otherPlaces = KnockKnock::State::ran;
    EXPECT_EQ(model->background(), expected);
}

TEST_F(StartupItems, ASecondScanWhileOneRunsDoesNothing) {
    gate.close();
    auto first = model->scanStartup();
    // With the gate closed, the scan is held inside its first program, so scanning and its stop
    // flag can be seen.
    ASSERT_TRUE(model->startupScanning());
    const auto flag = model->scanStop();
    ASSERT_TRUE(flag);
    auto second = model->scanStartup();
    // The second call returns a task that is already finished and leaves the running scan's flag
    // in place.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(model->scanStop(), flag);
    gate.open();
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(model->startupScanning());
    EXPECT_EQ(model->background(), scanned());
}

TEST_F(StartupItems, AStoppedScanKeepsTheListAndSaysSo) {
    BackgroundScan earlier;
    earlier.items = {found(Scope::userAgent, "/old/agent.plist", "old")};
    model->setBackground(earlier);
    model->setStopNote(std::string("an earlier note"));

    gate.close();
    auto scan = model->scanStartup();
    // Starting a scan clears any earlier note at once, before the scan ends.
    EXPECT_FALSE(model->stopNote());
    const auto flag = model->scanStop();
    ASSERT_TRUE(flag);
    // stopAll stops the running scan's flag. The held worker only goes on once the gate opens.
    model->stopAll();
    gate.open();
    QCoro::waitFor(std::move(scan));

    EXPECT_TRUE(flag->stopped());
    EXPECT_EQ(model->background(), earlier);
    EXPECT_EQ(model->stopNote(), "The scan was stopped. Nothing was changed.");
    EXPECT_FALSE(model->startupScanning());
    EXPECT_FALSE(model->scanStop());

    // The note is built in the language forced when the stop is reported, so a second stopped scan
    // under Korean gives the Korean text.
    Lang::setForced("ko");
    gate.close();
    auto again = model->scanStartup();
    model->stopAll();
    gate.open();
    QCoro::waitFor(std::move(again));
    EXPECT_EQ(model->stopNote(), "검사를 멈췄습니다. 바뀐 것은 없습니다.");
}

// Each scan has a flag of its own, so a later scan is never stopped by the
// stop of an earlier one.
TEST_F(StartupItems, EachScanHasAFreshFlag) {
    gate.close();
    auto stopped = model->scanStartup();
    const auto first = model->scanStop();
    model->stopAll();
    gate.open();
    QCoro::waitFor(std::move(stopped));

    gate.close();
    auto next = model->scanStartup();
    const auto second = model->scanStop();
    ASSERT_TRUE(second);
    // A new flag object, not the stopped one reused, which is why second->stopped() is false.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->stopped());
    gate.open();
    QCoro::waitFor(std::move(next));
    EXPECT_FALSE(model->stopNote());
    EXPECT_EQ(model->background(), scanned());
}

}  // namespace
