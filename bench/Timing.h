#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

// What each benchmark program needs to time a loop and judge it against its
// goal: the programs print one line per figure and fail when one misses.
namespace bench {

using Clock = std::chrono::steady_clock;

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

inline bool report(const char* what, double value, double goal, const char* unit) {
    std::printf("%-44s %10.2f %s   (goal < %g)\n", what, value, unit, goal);
    return value < goal;
}

}  // namespace bench
