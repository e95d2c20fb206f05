/*
 * Runs the menu-bar readings from the main thread while the reading work runs elsewhere. start
 * takes a doubled first reading through the one-thread reads_ pool, publishes it and starts the
 * timer that calls tick; tick takes one fast reading, merges the last stored slow fields into it
 * and publishes it through setR. Slow fields come from refreshExtras on the shared engine pool and
 * drives alone from refreshDrives; both number their work from extrasIssued_ so late results
 * cannot overwrite newer ones. Each coroutine holds a QPointer to the model and stops after an
 * await if the model is gone.
 */
#include "screens/menubar/MonitorModel.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "model/EngineFuture.h"
#include "system/Monitor.h"

namespace {

// The default timer; it is returned as its base QObject, so destroying that object stops the
// firing.
std::unique_ptr<QObject> mainThreadTimer(std::chrono::milliseconds interval, std::function<void()> fire) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(interval);
    QObject::connect(timer.get(), &QTimer::timeout, std::move(fire));
    timer->start();
    return timer;
}

// The standard environment with only its home folder replaced.
Environment about(const std::filesystem::path& home) {
    Environment env = Environment::standard();
    env.home = home;
    return env;
}

}  // namespace

MonitorModel::MonitorModel(const std::filesystem::path& home, QObject* parent)
    : MonitorModel(about(home), {}, parent) {}

MonitorModel::MonitorModel(Environment env, MonitorWiring wiring, QObject* parent)
    : QObject(parent), env_(std::move(env)), wiring_(std::move(wiring)), monitor_(std::make_shared<Monitor>(env_)) {
    // Missing wiring falls back to the system clock and a real timer, so the rest of the class
    // calls both without checks.
    if (!wiring_.now) wiring_.now = [] { return QDateTime::currentDateTime(); };
    if (!wiring_.timer) wiring_.timer = mainThreadTimer;
    // One thread, so that reads of the shared monitor never overlap.
    reads_.setMaxThreadCount(1);
}

// Blocks until any read queued in reads_ has finished.
MonitorModel::~MonitorModel() { reads_.waitForDone(); }

QCoro::Task<> MonitorModel::start() {
    if (running()) co_return;
    starting_ = true;
    const int start = ++starts_;
    QPointer<MonitorModel> self = this;
    // The first read only stores a processor sample, so that the second one
    // has a share to tell.
    QFuture<Reading> first = QtConcurrent::run(&reads_, [monitor = monitor_] {
        (void)monitor->read();
        return monitor->read();
    });
    Reading reading = co_await first;
    // Nothing is published if the model is gone, stop() ran during the read, or a later start()
    // took over: start, stop, start makes starts_ 2, so the first read, numbered 1, is dropped.
    if (!self || start != starts_ || !starting_) co_return;
    starting_ = false;
    setR(std::move(reading));
    // The timer exists only from here on; until now running() held through starting_, so a second
    // start() during the first read does nothing.
    timer_ = wiring_.timer(interval, [self] {
        if (self) (void)self->tick();
    });
    QCoro::Task<> ticking = tick();
    co_await ticking;
}

void MonitorModel::stop() {
    timer_.reset();
    starting_ = false;
}

QCoro::Task<> MonitorModel::tick() {
    // A read still under way answers for this tick too.
    if (reading_) co_return;
    reading_ = true;
    QPointer<MonitorModel> self = this;
    QFuture<Reading> work = QtConcurrent::run(&reads_, [monitor = monitor_] { return monitor->read(); });
    const Reading fresh = co_await work;
    if (!self) co_return;
    reading_ = false;
    Reading merged = fresh;
    if (extras_) {
        merged.bluetooth = extras_->bluetooth;
        merged.drives = extras_->drives;
        merged.smartOK = extras_->smartOK;
        merged.wifiSecurity = extras_->wifiSecurity;
    }
    setR(std::move(merged));
    const QDateTime now = wiring_.now();
    // With a 3 s interval and a 60000 ms limit, the first tick refreshes and later ones only after
    // more than 60 s, so about every 21st tick.
    if (!extrasAt_ || extrasAt_->msecsTo(now) > slowRefreshSeconds * 1000) {
        extrasAt_ = now;
        // The fresh reading, not the merged one: the slow additions add to
        // its lists, which must start empty.
        (void)refreshExtras(fresh);
    }
}

QCoro::Task<> MonitorModel::refreshExtras(Reading fresh) {
    // Numbered when it starts, so a refresh started later wins even if it ends first.
    const int number = ++extrasIssued_;
    QPointer<MonitorModel> self = this;
    QFuture<Reading> work = QtConcurrent::run(&engineWorkers(), [reading = std::move(fresh), env = env_]() mutable {
        Monitor::extras(reading, env);
        return reading;
    });
    const Reading filled = co_await work;
    if (!self) co_return;
    if (!extras_) extras_ = Reading{};
    // Slow fields and drives are checked against separate numbers: a refreshDrives issued after
    // this refresh keeps its drives while this result's other fields are still stored.
    if (number > slowStored_) {
        slowStored_ = number;
        extras_->bluetooth = filled.bluetooth;
        extras_->smartOK = filled.smartOK;
        extras_->wifiSecurity = filled.wifiSecurity;
    }
    if (number > drivesStored_) {
        drivesStored_ = number;
        extras_->drives = filled.drives;
    }
    // Emitted even when both parts were dropped.
    emit slowRefreshEnded();
}

QCoro::Task<> MonitorModel::refreshDrives() {
    const int number = ++extrasIssued_;
    QPointer<MonitorModel> self = this;
    QFuture<std::vector<Reading::Drive>> work =
        QtConcurrent::run(&engineWorkers(), [env = env_] { return Monitor::drives(env); });
    std::vector<Reading::Drive> drives = co_await work;
    // A result older than the stored drives is dropped without any signal.
    if (!self || number < drivesStored_) co_return;
    drivesStored_ = number;
    if (!extras_) extras_ = Reading{};
    extras_->drives = drives;
    // Drives also go straight into the current reading, so an ejected drive leaves it at once
    // instead of on the next tick; before any reading they wait in extras_.
    if (r_) {
        Reading updated = *r_;
        updated.drives = std::move(drives);
        setR(std::move(updated));
    }
}

// Emits rChanged on every call, even for an unchanged or absent reading.
void MonitorModel::setR(std::optional<Reading> reading) {
    r_ = std::move(reading);
    emit rChanged();
}
