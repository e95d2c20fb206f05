#include "foundation/JsonFile.h"

#include <nlohmann/json.hpp>

#include "base/FileIO.h"

namespace JsonFile {

bool read(const std::filesystem::path& file, nlohmann::json& document) {
    std::optional<std::string> data = FileIO::read(file);
    if (!data) return false;
    document = nlohmann::json::parse(*data, nullptr, /*allow_exceptions=*/false);
    return !document.is_discarded();
}

bool write(const std::filesystem::path& file, const nlohmann::json& document) {
    std::string text;
    try {
        text = document.dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be encoded; nothing is written.
        return false;
    }
    return FileIO::writeAtomically(file, text, true);
}

}  // namespace JsonFile
