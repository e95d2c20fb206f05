#include "platform/LaunchServices.h"

namespace LaunchServices {

std::optional<std::vector<std::string>> applications(const std::string&) {
    return std::nullopt;
}

}  // namespace LaunchServices
