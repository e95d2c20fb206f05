// The cost of one external program run: launching, waiting for the exit and
// collecting the output must add little to the program's own time.
#include <cstdio>
#include <string>

#include "Timing.h"
#include "base/Shell.h"

using bench::Clock;

int main() {
    bool ok = true;
    constexpr int runs = 200;

    auto start = Clock::now();
    int failures = 0;
    for (int i = 0; i < runs; ++i) failures += Shell::exec("/bin/true", {}, 10, nullptr).status != 0;
    ok &= bench::report("run of /bin/true", bench::per<std::milli>(start, runs), 10, "ms");

    start = Clock::now();
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i)
        bytes += Shell::exec("/usr/bin/head", {"-c", "20000000", "/dev/zero"}, 30, nullptr).stdoutText.size();
    ok &= bench::report("run collecting 20 MB of output", bench::per<std::milli>(start, 20), 250, "ms");

    start = Clock::now();
    const ZshRunner runner(10);
    for (int i = 0; i < 50; ++i) failures += runner.run("echo word").stdoutText != "word\n";
    ok &= bench::report("zsh command line", bench::per<std::milli>(start, 50), 30, "ms");

    if (failures || bytes != 20u * 20'000'000u) {
        std::printf("unexpected results: %d failures, %zu bytes\n", failures, bytes);
        ok = false;
    }
    return ok ? 0 : 1;
}
