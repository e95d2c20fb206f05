/*
 * Exercises the localization layer. Lang picks a language code from the preferred-language list or
 * from a forced choice. T and Tn return English, Korean or a table entry for that code. L10n
 * tables translate exact texts and {n} templates, and choosePlural picks a plural branch by a
 * language's rules. The fixture saves LANGUAGE and LC_ALL before each test and restores them
 * afterwards, clearing any forced language, because prefer() and setForced change process-wide
 * state. Several tests also read the shipped tables to check that they agree with each other and
 * with the texts the foundation code shows.
 */
#include "foundation/Localization.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/CleanItem.h"
#include "foundation/IgnoreList.h"
#include "foundation/AdminTask.h"
#include "foundation/PathIgnoreList.h"
#include "platform/Bundle.h"
#include "platform/Languages.h"
#include "fixtures/FakeHome.h"

namespace {

// The shipped translation tables, one <code>.json for each code, under the build's resource
// folder.
const std::filesystem::path realTables = std::filesystem::path(VIMA_RESOURCE_DIR) / "l10n";

// Reads the whole file as bytes. A missing file gives an empty string, which makes the JSON parse
// in realTable throw and fail the test.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// get throws if any value is not a string, so every use of this helper also checks that the table
// holds only texts.
std::map<std::string, std::string> realTable(const std::string& code) {
    return nlohmann::json::parse(readFile(realTables / (code + ".json"))).get<std::map<std::string, std::string>>();
}

class Localization : public ::testing::Test {
protected:
    // Only variables that are set are remembered, so TearDown can tell a variable to unset again
    // from one to restore.
    void SetUp() override {
        for (const char* name : {"LANGUAGE", "LC_ALL"})
            if (const char* value = std::getenv(name)) saved_[name] = value;
    }
    // Clears the forced language before restoring the variables, so one test's prefer() or
    // setForced cannot leak into the language the next test sees.
    void TearDown() override {
        Lang::setForced(std::nullopt);
        for (const char* name : {"LANGUAGE", "LC_ALL"}) {
            if (auto it = saved_.find(name); it != saved_.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // The system's preferred languages, as the locale variables give them.
    static void prefer(const std::vector<std::string>& languages) {
        // Joins the codes with colons, so {"sv-SE", "de-DE"} gives "sv-SE:de-DE". An empty list
        // sets LANGUAGE to the empty string.
        std::string list;
        for (const auto& language : languages) list += (list.empty() ? "" : ":") + language;
        ::setenv("LANGUAGE", list.c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
    }

private:
    // Values of LANGUAGE and LC_ALL found at SetUp, keyed by name; a name is absent if its
    // variable was unset.
    std::map<std::string, std::string> saved_;
};

TEST_F(Localization, CodeFromPreferredLanguages) {
    struct Case {
        std::vector<std::string> preferred;
        std::string code;
    };
    // The first listed language that has a table wins, so sv-SE has none and de-DE gives de. pt-PT
    // and zh-Hant-TW fall to the one variant shipped for their language. An empty or wholly
    // unknown list gives en.
    const Case cases[] = {
        {{"fr-CA"}, "fr"},
        {{"pt-PT"}, "pt-BR"},
        {{"pt-BR"}, "pt-BR"},
        {{"zh-Hant-TW"}, "zh-Hans"},
        {{"zh-Hans-CN"}, "zh-Hans"},
        {{"sv-SE", "de-DE"}, "de"},
        {{"ko-KR", "en-US"}, "ko"},
        {{"en-GB", "ja-JP"}, "en"},
        {{"sv-SE"}, "en"},
        {{"DE-de"}, "en"},  // the tests are case-sensitive
        {{"uk"}, "uk"},
        {{}, "en"},
    };
    // Each list is checked twice, through codeFor directly and through code() after the same list
    // is put into the environment, so both paths must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(Lang::codeFor(c.preferred), c.code) << ::testing::PrintToString(c.preferred);
        prefer(c.preferred);
        EXPECT_EQ(Lang::code(), c.code);
    }
}

// forceKorean follows the forced code. It is nullopt while nothing is forced and false for a
// forced ja. Setting it to true or false forces ko or en, and setting nullopt clears the force so
// that code() falls back to the preferred de.
TEST_F(Localization, ForcedLanguageWinsAndForceKoreanIsAView) {
    prefer({"de-DE"});
    EXPECT_EQ(Lang::forceKorean(), std::nullopt);

    Lang::setForced("ja");
    EXPECT_EQ(Lang::code(), "ja");
    EXPECT_EQ(Lang::forceKorean(), false);

    Lang::setForceKorean(true);
    EXPECT_EQ(Lang::forced(), "ko");
    EXPECT_TRUE(Lang::isKorean());
    Lang::setForceKorean(false);
    EXPECT_EQ(Lang::forced(), "en");
    EXPECT_FALSE(Lang::isKorean());
    Lang::setForceKorean(std::nullopt);
    EXPECT_EQ(Lang::forced(), std::nullopt);
    EXPECT_EQ(Lang::code(), "de");
}

TEST_F(Localization, SupportedCodesInOrder) {
    const std::vector<std::string> expected = {"en", "ko", "de", "es", "fr", "it",
                                               "ja", "nl", "pl", "pt-BR", "uk", "zh-Hans"};
    // The order matters: the table tests below skip the first two entries, en and ko, by position,
    // since their texts come from T's own arguments.
    EXPECT_EQ(Lang::supported, expected);
}

TEST_F(Localization, TextInTheUsersLanguage) {
    struct Case {
        std::vector<std::string> preferred;
        std::string expected;
    };
    // English and Korean come straight from T's two arguments, and other codes go through their
    // table. The expected texts for pt-PT and zh-Hant-TW are therefore read from the shipped pt-BR
    // and zh-Hans tables.
    const Case cases[] = {
        {{"en-US"}, "Cache"},
        {{"ko-KR"}, "캐시"},
        {{"pt-PT"}, realTable("pt-BR").at("Cache")},
        {{"zh-Hant-TW"}, realTable("zh-Hans").at("Cache")},
        {{"sv-SE"}, "Cache"},
    };
    for (const auto& c : cases) {
        prefer(c.preferred);
        EXPECT_EQ(T("Cache", "캐시"), c.expected) << c.preferred.front();
    }
    prefer({"de-DE"});
    // A text missing from the de table falls back to the English argument, not to the Korean one.
    EXPECT_EQ(T("A text no table holds", "없는 글"), "A text no table holds");
}

// With ko forced, T returns its Korean argument even when that is empty, while Localized::text
// treats an empty Korean text as missing and gives the English. A Localized is not looked up in
// any table.
TEST_F(Localization, EmptyKoreanTextDiffersBetweenPairAndRecord) {
    Lang::setForced("ko");
    EXPECT_EQ(T("English", ""), "");
    EXPECT_EQ((Localized{"English", ""}).text(), "English");
    EXPECT_EQ((Localized{"English", "한국어"}).text(), "한국어");
    Lang::setForced("de");
    EXPECT_EQ((Localized{"Cache", "캐시"}).text(), "Cache");  // never through a table
}

// Localized round-trips through JSON as an object with en and ko keys. A document lacking either
// key throws rather than filling in a default.
TEST_F(Localization, LocalizedJsonNeedsBothKeys) {
    const Localized value{"Hello", "안녕"};
    const nlohmann::json j = value;
    EXPECT_EQ(j, nlohmann::json::parse(R"({"en":"Hello","ko":"안녕"})"));
    EXPECT_EQ(j.get<Localized>(), value);
    EXPECT_THROW(nlohmann::json::parse(R"({"en":"Hello"})").get<Localized>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"ko":"안녕"})").get<Localized>(), nlohmann::json::exception);
}

// Keys holding {n} are templates. The English text is matched against the key's literal parts, the
// pieces between them become the numbered values, and those values go into the translation
// wherever it names them, in any order.
TEST_F(Localization, TemplatesFillPlaceholdersWhereTheTranslationPutsThem) {
    const L10n table({
        {"{0} of {1} cleaned", "{1}中 {0} 已清理"},
        {"Moved {0} to {1}", "Nach {1} verschoben: {0}"},
        {"Found {0} items", "{0} Objekte"},
        {"Size (MB): {0}?", "Größe (MB): {0}?"},
        {"Note: {0}", "Hinweis: {0}"},
        {"{1} and {2}", "{2} und {1}"},
        {"Total {0} of {0}", "Insgesamt {0}"},
    });
    struct Case {
        std::string english;
        std::string expected;
    };
    // In "Moved a to b to c" the first " to " after "Moved " ends {0}, so {0} is "a" and {1} is "b
    // to c". A capture may be empty, as "Found  items" shows. With {0} twice in a key, the first
    // capture is used: 4, not 5.
    const Case cases[] = {
        {"3 of 7 cleaned", "7中 3 已清理"},
        // Literal text is matched at its first possible place.
        {"Moved a to b to c", "Nach b to c verschoben: a"},
        {"Found  items", " Objekte"},
        {"Size (MB): 5?", "Größe (MB): 5?"},
        {"Size xMBx: 5?", "Size xMBx: 5?"},  // pattern characters are literal
        {"Note: line one\nline two", "Hinweis: line one\nline two"},
        // A captured text that looks like a placeholder stays as it is.
        {"{1} of 2 cleaned", "2中 {1} 已清理"},
        // No "{0}": an exact entry, matched only literally.
        {"x and y", "x and y"},
        {"{1} and {2}", "{2} und {1}"},
        {"Total 4 of 5", "Insgesamt 4"},
        {"Something else", "Something else"},
    };
    // Each text is translated twice, so a first call must leave nothing behind that changes the
    // second.
    for (const auto& c : cases) {
        EXPECT_EQ(table.translate(c.english), c.expected) << c.english;
        EXPECT_EQ(table.translate(c.english), c.expected) << c.english << " (again)";
    }
}

TEST_F(Localization, ManyPlaceholdersAgainstALongTextThatNeverFits) {
    // Each placeholder may take any text: a matcher that tried their lengths
    // one combination after another would stall on every one of these keys.
    std::map<std::string, std::string> entries;
    // Forty keys, each of eight adjacent placeholders followed by i b's and a c. The 3000-b text
    // holds no c, so no key fits and the text comes back unchanged.
    for (int i = 0; i < 40; ++i) entries["{0}{1}{2}{3}{4}{5}{6}{7}" + std::string(i, 'b') + "c"] = "x{7}y{0}";
    const L10n table(entries);
    const std::string run(3000, 'b');
    EXPECT_EQ(table.translate(run), run);
    // Placeholders take as little as they can, the last one what is left.
    const L10n one(std::map<std::string, std::string>{{"{0}{1}{2}{3}{4}{5}{6}{7}bc", "x{7}y{0}"}});
    // Here {0} to {6} take nothing and {7} takes 2999 b's, leaving the last b and the c for the
    // literal bc. The output is x, then 2999 b's, then y, then the empty {0}.
    EXPECT_EQ(one.translate(run + "c"), "x" + run.substr(1) + "y");
}

// "Deleted 3 files" fits all three keys and takes B, the longest literal start. "Dex files" fits
// De{0} and {0} files and takes C. "Kept 2 files" fits only {0} files.
TEST_F(Localization, LongerLiteralPrefixIsTriedFirst) {
    const L10n table({
        {"{0} files", "A {0}"},
        {"Deleted {0} files", "B {0}"},
        {"De{0} files", "C {0}"},
    });
    EXPECT_EQ(table.translate("Deleted 3 files"), "B 3");
    EXPECT_EQ(table.translate("Dex files"), "C x");
    EXPECT_EQ(table.translate("Kept 2 files"), "A Kept 2");
}

TEST_F(Localization, TableLoadsFromTheResourceFolder) {
    FakeHome resources;
    // The fresh folder holds no xx-later file yet.
    EXPECT_EQ(L10n::table("xx-later", resources.root()), nullptr);

    // A failed load is not remembered: the file is looked for again.
    resources.text("l10n/xx-later.json", R"({"Hello": "Hallo", "{0} left": "{0} übrig"})");
    const auto table = L10n::table("xx-later", resources.root());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->translate("Hello"), "Hallo");
    EXPECT_EQ(table->translate("9 left"), "9 übrig");

    // A loaded table stays for the run.
    resources.text("l10n/xx-later.json", R"({"Hello": "Changed"})");
    // Compares pointers: the very table returned before comes back, not a reload of the changed
    // file.
    EXPECT_EQ(L10n::table("xx-later", resources.root()), table);
}

TEST_F(Localization, UnusableTableFilesGiveNoTable) {
    FakeHome resources;
    // A readable table one level above l10n, where the code "../secret" would lead.
    resources.text("secret.json", R"({"Hello": "leaked"})");
    struct Case {
        std::string code;
        std::string content;
    };
    // A whole file is refused for a top level that is not an object, for any value that is not a
    // string, for text that does not parse, or for being empty.
    const Case cases[] = {
        {"xx-array", R"(["Hello"])"},
        {"xx-number", R"({"Hello": "Hallo", "Count": 3})"},
        {"xx-broken", R"({"Hello": )"},
        {"xx-empty", ""},
    };
    for (const auto& c : cases) {
        resources.text("l10n/" + c.code + ".json", c.content);
        EXPECT_EQ(L10n::table(c.code, resources.root()), nullptr) << c.code;
    }
    // Nor is a table read from a pipe or from endless content.
    ASSERT_EQ(::mkfifo((resources / "l10n/xx-pipe.json").c_str(), 0600), 0);
    // A link to the process's page map, whose content has no end.
    resources.link("l10n/xx-endless.json", "/proc/self/pagemap");
    for (const char* code : {"xx-pipe", "xx-endless"}) EXPECT_EQ(L10n::table(code, resources.root()), nullptr) << code;
    // A code names a file in the folder and nothing outside it.
    EXPECT_EQ(L10n::table("../secret", resources.root()), nullptr);
    EXPECT_EQ(L10n::table("", resources.root()), nullptr);
}

// A forced code with no table file shows the English argument rather than the Korean.
TEST_F(Localization, MissingTableShowsEnglish) {
    Lang::setForced("xx-none");
    EXPECT_EQ(T("Cache", "캐시"), "Cache");
}

TEST_F(Localization, ShippedTablesCoverTheSameSortedKeys) {
    // Skips en and ko by position; the other ten codes each have a shipped file.
    const std::vector<std::string> codes(Lang::supported.begin() + 2, Lang::supported.end());
    ASSERT_EQ(codes.size(), 10u);
    // de serves as the reference key set. Equal size together with every key being present in de
    // means that each table has exactly the same keys.
    const auto english = realTable("de");
    for (const auto& code : codes) {
        SCOPED_TRACE(code);
        const auto table = realTable(code);
        ASSERT_EQ(table.size(), english.size());
        for (const auto& [key, value] : table) {
            EXPECT_TRUE(english.contains(key)) << key;
            EXPECT_FALSE(value.empty()) << key;
        }
        // Each table must really translate the administrator prompt instead of repeating its
        // English.
        EXPECT_NE(table.at("Kelvra Vima needs an administrator to finish this task."),
                  "Kelvra Vima needs an administrator to finish this task.");

        // One entry a line, in key order, so that additions merge cleanly.
        std::istringstream lines(readFile(realTables / (code + ".json")));
        std::string line, previous;
        std::getline(lines, line);
        EXPECT_EQ(line, "{");
        // Every entry line is parsed on its own as a one-key object. The strict less-than against
        // the previous key checks the order and also catches a repeated key.
        while (std::getline(lines, line) && line != "}") {
            ASSERT_TRUE(line.starts_with("  \"")) << line;
            if (line.ends_with(",")) line.pop_back();
            const auto entry = nlohmann::json::parse("{" + line + "}", nullptr, false);
            ASSERT_TRUE(entry.is_object() && entry.size() == 1) << line;
            const auto key = entry.begin().key();
            EXPECT_LT(previous, key);
            previous = key;
        }
        EXPECT_EQ(line, "}");
    }
}

TEST_F(Localization, EveryFoundationTextHasATranslationInEachTable) {
    // Gathers every LeftoverKind label (values 0 through system), every ignore-category title and
    // the admin prompt, in whichever language is forced at the time of the call.
    auto englishTexts = [] {
        std::vector<std::string> texts;
        for (int k = 0; k <= static_cast<int>(LeftoverKind::system); ++k)
            texts.push_back(LeftoverKinds::label(static_cast<LeftoverKind>(k)));
        for (auto category : IgnoreCategories::allCases) texts.push_back(IgnoreCategories::title(category));
        texts.push_back(AdminTask::standardPrompt());
        return texts;
    };
    Lang::setForced("en");
    const auto english = englishTexts();
    // Pins the counts at 15 leftover kinds, 11 categories and one prompt, so a change to either
    // enum shows here.
    ASSERT_EQ(english.size(), 15u + 11u + 1u);
    for (auto code = Lang::supported.begin() + 2; code != Lang::supported.end(); ++code) {
        const auto table = realTable(*code);
        Lang::setForced(*code);
        const auto shown = englishTexts();
        // The two lists line up by position: each shown text must be the table's entry for the
        // English text at the same index.
        for (std::size_t i = 0; i < english.size(); ++i) {
            ASSERT_TRUE(table.contains(english[i])) << *code << ": " << english[i];
            EXPECT_EQ(shown[i], table.at(english[i])) << *code;
        }
    }
}

}  // namespace

namespace {

// "1 items" reads as a bug: a count picks its form by the plural rules of the
// page's language, English and the tables alike.
TEST_F(Localization, CountsTakeTheFormTheirLanguageGives) {
    // A plural pattern with Polish one, few, many and other branches.
    const std::string files = "{0, plural, one {plik} few {pliki} many {plików} other {pliku}}";
    struct Case {
        std::string code;
        std::int64_t count;
        std::string text;
        std::string expected;
    };
    // Polish 22 takes few, since its rule looks at the last digits. Japanese has only the other
    // form, so even 1 gives b. An exact =0 branch wins over the category for 0. Braces inside a
    // branch stay as text.
    const Case cases[] = {
        {"pl", 1, files, "plik"},
        {"pl", 3, files, "pliki"},
        {"pl", 5, files, "plików"},
        {"pl", 22, files, "pliki"},
        {"ja", 1, "{0, plural, one {a} other {b}}", "b"},
        {"en", 0, "Found {0, plural, =0 {nothing} one {a file} other {files}}.", "Found nothing."},
        {"en", 1, "Found {0, plural, =0 {nothing} one {a file} other {files}}.", "Found a file."},
        {"de", 2, "{0, plural, one {{x}} other {{y} and {z}}}", "{y} and {z}"},
        // Not a choice: kept as written.
        {"en", 1, "{0, plural, one {x}", "{0, plural, one {x}"},
        {"en", 1, "{0} and {1}", "{0} and {1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(choosePlural(c.text, c.code, c.count), c.expected) << c.code << " " << c.count;

    struct Shown {
        std::string code;
        std::int64_t count;
        std::string expected;
    };
    const Shown shown[] = {
        {"en", 1, "1 item"}, {"en", 0, "0 items"}, {"en", 2, "2 items"}, {"ko", 1, "1개"},
        {"pl", 1, "1 element"}, {"pl", 3, "3 elementy"}, {"pl", 5, "5 elementów"},
    };
    for (const auto& s : shown) {
        Lang::setForced(s.code);
        const std::string n = std::to_string(s.count);
        // Tn gets the English singular, the English plural and the Korean text. For pl the three
        // forms come through the table, with the count picking the branch.
        EXPECT_EQ(Tn(s.count, "1 item", n + " items", n + "개"), s.expected) << s.code << " " << s.count;
    }
}

}  // namespace
