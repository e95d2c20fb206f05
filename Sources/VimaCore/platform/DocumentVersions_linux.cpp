#include "platform/DocumentVersions.h"

namespace DocumentVersions {

// Linux file systems keep no versions, so the store is always empty and
// removing what it holds has nothing to do.
std::vector<std::filesystem::path> others(const std::filesystem::path&) { return {}; }

std::optional<std::string> removeOthers(const std::filesystem::path&) { return std::nullopt; }

Store system() { return Store{others, removeOthers}; }

}  // namespace DocumentVersions
