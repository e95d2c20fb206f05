/*
 * Checks that every user-facing text of the checkup and of the threat scan has a translation in
 * every language of the translation table. Each test builds its texts in a lambda and hands it to
 * expectTranslatedInEveryTableLanguage. It then pins the size of the collection that the helper
 * returns, so adding or dropping a text makes the test fail until the count is updated. TearDown
 * clears the forced language.
 */
#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "protection/HealthReport.h"
#include "protection/RuleResult.h"
#include "protection/Threats.h"
#include "support/TranslationCheck.h"

namespace {

class TranslationCoverage : public ::testing::Test {
protected:
    // Clearing the forced language after each test keeps a forced language from leaking into later
    // tests.
    void TearDown() override { Lang::setForced(std::nullopt); }
};

TEST_F(TranslationCoverage, CheckupTextsAreShownInEveryTableLanguage) {
    auto texts = [] {
        std::vector<std::string> out;
        for (auto category : allRuleCategories) out.push_back(title(category));
        for (auto grade : {Grade::excellent, Grade::good, Grade::fair, Grade::weak, Grade::atRisk})
            out.push_back(word(grade));
        Rule rule;
        // Both parts of the rule's title are empty, so the collected sentences carry only the
        // wording for the status and reason, not a rule name.
        rule.title = {"", ""};
        // Covers needsAdmin without a reason, and error with each of the three NotRun reasons.
        for (auto [status, why] : std::initializer_list<std::pair<CheckStatus, std::optional<NotRun>>>{
                 {CheckStatus::needsAdmin, std::nullopt},
                 {CheckStatus::error, NotRun::timeout},
                 {CheckStatus::error, NotRun::unsupported},
                 {CheckStatus::error, NotRun::failed}}) {
            RuleResult result{rule, status, "", why, std::nullopt};
            out.push_back(result.sentence());
            // A result with no reason adds an empty string here through value_or.
            out.push_back(result.reason().value_or(""));
        }
        return out;
    };
    // Five groups, five grades, and four results of which the last three
    // share their sentence.
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 5u + 5u + 4u * 2u);
}

// Expects 40 texts: a title and a detail for each of 18 threat types, plus one reason for each of
// the four scan states below.
TEST_F(TranslationCoverage, ThreatTextsAreShownInEveryTableLanguage) {
    auto texts = [] {
        std::vector<std::string> out;
        for (auto type : allThreatTypes) {
            out.push_back(title(type));
            out.push_back(detail(type));
        }
        // Only these four states are checked for a reason text.
        for (auto state : {ThreatScan::State::noEngine, ThreatScan::State::failed, ThreatScan::State::stopped,
                           ThreatScan::State::timedOut}) {
            ThreatScan scan;
            scan.state = state;
            out.push_back(scan.reason().value_or(""));
        }
        return out;
    };
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 18u * 2u + 4u);
}

}  // namespace
