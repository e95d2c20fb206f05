#include "platform/LaunchServices.h"

namespace LaunchServices {

// No such register here: the question cannot be asked.
std::optional<std::vector<std::string>> applications(const std::string&) { return std::nullopt; }

}  // namespace LaunchServices
