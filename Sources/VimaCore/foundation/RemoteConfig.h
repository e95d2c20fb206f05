#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A text that arrives from the web service, in English and Korean only. It
// is shown as it came: never looked up in the translation tables.
struct Localized2 {
    std::string en;
    std::string ko;

    // `ko` when the language is Korean, even when it is empty; else `en`.
    const std::string& text() const;

    bool operator==(const Localized2&) const = default;
};

// What the web service configures for one product: flags, announcements,
// cross-sell cards and additions to two built-in tables.
struct RemoteConfig {
    // A JSON true/false is a bool, every JSON number (1 and 0 too) a double,
    // a JSON string a text.
    using FlagValue = std::variant<bool, double, std::string>;

    struct Announcement {
        std::string id;
        Localized2 title;
        Localized2 body;
        std::optional<std::string> place;
        std::optional<std::string> icon;
        bool operator==(const Announcement&) const = default;
    };

    struct Card {
        std::string id;
        Localized2 title;
        Localized2 body;
        std::string url;
        bool operator==(const Card&) const = default;

        // The address to open, only when it is a well-formed https address:
        // the card comes from the network, and nothing else may be launched.
        std::optional<std::string> openableUrl() const;
    };

    struct Knowledge {
        std::optional<std::vector<std::string>> hijackDomains;
        std::optional<std::map<std::string, std::vector<std::string>>> appAliases;
        bool operator==(const Knowledge&) const = default;
    };

    std::int64_t version = 0;
    std::map<std::string, FlagValue> flags;
    std::vector<Announcement> announcements;
    std::vector<Card> crossSell;
    std::optional<Knowledge> knowledge;

    bool operator==(const RemoteConfig&) const = default;

    // The flag's value when it exists with that kind; never converted.
    bool boolean(const std::string& name, bool fallback) const;
    double number(const std::string& name, double fallback) const;

    // The configuration built into the program.
    static const RemoteConfig& builtIn();

    // The product's entry of the service's document; nothing when the body
    // is not such a document (or is far larger, deeper or longer than one),
    // when any product's entry does not decode, or when the product has no
    // entry.
    static std::optional<RemoteConfig> parse(std::string_view body, const std::string& product);

    // Asks the service on a worker thread; `wait` seconds cover fetching and
    // reading the answer, which is refused beyond a small size, depth and
    // count. A good answer (status 200, the product's entry) replaces `cache`
    // and is the result; otherwise the cached copy, otherwise builtIn().
    // Never fails.
    static std::future<RemoteConfig> load(const std::string& base, const std::string& product,
                                          const std::filesystem::path& cache, double wait);
};
