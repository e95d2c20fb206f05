/*
 * Shared text helpers: case folding of ASCII letters only, trimming, splitting on a separator, the
 * last component of a path, checking and repairing UTF-8 with ICU's U8_NEXT, and file sizes in
 * decimal units. wellFormedPrefix does the scanning for both UTF-8 helpers: wellFormedUtf8
 * compares its result with the size, and repairedUtf8 copies the well-formed prefix it finds in
 * one step and decodes only the bytes after it.
 */
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

namespace {

// Only A to Z change, so the bytes of a multi-byte UTF-8 sequence, which are all 0x80 or above,
// are never altered.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The index where the first ill-formed sequence starts, or the size.
std::size_t wellFormedPrefix(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t length = bytes.size();
    std::size_t i = 0;
    while (i < length) {
        // Plain ASCII, the usual output, is passed over eight bytes at a time.
        if (length - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            // The eight bytes are all ASCII when none has its top bit set; memcpy reads the word
            // without an unaligned access.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT sets c below zero for an ill-formed sequence after moving i past it, so the
        // saved start is the index returned.
        if (c < 0) return start;
    }
    return length;
}

}  // namespace

namespace Text {

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    auto same = [](char a, char b) { return lower(a) == lower(b); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        // When end is 0 the text starts with a separator, which is an empty piece and is skipped;
        // when end is npos, substr takes the rest. For example, "a,,b" gives "a" and "b".
        if (end != 0) result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string_view lastComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    const std::size_t slash = path.rfind('/');
    // After the trailing slashes are removed, a path of size 1 that contains a slash can only be
    // "/", which is returned whole.
    if (slash == std::string_view::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

bool wellFormedUtf8(std::string_view text) { return wellFormedPrefix(text) == text.size(); }

std::string repairedUtf8(std::string bytes) {
    std::size_t i = wellFormedPrefix(bytes);
    const std::size_t length = bytes.size();
    if (i == length) return bytes;
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::string text;
    // The extra eighth leaves room for growth, since each ill-formed part becomes the three bytes
    // of U+FFFD.
    text.reserve(length + length / 8);
    text.append(bytes, 0, i);
    while (i < length) {
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            text += "\xEF\xBF\xBD";
        else
            text.append(bytes, start, i - start);
    }
    return text;
}

std::string fileSize(std::int64_t bytes) {
    if (bytes < 1000 && bytes > -1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 5> units{"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // At 999.95 or above, one decimal would round to 1000.0, so the value moves up a unit. For
    // 999950000 bytes: 999950 KB, then 999.95 MB, then 0.99995 GB, which is shown as "1 GB".
    while (std::fabs(value) >= 999.95 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    char out[32];
    // Kilobytes are whole; larger units keep one decimal, dropped when it is zero.
    if (unit == 0 || std::fabs(value - std::round(value)) < 0.05)
        std::snprintf(out, sizeof out, "%.0f %s", std::round(value), units[unit]);
    else
        std::snprintf(out, sizeof out, "%.1f %s", value, units[unit]);
    return out;
}

}  // namespace Text
