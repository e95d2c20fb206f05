/*
 * Tests HandOver's framing of a list of paths: each path ends in a newline and an empty line
 * closes the list, so an empty list is just "\n". read says incomplete until the closing line
 * arrives and refuses the whole request on anything after it, on a NUL byte, or past
 * kLargestRequest; request gives nullopt for any path it cannot frame.
 */
#include "foundation/HandOver.h"

#include <gtest/gtest.h>

namespace {

using HandOver::Status;

TEST(HandOver, ARequestIsReadBackAsTheSamePathsOrRefusedWhole) {
    struct Case {
        std::string received;
        Status status;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"", Status::incomplete, {}},
        {"/Applications/Tool.app\n", Status::incomplete, {}},
        {"\n", Status::complete, {}},
        {"/a b/One.app\n/Two.app\n\n", Status::complete, {"/a b/One.app", "/Two.app"}},
        {"/One.app\n\n/Two.app\n\n", Status::refused, {}},
        {"\n\n", Status::refused, {}},
        {std::string("/One\0.app\n\n", 11), Status::refused, {}},
        {std::string(HandOver::kLargestRequest + 1, 'a'), Status::refused, {}},
    };
    for (const auto& c : cases) {
        const HandOver::Received read = HandOver::read(c.received);
        EXPECT_EQ(read.status, c.status) << c.received;
        EXPECT_EQ(read.paths, c.paths) << c.received;
    }
    EXPECT_EQ(HandOver::request({"/a b/One.app", "/Two.app"}), "/a b/One.app\n/Two.app\n\n");
    EXPECT_EQ(HandOver::request({}), "\n");
    const std::vector<std::string> unsendable[] = {
        {"/tmp/notes.txt\n/Applications/Other.app"}, {std::string("/Other.app\0.txt", 15)}, {""},
        {std::string(HandOver::kLargestRequest, 'a')}};
    for (const auto& paths : unsendable) EXPECT_EQ(HandOver::request(paths), std::nullopt) << paths.front();
}

}  // namespace
