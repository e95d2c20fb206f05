#include "platform/Languages.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// The locale variables by precedence: the first one set names the locale.
// LANGUAGE, a colon list, goes before it.
constexpr const char* localeVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// "pt_PT.UTF-8" or "sr_RS@latin" as a language tag ("pt-PT", "sr-RS");
// nothing for the C locale, which names no language.
std::optional<std::string> languageTag(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

void addUnique(std::vector<std::string>& list, std::optional<std::string> tag) {
    if (tag && std::find(list.begin(), list.end(), *tag) == list.end()) list.push_back(std::move(*tag));
}

std::vector<std::string> fromEnvironment() {
    std::vector<std::string> languages;
    std::string_view locale;
    for (const char* name : localeVariables) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    const char* list = std::getenv("LANGUAGE");
    if (list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            addUnique(languages, languageTag(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    addUnique(languages, languageTag(locale));
    return languages;
}

}  // namespace

namespace Languages {

std::vector<std::string> preferred() { return fromEnvironment(); }

}  // namespace Languages
