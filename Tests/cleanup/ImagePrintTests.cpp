/*
 * Checks the image fingerprints behind the clutter scan's similar-photo search, using generated
 * photos written into a temporary home. Each test writes files in some format or state, then reads
 * them through ImagePrint::make for a print or ImagePrint::pixelSize for the stated size. Two
 * prints are compared with ImagePrint::distance, which gives nothing when the prints cannot be
 * compared. The last test counts copies and unrelated photos on either side of kScanThreshold and
 * requires precision and recall of at least 0.95.
 */
#include "platform/ImagePrint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/SyntheticPhotos.h"
#include "fixtures/FakeHome.h"
#include "support/PipeTrap.h"

namespace {

namespace fs = std::filesystem;
using namespace SyntheticPhotos;

// The threshold the clutter scan is given for similar images.
constexpr float kScanThreshold = 0.45f;

// Gives nullopt when either file yields no print, and otherwise passes on whatever distance
// returns, so a caller cannot tell an unreadable file from incomparable prints.
std::optional<float> distanceBetween(const fs::path& a, const fs::path& b) {
    auto pa = ImagePrint::make(a);
    auto pb = ImagePrint::make(b);
    if (!pa || !pb) return std::nullopt;
    return ImagePrint::distance(*pa, *pb);
}

TEST(ImagePrint, ReadsEveryPhotoFormatAlikeAndSizesFromHeaders) {
    FakeHome home;
    Picture picture = render(randomScene(3), 300, 200);
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> write;
    };
    // Every case encodes the same 300×200 picture, so any distance from the PNG reference comes
    // only from format and compression.
    const Case cases[] = {
        {"photo.jpg", [&](const fs::path& f) { return writeJpeg(f, picture, 90); }},
        {"cmyk.jpg", [&](const fs::path& f) { return writeCmykJpeg(f, picture, 90); }},
        {"photo.png", [&](const fs::path& f) { return writePng(f, picture); }},
        {"interlaced.png", [&](const fs::path& f) { return writeInterlacedPng(f, picture); }},
        {"photo.tiff", [&](const fs::path& f) { return writeTiff(f, picture); }},
        {"photo.heic", [&](const fs::path& f) { return writeHeic(f, picture, 80); }},
        {"thumbnailed.heic", [&](const fs::path& f) { return writeHeic(f, picture, 80, 160); }},
        // The content decides, not the name.
        {"png-named.jpg", [&](const fs::path& f) { return writePng(f, picture); }},
    };
    fs::path reference = home / "reference.png";
    // A lossless PNG serves as the reference, so no case is measured against compression artefacts
    // of its own.
    ASSERT_TRUE(writePng(reference, picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = home / c.name;
        ASSERT_TRUE(c.write(file));
        // The thumbnailed HEIC must still report 300×200, the size of the main image rather than
        // the 160-pixel thumbnail.
        EXPECT_EQ(ImagePrint::pixelSize(file), (ImagePrint::PixelSize{300, 200}));
        auto d = distanceBetween(reference, file);
        ASSERT_TRUE(d);
        // A thumbnail is scaled without filtering and compressed harder.
        EXPECT_LT(*d, 0.1f);
    }
}

TEST(ImagePrint, LargeJpegSizeComesFromItsHeader) {
    FakeHome home;
    fs::path file = home / "big.jpg";
    ASSERT_TRUE(writeJpeg(file, render(randomScene(4), 1024, 768), 80));
    EXPECT_EQ(ImagePrint::pixelSize(file), (ImagePrint::PixelSize{1024, 768}));
    fs::path small = home / "small.png";
    // Decoding the 1024×768 JPEG and scaling it to 128×96 keeps the 4:3 shape, so a distance under
    // 0.05 shows that a change of scale alone barely moves the print.
    ASSERT_TRUE(writePng(small, resized(*load(file), 128, 96)));
    auto d = distanceBetween(file, small);
    ASSERT_TRUE(d);
    EXPECT_LT(*d, 0.05f);
}

TEST(ImagePrint, FilesThatAreNotReadableImagesGiveNothing) {
    FakeHome home;
    fs::path png = home / "whole.png";
    ASSERT_TRUE(writePng(png, render(randomScene(5), 200, 150)));
    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 120 bytes of a whole PNG go into the file, which is why the case table below
    // expects a size for it but no print.
    home.text("truncated.png", bytes.substr(0, 120));
    home.text("empty.jpg", "");
    home.text("notes.jpg", "not a picture at all, only words");
    // The explicit length of 24 keeps the embedded zero bytes; built from the bare literal, the
    // string would end at the first '\0'.
    home.text("header-only.heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24));

    struct Case {
        const char* name;
        bool hasSize;
    };
    const Case cases[] = {
        {"missing.jpg", false}, {"empty.jpg", false},       {"notes.jpg", false},
        {"truncated.png", true}, {"header-only.heic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ImagePrint::make(home / c.name));
        // Sizes come from headers alone, so a file can have a size and still no print, as the
        // truncated PNG shows; the reverse pairing is not expected.
        EXPECT_EQ(ImagePrint::pixelSize(home / c.name).has_value(), c.hasSize);
    }
}

// A photo is anyone's to replace: a pipe in its place keeps no reading
// waiting, and reads as no picture.
TEST(ImagePrint, APipeInAPhotosPlaceKeepsNothingWaiting) {
    FakeHome home;
    const fs::path file = home / "photo.jpg";
    const PipeTrap trap(file);
    ASSERT_TRUE(trap.set());
    const std::pair<const char*, std::function<bool()>> readings[] = {
        {"print", [&] { return ImagePrint::make(file).has_value(); }},
        {"size", [&] { return ImagePrint::pixelSize(file).has_value(); }},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.first);
        // found starts true, so a reading that leaves it unset fails the expectation below just as
        // one that reports a result does.
        bool found = true;
        EXPECT_FALSE(trap.catches([&] { found = reading.second(); }));
        EXPECT_FALSE(found);
    }
}

TEST(ImagePrint, DistanceIsZeroForTheSamePrintAndAbsentForMismatchedPrints) {
    ImagePrint::Print a{{0.5f, -0.25f, 1.0f}};
    ImagePrint::Print shorter{{0.5f, -0.25f}};
    EXPECT_EQ(ImagePrint::distance(a, a), 0.0f);
    // Prints of different lengths have no distance at all, rather than a large one.
    EXPECT_FALSE(ImagePrint::distance(a, shorter));
    // Two empty prints also give nothing, so an empty print never counts as a match at distance
    // zero.
    EXPECT_FALSE(ImagePrint::distance(ImagePrint::Print{}, ImagePrint::Print{}));
}

// A labelled set of generated photos: copies of each photo should fall under
// the threshold, retakes of the same subject and other photos above it.
TEST(ImagePrint, ThresholdSeparatesCopiesFromOtherPhotos) {
    FakeHome home;
    struct Copy {
        const char* name;
        std::function<Picture(const Picture&)> edit;
        int quality;  // 0 for PNG
    };
    const Copy copies[] = {
        {"half size", [](const Picture& p) { return resized(p, p.width / 2, p.height / 2); }, 85},
        {"third size", [](const Picture& p) { return resized(p, p.width / 3, p.height / 3); }, 80},
        {"quality 40", [](const Picture& p) { return p; }, 40},
        {"lossless", [](const Picture& p) { return p; }, 0},
        {"brighter", [](const Picture& p) { return brightened(p, 1.1, 12); }, 90},
        {"darker", [](const Picture& p) { return brightened(p, 0.85, -5); }, 90},
        {"cropped 4% round", [](const Picture& p) { return cropped(p, 0.04, 0.04, 0.04, 0.04); }, 90},
        {"cropped at two edges", [](const Picture& p) { return cropped(p, 0, 0, 0.06, 0.04); }, 90},
        {"cropped, brightened, halved",
         [](const Picture& p) { return resized(brightened(cropped(p, 0.03, 0, 0, 0.03), 1.05, 5), p.width / 2, p.height / 2); },
         70},
    };
    // With 24 scenes the test compares 24 × 9 = 216 copies and 24 × 3 = 72 retakes, plus 24 × 23 /
    // 2 = 276 pairs of distinct originals.
    constexpr std::uint32_t kScenes = 24;
    int truePositive = 0, falseNegative = 0, falsePositive = 0, trueNegative = 0;
    int retakes = 0, retakesUnder = 0;
    // A pair counts as under the threshold only when the distance is strictly below it; a distance
    // of exactly 0.45 counts as apart.
    auto count = [&](bool similar, float d) {
        bool under = d < kScanThreshold;
        (similar ? (under ? truePositive : falseNegative) : (under ? falsePositive : trueNegative))++;
    };
    std::vector<fs::path> originals;
    for (std::uint32_t seed = 1; seed <= kScenes; ++seed) {
        Scene scene = randomScene(seed);
        fs::path original = home / ("photo" + std::to_string(seed) + ".jpg");
        ASSERT_TRUE(writeJpeg(original, render(scene, 256, 192), 92));
        originals.push_back(original);
        std::optional<Picture> decoded = load(original);
        ASSERT_TRUE(decoded);
        int index = 0;
        for (const Copy& c : copies) {
            // Copy names carry no extension, and the index keeps the nine copies of one scene
            // apart.
            fs::path copy = home / ("copy" + std::to_string(seed) + "-" + std::to_string(index++));
            Picture edited = c.edit(*decoded);
            ASSERT_TRUE(c.quality ? writeJpeg(copy, edited, c.quality) : writePng(copy, edited));
            auto d = distanceBetween(original, copy);
            ASSERT_TRUE(d) << c.name;
            count(true, *d);
        }
        for (double amount : {0.5, 0.75, 1.0}) {
            fs::path other = home / ("retake" + std::to_string(seed) + "-" + std::to_string(amount) + ".jpg");
            // The retake seed is seed × 100 plus amount × 4 (2, 3 or 4), so the three retakes of
            // scene 3 use seeds 302, 303 and 304.
            ASSERT_TRUE(writeJpeg(other, render(retake(scene, seed * 100 + static_cast<std::uint32_t>(amount * 4), amount), 256, 192), 90));
            auto d = distanceBetween(original, other);
            ASSERT_TRUE(d);
            count(false, *d);
            ++retakes;
            retakesUnder += *d < kScanThreshold;
        }
    }
    std::vector<ImagePrint::Print> prints;
    // value() throws on a missing print; by this point each original has already produced a
    // distance, so each one has a print.
    for (const fs::path& original : originals) prints.push_back(ImagePrint::make(original).value());
    for (std::size_t i = 0; i < prints.size(); ++i) {
        for (std::size_t j = i + 1; j < prints.size(); ++j) count(false, ImagePrint::distance(prints[i], prints[j]).value());
    }
    // Retakes are counted as dissimilar, so every retake under the threshold is a false positive
    // and lowers precision.
    double precision = static_cast<double>(truePositive) / (truePositive + falsePositive);
    double recall = static_cast<double>(truePositive) / (truePositive + falseNegative);
    // The last figure subtracts the retakes from all negatives, leaving only the 276 pairs of
    // distinct originals.
    std::printf("similar-image prints at %.2f: precision %.3f, recall %.3f (%d copies, %d retakes of which %d under, %d other pairs)\n",
                kScanThreshold, precision, recall, truePositive + falseNegative, retakes, retakesUnder,
                trueNegative + falsePositive - retakes);
    RecordProperty("precision", std::to_string(precision));
    RecordProperty("recall", std::to_string(recall));
    EXPECT_GE(precision, 0.95);
    EXPECT_GE(recall, 0.95);
    // At most a fifth of the retakes may fall under the threshold: with 72 retakes, up to 14 pass.
    EXPECT_LE(retakesUnder * 5, retakes) << "more than a fifth of the retakes pass for copies";
}

}  // namespace
