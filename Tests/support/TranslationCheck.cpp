/*
 * Runs a caller's text producer under each forced language and checks each result against the
 * English one with GoogleTest expectations.
 */
#include "support/TranslationCheck.h"

#include <gtest/gtest.h>

#include "foundation/Localization.h"

// Every entry of Lang::supported after its first two.
std::vector<std::string> tableLanguages() { return {Lang::supported.begin() + 2, Lang::supported.end()}; }

std::vector<std::string> expectTranslatedInEveryTableLanguage(const std::function<std::vector<std::string>()>& texts) {
    Lang::setForced("en");
    const std::vector<std::string> english = texts();
    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        Lang::setForced(code);
        const std::vector<std::string> shown = texts();
        EXPECT_EQ(shown.size(), english.size());
        // Only the shorter length is walked, so a count mismatch, already reported above, never
        // indexes past either list.
        for (std::size_t i = 0; i < std::min(shown.size(), english.size()); ++i) {
            EXPECT_FALSE(shown[i].empty()) << english[i];
            EXPECT_NE(shown[i], english[i]);
        }
    }
    return english;
}
