#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Environment.h"

class RunFolder;
class StopFlag;

// The threat rules compiled once per rule text and matcher version and kept
// in the application's cache folder: a scan then loads them in a fraction of
// the time the matcher takes to compile the rule files again.
namespace CompiledRules {

// The kept file and the record beside it that names what it was made of.
inline constexpr const char* fileName = "threat-rules.yarc";
inline constexpr const char* recordName = "threat-rules.yarc.sum";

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

// The compiled rules of `sources`, copied into `into` (a folder of this run's
// own) for the matcher to load. They are the set kept in `folder` when its
// record names this very rule text and matcher version, its bytes are the
// ones that were written, and, loaded by the matcher, it finds in a sample
// (the rule texts themselves) just what the rule files find there: a kept
// set that was replaced, record and all, by one that finds less fails that
// check. Otherwise the rules are compiled now and kept (the file, then its
// record, each written whole under a temporary name and renamed). Nothing
// when compiled rules cannot be had (a rule file that cannot be read or does
// not compile, a compiler of another version than the matcher, a folder that
// others may write in); the caller then hands the matcher the rule files
// themselves.
std::optional<std::filesystem::path> prepare(const std::filesystem::path& folder, const Tools& tools,
                                             const std::vector<Source>& sources, const Environment::RunnerFor& runners,
                                             const std::shared_ptr<StopFlag>& stop, const RunFolder& into);

// Removes the kept rules, so that the next scan compiles its rules again.
void forget(const std::filesystem::path& folder);

}  // namespace CompiledRules
