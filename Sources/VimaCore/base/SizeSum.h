#pragma once

#include <cstdint>
#include <limits>

// Adds a size to a total of sizes. Sizes read from files may claim
// anything: the total stops at the largest count instead of wrapping round
// to a negative one, and a size below zero adds nothing.
constexpr std::int64_t addSize(std::int64_t total, std::int64_t size) {
    if (size <= 0) return total;
    std::int64_t sum = 0;
    return __builtin_add_overflow(total, size, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}
