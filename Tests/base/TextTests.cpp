/*
 * Pins down the string helpers. It covers trimming a chosen set of characters, ASCII-only case
 * folding and matching, and splitting that drops empty pieces. It also covers path tails and UTF-8
 * repair that puts one replacement mark for each maximal ill-formed part.
 */
#include "base/Text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimsTheGivenCharactersAtBothEnds) {
    EXPECT_EQ(Text::trimmed(" \t a b \r\n"), "a b");
    EXPECT_EQ(Text::trimmed("\v\f"), "");
    EXPECT_EQ(Text::trimmed(""), "");
    // With only space and tab given as the set, the trailing newline is kept.
    EXPECT_EQ(Text::trimmed(" x\n", " \t"), "x\n");
    EXPECT_EQ(Text::trimmed("+-Name!? ", "+-!=? "), "Name");
}

TEST(Text, FoldsTheCaseOfAsciiLettersOnly) {
    EXPECT_EQ(Text::lowercased("DMG.Pkg"), "dmg.pkg");
    // Non-ASCII letters pass through unchanged; only ASCII letters are folded.
    EXPECT_EQ(Text::lowercased("ÄÖ"), "ÄÖ");
    EXPECT_TRUE(Text::containsIgnoringCase("WPA2 Personal, wep", "WEP"));
    // An empty needle counts as found.
    EXPECT_TRUE(Text::containsIgnoringCase("anything", ""));
    EXPECT_FALSE(Text::containsIgnoringCase("WPA3", "WPA2"));
}

TEST(Text, PiecesDropEmptyOnes) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(Text::pieces("a\n\nb\n", '\n'), (Pieces{"a", "b"}));
    EXPECT_EQ(Text::pieces("\t\t", '\t'), Pieces{});
    EXPECT_EQ(Text::pieces("", ':'), Pieces{});
    // Pieces are not trimmed, so the spaces around the separator stay.
    EXPECT_EQ(Text::pieces("k = v", '='), (Pieces{"k ", " v"}));
}

TEST(Text, PathEnds) {
    struct Case {
        std::string path, without, last;
    };
    // Trailing slashes are dropped, but a path made only of slashes keeps one, and its last
    // component is "/" itself.
    const Case cases[] = {
        {"/x/a/", "/x/a", "a"}, {"/x/a", "/x/a", "a"}, {"/", "/", "/"}, {"///", "/", "/"},
        {"name", "name", "name"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::withoutTrailingSlashes(c.path), c.without) << c.path;
        EXPECT_EQ(Text::lastComponent(c.path), c.last) << c.path;
    }
}

TEST(Text, RepairsIllFormedUtf8OneMarkPerMaximalPart) {
    struct Case {
        std::string bytes, text;
    };
    // "\xC0\xAF" gives two marks because neither byte can begin a well-formed sequence. "\xE2\x82"
    // is a well-formed start cut short by x, so it gives a single mark. The last case puts a stray
    // continuation byte after ten ASCII bytes.
    const Case cases[] = {
        {"", ""},
        {"plain ascii, longer than eight bytes", "plain ascii, longer than eight bytes"},
        {"\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C\xEA\xB8\x80"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xE2\x82x", "\uFFFDx"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"0123456789\x80", "0123456789\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::repairedUtf8(c.bytes), c.text) << c.bytes;
        // wellFormedUtf8 holds exactly for the cases that repair leaves unchanged.
        EXPECT_EQ(Text::wellFormedUtf8(c.bytes), c.bytes == c.text) << c.bytes;
    }
}

}  // namespace
