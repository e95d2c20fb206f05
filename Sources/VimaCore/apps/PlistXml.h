#pragma once

#include <optional>
#include <string>

#include "foundation/PropertyList.h"

namespace PlistXml {
// The value as an XML property list document, read back by
// PropertyList::parse as the same value; nothing when it holds text that is
// not well-formed UTF-8 or a character XML cannot carry.
std::optional<std::string> write(const PlistValue& value);
}  // namespace PlistXml
