#include "platform/LaunchServices.h"

namespace LaunchServices {

// No such register here: no application is known by its identifier.
std::vector<std::filesystem::path> applications(const std::string&) { return {}; }

}  // namespace LaunchServices
