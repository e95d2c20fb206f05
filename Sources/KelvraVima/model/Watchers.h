#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/FolderWatch.h"
#include "model/Drives.h"

class QSocketNotifier;
class StopFlag;

// Something that runs until its owner lets go of it: a timer, an observer.
using Running = std::shared_ptr<void>;

// Calls `tick` on the main thread every `every`, the first time one interval
// after the start, until the result is let go.
using RepeatTimer = std::function<Running(std::chrono::seconds every, std::function<void()> tick)>;

// Watches folders as the engine's FolderWatch::make does; called off the
// main thread, since arming a watch over a tree walks it.
using FolderWatchMaker =
    std::function<std::shared_ptr<FolderWatch>(const std::vector<std::string>& paths, double latency,
                                               FolderWatch::Handler handler, FolderWatch::Reach reach)>;

// Calls `mounted` on the main thread with each file system mounted from the
// start on, until the result is let go.
using MountObserver = std::function<Running(std::function<void(const Mounted&)> mounted)>;

// Tells of the file systems that appear in `volumes`: the kernel marks its
// mount table at each mount or unmount, and each mark is one new look.
class MountWatch : public QObject {
    Q_OBJECT
public:
    // With an empty `table` nothing is listened to and only recheck() looks.
    MountWatch(std::function<Volumes()> volumes, std::function<void(const Mounted&)> mounted,
               const QString& table = QStringLiteral("/proc/self/mountinfo"));
    ~MountWatch() override;

    // Calls `mounted` with each mount point not seen at the last look, in
    // the table's order.
    void recheck();

private:
    std::function<Volumes()> volumes_;
    std::function<void(const Mounted&)> mounted_;
    std::set<std::string> seen_;
    int table_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

// A folder watch whose handler's long work (a threat scan) is stopped when
// the watch is let go, so that letting go never waits for it.
struct StoppingWatch {
    std::shared_ptr<StopFlag> stop;
    std::shared_ptr<FolderWatch> watch;
    // Raises the flag before the watch goes.
    ~StoppingWatch();
};

// One arming of a folder watch, made off the main thread. Letting it go (a
// newer arming, a setting switched off) ends its watch at once if it is made,
// or on the worker as soon as it is, so a watch switched off never goes on
// watching until the main thread comes back to the arming.
class ArmingWatch {
public:
    // On the worker: keeps the watch made, or drops it there when the
    // arming was let go meanwhile.
    void made(std::shared_ptr<FolderWatch> watch);
    // The watch made, taken out; null when none was made or the arming was
    // let go.
    std::shared_ptr<FolderWatch> take();
    void letGo();

private:
    std::mutex lock_;
    bool letGo_ = false;
    std::shared_ptr<FolderWatch> watch_;
};

// The latest arming of one folder watch: a new arming, or the owner's end,
// lets the one before go.
class WatchArmings {
public:
    WatchArmings() = default;
    WatchArmings(const WatchArmings&) = delete;
    WatchArmings& operator=(const WatchArmings&) = delete;
    ~WatchArmings() { letGo(); }
    std::shared_ptr<ArmingWatch> renew();
    void letGo();

private:
    std::shared_ptr<ArmingWatch> latest_;
};

namespace Watchers {
// A timer of the main thread's event loop.
RepeatTimer mainTimer();
// The engine's own folder watch.
FolderWatchMaker folderWatches();
// The kernel's mount table, read through `volumes` at each change.
MountObserver mountTable(std::function<Volumes()> volumes);
}  // namespace Watchers
