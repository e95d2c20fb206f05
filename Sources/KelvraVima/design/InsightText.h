#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the file system tells about a file; each fact is missing when it
// cannot be read.
struct FileFacts {
    std::optional<std::int64_t> size;
    std::optional<std::string> type;
    std::optional<std::chrono::system_clock::time_point> accessed;
};

// `path` with the home folder written as "~" when the home folder is its
// leading whole component; any other path, and a home folder that is the
// root, are returned as they are.
std::string homeAsTilde(std::string_view path, std::string_view home);

// The five lines of facts handed to the language model: name, folder, type,
// size and last opened.
std::string insightFacts(std::string_view path, const FileFacts& facts, std::string_view home);

// The instructions for the language model, asking for an answer in the
// interface's language when it is Korean and in English otherwise.
std::string insightInstructions();

// The answer when no language model can describe the file.
std::string insightFallback();
