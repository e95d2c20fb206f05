#include "apps/UpdateVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateVersion, ComparesNumberByNumber) {
    struct Case { const char* version; const char* than; bool newer; };
    const Case cases[] = {
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"1.2", "1.2.1", false},
        {"10.0", "9.9", true},
        {"9.9", "10.0", false},
        {"2.0 (1234)", "2.0 (1200)", false},
        {"2.0(99)", "1.9", true},
        {"2.0 beta 3", "2.0", false},
        {"v2-rc1", "v2", true},
        {"1.0", "", true},
        {"", "", false},
        // A number beyond 64 bits is dropped, so the next piece moves up.
        {"1.99999999999999999999.2", "1.1", true},
        // Digits of another script join their neighbours and the piece is dropped.
        {"1.\xD9\xA3", "1.0", false},
        {"1.5\xC2\xB2", "1.4", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Updates::newer(c.version, c.than), c.newer) << c.version << " vs " << c.than;
}

TEST(UpdateVersion, ReadsTheNumbersBeforeABuildNumber) {
    EXPECT_EQ(Updates::versionNumbers("3.10.2 (4711)"), (std::vector<std::int64_t>{3, 10, 2}));
    EXPECT_EQ(Updates::versionNumbers("..7..b8"), (std::vector<std::int64_t>{7, 8}));
    EXPECT_TRUE(Updates::versionNumbers("beta").empty());
}

}  // namespace
