#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// File names that break careless shell lines, text handling and path joins:
// quotes, separators, command substitutions, line breaks, leading dashes,
// outer spaces. All are UTF-8, as every name on a Mac volume is.
const std::vector<std::string>& hostileNames();

// A name holding bytes that are not UTF-8, which other file systems allow.
extern const std::string notUtf8Name;

// Everything under `tree`: each entry's relative path, type, mode, size and
// content or link target, one line each in name order. Equal snapshots mean
// nothing under the tree was added, removed or changed. Links are never
// followed; unreadable folders are listed as such.
std::string treeSnapshot(const std::filesystem::path& tree);

// A chain of `depth` folders named "d" below `top`, with a file at its end:
// far deeper than any path may be long, so it is made and removed through
// open folder handles only.
void makeDeepChain(const std::filesystem::path& top, int depth);
// Removes such a chain (whatever is left of it) and `top` with it.
void removeDeepChain(const std::filesystem::path& top);

// Runs `body` in a child process on a thread with the small stack a Mac
// gives secondary threads. The child's exit status: 0 when `body` returned
// true, 1 when false, 128 + the signal when it crashed.
int onSmallStack(const std::function<bool()>& body);

// Gives `tree` and everything in it to the user that runUnprivileged()
// becomes, so that a child dropped to that user may change it.
void handToUnprivileged(const std::filesystem::path& tree);
