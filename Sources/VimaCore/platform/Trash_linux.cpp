#include "platform/Trash.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/FileIO.h"
#include "base/UniqueFd.h"
#include "platform/FileMove.h"

namespace fs = std::filesystem;

namespace {

// The n-th name for `name` on a clash, as the Finder makes it: "report 2.pdf",
// "report 3.pdf", ...; a leading dot starts no extension.
std::string numberedName(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + " " + std::to_string(n);
    return name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot);
}

// The Trash folder, made private when it is missing; errno when it cannot be
// used (a link or a file in its place is never written through).
int prepareTrash(const fs::path& trash) {
    struct stat st {};
    if (::lstat(trash.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    ::chmod(trash.c_str(), 0700);
    return 0;
}

}  // namespace

namespace Trash {

bool obstructed(const fs::path& home) {
    struct stat st {};
    return ::lstat((home / ".Trash").c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool holds(const fs::path& path, const fs::path& home) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == ".." || obstructed(home)) return false;
    return path.parent_path() == home / ".Trash";
}

Result moveToTrash(const fs::path& item, const fs::path& home) {
    SafeTree::Entry entry;
    if (int error = SafeTree::reach(item, entry, SafeTree::Links::above))
        return {std::nullopt, FileIO::describeError(error)};
    return moveToTrash(entry, home);
}

Result moveToTrash(const SafeTree::Entry& item, const fs::path& home, const FileMove::Steps& steps) {
    const fs::path trash = home / ".Trash";
    if (int error = prepareTrash(trash)) return {std::nullopt, FileIO::describeError(error)};
    UniqueFd folder;
    if (int error = SafeTree::openFolder(trash, folder, SafeTree::Links::above))
        return {std::nullopt, FileIO::describeError(error)};

    const std::string& name = item.name;
    // Bounded so that a Trash full of one name cannot keep us here for ever.
    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = n == 1 ? name : numberedName(name, n);
        int error = FileMove::move(item, folder.fd, trash, candidate, steps);
        if (error == 0) return {trash / candidate, ""};
        // Only a taken name sends us on to the next one: any other failure
        // may have left part of the item behind, which must not be moved again.
        if (error != EEXIST) return {std::nullopt, FileIO::describeError(error)};
    }
    return {std::nullopt, FileIO::describeError(EEXIST)};
}

}  // namespace Trash
