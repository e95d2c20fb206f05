/*
 * Checks the ISO 8601 writer and reader against each other's form. iso8601 renders a time point as
 * UTC text to whole seconds and ends it with Z. parseIso8601 accepts only a full date and time
 * with Z or a ±hh:mm offset, and gives nullopt for anything else, for an impossible date, or for a
 * time the clock cannot hold.
 */
#include "foundation/Iso8601.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// Builds a UTC time point from a civil date and a clock time, the form every expected value here
// is written in.
system_clock::time_point at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(Iso8601, WritesUtcWithWholeSeconds) {
    EXPECT_EQ(iso8601(at(2026, 12, 14, 5, 48, 51)), "2026-12-14T05:48:51Z");
    EXPECT_EQ(iso8601(at(2026, 12, 14, 5, 48, 51) + milliseconds{999}), "2026-12-14T05:48:51Z");
    EXPECT_EQ(iso8601(at(1970, 1, 1, 0, 0, 0)), "1970-01-01T00:00:00Z");
    // Half a second before the epoch still writes the earlier second, because the fraction is
    // dropped downward. Dropping it toward zero would give 1970-01-01T00:00:00Z instead.
    EXPECT_EQ(iso8601(at(1969, 12, 31, 23, 59, 59) + milliseconds{500}), "1969-12-31T23:59:59Z");
}

TEST(Iso8601, ReadsTheInternetForm) {
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> expected;
    };
    // An offset is taken back out to reach UTC: 14:48:51+09:00 less nine hours and 23:48:51-06:00
    // plus six hours both land on 05:48:51Z on the 14th.
    const Case cases[] = {
        {"2026-12-14T05:48:51Z", at(2026, 12, 14, 5, 48, 51)},
        {"2026-12-14T14:48:51+09:00", at(2026, 12, 14, 5, 48, 51)},
        {"2026-12-13T23:48:51-06:00", at(2026, 12, 14, 5, 48, 51)},
        {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-12-14T05:48:51", std::nullopt},
        {"2026-12-14T05:48:51.250Z", std::nullopt},
        {"2026-12-14 05:48:51Z", std::nullopt},
        {"2026-12-14T24:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-14T05:48:51Zjunk", std::nullopt},
        {"", std::nullopt},
        // Beyond what the clock can hold.
        {"3026-12-14T05:48:51Z", std::nullopt},
        {"0078-12-14T05:48:51Z", std::nullopt},
        {"2262-04-11T23:47:16Z", at(2262, 4, 11, 23, 47, 16)},
        {"2262-04-11T23:47:17Z", std::nullopt},
        {"1677-09-21T00:12:44Z", at(1677, 9, 21, 0, 12, 44)},
        {"1677-09-21T00:12:43Z", std::nullopt},
    };
    // Streaming the text tells which case failed, since all of them run under one test.
    for (const Case& c : cases) EXPECT_EQ(parseIso8601(c.text), c.expected) << c.text;
}

}  // namespace
