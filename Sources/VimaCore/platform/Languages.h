#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Languages {
// The user's preferred languages, most preferred first, as BCP 47 tags
// ("pt-PT", "zh-Hant-TW").
std::vector<std::string> preferred();
// Tests set a fixed list; nothing restores the system's.
void setPreferredOverride(std::optional<std::vector<std::string>> languages);
}  // namespace Languages
