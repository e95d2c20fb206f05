/*
 * Checks that the user-visible texts of the cleanup scanners change in every language returned by
 * tableLanguages. The main tests build one fixture, scan it in English, then force each language,
 * rescan and pair items by path, comparing only the fields each case names through fieldOf and
 * expectTranslated; numbers carried inside texts must survive translation. Other tests read the
 * model note through inFreshRun, gather runtime and failure texts for
 * expectTranslatedInEveryTableLanguage, and require a table entry in every language for each
 * two-text rule of the shipped cleanup-paths.json. The fixture clears the forced language after
 * each test.
 */
#include <unistd.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "JunkFixture.h"
#include "fixtures/SyntheticPhotos.h"
#include "cleanup/CacheScanner.h"
#include "cleanup/CleanupPaths.h"
#include "cleanup/CloudScanner.h"
#include "cleanup/ClutterScanner.h"
#include "cleanup/VersionsAndRuntimes.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "platform/CloudFiles.h"
#include "platform/DocumentVersions.h"
#include "support/FreshRun.h"
#include "support/ScriptedRunner.h"
#include "support/TranslationCheck.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;

namespace {

// The values are bits so a case can ask for several fields at once: group | note is 6.
enum Field { label = 1, group = 2, note = 4 };

// A missing group or note yields null, which expectTranslated turns into a failed assertion; the
// final return is reached only for a value outside the enum.
const std::string* fieldOf(const CleanItem& item, Field field) {
    switch (field) {
        case label: return &item.label;
        case group: return item.group ? &*item.group : nullptr;
        case note: return item.note ? &*item.note : nullptr;
    }
    return nullptr;
}

// emplace keeps the first item when two categories list the same path.
std::map<std::string, CleanItem> byPath(const std::vector<CacheCategory>& categories) {
    std::map<std::string, CleanItem> items;
    for (const auto& category : categories)
        for (const auto& item : category.items) items.emplace(item.path, item);
    return items;
}

// Every shown text of `fields` differs from the English one, and is there.
void expectTranslated(const CleanItem& english, const CleanItem& shown, int fields) {
    for (Field field : {label, group, note}) {
        if (!(fields & field)) continue;
        const std::string* en = fieldOf(english, field);
        const std::string* text = fieldOf(shown, field);
        ASSERT_TRUE(en && text) << "field " << field;
        EXPECT_FALSE(text->empty());
        EXPECT_NE(*text, *en);
    }
}

class TranslationCoverage : public ::testing::Test {
protected:
    void TearDown() override { Lang::setForced(std::nullopt); }
};

TEST_F(TranslationCoverage, JunkScanTextsAreShownInEveryTableLanguage) {
    JunkHome h;
    // Each file creates one kind of item the scan should report; all are 4 KiB.
    auto f = [&](const std::string& path) { h.file(path, 4 * KiB); };
    f("home/Library/Caches/com.app.cache/f");
    f("home/Library/Logs/app.log");
    f("home/Library/Containers/com.app.one/Data/Library/Caches/f");
    f("home/Library/Application Support/Slack/Cache/f");
    f("home/Library/Application Support/Spotify/PersistentCache/f");
    f("home/Dropbox/.dropbox.cache/f");
    f("darwin/org.app/f");
    f("home/Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2");
    h.text("home/Library/Preferences/broken.plist", "not a property list");
    f("root/Library/Caches/org.sys/f");
    f("root/Users/Deleted Users/olduser/f");
    const fs::path report = h.file("home/Documents/Report.pages", 4 * KiB);
    const std::vector<fs::path> versions = {h.file("store/v1", 4 * KiB), h.file("store/v2", 4 * KiB)};
    // The first member returns the two stored versions for the report and none for any other
    // document; the second is left empty.
    h.versions = DocumentVersions::Store{
        [=](const fs::path& doc) { return doc == report ? versions : std::vector<fs::path>{}; }, {}};
    f("home/Library/Developer/Xcode/DerivedData/MyApp-abc/f");
    f("home/Library/Developer/CoreSimulator/Devices/ABC-123/f");
    f("home/Library/Application Support/MobileSync/Backup/newest/f");
    f("home/Library/Application Support/MobileSync/Backup/older/f");
    // An old timestamp on the second backup makes the first the newest one, and only that case
    // expects a note.
    h.touch("home/Library/Application Support/MobileSync/Backup/older", 1500000000);
    f("home/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/a.pdf");
    f("home/Library/Mail Downloads/b.pdf");
    f("home/Library/Caches/Homebrew/bottle");
    f("home/.local/share/claude/versions/1.0.0");
    f("home/.local/share/claude/versions/2.0.0");
    // The Trash folder on the volume is named by the running user's id, as the case list below
    // also builds it.
    f("root/Volumes/Backup/.Trashes/" + std::to_string(::getuid()) + "/f");

    struct Case {
        std::string path;
        int fields;
    };
    // Each case pairs an item path with the fields whose text must differ from English; fields not
    // listed are not checked.
    const Case cases[] = {
        {h.path("home/Library/Containers/com.app.one/Data/Library/Caches"), group},
        {h.path("home/Library/Application Support/Slack/Cache"), group},
        {h.path("home/Library/Application Support/Spotify/PersistentCache"), label},
        {h.path("home/Dropbox/.dropbox.cache"), label},
        {h.path("darwin/org.app"), group},
        {h.path("home/Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2"), label | group},
        {h.path("home/Library/Preferences/broken.plist"), group},
        {h.path("root/Library/Caches/org.sys"), group},
        {h.path("root/Users/Deleted Users/olduser"), group | note},
        {"versions:" + report.string(), group | note},
        {h.path("home/Library/Developer/Xcode/DerivedData/MyApp-abc"), group},
        {h.path("home/Library/Developer/CoreSimulator/Devices/ABC-123"), group | note},
        {h.path("home/Library/Application Support/MobileSync/Backup/newest"), group | note},
        {h.path("home/Library/Application Support/MobileSync/Backup/older"), group},
        {h.path("home/Library/Containers/com.apple.mail/Data/Library/Mail Downloads"), label},
        {h.path("home/Library/Mail Downloads"), label},
        {h.path("home/Library/Caches/Homebrew"), label},
        {h.path("home/.local/share/claude/versions/1.0.0"), group},
        {h.path("root/Volumes/Backup/.Trashes/" + std::to_string(::getuid())), group},
    };

    const CacheScanner scanner = h.scanner();
    Lang::setForced("en");
    // Both runs pass the same value to scan; every case must be present in English before any
    // language is compared.
    const auto english = scanner.scan(100'000'000);
    const auto englishItems = byPath(english);
    for (const auto& c : cases) ASSERT_TRUE(englishItems.contains(c.path)) << c.path;

    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        Lang::setForced(code);
        const auto shown = scanner.scan(100'000'000);
        // Categories are compared by position, so each scan must return them in the same order in
        // every language.
        ASSERT_EQ(shown.size(), english.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(english[i].id);
            // Xcode's name stays as it is in every language.
            if (english[i].id == "xcode") {
                EXPECT_EQ(shown[i].title, "Xcode");
            } else {
                EXPECT_NE(shown[i].title, english[i].title);
            }
            EXPECT_NE(shown[i].detail, english[i].detail);
        }
        const auto items = byPath(shown);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            ASSERT_TRUE(items.contains(c.path));
            expectTranslated(englishItems.at(c.path), items.at(c.path), c.fields);
        }
        // The count of older versions survives the translation.
        EXPECT_NE(items.at("versions:" + report.string()).note->find('2'), std::string::npos);
    }
}

