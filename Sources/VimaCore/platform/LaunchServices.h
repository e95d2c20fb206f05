#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace LaunchServices {
// The paths of the applications the system's application database knows
// with this bundle identifier, anywhere on the Mac; nothing when the
// database cannot be asked (it does not exist on Linux).
std::optional<std::vector<std::string>> applications(const std::string& bundleID);

// A stand-in for applications(), for callers that are handed the lookup
// (a test gives a fixture's answer).
using Lookup = std::function<std::optional<std::vector<std::string>>(const std::string& bundleIdentifier)>;
}  // namespace LaunchServices
