/*
 * Tests the directory walker through collect, which calls a visitor on each entry and gathers what
 * it pushes in walk order, and walk, which only visits. A visitor returns whether to go on, and
 * false ends the walk. Options set the thread counts (most, least), whether packages are entered,
 * a predicate for entering folders, a filter on names and types, and a flag raised when a folder
 * cannot be listed. Results are strings of relative path and depth, compared either with an
 * explicit list or with a single-threaded walk of the same tree.
 */
#include "cleanup/TreeWalk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "support/Unprivileged.h"
#include "fixtures/FakeHome.h"

namespace {

std::vector<std::string> walked(const FakeHome& home, const std::string& stopAt = "",
                                const TreeWalk::Options& options = {}) {
    // The +1 drops the separator after the root, so entries read like "d00/f0 1".
    const std::size_t prefix = home.root().string().size() + 1;
    return TreeWalk::collect<std::string>(
        home.root(),
        [&](const TreeWalk::Entry& entry, std::vector<std::string>& out) {
            out.push_back(entry.path.substr(prefix) + " " + std::to_string(entry.depth));
            // The walk ends on the entry equal to stopAt. The empty default never matches, so the
            // whole tree is walked.
            return out.back() != stopAt;
        },
        options);
}

TEST(TreeWalk, VisitsWhatTheFinderShowsInDepthFirstNameOrder) {
    FakeHome home;
    std::vector<std::string> expected;
    for (int d = 0; d < 20; ++d) {
        // Zero-padding makes name order agree with numeric order.
        std::string folder = "d" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        home.file(folder + "/f0");
        home.file(folder + "/f1");
        home.file(folder + "/sub/g");
        home.file(folder + "/.hidden/h");
        // Hidden folders and everything under them are left out of the expected list.
        expected.insert(expected.end(),
                        {folder + " 0", folder + "/f0 1", folder + "/f1 1", folder + "/sub 1", folder + "/sub/g 2"});
    }
    home.file("a.txt");
    home.file("Tool.app/Contents/x");
    home.link("link", home / "d00");
    home.file(".dot");
    // Tool.app is listed but its Contents are not. "T" sorts before "a", so the order is by byte
    // value, not by letter ignoring case.
    expected.insert(expected.begin(), {"Tool.app 0", "a.txt 0"});
    // The link is listed once and never followed into d00, and .dot does not appear.
    expected.push_back("link 0");

    EXPECT_EQ(walked(home), expected);
}

TEST(TreeWalk, EndingTheWalkLeavesAPrefix) {
    FakeHome home;
    for (int d = 0; d < 20; ++d) {
        // Adding 100 keeps every number at three digits, so name order is numeric order.
        for (int f = 0; f < 20; ++f) home.file("d" + std::to_string(100 + d) + "/f" + std::to_string(100 + f));
    }
    const std::vector<std::string> all = walked(home);
    const std::vector<std::string> part = walked(home, "d110/f105 1");
    const auto stop = std::find(all.begin(), all.end(), "d110/f105 1");
    // Nothing after the entry that ended it, and nothing out of order.
    ASSERT_LE(part.size(), static_cast<std::size_t>(stop - all.begin()) + 1);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
}

// Nearly everything lies in one folder, so that the threads that run out of
// work are handed parts of it: the findings still come in walk order, and
// ending the walk still leaves a prefix of it.
TEST(TreeWalk, OneLargeFolderSharedOutComesInWalkOrder) {
    FakeHome home;
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 8; ++b)
            for (int f = 0; f < 6; ++f)
                home.file("big/a" + std::to_string(10 + a) + "/b" + std::to_string(b) + "/f" + std::to_string(f));
    home.file("small/x");
    TreeWalk::Options one;
    // One thread gives the reference order.
    one.most = 1;
    const std::vector<std::string> serial = walked(home, "", one);
    // The count is big, plus 12 a folders each holding 8 b folders of 6 files (1 + 12 × 57 = 685),
    // plus small and small/x, for 687 in all.
    ASSERT_EQ(serial.size(), 1u + 12 * (1 + 8 * (1 + 6)) + 2);
    TreeWalk::Options many;
    many.most = many.least = 6;
    for (const std::string& stopAt : {std::string(), std::string("big/a17/b3/f2 3")}) {
        SCOPED_TRACE(stopAt);
        // Several rounds are run because thread scheduling changes from run to run.
        for (int round = 0; round < 5; ++round) {
            const std::vector<std::string> seen = walked(home, stopAt, many);
            // The end is one past the stopping entry, since that entry is itself reported.
            const auto end = stopAt.empty() ? serial.end() : std::find(serial.begin(), serial.end(), stopAt) + 1;
            ASSERT_LE(seen.size(), static_cast<std::size_t>(end - serial.begin()));
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), serial.begin()));
            if (stopAt.empty()) {
                EXPECT_EQ(seen, serial);
            }
        }
    }
}

