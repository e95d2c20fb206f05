#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The system's cloud-sync service for files of cloud folders: whether a
// file's content is held on this computer, and freeing that local copy
// while the file stays in the cloud.
namespace CloudFiles {
struct State {
    bool ubiquitous = false;  // the file is managed by a cloud service
    bool downloaded = false;  // its current content is on this computer

    bool operator==(const State&) const = default;
};

// The file's cloud state; nothing when it cannot be read. A system without
// a cloud service reports every file as not managed.
std::optional<State> state(const std::filesystem::path& file);

// Why freeing a local copy failed: the system has no cloud service, or the
// service refused with its own description.
struct EvictFailure {
    enum class Kind { noCloudService, refused };
    Kind kind = Kind::refused;
    std::string description;

    bool operator==(const EvictFailure&) const = default;
};

// Frees the file's local content; nothing on success.
std::optional<EvictFailure> evict(const std::filesystem::path& file);

// The service as a value, so that a test can stand in for it.
struct Service {
    std::function<std::optional<State>(const std::filesystem::path&)> state;
    std::function<std::optional<EvictFailure>(const std::filesystem::path&)> evict;
};
// state() and evict() above.
Service system();
}  // namespace CloudFiles
