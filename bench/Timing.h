#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// What each benchmark program needs to time a loop and print its figures.
// A figure is set against a peer measured in the same run wherever there is
// one, and no figure fails a run: on a busy machine any fixed goal is a
// gamble. A program fails only when a result is wrong.
namespace bench {

using Clock = std::chrono::steady_clock;

// Runs a program (looked up in PATH) with its standard output into `output`,
// its input and errors on /dev/null, in `cwd` when given; true when it ended
// with status 0.
inline bool runInto(const std::vector<std::string>& args, const std::filesystem::path& output,
                    const std::filesystem::path& cwd = {}) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (out < 0 || null < 0 || (!cwd.empty() && ::chdir(cwd.c_str()) != 0)) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The mean time of one of `count` repetitions since `start`, in `Unit`s
// (std::micro, std::milli, ...).
template <class Unit>
double per(Clock::time_point start, int count) {
    return std::chrono::duration<double, Unit>(Clock::now() - start).count() / count;
}

// The best of three runs, in milliseconds: the figure least disturbed by
// whatever else the machine is doing.
template <class F>
double bestOf3(F&& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, per<std::milli>(start, 1));
    }
    return best;
}

// Whether this run measures with a cold cache: `bench/run --cold` (or
// `make bench COLD=1`) sets VIMA_BENCH_COLD=1.
inline bool coldWanted() {
    const char* cold = std::getenv("VIMA_BENCH_COLD");
    return cold && std::string(cold) == "1";
}

// Whether this run also builds the large trees: VIMA_BENCH_LARGE=1 or 0
// says so, else the cold mode does.
inline bool largeWanted() {
    const char* large = std::getenv("VIMA_BENCH_LARGE");
    return large ? std::string(large) == "1" : coldWanted();
}

// Empties the system's page, folder and inode caches, so that the next run
// reads everything from the disk as the first scan of the day does. Only
// root may; false otherwise.
inline bool dropCaches() {
    ::sync();
    std::ofstream out("/proc/sys/vm/drop_caches");
    out << "3\n";
    out.flush();
    return static_cast<bool>(out);
}

// Whether cold figures can be taken here; says why not once.
inline bool coldPossible() {
    static const bool possible = [] {
        if (::geteuid() == 0 && dropCaches()) return true;
        std::printf("cold cache: skipped, dropping the page cache needs root\n");
        return false;
    }();
    return possible;
}

// The best of three runs with the caches dropped before each, in
// milliseconds (the dropping is not timed).
template <class F>
double bestOf3Cold(F&& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        dropCaches();
        const auto start = Clock::now();
        run();
        best = std::min(best, per<std::milli>(start, 1));
    }
    return best;
}

// The best time of each of `runs` over `rounds` turns, in milliseconds. A
// turn runs each once, in order, so that a burst of load elsewhere on the
// machine slows all of them alike rather than one whole series. With `cold`,
// the caches are dropped before every run (the dropping is not timed).
inline std::vector<double> bestInTurns(const std::vector<std::function<void()>>& runs, int rounds,
                                       bool cold = false) {
    std::vector<double> best(runs.size(), 1e300);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (cold) dropCaches();
            const auto start = Clock::now();
            runs[i]();
            best[i] = std::min(best[i], per<std::milli>(start, 1));
        }
    }
    return best;
}

// Notes a figure for the closing table of bench/run (the file
// VIMA_BENCH_TARGETS names, one tab-separated line each).
inline void note(bool met, const std::string& what, const std::string& peer, double ratio, double target) {
    if (const char* file = std::getenv("VIMA_BENCH_TARGETS")) {
        std::ofstream out(file, std::ios::app);
        out << (met ? "met" : "MISSED") << '\t' << what << '\t' << peer << '\t' << ratio << '\t' << target << '\n';
    }
}

// A figure with no peer: printed beside the value it aims to stay under,
// and noted as its share of that aim.
inline void figure(const char* what, double value, const char* unit, double aim) {
    std::printf("%-44s %10.2f %s   (aim < %g)\n", what, value, unit, aim);
    char peer[64];
    std::snprintf(peer, sizeof peer, "aim %g %s", aim, unit);
    note(value < aim, what, peer, value / aim, 1.0);
}

// A time measured beside a peer's, with the share of the peer's time it must
// stay within: printed as ours, the peer's, the ratio and the target, and
// noted for the closing table. True when the target is met.
inline bool versus(const std::string& what, double ours, const std::string& peer, double peers, double target,
                   const char* unit = "ms") {
    const double ratio = ours / peers;
    const bool met = ratio <= target;
    std::printf("%-44s ours %9.1f %s   %-14s %9.1f %s   ratio %5.2f   target <= %.2f   %s\n", what.c_str(), ours,
                unit, peer.c_str(), peers, unit, ratio, target, met ? "met" : "MISSED");
    std::fflush(stdout);
    note(met, what, peer, ratio, target);
    return met;
}

// A time measured beside a peer's that does the same work, where the aim
// is to be no slower; a wrapper around the peer's own mechanism aims to add
// at most a share of it (`target` above 1).
inline void share(const char* what, double ours, double peers, const char* peer, const char* unit = "ms",
                  double target = 1.0) {
    versus(what, ours, peer, peers, target, unit);
}

// False, with the reason printed, when a result is wrong.
inline bool expect(bool right, const std::string& what) {
    if (!right) std::printf("WRONG: %s\n", what.c_str());
    return right;
}

}  // namespace bench
