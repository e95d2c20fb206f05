#pragma once

#include <filesystem>

#include <nlohmann/json_fwd.hpp>

// How the stores of the application data folder read and write their files.
namespace JsonFile {
// The parsed document; false when the file is missing, unreadable or not JSON.
bool read(const std::filesystem::path& file, nlohmann::json& document);

// Compact JSON written atomically, missing parent folders made first; false
// when encoding or writing failed, the previous file then left as it was.
bool write(const std::filesystem::path& file, const nlohmann::json& document);
}  // namespace JsonFile
