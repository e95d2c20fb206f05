#pragma once

#include <functional>
#include <string>
#include <vector>

// The ten languages whose texts come from the translation tables.
std::vector<std::string> tableLanguages();

// Takes the texts in English, then in each table language, where every one
// must be there and differ from its English form. Returns the English texts,
// for the caller to check that it saw the ones it meant. Leaves the language
// forced to the last one.
std::vector<std::string> expectTranslatedInEveryTableLanguage(const std::function<std::vector<std::string>()>& texts);
