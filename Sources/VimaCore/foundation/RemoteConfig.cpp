/*
 * Decodes the web service's flag document into RemoteConfig values, encodes them back for a local
 * cache, and fetches them with a fallback chain. A body is parsed as JSON within depth and count
 * bounds, then every product's entry is decoded strictly through config, which calls flagValue,
 * announcement, card and knowledge. Any missing or wrongly typed field throws Malformed, which
 * parseWithin and cached turn into nothing. load sends the request and prefers a freshly decoded
 * entry, which it stores through encoded. Failing that it uses the cache, read back through the
 * same decoder, and last the built-in configuration.
 */
#include "foundation/RemoteConfig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "foundation/HttpTransfer.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/StrictJson.h"

using json = nlohmann::json;

namespace {

constexpr const char* kFlagsPath = "orvel/v1/flags";
// The service's document is a few kilobytes: a reply or a cache beyond these
// bounds is no configuration, and must not hold up the start for long.
constexpr std::size_t kMaxConfigBytes = 1u << 20;
constexpr std::size_t kMaxDepth = 16;
constexpr std::size_t kMaxValues = 65536;
constexpr double kLongestWait = 86400;

// parse() passes no deadline; load passes its own, so the time left for reading the reply goes to
// JsonFile with the depth and count limits.
JsonFile::Bounds bounds(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    return {kMaxDepth, kMaxValues, deadline};
}

// The result when neither the service nor the cache gives one: three flags, with no announcements,
// cards or knowledge.
RemoteConfig makeBuiltIn() {
    RemoteConfig config;
    config.version = 0;
    config.flags = {
        {"fdaRequest", RemoteConfig::FlagValue(std::string("intro"))},
        {"minimumScanSeconds", RemoteConfig::FlagValue(1.2)},
        {"showCrossSell", RemoteConfig::FlagValue(true)},
    };
    return config;
}

// Decoding throws on the first field that is missing or of the wrong kind;
// parse() and the cache reader turn that into "does not decode".
using StrictJson::Malformed;
using StrictJson::integer;
using StrictJson::required;
using StrictJson::text;
using StrictJson::texts;

// The first element whose decoding throws ends the whole decoding; no element is skipped.
template <class Item>
std::vector<Item> list(const json& value, Item (*decode)(const json&)) {
    std::vector<Item> out;
    for (const json& item : StrictJson::array(value)) out.push_back(decode(item));
    return out;
}

// Both languages are required: a missing "ko" makes the enclosing entry fail rather than fall back
// to "en".
Localized2 localized(const json& value) { return {text(required(value, "en")), text(required(value, "ko"))}; }

// Order matters: a boolean first, so that 1 and 0 stay numbers.
RemoteConfig::FlagValue flagValue(const json& value) {
    // For example, JSON 1 becomes the double 1.0 and true the bool; null, arrays and objects
    // throw.
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    throw Malformed("not a flag value");
}

// An absent key gives nothing, while a present key of another kind throws through text.
std::optional<std::string> optionalText(const json& object, const char* key) {
    const json* value = StrictJson::optional(object, key);
    return value ? std::optional<std::string>(text(*value)) : std::nullopt;
}

RemoteConfig::Announcement announcement(const json& value) {
    return {text(required(value, "id")), localized(required(value, "title")), localized(required(value, "body")),
            optionalText(value, "place"), optionalText(value, "icon")};
}

RemoteConfig::Card card(const json& value) {
    return {text(required(value, "id")), localized(required(value, "title")), localized(required(value, "body")),
            text(required(value, "url"))};
}

RemoteConfig::Knowledge knowledge(const json& value) {
    RemoteConfig::Knowledge out;
    // Both tables are optional, so an empty object decodes to a Knowledge with neither.
    if (const json* domains = StrictJson::optional(value, "hijackDomains")) out.hijackDomains = texts(*domains);
    if (const json* aliases = StrictJson::optional(value, "appAliases")) {
        if (!aliases->is_object()) throw Malformed("not a map");
        std::map<std::string, std::vector<std::string>> table;
        for (const auto& [bundle, names] : aliases->items()) table[bundle] = texts(names);
        out.appAliases = std::move(table);
    }
    return out;
}

// version, flags, announcements and crossSell are required and knowledge is optional; no other
// top-level key is read.
RemoteConfig config(const json& value) {
    RemoteConfig out;
    out.version = integer(required(value, "version"));
    const json& flags = required(value, "flags");
    if (!flags.is_object()) throw Malformed("not a map");
    for (const auto& [name, flag] : flags.items()) out.flags[name] = flagValue(flag);
    out.announcements = list(required(value, "announcements"), announcement);
    out.crossSell = list(required(value, "crossSell"), card);
    if (const json* known = StrictJson::optional(value, "knowledge")) out.knowledge = knowledge(*known);
    return out;
}

json encoded(const Localized2& value) { return {{"en", value.en}, {"ko", value.ko}}; }

json encoded(const RemoteConfig& config) {
    json flags = json::object();
    for (const auto& entry : config.flags)
        std::visit([&](const auto& payload) { flags[entry.first] = payload; }, entry.second);
    json announcements = json::array();
    for (const auto& a : config.announcements) {
        json item = {{"id", a.id}, {"title", encoded(a.title)}, {"body", encoded(a.body)}};
        if (a.place) item["place"] = *a.place;
        if (a.icon) item["icon"] = *a.icon;
        announcements.push_back(std::move(item));
    }
    json cards = json::array();
    for (const auto& c : config.crossSell)
        cards.push_back({{"id", c.id}, {"title", encoded(c.title)}, {"body", encoded(c.body)}, {"url", c.url}});
    json out = {{"version", config.version}, {"flags", std::move(flags)}, {"announcements", std::move(announcements)},
                {"crossSell", std::move(cards)}};
    // Knowledge and each of its tables are written only when present, which mirrors what
    // knowledge() reads.
    if (config.knowledge) {
        json known = json::object();
        if (config.knowledge->hijackDomains) known["hijackDomains"] = *config.knowledge->hijackDomains;
        if (config.knowledge->appAliases) known["appAliases"] = *config.knowledge->appAliases;
        out["knowledge"] = std::move(known);
    }
    return out;
}

std::optional<RemoteConfig> cached(const std::filesystem::path& cache) {
    // The cache holds one entry of the service's document: it is read within
    // the bounds that the entry had there, one level and one key down.
    const JsonFile::Bounds entryBounds{kMaxDepth - 1, kMaxValues - 2, std::nullopt};
    // With the constants above, the entry is read at depth 15 and at most 65534 values.
    json document;
    // A missing, unreadable or out-of-bounds cache gives nothing, as does one that fails to decode
    // below.
    if (!JsonFile::read(cache, document, entryBounds)) return std::nullopt;
    try {
        return config(document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A failure to write is ignored: the configuration is used all the same, and
// the next start tries again.
void store(const RemoteConfig& config, const std::filesystem::path& cache) {
    // The parent is not created, so a cache path in a missing directory is simply never written.
    JsonFile::write(cache, encoded(config), /*createParent=*/false);
}

// The product's entry of `body`, read within `limits`.
std::optional<RemoteConfig> parseWithin(std::string_view body, const std::string& product,
                                        const JsonFile::Bounds& limits) {
    json document;
    // A top level that is not an object, such as an array, gives nothing.
    if (!JsonFile::parse(body, document, limits) || !document.is_object()) return std::nullopt;
    try {
        // Every product's entry must decode, not only the one asked for.
        std::optional<RemoteConfig> wanted;
        // For example, asking for "a" in {"a":{...},"b":{"version":"x"}} gives nothing, because
        // b's version is not an integer; a product with no key gives nothing too.
        for (const auto& [key, entry] : document.items()) {
            RemoteConfig decoded = config(entry);
            if (key == product) wanted = std::move(decoded);
        }
        return wanted;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The code is compared exactly with "ko"; any other code, such as "ja", gives en.
const std::string& Localized2::text() const { return Lang::code() == "ko" ? ko : en; }

std::optional<std::string> RemoteConfig::Card::openableUrl() const {
    return HttpTransfer::isSecureUrl(url) ? std::optional<std::string>(url) : std::nullopt;
}

// A flag of another kind gives the fallback: with builtIn(), boolean("fdaRequest", true) is true
// because that flag is a string.
bool RemoteConfig::boolean(const std::string& name, bool fallback) const {
    auto found = flags.find(name);
    if (found == flags.end()) return fallback;
    const bool* value = std::get_if<bool>(&found->second);
    return value ? *value : fallback;
}

// With builtIn(), number("showCrossSell", 2) is 2, since that flag is a bool and is not converted.
double RemoteConfig::number(const std::string& name, double fallback) const {
    auto found = flags.find(name);
    if (found == flags.end()) return fallback;
    const double* value = std::get_if<double>(&found->second);
    return value ? *value : fallback;
}

const RemoteConfig& RemoteConfig::builtIn() {
    // Built once, on the first call; C++ runs this initialization only once even when several
    // threads make the first call together.
    static const RemoteConfig instance = makeBuiltIn();
    return instance;
}

std::optional<RemoteConfig> RemoteConfig::parse(std::string_view body, const std::string& product) {
    return parseWithin(body, product, bounds());
}

std::future<RemoteConfig> RemoteConfig::load(const std::string& base, const std::string& product,
                                             const std::filesystem::path& cache, double wait) {
    // The wait covers reading the answer as well as fetching it.
    const double seconds = std::isnan(wait) ? 0 : std::clamp(wait, 0.0, kLongestWait);
    // The deadline starts before the request is sent, so time spent fetching shortens what is left
    // for parsing.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    HttpTransfer::Request request;
    request.url = HttpTransfer::appendingPath(base, kFlagsPath);
    request.timeout = wait;
    // Capped at 1 MiB (1u << 20).
    request.maxReplyBytes = kMaxConfigBytes;
    return HttpTransfer::sendThen<RemoteConfig>(
        std::move(request), [product, cache, deadline](const HttpTransfer::Response& response) {
            // No reply, or any status other than 200, goes straight to the cache.
            if (response.arrived() && response.status == 200) {
                if (auto fresh = parseWithin(response.body, product, bounds(deadline))) {
                    // The fresh entry is stored before it is returned, so a later start without
                    // the network can read it.
                    store(*fresh, cache);
                    return *fresh;
                }
            }
            // A cache that does not decode is passed over like a missing one.
            if (auto copy = cached(cache)) return *copy;
            return builtIn();
        });
}
