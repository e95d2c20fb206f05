#pragma once

#include <pthread.h>

#include <chrono>
#include <memory>

class StopFlag;

// While it lives, SIGTERM, SIGINT and SIGHUP raise a stop flag instead of
// ending the process at once: the headless run then stops its steps, ends the
// programs it started and removes what it made before the process goes by
// that signal (endByIt). A run still going `grace` after the signal (a step
// blocked where no flag reaches it) is not waited for: its programs are
// killed with everything they started, and the process ends by the signal
// all the same. One at a time; it puts the earlier handling back when it
// goes.
class SignalStop {
public:
    static constexpr std::chrono::milliseconds kGrace{3000};

    explicit SignalStop(std::chrono::milliseconds grace = kGrace);
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
    ~SignalStop();

    const std::shared_ptr<StopFlag>& stop() const { return stop_; }

    // The signal that came, or 0.
    int received() const;

    // Ends the process by the signal that came, as it would have ended
    // without this (so that whoever sent it sees that), with every program
    // still running killed first; returns when none came.
    void endByIt();

private:
    static void* watch(void* self);
    // Until the signal's byte: false when the pipe closed first.
    bool awaitSignal() const;
    // Until `deadline`: false when the pipe closed first.
    bool outlasts(std::chrono::steady_clock::time_point deadline) const;

    std::shared_ptr<StopFlag> stop_;
    std::chrono::milliseconds grace_;
    int readFd_ = -1;
    pthread_t watcher_{};
    bool watching_ = false;
};
