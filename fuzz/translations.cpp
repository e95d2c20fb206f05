// A translation table is data: any table, and any text looked up in it, must
// give a text back, without crashing or stalling on a template key with
// many placeholders.
#include <map>

#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "foundation/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 3);
    // The table file's shape: one object of texts.
    const auto document = nlohmann::json::parse(parts[0], nullptr, false);
    if (!document.is_object()) return 0;
    std::map<std::string, std::string> table;
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) return 0;
        table.emplace(key, value.get<std::string>());
    }
    const L10n l10n(table);
    for (const auto& [key, value] : table) {
        if (key.find("{0}") == std::string::npos) FUZZ_EXPECT(l10n.translate(key) == value);
        std::string filled = key;
        for (std::size_t at = filled.find("{0}"); at != std::string::npos; at = filled.find("{0}", at + parts[1].size()))
            filled.replace(at, 3, parts[1]);
        l10n.translate(filled);
    }
    l10n.translate(std::string(parts[1]));
    // A second time comes from the remembered results.
    const std::string text(parts[2]);
    FUZZ_EXPECT(l10n.translate(text) == l10n.translate(text));
    return 0;
}
