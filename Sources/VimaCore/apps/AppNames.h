#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Tests on the names of applications, which come from other programs'
// bundles and from the remote configuration.
namespace AppNames {
// True when the name can be joined to a folder as one entry of it: not
// empty, no "/", no NUL, and not "." or "..".
bool usableInPath(std::string_view name);
// User-perceived characters (grapheme clusters).
std::size_t characters(std::string_view text);
// `text` begins with `prefix` and goes no further, or goes on with a
// character that is neither a letter nor a digit: "com.foo" begins
// "com.foo.agent.plist" and "com.foo-helper", never "com.foobar.plist".
bool startsAtSeparator(std::string_view text, std::string_view prefix);
// Lower case, the same in every language.
std::string lowered(std::string_view text);
// Without spaces and tabs (of any width) at both ends; line breaks stay.
std::string trimmedHorizontally(std::string_view text);
}  // namespace AppNames
