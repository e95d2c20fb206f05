// Sizing a folder tree is on the path of every scan: it is timed against du
// on the same tree with a warm cache (aiming to beat it), and must agree
// with it to the byte.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Timing.h"
#include "base/FileIO.h"
#include "base/Shell.h"
#include "foundation/Sizer.h"

namespace fs = std::filesystem;

namespace {

// prefix + n; spelled out because GCC 12 warns falsely on "text" + string.
std::string named(const char* prefix, int n) {
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

// About 120,000 entries: a cache-like tree of many small files, some
// nesting, hard links and symbolic links.
void build(const fs::path& root) {
    for (int app = 0; app < 60; ++app) {
        const fs::path appDir = root / named("com.vendor.app", app);
        for (int sub = 0; sub < 20; ++sub) {
            const fs::path dir = appDir / named("Cache.db-", sub) / "blobs";
            fs::create_directories(dir);
            for (int f = 0; f < 90; ++f) {
                const fs::path file = dir / named("f", f);
                int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
                if (f % 7 == 0) ::posix_fallocate(fd, 0, 4096 * (f % 5 + 1));
                ::close(fd);
            }
            fs::create_symlink("blobs/f1", dir.parent_path() / "latest");
            fs::create_hard_link(dir / "f0", dir.parent_path() / "again");
        }
    }
}

std::int64_t duBytes(const fs::path& root) {
    return std::stoll(Shell::exec("/usr/bin/du", {"-s", "-B1", "-P", "-l", root.string()}, 600, nullptr).stdoutText);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vima-sizer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path root = pattern;
    build(root);

    std::int64_t ours = 0, theirs = 0;
    theirs = duBytes(root);  // warms the cache
    const double duMs = bench::bestOf3([&] { theirs = duBytes(root); });
    const double ourMs = bench::bestOf3([&] { ours = Sizer::size(root).bytes; });

    bench::share("Sizer", ourMs, duMs, "du -s -B1 -P -l");
    const bool ok = bench::expect(ours == theirs, "sizes differ: Sizer " + std::to_string(ours) + ", du " +
                                                      std::to_string(theirs));
    FileIO::removeItem(root);
    return ok ? 0 : 1;
}
