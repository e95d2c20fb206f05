/*
 * Checks and normalises application names and bundle identifiers with ICU's Unicode rules; each
 * function stands alone and keeps no state. The byte-level UTF-8 walks with U8_NEXT and U8_PREV
 * let a malformed sequence end a scan, and case mapping uses the root locale so results do not
 * vary with the user's language.
 */
#include "apps/AppNames.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace AppNames {

bool usableInPath(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::size_t characters(std::string_view text) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If ICU cannot make a break iterator, code points are counted instead, which counts more for
    // a letter written as a base and a combining mark.
    if (U_FAILURE(status) || !it) return std::size_t(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    // Each boundary after the start ends one cluster; an empty text has no boundary after it, so
    // it counts 0.
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++count;
    return count;
}

bool startsAtSeparator(std::string_view text, std::string_view prefix) {
    if (prefix.empty() || !text.starts_with(prefix)) return false;
    if (text.size() == prefix.size()) return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t at = int32_t(prefix.size());
    UChar32 next = 0;
    U8_NEXT(bytes, at, int32_t(text.size()), next);
    // Bytes that are not well-formed text carry on a word rather than end it.
    return next >= 0 && !u_isalnum(next);
}

bool inAppleNamespace(std::string_view bundleID) {
    constexpr std::string_view apple = "com.apple";
    if (bundleID.size() < apple.size()) return false;
    for (std::size_t i = 0; i < apple.size(); ++i) {
        // Only ASCII A-Z are lowered here, so "COM.Apple.Finder" matches.
        const char c = bundleID[i] >= 'A' && bundleID[i] <= 'Z' ? char(bundleID[i] + 32) : bundleID[i];
        if (c != apple[i]) return false;
    }
    // The prefix must end the identifier or be followed by a dot: "com.apples" is not Apple's.
    return bundleID.size() == apple.size() || bundleID[apple.size()] == '.';
}

bool specificIdentifier(std::string_view bundleID) {
    std::size_t parts = 0;
    for (std::size_t at = 0; at <= bundleID.size();) {
        const std::size_t dot = std::min(bundleID.find('.', at), bundleID.size());
        // Empty parts between dots are not counted, so "com..foo" has two parts and is not
        // specific.
        parts += dot > at;
        at = dot + 1;
    }
    return parts >= 3 && !inAppleNamespace(bundleID);
}

std::string lowered(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string trimmedHorizontally(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t at = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // c is negative for a malformed sequence, which stops the trimming there.
        if (c < 0 || !u_isblank(c)) break;
        begin = at;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t at = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, at, c);
        if (c < 0 || !u_isblank(c)) break;
        end = at;
    }
    return std::string(text.substr(std::size_t(begin), std::size_t(end - begin)));
}

}  // namespace AppNames
