/*
 * Without a metadata index on this system, no item ever has a last-used date.
 */
#include "platform/Spotlight.h"

namespace Spotlight {

std::optional<std::chrono::system_clock::time_point> lastUsedDate(const std::string&) {
    return std::nullopt;
}

}  // namespace Spotlight
