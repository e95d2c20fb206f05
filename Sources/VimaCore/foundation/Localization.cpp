/*
 * Chooses the user's language and translates English texts into it. Lang takes the code from a
 * forced setting shared under a mutex, or else from the system's preferred languages. T and Tn
 * return the Korean text given inline, the English itself, or the result of a lookup in a
 * per-language JSON table; each table is loaded once per folder and code and kept. Table keys
 * without "{0}" match exactly. The others become Templates whose placeholders capture parts of the
 * English, tried longest prefix first, with results cached. Tn then picks one form out of a plural
 * choice in the translated text by the count's category.
 */
#include "foundation/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "base/FileIO.h"
#include "platform/Bundle.h"
#include "platform/Languages.h"

// Order matters to codeFor: each preferred language is checked against these in turn, and the
// first code that equals it, or that it starts with before a hyphen, wins.
const std::vector<std::string> Lang::supported = {"en", "ko", "de", "es", "fr", "it",
                                                  "ja", "nl", "pl", "pt-BR", "uk", "zh-Hans"};

namespace {

// Languages of the system that have no exact code of their own but one
// close enough: any Portuguese reads Brazilian, any Chinese Simplified.
struct Fallback {
    std::string_view start;
    std::string_view code;
};
// Tried only after no supported code matched that language, so "pt-BR" comes from supported while
// "pt-PT" or "pt" lands here.
constexpr Fallback fallbacks[] = {{"pt", "pt-BR"}, {"zh", "zh-Hans"}};

// A table holds a few thousand texts; one far larger is not a table.
constexpr std::uint64_t tableFileBytes = 16u << 20;

// Guards forcedCode, which code() reads on any thread while settings may change it.
std::mutex forcedLock;
std::optional<std::string> forcedCode;

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The digits of a placeholder as a number; 0 when they are no plain decimal
// integer (digits of another script, or too many).
std::int64_t placeholderNumber(const std::string& digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        // Checked before multiplying so the value never overflows; twenty digits exceed INT64_MAX
        // and give 0.
        if (value > (INT64_MAX - (c - '0')) / 10) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The code becomes a file name, so only letters, digits, '-' and '_' pass; "..", a slash or an
// empty code is refused.
bool safeTableName(const std::string& code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::optional<std::map<std::string, std::string>> readTable(const std::filesystem::path& file) {
    const auto content = FileIO::read(file, tableFileBytes);
    if (!content) return std::nullopt;
    // Parsing with exceptions off gives a discarded value on bad JSON, which is_object refuses, so
    // a malformed file yields no table.
    const auto json = nlohmann::json::parse(*content, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    std::map<std::string, std::string> table;
    for (const auto& [key, value] : json.items()) {
        // One value that is not a string rejects the whole table, not just that key.
        if (!value.is_string()) return std::nullopt;
        table.emplace(key, value.get<std::string>());
    }
    return table;
}

}  // namespace

// One table key with placeholders, split for matching. prefix is the key up to its first '{'. It
// serves as a cheap filter, and by its length in code points it orders the templates.
struct L10n::Template {
    std::string prefix;
    std::size_t prefixLength = 0;
    // The key's literal texts before, between and after its placeholders:
    // one more than `order`.
    std::vector<std::string> literals;
    // The placeholder numbers of the key in order, each written as "{n}".
    std::vector<std::string> order;
    std::string to;

    // The texts the placeholders stand for, when `text` matches the key. Each
    // placeholder takes as little as it can, so each literal is taken at its
    // first place in the text; that place always serves, since a placeholder
    // that can take any text follows it. One pass, nothing to backtrack, so
    // no text and no key can stall the caller.
    std::optional<std::vector<std::string>> match(std::string_view text) const {
        const std::string& last = literals.back();
        if (!text.starts_with(literals.front())) return std::nullopt;
        std::size_t at = literals.front().size();
        std::vector<std::string> captures;
        captures.reserve(order.size());
        // Middle literals only: the first was checked as the start, and the last must end the
        // text. With key "Copied {0} of {1}" and text "Copied 3 of 5", " of " is found at 8, so
        // the first capture is "3" and the second is "5".
        for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
            const std::size_t found = text.find(literals[i], at);
            if (found == std::string_view::npos) return std::nullopt;
            captures.emplace_back(text.substr(at, found - at));
            at = found + literals[i].size();
        }
        // The size check keeps the last literal from overlapping text that an earlier literal
        // already took.
        if (text.size() < at + last.size() || !text.ends_with(last)) return std::nullopt;
        captures.emplace_back(text.substr(at, text.size() - last.size() - at));
        return captures;
    }

    // The translation with each placeholder of `to` replaced in one pass, so
    // that a captured text that itself looks like a placeholder stays as it is.
    std::string fill(const std::vector<std::string>& captures) const {
        // captures[j] stands for order[j], so the translation may put placeholders in another
        // order; e.g. "{1} holds {0}" works for the key above.
        std::string out;
        std::size_t at = 0;
        while (at < to.size()) {
            bool replaced = false;
            if (to[at] == '{') {
                // The first placeholder that matches at this brace wins; a brace that starts none
                // of them is copied as written.
                for (std::size_t j = 0; j < order.size(); ++j) {
                    const std::string& placeholder = order[j];
                    if (to.compare(at, placeholder.size(), placeholder) == 0) {
                        out += captures[j];
                        at += placeholder.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced) out += to[at++];
        }
        return out;
    }
};

namespace Lang {

std::optional<std::string> forced() {
    std::lock_guard guard(forcedLock);
    return forcedCode;
}

void setForced(std::optional<std::string> code) {
    std::lock_guard guard(forcedLock);
    forcedCode = std::move(code);
}

std::optional<bool> forceKorean() {
    const auto code = forced();
    if (!code) return std::nullopt;
    return *code == "ko";
}

// Maps a yes/no switch onto the forced code: true forces "ko", false forces "en", and nothing
// follows the system again.
void setForceKorean(std::optional<bool> korean) {
    if (!korean)
        setForced(std::nullopt);
    else
        setForced(*korean ? "ko" : "en");
}

std::string code() {
    if (auto code = forced()) return *code;
    return codeFor(Languages::preferred());
}

bool isKorean() { return code() == "ko"; }

std::string codeFor(const std::vector<std::string>& preferred) {
    for (const auto& language : preferred) {
        for (const auto& code : supported)
            if (language == code || language.starts_with(code + "-")) return code;
        for (const auto& fallback : fallbacks)
            if (language.starts_with(fallback.start)) return std::string(fallback.code);
    }
    // No preferred language given or matched gives English.
    return "en";
}

}  // namespace Lang

L10n::L10n(const std::map<std::string, std::string>& table) {
    // Compiled once for all tables; if compiling fails it is null, and every key is kept as an
    // exact text.
    static const std::unique_ptr<icu::RegexPattern> placeholder = [] {
        UErrorCode s = U_ZERO_ERROR;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString(u"\\{(\\d+)\\}"), 0, s));
    }();
    std::vector<std::shared_ptr<Template>> built;
    for (const auto& [key, value] : table) {
        // Only keys holding "{0}" become templates; a key with "{1}" alone is looked up exactly.
        if (key.find("{0}") == std::string::npos || !placeholder) {
            exact_.emplace(key, value);
            continue;
        }
        auto entry = std::make_shared<Template>();
        const icu::UnicodeString ukey = unicode(key);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> finder(placeholder->matcher(ukey, status));
        // A key whose matcher cannot be made is left out of the table altogether, as is one that
        // fails below.
        if (U_FAILURE(status)) continue;
        int32_t literalStart = 0;
        while (finder->find(status) && U_SUCCESS(status)) {
            const int32_t start = finder->start(status);
            entry->literals.push_back(utf8(ukey.tempSubStringBetween(literalStart, start)));
            std::string written(1, '{');
            // The number is written back in plain decimal, so "{007}" in a key is looked for as
            // "{7}" in the translation.
            written += std::to_string(placeholderNumber(utf8(finder->group(1, status))));
            written += '}';
            entry->order.push_back(std::move(written));
            literalStart = finder->end(status);
        }
        if (U_FAILURE(status)) continue;
        entry->literals.push_back(utf8(ukey.tempSubStringBetween(literalStart)));
        entry->prefix = key.substr(0, key.find('{'));
        // Counted in code points, not bytes, so the sort below ranks prefixes by characters
        // whatever their script.
        entry->prefixLength = static_cast<std::size_t>(unicode(entry->prefix).countChar32());
        entry->to = value;
        built.push_back(std::move(entry));
    }
    // Longest prefix first, so a more specific template wins over one that would also match; among
    // equal lengths the stable sort keeps the map's key order.
    std::stable_sort(built.begin(), built.end(),
                     [](const auto& a, const auto& b) { return a->prefixLength > b->prefixLength; });
    templates_.assign(built.begin(), built.end());
}

std::shared_ptr<L10n> L10n::table(const std::string& code) { return table(code, Bundle::resourceDirectory()); }

std::shared_ptr<L10n> L10n::table(const std::string& code, const std::filesystem::path& resources) {
    // Tables are kept per folder and code. A code that fails to load is not stored and is tried
    // again on each call.
    static std::mutex lock;
    static std::map<std::pair<std::filesystem::path, std::string>, std::shared_ptr<L10n>> tables;

    std::lock_guard guard(lock);
    const auto key = std::make_pair(resources, code);
    if (auto it = tables.find(key); it != tables.end()) return it->second;
    // The code names a file: anything that could lead out of the folder is
    // no language.
    if (!safeTableName(code)) return nullptr;
    const auto file = resources / "l10n" / (code + ".json");
    auto content = readTable(file);
    if (!content) return nullptr;
    auto loaded = std::make_shared<L10n>(*content);
    tables.emplace(key, loaded);
    return loaded;
}

std::string L10n::translate(const std::string& english) const {
    // The exact map is read without the lock. cache_ is guarded because translate, though const,
    // fills it.
    if (auto it = exact_.find(english); it != exact_.end()) return it->second;
    {
        std::lock_guard guard(cacheLock_);
        if (auto it = cache_.find(english); it != cache_.end()) return it->second;
    }

    // An English text that no template matches is cached as itself, so it is not searched again.
    std::string result = english;
    for (const auto& entry : templates_) {
        if (!english.starts_with(entry->prefix)) continue;
        auto captures = entry->match(english);
        if (!captures) continue;
        result = entry->fill(*captures);
        break;
    }

    // The lock is released during matching, so two threads may compute the same text; emplace
    // keeps whichever result came first.
    std::lock_guard guard(cacheLock_);
    cache_.emplace(english, result);
    return result;
}

// Korean comes inline from the caller and English is the key itself, so neither needs a table; any
// other language without a table shows English.
std::string T(std::string_view english, std::string_view korean) {
    const std::string code = Lang::code();
    if (code == "ko") return std::string(korean);
    if (code == "en") return std::string(english);
    if (auto table = L10n::table(code)) return table->translate(std::string(english));
    return std::string(english);
}

std::string pluralCategory(const std::string& code, std::int64_t count) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<icu::PluralRules>> rules;
    std::shared_ptr<icu::PluralRules> rule;
    {
        std::lock_guard guard(lock);
        // A slot left empty by a failed lookup is tried again on the next call for that code.
        auto& slot = rules[code];
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            slot.reset(icu::PluralRules::forLocale(icu::Locale::forLanguageTag(code, status), status));
            if (U_FAILURE(status)) slot.reset();
        }
        rule = slot;
    }
    // Without rules: "one" for exactly 1, "other" for every other count.
    if (!rule) return count == 1 ? "one" : "other";
    return utf8(rule->select(static_cast<double>(count)));
}

