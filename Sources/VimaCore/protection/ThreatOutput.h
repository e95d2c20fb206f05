#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reading the matcher's answer back. It prints one line per match, the rule,
// a space and the file's path, and a path may hold line feeds of its own: a
// line can be the tail of another match's path. A match is only ever told at
// a file the scan was given, or under a folder it was given, that is still
// there.
namespace ThreatOutput {

// Where a reported path may lie.
struct Places {
    std::set<std::string> files;
    std::set<std::string> folders;

    // `path` is one of the files, or lies under one of the folders through
    // plain folders (no link, no "." or ".." and no empty component) and is
    // a regular file.
    bool holds(const std::string& path) const;
};

struct Record {
    std::string rule;
    std::string path;
    bool operator==(const Record&) const = default;
};

struct Reading {
    // In the order of the output.
    std::vector<Record> records;
    // Matches that could not be told at one file.
    std::int64_t unattributed = 0;
    bool operator==(const Reading&) const = default;
};

// Whether the matcher finds `rule` in the file at `path` when it is given
// that file alone.
using Confirm = std::function<bool(const std::string& rule, const std::string& path)>;

// Longest path a match can name, in bytes.
inline constexpr std::size_t longestPath = 4096;
// Files asked about again when the output is ambiguous, at most.
inline constexpr int mostConfirmations = 64;

// The matches of `output`. When every line reads as exactly one match of a
// file in `places`, one after the other, those are the matches; otherwise
// each possible reading of each line is confirmed by `confirm`, and only
// confirmed matches are kept. `complete` false: the matcher was ended before
// it finished, and its last match may have been cut short.
// Only rules that `known` accepts give matches; others still take up their
// lines.
Reading read(std::string_view output, const Places& places, const std::function<bool(std::string_view)>& known,
             const Confirm& confirm, bool complete = true);

// Whether `output` of the matcher run on the one file `path` holds a match
// of `rule`.
bool names(std::string_view output, const std::string& rule, const std::string& path);

}  // namespace ThreatOutput
