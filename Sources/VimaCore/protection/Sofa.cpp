#include "protection/Sofa.h"

#include <array>
#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/HttpTransfer.h"
#include "foundation/JsonFile.h"
#include "foundation/StrictJson.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;
using namespace StrictJson;

namespace {

constexpr std::array<std::string_view, 4> kOSUpdateStateNames{"upToDate", "updateAvailable", "newerThanFeed",
                                                              "unknown"};
constexpr const char* kFeedPath = "/orvel/v1/macos-feed";
// The public feed lists every release of a few majors with their security
// notes: a few megabytes at most. Anything larger or deeper is no feed.
constexpr std::size_t kMaxReplyBytes = 16u << 20;
constexpr std::size_t kMaxDepth = 32;

std::vector<std::string_view> parts(std::string_view version) {
    std::vector<std::string_view> out;
    while (!version.empty()) {
        auto dot = version.find('.');
        auto part = version.substr(0, dot);
        if (!part.empty()) out.push_back(part);
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}

// An optional sign, then digits only; anything else counts as 0, and so does
// a number beyond 64 bits.
long long number(std::string_view part) {
    std::string_view digits = part;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    long long value = 0;
    if (part.front() == '+') part.remove_prefix(1);
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

OSUpdateStatus unknown(const std::string& installed) { return {OSUpdateState::unknown, installed, {}, {}}; }

struct Release {
    std::string productVersion;
    std::optional<std::string> releaseDate;
};

// Every entry must decode, also those after the one that is chosen.
std::vector<Release> releases(const json& feed) {
    std::vector<Release> out;
    for (const json& entry : array(required(feed, "OSVersions"))) {
        text(required(entry, "OSVersion"));
        const json& latest = required(entry, "Latest");
        Release release{text(required(latest, "ProductVersion")), std::nullopt};
        if (const json* date = optional(latest, "ReleaseDate")) release.releaseDate = text(*date);
        out.push_back(std::move(release));
    }
    return out;
}

}  // namespace

std::string_view name(OSUpdateState state) { return kOSUpdateStateNames[static_cast<std::size_t>(state)]; }
std::optional<OSUpdateState> osUpdateState(std::string_view raw) {
    return caseNamed<OSUpdateState>(kOSUpdateStateNames, raw);
}

void to_json(json& j, const OSUpdateStatus& status) {
    j = {{"state", name(status.state)}, {"installed", status.installed}};
    if (status.latest) j["latest"] = *status.latest;
    if (status.releaseDate) j["releaseDate"] = *status.releaseDate;
}

OSUpdateStatus RecordReaders::osUpdateStatus(const json& value) {
    auto state = osUpdateState(text(required(value, "state")));
    if (!state) throw Malformed("unknown update state");
    OSUpdateStatus out{*state, text(required(value, "installed")), std::nullopt, std::nullopt};
    if (const json* latest = optional(value, "latest")) out.latest = text(*latest);
    if (const json* date = optional(value, "releaseDate")) out.releaseDate = text(*date);
    return out;
}

namespace Sofa {

std::string feedUrl(std::string_view base) {
    auto scheme = base.find("://");
    auto hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    auto pathStart = base.find_first_of("/?#", hostStart);
    return std::string(base.substr(0, pathStart)) + kFeedPath;
}

int compare(std::string_view a, std::string_view b) {
    const auto left = parts(a);
    const auto right = parts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const long long x = i < left.size() ? number(left[i]) : 0;
        const long long y = i < right.size() ? number(right[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

OSUpdateStatus status(const std::string& installed, std::string_view feed) {
    json document;
    if (!JsonFile::parse(feed, document, {kMaxDepth, SIZE_MAX, std::nullopt})) return unknown(installed);
    std::vector<Release> listed;
    try {
        listed = releases(document);
    } catch (const Malformed&) {
        return unknown(installed);
    }
    const auto installedParts = parts(installed);
    const std::string_view major = installedParts.empty() ? std::string_view() : installedParts.front();
    for (const Release& release : listed) {
        const auto latestParts = parts(release.productVersion);
        if (latestParts.empty() || latestParts.front() != major) continue;
        const int order = compare(installed, release.productVersion);
        const OSUpdateState state = order < 0   ? OSUpdateState::updateAvailable
                                    : order > 0 ? OSUpdateState::newerThanFeed
                                                : OSUpdateState::upToDate;
        return {state, installed, release.productVersion, release.releaseDate};
    }
    return unknown(installed);
}

std::future<OSUpdateStatus> fetch(const std::string& installed, const std::string& base, double timeout) {
    if (installed.empty()) {
        std::promise<OSUpdateStatus> known;
        known.set_value(unknown(installed));
        return known.get_future();
    }
    HttpTransfer::Request request;
    request.url = feedUrl(base);
    request.headers = {{"User-Agent", kUserAgent}};
    request.timeout = timeout;
    request.maxReplyBytes = kMaxReplyBytes;
    return HttpTransfer::sendThen<OSUpdateStatus>(std::move(request), [installed](HttpTransfer::Response reply) {
        if (!reply.arrived() || reply.status != 200) return unknown(installed);
        return status(installed, reply.body);
    });
}

}  // namespace Sofa
