#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace SystemPaths {
// An absolute system path ("/Library", "/Volumes", ...) as found under
// `root`: "/" on this machine, a fixture in tests.
std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute);

// The user's home folder.
std::filesystem::path home();
// The user's Application Support folder.
std::filesystem::path applicationSupport();

// The running program's own file; absent when the system does not say.
std::optional<std::filesystem::path> ownProgram();

// confstr(_CS_DARWIN_USER_CACHE_DIR): absent where the system has none.
std::optional<std::filesystem::path> darwinUserCacheDir();
}  // namespace SystemPaths
