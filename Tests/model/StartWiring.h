#pragma once

// Stand-ins for the timers, folder watches and mount observer the model arms,
// so that a test ticks, delivers and mounts when it says instead of waiting,
// and can count what is running.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/ScratchFolder.h"
#include "model/Notifier.h"
#include "model/Watchers.h"

// Runs the main thread's events until `done` holds: for work the model hands
// to another thread and back. The minute is only a bound for a test that
// fails, long enough for a loaded machine.
inline bool settle(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ManualTimers {
public:
    struct Armed {
        std::chrono::seconds every;
        std::function<void()> tick;
        std::weak_ptr<void> running;
    };
    std::vector<Armed> armed;

    RepeatTimer maker() {
        return [this](std::chrono::seconds every, std::function<void()> tick) -> Running {
            auto running = std::make_shared<int>(0);
            armed.push_back({every, std::move(tick), running});
            return running;
        };
    }
    void tickAll() {
        for (const Armed& each : armed)
            if (!each.running.expired()) each.tick();
    }
};

// Remembers each watch asked for with its handler, which the test calls with
// the changes it wants delivered. The watch handed back is a real one over a
// quiet folder, so its lifetime is the model's to decide; like the engine's,
// none is made when no asked-for path exists.
class KeptWatches {
public:
    struct Made {
        std::vector<std::string> paths;
        double latency = 0;
        FolderWatch::Handler handler;
        std::weak_ptr<FolderWatch> watch;
        FolderWatch::Reach reach = FolderWatch::Reach::tree;
        bool running() const { return !watch.expired(); }
    };
    // Filled off the main thread, where the model arms its watches; read it
    // once the arming call has ended.
    std::vector<Made> made;

    FolderWatchMaker maker() {
        return [this](const std::vector<std::string>& paths, double latency, FolderWatch::Handler handler,
                      FolderWatch::Reach reach) -> std::shared_ptr<FolderWatch> {
            std::error_code error;
            bool any = false;
            for (const std::string& path : paths) any = any || std::filesystem::exists(path, error);
            if (!any) return nullptr;
            auto watch = FolderWatch::make({quiet_.path().string()}, latency, [](const std::vector<std::string>&) {});
            std::lock_guard lock(lock_);
            made.push_back({paths, latency, std::move(handler), watch, reach});
            return watch;
        };
    }
    // Whether the newest watch of this reach still runs, and how many were
    // made; safe while the model arms others.
    bool newestRuns(FolderWatch::Reach reach) const {
        std::lock_guard lock(lock_);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->reach == reach) return it->running();
        return false;
    }
    std::size_t count(FolderWatch::Reach reach) const {
        std::lock_guard lock(lock_);
        return static_cast<std::size_t>(
            std::count_if(made.begin(), made.end(), [&](const Made& each) { return each.reach == reach; }));
    }
    // The watches made with this latency, oldest first.
    std::vector<Made> with(double latency) const {
        std::vector<Made> found;
        for (const Made& each : made)
            if (each.latency == latency) found.push_back(each);
        return found;
    }

private:
    ScratchFolder quiet_{"quiet"};
    mutable std::mutex lock_;
};

class ManualMounts {
public:
    struct Observer {
        std::function<void(const Mounted&)> mounted;
        std::weak_ptr<void> running;
    };
    std::vector<Observer> observers;

    MountObserver maker() {
        return [this](std::function<void(const Mounted&)> mounted) -> Running {
            auto running = std::make_shared<int>(0);
            observers.push_back({std::move(mounted), running});
            return running;
        };
    }
    void mount(const Mounted& volume) {
        for (const Observer& each : observers)
            if (!each.running.expired()) each.mounted(volume);
    }
};

// Keeps what was posted.
class RecordingCenter final : public NotificationCenter {
public:
    std::vector<Notice> posted;
    int permissionRequests = 0;
    void requestPermission() override { ++permissionRequests; }
    void post(const Notice& notice) override { posted.push_back(notice); }

    std::vector<Notice> withId(const std::string& id) const {
        std::vector<Notice> found;
        for (const Notice& each : posted)
            if (each.id == id) found.push_back(each);
        return found;
    }
};
