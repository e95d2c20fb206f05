#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The system's register of installed applications.
namespace LaunchServices {
// The paths of the applications the register knows under this bundle
// identifier, anywhere on the Mac, the system's preferred one first;
// nothing when the register cannot be asked (there is none on Linux).
std::optional<std::vector<std::string>> applications(const std::string& bundleIdentifier);

// The look-up as the operations that need it take it, so that a test can
// answer for the system.
using Lookup = std::function<std::optional<std::vector<std::string>>(const std::string& bundleIdentifier)>;
}  // namespace LaunchServices
