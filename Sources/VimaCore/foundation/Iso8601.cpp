/*
 * Converts between system_clock time points and the fixed-width UTC text used by the stores.
 * Writing floors to whole seconds and always ends in Z. Reading takes each field at a fixed offset
 * through digits and at. It then checks the separators, the calendar date and the time ranges,
 * applies any offset, and checks that the result fits the clock.
 */
#include "foundation/Iso8601.h"

#include <cstdio>

namespace {

using namespace std::chrono;

// Reads exactly `width` decimal digits starting at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width) {
    // Checked before the loop so a short text fails instead of reading past its end; e.g. "2026"
    // fails at once for the month at pos 5.
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool at(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

}  // namespace

std::string iso8601(system_clock::time_point date) {
    // floor rather than truncation toward zero, so a time before 1970 still lands in its own
    // second and day, and hh_mm_ss gets a nonnegative duration below one day.
    const auto secs = floor<seconds>(date);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{secs - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

// Accepts the internet form only: "YYYY-MM-DDTHH:MM:SS" then "Z" or an
// offset "+HH:MM"/"-HH:MM"; no fractions, nothing after.
std::optional<system_clock::time_point> parseIso8601(std::string_view text) {
    // Year at 0, month at 5, day at 8, hour at 11, minute at 14, second at 17;
    // "2026-12-14T05:48:51Z" gives 2026, 12, 14, 5, 48, 51.
    auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    if (!at(text, 4, '-') || !at(text, 7, '-') || !at(text, 10, 'T') || !at(text, 13, ':') || !at(text, 16, ':'))
        return std::nullopt;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // ok() refuses impossible dates such as February 30; a second of 60 is refused as well.
    if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

    int offsetMinutes = 0;
    std::size_t pos = 19;
    if (at(text, pos, 'Z')) {
        pos += 1;
    } else if (at(text, pos, '+') || at(text, pos, '-')) {
        auto oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
        if (!oh || !om || !at(text, pos + 3, ':') || *oh > 23 || *om > 59) return std::nullopt;
        // The offset is how far local time runs ahead of UTC and is subtracted below; "+02:00"
        // gives 120, so 12:00+02:00 becomes 10:00 UTC.
        offsetMinutes = (*oh * 60 + *om) * (text[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Anything after the zone, such as a fraction or a trailing space, makes the text fail.
    if (pos != text.size()) return std::nullopt;

    const auto local = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s};
    const sys_seconds when = local - minutes{offsetMinutes};
    // The clock counts nanoseconds in 64 bits, from about 1678 to 2262: a
    // date outside cannot be held, and converting it would overflow.
    if (when < time_point_cast<seconds>(system_clock::time_point::min()) ||
        when > time_point_cast<seconds>(system_clock::time_point::max()))
        return std::nullopt;
    return time_point_cast<system_clock::duration>(when);
}
