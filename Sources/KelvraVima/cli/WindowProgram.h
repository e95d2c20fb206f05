#pragma once

#include <string>
#include <vector>

// The windows are a program of their own beside this one, so that the
// headless runs start without loading the window toolkit, the sound and
// media libraries or the image codecs. The process entry hands the whole
// command line over to it.
namespace WindowProgram {

inline constexpr const char* kName = "kelvra-vima-window";

// Replaces this process with the window program, given the same arguments.
// Returns only when that cannot be done: status 1, and why on standard error.
int exec(const std::vector<std::string>& args);

}  // namespace WindowProgram
