#pragma once

#include <string_view>

// Orders names the way a person reads version numbers: runs of digits compare
// by their value, so "V9" < "V10" and "1.9.0" < "1.10.0"; other characters
// compare as bytes.
// -1, 0 or 1; names that differ only in leading zeros ("01", "1") are equal.
int numericCompare(std::string_view a, std::string_view b);

// numericCompare, with plain byte order between names it finds equal, so the
// order is total.
bool versionLess(std::string_view a, std::string_view b);
