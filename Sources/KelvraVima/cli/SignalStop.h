#pragma once

#include <pthread.h>

#include <memory>

class StopFlag;

// While it lives, SIGTERM, SIGINT and SIGHUP raise a stop flag instead of
// ending the process at once: the headless run then stops its steps, ends the
// programs it started and removes what it made before the process goes. One
// at a time; it puts the earlier handling back when it goes.
class SignalStop {
public:
    SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
    ~SignalStop();

    const std::shared_ptr<StopFlag>& stop() const { return stop_; }

    // The signal that came, or 0.
    int received() const;

    // Ends the process by the signal that came, as it would have ended
    // without this (so that whoever sent it sees that); returns when none came.
    void endByIt();

private:
    static void* watch(void* self);

    std::shared_ptr<StopFlag> stop_;
    int readFd_ = -1;
    pthread_t watcher_{};
    bool watching_ = false;
};
