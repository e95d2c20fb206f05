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
// The identifier is Apple's: "com.apple" itself or below it, in any case.
bool inAppleNamespace(std::string_view bundleID);
// Names that begin or end with the identifier can be taken for the
// application's own: at least three non-empty dotted parts and not Apple's.
// "com" or "com.google" would claim every vendor's files below them.
bool specificIdentifier(std::string_view bundleID);
// Lower case, the same in every language.
std::string lowered(std::string_view text);
// Without spaces and tabs (of any width) at both ends; line breaks stay.
std::string trimmedHorizontally(std::string_view text);
}  // namespace AppNames
