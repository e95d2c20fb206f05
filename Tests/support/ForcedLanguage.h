#pragma once

#include <optional>
#include <string>

#include "foundation/Localization.h"

// The interface language for the life of a scope, the system's again after
// it; made without a language, it only puts the system's back at the end.
class ForcedLanguage {
public:
    ForcedLanguage() = default;
    explicit ForcedLanguage(const std::string& code) { Lang::setForced(code); }
    ForcedLanguage(const ForcedLanguage&) = delete;
    ForcedLanguage& operator=(const ForcedLanguage&) = delete;
    ~ForcedLanguage() { Lang::setForced(std::nullopt); }
};
