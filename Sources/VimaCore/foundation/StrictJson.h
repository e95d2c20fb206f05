#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Reading records whose every required key must be there with its own JSON
// type. Each reader throws Malformed at the first fault; the public decoders
// catch it and return the failure as a value.
namespace StrictJson {

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const nlohmann::json& required(const nlohmann::json& object, const char* key);
// A missing key and a null both read as absent.
const nlohmann::json* optional(const nlohmann::json& object, const char* key);
std::string text(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
std::int64_t integer(const nlohmann::json& value);
std::vector<std::string> texts(const nlohmann::json& value);
const nlohmann::json& array(const nlohmann::json& value);

// The enumeration case whose raw name, listed in declaration order, is `raw`.
template <class Enum, std::size_t N>
std::optional<Enum> caseNamed(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

}  // namespace StrictJson
