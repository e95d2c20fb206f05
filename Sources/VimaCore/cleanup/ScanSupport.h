#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small file-system reads shared by the junk scan's sources.
namespace ScanSupport {
// Whether something exists at the path, links followed.
bool exists(const std::filesystem::path& path);
// `home` + "/" + a relative path, kept as written.
std::filesystem::path appended(const std::filesystem::path& home, std::string_view relative);
}  // namespace ScanSupport
