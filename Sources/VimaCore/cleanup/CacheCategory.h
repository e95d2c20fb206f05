#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CleanItem.h"

// One unit of findings: the items of one folder, rule or probe, and whether
// some of it could not be read.
struct CacheSource {
    std::vector<CleanItem> items;
    bool unreadable = false;

    bool operator==(const CacheSource&) const = default;
};

// One category of a cleanup result, identified by `id`.
struct CacheCategory {
    std::string id;
    std::string title;
    std::string detail;
    std::vector<CleanItem> items;  // largest first
    bool unreadable = false;
    bool reportOnly = false;
    std::vector<std::string> leftOut;

    std::int64_t bytes() const;
    // What the default cleanup would free: nothing for a report-only category.
    std::int64_t defaultBytes() const;

    // The category made of `sources`: their items in source order, then sorted
    // by size, largest first, equal sizes keeping that order; unreadable when
    // any source is. `reportOnly` and `leftOut` are left for the caller.
    static CacheCategory assembled(std::string id, std::string title, std::string detail,
                                   const std::vector<CacheSource>& sources);

    bool operator==(const CacheCategory&) const = default;
};

// Sorts items by size, largest first; equal sizes keep their order.
void sortLargestFirst(std::vector<CleanItem>& items);
