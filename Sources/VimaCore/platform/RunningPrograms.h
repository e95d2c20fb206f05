#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The running programs and the helper programs the engine starts.
namespace RunningPrograms {
// The executables of the running processes: an absolute path where the
// system tells one, else the bare name, each exactly as the system gives it
// (a path may hold a line feed). Empty when the list cannot be read.
std::vector<std::string> executables();

// How many processors this process may run on; at least 1.
std::size_t cores();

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
