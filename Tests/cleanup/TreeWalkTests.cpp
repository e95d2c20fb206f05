#include "cleanup/TreeWalk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/FakeHome.h"

namespace {

std::vector<std::string> walked(const FakeHome& home, const std::string& stopAt = "") {
    const std::size_t prefix = home.root().string().size() + 1;
    return TreeWalk::collect<std::string>(home.root(), [&](const TreeWalk::Entry& entry, std::vector<std::string>& out) {
        out.push_back(entry.path.substr(prefix));
        return out.back() != stopAt;
    });
}

TEST(TreeWalk, VisitsWhatTheFinderShowsInDepthFirstNameOrder) {
    FakeHome home;
    std::vector<std::string> expected;
    for (int d = 0; d < 20; ++d) {
        std::string folder = "d" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        home.file(folder + "/f0");
        home.file(folder + "/f1");
        home.file(folder + "/sub/g");
        home.file(folder + "/.hidden/h");
        expected.insert(expected.end(), {folder, folder + "/f0", folder + "/f1", folder + "/sub", folder + "/sub/g"});
    }
    home.file("a.txt");
    home.file("Tool.app/Contents/x");
    home.link("link", home / "d00");
    home.file(".dot");
    expected.insert(expected.begin(), {"Tool.app", "a.txt"});
    expected.push_back("link");

    EXPECT_EQ(walked(home), expected);
}

TEST(TreeWalk, EndingTheWalkLeavesAPrefix) {
    FakeHome home;
    for (int d = 0; d < 20; ++d) {
        for (int f = 0; f < 20; ++f) home.file("d" + std::to_string(100 + d) + "/f" + std::to_string(100 + f));
    }
    const std::vector<std::string> all = walked(home);
    const std::vector<std::string> part = walked(home, "d110/f105");
    const auto stop = std::find(all.begin(), all.end(), "d110/f105");
    // Nothing after the entry that ended it, and nothing out of order.
    ASSERT_LE(part.size(), static_cast<std::size_t>(stop - all.begin()) + 1);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
}

TEST(TreeWalk, MissingRootHasNothing) {
    FakeHome home;
    EXPECT_TRUE(TreeWalk::collect<std::string>(home / "missing", [](const TreeWalk::Entry&, std::vector<std::string>&) {
                    return true;
                }).empty());
}

}  // namespace
