#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Running text to display: in Korean a word joiner (U+2060) stands between
// every two adjacent characters of which neither is white space, so lines
// break only between words. Every other language gets the text unchanged.
std::string words(std::string_view text);

// The one date format of the interface: the medium date of "ko_KR" in Korean
// and of "en_US" in every other language, with the short time of day when
// `time` is true, in the system's time zone.
std::string day(std::chrono::system_clock::time_point date, bool time);

// A byte count in the file style with decimal units: "0 bytes", "1 byte",
// "980 KB", "1.5 GB"; zero and small counts are written as numbers.
std::string fileSize(std::int64_t bytes);
