/*
 * Checks that versionLess orders names by the value of their digit runs rather than character by
 * character, and that numericCompare and a std::sort driven by versionLess agree with that order.
 */
#include "foundation/VersionOrder.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(VersionOrder, NumbersCompareByValue) {
    struct Case {
        std::string a, b;
        bool less;
    };
    // Leading zeros break ties: "01" sorts before "1", yet numericCompare calls them equal.
    // Twenty-digit runs still compare by value.
    const Case cases[] = {
        {"V9", "V10", true},           {"V10", "V9", false},         {"1.9.0", "1.10.0", true},
        {"1.10.0_0", "1.9.0_0", false}, {"2.0", "2.0.1", true},       {"01", "1", true},
        {"1", "01", false},            {"a", "b", true},             {"V2", "V2", false},
        {"99999999999999999999", "100000000000000000000", true}, {".DS_Store", "1.0", true},
    };
    for (const auto& c : cases) EXPECT_EQ(versionLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_EQ(numericCompare("01", "1"), 0);
    EXPECT_EQ(numericCompare("2.0.9", "2.0.14"), -1);

    std::vector<std::string> names = {"V10", "V2", "V9", "Bundles", "V1"};
    std::sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return versionLess(x, y); });
    EXPECT_EQ(names, (std::vector<std::string>{"Bundles", "V1", "V2", "V9", "V10"}));
}
