/*
 * Tests words() and day() with the language forced for each case by a ForcedLanguage scope.
 * words() inserts the joiner J between neighbouring characters not separated by white space, but
 * only in Korean, and keeps grapheme clusters such as emoji with modifiers and decomposed
 * syllables whole. day() formats a time point in the Korean layout under Korean and the US English
 * layout under every other language.
 */
#include "design/DisplayText.h"

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "support/ForcedLanguage.h"

namespace {

// U+2060 WORD JOINER, which forbids a line break between its neighbours.
const std::string J = "\u2060";

struct WordsCase {
    const char* language;
    std::string input;
    std::string expected;
};

TEST(WordsTest, JoinsOnlyNeighboursWithoutWhiteSpaceInKorean) {
    // Spaces and line breaks separate groups. Within a group every pair of neighbours gets J,
    // Latin letters, digits and punctuation included; a single character, blanks only or an empty
    // string get none.
    const WordsCase cases[] = {
        {"en", "Clean 정리 now", "Clean 정리 now"},
        {"de", "Größe 한국어", "Größe 한국어"},
        {"ja", "ab", "ab"},
        {"ko", "정리 완료", "정" + J + "리 완" + J + "료"},
        {"ko", "앱 Mail 정리", "앱 M" + J + "a" + J + "i" + J + "l 정" + J + "리"},
        {"ko", "가\n나다", "가\n나" + J + "다"},
        {"ko", "12%.", "1" + J + "2" + J + "%" + J + "."},
        {"ko", "가", "가"},
        {"ko", "   ", "   "},
        {"ko", "", ""},
        // An emoji with a skin-tone modifier and a decomposed syllable stay whole.
        {"ko", "a\U0001F44D\U0001F3FDb", "a" + J + "\U0001F44D\U0001F3FD" + J + "b"},
        {"ko", "\u1100\u1161\u11A8x", "\u1100\u1161\u11A8" + J + "x"},
    };
    for (const auto& c : cases) {
        ForcedLanguage scope(c.language);
        EXPECT_EQ(words(c.input), c.expected) << c.language << " " << c.input;
    }
}

// Noon UTC falls on the same calendar day in every time zone the tests run in.
const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1797249600));  // 2026-12-14 12:00 UTC

TEST(DayTest, UsesKoreanLayoutInKoreanAndUsEnglishElsewhere) {
    struct Case { const char* language; std::string expected; };
    const Case cases[] = {
        {"en", "Dec 14, 2026"},
        {"fr", "Dec 14, 2026"},
        {"ja", "Dec 14, 2026"},
        {"ko", "2026. 12. 14."},
    };
    for (const auto& c : cases) {
        ForcedLanguage scope(c.language);
        EXPECT_EQ(day(noon, false), c.expected) << c.language;
    }
}

TEST(DayTest, AddsTheTimeOfDayOnlyWhenAsked) {
    ForcedLanguage scope("en");
    // Midnight UTC, twelve hours earlier; without the time requested, no colon appears.
    const auto midnight = noon - std::chrono::hours(12);
    EXPECT_EQ(day(midnight, false).find(':'), std::string::npos);
    const std::string withTime = day(noon, true);
    EXPECT_NE(withTime.find(':'), std::string::npos);
    // rfind at position 0 checks that the string starts with the date, with the time following it.
    EXPECT_EQ(withTime.rfind("Dec 14, 2026", 0), 0u) << withTime;
}

}  // namespace
