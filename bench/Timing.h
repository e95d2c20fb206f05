#pragma once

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

inline bool report(const char* what, double value, double goal, const char* unit) {
    std::printf("%-44s %10.2f %s   (goal < %g)\n", what, value, unit, goal);
    return value < goal;
}

}  // namespace bench
