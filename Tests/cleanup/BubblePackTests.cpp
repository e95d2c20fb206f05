/*
 * Checks the circle packing. Each value becomes a circle of radius sqrt(value), and circles come
 * back in input order. They are placed largest first: the first at the origin, the second touching
 * it on the x axis, and later ones touching circles already placed. Zero, negative and NaN values
 * get radius zero, and NaN sorts last.
 */
#include "cleanup/BubblePack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using BubblePack::Circle;

// Absolute tolerance used for every coordinate and radius comparison.
constexpr double kRounding = 1e-9;

struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<Circle> circles;
};

// Worked example {9, 4, 1}: the radii are 3, 2 and 1, and the 2 sits at x = 3 + 2 = 5. The 1 lies
// 4 from the origin and 3 from (5, 0), so x = (16 − 9 + 25) / 10 = 3.2 and y = √(16 − 10.24) =
// 2.4.
const Case cases[] = {
    {"empty", {}, {}},
    {"single value at the origin", {7}, {{0, 0, std::sqrt(7.0)}}},
    {"larger value placed first", {1, 4}, {{3, 0, 1}, {0, 0, 2}}},
    {"equal values keep input order", {4, 4}, {{0, 0, 2}, {4, 0, 2}}},
    {"zeros fall back onto the axis", {0, 0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"zero second sits on the first outline", {0, 9}, {{3, 0, 0}, {0, 0, 3}}},
    {"negative after zero", {-5, 0, 9}, {{3, 0, 0}, {3, 0, 0}, {0, 0, 3}}},
    {"worked example", {9, 4, 1}, {{0, 0, 3}, {5, 0, 2}, {3.2, 2.4, 1}}},
    {"not a number sorts last with radius zero",
     {std::numeric_limits<double>::quiet_NaN(), 4},
     {{2, 0, 0}, {0, 0, 2}}},
};

TEST(BubblePack, PlacesCirclesAsDescribed) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Circle> got = BubblePack::pack(c.values);
        ASSERT_EQ(got.size(), c.circles.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.circles[i].x, kRounding) << "circle " << i;
            EXPECT_NEAR(got[i].y, c.circles[i].y, kRounding) << "circle " << i;
            EXPECT_NEAR(got[i].r, c.circles[i].r, kRounding) << "circle " << i;
        }
    }
}

TEST(BubblePack, FortyMixedSizesNeverOverlapAndStayClustered) {
    std::vector<double> values;
    // Every fifth value is scaled by 1000, which mixes large and small circles. i * 7919 % 97
    // ranges over 0 to 96, so each value is at least 1.
    for (int i = 0; i < 40; ++i) values.push_back(1 + (i * 7919 % 97) * (i % 5 == 0 ? 1000.0 : 1.0));
    std::vector<Circle> circles = BubblePack::pack(values);
    ASSERT_EQ(circles.size(), values.size());

    double totalArea = 0;
    double reach = 0;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        EXPECT_DOUBLE_EQ(circles[i].r, std::sqrt(values[i]));
        totalArea += circles[i].r * circles[i].r;
        reach = std::max(reach, std::hypot(circles[i].x, circles[i].y) + circles[i].r);
        for (std::size_t j = i + 1; j < circles.size(); ++j) {
            double gap = std::hypot(circles[i].x - circles[j].x, circles[i].y - circles[j].y) -
                         circles[i].r - circles[j].r;
            // Touching circles may overlap by rounding only, up to 1e-6.
            EXPECT_GE(gap, -0.000001) << "circles " << i << " and " << j;
        }
    }
    // Clustered about the origin rather than strung along the axis: the
    // enclosing disc is not much larger than the circles' total area.
    EXPECT_LT(reach * reach, 4 * totalArea);
}

}  // namespace
