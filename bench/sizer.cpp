// Sizing a folder tree is on the path of every scan: it is timed against du
// and gdu over a generated Mac home, with a warm cache and, in the cold mode,
// with the page cache dropped before each run (what the first scan of the
// day meets), and must agree with du to the byte. The large home is built
// only in the cold or large mode.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Timing.h"
#include "TreeBuilder.h"
#include "base/Shell.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Sizer.h"

namespace fs = std::filesystem;

namespace {

// A Mac-shaped home of about `scale` × 206,000 entries: caches, containers,
// application data, developer folders and the user's own documents.
long build(const fs::path& home, int scale) {
    bench::TreeBuilder b({70, 6000, 200000, 40, 100});
    const fs::path lib = home / "Library";
    for (int s = 0; s < scale; ++s) {
        const fs::path part = s == 0 ? fs::path() : fs::path(bench::named("part", s));
        for (int app = 0; app < 120; ++app) {
            b.tree(lib / "Caches" / part / bench::named("com.vendor.app", app), 200 + (app * 37 % 13) * 60);
        }
        for (int c = 0; c < 60; ++c) b.tree(lib / "Containers" / part / bench::named("com.vendor.box", c) / "Data", 400);
        for (int app = 0; app < 30; ++app) b.tree(lib / "Application Support" / part / bench::named("App ", app), 900);
        b.tree(home / "Developer" / part / "node_modules", 30000);
        b.tree(home / "Documents" / part, 15000);
        b.tree(home / "Desktop" / part, 2000);
        b.tree(home / "Downloads" / part, 6000);
        b.tree(home / "Movies" / part, 500);
        b.tree(home / "Pictures" / part / "Photos Library", 25000);
        b.tree(home / ".npm" / part, 20000);
    }
    return b.entries;
}

std::int64_t duBytes(const fs::path& root) {
    return std::stoll(Shell::exec("/usr/bin/du", {"-s", "-B1", "-P", "-l", root.string()}, 600, nullptr).stdoutText);
}

void gdu(const fs::path& root, const fs::path& noConfig) {
    Shell::exec("/usr/bin/gdu", {"-npc", "-s", "--no-prefix", "--config-file", noConfig.string(), root.string()}, 600,
                nullptr);
}

bool measure(const fs::path& top, int scale) {
    const fs::path home = top / bench::named("home", scale);
    const long entries = build(home, scale);
    const fs::path noConfig = top / "no-config.yaml";
    std::printf("%-44s %10ld entries\n", "generated home", entries);

    std::int64_t ours = 0, theirs = duBytes(home);  // warms the cache
    gdu(home, noConfig);
    const std::vector<std::function<void()>> runs = {
        [&] { theirs = duBytes(home); },
        [&] { gdu(home, noConfig); },
        [&] { ours = Sizer::size(home).bytes; },
    };
    const std::vector<double> warm = bench::bestInTurns(runs, 5);
    bench::share("Sizer, warm", warm[2], warm[0], "du -s -B1 -P -l");
    bench::share("Sizer, warm", warm[2], warm[1], "gdu");
    bool ok = bench::expect(ours == theirs, "sizes differ: Sizer " + std::to_string(ours) + ", du " +
                                                std::to_string(theirs));

    if (bench::coldWanted() && bench::coldPossible()) {
        const std::vector<double> cold = bench::bestInTurns(runs, 3, true);
        // From the disk the goal is gdu's time, which reads with many threads too.
        bench::share("Sizer, cold", cold[2], cold[1], "gdu");
        std::printf("%-44s ours %9.1f ms   %-14s %9.1f ms\n", "Sizer, cold", cold[2], "du -s -B1 -P -l", cold[0]);
        ok &= bench::expect(ours == theirs, "cold sizes differ: Sizer " + std::to_string(ours) + ", du " +
                                                std::to_string(theirs));
    }
    std::error_code error;
    fs::remove_all(home, error);
    return ok;
}

}  // namespace

int main() {
    const ScratchFolder scratch("vima-sizer");
    bool ok = measure(scratch.path(), 1);
    if (bench::largeWanted()) ok &= measure(scratch.path(), 5);
    return ok ? 0 : 1;
}
