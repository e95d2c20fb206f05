#include "foundation/JsonFile.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/FileIO.h"

using nlohmann::json;

namespace {

// Thrown from the parser's callback to stop it at once; caught below.
struct OutOfBounds {};

// The clock is read once per this many values: often enough to stop within
// a millisecond or so, seldom enough to cost nothing.
constexpr std::size_t kValuesPerClockCheck = 4096;

}  // namespace

namespace JsonFile {

bool parse(std::string_view text, json& document, const Bounds& bounds) {
    std::size_t values = 0;
    // The callback sees every value as it is read, before the document
    // grows around it, so a deep or long text is refused early.
    const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json&) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= bounds.depth) throw OutOfBounds{};
        if (opens || event == json::parse_event_t::key || event == json::parse_event_t::value) {
            if (++values > bounds.values) throw OutOfBounds{};
            if (bounds.deadline && values % kValuesPerClockCheck == 0 &&
                std::chrono::steady_clock::now() >= *bounds.deadline)
                throw OutOfBounds{};
        }
        return true;
    };
    try {
        document = json::parse(text, check, /*allow_exceptions=*/false);
    } catch (const OutOfBounds&) {
        document = json();
        return false;
    }
    return !document.is_discarded();
}

bool read(const std::filesystem::path& file, json& document, const Bounds& bounds) {
    std::optional<std::string> data = FileIO::read(file);
    return data && parse(*data, document, bounds);
}

std::optional<std::string> encode(const json& document) {
    try {
        return document.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string display(const json& document) { return document.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::int64_t> integer(const json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Open bounds both ways: 2^63 does not fit, and a number written below
        // -2^63 may have rounded to it.
        if (std::trunc(d) == d && d > -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> text(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool write(const std::filesystem::path& file, const json& document, bool createParent) {
    const std::optional<std::string> text = encode(document);
    return text && FileIO::writeAtomically(file, *text, createParent);
}

}  // namespace JsonFile
