/*
 * Fetches the maker's feed of current application versions and matches installed applications
 * against it. fetch refuses any address that UpdateRequest::askable rejects, then sends a
 * size-capped GET. parse turns the reply into rows keyed by bundle file name. update looks an
 * application up by that file name, then checks its identifier, the https home page and the
 * version, using parts and listedIsNewer.
 */
#include "apps/CaskFeed.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "apps/UpdateRequest.h"
#include "apps/UpdateVersion.h"
#include "base/Text.h"
#include "foundation/HttpTransfer.h"
#include "foundation/JsonFile.h"
#include "foundation/ServiceClient.h"

using json = nlohmann::json;

namespace {

constexpr const char* kFeedPath = "orvel/v1/cask-feed";
constexpr long kStatusOk = 200;
// A few thousand rows of a few hundred bytes each; far more is no feed.
constexpr std::size_t kMaxFeedBytes = 16u << 20;
constexpr JsonFile::Bounds kFeedBounds{8, SIZE_MAX, std::nullopt};
constexpr std::size_t kRowLength = 4;

// Accepts only a four-element array holding three strings and a list of strings. fileName is
// written only after every check has passed, so a rejected row leaves it untouched.
std::optional<CaskFeed::Row> row(const json& value, std::string& fileName) {
    if (!value.is_array() || value.size() != kRowLength) return std::nullopt;
    if (!value[0].is_string() || !value[1].is_string() || !value[2].is_string() || !value[3].is_array())
        return std::nullopt;
    CaskFeed::Row out;
    for (const json& id : value[3]) {
        if (!id.is_string()) return std::nullopt;
        out.ids.push_back(id.get<std::string>());
    }
    fileName = value[0].get<std::string>();
    out.version = value[1].get<std::string>();
    out.homepage = value[2].get<std::string>();
    return out;
}

// Trailing slashes are stripped, but a lone "/" is kept. "/Applications/Editor.app/" gives
// "Editor.app", and a path without a slash is returned whole.
std::string bundleFileName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const std::string& CaskFeed::url() {
    // The static is built on the first call and shared by every later one.
    static const std::string address = HttpTransfer::appendingPath(ServiceClient::defaultBase(), kFeedPath);
    return address;
}

std::future<std::optional<CaskFeed>> CaskFeed::fetch(const std::string& address, double timeout) {
    std::promise<std::optional<CaskFeed>> refused;
    // A refused address yields an already-ready future that holds nothing, and no request is sent.
    if (!UpdateRequest::askable(address)) {
        refused.set_value(std::nullopt);
        return refused.get_future();
    }
    HttpTransfer::Request request;
    request.url = address;
    request.timeout = timeout;
    request.maxReplyBytes = kMaxFeedBytes;
    return HttpTransfer::sendThen<std::optional<CaskFeed>>(
        std::move(request), [](const HttpTransfer::Response& response) -> std::optional<CaskFeed> {
            if (!response.arrived() || response.status != kStatusOk) return std::nullopt;
            return parse(response.body);
        });
}

std::optional<CaskFeed> CaskFeed::parse(std::string_view document) {
    json top;
    if (!JsonFile::parse(document, top, kFeedBounds) || !top.is_object()) return std::nullopt;
    const auto apps = top.find("apps");
    if (apps == top.end() || !apps->is_array()) return std::nullopt;
    // Any entry of "apps" that is not an array rejects the whole document. Arrays of the wrong
    // shape are only skipped below.
    if (!std::all_of(apps->begin(), apps->end(), [](const json& value) { return value.is_array(); }))
        return std::nullopt;
    CaskFeed feed;
    for (const json& value : *apps) {
        std::string fileName;
        // A later row with the same file name overwrites the earlier one.
        if (auto parsed = row(value, fileName)) feed.rows[fileName] = std::move(*parsed);
    }
    if (feed.rows.empty()) return std::nullopt;
    return feed;
}

std::optional<std::vector<std::int64_t>> CaskFeed::parts(std::string_view version) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (true) {
        // find gives npos past the last dot, and clamping it to the size lets the final piece run
        // to the end. "1.2.10" gives 1, 2, 10. "1..2" fails on its empty piece, and "10" fails for
        // having one number.
        const std::size_t dot = std::min(version.find('.', start), version.size());
        const std::string_view piece = version.substr(start, dot - start);
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::int64_t value = 0;
        const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // A piece too large for 64 bits makes from_chars report an error, which refuses the
        // version.
        if (error != std::errc() || rest != piece.data() + piece.size()) return std::nullopt;
        numbers.push_back(value);
        if (dot == version.size()) break;
        start = dot + 1;
    }
    if (numbers.size() < 2) return std::nullopt;
    return numbers;
}

bool CaskFeed::listedIsNewer(std::string_view listed, std::string_view installed) {
    const auto mine = parts(installed);
    const auto theirs = parts(listed);
    if (!mine || !theirs) return false;
    // Installed 1.2 against listed 1.2.1 share 1, 2 in their common part, so the result is false.
    // Installed 1.2 against listed 1.3.1 differ there, so they go on to Updates::newer. Equal
    // lengths go straight to Updates::newer.
    if (mine->size() != theirs->size()) {
        const std::size_t common = std::min(mine->size(), theirs->size());
        if (std::equal(mine->begin(), mine->begin() + common, theirs->begin())) return false;
    }
    return Updates::newer(listed, installed);
}

std::optional<AppUpdate> CaskFeed::update(const AppInfo& app) const {
    if (app.isProtected || app.isAppStore || app.feed || !app.version) return std::nullopt;
    const auto found = rows.find(bundleFileName(app.path));
    if (found == rows.end()) return std::nullopt;
    const Row& listed = found->second;
    // Only the application's identifier is lowered; the row's identifiers are compared as stored.
    if (std::find(listed.ids.begin(), listed.ids.end(), Text::lowercased(app.bundleID)) == listed.ids.end()) return std::nullopt;
    if (!HttpTransfer::isSecureUrl(listed.homepage)) return std::nullopt;
    if (!listedIsNewer(listed.version, *app.version)) return std::nullopt;
    return AppUpdate{app.path, app.name, *app.version, listed.version, listed.homepage, false};
}
