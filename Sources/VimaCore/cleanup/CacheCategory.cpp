/*
 * Totals a category's item sizes, and builds a category by joining its sources' items in source
 * order, then sorting them largest first.
 */
#include "cleanup/CacheCategory.h"

#include <algorithm>

std::int64_t CacheCategory::bytes() const {
    std::int64_t total = 0;
    for (const auto& item : items) total += item.bytes;
    return total;
}

std::int64_t CacheCategory::defaultBytes() const {
    // A report-only category frees nothing by default, whatever its items' selectedByDefault flags
    // say.
    if (reportOnly) return 0;
    std::int64_t total = 0;
    for (const auto& item : items) {
        if (item.selectedByDefault) total += item.bytes;
    }
    return total;
}

CacheCategory CacheCategory::assembled(std::string id, std::string title, std::string detail,
                                       const std::vector<CacheSource>& sources) {
    CacheCategory category;
    category.id = std::move(id);
    category.title = std::move(title);
    category.detail = std::move(detail);
    for (const auto& source : sources) {
        category.items.insert(category.items.end(), source.items.begin(), source.items.end());
        // A single unreadable source marks the whole category unreadable, and once set the flag
        // stays set.
        category.unreadable = category.unreadable || source.unreadable;
    }
    sortLargestFirst(category.items);
    return category;
}

void sortLargestFirst(std::vector<CleanItem>& items) {
    // The strict > makes equal sizes equivalent, so stable_sort keeps their order: items of 5, 9
    // and 5 bytes become 9, 5, 5, with the first 5 still ahead.
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanItem& a, const CleanItem& b) { return a.bytes > b.bytes; });
}
