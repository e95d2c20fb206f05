#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/EnumNames.h"

// One thing on the Mac that makes a program start without the user opening
// it. `scope` and `path` together identify it.
struct BackgroundItem {
    // Declaration order is the order every list of scopes is shown in.
    enum class Scope {
        loginItem,
        userAgent,
        systemAgent,
        systemDaemon,
        insideApps,
        scheduled,
        profile,
        browserExtension,
        other,
        count_,
    };
    static constexpr auto allScopes = Enums::allCases<Scope>();

    std::string path;
    std::string label;
    std::optional<std::string> program;
    Scope scope = Scope::other;
    bool runAtLoad = false;
    bool programMissing = false;
    // "Apple" or the signing team identifier.
    std::optional<std::string> signer;
    std::optional<std::string> owner;
    // The files a threat scan should read; empty ("nothing to scan") is not
    // the same as absent.
    std::optional<std::vector<std::string>> targets;
    std::optional<bool> enabled;

    // The scope's raw name, a colon and the path.
    std::string id() const;
    bool operator==(const BackgroundItem&) const = default;
};

std::string_view name(BackgroundItem::Scope scope);
std::optional<BackgroundItem::Scope> backgroundScope(std::string_view raw);
// The scope's heading in the user's language.
std::string title(BackgroundItem::Scope scope);

namespace KnockKnock {
// How a run of the outside persistence lister ended.
enum class State { ran, missing, failed, timedOut, stopped, count_ };
}  // namespace KnockKnock

std::string_view name(KnockKnock::State state);
std::optional<KnockKnock::State> knockKnockState(std::string_view raw);

// The result of one listing of everything that starts by itself.
struct BackgroundScan {
    std::vector<BackgroundItem> items;
    // Launch folders that could not be listed and property lists that could
    // not be read, in the order the failures happened.
    std::vector<std::string> unreadable;
    // Enrolled in device management; absent when the status was not readable.
    std::optional<bool> managed;
    // Whether macOS's own list of login items was read.
    std::optional<bool> switches;
    std::optional<KnockKnock::State> otherPlaces;

    // The items of one scope, in their order in `items`.
    std::vector<BackgroundItem> itemsIn(BackgroundItem::Scope scope) const;
    // How many items point to a program that is no longer there.
    std::int64_t missing() const;

    bool operator==(const BackgroundScan&) const = default;
};

// Absent optionals are left out. Reading throws nlohmann::json's error when a
// required key is missing, a value has the wrong type, or a scope or state is
// unknown.
void to_json(nlohmann::json& j, const BackgroundItem& item);
void from_json(const nlohmann::json& j, BackgroundItem& item);
void to_json(nlohmann::json& j, const BackgroundScan& scan);
void from_json(const nlohmann::json& j, BackgroundScan& scan);

// Writes the item's JSON form (what test failures and diagnostics show).
std::ostream& operator<<(std::ostream& os, const BackgroundItem& item);
