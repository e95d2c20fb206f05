/*
 * Checks ClutterScanner's duplicate finder on a FakeHome. copyNumber reads copy suffixes from
 * names, keeper picks which of a set of identical files stays, and digest hashes a file's leading
 * bytes in whole MiB chunks. files walks the home for large visible regular files, and duplicates
 * groups those of identical content into a "duplicates" category with one unticked keeper per
 * group. Helper functions make reproducible random content and an independent SHA-256, so groups
 * can be checked against whole-file digests. The fixture forces English and gives each test a
 * fresh home.
 */
#include "cleanup/ClutterScanner.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"
#include "support/Unprivileged.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;
using Date = ClutterScanner::Date;

namespace {

// Reproducible bytes that differ from seed to seed.
std::string content(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on every run; each byte is the low eight bits of one
    // 32-bit draw.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// An independent SHA-256 from OpenSSL, written as two lowercase hex digits per byte, to check the
// scanner's digests and group names against.
std::string sha256(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
    std::string text;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", out[i]);
        text += pair;
    }
    return text;
}

// Dates count seconds since the epoch on the scanner's clock.
Date at(std::int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

// The parts of an item the tests compare: its label, whether it is ticked by default, its group
// and its note.
struct Row {
    std::string label;
    bool ticked;
    std::optional<std::string> group;
    std::optional<std::string> note;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows(const CacheCategory& category) {
    std::vector<Row> out;
    for (const CleanItem& item : category.items) out.push_back({item.label, item.selectedByDefault, item.group, item.note});
    return out;
}

class ClutterScannerTest : public ::testing::Test {
protected:
    void SetUp() override { Lang::setForced(std::string("en")); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    FakeHome home;
    ClutterScanner scanner{home.root()};
};

// " copy" counts 1, " copy N" counts N, and " (N)" counts N, with "(0)" and a number too large to
// hold both counting 1 and "(007)" counting 7. The suffix must sit just before the last extension,
// or at the end when there is none ("report (12)" gives 12). So "x (1).tar.gz", "a (1) b",
// "copy2", "Copy", "()" and a missing space all give 0.
TEST(CopyNumber, FollowsTheCopyNamesOfTheFinder) {
    struct Case {
        const char* path;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"/u/report.pdf", 0},       {"/u/report copy.pdf", 1},   {"/u/report (1).pdf", 1},
        {"/u/report (0).pdf", 1},   {"/u/report (3).pdf", 3},    {"/u/report copy 2.pdf", 2},
        {"/u/report Copy.pdf", 0},  {"/u/report(2).pdf", 0},     {"/u/report (12)", 12},
        {"/u/a (1) b.pdf", 0},      {"/u/report copy2.pdf", 0},  {"/u/x (1).tar.gz", 0},
        {"/u/big (99999999999999999999999).pdf", 1},             {"/u/report (007).pdf", 7},
        {"/u/report ().pdf", 0},    {"/u/report copy 1.pdf", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ClutterScanner::copyNumber(c.path), c.expected) << c.path;
}

// Each case returns the index of the file kept, and the cases show the rules in order. The lower
// copy number wins first. Next the shorter name wins, counted in perceived characters, so "é" made
// of e and an accent is 1 against "ab" at 2, and "a\r\nb" is 3 against "Abcd" at 4. Then the older
// date wins, and a missing date loses. A photo library or Downloads path loses, fewer path
// components win, and then text order decides. On a full tie the first file is kept.
TEST(Keeper, AppliesItsRulesInOrder) {
    struct Case {
        const char* why;
        std::vector<std::string> paths;
        std::vector<std::optional<Date>> modified;
        std::size_t expected;
    };
    const Case cases[] = {
        {"copy number", {"/u/Documents/a (1).jpg", "/u/Documents/a.jpg"}, {at(10), at(20)}, 1},
        {"shorter name among copies", {"/u/x copy.pdf", "/u/x (1).pdf"}, {at(10), at(10)}, 1},
        // One user-perceived character: e and a combining accent.
        {"perceived name length", {"/u/ab.jpg", "/u/e\xCC\x81.jpg"}, {at(10), at(10)}, 1},
        // CR LF is one character too, in a name of ASCII only.
        {"perceived ASCII length", {"/u/Abcd.jpg", "/u/a\r\nb.jpg"}, {at(10), at(10)}, 1},
        {"older date", {"/u/b.jpg", "/u/a.jpg"}, {at(20), at(10)}, 1},
        {"no date loses", {"/u/a.jpg", "/u/b.jpg"}, {std::nullopt, at(99)}, 1},
        {"photo library loses", {"/u/P.photoslibrary/a.jpg", "/u/Pictures/a.jpg"}, {at(10), at(10)}, 1},
        {"Downloads loses", {"/u/Downloads/r.pdf", "/u/Documents/r.pdf"}, {at(10), at(10)}, 1},
        {"fewer components", {"/u/Documents/x/r.pdf", "/u/Movies/r.pdf"}, {at(10), at(10)}, 1},
        {"text order", {"/u/Movies/r.pdf", "/u/Music/r.pdf"}, {at(10), at(10)}, 0},
        {"first on a full tie", {"/u/r.pdf", "/u/r.pdf"}, {std::nullopt, std::nullopt}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ClutterScanner::keeper(c.paths, c.modified), c.expected) << c.why;
}

// The first check compares against the known SHA-256 of "abc". The limit is rounded up to whole
// MiB with at least one: 10 and 0 both read 1 MiB, and MiB + 1 reads 2 MiB. With no limit the
// whole file is hashed.
TEST_F(ClutterScannerTest, DigestIsTheHexSha256OfTheLeadingBytes) {
    const std::string data = content(3 * MiB + 17, 1);
    fs::path file = home.text("f", data);
    EXPECT_EQ(ClutterScanner::digest(home.text("abc", "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ClutterScanner::digest(file), sha256(data));
    EXPECT_EQ(ClutterScanner::digest(file, MiB), sha256(data.substr(0, MiB)));
    // Reading goes by whole chunks of a MiB.
    EXPECT_EQ(ClutterScanner::digest(file, 10), sha256(data.substr(0, MiB)));
    EXPECT_EQ(ClutterScanner::digest(file, 0), sha256(data.substr(0, MiB)));
    EXPECT_EQ(ClutterScanner::digest(file, MiB + 1), sha256(data.substr(0, 2 * MiB)));
}

// A missing file fails to open; a folder opens but fails its first read, and either way no digest
// is given.
TEST_F(ClutterScannerTest, DigestIsNothingWhenTheFileCannotBeReadToTheEnd) {
    EXPECT_EQ(ClutterScanner::digest(home / "missing"), std::nullopt);
    // Opens, then fails its first read.
    EXPECT_EQ(ClutterScanner::digest(home.folder("Documents")), std::nullopt);
}

// The minimum is inclusive, so exact.bin at 1000000 is in and small.bin at 999999 is out. Hidden
// files and folders, .app and .photoslibrary packages, and links to files or folders are all
// skipped. The result comes in path order, Documents before Downloads before Music.
TEST_F(ClutterScannerTest, WalkListsVisibleRegularFilesFromTheMinimumInFolderOrder) {
    home.file("Music/m.mp3", 1000000);
    home.file("Documents/sub/small.bin", 999999);
    home.file("Documents/sub/exact.bin", 1000000);
    home.file("Documents/big.bin", 3000000);
    home.file("Documents/.hidden.bin", 3000000);
    home.file("Documents/.cache/inside.bin", 3000000);
    home.file("Documents/Tool.app/Contents/payload.bin", 3000000);
    home.file("Pictures/Lib.photoslibrary/originals/p.jpg", 3000000);
    home.link("Documents/link.bin", home / "Documents/big.bin");
    home.link("Desktop/linked", home / "Documents/sub");
    home.file("Downloads/d.zip", 2000000);
    home.touch("Downloads/d.zip", 1700000000);

    std::vector<std::string> paths;
    for (const auto& f : scanner.files(1000000)) paths.push_back(f.url.string());
    EXPECT_EQ(paths, (std::vector<std::string>{home.path("Documents/big.bin"), home.path("Documents/sub/exact.bin"),
                                               home.path("Downloads/d.zip"), home.path("Music/m.mp3")}));

    auto found = scanner.files(1000000);
    // A found file carries its path, its size in bytes and its modification date.
    EXPECT_EQ(found[2], (ClutterScanner::FoundFile{home / "Downloads/d.zip", 2000000, at(1700000000)}));
}

// Extensions are lowercased before they are compared, so "A.JPG" matches "jpg". A file with no
// extension is dropped, and leaveOut keeps the whole Downloads folder out of the walk.
TEST_F(ClutterScannerTest, WalkFiltersByLowercasedExtensionAndLeavesFoldersOut) {
    home.file("Pictures/A.JPG", 60000);
    home.file("Pictures/b.png", 60000);
    home.file("Pictures/c.txt", 60000);
    home.file("Pictures/noext", 60000);
    home.file("Downloads/d.jpg", 60000);
    scanner.leaveOut = {"Downloads"};

    std::vector<std::string> names;
    for (const auto& f : scanner.files(50000, std::set<std::string>{"jpg", "png"})) names.push_back(f.url.filename());
    EXPECT_EQ(names, (std::vector<std::string>{"A.JPG", "b.png"}));
}

// With the stop raised beforehand, the walk returns nothing and duplicates has no items to offer.
TEST_F(ClutterScannerTest, RaisedStopEndsTheWalk) {
    home.file("Documents/a.bin", 2000000);
    scanner.stop = std::make_shared<StopFlag>();
    scanner.stop->stop();
    EXPECT_TRUE(scanner.files(1).empty());
    EXPECT_TRUE(scanner.duplicates(1).items.empty());
}

// All three files share the same content, so they form one group. a.jpg has copy number 0 against
// 1 for the other two, so it is the keeper: unticked and noted, while the copies are ticked for
// removal.
TEST_F(ClutterScannerTest, IdenticalFilesFormOneGroupWithOneKeeper) {
    const std::string data = content(5000000, 7);
    home.text("Documents/a.jpg", data);
    home.text("Documents/a (1).jpg", data);
    home.text("Desktop/a copy.jpg", data);
    home.text("Documents/other.jpg", content(5000000, 8));
    home.touch("Documents/a.jpg", 1600000000);

    CacheCategory category = scanner.duplicates(1000000);
    EXPECT_EQ(category.id, "duplicates");
    EXPECT_EQ(category.title, "Duplicates");
    EXPECT_EQ(category.detail,
              "Files that are exactly the same. One copy of each stays, chosen by the copy number, name length, age "
              "and place.");
    EXPECT_FALSE(category.unreadable);
    EXPECT_FALSE(category.reportOnly);
    EXPECT_TRUE(category.leftOut.empty());

    // The group name is the first eight hex digits of the whole-file digest.
    const std::string group = sha256(data).substr(0, 8);
    // Sorted by group, then path: Desktop before Documents.
    EXPECT_EQ(rows(category), (std::vector<Row>{{"a copy.jpg", true, group, std::nullopt},
                                                {"a (1).jpg", true, group, std::nullopt},
                                                {"a.jpg", false, group, "The copy to keep"}}));
    const CleanItem& keeper = category.items[2];
    EXPECT_EQ(keeper.path, home.path("Documents/a.jpg"));
    // bytes is the length written, and lastUsed is the modification date set by touch.
    EXPECT_EQ(keeper.bytes, 5000000);
    EXPECT_EQ(keeper.kind, LeftoverKind::other);
    EXPECT_EQ(keeper.lastUsed, at(1600000000));
}

// The title, detail and note are looked up at scan time in the forced language.
TEST_F(ClutterScannerTest, TitlesFollowTheLanguage) {
    const std::string data = content(1000000, 3);
    home.text("Documents/a.bin", data);
    home.text("Documents/b.bin", data);
    Lang::setForced(std::string("ko"));
    CacheCategory category = scanner.duplicates(1000000);
    EXPECT_EQ(category.title, "중복 파일");
    EXPECT_EQ(category.detail, "내용이 완전히 같은 파일입니다. 사본 번호, 이름 길이, 날짜, 위치로 고른 하나는 남깁니다.");
    ASSERT_EQ(category.items.size(), 2u);
    // a.bin wins on text order after equal copy number and name length, and sorts first, so
    // items[0] is the keeper.
    EXPECT_EQ(category.items[0].note, "남길 사본");
}

// The sizes sit around the 1 MiB chunk: just under, exact, one byte over, and several chunks plus
// 17. Each size differs from the others, so the four pairs cannot mix, and they give four groups
// of two.
TEST_F(ClutterScannerTest, GroupsFollowWholeContentAcrossChunkBoundaries) {
    // Each size once as an identical pair; the group names the whole-file digest.
    const std::int64_t sizes[] = {1000000, MiB, MiB + 1, 3 * MiB + 17};
    std::set<std::string> expected;
    for (unsigned i = 0; i < std::size(sizes); ++i) {
        const std::string data = content(static_cast<std::size_t>(sizes[i]), 100 + i);
        home.text("Documents/" + std::to_string(i) + "/one.bin", data);
        home.text("Movies/" + std::to_string(i) + "/two.bin", data);
        expected.insert(sha256(data).substr(0, 8));
    }
    CacheCategory category = scanner.duplicates(1000000);
    std::set<std::string> groups;
    for (const CleanItem& item : category.items) groups.insert(*item.group);
    EXPECT_EQ(category.items.size(), 8u);
    EXPECT_EQ(groups, expected);
}

// Each pair here must fail for a different reason: equal only in the first MiB, equal in size,
// head and tail, equal but under the minimum, or with only one copy visible to the walk. leftOut
// stays empty too.
TEST_F(ClutterScannerTest, FilesThatOnlyLookAlikeFormNoGroup) {
    const std::string head = content(MiB, 11);
    const std::string tail = content(4 * MiB, 12);
    // Same first MiB, different rest.
    home.text("Documents/late1.bin", head + content(MiB, 13));
    home.text("Documents/late2.bin", head + content(MiB, 14));
    // Same size, head and tail; one byte apart in the middle.
    std::string trap = tail;
    trap[2 * MiB] ^= 1;
    home.text("Documents/trap1.bin", tail);
    home.text("Documents/trap2.bin", trap);
    // Equal but below the minimum.
    const std::string small = content(999999, 15);
    home.text("Documents/small1.bin", small);
    home.text("Documents/small2.bin", small);
    // Copies the walk never sees.
    const std::string hidden = content(2000000, 16);
    home.text("Documents/seen.bin", hidden);
    home.text("Documents/.seen.bin", hidden);
    home.text("Documents/App.app/seen.bin", hidden);
    home.link("Documents/seen-link.bin", home / "Documents/seen.bin");
    home.text("Downloads/seen.bin", hidden);
    scanner.leaveOut = {"Downloads"};

    CacheCategory category = scanner.duplicates(1000000);
    EXPECT_TRUE(category.items.empty());
    EXPECT_TRUE(category.leftOut.empty());
}

// Names, lengths and dates are equal, so the Downloads rule decides. The Documents copy sorts
// first by path and is the unticked keeper.
TEST_F(ClutterScannerTest, DownloadsCopyIsNotTheKeeper) {
    const std::string data = content(1500000, 21);
    home.text("Downloads/r.pdf", data);
    home.text("Documents/r.pdf", data);
    home.touch("Downloads/r.pdf", 1650000000);
    home.touch("Documents/r.pdf", 1650000000);
    CacheCategory category = scanner.duplicates(1000000);
    ASSERT_EQ(category.items.size(), 2u);
    EXPECT_EQ(category.items[0].path, home.path("Documents/r.pdf"));
    EXPECT_FALSE(category.items[0].selectedByDefault);
    EXPECT_TRUE(category.items[1].selectedByDefault);
}

TEST_F(ClutterScannerTest, FilesThatCannotBeReadJoinNoGroup) {
    // The test needs a process that runs as root or one whose file permissions take effect.
    if (geteuid() != 0 && !permissionsApply()) GTEST_SKIP() << "permissions do not apply here";
    const std::string data = content(2000000, 31);
    home.text("Documents/open.bin", data);
    chmod(home.text("Documents/shut1.bin", data).c_str(), 0);
    chmod(home.text("Documents/shut2.bin", content(2000000, 32)).c_str(), 0);
    chmod(home.text("Documents/shut3.bin", content(2000000, 33)).c_str(), 0);
    // An unreadable file first in its group does not hide the copies after it.
    const std::string copies = content(3000000, 34);
    chmod(home.text("Desktop/0.bin", copies).c_str(), 0);
    home.text("Desktop/1.bin", copies);
    home.text("Desktop/2.bin", copies);
    // The walk reads no contents, so it still lists all seven files. shut1 copies open.bin but
    // cannot be read, so open.bin has no partner. shut2 and shut3 are unreadable and differ, and
    // must not be grouped. 0.bin is unreadable, yet 1.bin and 2.bin still pair.
    int status = runUnprivileged([&] {
        std::vector<std::string> paths;
        for (const CleanItem& item : scanner.duplicates(1000000).items) paths.push_back(item.path);
        // Two unreadable files must not pass for copies of each other.
        return scanner.files(1000000).size() == 7 &&
               paths == std::vector<std::string>{home.path("Desktop/1.bin"), home.path("Desktop/2.bin")};
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ClutterScannerTest, CopiesAreFoundWhenTheFirstFileDiffers) {
    std::string data = content(3 * MiB, 51);
    home.text("Documents/b.bin", data);
    home.text("Documents/c.bin", data);
    data[MiB + 5] ^= 1;
    home.text("Documents/a.bin", data);
    CacheCategory category = scanner.duplicates(1000000);
    ASSERT_EQ(category.items.size(), 2u);
    EXPECT_EQ(category.items[0].path, home.path("Documents/b.bin"));
    EXPECT_EQ(category.items[1].path, home.path("Documents/c.bin"));
}

TEST_F(ClutterScannerTest, ManyFilesOfOneSizeSplitIntoTheirSetsOfCopies) {
    // More members than one comparison takes at once, the first of them a copy
    // of some, the others copies of another file or of none.
    const std::string a = content(1000000, 61);
    std::string b = a;
    b[300000] ^= 1;
    std::string c = a;
    c[600000] ^= 1;
    // The 17 a files sort ahead of the others. b and c each differ from a inside the first MiB,
    // and c matches nothing, so 33 items form two groups.
    for (int i = 0; i < 17; ++i) home.text("Documents/a" + std::to_string(100 + i) + ".bin", a);
    for (int i = 0; i < 16; ++i) home.text("Documents/b" + std::to_string(100 + i) + ".bin", b);
    home.text("Documents/c.bin", c);
    CacheCategory category = scanner.duplicates(1000000);
    std::map<std::string, std::set<std::string>> groups;
    for (const CleanItem& item : category.items) groups[*item.group].insert(item.label.substr(0, 1));
    EXPECT_EQ(category.items.size(), 33u);
    EXPECT_EQ(groups, (std::map<std::string, std::set<std::string>>{{sha256(a).substr(0, 8), {"a"}},
                                                                    {sha256(b).substr(0, 8), {"b"}}}));
}

// Each size i carries its own triple, so there are three groups of three. The items must be in
// order of the group, path pair, with exactly one unticked keeper per group.
TEST_F(ClutterScannerTest, GroupsAreSortedByGroupThenPath) {
    for (unsigned i = 0; i < 3; ++i) {
        const std::string data = content(1000000 + i, 40 + i);
        home.text("Pictures/z" + std::to_string(i) + ".bin", data);
        home.text("Documents/y" + std::to_string(i) + ".bin", data);
        home.text("Documents/x" + std::to_string(i) + ".bin", data);
    }
    CacheCategory category = scanner.duplicates(1000000);
    ASSERT_EQ(category.items.size(), 9u);
    std::vector<std::pair<std::string, std::string>> order;
    for (const CleanItem& item : category.items) order.emplace_back(*item.group, item.path);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    std::size_t keepers = 0;
    for (const CleanItem& item : category.items) keepers += item.selectedByDefault ? 0 : 1;
    EXPECT_EQ(keepers, 3u);
}

}  // namespace
