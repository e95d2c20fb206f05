#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The internet form of ISO-8601 used by every store: UTC, whole seconds,
// "2026-12-14T05:48:51Z".
std::string iso8601(std::chrono::system_clock::time_point date);
std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text);
