#include "foundation/IgnoreList.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/Iso8601.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Entries = std::vector<IgnoreList::Entry>;

const auto noon = *parseIso8601("2026-06-01T12:00:00Z");

json stored(const fs::path& file) { return json::parse(FileIO::read(file).value_or("null")); }

TEST(IgnoreList, IgnoringAgainMovesTheEntryToTheEndWithItsNewDate) {
    FakeHome fixture;
    const IgnoreList list(fixture / "data/ignored-checks.json");
    list.ignore("firewall", std::nullopt);
    list.ignore("gatekeeper", noon);
    list.ignore("firewall", noon + std::chrono::hours(1));
    EXPECT_EQ(list.load(), (Entries{{"gatekeeper", noon}, {"firewall", noon + std::chrono::hours(1)}}));

    list.ignore("sip", std::nullopt);
    EXPECT_EQ(stored(list.file), json::parse(R"([{"id":"gatekeeper","until":"2026-06-01T12:00:00Z"},
        {"id":"firewall","until":"2026-06-01T13:00:00Z"},{"id":"sip"}])"));
}

TEST(IgnoreList, ActiveDropsExpiredEntriesFromTheFileAndEndingNowCountsAsExpired) {
    FakeHome fixture;
    const IgnoreList list(fixture / "ignored-checks.json");
    list.save({{"past", noon - std::chrono::seconds(1)}, {"now", noon}, {"later", noon + std::chrono::seconds(1)},
               {"forever", std::nullopt}});
    EXPECT_EQ(list.active(noon), (std::set<std::string>{"later", "forever"}));
    EXPECT_EQ(list.load(), (Entries{{"later", noon + std::chrono::seconds(1)}, {"forever", std::nullopt}}));

    // Nothing expired: the file is left alone.
    FileIO::writeAtomically(list.file, R"([{"id":"forever","until":null}])");
    EXPECT_EQ(list.active(noon), std::set<std::string>{"forever"});
    EXPECT_EQ(FileIO::read(list.file), R"([{"id":"forever","until":null}])");
}

TEST(IgnoreList, StopIgnoringWritesTheFileEvenWhenNothingWasThere) {
    FakeHome fixture;
    const IgnoreList list(fixture / "data/ignored-checks.json");
    list.stopIgnoring("firewall");
    EXPECT_EQ(FileIO::read(list.file), "[]");
    list.save({{"a", std::nullopt}, {"b", std::nullopt}, {"a", noon}});
    list.stopIgnoring("a");
    EXPECT_EQ(list.load(), (Entries{{"b", std::nullopt}}));
}

TEST(IgnoreList, CorruptFileReadsAsEmptyAndActiveLeavesIt) {
    FakeHome fixture;
    const IgnoreList list(fixture / "ignored-checks.json");
    for (const char* text : {"{", R"([{"until":"2026-06-01T12:00:00Z"}])", R"([{"id":"a","until":"tomorrow"}])"}) {
        FileIO::writeAtomically(list.file, text);
        EXPECT_TRUE(list.load().empty()) << text;
        EXPECT_TRUE(list.active(noon).empty()) << text;
        EXPECT_EQ(FileIO::read(list.file), text);
    }
}

}  // namespace
