/*
 * Tells whether the installed macOS version is current by comparing it with a JSON release feed.
 * fetch builds the feed address from a base, sends the request with a timeout and a reply-size
 * cap, and hands a 200 reply to status. status parses the feed with a depth limit, decodes every
 * release, and compares the installed version with the first entry whose major part matches. Any
 * failure on the way yields the unknown state rather than an error. Release dates are normalized
 * to ISO-8601 in UTC from the several forms feeds write them in.
 */
#include "protection/Sofa.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/HttpTransfer.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/StrictJson.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;
using namespace StrictJson;

namespace {

// Positions must follow the declaration order of OSUpdateState.
constexpr std::array<std::string_view, 4> kOSUpdateStateNames{"upToDate", "updateAvailable", "newerThanFeed",
                                                              "unknown"};
constexpr const char* kFeedPath = "/orvel/v1/macos-feed";
// The public feed lists every release of a few majors with their security
// notes: a few megabytes at most. Anything larger or deeper is no feed.
constexpr std::size_t kMaxReplyBytes = 16u << 20;
// Passed to JsonFile::parse as the nesting limit.
constexpr std::size_t kMaxDepth = 32;

// Splits on dots and drops empty parts: "14..2." gives {"14", "2"}, and an empty text gives
// nothing. So every part returned is non-empty.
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
    // The digits are checked without the sign, but the sign is stripped only when it is '+',
    // because from_chars accepts a leading '-' but not '+'. "+5" gives 5, "-3" gives -3, and "3a",
    // "+" and an out-of-range value give 0.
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

// Keeps the installed text but no latest version or date.
OSUpdateStatus unknown(const std::string& installed) { return {OSUpdateState::unknown, installed, {}, {}}; }

// `width` decimal digits at the front of `text`, taken off it.
std::optional<int> take(std::string_view& text, std::size_t width) {
    // Only a full run of digits is consumed. On failure the text is left as it was, so callers can
    // return at once.
    if (text.size() < width) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(width);
    return value;
}

// Consumes only on a match, so it doubles as an optional separator when its result is ignored.
bool skip(std::string_view& text, std::string_view what) {
    if (!text.starts_with(what)) return false;
    text.remove_prefix(what.size());
    return true;
}

// Equal length, ASCII case ignored. The cast to unsigned char keeps tolower from getting a
// negative char.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The mail and web form, "Wed, 11 Dec 2024 09:00:00 +0900": the weekday and
// the seconds may be left out, the zone is an offset or GMT, UT or UTC.
std::optional<std::chrono::system_clock::time_point> mailDate(std::string_view text) {
    using namespace std::chrono;
    // A weekday is assumed only when the fourth character is a comma. Its name is checked against
    // the list but not against the date, and the space after the comma may be missing.
    if (text.size() > 4 && text[3] == ',') {
        if (std::none_of(kWeekdays.begin(), kWeekdays.end(),
                         [&](auto weekday) { return sameLetters(weekday, text.substr(0, 3)); }))
            return std::nullopt;
        text.remove_prefix(4);
        skip(text, " ");
    }
    // "1 Dec" takes one digit for the day and "11 Dec" takes two.
    const std::size_t dayWidth = text.size() > 1 && text[1] == ' ' ? 1 : 2;
    const auto dayNumber = take(text, dayWidth);
    if (!dayNumber || !skip(text, " ") || text.size() < 4) return std::nullopt;
    const auto named =
        std::find_if(kMonths.begin(), kMonths.end(), [&](auto name) { return sameLetters(name, text.substr(0, 3)); });
    if (named == kMonths.end()) return std::nullopt;
    text.remove_prefix(3);
    // Only s starts at 0, so the seconds may be left out. The other fields stay empty until their
    // take succeeds.
    std::optional<int> y, h, mi, s = 0;
    if (!skip(text, " ") || !(y = take(text, 4)) || !skip(text, " ") || !(h = take(text, 2)) || !skip(text, ":") ||
        !(mi = take(text, 2)))
        return std::nullopt;
    // Once a colon follows the minutes, two digits of seconds must follow it too.
    if (skip(text, ":") && !(s = take(text, 2))) return std::nullopt;
    if (!skip(text, " ")) return std::nullopt;
    int offset = 0;
    // The offset is kept in minutes and later subtracted: "+0900" gives 540, so 09:00 at +0900
    // becomes 00:00 UTC on the same day.
    if (text.starts_with('+') || text.starts_with('-')) {
        const int sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
        const auto oh = take(text, 2), om = take(text, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        offset = sign * (*oh * 60 + *om);
    } else if (!skip(text, "GMT") && !skip(text, "UTC") && !skip(text, "UT")) {
        return std::nullopt;
    }
    const year_month_day date{year{*y}, month{static_cast<unsigned>(named - kMonths.begin() + 1)},
                              day{static_cast<unsigned>(*dayNumber)}};
    // date.ok rejects days such as 31 Feb, and seconds up to 60 allow a leap second. Anything left
    // after the zone fails the whole date.
    if (!text.empty() || !date.ok() || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
    const sys_seconds when = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} - minutes{offset};
    // The clock holds about 1678 to 2262 only.
    if (when < time_point_cast<seconds>(system_clock::time_point::min()) ||
        when > time_point_cast<seconds>(system_clock::time_point::max()))
        return std::nullopt;
    // Traced: "Wed, 11 Dec 2024 09:00:00 +0900" gives 11 Dec 2024 00:00:00 UTC.
    return time_point_cast<system_clock::duration>(when);
}

// A release date in the internet form of ISO-8601 in UTC, from the forms
// feeds write it in: ISO-8601 with any offset (a fraction of a second is
// dropped), a calendar date alone (midnight UTC, as web clients read it) or
// the mail form. Anything else is no date.
std::optional<std::string> releaseDate(std::string_view written) {
    // A 10-character text is taken as a date alone, so "2024-12-11" becomes
    // "2024-12-11T00:00:00Z". A dot at position 19 followed by digits loses the fraction:
    // "…09:00:00.123+09:00" becomes "…09:00:00+09:00". The mail form is tried on the text as
    // written, not on the altered copy.
    std::string iso(written);
    if (iso.size() == 10) iso += "T00:00:00Z";
    if (iso.size() > 19 && iso[19] == '.') {
        const std::size_t end = iso.find_first_not_of("0123456789", 20);
        if (end != 20) iso.erase(19, (end == std::string::npos ? iso.size() : end) - 19);
    }
    if (const auto when = parseIso8601(iso)) return iso8601(*when);
    if (const auto when = mailDate(written)) return iso8601(*when);
    return std::nullopt;
}

struct Release {
    std::string productVersion;
    std::optional<std::string> releaseDate;
};

// Every entry must decode, also those after the one that is chosen.
std::vector<Release> releases(const json& feed) {
    // OSVersion is required and must be text, though its value is not kept. A missing key fails
    // the whole feed, while a release date in no known form only leaves the date empty.
    std::vector<Release> out;
    for (const json& entry : array(required(feed, "OSVersions"))) {
        text(required(entry, "OSVersion"));
        const json& latest = required(entry, "Latest");
        Release release{text(required(latest, "ProductVersion")), std::nullopt};
        if (const json* date = optional(latest, "ReleaseDate")) release.releaseDate = releaseDate(text(*date));
        out.push_back(std::move(release));
    }
    return out;
}

}  // namespace

std::string_view name(OSUpdateState state) { return kOSUpdateStateNames[static_cast<std::size_t>(state)]; }
std::optional<OSUpdateState> osUpdateState(std::string_view raw) {
    return caseNamed<OSUpdateState>(kOSUpdateStateNames, raw);
}

// latest and releaseDate are written only when set.
void to_json(json& j, const OSUpdateStatus& status) {
    j = {{"state", name(status.state)}};
    // Empty when no installed version is known, and then left out.
    if (!status.installed.empty()) j["installed"] = status.installed;
    if (status.latest) j["latest"] = *status.latest;
    if (status.releaseDate) j["releaseDate"] = *status.releaseDate;
}

// Only state is required; a state name not in the table throws.
OSUpdateStatus RecordReaders::osUpdateStatus(const json& value) {
    auto state = osUpdateState(text(required(value, "state")));
    if (!state) throw Malformed("unknown update state");
    OSUpdateStatus out{*state, {}, std::nullopt, std::nullopt};
    if (const json* installed = optional(value, "installed")) out.installed = text(*installed);
    if (const json* latest = optional(value, "latest")) out.latest = text(*latest);
    if (const json* date = optional(value, "releaseDate")) out.releaseDate = text(*date);
    return out;
}

namespace Sofa {

// Keeps the scheme and host (and any port) and drops any path, query or fragment before appending
// kFeedPath. Without "://" the host is taken to start at the front of the text.
std::string feedUrl(std::string_view base) {
    auto scheme = base.find("://");
    auto hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    auto pathStart = base.find_first_of("/?#", hostStart);
    return std::string(base.substr(0, pathStart)) + kFeedPath;
}

// Parts are compared numerically, and missing parts count as 0: "14.2" equals "14.2.0", and
// "14.10" is after "14.9". A part that is not a number counts as 0 too.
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

// The first feed entry whose major part equals the installed one as text decides the result. For
// installed "14.2" and an entry "14.3", compare gives -1 and the state is updateAvailable. An
// empty installed version has no major to match, since parts never returns an empty part, so it
// ends as unknown.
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

// An empty installed version returns a ready future without sending anything. The reply lambda
// holds its own copy of installed, and any reply that did not arrive or is not 200 gives unknown.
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
