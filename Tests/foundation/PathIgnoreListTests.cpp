/*
 * Tests the ignore categories and the path ignore list kept on disk. IgnoreCategory names
 * round-trip, titles differ in each language, and cleanup identifiers are filed under categories.
 * PathIgnoreList keeps one JSON object file that maps a category name to an array of paths.
 * storedList reads that file raw, so the tests can check its exact stored form as well as what the
 * list reports.
 */
#include "foundation/PathIgnoreList.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "foundation/Localization.h"
#include "support/EnumRoundTrip.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Lists = std::map<std::string, std::vector<std::string>>;

// A missing file reads as JSON null instead of throwing, so a comparison fails rather than
// aborting the test.
json storedList(const fs::path& file) { return json::parse(FileIO::read(file).value_or("null")); }

TEST(IgnoreCategory, NamesTitlesAndTheFilingOfCleanupCategories) {
    expectNamesRoundTrip<IgnoreCategory>(ignoreCategory);
    EXPECT_EQ(IgnoreCategories::allCases.front(), IgnoreCategory::systemJunk);
    EXPECT_EQ(IgnoreCategories::allCases.back(), IgnoreCategory::other);
    EXPECT_EQ(name(IgnoreCategory::mailAttachments), "mailAttachments");
    EXPECT_EQ(name(IgnoreCategory::largeFiles), "largeFiles");
    EXPECT_EQ(ignoreCategory("junk"), std::nullopt);
    for (const char* language : {"en", "ko"}) {
        Lang::setForced(language);
        expectDistinctTexts<IgnoreCategory>(IgnoreCategories::title);
    }
    Lang::setForced("en");
    EXPECT_EQ(IgnoreCategories::title(IgnoreCategory::largeFiles), "Large & Old Files");
    Lang::setForced("ko");
    EXPECT_EQ(IgnoreCategories::title(IgnoreCategory::aiClutter), "AI 잔존 파일");
    Lang::setForced(std::nullopt);

    // Installers are filed with large files. caches, an unknown identifier and the empty string
    // all fall to systemJunk.
    const std::pair<const char*, IgnoreCategory> filing[] = {
        {"aitools", IgnoreCategory::aiClutter},   {"large", IgnoreCategory::largeFiles},
        {"installers", IgnoreCategory::largeFiles}, {"mail", IgnoreCategory::mailAttachments},
        {"downloads", IgnoreCategory::downloads}, {"duplicates", IgnoreCategory::duplicates},
        {"similar", IgnoreCategory::similar},     {"caches", IgnoreCategory::systemJunk},
        {"unknown", IgnoreCategory::systemJunk},  {"", IgnoreCategory::systemJunk},
    };
    for (const auto& [id, category] : filing) EXPECT_EQ(IgnoreCategories::of(id), category) << id;
}

// add keeps duplicates, so /a is stored twice under duplicates. remove takes a path out of every
// category and leaves an emptied category as an empty array. reset drops the category's key from
// the file altogether.
TEST(PathIgnoreList, AddsRemovesAndResetsLists) {
    FakeHome fixture;
    const PathIgnoreList list(fixture / "data/ignored-paths.json");
    EXPECT_TRUE(list.paths(IgnoreCategory::duplicates).empty());
    list.add("/a", IgnoreCategory::duplicates);
    list.add("/b", IgnoreCategory::duplicates);
    list.add("/a", IgnoreCategory::duplicates);
    list.add("/a", IgnoreCategory::largeFiles);
    list.add("/c", IgnoreCategory::largeFiles);
    EXPECT_EQ(list.paths(IgnoreCategory::duplicates), (std::vector<std::string>{"/a", "/b", "/a"}));
    EXPECT_EQ(storedList(list.file), json::parse(R"({"duplicates":["/a","/b","/a"],"largeFiles":["/a","/c"]})"));

    list.remove("/a");
    list.remove("/b");
    EXPECT_EQ(list.load(), (Lists{{"duplicates", {}}, {"largeFiles", {"/c"}}}));
    list.reset(IgnoreCategory::largeFiles);
    EXPECT_EQ(storedList(list.file), json::parse(R"({"duplicates":[]})"));
    EXPECT_TRUE(list.paths(IgnoreCategory::largeFiles).empty());
}

// A file's name need not be UTF-8: the list keeps its bytes.
TEST(PathIgnoreList, APathThatIsNotUtf8ReadsBackAsItsBytes) {
    FakeHome fixture;
    const std::string path = "/Users/a/Downloads/inv\xff.pdf";
    PathIgnoreList(fixture / "ignored-paths.json").add(path, IgnoreCategory::downloads);
    EXPECT_EQ(PathIgnoreList(fixture / "ignored-paths.json").paths(IgnoreCategory::downloads),
              std::vector<std::string>{path});
    EXPECT_EQ(FileIO::read(fixture / "ignored-paths.json"), R"({"downloads":["/Users/a/Downloads/inv\udcff.pdf"]})");
}

// A key that names no category, such as handmade, is kept, its paths count in all(), and an add to
// another category leaves it in place.
TEST(PathIgnoreList, KeysThatNameNoCategoryStillCount) {
    FakeHome fixture;
    const PathIgnoreList list(fixture / "ignored-paths.json");
    FileIO::writeAtomically(list.file, R"({"handmade":["/x"],"similar":["/y"]})");
    EXPECT_EQ(list.all(), (std::set<std::string>{"/x", "/y"}));
    list.add("/z", IgnoreCategory::similar);
    EXPECT_EQ(list.load(), (Lists{{"handmade", {"/x"}}, {"similar", {"/y", "/z"}}}));

    // A file whose top level is not an object, whose list is not an array, whose array holds a
    // non-string, or that does not parse reads as wholly empty. The next add then starts a file
    // holding only its own entry.
    for (const char* text : {"[]", R"({"similar":"/y"})", R"({"similar":[1]})", "nope"}) {
        FileIO::writeAtomically(list.file, text);
        EXPECT_TRUE(list.load().empty()) << text;
        EXPECT_TRUE(list.all().empty()) << text;
    }
    list.add("/w", IgnoreCategory::other);
    EXPECT_EQ(list.load(), (Lists{{"other", {"/w"}}}));
}

}  // namespace
