#include "cli/SignalStop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "base/Shell.h"
#include "base/StopFlag.h"

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr int kTimedOut = 0;
constexpr int kEnded = -1;

// The watcher's thread, for the handler; 0 while none watches.
std::atomic<pid_t> watcherThread{0};
std::array<struct sigaction, kSignals.size()> earlier{};

sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

// Runs only on a thread that still takes the signals (one started before the
// SignalStop, or any thread of the windows): the watcher, which blocks them,
// reads the signal sent on to it as its own.
extern "C" void passOn(int signal) {
    const int saved = errno;
    if (const pid_t watcher = watcherThread.load(); watcher != 0) ::syscall(SYS_tgkill, ::getpid(), watcher, signal);
    errno = saved;
}

}  // namespace

SignalStop::Answer SignalStop::headless() { return {kGrace, true, {}, false}; }

SignalStop::SignalStop(Answer answer) : stop_(std::make_shared<StopFlag>()), answer_(std::move(answer)) {
    const sigset_t set = watched();
    // Reads the signals pending for the process as well as the watcher's
    // own: a signal the system handed to a thread that cannot take it now is
    // read all the same.
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    ending_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ >= 0 && ending_ >= 0) {
        // The watcher starts with them blocked, as every thread this one
        // starts from now on does when it keeps them blocked too.
        ::pthread_sigmask(SIG_BLOCK, &set, &before_);
        // A plain thread with a small stack: it takes no memory of the heap
        // until a signal comes, so a short run pays for no arena of its own.
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 256 * 1024);
        watching_ = ::pthread_create(&watcher_, &attributes, &SignalStop::watch, this) == 0;
        ::pthread_attr_destroy(&attributes);
        if (!watching_ || !answer_.blockHere) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    if (!watching_) {
        for (int fd : {signals_, ending_})
            if (fd >= 0) ::close(fd);
        return;
    }
    // Passed on only once there is a watcher to pass them to.
    watcherThread.wait(0);
    struct sigaction action {};
    action.sa_handler = passOn;
    action.sa_mask = set;
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &earlier[i]);
}

void* SignalStop::watch(void* self) {
    auto* signals = static_cast<SignalStop*>(self);
    watcherThread = static_cast<pid_t>(::syscall(SYS_gettid));
    watcherThread.notify_all();
    const int first = signals->next(nullptr);
    if (first == kEnded) return nullptr;
    signals->caught_ = first;
    const auto deadline = std::chrono::steady_clock::now() + signals->answer_.grace;
    signals->stop_->stop();
    if (signals->answer_.heard) signals->answer_.heard();
    for (;;) {
        const int more = signals->next(&deadline);
        // The run is over and the process goes on: the one who ends the
        // SignalStop answers the signal.
        if (more == kEnded) return nullptr;
        if (more == kTimedOut || signals->answer_.secondEnds) break;
    }
    signals->endByIt();
    return nullptr;
}

int SignalStop::next(const std::chrono::steady_clock::time_point* deadline) const {
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return kTimedOut;
            wait = static_cast<int>(left.count());
        }
        pollfd ready[] = {{signals_, POLLIN, 0}, {ending_, POLLIN, 0}};
        if (::poll(ready, 2, wait) < 0 && errno != EINTR) return kEnded;
        // A signal that came as the SignalStop ends is still taken, for the
        // end to answer.
        signalfd_siginfo info{};
        if ((ready[0].revents & POLLIN) && ::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            return static_cast<int>(info.ssi_signo);
        if (ready[1].revents & POLLIN) return kEnded;
    }
}

SignalStop::~SignalStop() {
    if (!watching_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &earlier[i], nullptr);
    const std::uint64_t one = 1;
    (void)!::write(ending_, &one, sizeof one);
    ::pthread_join(watcher_, nullptr);
    watcherThread = 0;
    ::close(signals_);
    ::close(ending_);
    if (answer_.blockHere) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    // Taken and never answered: it goes to the earlier handling, as it would
    // have without this.
    if (const int signal = caught_.load()) ::raise(signal);
}

int SignalStop::received() const { return caught_.load(); }

void SignalStop::endByIt() {
    const int signal = caught_.load();
    if (signal == 0) return;
    // A program leads a group of its own and dies with this process, but
    // what it started would not.
    Shell::killAll();
    // With its default action the signal is fatal the moment it is sent: the
    // system ends every thread, a thread that waits where no handled signal
    // reaches included.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}
