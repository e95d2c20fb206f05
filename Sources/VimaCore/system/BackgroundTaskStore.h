#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of macOS's own list of login items, agents and daemons that
// applications registered (the background-task store), with the user's
// switch for it.
struct BTMRecord {
    // Never empty.
    std::string name;
    std::optional<std::string> developer = std::nullopt;
    std::optional<std::string> team = std::nullopt;
    std::int64_t type = 0;
    std::int64_t disposition = 0;
    std::optional<std::string> executable = std::nullopt;
    std::optional<std::string> path = std::nullopt;

    // The user left it switched on.
    bool enabled() const { return (disposition & 1) != 0; }
    bool isLoginItem() const { return (type & 1) != 0 || (type & 0x1C) == 4; }

    // The records of one store file, nested items flattened after their
    // parent; nothing when the bytes are not a store archive or are
    // malformed.
    static std::optional<std::vector<BTMRecord>> decode(std::string_view bytes);

    bool operator==(const BTMRecord&) const = default;
};

namespace BackgroundTaskStore {
// The identity under which macOS keeps the items of every user.
inline constexpr std::string_view allUsers = "FFFFEEEE-DDDD-CCCC-BBBB-AAAA00000000";
// The store file's version from its name, 0 when it has none.
std::int64_t version(std::string_view fileName);
}  // namespace BackgroundTaskStore
