#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace SystemPaths {
// The folder under which system paths ("/Library", "/Volumes", ...) are
// found: "/" normally, a fixture in tests.
std::filesystem::path root();
void setRoot(std::optional<std::filesystem::path> root);
// An absolute system path under root().
std::filesystem::path under(std::string_view absolute);

// The user's home folder.
std::filesystem::path home();
// The user's Application Support folder.
std::filesystem::path applicationSupport();

// confstr(_CS_DARWIN_USER_CACHE_DIR): absent where the system has none.
std::optional<std::filesystem::path> darwinUserCacheDir();
void setDarwinUserCacheDirOverride(std::optional<std::filesystem::path> directory);
}  // namespace SystemPaths
