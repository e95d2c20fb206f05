/*
 * Checks Sizer against du and against allocatedSize. Sizer::size reports the allocated bytes of a
 * path and its tree, plus an unreadable mark and a crossesMount mark. Sizer::sizes measures many
 * paths at once and calls a per-index callback that may decline a path. FakeHome builds each tree,
 * including hard links, symlinks, sparse files, folders locked by permissions and, where the test
 * can run as root, bind mounts.
 */
#include "foundation/Sizer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Shell.h"
#include "support/PrivateMounts.h"
#include "fixtures/FakeHome.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// A file of `length` bytes with data only at its start and its end.
void sparseFile(const fs::path& path, off_t length) {
    // Truncates, then writes 4 bytes at each end; the middle is never written, so on file systems
    // with holes the length far exceeds the allocated blocks.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, length - 4), 4);
    ::close(fd);
}

std::int64_t duBytes(const fs::path& path) {
    // -s gives one total, -B1 gives it in bytes, -P stops du from following symlinks, and -l
    // counts a hard-linked file at every link, so equality means Sizer counts links the same way.
    // stoll reads the leading number and stops at the tab before the path.
    ShellResult r = Shell::exec("/usr/bin/du", {"-s", "-B1", "-P", "-l", path.string()}, 60, nullptr);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    return std::stoll(r.stdoutText);
}

TEST(Sizer, MatchesDuOnATreeWithHardLinksSymlinksAndSparseFiles) {
    FakeHome home;
    // The 8 MiB file lies outside the tree and is reachable only through symlinks; the bound
    // checked after the walk fails if a link is followed.
    home.file("outside/big.bin", 8 << 20);
    for (int i = 0; i < 30; ++i) {
        const std::string dir = "tree/level" + std::to_string(i % 5) + "/sub" + std::to_string(i);
        home.file(dir + "/small.txt", i * 37);
        home.file(dir + "/medium.bin", 4096 * (i + 1));
        home.folder(dir + "/empty");
    }
    home.text("tree/level0/text.txt", "some text that is short");
    // Two extra hard links to medium.bin; du -l counts it three times, and Sizer must agree.
    fs::create_hard_link(home / "tree/level0/sub0/medium.bin", home / "tree/level1/again.bin");
    fs::create_hard_link(home / "tree/level0/sub0/medium.bin", home / "tree/level2/sub2/third.bin");
    sparseFile(home / "tree/sparse.img", 64 << 20);
    home.link("tree/to-big-folder", home / "outside");
    home.link("tree/level3/to-file", home / "outside/big.bin");
    home.link("tree/level3/dangling", home / "nowhere/at/all");
    // A relative link back to a sibling level would count level0 twice, or loop, if it were
    // followed.
    home.link("tree/level4/relative", "../level0");
    // Enough entries that the walk shares its work with helper threads.
    for (int d = 0; d < 40; ++d) {
        const fs::path dir = home.folder("tree/many/d" + std::to_string(d) + "/e");
        for (int f = 0; f < 120; ++f) {
            const fs::path file = dir / std::to_string(f);
            if (f == 7) {
                fs::create_symlink(home / "outside", file);
                continue;
            }
            int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
            if (f % 9 == 0) ::posix_fallocate(fd, 0, 4096);
            ::close(fd);
        }
    }

    const SizeResult tree = Sizer::size(home / "tree");
    EXPECT_EQ(tree.bytes, duBytes(home / "tree"));
    EXPECT_FALSE(tree.unreadable);
    // sparse.img alone is 64 MiB long, so staying under 8 MiB needs both the hole and the linked
    // big folder left out.
    EXPECT_LT(tree.bytes, 8 << 20);  // neither the sparse hole nor the linked folder counted

    // Each path is measured on its own: a sparse file, a link to a folder, a dangling link and a
    // plain file, each as its own entry only.
    for (const char* single : {"tree/sparse.img", "tree/to-big-folder", "tree/level3/dangling", "outside/big.bin"}) {
        const SizeResult one = Sizer::size(home / single);
        EXPECT_EQ(one.bytes, duBytes(home / single)) << single;
        EXPECT_EQ(one.bytes, allocatedSize(home / single)) << single;
        EXPECT_FALSE(one.unreadable) << single;
    }
}

TEST(Sizer, ManyPathsAtOnceAreEachMeasuredAsAloneUnlessDeclined) {
    FakeHome home;
    // Trees large enough that threads left without a path of their own are
    // handed parts of them.
    for (int tree = 0; tree < 3; ++tree) {
        for (int d = 0; d < 20; ++d) {
            const std::string dir = "tree" + std::to_string(tree) + "/d" + std::to_string(d) + "/e/";
            // 3 trees of 20 folders of 100 files, with every seventh file 4096 bytes and the rest
            // empty.
            for (int f = 0; f < 100; ++f) home.file(dir + std::to_string(f), f % 7 == 0 ? 4096 : 0);
        }
    }
    home.file("one.bin", 1 << 16);
    home.link("link", home / "tree0");
    home.folder("empty");
    // The list has a link to tree0 and tree0/d3 inside tree0, so shared work must not leak bytes
    // between paths. It also has a missing path and an empty folder.
    const std::vector<fs::path> paths = {home / "tree0", home / "one.bin", home / "tree1", home / "link",
                                         home / "missing", home / "tree2", home / "empty", home / "tree0/d3"};
    const std::size_t declined = 2;
    // Atomic counters, because the callback may run on several threads; each index must be asked
    // exactly once.
    std::vector<std::atomic<int>> asked(paths.size());
    const auto sizes = Sizer::sizes(paths, [&](std::size_t i) {
        ++asked[i];
        return i != declined;
    });
    ASSERT_EQ(sizes.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(asked[i].load(), 1) << paths[i];
        if (i == declined) {
            // A declined path yields an empty optional, not a zero size.
            EXPECT_FALSE(sizes[i]) << paths[i];
            continue;
        }
        ASSERT_TRUE(sizes[i]) << paths[i];
        EXPECT_EQ(*sizes[i], Sizer::size(paths[i])) << paths[i];
        // The missing path is checked only against Sizer::size, since du fails on it.
        if (fs::exists(fs::symlink_status(paths[i]))) EXPECT_EQ(sizes[i]->bytes, duBytes(paths[i])) << paths[i];
    }
    // An empty list returns an empty vector without calling any callback.
    EXPECT_EQ(Sizer::sizes({}).size(), 0u);
}