// Replaces each "{n, plural, key {form} ...}" with one form: first "=count", then the count's
// category, then "other", else nothing. The digits are not checked, and every choice uses the same
// count; e.g. "{0, plural, one {# file} other {# files}}" with count 2 in English gives "# files".
std::string choosePlural(const std::string& text, const std::string& code, std::int64_t count) {
    static constexpr std::string_view marker = ", plural,";
    std::string out;
    std::size_t at = 0;
    std::string category;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string::npos) break;
        std::size_t digits = open + 1;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // Needs at least one digit followed directly by ", plural,"; otherwise only the '{' is
        // copied and the search goes on after it.
        if (digits == open + 1 || text.compare(digits, marker.size(), marker) != 0) {
            out.append(text, at, open + 1 - at);
            at = open + 1;
            continue;
        }
        // The forms: a keyword, then its text in braces that may hold braces.
        std::size_t i = digits + marker.size();
        std::optional<std::string> exact, chosen, fallback;
        // Worked out only when a first choice is found, then reused for the rest of the text.
        if (category.empty()) category = pluralCategory(code, count);
        bool closed = false;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ') ++i;
            if (i < text.size() && text[i] == '}') {
                closed = true;
                ++i;
                break;
            }
            const std::size_t keyStart = i;
            while (i < text.size() && text[i] != '{' && text[i] != ' ' && text[i] != '}') ++i;
            const std::string key = text.substr(keyStart, i - keyStart);
            while (i < text.size() && text[i] == ' ') ++i;
            if (key.empty() || i >= text.size() || text[i] != '{') break;
            // Braces are counted so a form may hold its own, e.g. "other {{0} files}".
            int depth = 0;
            const std::size_t formStart = i + 1;
            for (; i < text.size(); ++i) {
                if (text[i] == '{') ++depth;
                if (text[i] == '}' && --depth == 0) break;
            }
            if (i >= text.size()) break;
            std::string form = text.substr(formStart, i - formStart);
            ++i;
            if (key == "=" + std::to_string(count)) exact = form;
            if (key == category) chosen = form;
            if (key == "other") fallback = std::move(form);
        }
        if (!closed) {  // not a choice after all: keep the text as written
            out.append(text, at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out.append(text, at, open - at);
        // "=count" beats the category, so "=0 {none}" is taken for 0 even where 0 falls in
        // "other".
        out += exact ? *exact : chosen ? *chosen : fallback.value_or("");
        at = i;
    }
    if (at < text.size()) out.append(text, at);
    return out;
}

std::string Tn(std::int64_t count, std::string_view one, std::string_view other, std::string_view korean) {
    const std::string code = Lang::code();
    if (code == "ko") return std::string(korean);
    // English forms come from the caller, chosen by the English rule, which gives "one" only for
    // 1.
    if (code == "en") return std::string(pluralCategory("en", count) == "one" ? one : other);
    auto table = L10n::table(code);
    if (!table) return std::string(other);
    // The English plural form is the table key; its translation carries the plural choice for the
    // target language.
    return choosePlural(table->translate(std::string(other)), code, count);
}

// Korean only when the language is Korean and a Korean text exists; every other case gets the
// English field.
const std::string& Localized::text() const { return Lang::isKorean() && !ko.empty() ? ko : en; }

void to_json(nlohmann::json& j, const Localized& value) { j = {{"en", value.en}, {"ko", value.ko}}; }

// at throws when either key is missing, so both fields are required.
void from_json(const nlohmann::json& j, Localized& value) {
    j.at("en").get_to(value.en);
    j.at("ko").get_to(value.ko);
}
