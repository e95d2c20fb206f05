/*
 * Finds newer versions of installed applications by asking one source per application over HTTP:
 * the store's look-up service, the application's own update feed or a cask feed. check picks the
 * applications worth asking and runs oneSource for each on a bounded pool of workers, each writing
 * to its own result slot. It then gathers the answers and sorts them. fromStore and fromFeed each
 * fetch with a size cap, parse the answer and report an update only when `newer` says the found
 * version beats the installed one.
 */
#include "apps/UpdateChecker.h"

#include <nlohmann/json.hpp>

#include "apps/Appcast.h"
#include "apps/UpdateRequest.h"
#include "apps/UpdateVersion.h"
#include "base/CurlCalls.h"
#include "base/ParallelFor.h"
#include "base/StopFlag.h"
#include "foundation/JsonFile.h"

using json = nlohmann::json;

namespace {

constexpr const char* kStoreQuery = "?entity=macSoftware&bundleId=";
// A look-up answer is a few kilobytes; an update feed with years of release
// notes a few megabytes.
constexpr std::size_t kMaxLookupBytes = 1u << 20;
constexpr std::size_t kMaxFeedBytes = 8u << 20;
constexpr JsonFile::Bounds kLookupBounds{16, 200000, std::nullopt};

// Percent-encodes through the loaded curl calls; gives empty text when curlCalls offers none or
// escaping fails.
std::string escaped(const std::string& text) {
    std::string out;
    const CurlCalls* curl = curlCalls();
    if (!curl) return out;
    if (char* escapedText = curl->easyEscape(nullptr, text.data(), static_cast<int>(text.size()))) {
        out = escapedText;
        curl->free(escapedText);
    }
    return out;
}

// Searching resumes after the inserted text, so a replacement that contains `what` is not replaced
// again.
std::string replacedAll(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Gives empty text when the key is missing or its value is not a string.
std::string textOr(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a page that may be opened is offered; the update itself still counts.
std::string offered(std::string url) { return UpdateRequest::offerable(url) ? url : std::string(); }

// The first source that applies is the only one asked, so an application with a feed is never
// looked up among the casks, even when its feed gives nothing.
std::optional<AppUpdate> oneSource(const AppInfo& app, const std::optional<CaskFeed>& casks,
                                   const Updates::Sources& sources) {
    if (app.isAppStore) return Updates::fromStore(app, sources);
    if (app.feed) return Updates::fromFeed(app, sources);
    if (casks) return casks->update(app);
    return std::nullopt;
}

}  // namespace

namespace Updates {

std::string storeLookupUrl(const std::string& storeLookup, const std::string& bundleID) {
    return storeLookup + kStoreQuery + escaped(bundleID);
}

std::optional<AppUpdate> fromStore(const AppInfo& app, const Sources& sources) {
    if (!app.version) return std::nullopt;
    // The status is not looked at: the body alone says what the store knows.
    const HttpTransfer::Response response =
        UpdateRequest::get(storeLookupUrl(sources.storeLookup, app.bundleID), sources.timeout, kMaxLookupBytes);
    json answer;
    if (!response.arrived() || !JsonFile::parse(response.body, answer, kLookupBounds) || !answer.is_object())
        return std::nullopt;
    const auto results = answer.find("results");
    if (results == answer.end() || !results->is_array() || results->empty()) return std::nullopt;
    // Every result must be an object before the first is used; one that is not drops the whole
    // answer.
    for (const json& result : *results)
        if (!result.is_object()) return std::nullopt;
    const json& first = results->front();
    const auto version = first.find("version");
    if (version == first.end() || !version->is_string()) return std::nullopt;
    const std::string latest = version->get<std::string>();
    if (!newer(latest, *app.version)) return std::nullopt;
    return AppUpdate{app.path,
                     app.name,
                     *app.version,
                     latest,
                     offered(replacedAll(textOr(first, "trackViewUrl"), UpdateRequest::secureScheme,
                                         UpdateRequest::storeScheme)),
                     vital(textOr(first, "releaseNotes"))};
}

std::optional<AppUpdate> fromFeed(const AppInfo& app, const Sources& sources) {
    // Only a feed that UpdateRequest::askable accepts is fetched.
    if (!app.version || !app.feed || !UpdateRequest::askable(*app.feed)) return std::nullopt;
    const HttpTransfer::Response response = UpdateRequest::get(*app.feed, sources.timeout, kMaxFeedBytes);
    if (!response.arrived()) return std::nullopt;
    const std::optional<AppcastItem> item = Appcast::latest(response.body);
    if (!item || !newer(item->version, *app.version)) return std::nullopt;
    return AppUpdate{app.path, app.name, *app.version, item->version, offered(item->url), vital(item->notes)};
}

std::vector<AppUpdate> check(const std::vector<AppInfo>& apps, const std::optional<CaskFeed>& casks,
                             const Sources& sources, const std::shared_ptr<StopFlag>& stop) {
    std::vector<const AppInfo*> asked;
    for (const AppInfo& app : apps)
        if (!app.isProtected && app.version) asked.push_back(&app);

    // Each slot belongs to one application, so the workers share nothing and
    // equal sort keys keep the order of the list.
    std::vector<std::optional<AppUpdate>> found(asked.size());
    const std::size_t connections = std::max<std::size_t>(1, sources.connections);
    ParallelFor::run(
        asked.size(),
        [&](std::size_t index, std::size_t) {
            // After a stop the remaining slots stay empty, so only updates already found are
            // returned.
            if (stop && stop->stopped()) return;
            found[index] = oneSource(*asked[index], casks, sources);
        },
        connections, connections);

    std::vector<AppUpdate> updates;
    for (auto& update : found)
        if (update) updates.push_back(std::move(*update));
    sort(updates);
    return updates;
}

}  // namespace Updates
