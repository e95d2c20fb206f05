#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reading the matcher's answer back. It prints one line per match, the rule,
// a space and the file's path as its list gave it, and one line per file it
// could not scan, "error scanning ", the path, ": " and why. The scan lists
// only paths without a line feed, so each line is one whole answer.
namespace ThreatOutput {

// The paths one run of the matcher was given, each to its file's place
// among the scan's files.
using Listed = std::unordered_map<std::string, std::size_t>;

struct Match {
    std::string rule;
    std::size_t file = 0;
    bool operator==(const Match&) const = default;
};

struct Reading {
    // In the order of the output; only rules that `known` accepts.
    std::vector<Match> matches;
    // The files `readRule` named: those the matcher finished.
    std::vector<std::size_t> finished;
    // Lines of known rules that name no listed file, or were cut short.
    std::int64_t unattributed = 0;
    bool operator==(const Reading&) const = default;
};

Reading read(std::string_view output, const Listed& listed, std::string_view readRule,
             const std::function<bool(std::string_view)>& known);

struct Errors {
    // Files the matcher could not open or read.
    std::vector<std::size_t> unreadable;
    // Files it gave up on when its time ran out.
    std::vector<std::size_t> unfinished;
    // Lines of files it could not scan that name no listed file.
    std::int64_t unattributed = 0;
    bool operator==(const Errors&) const = default;
};

Errors errors(std::string_view errorOutput, const Listed& listed);

}  // namespace ThreatOutput
