/*
 * Tests how background-task store archives are decoded into flat BTMRecord lists, and how
 * BackgroundItems picks store files out of a folder. ArchiveBuilder, record and store build keyed
 * archives in memory. BTMRecord::decode turns each archive into records, or into an empty optional
 * when the archive is malformed or would grow too large once unfolded. The StoreFolder fixture
 * writes store files into a FakeHome folder and checks which version and which identities
 * btmRecords reads. It also checks when btmRecords gives no result at all.
 */
#include "system/BackgroundTaskStore.h"

#include <gtest/gtest.h>

#include "BTMStoreBuilder.h"
#include "fixtures/FakeHome.h"
#include "support/Unprivileged.h"
#include "system/BackgroundItems.h"

namespace {

using namespace btm;

// SetUp makes `user` the scanner's own identity. The folder tests expect a file of `otherUser` to
// be passed over and a file of `everyone` to be read alongside the user's own.
constexpr const char* user = "11111111-2222-3333-4444-555555555555";
constexpr const char* otherUser = "99999999-2222-3333-4444-555555555555";
constexpr const char* everyone = "FFFFEEEE-DDDD-CCCC-BBBB-AAAA00000000";

// Keeps decode order, so each comparison checks the order of the records as well as their names.
std::vector<std::string> names(const std::vector<BTMRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.name);
    return out;
}

TEST(BTMRecord, FlattensNestedItemsAndLeavesOutHiddenOnes) {
    // Runs once with nested items stored as a list and once as a map, so that both forms must
    // flatten to the same output.
    for (bool asMap : {false, true}) {
        ArchiveBuilder b;
        auto grandchild = record(b, {.name = "Grandchild"});
        auto child = record(b, {.name = "Child", .items = {grandchild}});
        // The test expects a record of this type to be left out while its nested items stay. They
        // come out depth first, parent before child: Child, then Grandchild.
        auto hidden = record(b, {.name = "Hidden", .type = 0x20 | 1, .items = {child}});
        // With no name, the name comes from the executable path, giving "Tool".
        auto second = record(b, {.name = std::nullopt, .executable = "/Applications/Tool.app/Contents/MacOS/Tool"});
        // With neither a name nor an executable, the record is named "?".
        auto nameless = record(b, {});
        auto records = BTMRecord::decode(store(b, {hidden, second, nameless}, asMap));
        ASSERT_TRUE(records);
        EXPECT_EQ(names(*records), (std::vector<std::string>{"Child", "Grandchild", "Tool", "?"}));
    }
}

TEST(BTMRecord, CopiesFieldsAndResolvesPathsAgainstTheirContainer) {
    ArchiveBuilder b;
    auto app = record(b, {.name = "Tool", .type = 0x8, .identifier = "app.id",
                          .url = std::pair{"file:///Applications/Tool.app/", false}});
    auto twin = record(b, {.name = "Twin", .identifier = "app.id", .url = std::pair{"file:///Elsewhere.app/", false}});
    // The container "app.id" is carried by both app and twin. The expected path shows the relative
    // URL resolved against app's URL, not twin's.
    auto helper = record(b, {.name = "Runner", .type = 4, .disposition = 3, .executable = "/x/Runner",
                             .container = "app.id",
                             .url = std::pair{"Contents/Library/LoginItems/Runner.app", true},
                             .developer = "Example Ltd", .team = "ABCDE12345"});
    // No record carries this container identifier, so the relative URL resolves against the root
    // and gives "/Contents/Library/LoginItems/Runner.app".
    auto orphan = record(b, {.name = "Orphan", .container = "no.such.id",
                             .url = std::pair{"Contents/Library/LoginItems/Runner.app", true}});
    // A relative URL that is already absolute is kept as it is, even though its container exists.
    auto absolute = record(b, {.name = "Absolute", .container = "app.id", .url = std::pair{"/Library/x.plist", true}});
    auto records = BTMRecord::decode(store(b, {app, twin, helper, orphan, absolute}));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 5u);

    // Fields in aggregate order, as the values show: name, developer, team, type, disposition,
    // executable, path.
    BTMRecord expected{"Runner", "Example Ltd", "ABCDE12345", 4, 3, "/x/Runner",
                       "/Applications/Tool.app/Contents/Library/LoginItems/Runner.app"};
    EXPECT_EQ((*records)[2], expected);
    // The trailing slash of the file URL is dropped from the path.
    EXPECT_EQ((*records)[0].path, "/Applications/Tool.app");
    EXPECT_EQ((*records)[3].path, "/Contents/Library/LoginItems/Runner.app");
    EXPECT_EQ((*records)[4].path, "/Library/x.plist");
    // A record without an executable gets an empty optional, not an empty string.
    EXPECT_EQ((*records)[0].executable, std::nullopt);
}

