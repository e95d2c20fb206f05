#pragma once

#include <filesystem>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Lang {
// The twelve supported language codes, in order.
extern const std::vector<std::string> supported;

// The language chosen on the command line; wins over the system's preferences.
std::optional<std::string> forced();
void setForced(std::optional<std::string> code);

// A view of forced(): absent, true for "ko", false otherwise.
std::optional<bool> forceKorean();
void setForceKorean(std::optional<bool> korean);

// The language in use, worked out anew at each call.
std::string code();
bool isKorean();

// The code for a list of preferred languages (exposed for tests).
std::string codeFor(const std::vector<std::string>& preferred);
}  // namespace Lang

// The translation table of one further language.
class L10n {
public:
    explicit L10n(const std::map<std::string, std::string>& table);
    L10n(const L10n&) = delete;
    L10n& operator=(const L10n&) = delete;

    // The loaded table of a language from the "l10n" folder of `resources`
    // (the engine's own when not given), or nullptr when its file is missing
    // or unreadable. A table that loaded stays loaded for the run.
    static std::shared_ptr<L10n> table(const std::string& code);
    static std::shared_ptr<L10n> table(const std::string& code, const std::filesystem::path& resources);

    std::string translate(const std::string& english) const;

private:
    struct Template;
    std::map<std::string, std::string> exact_;
    std::vector<std::shared_ptr<const Template>> templates_;
    mutable std::mutex cacheLock_;
    mutable std::map<std::string, std::string> cache_;
};

// The text in the user's language: Korean and English straight from the pair,
// the ten further languages through their translation table.
std::string T(std::string_view english, std::string_view korean);

// The text of a count in the user's language. English takes `one` or `other`
// by the count's plural category; Korean has the one form `korean`; the ten
// further languages translate `other`, and a translation may hold a form per
// category of its language: "{0, plural, one {{0} Datei} other {{0} Dateien}}"
// (categories by ICU's plural rules, "=N" for one exact count, "other" when
// none fits).
std::string Tn(std::int64_t count, std::string_view one, std::string_view other, std::string_view korean);

// The plural category of a count in a language ("one", "few", "many", "other"...).
std::string pluralCategory(const std::string& code, std::int64_t count);

// `text` with each "{N, plural, ...}" choice replaced by the form for `count`
// in the language `code` (exposed for tests).
std::string choosePlural(const std::string& text, const std::string& code, std::int64_t count);

// A text that arrives in data: English and Korean only, never translated.
struct Localized {
    std::string en;
    std::string ko;

    // Korean when the language is Korean and the Korean text is not empty.
    const std::string& text() const;

    bool operator==(const Localized&) const = default;
};

// Both keys are required; a missing one throws nlohmann::json's error, which
// fails the decoding of the enclosing document.
void to_json(nlohmann::json& j, const Localized& value);
void from_json(const nlohmann::json& j, Localized& value);
