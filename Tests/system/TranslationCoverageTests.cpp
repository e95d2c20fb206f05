/*
 * Checks that texts the user sees are translated in every language that has a table: scope titles,
 * maintenance task titles and details, maintenance failure messages, and the category names from
 * KnockKnock::names(). The first two tests collect their texts in a lambda handed to
 * expectTranslatedInEveryTableLanguage and pin how many texts come back. The category names are
 * read in a fresh run for each language. The fixture clears any forced language after each test.
 */
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "system/BackgroundItem.h"
#include "system/KnockKnock.h"
#include "system/Maintenance.h"
#include "fixtures/FakeHome.h"
#include "support/FreshRun.h"
#include "support/ScriptedRunner.h"
#include "support/TranslationCheck.h"

namespace {

class TranslationCoverage : public ::testing::Test {
protected:
    // Clears the forced language, so a language set by one test does not carry over into the next.
    void TearDown() override { Lang::setForced(std::nullopt); }
};

TEST_F(TranslationCoverage, ScopeAndTaskTextsAreShownInEveryTableLanguage) {
    auto texts = [] {
        std::vector<std::string> out;
        for (auto scope : BackgroundItem::allScopes) out.push_back(title(scope));
        for (auto task : MaintenanceTasks::allCases) {
            out.push_back(MaintenanceTasks::title(task));
            out.push_back(MaintenanceTasks::detail(task));
        }
        return out;
    };
    // 25 texts are expected: 9 scope titles plus a title and a detail for each of 8 tasks.
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 9u + 2 * 8u);
}

TEST_F(TranslationCoverage, MaintenanceFailuresAreShownInEveryTableLanguage) {
    FakeHome bare;
    FakeHome indexed;
    indexed.file("Library/Mail/V10/MailData/Envelope Index", 4096);
    ScriptedRunner failingSqlite({{"sqlite3", ShellResult{"", "", 1, false}}});
    RecordingAdmin refusing;
    refusing.result = false;
    // Gives the password, but the command itself fails.
    AdminRunner failingCommand = [](const std::string& line) {
        std::string script = line;
        const std::string tool = "/usr/sbin/purge";
        for (auto at = script.find(tool); at != std::string::npos; at = script.find(tool)) {
            script.replace(at, tool.size(), "false");
        }
        return Shell::exec("/bin/sh", {"-c", script}, 10, nullptr).status == 0;
    };

    auto texts = [&] {
        using Task = MaintenanceTask;
        std::vector<std::string> out;
        auto add = [&](const std::map<MaintenanceTask, std::string>& failures) {
            for (const auto& [task, text] : failures) out.push_back(text);
        };
        // `indexed` holds a 4096-byte Envelope Index and `bare` holds none, and each run uses a
        // different mix of home, flag and runners. Only the message texts of each failure map are
        // kept.
        add(Maintenance::run({Task::mail, Task::dns}, true, scriptedEnvironment(indexed.root(), refusing.closure(), &failingSqlite)));
        add(Maintenance::run({Task::mail}, false, scriptedEnvironment(indexed.root(), refusing.closure(), &failingSqlite)));
        add(Maintenance::run({Task::mail}, false, scriptedEnvironment(bare.root(), refusing.closure(), &failingSqlite)));
        add(Maintenance::run({Task::freeRAM}, false, scriptedEnvironment(bare.root(), failingCommand)));
        return out;
    };
    // Not run, Mail open, not compacted, no index, command failed.
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 5u);
}

TEST_F(TranslationCoverage, ListerCategoryNamesAreShownInEveryTableLanguage) {
    // The names are fixed in the language of their first use, so each
    // language is asked for in a run of its own.
    auto namesIn = [](const std::string& code) {
        // Each language is forced inside its own fresh run, and the names come back as one
        // tab-separated category and name per line.
        auto text = inFreshRun(code, [](const std::string& language) {
            Lang::setForced(language);
            std::string out;
            for (const auto& [category, name] : KnockKnock::names()) out += category + "\t" + name + "\n";
            return out;
        });
        std::map<std::string, std::string> names;
        // If the run gives no text, value_or("") yields an empty map, which fails the size check.
        // Lines without a tab are skipped.
        std::istringstream lines(text.value_or(""));
        for (std::string line; std::getline(lines, line);) {
            auto tab = line.find('\t');
            if (tab != std::string::npos) names.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
        return names;
    };
    const auto english = namesIn("en");
    ASSERT_EQ(english.size(), 15u);
    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        const auto shown = namesIn(code);
        ASSERT_EQ(shown.size(), english.size());
        for (const auto& [category, name] : english) {
            ASSERT_TRUE(shown.contains(category)) << category;
            EXPECT_FALSE(shown.at(category).empty()) << category;
            // Each translated name must differ from its English one, so a name left in English
            // fails.
            EXPECT_NE(shown.at(category), name);
        }
    }
}

}  // namespace
