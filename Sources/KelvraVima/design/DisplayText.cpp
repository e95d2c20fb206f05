/*
 * Formats text for display with ICU. words() walks Korean text by grapheme cluster and puts a word
 * joiner between clusters. day() formats a time point in a locale's medium date style. fileSize()
 * writes counts below a thousand as localized byte words and hands larger ones to Text::fileSize.
 */
#include "design/DisplayText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/Text.h"
#include "foundation/Localization.h"

namespace {

// A grapheme cluster counts as white space when it starts with a white-space
// code point; a cluster never starts with a combining mark after a space.
bool whiteSpaceAt(const icu::UnicodeString& text, int32_t start) {
    return u_isUWhiteSpace(text.char32At(start));
}

}  // namespace

std::string words(std::string_view text) {
    // Every language but Korean returns here, before any ICU work.
    if (Lang::code() != "ko") return std::string(text);
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If ICU cannot build the cluster iterator, the text comes back unchanged instead of failing.
    if (U_FAILURE(status)) return std::string(text);
    clusters->setText(input);

    icu::UnicodeString out;
    bool previousIsSpace = false;
    bool first = true;
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        const bool space = whiteSpaceAt(input, start);
        // A joiner goes between two clusters only when neither is white space. For example, "가나 다"
        // becomes 가, joiner, 나, space, 다. Working by cluster rather than code point keeps a
        // combining mark with its base.
        if (!first && !space && !previousIsSpace) out.append(static_cast<UChar32>(0x2060));
        out.append(input, start, end - start);
        previousIsSpace = space;
        first = false;
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::string day(std::chrono::system_clock::time_point date, bool time) {
    const icu::Locale locale = Lang::code() == "ko" ? icu::Locale("ko", "KR") : icu::Locale("en", "US");
    std::unique_ptr<icu::DateFormat> format(
        time ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale)
             : icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    if (!format) return {};
    // ICU's UDate counts milliseconds since the epoch, so the time point is truncated to whole
    // milliseconds.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string fileSize(std::int64_t bytes) {
    // Below a kilobyte the count is a word of the page's language.
    if (bytes < 1000 && bytes > -1000) {
        const std::string n = std::to_string(bytes);
        return Tn(bytes, "1 byte", n + " bytes", n + "바이트");
    }
    return Text::fileSize(bytes);
}
