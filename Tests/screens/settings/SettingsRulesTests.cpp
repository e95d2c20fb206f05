/*
 * Tests the static rules behind the settings panes: the icon map and tab table, how stored values
 * read back as ticks and numbers, picker choices, scan-mode texts, ignore titles, the about line,
 * the consent merge and the shipped notices file. Most tests run a table of cases. Wording tests
 * force a language through the scoped Language guard, which puts the default back when it leaves
 * scope. File checks look in the resource folder the build passes in as VIMA_RESOURCE_DIR.
 */
#include "screens/settings/SettingsRules.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Localization.h"

namespace {

// Holds a forced language for one scope. A failed assertion that leaves the scope early still
// restores the default.
struct Language {
    explicit Language(const char* code) { Lang::setForced(std::string(code)); }
    ~Language() { Lang::setForced(std::nullopt); }
};

}  // namespace

TEST(SettingsRules, EveryTabAndSymbolHasAShippedLineIcon) {
    const char* symbols[] = {"gearshape", "desktopcomputer", "bell", "menubar.rectangle", "hand.raised", "nosign",
                             "exclamationmark.triangle.fill"};
    for (const char* symbol : symbols) {
        const std::string icon(SettingsRules::lucideIcon(symbol));
        // An empty name would point at a file called ".svg", so it is ruled out before the file
        // check.
        ASSERT_FALSE(icon.empty()) << symbol;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VIMA_RESOURCE_DIR) / "icons" / (icon + ".svg")))
            << icon;
    }
    // A symbol with no mapping gives an empty name rather than a fallback icon.
    EXPECT_TRUE(SettingsRules::lucideIcon("applelogo").empty());
    // Each tab's tag equals its position, so an index into tabs and a tag can be used
    // interchangeably.
    for (std::size_t i = 0; i < SettingsRules::tabs.size(); ++i) EXPECT_EQ(SettingsRules::tabs[i].tag, int(i));
}

TEST(SettingsRules, TabTitlesInBothLanguages) {
    const char* english[] = {"General", "Scan", "Notifications", "Menu", "Protection", "Ignore List"};
    const char* korean[] = {"일반", "스캔", "알림", "메뉴", "보호", "예외 목록"};
    for (std::size_t i = 0; i < SettingsRules::tabs.size(); ++i) {
        EXPECT_STREQ(SettingsRules::tabs[i].english, english[i]);
        EXPECT_STREQ(SettingsRules::tabs[i].korean, korean[i]);
    }
}

// Absent means ticked. Stored values may come back as bools or as the strings "true" and "false",
// and both forms must read the same.
TEST(SettingsRules, ATickBoxWithoutAValueReadsTicked) {
    struct Case {
        QVariant stored;
        bool ticked;
    };
    const Case cases[] = {
        {QVariant(), true}, {QVariant(true), true}, {QVariant(false), false},
        // What an INI store gives back.
        {QVariant(QStringLiteral("false")), false}, {QVariant(QStringLiteral("true")), true},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsRules::tickValue(c.stored), c.ticked) << c.stored.toString().toStdString();
}

TEST(SettingsRules, NumbersFallBackWhenAbsentOrNotNumbers) {
    EXPECT_EQ(SettingsRules::numberValue(QVariant(), 7), 7);
    // A string that does not parse as a number falls back to 7, while "30" parses to 30.
    EXPECT_EQ(SettingsRules::numberValue(QVariant(QStringLiteral("weekly")), 7), 7);
    EXPECT_EQ(SettingsRules::numberValue(QVariant(QStringLiteral("30")), 7), 30);
    EXPECT_EQ(SettingsRules::numberValue(QVariant(14), 7), 14);
}

TEST(SettingsRules, PickerChoices) {
    struct Case {
        const char* lang;
        // Each case names the function that builds its choices, so one loop covers all three
        // pickers.
        std::array<SettingsRules::Choice, 4> (*choices)();
        int values[4];
        const char* labels[4];
    };
    const Case cases[] = {
        {"en", SettingsRules::reminderChoices, {3, 7, 14, 30}, {"Every 3 days", "Weekly", "Every 2 weeks", "Monthly"}},
        {"ko", SettingsRules::reminderChoices, {3, 7, 14, 30}, {"3일마다", "매주", "2주마다", "매월"}},
        {"ko", SettingsRules::trashChoices, {1, 2, 5, 10}, {"1 GB", "2 GB", "5 GB", "10 GB"}},
        {"en", SettingsRules::spaceChoices, {20, 50, 100, 200}, {"20 GB", "50 GB", "100 GB", "200 GB"}},
    };
    for (const Case& c : cases) {
        Language language(c.lang);
        const auto choices = c.choices();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(choices[i].value, c.values[i]);
            EXPECT_EQ(choices[i].label, c.labels[i]);
        }
        // The third value (14, 5 or 100) is found at index 2. 4 is not a value in any picker, so
        // it gives -1.
        EXPECT_EQ(SettingsRules::choiceIndex(choices, c.values[2]), 2);
        EXPECT_EQ(SettingsRules::choiceIndex(choices, 4), -1);
    }
}

