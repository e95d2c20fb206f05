#pragma once

#include <filesystem>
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

// Gives `tree` and everything in it to the user that runUnprivileged()
// becomes, so that a child dropped to that user may change it.
void handToUnprivileged(const std::filesystem::path& tree);