TEST(Sizer, EmptyFolderCountsItsOwnEntryAndMissingPathCountsNothing) {
    FakeHome home;
    const fs::path empty = home.folder("empty");
    // An empty folder still has an allocated entry of its own, and Sizer counts it.
    EXPECT_EQ(Sizer::size(empty), (SizeResult{allocatedSize(empty), false}));
    EXPECT_GT(Sizer::size(empty).bytes, 0);
    // A missing path is neither an error nor unreadable: zero bytes, no mark.
    EXPECT_EQ(Sizer::size(home / "missing"), (SizeResult{0, false}));
}

TEST(Sizer, UnlistableSubFolderGivesWhatCouldBeReadAndTheMark) {
    FakeHome home;
    home.file("tree/open/a.bin", 16384);
    home.file("tree/locked/hidden.bin", 1 << 20);
    home.file("sealed/inside.bin", 4096);
    // The sum includes the locked folder's own entry, which can still be stat'ed, but not
    // hidden.bin inside it. It is taken before chmod, while everything is still readable.
    const std::int64_t readable = allocatedSize(home / "tree") + allocatedSize(home / "tree/open") +
                                  allocatedSize(home / "tree/open/a.bin") + allocatedSize(home / "tree/locked");
    chmod((home / "tree/locked").c_str(), 0);
    chmod((home / "sealed").c_str(), 0);
    // Run unprivileged, because root reads through mode 0. A locked subfolder contributes its own
    // entry and sets the mark. The sealed top folder gives zero bytes, so its own entry is not
    // counted, yet it is still marked unreadable.
    EXPECT_EQ(runUnprivileged([&] {
                  return Sizer::size(home / "tree") == SizeResult{readable, true} &&
                         Sizer::size(home / "sealed") == SizeResult{0, true};
              }),
              0);
}

TEST(Sizer, ALinkIsMeasuredAsItselfHoweverItsPathEnds) {
    FakeHome home;
    home.file("Documents/big.bin", 1 << 20);
    const fs::path link = home.link("Library/Caches/x", home / "Documents");
    const fs::path fileLink = home.link("Library/Caches/y", home / "Documents/big.bin");
    // A trailing slash makes the system resolve a link, yet Sizer must still measure the link
    // entry, not the 1 MiB file or folder behind it.
    for (const std::string& path : {link.string() + "/", link.string() + "//", fileLink.string() + "/"}) {
        const SizeResult result = Sizer::size(path);
        EXPECT_EQ(result.bytes, allocatedSize(path.starts_with(link.string()) ? link : fileLink)) << path;
        EXPECT_LT(result.bytes, 1 << 20) << path;
    }
    // A folder given with a slash is still walked.
    EXPECT_EQ(Sizer::size(home.path("Documents") + "/").bytes, Sizer::size(home / "Documents").bytes);
}

TEST(Sizer, StopsAtAMountAndSaysSo) {
    FakeHome home;
    home.file("Documents/big.bin", 1 << 20);
    home.file("Library/Caches/com.x/own.bin", 4096);
    home.folder("Library/Caches/com.x/inner");
    home.folder("Library/Caches/com.y");
    // Measured before any mount, so it includes the inner folder's own entry.
    const std::int64_t own = Sizer::size(home / "Library/Caches/com.x").bytes;
    // The result is empty when no private mount namespace can be made. Otherwise it holds five
    // fields: holder bytes, holder crossesMount, whether the mounted folder stayed under 1 MiB,
    // its crossesMount, and the Library parent's crossesMount.
    const auto seen = inPrivateMounts([&] {
        if (!bindMount(home / "Documents", home / "Library/Caches/com.x/inner") ||
            !bindMount(home / "Documents", home / "Library/Caches/com.y"))
            return std::string("no bind mount");
        const SizeResult holder = Sizer::size(home / "Library/Caches/com.x");
        const SizeResult mounted = Sizer::size(home / "Library/Caches/com.y");
        const SizeResult plain = Sizer::size(home / "Library");
        return std::to_string(holder.bytes) + " " + std::to_string(holder.crossesMount) + " " +
               std::to_string(mounted.bytes < (1 << 20)) + " " + std::to_string(mounted.crossesMount) + " " +
               std::to_string(plain.crossesMount);
    });
    if (!seen) GTEST_SKIP() << "no private mount namespace here (needs root): mounts are not tried";
    // The mounted folder's own entry is counted in neither.
    EXPECT_EQ(*seen, std::to_string(own - allocatedSize(home / "Library/Caches/com.x/inner")) + " 1 1 1 1");
}

}  // namespace
