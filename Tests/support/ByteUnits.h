#pragma once

#include <cstdint>

// Sizes of fixture files and disks, binary for files as the tools measure
// them and decimal for disks as the system shows them.
inline constexpr std::int64_t KiB = 1024;
inline constexpr std::int64_t MiB = 1024 * KiB;
inline constexpr std::int64_t GB = 1'000'000'000;
