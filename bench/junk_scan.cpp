// The junk scan sizes every cache, log and rule folder of a home: on a warm
// cache it is timed, in turns, against du over exactly the items it lists
// (aiming at under a third of du's time) and gdu on the same folders (aiming
// to beat it), and must agree with du to the byte.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Timing.h"
#include "TreeBuilder.h"
#include "cleanup/CacheScanner.h"
#include "base/Shell.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t largeFilesFrom = 100'000'000;

// A Mac-shaped home of about 250,000 entries, with a system root and a
// per-user macOS cache folder beside it. Only "Library" and hidden folders
// sit at its top, so the large-file search walks nothing the sizing does not.
long build(const fs::path& top) {
    bench::TreeBuilder b({60, 3000, 49152, 64, 200});
    const fs::path home = top / "home", lib = home / "Library";
    for (int app = 0; app < 180; ++app) {
        b.tree(lib / "Caches" / bench::named("com.vendor.app", app), 100 + (app * 37 % 13) * 100);
    }
    for (const char* tool : {"Homebrew", "pip", "Yarn", "go-build"}) b.tree(lib / "Caches" / tool, 4000);
    for (int app = 0; app < 40; ++app) b.tree(lib / "Logs" / bench::named("App", app), 50);
    for (int n = 0; n < 100; ++n) b.file(lib / "Logs" / bench::named("tool.log.", n));

    for (int c = 0; c < 80; ++c) {
        const fs::path data = lib / "Containers" / bench::named("com.vendor.sandboxed", c) / "Data/Library";
        b.tree(data / "Caches", 150);
        b.text(data / "Preferences/settings.plist", "<plist><dict/></plist>");
    }
    const fs::path support = lib / "Application Support";
    for (int app = 0; app < 25; ++app) {
        const fs::path dir = support / bench::named("Electron App ", app);
        b.tree(dir / "Cache", 300);
        b.tree(dir / "Code Cache", 200);
        b.tree(dir / "GPUCache", 10);
        b.tree(dir / "Local Storage", 40);
    }
    b.tree(support / "Code/CachedData", 500);
    b.tree(support / "Code/User", 30);
    b.tree(support / "Google/Chrome/GrShaderCache", 50);
    b.tree(support / "Google/Chrome/Default", 500);
    b.tree(support / "Cursor/Cache", 300);
    b.tree(support / "Slack/logs", 20);
    b.tree(support / "Spotify/PersistentCache", 2000);
    for (int p = 0; p < 300; ++p) {
        b.text(lib / "Preferences" / bench::named("com.vendor.app", p).append(".plist"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>n</key><integer>" +
                   std::to_string(p) + "</integer></dict></plist>\n");
    }

    const fs::path dev = lib / "Developer";
    for (int p = 0; p < 20; ++p) b.tree(dev / "Xcode/DerivedData" / bench::named("Project-abcdef", p), 1500);
    b.tree(dev / "Xcode/DerivedData/ModuleCache.noindex", 2000);
    b.tree(dev / "Xcode/iOS DeviceSupport/iPhone15,2 17.4", 800);
    b.tree(dev / "CoreSimulator/Caches", 300);
    for (int d = 0; d < 4; ++d) {
        b.tree(dev / "CoreSimulator/Devices" / bench::named("0A1B2C3D-0000-0000-0000-00000000000", d), 1000);
    }

    b.tree(home / ".npm/_cacache", 15000);
    b.tree(home / ".gradle/caches", 8000);
    b.tree(home / ".cargo/registry/cache", 2000);
    b.tree(home / ".cargo/registry/src", 6000);
    b.tree(home / ".cache/huggingface/hub/models--org--small", 20);
    b.tree(home / ".cache/huggingface/hub/datasets--org--set", 20);
    b.tree(home / ".Trash", 500);

    const fs::path system = top / "root";
    for (int app = 0; app < 20; ++app) b.tree(system / "Library/Caches" / bench::named("com.vendor.daemon", app), 100);
    for (int app = 0; app < 30; ++app) {
        b.tree(top / "darwin" / (app < 10 ? bench::named("com.apple.part", app) : bench::named("com.vendor.part", app)), 100);
    }
    return b.entries;
}

struct Listed {
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    bool unreadable = false;
};

Listed scan(const Environment& env) {
    CacheScanner scanner(env);
    Listed listed;
    for (const auto& category : scanner.scan(largeFilesFrom)) {
        listed.unreadable = listed.unreadable || category.unreadable;
        for (const auto& item : category.items) {
            listed.paths.push_back(item.path);
            listed.bytes += item.bytes;
        }
    }
    return listed;
}

std::int64_t duTotal(const std::vector<std::string>& paths) {
    std::vector<std::string> args{"-s", "-c", "-B1", "-P", "-l"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ShellResult result = Shell::exec("/usr/bin/du", args, 600, nullptr);
    // The last line is "<bytes>\ttotal".
    const auto& out = result.stdoutText;
    const auto start = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
    return std::stoll(out.substr(start == std::string::npos ? 0 : start + 1));
}

// gdu takes one folder: it is given the home with every folder that holds no
// listed item left out, so it walks what the scan sizes plus the folders
// leading there.
std::vector<std::string> gduArgs(const fs::path& top, const std::vector<std::string>& paths) {
    std::set<std::string> items(paths.begin(), paths.end()), onTheWay;
    for (const auto& path : paths) {
        for (fs::path p = fs::path(path).parent_path(); p != top && p.has_relative_path(); p = p.parent_path()) {
            onTheWay.insert(p.string());
        }
    }
    std::string ignored;
    for (const auto& folder : onTheWay) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string path = entry.path().string();
            if (items.contains(path) || onTheWay.contains(path) || !entry.is_directory()) continue;
            if (!ignored.empty()) ignored += ',';
            ignored += path;
        }
    }
    return {"-npc", "-s", "--no-prefix", "--config-file", (top / "no-config.yaml").string(), "-i", ignored,
            top.string()};
}

