/*
 * Tests MonitorModel, which publishes a reading when it starts and on each 3-second timer tick. It
 * gathers the slow fields (Bluetooth devices from ioreg, SMART status from diskutil) in a separate
 * refresh whose results show up in later readings. MonitorFixture runs the model on a FakeHome
 * with a scripted tool runner, a hand-fired timer and a clock that the tests move. It also records
 * the Bluetooth names of every reading that is published. andItsRefresh waits for both the call
 * and the slowRefreshEnded it causes, and the tests depend on that before they count ioreg calls
 * or look at slow fields.
 */
#include "screens/menubar/MonitorModel.h"

#include <atomic>
#include <future>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "fixtures/FakeHome.h"
#include "support/ScriptedRunner.h"

namespace {

// Builds the two indented property lines for one Bluetooth device, its product name and battery
// percent; for example ("Mouse", 80) gives a Product line of "Mouse" and a BatteryPercent line of
// 80.
const std::string ioregFor(const std::string& device, int percent) {
    return "      \"Product\" = \"" + device + "\"\n      \"BatteryPercent\" = " + std::to_string(percent) + "\n";
}

// A timer the test fires by hand; it counts the timers alive.
struct HandTimers {
    // The interval of each timer the model asked for, in order.
    std::vector<std::chrono::milliseconds> started;
    // The callback of the most recent timer, which a test calls to simulate a tick.
    std::function<void()> fire;
    int alive = 0;

    // The model gets a QObject that stands for the timer; destroying it lowers alive, so a stop
    // that drops the timer shows up as alive falling back to 0.
    MonitorWiring::Timer maker() {
        return [this](std::chrono::milliseconds interval, std::function<void()> callback) {
            started.push_back(interval);
            fire = std::move(callback);
            ++alive;
            auto handle = std::make_unique<QObject>();
            QObject::connect(handle.get(), &QObject::destroyed, [this] { --alive; });
            return handle;
        };
    }
};

// A fixture Mac whose uptime tells the readings apart, with the slow tools
// answered by `answer` (each ioreg call numbered from 1).
struct MonitorFixture {
    FakeHome fixture;
    HandTimers timers;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    // Atomic because the runner is called off the test thread: the gate test blocks the first call
    // inside the runner while the test thread keeps going.
    std::atomic<int> ioregCalls{0};
    // Answers each ioreg call by its number; by default every call reports one device named Mouse
    // at 80%.
    std::function<std::string(int call)> bluetooth = [](int) { return ioregFor("Mouse", 80); };
    // ioreg gets the Bluetooth text, diskutil reports a verified SMART status, and every other
    // tool gets empty output with exit status 0.
    Answer answer = [this](const std::string& path, const std::vector<std::string>&, double,
                           const std::shared_ptr<StopFlag>&) {
        // The pre-increment numbers the calls from 1, so the first call sees 1.
        if (path == "/usr/sbin/ioreg") return ShellResult{bluetooth(++ioregCalls), "", 0, false};
        if (path == "/usr/sbin/diskutil") return ShellResult{"   SMART Status:   Verified\n", "", 0, false};
        return ShellResult{"", "", 0, false};
    };
    std::unique_ptr<MonitorModel> monitor;
    // The Bluetooth devices of each published reading.
    std::vector<std::vector<std::string>> published;

    MonitorFixture() {
        fixture.folder("home/.Trash");
        // Uptime starts at 100 s; a test later writes 200 so that it can tell a tick's reading
        // from earlier ones.
        uptime(100);
        Environment env = fixture.environment("home");
        env.runnerFor = answering(answer);
        MonitorWiring wiring;
        // The model reads the time from the fixture's now field, so a test moves time by changing
        // that field.
        wiring.now = [this] { return now; };
        wiring.timer = timers.maker();
        monitor = std::make_unique<MonitorModel>(env, wiring);
        // Records every published reading, including ones without slow fields, as an empty list.
        QObject::connect(monitor.get(), &MonitorModel::rChanged, [this] {
            std::vector<std::string> names;
            for (const auto& device : monitor->r()->bluetooth) names.push_back(device.name);
            published.push_back(names);
        });
    }
    // Writes proc/uptime as two fields; the first becomes the reading's uptime, as the check
    // uptime == 200 shows.
    void uptime(int seconds) { fixture.text("proc/uptime", std::to_string(seconds) + ".00 10.00\n"); }
    // Starts or ticks, then waits for the slow refresh that this started.
    template <typename Start>
    void andItsRefresh(Start start) {
        // The awaitable for the end signal is made before start runs, so a refresh that ends while
        // start is still running is not missed.
        auto ended = qCoro(monitor.get(), &MonitorModel::slowRefreshEnded);
        QCoro::waitFor(start());
        QCoro::waitFor(std::move(ended));
    }
    std::vector<std::string> devices() const {
        std::vector<std::string> names;
        for (const auto& device : monitor->r()->bluetooth) names.push_back(device.name);
        return names;
    }
};

using Names = std::vector<std::string>;

}  // namespace

