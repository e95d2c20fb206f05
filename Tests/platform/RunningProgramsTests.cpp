/*
 * Tests the list of running executables, the core count and where a named helper program is found.
 */
#include "platform/RunningPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/FakeHome.h"

namespace {

TEST(RunningPrograms, ListsThisProcessByItsExecutablesPath) {
    // The path this process runs from, which the list must hold unchanged.
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto list = RunningPrograms::executables();
    EXPECT_NE(std::find(list.begin(), list.end(), self), list.end());
    EXPECT_GE(RunningPrograms::cores(), 1u);
}

TEST(RunningPrograms, FindsTheBundlesHelperBeforeTheSystemsCopy) {
    FakeHome bundle;
    bundle.folder("Contents/Resources");
    bundle.text("Contents/Helpers/sh", "#!/bin/sh\n");
    // Helpers beside the given Resources folder comes first, but the bundle's sh is not executable
    // yet, so /usr/bin/sh is found. After chmod 0755 the bundle's copy wins, and a name in neither
    // place gives nullopt.
    EXPECT_EQ(RunningPrograms::helper("sh", bundle / "Contents/Resources"), std::filesystem::path("/usr/bin/sh"));
    ::chmod((bundle / "Contents/Helpers/sh").c_str(), 0755);
    EXPECT_EQ(RunningPrograms::helper("sh", bundle / "Contents/Resources"), bundle / "Contents/Helpers/sh");
    EXPECT_EQ(RunningPrograms::helper("no-such-helper", bundle / "Contents/Resources"), std::nullopt);
}

}  // namespace
