/*
 * Checks JSON values against the exact type a record needs and throws Malformed with a short
 * reason at the first mismatch, so callers can chain key lookups with the typed readers below.
 */
#include "foundation/StrictJson.h"

#include <nlohmann/json.hpp>

#include "foundation/JsonFile.h"

using json = nlohmann::json;

namespace StrictJson {

// Throws when `object` is not an object or lacks `key`; a key holding null is returned as it is,
// unlike optional().
const json& required(const json& object, const char* key) {
    if (!object.is_object()) throw Malformed("not an object");
    auto found = object.find(key);
    if (found == object.end()) throw Malformed(std::string("missing \"") + key + "\"");
    return *found;
}

const json* optional(const json& object, const char* key) {
    if (!object.is_object()) throw Malformed("not an object");
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string text(const json& value) {
    if (!value.is_string()) throw Malformed("not a text");
    return value.get<std::string>();
}

bool boolean(const json& value) {
    if (!value.is_boolean()) throw Malformed("not true or false");
    return value.get<bool>();
}

std::int64_t integer(const json& value) {
    if (auto whole = JsonFile::integer(value)) return *whole;
    throw Malformed("not a whole number");
}

// Throws at the first item that is not a string, so a partly read list is never returned.
std::vector<std::string> texts(const json& value) {
    std::vector<std::string> out;
    for (const json& item : array(value)) out.push_back(text(item));
    return out;
}

const json& array(const json& value) {
    if (!value.is_array()) throw Malformed("not a list");
    return value;
}

}  // namespace StrictJson