TEST(TreeWalk, OptionsChooseTheFoldersEntered) {
    FakeHome home;
    home.file("Doc.pages/Data/inner.txt");
    home.file("node_modules/x/y.js");
    home.file("src/node_modules/z.js");
    TreeWalk::Options options;
    options.enterPackages = true;
    // Entering is refused only for node_modules below the top level. The top-level node_modules is
    // entered, while src/node_modules is listed but its z.js is not.
    options.enter = [](const TreeWalk::Entry& entry) { return entry.depth == 0 || entry.name != "node_modules"; };
    EXPECT_EQ(walked(home, "", options),
              (std::vector<std::string>{"Doc.pages 0", "Doc.pages/Data 1", "Doc.pages/Data/inner.txt 2",
                                        "node_modules 0", "node_modules/x 1", "node_modules/x/y.js 2", "src 0",
                                        "src/node_modules 1"}));
}

TEST(TreeWalk, SeveralRootsInTheirOrderWithOnlyTheWantedFiles) {
    FakeHome home;
    home.file("b/x.jpg");
    home.file("b/y.txt");
    home.link("b/l.jpg", home / "b/x.jpg");
    home.file("a/sub/z.JPG");
    home.file("a/sub/.h.jpg");
    home.file("c/q.jpg");
    ASSERT_EQ(::mkfifo(home.path("a/pipe.jpg").c_str(), 0600), 0);
    TreeWalk::Options options;
    // Only regular files, or type 0, whose names end in .jpg or .JPG are wanted.
    options.wanted = [](std::string_view name, mode_t type) {
        return (type == 0 || type == S_IFREG) && (name.ends_with(".jpg") || name.ends_with(".JPG"));
    };
    const std::size_t prefix = home.root().string().size() + 1;
    const auto seen = TreeWalk::collect<std::string>(
        std::vector<std::filesystem::path>{home / "b", home / "missing", home / "a"},
        [&](const TreeWalk::Entry& entry, std::vector<std::string>& out) {
            out.push_back(entry.path.substr(prefix) + " " + std::to_string(entry.depth));
            return true;
        },
        options);
    // The roots keep their given order and depth restarts at 0 under each root. The missing root,
    // y.txt, the symlink l.jpg, the pipe and the hidden file are dropped, yet sub is reported
    // though its name fails the filter.
    EXPECT_EQ(seen, (std::vector<std::string>{"b/x.jpg 0", "a/sub 0", "a/sub/z.JPG 1"}));
}

TEST(TreeWalk, FoldersThatCannotBeListedAreMarked) {
    FakeHome home;
    home.file("open/a");
    home.file("locked/secret");
    home.file("sealed-root/b");
    ::chmod(home.path("locked").c_str(), 0);
    ::chmod(home.path("sealed-root").c_str(), 0);
    // The test runs unprivileged so that mode 0 really blocks listing.
    EXPECT_EQ(runUnprivileged([&] {
                  bool inside = false;
                  bool root = false;
                  bool missing = false;
                  TreeWalk::Options options;
                  // The flag is raised when a folder inside the walk cannot be listed.
                  options.unreadable = &inside;
                  const auto all = walked(home, "", options);
                  options.unreadable = &root;
                  // The flag is also raised when the root itself cannot be listed.
                  TreeWalk::walk(home / "sealed-root", [](const TreeWalk::Entry&) { return true; }, options);
                  options.unreadable = &missing;
                  // A missing root is not counted as unreadable.
                  TreeWalk::walk(home / "missing", [](const TreeWalk::Entry&) { return true; }, options);
                  return inside && root && !missing &&
                         all == std::vector<std::string>{"locked 0", "open 0", "open/a 1", "sealed-root 0"};
              }),
              0);
}

TEST(TreeWalk, MissingRootHasNothing) {
    FakeHome home;
    // A missing root yields no entries.
    EXPECT_TRUE(TreeWalk::collect<std::string>(home / "missing", [](const TreeWalk::Entry&, std::vector<std::string>&) {
                    return true;
                }).empty());
}

}  // namespace
