#pragma once

#include <string_view>

// Orders names the way a person reads version numbers: runs of digits compare
// by their value, so "V9" < "V10" and "1.9.0" < "1.10.0"; other characters
// compare as bytes. Names that compare equal this way ("01" and "1") fall
// back to plain byte order, so the order is total.
bool versionLess(std::string_view a, std::string_view b);
