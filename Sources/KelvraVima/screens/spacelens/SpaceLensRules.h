#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/AppModel.h"

// The decisions of the space map, apart from the view: the folder header,
// the list's bars and the bubble map's choice, fit and hit-testing.
namespace SpaceLensRules {

// The folder as shown: every occurrence of the home folder becomes "~".
std::string folderTitle(const std::filesystem::path& folder, const std::filesystem::path& home);
// Back is offered anywhere but at the home folder, and leads to the parent.
bool showsBack(const std::filesystem::path& folder, const std::filesystem::path& home);
std::filesystem::path backTarget(const std::filesystem::path& folder);

// The sum of the sizes, at least 1, so that bars never divide by zero.
std::int64_t pageTotal(const std::vector<LensItem>& items);
// Never narrower than 2, so that even an empty item shows a bar.
double barWidth(std::int64_t bytes, std::int64_t total, double available);
std::string sizeText(const LensItem& item);

// The two capacities of the home folder's volume; absent where the system
// gives no figure for space kept for important use.
struct VolumeSpace {
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> importantUsage;
};
using VolumeReader = std::function<std::optional<VolumeSpace>(const std::filesystem::path&)>;
// Linux keeps no purgeable space: it has no such figure to read.
std::optional<VolumeSpace> noPurgeableSpace(const std::filesystem::path& home);
// The purgeable space worth a mention: above 100 MB.
std::optional<std::int64_t> purgeable(const std::optional<VolumeSpace>& space);

inline constexpr std::size_t maxBubbles = 40;
inline constexpr double labelAbove = 56;
// The width a bubble of diameter `d` gives its name: its label column, 0.8
// of it, less 6 on either side.
constexpr double labelWidth(double d) { return d * 0.8 - 12; }

struct Bubble {
    std::string path;
    std::string name;
    std::int64_t bytes = 0;
    bool folder = false;
    // The top-left corner and the diameter, in the view's points.
    double x = 0;
    double y = 0;
    double d = 0;
    bool labelled = false;
    double nameSize = 0;
    double sizeSize = 0;
};
// The largest items with a size, at most 40, packed and fitted to a view of
// `width` by `height`, centred.
std::vector<Bubble> bubbles(const std::vector<LensItem>& items, double width, double height);
// The bubble whose circle holds the point, by index.
std::optional<std::size_t> hit(const std::vector<Bubble>& bubbles, double x, double y);

}  // namespace SpaceLensRules
