#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// How the stores of the application data folder read and write their files,
// and how every JSON text of the engine is read and written.
namespace JsonFile {

// What a document may hold before reading it is given up, checked while it
// is read: a hostile text must not cost more than the program expects to
// spend on it.
struct Bounds {
    // Arrays and objects inside one another; the top level is 1.
    std::size_t depth = 64;
    // Values and keys together, containers included.
    std::size_t values = SIZE_MAX;
    // A steady-clock moment after which reading is abandoned.
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The document of `text`; false when it is not JSON or goes beyond `bounds`.
// Takes time in proportion to the text, however its values are nested.
bool parse(std::string_view text, nlohmann::json& document, const Bounds& bounds = {});

// The parsed document; false when the file is missing, unreadable, not JSON
// or beyond `bounds`.
bool read(const std::filesystem::path& file, nlohmann::json& document, const Bounds& bounds = {});

// A text that is not UTF-8 (a file's name is any bytes but "/" and NUL) is
// written without loss: its valid UTF-8 sequences as they are, each other
// byte (always 0x80-0xFF) as the escape \udcXX, the lone low surrogate
// U+DC80-U+DCFF that stands for that byte. Reading takes each such escape
// back as its byte, so a name reads back as the bytes it was.

// Compact JSON text, or indented by `indent` spaces a level when it is not
// negative; nothing only for a document that holds a value JSON cannot
// write (a discarded one).
std::optional<std::string> encode(const nlohmann::json& document, int indent = -1);

// Compact JSON text for a reader that takes UTF-8 only (a web service);
// nothing when a text in the document is not UTF-8.
std::optional<std::string> encodeUtf8(const nlohmann::json& document);

// Compact JSON text with each invalid UTF-8 sequence shown as U+FFFD; for
// what is only shown to someone, never read back.
std::string display(const nlohmann::json& document);

// A JSON number that is a whole value within the signed 64-bit range (also
// when written with a fraction or an exponent, as 7.0 or 7e0); nothing for
// anything else. Numbers beyond the range never wrap.
std::optional<std::int64_t> integer(const nlohmann::json& value);

// The text under `key` of an object; nothing when the key is missing or holds
// anything but a string, or when `object` is not an object.
std::optional<std::string> text(const nlohmann::json& object, const char* key);

// Compact JSON written atomically, missing parent folders made first unless
// `createParent` is false; a new file gets the permissions the user's umask
// leaves. False when encoding or writing failed, the previous file then left
// as it was.
bool write(const std::filesystem::path& file, const nlohmann::json& document, bool createParent = true);

}  // namespace JsonFile
