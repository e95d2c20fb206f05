#pragma once

#include <string_view>
#include <vector>

// The pieces of `text` between the separators, empty pieces dropped: how the
// system engine reads the line- and column-shaped output of macOS tools.
std::vector<std::string_view> piecesOf(std::string_view text, char separator);
