/*
 * Tests SafeTree, where reach opens a path into an Entry and returns 0 on success, and remove
 * deletes only what that entry holds, returning an errno value. A link anywhere on the way makes
 * reach fail, under both link modes tried. An entry whose folder was renamed yields ESTALE and
 * removes nothing. A filter keeps what it refuses, along with the folders holding it. A Removal
 * counts what went and stops on its StopFlag.
 */
#include "base/SafeTree.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;

namespace {

TEST(SafeTree, ReachesNothingThroughALinkOnTheWay) {
    FakeHome home;
    home.text("Documents/report.txt", "r");
    home.folder("Library/Caches");
    // The link stands where a folder would be on the way to report.txt, so only the link itself,
    // and not what lies past it, can be reached.
    home.link("Library/Caches/com.x", home / "Documents");
    struct Case {
        const char* path;
        SafeTree::Links links;
        bool reached;
    };
    const Case cases[] = {
        {"Documents/report.txt", SafeTree::Links::none, true},
        {"Library/Caches/com.x/report.txt", SafeTree::Links::none, false},
        {"Library/Caches/com.x/report.txt", SafeTree::Links::above, false},
        // The link itself is reached as a link.
        {"Library/Caches/com.x", SafeTree::Links::none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SafeTree::Entry entry;
        EXPECT_EQ(SafeTree::reach(home / c.path, entry, c.links) == 0, c.reached);
    }
}

TEST(SafeTree, RemovesOnlyWhatWasReached) {
    FakeHome home;
    home.text("Caches/item/junk", "j");
    SafeTree::Entry entry;
    ASSERT_EQ(SafeTree::reach(home / "Caches/item", entry), 0);
    // The entry still holds the first folder, now named moved, while a new folder takes the old
    // name; removal by path would strike the new one.
    fs::rename(home / "Caches/item", home / "Caches/moved");
    home.text("Caches/item/new", "n");

    // ESTALE here means nothing was deleted: the new folder keeps its file and the moved one keeps
    // junk.
    EXPECT_EQ(SafeTree::remove(entry), ESTALE);
    EXPECT_EQ(FileIO::read(home / "Caches/item/new"), "n");
    EXPECT_EQ(FileIO::read(home / "Caches/moved/junk"), "j");
}

TEST(SafeTree, LeavesWhatMayNotGoAndTheFoldersHoldingIt) {
    FakeHome home;
    home.text("item/a.txt", "a");
    home.text("item/sub/keep.txt", "k");
    home.text("item/sub/b.txt", "b");
    SafeTree::Entry entry;
    ASSERT_EQ(SafeTree::reach(home / "item", entry), 0);

    // The filter gets each path relative to the reached entry and returns false for what must
    // stay; keeping sub/keep.txt also keeps sub and item, hence ENOTEMPTY.
    EXPECT_EQ(SafeTree::remove(entry, [](const std::string& relative, const struct stat&) {
                  return relative != "sub/keep.txt";
              }),
              ENOTEMPTY);
    EXPECT_EQ(FileIO::names(home / "item"), std::vector<std::string>{"sub"});
    EXPECT_EQ(FileIO::names(home / "item/sub"), std::vector<std::string>{"keep.txt"});
}

// A removal tells what went, and goes no further once its flag is raised.
TEST(SafeTree, ARemovalCountsWhatWentAndStopsOnItsFlag) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        FakeHome home;
        const std::vector<fs::path> made = {home.file("item/a", 8192), home.file("item/sub/b", 4096),
                                            home.text("item/sub/c", "c"), home / "item/sub", home / "item"};
        // The expected total sums allocated blocks, in 512-byte units, over all five entries
        // (three files and two folders), as remove is expected to count them.
        std::int64_t bytes = 0;
        for (const fs::path& path : made) {
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
        }
        StopFlag stop;
        // A flag raised before removal starts must leave every entry in place and both counts at
        // zero.
        if (stopped) stop.stop();
        SafeTree::Entry entry;
        ASSERT_EQ(SafeTree::reach(home / "item", entry), 0);
        SafeTree::Removal removal{.stop = &stop};

        EXPECT_EQ(SafeTree::remove(entry, removal), stopped ? ECANCELED : 0);
        EXPECT_EQ(fs::exists(home / "item/sub/c"), stopped);
        EXPECT_EQ(removal.entries, stopped ? 0 : 5);
        EXPECT_EQ(removal.bytes, stopped ? 0 : bytes);
    }
}

}  // namespace
