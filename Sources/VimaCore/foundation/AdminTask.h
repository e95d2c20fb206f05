#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Runs one shell command line with administrator rights; true when it ran and
// ended without error.
using AdminRunner = std::function<bool(const std::string& commandLine)>;

namespace AdminTask {
// Where direct entries may only be moved to the Trash by an administrator.
extern const std::vector<std::string> trashRoots;

std::string standardPrompt();

// Text made safe inside an AppleScript string literal: each backslash
// doubled, then each double quote preceded by a backslash.
std::string appleScriptEscaped(std::string_view text);
// The script with which the system's password prompt runs `commandLine`:
// do shell script "<escaped line>" with prompt "<prompt>" with administrator privileges
std::string appleScript(const std::string& commandLine, const std::string& prompt);

// Runs the command line through the system's administrator password prompt
// (on a Mac the script above).
bool run(const std::string& commandLine, const std::string& prompt);

// The standard administrator closure: run() with the standard prompt.
AdminRunner standard();

// Deletes entries of the admin roots in one privileged command line; false
// without a prompt when no given path qualifies.
bool remove(const std::vector<std::string>& paths, const AdminRunner& run = standard());

// True when `path` is absolute and each of its components is a name (none
// empty, "." or ".."; so no trailing slash either): only such a path may be
// handed to a privileged line as an item.
bool namesEntry(std::string_view path);

// One privileged move into the user's Trash.
struct TrashMove {
    // The shell command, which fails without moving anything when the Trash is
    // not the user's own folder or the item is gone.
    std::string line;
    // Where the item is once the command succeeded.
    std::string destination;
};
// The move of `path` (one that namesEntry) into <home>/.Trash, under a name
// free there: its name, a space and four hexadecimal digits.
TrashMove trashMove(const std::string& path, const std::filesystem::path& home);

// Moves direct entries of the trash roots into <home>/.Trash, each as
// trashMove does, in one privileged command line; the map from each given
// path to where it went, holding only the moves that arrived, or nothing when
// none did.
std::optional<std::map<std::string, std::string>> trash(const std::vector<std::string>& paths,
                                                        const std::filesystem::path& home,
                                                        const AdminRunner& run = standard());
}  // namespace AdminTask
