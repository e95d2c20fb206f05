/*
 * Holds the space map's decisions as plain functions that the presenter calls with model data:
 * path handling for the header and Back, bar widths, the purgeable figure, and bubble placement.
 * bubbles() hands item sizes to BubblePack::pack, finds the bounding box of the circles it
 * returns, and scales and centres that box in the view; hit() then tests a point against the
 * placed bubbles.
 */
#include "screens/spacelens/SpaceLensRules.h"

#include <algorithm>
#include <limits>

#include "cleanup/BubblePack.h"
#include "design/DisplayText.h"

namespace fs = std::filesystem;

namespace SpaceLensRules {
namespace {

// The path without "." and ".." parts and without a trailing separator.
std::string standardized(const fs::path& path) {
    // Works on the text alone, not the disk; e.g. "/a/./b/../c/" becomes "/a/c/" and then "/a/c",
    // while "/" keeps its one separator.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string folderTitle(const fs::path& folder, const fs::path& home) {
    std::string text = standardized(folder);
    const std::string from = standardized(home);
    // An empty home would be found at every position, so the folder comes back unchanged.
    if (from.empty()) return text;
    // Searching again one past the "~" just written moves past each replacement; e.g. home
    // "/home/u" turns "/home/u/x" into "~/x".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, from.size(), "~");
    return text;
}

// Compared after standardizing, so "/home/u/" counts as the home folder "/home/u".
bool showsBack(const fs::path& folder, const fs::path& home) { return standardized(folder) != standardized(home); }

fs::path backTarget(const fs::path& folder) {
    fs::path trimmed = folder;
    // A trailing separator leaves an empty filename, and then parent_path() only strips that
    // separator; e.g. "/a/b/" is trimmed to "/a/b" and leads to "/a". The root is left as it is.
    if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path())
        trimmed = trimmed.parent_path();
    return trimmed.parent_path();
}

std::int64_t pageTotal(const std::vector<LensItem>& items) {
    std::int64_t total = 0;
    for (const LensItem& item : items) total += item.bytes;
    return std::max<std::int64_t>(total, 1);
}

double barWidth(std::int64_t bytes, std::int64_t total, double available) {
    // e.g. 25 bytes of 100 in 200 points gives 50; 0 bytes gives the floor of 2.
    return std::max(2.0, double(bytes) / double(std::max<std::int64_t>(total, 1)) * available);
}

std::string sizeText(const LensItem& item) { return fileSize(item.bytes) + (item.unreadable ? " +" : ""); }

std::optional<VolumeSpace> noPurgeableSpace(const fs::path&) { return std::nullopt; }

std::optional<std::int64_t> purgeable(const std::optional<VolumeSpace>& space) {
    // Either figure missing means there is nothing to mention.
    if (!space || !space->available || !space->importantUsage) return std::nullopt;
    // e.g. 5,300,000,000 for important use less 5,000,000,000 available leaves 300,000,000, which
    // is shown.
    const std::int64_t bytes = *space->importantUsage - *space->available;
    // Exactly 100,000,000 bytes or less, and any negative difference, give no figure.
    if (bytes <= 100'000'000) return std::nullopt;
    return bytes;
}

std::vector<Bubble> bubbles(const std::vector<LensItem>& items, double width, double height) {
    std::vector<const LensItem*> kept;
    for (const LensItem& item : items) {
        // Items of zero or negative size are skipped and do not count toward the 40; the first 40
        // others are kept in the order given.
        if (item.bytes <= 0) continue;
        if (kept.size() == maxBubbles) break;
        kept.push_back(&item);
    }
    std::vector<double> values;
    for (const LensItem* item : kept) values.push_back(double(item->bytes));
    const std::vector<BubblePack::Circle> circles = BubblePack::pack(values);
    // Without circles the bounds below would stay infinite, so no bubble is placed.
    if (circles.empty()) return {};

    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const auto& c : circles) {
        minX = std::min(minX, c.x - c.r);
        maxX = std::max(maxX, c.x + c.r);
        minY = std::min(minY, c.y - c.r);
        maxY = std::max(maxY, c.y + c.r);
    }
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    // The smaller ratio fits the box both ways, and spans under 1 count as 1; e.g. a box 200 by
    // 100 in a 400 by 400 view gives scale 2, a box 400 by 200, and an offsetY of 100.
    const double scale = std::min(width / std::max(spanX, 1.0), height / std::max(spanY, 1.0));
    const double offsetX = (width - spanX * scale) * 0.5;
    const double offsetY = (height - spanY * scale) * 0.5;

    std::vector<Bubble> placed;
    // Circles are paired with items by index, and both counts bound the loop.
    for (std::size_t i = 0; i < circles.size() && i < kept.size(); ++i) {
        const auto& c = circles[i];
        Bubble b;
        b.path = kept[i]->url.string();
        b.name = kept[i]->url.filename().string();
        b.bytes = kept[i]->bytes;
        b.folder = kept[i]->folder;
        b.d = 2 * c.r * scale;
        b.x = offsetX + scale * (c.x - c.r - minX);
        b.y = offsetY + scale * (c.y - c.r - minY);
        // The label sizes reach their caps at d = 105 for the name (15) and d = 104 for the size
        // (13).
        b.labelled = b.d > labelAbove;
        b.nameSize = std::min(b.d / 7, 15.0);
        b.sizeSize = std::min(b.d * 0.125, 13.0);
        placed.push_back(std::move(b));
    }
    return placed;
}

std::optional<std::size_t> hit(const std::vector<Bubble>& bubbles, double x, double y) {
    // Later bubbles are drawn on top, so they answer first.
    for (std::size_t i = bubbles.size(); i-- > 0;) {
        const Bubble& b = bubbles[i];
        const double r = b.d / 2;
        const double dx = x - (b.x + r), dy = y - (b.y + r);
        // A point on the edge counts as inside.
        if (dx * dx + dy * dy <= r * r) return i;
    }
    return std::nullopt;
}

}  // namespace SpaceLensRules
