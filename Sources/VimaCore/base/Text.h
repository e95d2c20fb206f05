#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The small text operations the engine shares. Case is folded for ASCII
// letters only: what is compared this way (file extensions, keys, words in a
// tool's output) is ASCII, and other letters stay as they are.
namespace Text {

// Space, tab, both line ends, vertical tab and form feed.
inline constexpr std::string_view whitespace = " \t\r\n\v\f";

// `text` without the leading and trailing characters found in `characters`.
std::string_view trimmed(std::string_view text, std::string_view characters = whitespace);

std::string lowercased(std::string_view text);
bool containsIgnoringCase(std::string_view text, std::string_view word);

// The pieces of `text` between the separators, empty pieces dropped: how
// line- and column-shaped output of a tool is read.
std::vector<std::string_view> pieces(std::string_view text, char separator);

// A slash-separated path without its trailing slashes; "/" stays "/".
std::string_view withoutTrailingSlashes(std::string_view path);
// The last component of a slash-separated path, trailing slashes ignored:
// "a" for "/x/a/", "/" for "/", the whole text when it has no slash.
std::string_view lastComponent(std::string_view path);

bool wellFormedUtf8(std::string_view text);
// Well-formed UTF-8 is handed back as it is; in other text each maximal
// ill-formed part becomes one U+FFFD, as ICU's own conversions do.
std::string repairedUtf8(std::string bytes);

// A byte count in decimal units as file sizes are shown: "1 byte", "999
// bytes", "12 KB", "1.5 MB"; a larger unit's decimal is dropped when zero.
std::string fileSize(std::int64_t bytes);

}  // namespace Text
