#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// The architectures of an executable from its first bytes. Executables are
// other programs' files: a header that is cut short, names more slices than
// any real one, or places a slice beyond the end of the file reads as
// unknown (empty), and nothing past the bytes given is ever looked at.
namespace MachO {
// More slices than this is not an executable (Java class files share the
// fat magic and put their version where the count would be).
inline constexpr std::uint32_t mostSlices = 32;
// Enough bytes for the largest header read.
inline constexpr std::size_t headBytes = 8 + mostSlices * 32;

// `head` is the start of the file (at most headBytes are needed) and
// `fileSize` its whole length.
std::vector<std::int32_t> architectures(std::string_view head, std::uint64_t fileSize);
// The same for a plain file on disk; empty when it cannot be read.
std::vector<std::int32_t> architectures(const std::filesystem::path& executable);
}  // namespace MachO
