#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdminPrompt.h"

class CommandRunner;
struct Environment;

// Runs one shell command line with administrator rights and tells how it
// went; done when it ran and ended without error.
using AdminRunner = std::function<AdminAnswer(const std::string& commandLine)>;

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

// The standard administrator closure: the system's administrator password
// prompt (on a Mac the script above) with the standard prompt, its program
// run through `runner` and found under `root`.
AdminRunner standard(std::shared_ptr<const CommandRunner> runner, const std::filesystem::path& root);
// Whether `admin` can ask for an administrator at all: the standard closure
// only where its prompt program is under its root; any other closure given
// can, and an empty one cannot.
bool canAsk(const AdminRunner& admin);

// Deletes entries of the admin roots (under the environment's root) in one
// privileged command line through the environment's administrator closure;
// not done, without a prompt, when no given path qualifies, else how the
// line went. Each item is deleted only from inside its folder as the engine
// found it physically, never beyond its own file system, and not at all
// when a file system is mounted in it: what is gone afterwards is what was
// deleted.
AdminAnswer remove(const std::vector<std::string>& paths, const Environment& env);

// True when `path` is absolute and each of its components is a name (none
// empty, "." or ".."; so no trailing slash either): only such a path may be
// handed to a privileged line as an item.
bool namesEntry(std::string_view path);

// One privileged move into the user's Trash.
struct TrashMove {
    // The shell command, which fails without moving anything when the Trash is
    // not the user's own folder, the item is gone, its folder is no longer
    // the one found, it holds a mount, or it lies on another file system
    // than the Trash (it is only ever renamed, never copied).
    std::string line;
    // Where the item is once the command succeeded.
    std::string destination;
};
// The move of `path` (one that namesEntry) into <home>/.Trash, under a name
// free there: its name, a space and four hexadecimal digits.
TrashMove trashMove(const std::string& path, const std::filesystem::path& home);
// The same for an item whose folder the line must find at the physical path
// `folder` (else it moves nothing).
TrashMove trashMove(const std::string& path, const std::filesystem::path& home, const std::filesystem::path& folder);

// What one privileged move of items into the Trash did.
struct Trashed {
    // Each given path whose move arrived, and where it went.
    std::map<std::string, std::string> arrived;
    // How the prompt's line went; not done, without a prompt, when no given
    // path qualified or the Trash is not the user's own folder. Done or not,
    // `arrived` tells what moved.
    AdminAnswer answer;
};

// Moves direct entries of the trash roots (under the environment's root) into
// <home>/.Trash of the environment, each as trashMove does, in one privileged
// command line through the environment's administrator closure.
Trashed trash(const std::vector<std::string>& paths, const Environment& env);
}  // namespace AdminTask
