// The cost of one external program run: launching, waiting for the exit and
// collecting the output must add little to the program's own time.
#include <chrono>
#include <cstdio>
#include <string>

#include "foundation/Shell.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point start, int count) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

bool report(const char* what, double perRun, double goal) {
    std::printf("%-44s %10.2f ms   (goal < %.0f)\n", what, perRun, goal);
    return perRun < goal;
}

}  // namespace

int main() {
    bool ok = true;
    constexpr int runs = 200;

    auto start = Clock::now();
    int failures = 0;
    for (int i = 0; i < runs; ++i) failures += Shell::exec("/bin/true", {}, 10, nullptr).status != 0;
    ok &= report("run of /bin/true", milliseconds(start, runs), 10);

    start = Clock::now();
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i)
        bytes += Shell::exec("/usr/bin/head", {"-c", "20000000", "/dev/zero"}, 30, nullptr).stdoutText.size();
    ok &= report("run collecting 20 MB of output", milliseconds(start, 20), 250);

    start = Clock::now();
    const ZshRunner runner(10);
    for (int i = 0; i < 50; ++i) failures += runner.run("echo word").stdoutText != "word\n";
    ok &= report("zsh command line", milliseconds(start, 50), 30);

    if (failures || bytes != 20u * 20'000'000u) {
        std::printf("unexpected results: %d failures, %zu bytes\n", failures, bytes);
        ok = false;
    }
    return ok ? 0 : 1;
}