// Start publishes two readings without slow fields, makes one 3000 ms timer and launches exactly
// one slow refresh.
TEST(MonitorModel, StartPublishesAReadingThenTicksEveryThreeSecondsWithTheSlowFieldsOnceKnown) {
    MonitorFixture f;
    EXPECT_FALSE(f.monitor->r());
    f.andItsRefresh([&] { return f.monitor->start(); });
    // The start's own reading and the tick right after it: no slow fields yet.
    EXPECT_EQ(f.published, (std::vector<Names>{{}, {}}));
    EXPECT_EQ(f.timers.started, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
    EXPECT_EQ(f.timers.alive, 1);
    EXPECT_EQ(f.ioregCalls, 1);

    // A second start while running takes no reading and makes no timer.
    QCoro::waitFor(f.monitor->start());
    EXPECT_EQ(f.published.size(), 2U);
    EXPECT_EQ(f.timers.started.size(), 1U);

    // After the refresh has ended, the next tick carries Mouse, a verified SMART status and the
    // new uptime of 200. There is no new ioreg call, because the clock has not moved.
    f.uptime(200);
    auto ticked = qCoro(f.monitor.get(), &MonitorModel::rChanged);
    f.timers.fire();
    QCoro::waitFor(std::move(ticked));
    EXPECT_EQ(f.devices(), Names{"Mouse"});
    EXPECT_EQ(f.monitor->r()->smartOK, true);
    EXPECT_EQ(f.monitor->r()->uptime, 200);
    EXPECT_EQ(f.ioregCalls, 1);
}

TEST(MonitorModel, TheSlowFieldsAreRefreshedOnlyAfterMoreThanAMinuteAndNeverPileUp) {
    MonitorFixture f;
    f.bluetooth = [](int call) { return ioregFor("Mouse " + std::to_string(call), 50); };
    f.andItsRefresh([&] { return f.monitor->start(); });
    // At exactly 60 s no refresh runs: a refresh needs strictly more than a minute.
    f.now = f.now.addSecs(60);
    QCoro::waitFor(f.monitor->tick());
    EXPECT_EQ(f.ioregCalls, 1);
    EXPECT_EQ(f.devices(), Names{"Mouse 1"});

    // At 61 s the tick starts refresh number 2; a further tick is needed to publish what that
    // refresh found.
    f.now = f.now.addSecs(1);
    f.andItsRefresh([&] { return f.monitor->tick(); });
    EXPECT_EQ(f.ioregCalls, 2);
    QCoro::waitFor(f.monitor->tick());
    // The second refresh's devices replace the first's; they do not add up.
    EXPECT_EQ(f.devices(), Names{"Mouse 2"});
}

TEST(MonitorModel, AnOlderSlowRefreshEndingLastLeavesTheNewerResult) {
    MonitorFixture f;
    // gate holds the first ioreg call inside the runner; arrived tells the test that the call has
    // reached that point.
    std::promise<void> gate;
    std::promise<void> arrived;
    std::shared_future<void> opened = gate.get_future().share();
    f.bluetooth = [opened, &arrived](int call) {
        if (call == 1) {
            arrived.set_value();
            opened.wait();
        }
        return ioregFor(call == 1 ? "Old" : "New", 50);
    };
    // Start returns while the first refresh is still blocked, so start does not wait for the slow
    // refresh.
    QCoro::waitFor(f.monitor->start());
    // The first refresh is at the gate before the second one starts.
    arrived.get_future().wait();
    // Moving the clock 61 s lets the tick start a second refresh, which finishes with New while
    // the first is still held.
    f.now = f.now.addSecs(61);
    f.andItsRefresh([&] { return f.monitor->tick(); });
    QCoro::waitFor(f.monitor->tick());
    EXPECT_EQ(f.devices(), Names{"New"});

    auto ended = qCoro(f.monitor.get(), &MonitorModel::slowRefreshEnded);
    // Releasing the first refresh lets it end last with Old; the later tick must still show New.
    gate.set_value();
    QCoro::waitFor(std::move(ended));
    QCoro::waitFor(f.monitor->tick());
    EXPECT_EQ(f.devices(), Names{"New"});
}

TEST(MonitorModel, StoppingKeepsTheLastValuesAndARestartWithinAMinuteReusesTheSlowFields) {
    MonitorFixture f;
    f.andItsRefresh([&] { return f.monitor->start(); });
    // Stop drops the timer but keeps the last reading.
    f.monitor->stop();
    EXPECT_EQ(f.timers.alive, 0);
    EXPECT_FALSE(f.monitor->running());
    ASSERT_TRUE(f.monitor->r());
    const std::size_t shown = f.published.size();

    // A restart 30 s later publishes its own empty reading, then a tick using the stored slow
    // fields, without a new ioreg call.
    f.now = f.now.addSecs(30);
    QCoro::waitFor(f.monitor->start());
    // The restart's own reading has no slow fields; the tick after it has the
    // stored ones, and no new refresh ran.
    ASSERT_EQ(f.published.size(), shown + 2);
    EXPECT_EQ(f.published[shown], Names{});
    EXPECT_EQ(f.published[shown + 1], Names{"Mouse"});
    EXPECT_EQ(f.ioregCalls, 1);
    EXPECT_EQ(f.timers.alive, 1);

    f.monitor->stop();
    // Another 31 s makes 61 s since the first refresh, so this start runs a new one.
    f.now = f.now.addSecs(31);
    f.andItsRefresh([&] { return f.monitor->start(); });
    EXPECT_EQ(f.ioregCalls, 2);
}

TEST(MonitorModel, AStartOvertakenByAStopRunsNothing) {
    MonitorFixture f;
    // Stop is called before the start task has been awaited; once the task finishes, it must have
    // published nothing and made no timer.
    QCoro::Task<> starting = f.monitor->start();
    f.monitor->stop();
    QCoro::waitFor(std::move(starting));
    EXPECT_FALSE(f.monitor->r());
    EXPECT_FALSE(f.monitor->running());
    EXPECT_TRUE(f.timers.started.empty());
}
