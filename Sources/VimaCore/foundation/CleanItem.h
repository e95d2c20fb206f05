#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

enum class LeftoverKind {
    application,
    appSupport,
    preferences,
    container,
    groupContainer,
    helper,
    loginItem,
    cache,
    log,
    other,
    crash,
    savedState,
    cookies,
    plugin,
    system,
    count_,
};

std::string_view name(LeftoverKind kind);
std::optional<LeftoverKind> leftoverKind(std::string_view raw);

namespace LeftoverKinds {
// The kind's name in the user's language.
std::string label(LeftoverKind kind);
bool autoSelected(LeftoverKind kind);
// The kind of a path, from the Library folder it lies in.
LeftoverKind classify(std::string_view path);
}  // namespace LeftoverKinds

// One removable thing, identified by its path.
struct CleanItem {
    std::string path;
    std::string label;
    std::int64_t bytes = 0;
    LeftoverKind kind = LeftoverKind::other;
    bool selectedByDefault = false;
    std::optional<std::string> group;
    std::optional<std::string> note;
    std::optional<std::chrono::system_clock::time_point> lastUsed;

    // A single path wrapped for the Trash pipeline: its name, its allocated
    // size, kind other, ticked.
    static CleanItem file(const std::filesystem::path& path);

    const std::string& id() const { return path; }
    bool operator==(const CleanItem&) const = default;
};

void to_json(nlohmann::json& j, const CleanItem& item);
void from_json(const nlohmann::json& j, CleanItem& item);
