#pragma once

#include <filesystem>

namespace FileMove {
// Moves a file, link or folder to `to`, which must not exist yet (EEXIST
// otherwise; nothing is ever replaced). Within one file system a rename;
// across file systems a copy that keeps links as links, hard links shared,
// modes and times, followed by the removal of the source. When the source
// cannot then be removed completely, the copy stays and the failure is
// returned, so nothing is lost. Returns 0 or the errno value of the failure.
int move(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace FileMove