Environment fixtureEnvironment(const fs::path& top) {
    Environment env = Environment::standard();
    env.home = top / "home";
    env.root = top / "root";
    env.darwinUserCache = top / "darwin";
    return env;
}

}  // namespace

// `--build TOP` makes the fixture in the empty folder TOP and keeps it;
// `--scan TOP` scans such a fixture, warm, and prints its total and time:
// the scan alone as a process, to be watched by strace or perf; `--items
// TOP` prints the paths of the items it lists, one a line.
int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--build") {
        std::printf("%ld entries\n", build(argv[2]));
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--scan") {
        const Environment env = fixtureEnvironment(argv[2]);
        Listed listed = scan(env);
        const double ms = bench::bestOf3([&] { listed = scan(env); });
        std::printf("%zu items, %lld bytes%s, best of 3 warm scans %.1f ms\n", listed.paths.size(),
                    static_cast<long long>(listed.bytes), listed.unreadable ? ", part unreadable" : "", ms);
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--items") {
        for (const auto& path : scan(fixtureEnvironment(argv[2])).paths) std::printf("%s\n", path.c_str());
        return 0;
    }
    const ScratchFolder scratch("vima-junk");
    const fs::path& top = scratch.path();
    const long entries = build(top);
    const Environment env = fixtureEnvironment(top);

    // The first scan also warms the cache and loads the rule file.
    const Listed first = scan(env);
    Listed listed = first;
    std::int64_t theirs = duTotal(first.paths);
    const auto gdu = gduArgs(top, first.paths);
    Shell::exec("/usr/bin/gdu", gdu, 600, nullptr);

    bool steady = true;
    const std::vector<double> best = bench::bestInTurns(
        {[&] { theirs = duTotal(first.paths); }, [&] { Shell::exec("/usr/bin/gdu", gdu, 600, nullptr); },
         [&] {
             listed = scan(env);
             steady = steady && listed.paths == first.paths && listed.bytes == first.bytes;
         }},
        5);

    std::printf("%-44s %10ld entries, %zu items\n", "fixture home", entries, listed.paths.size());
    bench::versus("junk scan, warm", best[2], "du -s -c -B1 -P -l over the items", best[0], 0.3);
    bench::share("junk scan, warm", best[2], best[1], "gdu -npc over the same folders");
    bool ok = bench::expect(steady, "the scans of one home listed different items or sizes");
    ok &= bench::expect(listed.bytes == theirs, "sizes differ: scan " + std::to_string(listed.bytes) + ", du " +
                                                        std::to_string(theirs));
    if (ok) std::printf("%-44s %10lld bytes\n", "total, the scan's and du's alike", static_cast<long long>(theirs));
    const std::set<std::string> distinct(listed.paths.begin(), listed.paths.end());
    ok &= bench::expect(!listed.unreadable && distinct.size() == listed.paths.size(),
                        "the fixture should list every item once and read every folder");
    return ok ? 0 : 1;
}
