#include "cli/SignalStop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "base/ProcessLaunch.h"
#include "base/Shell.h"
#include "base/StopFlag.h"

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// A handler may only do what is safe inside a signal: it notes the signal and
// wakes the watcher through a pipe, and the watcher raises the flag.
volatile std::sig_atomic_t caught = 0;
std::atomic<int> wakeFd{-1};
std::array<struct sigaction, kSignals.size()> earlier{};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    if (caught == 0) caught = signal;
    const int fd = wakeFd.load();
    const char byte = 1;
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

SignalStop::SignalStop(std::chrono::milliseconds grace) : stop_(std::make_shared<StopFlag>()), grace_(grace) {
    int fds[2];
    if (!ProcessLaunch::makePipe(fds)) return;
    // A handler never waits on a full pipe: the flag is up already.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    caught = 0;
    wakeFd = fds[1];
    readFd_ = fds[0];
    // A plain thread with a small stack: it takes no memory of the heap
    // until a signal comes, so a short run pays for no arena of its own.
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, 256 * 1024);
    watching_ = ::pthread_create(&watcher_, &attributes, &SignalStop::watch, this) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!watching_) {
        ::close(wakeFd.exchange(-1));
        ::close(readFd_);
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &earlier[i]);
}

void* SignalStop::watch(void* self) {
    auto* signals = static_cast<SignalStop*>(self);
    if (!signals->awaitSignal()) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + signals->grace_;
    signals->stop_->stop();
    if (!signals->outlasts(deadline)) return nullptr;
    signals->endByIt();
    return nullptr;
}

bool SignalStop::awaitSignal() const {
    char byte;
    for (;;) {
        const ssize_t got = ::read(readFd_, &byte, 1);
        if (got > 0) return true;
        if (got == 0 || errno != EINTR) return false;
    }
}

bool SignalStop::outlasts(std::chrono::steady_clock::time_point deadline) const {
    using Clock = std::chrono::steady_clock;
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        pollfd wake{readFd_, POLLIN, 0};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const int ready = ::poll(&wake, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return false;
        // Another signal's byte changes nothing; the end of the pipe means
        // the run is over.
        char byte;
        if (ready > 0 && ::read(readFd_, &byte, 1) == 0) return false;
    }
    return true;
}

SignalStop::~SignalStop() {
    if (!watching_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &earlier[i], nullptr);
    // The end of the pipe ends the watcher.
    ::close(wakeFd.exchange(-1));
    ::pthread_join(watcher_, nullptr);
    ::close(readFd_);
}

int SignalStop::received() const { return caught; }

void SignalStop::endByIt() {
    const int signal = caught;
    if (signal == 0) return;
    // A program leads a group of its own and dies with this process, but
    // what it started would not.
    Shell::killAll();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}
