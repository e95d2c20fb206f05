/*
 * Tests AppNames' prefix matching, identifier checks and path-safe names, each through a table of
 * cases reported by their input.
 */
#include "apps/AppNames.h"

#include <gtest/gtest.h>

namespace {

// A prefix matches only when the next character is a separator such as '.', '-' or a space, or
// when the text ends. Letters, digits and accented letters continue a word, and an empty prefix
// never matches.
TEST(AppNames, PrefixesEndAtASeparator) {
    struct Case { const char* text; const char* prefix; bool starts; };
    const Case cases[] = {
        {"com.foo.agent.plist", "com.foo", true},
        {"com.foo-helper", "com.foo", true},
        {"com.foo", "com.foo", true},
        {"Editor Web.plugin", "Editor", true},
        {"com.foobar.plist", "com.foo", false},
        {"com.foo2.plist", "com.foo", false},
        {"Editoré.vst", "Editor", false},
        {"com.fo", "com.foo", false},
        {"anything", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppNames::startsAtSeparator(c.text, c.prefix), c.starts) << c.text;
}

// The Apple namespace needs exactly "com.apple" as the first two pieces, ignoring case, so
// com.applesauce is outside it. No Apple identifier and nothing with fewer than three non-empty
// pieces is specific enough for prefix matching.
TEST(AppNames, IdentifiersSpecificEnoughForPrefixes) {
    struct Case { const char* id; bool apple; bool specific; };
    const Case cases[] = {
        {"com.example.Editor", false, true}, {"com", false, false},          {"com.google", false, false},
        {"com..google", false, false},       {"com.google.", false, false},  {"com.apple", true, false},
        {"com.apple.Safari", true, false},   {"COM.Apple.mail", true, false}, {"com.applesauce.App", false, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppNames::inAppleNamespace(c.id), c.apple) << c.id;
        EXPECT_EQ(AppNames::specificIdentifier(c.id), c.specific) << c.id;
    }
}

// characters() counts what a reader sees, not bytes or code points: both escaped names give 3.
// Names that are empty, are dot names, hold a slash or hold a NUL byte are unusable in a path.
TEST(AppNames, NamesUsableInAPathAndTheirLength) {
    struct Case { std::string name; bool usable; std::size_t characters; };
    const Case cases[] = {
        {"Editor", true, 6},
        {"Wait...", true, 7},
        {"e\u0301te\u0301", true, 3},
        {"\U0001F1F0\U0001F1F7go", true, 3},
        {"", false, 0},
        {".", false, 1},
        {"..", false, 2},
        {"../Documents", false, 12},
        {"a/b", false, 3},
        {std::string("ab\0cd", 5), false, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppNames::usableInPath(c.name), c.usable) << c.name;
        EXPECT_EQ(AppNames::characters(c.name), c.characters) << c.name;
    }
}

}  // namespace
