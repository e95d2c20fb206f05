#pragma once

#include <string>
#include <vector>

namespace Languages {
// The user's preferred languages, most preferred first, as BCP 47 tags
// ("pt-PT", "zh-Hant-TW").
std::vector<std::string> preferred();
}  // namespace Languages
