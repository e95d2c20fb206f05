#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The running programs and the helper programs the engine starts.
namespace RunningPrograms {
// The executables of the running processes, one per line, in the form the
// threat targets read: an absolute path where the system tells one, else the
// bare name. Empty when the list cannot be read.
std::string executables();

// The program and leading arguments that start another program with its
// standard output written out line by line, so that what it printed before
// it was ended is not lost in a buffer; empty where the system has no such
// program (and a helper must flush its lines itself).
std::vector<std::string> lineBuffered();

// The mounted volumes that count as removable, in the order the system lists
// them.
std::vector<std::string> removableVolumes();

// The helper program `name` of the application bundle whose resources lie in
// `resources`; absent when there is no executable file for it.
std::optional<std::filesystem::path> helper(const std::string& name, const std::filesystem::path& resources);
}  // namespace RunningPrograms
