/*
 * Tests the similar-images search of ClutterScanner on synthetic photos written into a fake home
 * folder. The fixture forces English, writes seeded renders as JPEG or PNG, pads small files with
 * zero bytes so they pass the size filter, and can measure print distances directly through
 * ImagePrint so a test can set a threshold just around a real distance. Each test writes files,
 * calls similarImages with a threshold and an image limit, and flattens the returned category into
 * ordered label, group and best rows. Together the tests cover grouping around anchors, the strict
 * threshold, the file filters, the limit, left-out folders and the stop flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "fixtures/SyntheticPhotos.h"
#include "cleanup/ClutterScanner.h"
#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "platform/ImagePrint.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;
using namespace SyntheticPhotos;

namespace {

// kThreshold is the similarity threshold for tests that don't measure their own distances; kLimit
// is far above the number of images any test here writes, so the limit only matters where a test
// passes its own.
constexpr float kThreshold = 0.45f;
constexpr int kLimit = 2000;

// The part of a CleanItem the tests compare; best is true when the item has any note, and the
// first test checks that every such note is the best-to-keep text.
struct Row {
    std::string label;
    std::string group;
    bool best;
    bool operator==(const Row&) const = default;
};

// gtest looks this function up by argument type, so failing row comparisons print readable rows
// instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.label << " / " << row.group << (row.best ? " / best" : ""); }

// Keeps the scanner's item order, so comparing rows also checks the order of groups and members;
// an item without a group shows as "-".
std::vector<Row> rows(const CacheCategory& category) {
    std::vector<Row> out;
    for (const CleanItem& item : category.items) out.push_back({item.label, item.group.value_or("-"), item.note.has_value()});
    return out;
}

class SimilarImagesTest : public ::testing::Test {
protected:
    // Forcing English makes the expected titles and group names stable; TearDown clears the forced
    // language so it can't leak into later tests.
    void SetUp() override { Lang::setForced(std::string("en")); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    // A photo-like JPEG (PNG for quality 0), padded with trailing bytes to
    // `atLeast` when smaller; decoders stop at the end of the picture.
    fs::path photo(std::string_view relative, const Picture& picture, int quality = 92, std::size_t atLeast = 60000) {
        // The parent folder is created through FakeHome first, because the writers open the file
        // directly inside it.
        fs::path file = home.folder(fs::path(relative).parent_path().string()) / fs::path(relative).filename();
        // A quality of 0 selects PNG; any other value is passed on as the JPEG quality.
        EXPECT_TRUE(quality ? writeJpeg(file, picture, quality) : writePng(file, picture));
        // Padding rewrites the same file, so the returned path still names the padded picture.
        if (fs::file_size(file) < atLeast) padded(relative, file, atLeast);
        return file;
    }

    // Reads `from` whole, checks it is smaller than the target, appends zero bytes up to exactly
    // `bytes` and writes the result at `relative` under the home, returning that path. The inner
    // scope closes the input stream before home.text writes, which matters when `relative` names
    // the same file.
    fs::path padded(std::string_view relative, const fs::path& from, std::size_t bytes) {
        std::string content;
        {
            std::ifstream in(from, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        EXPECT_LT(content.size(), bytes);
        content.resize(bytes, '\0');
        return home.text(relative, content);
    }

    // Gives tests the real print distance between two files, or 99 when a print or the distance
    // can't be made, so thresholds can be placed just below or above it.
    float distance(const fs::path& a, const fs::path& b) {
        auto pa = ImagePrint::make(a);
        auto pb = ImagePrint::make(b);
        EXPECT_TRUE(pa && pb);
        return pa && pb ? ImagePrint::distance(*pa, *pb).value_or(99) : 99;
    }

    FakeHome home;
    // Members initialise in declaration order, so home exists before its root is handed to the
    // scanner.
    ClutterScanner scanner{home.root()};
    // The same seed always gives the same scene, so re-rendering randomScene(1) at another size in
    // the first test yields the same subject as scene1.
    Picture scene1 = render(randomScene(1), 480, 360);
    Picture scene2 = render(randomScene(2), 480, 360);
    Picture scene3 = render(randomScene(3), 480, 360);
};

TEST_F(SimilarImagesTest, GroupsLookAlikesAroundAnchorsAndMarksTheBestToKeep) {
    // More pixels wins over a bigger file.
    photo("Documents/a-large.jpg", render(randomScene(1), 960, 720), 60);
    ASSERT_GT(fs::file_size(photo("Desktop/a-small.png", scene1, 0)), fs::file_size(home / "Documents/a-large.jpg"));
    // Same pixels: the bigger file wins.
    photo("Documents/b.jpg", scene2, 92, 60000);
    // Both b files have 480×360 pixels; padding the edited one to 70000 bytes against 60000 makes
    // it the bigger file.
    photo("Pictures/b edited.jpg", brightened(scene2, 1.08, 6), 92, 70000);
    // Same pixels and bytes: the earlier one in walk order wins.
    fs::path d1 = photo("Movies/d1.jpg", scene3);
    home.folder("Music");
    // d2 is a byte-for-byte copy of d1, so only the order in which the folders are walked can tell
    // them apart.
    fs::copy_file(d1, home / "Music/d2.jpg");
    // Alone, unreadable, or not a picture at all: never listed.
    photo("Pictures/other.jpg", render(randomScene(9), 480, 360));
    // Sixty thousand 'x' bytes under a .jpg name can't be decoded; the checks below expect it
    // neither listed nor marking the category unreadable.
    home.text("Documents/broken.jpg", std::string(60000, 'x'));
    // Gives b.jpg a known modification time so its lastUsed can be compared below.
    home.touch("Documents/b.jpg", 1600000000);

    CacheCategory category = scanner.similarImages(kThreshold, kLimit);
    EXPECT_EQ(category.id, "similar");
    EXPECT_EQ(category.title, "Similar Images");
    EXPECT_EQ(category.detail,
              "Photos that look almost the same, such as bursts and retakes. The largest, sharpest one of each group is "
              "marked best to keep; nothing is ticked.");
    EXPECT_FALSE(category.unreadable);
    EXPECT_FALSE(category.reportOnly);
    EXPECT_TRUE(category.leftOut.empty());
    // The best item is not always first in its group: b.jpg precedes b edited.jpg, which is the
    // one marked best.
    EXPECT_EQ(rows(category), (std::vector<Row>{
                                  {"a-large.jpg", "Group 1", true},
                                  {"a-small.png", "Group 1", false},
                                  {"b.jpg", "Group 2", false},
                                  {"b edited.jpg", "Group 2", true},
                                  {"d1.jpg", "Group 3", true},
                                  {"d2.jpg", "Group 3", false},
                              }));
    for (const CleanItem& item : category.items) {
        SCOPED_TRACE(item.path);
        EXPECT_EQ(item.bytes, static_cast<std::int64_t>(fs::file_size(item.path)));
        EXPECT_EQ(item.kind, LeftoverKind::other);
        EXPECT_FALSE(item.selectedByDefault);
        if (item.note) {
            EXPECT_EQ(*item.note, "Best to keep");
        }
    }
    EXPECT_EQ(category.items[0].path, (home / "Documents/a-large.jpg").string());
    EXPECT_EQ(category.items[2].lastUsed, ClutterScanner::Date(std::chrono::seconds(1600000000)));

    // A rescan after switching languages returns the same six items with localised title, group
    // names and note.
    Lang::setForced(std::string("ko"));
    CacheCategory korean = scanner.similarImages(kThreshold, kLimit);
    EXPECT_EQ(korean.title, "유사 이미지");
    ASSERT_EQ(korean.items.size(), 6u);
    EXPECT_EQ(korean.items[2].group, "묶음 2");
    EXPECT_EQ(korean.items[3].note, "남기기 좋은 사진");
}

TEST_F(SimilarImagesTest, ADistanceEqualToTheThresholdIsNotSimilar) {
    fs::path a = photo("Documents/a.jpg", scene1);
    fs::path b = photo("Documents/b.jpg", cropped(scene1, 0.03, 0, 0, 0.03));
    float d = distance(a, b);
    // The two files must differ, so that one float step above d is a distinct threshold: at
    // exactly d nothing is listed, one step above both files are.
    ASSERT_GT(d, 0.0f);
    EXPECT_TRUE(scanner.similarImages(d, kLimit).items.empty());
    EXPECT_EQ(scanner.similarImages(std::nextafter(d, 1.0f), kLimit).items.size(), 2u);
}

TEST_F(SimilarImagesTest, MembersAreComparedWithTheAnchorOnly) {
    // Each crop is near the one before it and farther from the first.
    fs::path a = photo("Documents/a.jpg", scene1);
    fs::path b = photo("Documents/b.jpg", cropped(scene1, 0, 0, 0.07, 0.05));
    fs::path c = photo("Documents/c.jpg", cropped(scene1, 0, 0, 0.14, 0.10));
    float ab = distance(a, b), bc = distance(b, c), ac = distance(a, c);
    ASSERT_LT(std::max(ab, bc), ac);
    // The threshold lies midway between the larger neighbour distance and ac, so a–b and b–c fall
    // under it and a–c above it; for example ab 0.10, bc 0.12, ac 0.20 gives 0.16.
    float threshold = (std::max(ab, bc) + ac) / 2;

    // c is close to b but is only compared with the anchor a, so it is too far to join and, being
    // alone, isn't listed.
    EXPECT_EQ(rows(scanner.similarImages(threshold, kLimit)),
              (std::vector<Row>{{"a.jpg", "Group 1", true}, {"b.jpg", "Group 1", false}}));

    // The print left over becomes an anchor of its own for later prints.
    photo("Documents/d.png", cropped(scene1, 0, 0, 0.14, 0.10), 0);
    // d.png has the same pixels as c.jpg but different bytes; with c as the anchor of a second
    // group, d joins it and is marked best.
    EXPECT_EQ(rows(scanner.similarImages(threshold, kLimit)),
              (std::vector<Row>{{"a.jpg", "Group 1", true},
                                {"b.jpg", "Group 1", false},
                                {"c.jpg", "Group 2", false},
                                {"d.png", "Group 2", true}}));
}

TEST_F(SimilarImagesTest, OnlyPhotosOfAtLeast50000BytesOutsidePhotoLibrariesAreCompared) {
    // A small JPEG at the home root is the source; each padded copy below differs only in name,
    // folder and size.
    fs::path small = home / "small.jpg";
    ASSERT_TRUE(writeJpeg(small, resized(scene1, 160, 120), 80));
    padded("Documents/exact.jpg", small, 50000);
    padded("Documents/short.jpg", small, 49999);
    padded("Documents/UPPER.JPG", small, 60000);
    padded("Documents/picture.gif", small, 60000);
    padded("Documents/.hidden.jpg", small, 60000);
    padded("Pictures/Photos.photoslibrary/originals/p.jpg", small, 60000);
    padded("Desktop/scan.tiff", small, 60000);

    std::set<std::string> labels;
    for (const CleanItem& item : scanner.similarImages(kThreshold, kLimit).items) labels.insert(item.label);
    EXPECT_EQ(labels, (std::set<std::string>{"exact.jpg", "UPPER.JPG", "scan.tiff"}));
}

TEST_F(SimilarImagesTest, OnlyTheFirstImagesUpToTheLimitAreCompared) {
    photo("Documents/a.jpg", scene1);
    photo("Documents/b.jpg", scene2);
    photo("Documents/c.jpg", scene1, 80);
    // The limit counts images in walk order: with 2 only a and b, different scenes, are compared;
    // with 3 c is reached and pairs with a; 0 compares nothing.
    EXPECT_TRUE(scanner.similarImages(kThreshold, 2).items.empty());
    EXPECT_EQ(scanner.similarImages(kThreshold, 3).items.size(), 2u);
    EXPECT_TRUE(scanner.similarImages(kThreshold, 0).items.empty());
}

TEST_F(SimilarImagesTest, LeftOutFoldersAreNotReadAndAStopEndsTheSearch) {
    photo("Documents/a.jpg", scene1);
    photo("Downloads/b.jpg", scene1, 80);
    photo("Pictures/c.jpg", scene1, 70);

    // The second constructor argument lists folders to skip; b.jpg in Downloads is never read, yet
    // leftOut stays empty.
    ClutterScanner withoutDownloads(home.root(), {"Downloads"});
    CacheCategory category = withoutDownloads.similarImages(kThreshold, kLimit);
    EXPECT_EQ(rows(category), (std::vector<Row>{{"a.jpg", "Group 1", true}, {"c.jpg", "Group 1", false}}));
    EXPECT_TRUE(category.leftOut.empty());

    // The flag is set before the call, so the search returns without items.
    scanner.stop = std::make_shared<StopFlag>();
    scanner.stop->stop();
    EXPECT_TRUE(scanner.similarImages(kThreshold, kLimit).items.empty());
}

}  // namespace
