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

// The program and leading arguments that start another program bound to the
// `index`-th of those processors (counted round), so that its threads never
// wait on one another across processors; empty where the system has no such
// program.
std::vector<std::string> onCore(std::size_t index);

// The mounted volumes that count as removable, in the order the system lists
// them.
std::vector<std::string> removableVolumes();

// The helper program `name` of the application bundle whose resources lie in
// `resources`; absent when there is no executable file for it.
std::optional<std::filesystem::path> helper(const std::string& name, const std::filesystem::path& resources);
}  // namespace RunningPrograms