// Values of the wrong property-list kind read as missing fields instead of failing the whole
// decode.
TEST(BTMRecord, ReadsUnexpectedKindsAsMissing) {
    ArchiveBuilder b;
    auto notText = b.array({});
    // Here the name points at an array, so it is missing and falls back to "odd" from the
    // executable. The type is a string, so it reads as 0. The url is a plain string rather than a
    // URL object, so there is no path. The single item is not a record and is skipped.
    auto odd = b.object("ItemRecord", {{"name", ArchiveBuilder::ref(notText)},
                                       {"executablePath", ArchiveBuilder::ref(b.string("/bin/odd"))},
                                       {"type", plist_new_string("1")},
                                       {"url", ArchiveBuilder::ref(b.string("file:///x"))},
                                       {"items", ArchiveBuilder::ref(b.array({b.string("not a record")}))}});
    // "%00" decodes to a NUL byte, and a path holding one is refused.
    auto nul = record(b, {.name = "nul", .url = std::pair{"file:///bin/sh%00/x", false}});
    auto records = BTMRecord::decode(store(b, {odd, nul}));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], (BTMRecord{"odd", std::nullopt, std::nullopt, 0, 0, "/bin/odd", std::nullopt}));
    EXPECT_EQ((*records)[1].path, std::nullopt) << "a path holding a NUL";
}

