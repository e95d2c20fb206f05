/*
 * Builds the "similar" category from image files of at least 50000 bytes found under the scanner's
 * folders. Files inside a photo library are skipped, and at most `limit` images are kept. The
 * images are printed in parallel, then each print is grouped with a later one whose distance from
 * it falls below `threshold`. Only groups of two or more become items. In each group, the image
 * with the most pixels, then the most bytes, carries the "Best to keep" note, and nothing is
 * ticked.
 */
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "cleanup/ClutterScanner.h"
#include "base/ParallelFor.h"
#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "platform/ImagePrint.h"

namespace {

constexpr std::string_view similarId = "similar";
constexpr std::string_view similarTitleEn = "Similar Images";
constexpr std::string_view similarTitleKo = "유사 이미지";
constexpr std::string_view similarDetailEn =
    "Photos that look almost the same, such as bursts and retakes. The largest, sharpest one of each group is "
    "marked best to keep; nothing is ticked.";
constexpr std::string_view similarDetailKo =
    "연사나 다시 찍은 사진처럼 거의 같은 사진입니다. 묶음마다 가장 크고 선명한 사진을 남기기 좋은 사진으로 "
    "표시하며, 아무것도 선택하지 않습니다.";
constexpr std::string_view groupEn = "Group ";
constexpr std::string_view groupKo = "묶음 ";
constexpr std::string_view bestEn = "Best to keep";
constexpr std::string_view bestKo = "남기기 좋은 사진";

constexpr std::int64_t minImageBytes = 50000;
const std::set<std::string> imageExtensions = {"jpg", "jpeg", "png", "heic", "tif", "tiff"};
// The trailing slash means only paths inside such a package match, such as
// ".../Pictures.photoslibrary/originals/a.jpg", and not a file merely named like one.
constexpr std::string_view photoLibraryMark = ".photoslibrary/";
// Decoding holds at most one picture per worker; a few workers keep the
// memory of large HEIC pictures in bounds.
constexpr unsigned maxWorkers = 8;

struct ImagePrintOf {
    // Points into the vector returned by `files`, which lives in similarImages for as long as
    // these prints are used.
    const ClutterScanner::FoundFile* file;
    ImagePrint::Print print;
    // This is 0 when the size cannot be read, so such an image loses "best" to any image with a
    // known size.
    std::int64_t pixels;
};

// Prints the images on several threads; every worker reads the stop flag
// before each image. The result keeps the images' order; images that could
// not be printed, or were not reached before a stop, are missing.
std::vector<ImagePrintOf> printAll(const std::vector<const ClutterScanner::FoundFile*>& images,
                                   const std::shared_ptr<StopFlag>& stop) {
    // One slot per image lets workers write to separate elements without a lock. The slots also
    // keep the input order, which the grouping depends on.
    std::vector<std::optional<ImagePrintOf>> slots(images.size());
    ParallelFor::run(
        images.size(),
        [&](std::size_t i, std::size_t) {
            if (stop && stop->stopped()) return;
            std::optional<ImagePrint::Print> print = ImagePrint::make(images[i]->url);
            if (!print) return;
            std::optional<ImagePrint::PixelSize> size = ImagePrint::pixelSize(images[i]->url);
            slots[i] = ImagePrintOf{images[i], std::move(*print), size ? size->width * size->height : 0};
        },
        maxWorkers);

    std::vector<ImagePrintOf> prints;
    for (auto& slot : slots) {
        if (slot) prints.push_back(std::move(*slot));
    }
    return prints;
}

CleanItem itemOf(const ImagePrintOf& image, const std::string& group, bool best) {
    CleanItem item;
    item.path = image.file->url.string();
    item.label = image.file->url.filename().string();
    item.bytes = image.file->bytes;
    item.kind = LeftoverKind::other;
    item.selectedByDefault = false;
    item.group = group;
    if (best) item.note = T(bestEn, bestKo);
    item.lastUsed = image.file->modified;
    return item;
}

}  // namespace

CacheCategory ClutterScanner::similarImages(float threshold, int limit) const {
    CacheCategory category;
    category.id = std::string(similarId);
    category.title = T(similarTitleEn, similarTitleKo);
    category.detail = T(similarDetailEn, similarDetailKo);

    // Folders the walk had to leave out set the category's unreadable flag.
    const std::vector<FoundFile> found = files(minImageBytes, imageExtensions, &category.unreadable);
    std::vector<const FoundFile*> images;
    for (const FoundFile& file : found) {
        // `limit` counts images kept after the library filter; a limit of zero or less keeps none.
        if (static_cast<std::int64_t>(images.size()) >= limit) break;
        if (file.url.string().find(photoLibraryMark) == std::string::npos) images.push_back(&file);
    }
    const std::vector<ImagePrintOf> prints = printAll(images, stop);

    // Each group is built around its anchor: a later print joins when it is
    // close to the anchor, however far it is from the other members.
    std::vector<bool> grouped(prints.size(), false);
    int groupNumber = 0;
    // Take prints A, B and C, with d(A,B)=0.1, d(A,C)=0.5 and d(B,C)=0.1, and a threshold of 0.2.
    // The result is the group {A, B}. C then anchors alone, since B is already taken, so C stays
    // ungrouped.
    for (std::size_t anchor = 0; anchor < prints.size(); ++anchor) {
        if (grouped[anchor]) continue;
        std::vector<std::size_t> members{anchor};
        for (std::size_t other = anchor + 1; other < prints.size(); ++other) {
            if (grouped[other]) continue;
            // When no distance can be computed, the print does not join this group.
            std::optional<float> d = ImagePrint::distance(prints[anchor].print, prints[other].print);
            if (d && *d < threshold) members.push_back(other);
        }
        // A lone anchor is not marked as grouped. Later anchors only look forward, so this cannot
        // pull it into another group.
        if (members.size() < 2) continue;
        ++groupNumber;
        std::size_t best = anchor;
        for (std::size_t m : members) {
            grouped[m] = true;
            const ImagePrintOf& candidate = prints[m];
            const ImagePrintOf& current = prints[best];
            // The comparison is strict, so on equal pixels and bytes the earlier member stays
            // best, which is the anchor first.
            if (candidate.pixels > current.pixels ||
                (candidate.pixels == current.pixels && candidate.file->bytes > current.file->bytes))
                best = m;
        }
        // The number counts only kept groups, so the labels run 1, 2, 3 without gaps.
        const std::string number = std::to_string(groupNumber);
        const std::string group = T(std::string(groupEn) + number, std::string(groupKo) + number);
        // Items are listed group by group, and within a group the anchor comes first, followed by
        // the other members in their printing order.
        for (std::size_t m : members) category.items.push_back(itemOf(prints[m], group, m == best));
    }
    return category;
}
