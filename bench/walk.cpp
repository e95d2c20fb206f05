// The walk of the clutter folders alone, as whole processes: our listing of
// the files of at least 1,000,000 bytes under the user's folders of a
// generated Mac home against find with the same filter (hidden entries left
// out, no link followed, one file system), warm best of five in turns and,
// in the cold mode, best of three with the page cache dropped. Both must
// list the same files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Timing.h"
#include "TreeBuilder.h"
#include "cleanup/ClutterScanner.h"
#include "fixtures/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t minBytes = 1000000;

// The user's folders of the generated home of about `scale` × 206,000
// entries (the rest of that home is never walked here), shaped as in the
// sizing benchmark, with some large files that take no disk space.
long build(const fs::path& home, int scale) {
    bench::TreeBuilder b({70, 6000, 200000, 40, 100});
    for (int s = 0; s < scale; ++s) {
        const fs::path part = s == 0 ? fs::path() : fs::path(bench::named("part", s));
        b.tree(home / "Documents" / part, 15000);
        b.tree(home / "Desktop" / part, 2000);
        b.tree(home / "Downloads" / part, 6000);
        b.tree(home / "Movies" / part, 500);
        b.tree(home / "Pictures" / part / "Photos Library", 25000);
        for (int f = 0; f < 200; ++f) {
            const fs::path file = home / "Movies" / part / bench::named("d", f % 2) / bench::named("large", f);
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0 && ::ftruncate(fd, minBytes - 100 + f) == 0) ++b.entries;
            if (fd >= 0) ::close(fd);
        }
    }
    return b.entries;
}


std::set<std::string> lines(const fs::path& file) {
    std::ifstream in(file);
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

// Our walk as a program of its own, so that it pays for its start as find does.
int walk(const fs::path& home) {
    std::string out;
    for (const auto& file : ClutterScanner(home).files(minBytes)) {
        out += file.url.string();
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

bool measure(const fs::path& top, int scale) {
    const fs::path home = top / bench::named("home", scale);
    const long entries = build(home, scale);
    std::printf("%-44s %10ld entries\n", "generated user folders", entries);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path ours = top / "ours.txt", theirs = top / "find.txt";
    std::vector<std::string> find = {"find"};
    for (const char* folder : {"Documents", "Desktop", "Downloads", "Pictures", "Movies", "Music"})
        if (fs::exists(home / folder)) find.push_back((home / folder).string());
    find.insert(find.end(), {"-xdev", "-name", ".*", "-prune", "-o", "-type", "f", "-size",
                             "+" + std::to_string(minBytes - 1) + "c", "-print"});
    const std::vector<std::function<void()>> runs = {
        [&] { bench::runInto(find, theirs); },
        [&] { bench::runInto({self, "--walk", home.string()}, ours); },
    };
    bool ok = bench::expect(bench::runInto({self, "--walk", home.string()}, ours) && bench::runInto(find, theirs),
                            "a walk failed");
    ok &= bench::expect(lines(ours) == lines(theirs), "the walk and find list different files");
    const std::string tree = scale == 1 ? "200k home" : "1M home";
    const double target = scale == 1 ? 1.0 : 0.5;
    const std::vector<double> warm = bench::bestInTurns(runs, 5);
    bench::versus("Walk for files >= 1 MB, warm, " + tree, warm[1], "find -size", warm[0], target);
    if (bench::coldWanted() && bench::coldPossible()) {
        const std::vector<double> cold = bench::bestInTurns(runs, 3, true);
        bench::versus("Walk for files >= 1 MB, cold, " + tree, cold[1], "find -size", cold[0], target);
    }
    std::error_code error;
    fs::remove_all(home, error);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--walk") return walk(argv[2]);
    const ScratchFolder scratch("vima-walk");
    bool ok = measure(scratch.path(), 1);
    ok &= measure(scratch.path(), 5);
    return ok ? 0 : 1;
}
