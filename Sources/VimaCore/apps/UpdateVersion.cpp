/*
 * Turns version texts into lists of integers and compares those lists to tell whether one version
 * is newer than another. versionNumbers walks the text one UTF-8 code point at a time and gathers
 * runs of number characters into pieces. newer compares two such lists place by place.
 */
#include "apps/UpdateVersion.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>

namespace {

// Any character with a numeric value counts as a number character (also
// superscripts, fractions and other scripts' digits), so that such a
// character joins its neighbours into one piece that then fails to read.
bool isNumberCharacter(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigits(std::string_view piece) {
    return std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace Updates {

std::vector<std::int64_t> versionNumbers(std::string_view version) {
    // Cut at whichever of "(" or space comes first. A missing one gives npos, so min keeps the
    // whole text when neither occurs; "2.1 (45)" becomes "2.1".
    version = version.substr(0, std::min(version.find('('), version.find(' ')));
    std::vector<std::int64_t> numbers;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(version.data());
    const auto length = static_cast<std::int32_t>(version.size());
    std::int32_t i = 0;
    std::int32_t pieceStart = -1;
    // Closes the open piece just before byte `end`. It keeps the piece only when every byte is an
    // ASCII digit and from_chars reads it whole without overflow.
    auto endPiece = [&](std::int32_t end) {
        if (pieceStart < 0) return;
        const std::string_view piece = version.substr(pieceStart, end - pieceStart);
        std::int64_t value = 0;
        if (isDecimalDigits(piece)) {
            const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (error == std::errc() && rest == piece.data() + piece.size()) numbers.push_back(value);
        }
        pieceStart = -1;
    };
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        // A malformed byte sequence yields a negative c, which ends the current piece.
        U8_NEXT(bytes, i, length, c);
        if (isNumberCharacter(c)) {
            if (pieceStart < 0) pieceStart = start;
        } else {
            endPiece(start);
        }
    }
    endPiece(length);
    return numbers;
}

bool newer(std::string_view version, std::string_view than) {
    const std::vector<std::int64_t> a = versionNumbers(version);
    const std::vector<std::int64_t> b = versionNumbers(than);
    // The shorter list counts as padded with zeros, so for "1.2" against "1.2.1" the third place
    // compares 0 with 1. Equal lists give false.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace Updates
