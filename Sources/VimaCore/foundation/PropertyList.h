#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One value of a property list, whatever form it was read from.
struct PlistValue {
    enum class Kind { boolean, integer, real, string, data, date, uid, array, dictionary };

    Kind kind = Kind::string;
    bool boolean = false;
    // Integers and UIDs; unsigned values above the signed range wrap.
    std::int64_t integer = 0;
    // Reals, and dates as seconds since 2001-01-01 UTC.
    double real = 0;
    // Strings, and the bytes of data.
    std::string text;
    // Array elements, or dictionary values in the order of `keys`.
    std::vector<PlistValue> items;
    std::vector<std::string> keys;

    bool is(Kind k) const { return kind == k; }
    // A dictionary's value for `key`; nullptr when there is none or this is
    // not a dictionary.
    const PlistValue* get(std::string_view key) const;
    // The value for `key` when it is of that kind.
    std::optional<std::string> stringFor(std::string_view key) const;
    std::optional<bool> boolFor(std::string_view key) const;

    bool operator==(const PlistValue&) const = default;
};

namespace PropertyList {
// Property lists arrive from other programs: documents nested deeper than
// this, or that would unfold into more values than `maxValues`, are refused
// before any value is built.
inline constexpr int maxDepth = 128;
inline constexpr std::int64_t maxValues = 250'000;
inline constexpr std::uintmax_t maxFileBytes = 64u << 20;

// What one reading may build at most; a reader that expects large lists of
// its own kind may allow more values and more text.
struct Limits {
    int depth = maxDepth;
    std::int64_t values = maxValues;
    // Text and data in all, a shared object counted at each place it is used.
    std::uint64_t bytes = maxFileBytes;
};

// A property list in any form macOS reads: binary, XML, the old text form
// or a strings file (UTF-8, or UTF-16 with its byte order mark); nothing when
// no form reads the bytes, their text is not well-formed Unicode, or they
// are out of bounds. `beyondLimits`, when given, tells the two apart: it is
// set when the list was refused for its size or nesting, not for its form.
std::optional<PlistValue> parse(std::string_view bytes, bool* beyondLimits = nullptr, const Limits& limits = {});
// False when no form can begin with these first bytes of a document, so
// that the rest need not be read to know it is unreadable.
bool couldBegin(std::string_view prefix);
// A plain file (links followed) of at most `maxFileBytes`, read through
// FileIO::read: nothing for anything else, nor for one that fails to read.
std::optional<PlistValue> read(const std::filesystem::path& file);
// A file whose top value is a dictionary.
std::optional<PlistValue> readDictionary(const std::filesystem::path& file);
}  // namespace PropertyList
