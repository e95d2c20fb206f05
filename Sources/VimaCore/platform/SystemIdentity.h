#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Who this process runs as and on which macOS; the callers hand these values
// on, so that what depends on them can be given any other value.
namespace SystemIdentity {
std::uint32_t effectiveUserId();
// The running macOS as "major.minor.patch" (patch 0 included); absent where
// the system is not macOS.
std::optional<std::string> macOSVersion();
}  // namespace SystemIdentity
