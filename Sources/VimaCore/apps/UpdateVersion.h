#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Updates {

// The numbers a version text is compared by: the text before its first "("
// or space, split at every character that is not a number, each piece read
// as a decimal integer; pieces that do not read (digits of other scripts,
// fractions, overflow) are dropped.
std::vector<std::int64_t> versionNumbers(std::string_view version);

// Whether `version` is newer than `than`, number by number, a missing number
// counting as 0: 1.2 and 1.2.0 are equal, 10.0 is newer than 9.9.
bool newer(std::string_view version, std::string_view than);

}  // namespace Updates
