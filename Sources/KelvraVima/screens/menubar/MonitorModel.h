#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "foundation/Environment.h"
#include "system/Reading.h"

class Monitor;

// What the monitor model takes its time from. Absent members take this
// machine's: the system time and a QTimer on the main thread. Tests set both
// and fire the timer themselves.
struct MonitorWiring {
    // Starts calling `fire` every `interval` on the main thread until the
    // returned object is destroyed.
    using Timer =
        std::function<std::unique_ptr<QObject>(std::chrono::milliseconds interval, std::function<void()> fire)>;

    std::function<QDateTime()> now;
    Timer timer;
};

// The live health readings behind the menu-bar popover. While running it
// reads the Mac every 3 seconds and merges in the slow fields (Bluetooth
// batteries, external drives, SMART, Wi-Fi security), which are refreshed in
// the background at most once a minute so that no reading waits for them.
// Lives on the main thread; the readings themselves are taken off it.
class MonitorModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{3000};
    static constexpr qint64 slowRefreshSeconds = 60;

    // This machine's figures and tools, about `home` (the application
    // model's home folder).
    explicit MonitorModel(const std::filesystem::path& home, QObject* parent = nullptr);
    MonitorModel(Environment env, MonitorWiring wiring, QObject* parent = nullptr);
    ~MonitorModel() override;

    // The latest merged reading; absent until the first one is taken.
    const std::optional<Reading>& r() const { return r_; }
    // Publishes a reading as the readings do; screenshots and tests feed
    // their own values through it.
    void setR(std::optional<Reading> reading);
    Q_SIGNAL void rChanged();

    // A slow refresh has ended, its result stored or, when a newer one was
    // stored first, dropped.
    Q_SIGNAL void slowRefreshEnded();

    bool running() const { return timer_ != nullptr || starting_; }

    // Takes a first reading, then one every 3 seconds; nothing while already
    // running. The popover calls it each time it is shown.
    QCoro::Task<> start();
    // Ends the readings; the last reading and the slow fields are kept. The
    // popover calls it when it is hidden.
    void stop();
    // One reading with the last slow fields merged in, published; starts a
    // slow refresh when the last one started more than a minute ago.
    QCoro::Task<> tick();
    // Lists the external drives again at once (no program runs), so that an
    // ejected drive leaves the list without waiting for the slow refresh.
    QCoro::Task<> refreshDrives();

private:
    QCoro::Task<> refreshExtras(Reading fresh);

    Environment env_;
    MonitorWiring wiring_;
    // The monitor keeps its previous processor sample and is not thread-safe:
    // its reads go one at a time through a pool of one thread.
    std::shared_ptr<Monitor> monitor_;
    QThreadPool reads_;
    std::optional<Reading> r_;
    std::unique_ptr<QObject> timer_;
    bool starting_ = false;
    bool reading_ = false;
    std::optional<Reading> extras_;
    // Absent: the distant past, so that the first tick refreshes.
    std::optional<QDateTime> extrasAt_;
    // Each slow result is numbered when its work starts; a result older than
    // the one stored is dropped, so a refresh that ends late never brings
    // back what a newer one has seen (an ejected drive, say). The drives are
    // also listed on their own, so they keep a number of their own.
    int extrasIssued_ = 0;
    int slowStored_ = 0;
    int drivesStored_ = 0;
    // Numbers the starts, so that a start overtaken by stop() and a new
    // start() leaves the running to the newer one.
    int starts_ = 0;
};
