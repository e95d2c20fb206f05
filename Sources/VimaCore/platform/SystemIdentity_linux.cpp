#include "platform/SystemIdentity.h"

#include <unistd.h>

namespace SystemIdentity {

std::uint32_t effectiveUserId() { return static_cast<std::uint32_t>(::geteuid()); }

// Linux has no macOS version, and a made-up one would be compared with the
// release feed as if it were real.
std::optional<std::string> macOSVersion() { return std::nullopt; }

}  // namespace SystemIdentity