TEST(SettingsRules, ModeTextsForTheThreeModesOnly) {
    struct Case {
        const char* lang;
        const char* raw;
        std::optional<std::string> picker, speed, depth, purposeStart;
    };
    const Case cases[] = {
        {"en", "quick", "Quick Scan", "Fastest", "Surface-level", "Looks where Mac malware usually settles"},
        {"en", "balanced", "Balanced Scan", "Moderate", "Intermediate", "Adds the Library folders and every app."},
        {"en", "deep", "Deep Scan", "Slowest", "Comprehensive", "Goes through the whole system"},
        {"ko", "quick", "빠른 스캔", "가장 빠름", "표면", "맥 악성코드가 주로 자리 잡는 곳(Application Support 폴더, 다운로드)"},
        {"ko", "deep", "정밀한 스캔", "가장 느림", "종합적", "시스템 전체를 내 모든 파일과 폴더까지"},
        {"en", "paranoid", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"en", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Language language(c.lang);
        // Only quick, balanced and deep have texts. An unknown mode, or an empty one, gives no
        // value at all.
        const auto text = SettingsRules::modeText(QString::fromUtf8(c.raw));
        ASSERT_EQ(text.has_value(), c.picker.has_value()) << c.raw;
        if (!text) continue;
        EXPECT_EQ(text->picker, *c.picker);
        EXPECT_EQ(text->speed, *c.speed);
        EXPECT_EQ(text->depth, *c.depth);
        // rfind starting at position 0 can only match at the start, so this checks that the
        // purpose begins with the expected words.
        EXPECT_EQ(text->purpose.rfind(*c.purposeStart, 0), 0U) << text->purpose;
    }
}

TEST(SettingsRules, IgnoreCategoryTitlesAreThePanesOwn) {
    Language language("ko");
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::systemJunk), "시스템 정크");
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::uninstaller), "앱 제거");
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::largeFiles), "크고 오래된 파일");
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::aiClutter), "AI 잔존 파일");
    // The language changes mid-scope. The guard still restores the default when the test ends.
    Lang::setForced(std::string("en"));
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::malware), "Malware Removal");
    EXPECT_EQ(SettingsRules::ignoreTitle(IgnoreCategory::other), "Other");
}

TEST(SettingsRules, AboutLineInEveryLanguage) {
    struct Case {
        const char* version;
        const char* build;
        const char* line;
    };
    const Case cases[] = {
        {"1.4", "212", "Kelvra Vima for Mac 1.4 (212)"},
        {"", "", "Kelvra Vima for Mac dev (0)"},
        {"1.4", "", "Kelvra Vima for Mac 1.4 (0)"},
        {"", "9", "Kelvra Vima for Mac dev (9)"},
    };
    for (const char* lang : {"en", "ko"}) {
        Language language(lang);
        // The line is the same in both languages. An empty version reads "dev", and an empty build
        // reads "0".
        for (const Case& c : cases) EXPECT_EQ(SettingsRules::aboutLine(c.version, c.build), c.line);
    }
}

TEST(SettingsRules, AChangedChoiceKeepsTheReminderOfTheSetting) {
    const Consent onboarded{.menuAtLogin = true, .autoUpdate = false, .smartVimaReminder = true, .statistics = false};
    struct Case {
        bool reminderSetting;
        SettingsRules::ConsentChoice choice;
        bool on;
        Consent expected;
    };
    using C = SettingsRules::ConsentChoice;
    // The result's reminder comes from the setting for any other choice. Only a reminder choice
    // sets it from on. In the first case the setting is false, so choosing statistics gives a
    // reminder of false even though the onboarded record had it on.
    const Case cases[] = {
        {false, C::statistics, true, {true, false, false, true}},
        {true, C::statistics, true, {true, false, true, true}},
        {false, C::autoUpdate, true, {true, true, false, false}},
        {false, C::reminder, true, {true, false, true, false}},
        {true, C::reminder, false, {true, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsRules::withChoice(onboarded, c.reminderSetting, c.choice, c.on), c.expected);
}

TEST(SettingsRules, TheNoticesNameEveryDependencyAndResource) {
    std::ifstream file(std::filesystem::path(VIMA_RESOURCE_DIR) / "NOTICES.md");
    // If the file is missing, this reads as empty and every name below fails.
    const std::string notices((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* named[] = {"Qt", "QCoro", "nlohmann-json", "curl", "OpenSSL", "ICU", "pugixml", "SQLite", "YARA",
                           "libplist", "libjpeg-turbo", "libpng", "libtiff", "libheif", "Known-threat rules",
                           "Security Compliance Project", "Lucide", "Inter", "Noto Sans CJK KR", "Sounds"};
    // Only checks that each name appears somewhere in the text, not where it appears.
    for (const char* name : named) EXPECT_NE(notices.find(name), std::string::npos) << name;
}
