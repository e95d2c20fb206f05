#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Named attributes that the system keeps beside a file's content, such as
// the quarantine record ("com.apple.quarantine") of a downloaded file. Names
// are given as macOS spells them; the layer maps them where the platform
// spells them otherwise.
namespace ExtendedAttributes {
// The attribute's bytes, following symbolic links. Absent when the file has
// no such attribute, when it cannot be read, or when it is empty.
std::optional<std::string> read(const std::filesystem::path& file, std::string_view name);
}  // namespace ExtendedAttributes
