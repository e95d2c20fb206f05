#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppInfo.h"
#include "apps/CaskFeed.h"
#include "apps/UpdateRecord.h"

class StopFlag;

namespace Updates {

// Where the update check asks and how long it waits; tests point it at a
// loopback server.
struct Sources {
    // The store's look-up service; the query is appended.
    std::string storeLookup = "https://itunes.apple.com/lookup";
    // Each look-up or feed request, in seconds.
    double timeout = 10;
    // Requests under way at once.
    std::size_t connections = 8;
};

// The look-up address of a bundle identifier, which is percent-encoded.
std::string storeLookupUrl(const std::string& storeLookup, const std::string& bundleID);

// Asks each application that is not protected and has a version exactly one
// source: the store when it came from there, else its own https update feed
// when it names one, else the cask feed when one is given. A source that
// fails or knows nothing newer gives no update, and no other source is
// asked. Blocks until every request has ended (each within the time-out) or
// the stop flag is raised; the updates come sorted by Updates::sort, equal
// keys in the order of `apps`.
std::vector<AppUpdate> check(const std::vector<AppInfo>& apps, const std::optional<CaskFeed>& casks,
                             const Sources& sources = {}, const std::shared_ptr<StopFlag>& stop = nullptr);

// What the store says of one application; nothing when it knows no newer
// version or cannot be asked.
std::optional<AppUpdate> fromStore(const AppInfo& app, const Sources& sources);

// What the application's own feed says; nothing when the feed is not https,
// cannot be read or offers nothing newer.
std::optional<AppUpdate> fromFeed(const AppInfo& app, const Sources& sources);

}  // namespace Updates
