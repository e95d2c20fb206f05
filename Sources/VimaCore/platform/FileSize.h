#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace FileSize {
// The bytes allocated on disk for an entry whose lstat is given.
inline std::int64_t allocated(const struct stat& st) { return static_cast<std::int64_t>(st.st_blocks) * 512; }
}  // namespace FileSize
