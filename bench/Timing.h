#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

// What each benchmark program needs to time a loop and print its figures.
// A figure is set against a peer measured in the same run wherever there is
// one, and no figure fails a run: on a busy machine any fixed goal is a
// gamble. A program fails only when a result is wrong.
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

// A figure with no peer: printed beside the value it aims to stay under.
inline void figure(const char* what, double value, const char* unit, double aim) {
    std::printf("%-44s %10.2f %s   (aim < %g)\n", what, value, unit, aim);
}

// A time measured beside a peer's: printed as a share of the peer's time,
// below 1 where ours is faster.
inline void share(const char* what, double ours, double peers, const char* peer, const char* unit = "ms") {
    std::printf("%-44s %10.2f x %s   (%.2f %s against %.2f %s)\n", what, ours / peers, peer, ours, unit, peers,
                unit);
}

// False, with the reason printed, when a result is wrong.
inline bool expect(bool right, const std::string& what) {
    if (!right) std::printf("WRONG: %s\n", what.c_str());
    return right;
}

}  // namespace bench