TEST_F(TranslationCoverage, ModelNoteIsShownInEveryTableLanguage) {
    auto noteIn = [](const std::string& code) {
        // The note is read inside inFreshRun for each code, with the language forced before the
        // call.
        return inFreshRun(code, [](const std::string& language) {
            Lang::setForced(language);
            return CacheScanner::modelNote();
        });
    };
    const auto english = noteIn("en");
    ASSERT_TRUE(english && !english->empty());
    for (const auto& code : tableLanguages()) {
        const auto shown = noteIn(code);
        ASSERT_TRUE(shown) << code;
        EXPECT_FALSE(shown->empty()) << code;
        EXPECT_NE(*shown, *english) << code;
    }
}

TEST_F(TranslationCoverage, ClutterTextsAreShownInEveryTableLanguage) {
    using namespace SyntheticPhotos;
    FakeHome home;
    // The same photo twice: one pair of duplicates and one group of similar
    // images. Padded past the smallest size the image search looks at.
    const fs::path photo = home.folder("Pictures") / "beach.jpg";
    ASSERT_TRUE(writeJpeg(photo, render(randomScene(4), 480, 360), 92));
    // Padding past 60000 bytes keeps the photo above the size the image search skips; the copy is
    // byte-identical, so it is both a duplicate and a similar image.
    if (fs::file_size(photo) < 60000) fs::resize_file(photo, 60000);
    fs::copy_file(photo, home / "Pictures/beach copy.jpg");
    home.file("Downloads/setup.zip", 4 * KiB);

    const ClutterScanner scanner(home.root());
    auto clutter = [&] {
        // Indexes below follow this order: 0 duplicates, 1 similar images, 2 downloads.
        return std::vector<CacheCategory>{scanner.duplicates(1), scanner.similarImages(0.45f, 2000),
                                          scanner.downloads()};
    };
    Lang::setForced("en");
    const auto english = clutter();
    const auto englishItems = byPath(english);
    const std::string keeper = (home / "Pictures/beach.jpg").string();
    const std::string other = (home / "Pictures/beach copy.jpg").string();
    const std::string download = (home / "Downloads/setup.zip").string();
    ASSERT_EQ(english[0].items.size(), 2u);
    ASSERT_EQ(english[1].items.size(), 2u);
    ASSERT_EQ(english[2].items.size(), 1u);

    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        Lang::setForced(code);
        const auto shown = clutter();
        ASSERT_EQ(shown.size(), english.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(english[i].id);
            // "Downloads" is also the word for it in several languages.
            if (english[i].id != "downloads") {
                EXPECT_NE(shown[i].title, english[i].title);
            }
            EXPECT_NE(shown[i].detail, english[i].detail);
        }
        // The duplicate with a note is the one to keep; its note is compared with the English
        // keeper's note.
        const auto duplicate = std::find_if(shown[0].items.begin(), shown[0].items.end(),
                                            [](const CleanItem& item) { return item.note.has_value(); });
        ASSERT_NE(duplicate, shown[0].items.end());
        const auto englishKeeper = std::find_if(english[0].items.begin(), english[0].items.end(),
                                                [](const CleanItem& item) { return item.note.has_value(); });
        expectTranslated(*englishKeeper, *duplicate, note);

        std::map<std::string, CleanItem> similar;
        for (const auto& item : shown[1].items) similar.emplace(item.path, item);
        ASSERT_TRUE(similar.contains(keeper) && similar.contains(other));
        for (const auto& path : {keeper, other}) {
            const CleanItem& en = *std::find_if(english[1].items.begin(), english[1].items.end(),
                                                [&](const CleanItem& item) { return item.path == path; });
            // Both similar images get their group checked; only the one with a note also has that
            // note checked.
            expectTranslated(en, similar.at(path), en.note ? group | note : group);
            // The group number survives the translation.
            EXPECT_NE(similar.at(path).group->find('1'), std::string::npos);
        }
        ASSERT_EQ(shown[2].items.size(), 1u);
        // The download is checked on its group text only.
        expectTranslated(englishItems.at(download), shown[2].items[0], group);
    }
}

