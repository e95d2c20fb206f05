#pragma once

#include <filesystem>

// File flags kept beside the permission bits.
namespace FileFlags {
// Whether the entry itself (a link as itself) is locked against any change.
bool isImmutable(const std::filesystem::path& path);
}  // namespace FileFlags
