/*
 * Tests that preferred languages come from the locale variables in order, as hyphenated tags with
 * any encoding or modifier left off.
 */
#include "platform/Languages.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Checked in this order, and LocaleVariables keeps one saved slot per name in the same order.
constexpr const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the four locale variables for one case and puts back what was there.
class LocaleVariables {
public:
    // Records each variable as it stands, with nullopt for one not set, so that one is removed
    // again rather than left empty.
    LocaleVariables() {
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleVariables() {
        for (std::size_t i = 0; i < std::size(variables); ++i) set(variables[i], saved_[i]);
    }
    // A value sets the variable, overwriting any old one, and nullopt removes it. An empty string
    // still sets it, which the empty LC_ALL case relies on.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(Languages, PreferredFromLocaleVariables) {
    using V = std::optional<std::string>;
    struct Case {
        V language, lcAll, lcMessages, lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE gives a colon list with empty and repeated entries dropped, then LANG is added
    // unless it is C. LC_MESSAGES takes LANG's place. An LC_ALL of POSIX leaves no language, while
    // an empty LC_ALL is passed over.
    const Case cases[] = {
        {{}, {}, {}, "pt_PT.UTF-8", {"pt-PT"}},
        {{}, {}, {}, "sr_RS@latin", {"sr-RS"}},
        {"fr:de_DE", {}, {}, "en_US.UTF-8", {"fr", "de-DE", "en-US"}},
        {"de::fr:de", {}, {}, "C.UTF-8", {"de", "fr"}},
        {{}, {}, "ja_JP.UTF-8", "de_DE", {"ja-JP"}},
        {{}, "POSIX", "ja_JP", "de_DE", {}},
        {{}, "", {}, "uk_UA", {"uk-UA"}},
        {{}, {}, {}, "C", {}},
        {{}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Made before the sets, so each case's changes are undone when the loop body ends.
        LocaleVariables restore;
        LocaleVariables::set("LANGUAGE", c.language);
        LocaleVariables::set("LC_ALL", c.lcAll);
        LocaleVariables::set("LC_MESSAGES", c.lcMessages);
        LocaleVariables::set("LANG", c.lang);
        EXPECT_EQ(Languages::preferred(), c.expected)
            << c.language.value_or("-") << " " << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-")
            << " " << c.lang.value_or("-");
    }
}

}  // namespace
