#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The one deep walk of the clutter and cloud searches: what a user sees in
// the Finder, no more.
namespace TreeWalk {
struct Entry {
    const std::string& path;  // absolute
    std::string_view name;
    const struct stat& st;    // the entry itself, links not followed
};

// Visits the entries under `root` depth first, a folder's entries in name
// order with each sub-folder's entries right after it. Hidden entries are
// skipped, links are visited but never followed, packages are visited but
// not entered, and folders that cannot be read are passed over. `visit`
// returns false to end the walk, which then returns false too.
bool walk(const std::filesystem::path& root, const std::function<bool(const Entry&)>& visit);
}  // namespace TreeWalk
