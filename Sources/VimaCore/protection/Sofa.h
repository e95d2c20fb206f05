#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

enum class OSUpdateState { upToDate, updateAvailable, newerThanFeed, unknown };
std::string_view name(OSUpdateState state);
std::optional<OSUpdateState> osUpdateState(std::string_view raw);

// The installed macOS compared with the latest release of its major version.
struct OSUpdateStatus {
    OSUpdateState state = OSUpdateState::unknown;
    // As the caller gave it; empty when no version is known.
    std::string installed;
    // Absent with unknown.
    std::optional<std::string> latest;
    // That release's date in the internet form of ISO-8601 in UTC
    // ("2024-12-11T18:00:00Z"); absent when the feed gives none it can be
    // read from.
    std::optional<std::string> releaseDate;
    bool operator==(const OSUpdateStatus&) const = default;
};

void to_json(nlohmann::json& j, const OSUpdateStatus& status);

// The macOS release feed (the public SOFA format) served by the maker's web
// service.
namespace Sofa {

inline constexpr double kTimeout = 10;
inline constexpr const char* kUserAgent = "KelvraVima";

// The feed's address on the host of `base`: scheme, host and port of the
// base with the path "/orvel/v1/macos-feed"; a path of the base is not kept.
std::string feedUrl(std::string_view base);

// -1, 0 or 1, number by number: parts split at "." with empty ones dropped,
// a part that is not a decimal integer counting as 0, a missing one as 0.
int compare(std::string_view a, std::string_view b);

// The feed's bytes read against the installed version; unknown when the
// feed does not decode or lists no release of the installed major version.
OSUpdateStatus status(const std::string& installed, std::string_view feed);

// Asks the feed on a worker thread. Any failure (no answer within the time
// limit, a status other than 200, a body that is no feed) gives unknown;
// an empty installed version gives unknown without asking.
std::future<OSUpdateStatus> fetch(const std::string& installed, const std::string& base, double timeout = kTimeout);

}  // namespace Sofa
