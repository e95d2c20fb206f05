#pragma once

#include <optional>
#include <string>
#include <string_view>

// One release of an application's own update feed.
struct AppcastItem {
    std::string version;
    // The enclosure's download link, as the feed gives it; may be empty.
    std::string url;
    std::string notes;
    bool operator==(const AppcastItem&) const = default;
};

namespace Appcast {

// The newest release of a feed: of several with the greatest version the
// first in the document. Nothing when the feed holds no release with a
// version; a feed broken or cut short after some complete releases still
// gives the best of those.
std::optional<AppcastItem> latest(std::string_view feed);

// Whether one release of a feed supersedes another: number by number, a
// missing number counting as 0, so equal versions never replace each other.
bool supersedes(std::string_view version, std::string_view other);

}  // namespace Appcast
