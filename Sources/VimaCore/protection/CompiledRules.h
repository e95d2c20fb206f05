#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Environment.h"

class RunFolder;
class StopFlag;

// The threat rules compiled once for one scan, into the scan's own folder:
// each run of the matcher then loads them in a fraction of the time it
// takes to compile the rule files. Nothing is kept between scans: a set
// kept where a process of the user can write it could be made to find
// nothing, and would be trusted over the rule files.
namespace CompiledRules {

// One rule file as the matcher takes it: "<name>:<file>".
struct Source {
    std::string name;
    std::filesystem::path file;
};

struct Tools {
    // The matcher that loads the compiled rules, and the compiler beside it.
    std::filesystem::path engine;
    std::filesystem::path compiler;
};

// The rules of `sources` compiled into `into` by `deadline` (the tools'
// versions asked on the way); nothing when they cannot be (a compiler of
// another version than the matcher, whose compiled rules the matcher would
// refuse; a rule file that does not compile; no time left): the caller then
// hands the matcher the rule files themselves.
std::optional<std::filesystem::path> compile(const Tools& tools, const std::vector<Source>& sources,
                                             std::chrono::steady_clock::time_point deadline,
                                             const Environment::RunnerFor& runners,
                                             const std::shared_ptr<StopFlag>& stop, const RunFolder& into);

}  // namespace CompiledRules