TEST_F(TranslationCoverage, SpecialItemAndCloudTextsAreShownInEveryTableLanguage) {
    FakeHome home;
    Environment env = home.environment();
    const fs::path report = home.file("Documents/Report.pages", 4 * KiB);
    const fs::path version = home.file("store/v1", 4 * KiB);
    // A copy already in the Trash under the name the first version would take.
    home.text(".Trash/Report version 1.pages", "already here");
    env.versions = DocumentVersions::Store{
        [=](const fs::path& doc) { return doc == report ? std::vector<fs::path>{version} : std::vector<fs::path>{}; },
        [](const fs::path&) { return std::nullopt; }};
    ScriptedRunner refusing;
    // The runtime delete command is scripted to exit with status 1, so the tool's refusal becomes
    // a failure text.
    refusing.on("runtime delete", ShellResult{"", "", 1, false});
    env.runnerFor = refusing.maker();
    // One deletable runtime, enough for runtimes to return an item with a group and a note.
    const std::string runtimes =
        R"({"A": {"identifier": "AAA", "deletable": true, "version": "17.5", "sizeBytes": 1000}})";
    const fs::path cloudFile = home.file("Documents/notes.txt", 4 * KiB);

    auto texts = [&] {
        const auto runtime = SpecialItems::runtimes(runtimes).at(0);
        std::vector<std::string> out = {*runtime.group, *runtime.note};
        for (const auto& failure :
             SpecialItems::run({runtime, CleanItem{"versions:" + report.string(), "Report.pages", 0,
                                                   LeftoverKind::other, false, std::nullopt, std::nullopt,
                                                   std::nullopt}},
                               env)) {
            out.push_back(failure.reason);
        }
        // The file has no cloud state, so unsync returns a text for it.
        out.push_back(CloudScanner(env).unsync({{cloudFile, 4096, std::nullopt}}).at(0).second);
        return out;
    };
    // Runtime group and note, the tool's refusal, the failed copy, no cloud.
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 5u);
}

TEST_F(TranslationCoverage, ShippedRuleTextsHaveATranslationInEveryTable) {
    // The shipped rule file, not the one of the junk-scan tests.
    const auto text = FileIO::read(fs::path(VIMA_RESOURCE_DIR) / "cleanup-paths.json");
    ASSERT_TRUE(text);
    std::string error;
    const auto rules = CleanupPaths::decode(*text, error);
    ASSERT_TRUE(rules) << error;
    // A list of two texts is shown through the tables; one text stays as it is.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [category, list] : rules->ours) {
        for (const auto& rule : list) {
            for (const auto* texts : {&rule.label, &rule.group, &rule.note}) {
                // Only lists with at least two texts count; their first two texts are kept as a
                // pair for lookup through T.
                if (texts->size() >= 2) pairs.emplace_back((*texts)[0], (*texts)[1]);
            }
        }
    }
    ASSERT_FALSE(pairs.empty());
    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        const auto table = FileIO::read(fs::path(VIMA_RESOURCE_DIR) / "l10n" / (code + ".json"));
        ASSERT_TRUE(table);
        // Each language table is read as a flat map from English text to translation.
        const auto entries = nlohmann::json::parse(*table).get<std::map<std::string, std::string>>();
        Lang::setForced(code);
        for (const auto& [english, korean] : pairs) {
            ASSERT_TRUE(entries.contains(english)) << english;
            // With the language forced, T on a rule's pair must return exactly the table's entry
            // for its English text.
            EXPECT_EQ(T(english, korean), entries.at(english));
        }
    }
}

}  // namespace
