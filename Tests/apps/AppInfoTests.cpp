/*
 * Tests AppInfo's 32-bit detection, vendor naming and unused cut-off, each on an app built by
 * app() with only the bundle identifier varying.
 */
#include "apps/AppInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

AppInfo app(std::string bundleID) {
    AppInfo a;
    a.name = "App";
    a.bundleID = std::move(bundleID);
    a.path = "/Applications/App.app";
    return a;
}

// An empty architecture list is not 32-bit, and one current architecture among older ones is
// enough to clear the flag.
TEST(AppInfo, ThirtyTwoBitOnlyWhenNoCurrentArchitectureIsKnown) {
    struct Case { std::vector<std::int32_t> archs; bool is32; };
    const Case cases[] = {
        {{}, false},
        {{CpuType::x86_64, CpuType::arm64}, false},
        {{CpuType::arm64}, false},
        {{7}, true},           // i386
        {{18}, true},          // PowerPC
        {{7, CpuType::x86_64}, false},
    };
    for (const auto& c : cases) {
        AppInfo a = app("com.example.Editor");
        a.archs = c.archs;
        EXPECT_EQ(a.is32Bit(), c.is32) << c.archs.size();
    }
}

// Empty pieces are skipped, and the vendor is lowercased after its first letter, which is then
// capitalised. An identifier of two pieces or fewer comes back unchanged.
TEST(AppInfo, VendorIsTheSecondPieceCapitalised) {
    struct Case { const char* id; const char* vendor; };
    const Case cases[] = {
        {"com.example.Editor", "Example"},
        {"org.sample.player", "Sample"},
        {"com.EXAMPLE.x", "Example"},
        {"com..example..Editor", "Example"},
        {"com.my-company.x", "My-company"},
        {"com.ébène.x", "Ébène"},
        {"example.Editor", "example.Editor"},
        {"example", "example"},
    };
    for (const auto& c : cases) EXPECT_EQ(app(c.id).vendor(), c.vendor) << c.id;
}

// With 6, the cut-off lies 15,552,000 seconds (180 days) before now. A last use exactly at the
// cut-off is still in use, and an app never used is not unused.
TEST(AppInfo, UnusedOnlyStrictlyBeforeTheCutOff) {
    const auto now = system_clock::time_point(seconds(1'800'000'000));
    AppInfo a = app("com.example.Editor");
    EXPECT_FALSE(a.isUnused(now, 6));
    a.lastUsed = now - seconds(15'552'000);
    EXPECT_FALSE(a.isUnused(now, 6));
    a.lastUsed = now - seconds(15'552'001);
    EXPECT_TRUE(a.isUnused(now, 6));
}

}  // namespace
