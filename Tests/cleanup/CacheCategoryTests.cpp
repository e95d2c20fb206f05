/*
 * Checks how a category is assembled from cache sources. Items from all sources are merged largest
 * first, with ties kept in source order. The category is unreadable if any source was. Two totals
 * are checked: all bytes, and ticked bytes, which drop to zero once the category is report-only.
 */
#include "cleanup/CacheCategory.h"

#include <gtest/gtest.h>

namespace {

CleanItem item(const std::string& path, std::int64_t bytes, bool ticked) {
    CleanItem result;
    result.path = path;
    result.bytes = bytes;
    result.selectedByDefault = ticked;
    return result;
}

// Sizes 40, 30, 10 and 10 give the order d, b, a, c, with a before c because its source comes
// first. bytes() is 90, while defaultBytes() counts only the ticked d, a and c, which is 60. The
// empty second source still marks the category unreadable.
TEST(CacheCategoryTest, AssemblesSourcesLargestFirstKeepingTiesInOrder) {
    const std::vector<CacheSource> sources = {
        {{item("a", 10, true), item("b", 30, false)}, false},
        {{}, true},
        {{item("c", 10, true), item("d", 40, true)}, false},
    };
    auto category = CacheCategory::assembled("caches", "App caches", "", sources);
    std::vector<std::string> order;
    for (const auto& i : category.items) order.push_back(i.path);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_TRUE(category.unreadable);
    EXPECT_EQ(category.bytes(), 90);
    EXPECT_EQ(category.defaultBytes(), 60);
    category.reportOnly = true;
    EXPECT_EQ(category.defaultBytes(), 0);
}

TEST(CacheCategoryTest, EmptyAndUntickedCategoriesCountNothing) {
    auto empty = CacheCategory::assembled("logs", "App logs", "", {});
    EXPECT_EQ(empty.bytes(), 0);
    EXPECT_FALSE(empty.unreadable);
    auto unticked = CacheCategory::assembled("large", "Large files", "", {{{item("x", 5, false)}, false}});
    EXPECT_EQ(unticked.defaultBytes(), 0);
}

}  // namespace
