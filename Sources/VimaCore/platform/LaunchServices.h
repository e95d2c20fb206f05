#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The system's register of installed applications.
namespace LaunchServices {
// The applications known under a bundle identifier, the system's preferred
// one first; empty when none is known or the system keeps no register.
std::vector<std::filesystem::path> applications(const std::string& bundleIdentifier);

// The look-up as the operations that need it take it, so that a test can
// answer for the system.
using Lookup = std::function<std::vector<std::filesystem::path>(const std::string& bundleIdentifier)>;
}  // namespace LaunchServices
