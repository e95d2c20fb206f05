#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class StopFlag;

// While it lives, SIGTERM, SIGINT and SIGHUP raise a stop flag instead of
// ending the process at once: the headless run then stops its steps, ends the
// programs it started and removes what it made before the process goes by
// that signal (endByIt). A run still going `grace` after the signal (a step
// blocked where no flag reaches it) is not waited for: its programs are
// killed with everything they started, and the process ends by the signal
// all the same.
//
// The signals are taken by a watcher thread of its own, never by a thread at
// work: one waiting where only a fatal signal reaches (a read of a network
// volume that went away, or of a stalled FUSE folder) would hold a signal
// handed to it for as long as it waits. The thread that makes the SignalStop
// stops taking them, and so does every thread it starts while the SignalStop
// lives (the mask is inherited; the programs it starts begin with nothing
// blocked). A thread started before keeps its mask: a signal the system
// hands it is passed on to the watcher, and one that stays pending because
// that thread waits is read by the watcher from the process's own pending
// signals all the same. So the SignalStop is best made before the run starts
// any thread, which is where the process entry makes it.
//
// The end comes by the signal's own default action, which ends every thread,
// however it waits. One at a time, ended by the thread that made it; the
// earlier handling comes back as it goes, and a signal it took and left
// unanswered goes to that handling then.
class SignalStop {
public:
    static constexpr std::chrono::milliseconds kGrace{3000};

    // How the process answers the signals.
    struct Answer {
        // How long the process may take to end by itself after the first.
        std::chrono::milliseconds grace;
        // Whether the thread that makes the SignalStop, and the threads it
        // starts, leave the signals to the watcher; the windows keep their
        // masks, since the toolkit starts programs of its own that would
        // inherit them.
        bool blockHere;
        // Called on the watcher's thread once the first has raised the flag.
        std::function<void()> heard;
        // Whether a second ends the process at once, rather than changing
        // nothing.
        bool secondEnds;
    };
    // A headless run's: the grace, the signals off its threads, nothing else.
    static Answer headless();

    explicit SignalStop(Answer answer = headless());
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
    ~SignalStop();

    const std::shared_ptr<StopFlag>& stop() const { return stop_; }

    // The signal that came, or 0.
    int received() const;

    // Ends the process by the signal that came, as it would have ended
    // without this (so that whoever sent it sees that), with every program
    // still running killed first; returns when none came. Any thread may.
    void endByIt();

private:
    static void* watch(void* self);
    // The next signal's number; else 0 once `deadline` (when given) has
    // passed, or -1 once the SignalStop ends.
    int next(const std::chrono::steady_clock::time_point* deadline) const;

    std::shared_ptr<StopFlag> stop_;
    Answer answer_;
    std::atomic<int> caught_{0};
    int signals_ = -1;
    int ending_ = -1;
    sigset_t before_{};
    pthread_t watcher_{};
    bool watching_ = false;
};