TEST(BTMRecord, MalformedArchivesGiveNoRecords) {
    // A record that lists itself among its items.
    ArchiveBuilder cyclic;
    // Reserving a uid first and filling it later lets the object list its own uid among its items.
    auto self = cyclic.reserve();
    auto items = cyclic.array({self});
    cyclic.fill(self, cyclic.objectValue("ItemRecord", {{"name", ArchiveBuilder::ref(cyclic.string("loop"))},
                                                        {"items", ArchiveBuilder::ref(items)}}));
    // Each level lists the next one twice: unfolding it would never end.
    ArchiveBuilder shared;
    auto level = record(shared, {.name = "leaf"});
    // Forty levels that each list the next one twice would unfold into 2^40 leaves, about 1.1
    // trillion records. Decode must refuse this instead of expanding it.
    for (int i = 0; i < 40; ++i) level = record(shared, {.name = "level", .items = {level, level}});
    ArchiveBuilder wrongTop;
    // The top object has the wrong class, although it sits under the expected key.
    auto notStore = wrongTop.object("BTMUserSettings", {});
    ArchiveBuilder emptyStore;

    EXPECT_FALSE(BTMRecord::decode(store(cyclic, {self})));
    EXPECT_FALSE(BTMRecord::decode(store(shared, {level})));
    EXPECT_FALSE(BTMRecord::decode(wrongTop.bytes("userStore", notStore)));
    // The right class under a different top key also fails: only "userStore" is looked up.
    EXPECT_FALSE(BTMRecord::decode(emptyStore.bytes("somethingElse", emptyStore.object("BTMUserStore", {}))));
    EXPECT_FALSE(BTMRecord::decode("garbage"));
    // A store with no records decodes to an empty list, which is not the same as a failed decode.
    auto none = BTMRecord::decode(emptyStore.bytes("userStore", emptyStore.object("BTMUserStore", {})));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(BTMRecord, OneLargeTextSharedByManyRecordsIsRefused) {
    // A megabyte of name, listed 14000 times: small on disk, gigabytes once
    // every record has its own copy.
    ArchiveBuilder b;
    auto shared = record(b, {.name = std::string(1u << 20, 'x'), .executable = "/Applications/A.app/Contents/MacOS/A"});
    // 14000 copies of a 1 MiB name add up to about 13.7 GiB of text. Decode refuses the store
    // because the text is counted once for each record that holds it.
    EXPECT_FALSE(BTMRecord::decode(store(b, std::vector<ArchiveBuilder::Uid>(14000, shared))));
    // The same record a few times is an ordinary store.
    auto few = BTMRecord::decode(store(b, {shared, shared}));
    ASSERT_TRUE(few);
    EXPECT_EQ(few->size(), 2u);
}

// A store of many records; those of 100,000 records and more are read by
// `make bench` (bench/btm_store.cpp).
TEST(BTMRecord, LargeStoresAreRead) {
    constexpr int count = 5'000;
    // largeStore comes from BTMStoreBuilder and builds a store of `count` records.
    const std::string bytes = largeStore(count);
    auto records = BTMRecord::decode(bytes);
    ASSERT_TRUE(records) << bytes.size() << " bytes";
    ASSERT_EQ(records->size(), static_cast<std::size_t>(count));
    // With count 5000, the expected path of the last record names Tool2499 and Helper2499.
    EXPECT_EQ(records->back().path, "/Applications/Tool" + std::to_string(count / 2 - 1) +
                                        ".app/Contents/Library/LoginItems/Helper" + std::to_string(count / 2 - 1) + ".app");
}

TEST(BTMRecord, LoginItemAndSwitchBits) {
    struct Case {
        std::int64_t type;
        bool loginItem;
    };
    // Types 1, 4 and 9 count as login items; 0, 12 and 20 do not. So 12 and 20, which both have
    // the 4 bit set, show that this bit alone is not enough.
    for (auto c : {Case{1, true}, Case{4, true}, Case{12, false}, Case{20, false}, Case{9, true}, Case{0, false}})
        EXPECT_EQ((BTMRecord{.name = "x", .type = c.type}.isLoginItem()), c.loginItem) << c.type;
    // Disposition 3 reads as enabled and 2 as not.
    EXPECT_TRUE((BTMRecord{.name = "x", .disposition = 3}.enabled()));
    EXPECT_FALSE((BTMRecord{.name = "x", .disposition = 2}.enabled()));
}

TEST(BackgroundTaskStore, VersionFromFileName) {
    struct Case {
        const char* name;
        std::int64_t version;
    };
    // The version is the run of digits right after "-v". A non-digit there gives 0, trailing
    // letters end the number (as in "12b", which gives 12), and a value too large to hold gives 0.
    const Case cases[] = {
        {"BackgroundItems-v13-x.btm", 13},
        {"BackgroundItems-vX13-x.btm", 0},
        {"BackgroundItems-v12b-x.btm", 12},
        {"BackgroundItems-v99999999999999999999999-x.btm", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BackgroundTaskStore::version(c.name), c.version) << c.name;
}

struct StoreFolder : ::testing::Test {
    FakeHome home;
    // The scanner is built on the fake home's environment, with an empty list of paths.
    BackgroundItems scanner{home.environment(), std::vector<std::filesystem::path>{}};

    void SetUp() override {
        // Points the scanner at a folder inside the fake home rather than at a system location.
        scanner.btmFolder = home / "btm";
        scanner.btmUser = user;
    }
    void put(const std::string& version, const std::string& identity, const std::string& recordName) {
        ArchiveBuilder b;
        // Writes a store named BackgroundItems-v<version>-<identity>.btm that holds one record
        // named recordName.
        home.text("btm/BackgroundItems-v" + version + "-" + identity + ".btm", store(b, {record(b, {.name = recordName})}));
    }
};

TEST_F(StoreFolder, ReadsOnlyTheNewestVersionUserFirst) {
    put("4", user, "old mine");
    put("13", otherUser, "theirs");
    put("13", everyone, "everyone");
    // Ends in ".bak", so it is not read, although version 99 would otherwise make it the newest.
    home.text("btm/BackgroundItems-v99-" + std::string(user) + ".btm.bak", "ignored: wrong ending");
    auto records = scanner.btmRecords();
    ASSERT_TRUE(records);
    // Version 13 is the newest. At that version only otherUser and everyone have files, and
    // otherUser's file is not read. The user's own file is only at version 4, so it is skipped.
    EXPECT_EQ(names(*records), (std::vector<std::string>{"everyone"}));

    put("13", user, "mine");
    records = scanner.btmRecords();
    ASSERT_TRUE(records);
    // Once the user has a file at the newest version, its records come before everyone's.
    EXPECT_EQ(names(*records), (std::vector<std::string>{"mine", "everyone"}));
}

TEST_F(StoreFolder, AbsentWhenNothingCanBeRead) {
    EXPECT_FALSE(scanner.btmRecords()) << "no folder";
    home.text("btm/notes.txt", "x");
    EXPECT_FALSE(scanner.btmRecords()) << "no store file";
    home.text("btm/BackgroundItems-v5-" + std::string(user) + ".btm", "not an archive");
    put("4", everyone, "older");
    // The newest version, 5, only has a file that does not decode. There is no fallback to the
    // readable version 4 file, so there is no result.
    EXPECT_FALSE(scanner.btmRecords()) << "newest file does not decode";
    put("5", everyone, "newest");
    // At version 5 everyone's file now decodes, which is enough for a result even though the
    // user's own file still does not decode.
    ASSERT_TRUE(scanner.btmRecords());
    // Without a user identity, no store is read at all.
    scanner.btmUser.reset();
    EXPECT_FALSE(scanner.btmRecords()) << "no user identity";
}

// A store file that says it is empty and never ends is read up to the
// bound of a list file; the other one still counts.
TEST_F(StoreFolder, AStoreFileLeadingToEndlessContentIsPassedOver) {
    // The user's store is a link to a file that keeps producing content, so it must not be read
    // without limit.
    home.link("btm/BackgroundItems-v5-" + std::string(user) + ".btm", "/proc/self/pagemap");
    put("5", everyone, "everyone");
    const auto records = scanner.btmRecords();
    ASSERT_TRUE(records);
    EXPECT_EQ(names(*records), (std::vector<std::string>{"everyone"}));
}

TEST_F(StoreFolder, AbsentWhenTheFolderCannotBeListed) {
    put("5", everyone, "x");
    std::filesystem::permissions(home / "btm", std::filesystem::perms::none);
    // A privileged process could still list a folder with no permissions, so the check runs
    // unprivileged. Status 0 means the lambda found no result.
    int status = runUnprivileged([&] { return !scanner.btmRecords().has_value(); });
    EXPECT_EQ(status, 0);
}

}  // namespace
