#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

class StopFlag;

// Reaching and removing entries through open folder descriptors, so that what
// was checked is what is acted on: no link is followed on the way, an entry
// is acted on only while it is still the one reached (same device, same
// inode), and no removal walks into another file system.
namespace SafeTree {

// Which links opening a path may follow.
enum class Links {
    none,   // no component of the path may be a link
    above,  // the system resolves the components above the last; the last is never a link
};

// An entry reached without following a link: the folder it lies in, its name
// there and what it was when reached.
struct Entry {
    UniqueFd folder;
    std::string name;
    struct stat identity {};
};

// Opens a folder component by component; 0 or the errno value (ELOOP or
// ENOTDIR where a link stands in the way). The descriptor serves the *at
// calls; reopen "." to list or flush the folder.
int openFolder(const std::filesystem::path& folder, UniqueFd& out, Links links = Links::none);

// The same, with no link followed at all, making the folders that are
// missing on the way.
int makeFolder(const std::filesystem::path& folder, UniqueFd& out);

// Reaches the entry at `path` (its folder opened as above, the entry itself
// looked at without following it); 0 or the errno value.
int reach(const std::filesystem::path& path, Entry& out, Links links = Links::none);

// True when the entry's name in its folder still stands for what was reached.
bool unchanged(const Entry& entry);

// True when the two describe the same file system object.
bool sameObject(const struct stat& a, const struct stat& b);

// The mount an entry lies on: its device and, where the system tells it, the
// mount's own number (a folder bound elsewhere on the same file system keeps
// its device but not its mount).
struct Mount {
    dev_t device = 0;
    std::uint64_t id = 0;  // 0 when unknown
};
// The mount of entry `name` of the open folder, or of the folder itself for
// an empty name, without following a link; 0 or the errno value.
int mountOf(int folder, const std::string& name, Mount& out);
bool sameMount(const Mount& a, const Mount& b);

// Removes the entry when it is still the one reached (ESTALE otherwise): a
// file or link itself, or a folder with everything in it. Nothing on another
// file system than the entry's folder is touched: a mount point, or a folder
// holding one, is left (partly) in place and EXDEV returned. Keeps going past
// what it cannot remove and returns the errno value of the first failure, or
// 0 when the entry is gone whole; ENAMETOOLONG for folders deeper than the
// walks go.
int remove(const Entry& entry);

// Decides whether an entry met inside a folder being removed may go, given
// its path relative to that folder ("a/b") and what it is; what may not
// stays, and so do the folders holding it (ENOTEMPTY). An entry that is no
// folder is asked about itself too, as "" (EBUSY when it stays).
using MayGo = std::function<bool(const std::string& relative, const struct stat& entry)>;
// The same, removing only the entries `mayGo` allows.
int remove(const Entry& entry, const MayGo& mayGo);

// How far a removal that may be called off went.
struct Removal {
    // Once raised, nothing more goes: what is left stays, and ECANCELED is
    // returned unless another failure came first.
    const StopFlag* stop = nullptr;
    // What went: the entries removed and their allocated bytes.
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
};
// The same as remove(entry), told in `removal`.
int remove(const Entry& entry, Removal& removal);

// The same for entry `name` of the open folder `folder`, whatever it is now.
int removeAt(int folder, const std::string& name);

// One entry of a folder listing: its name and its type as the listing gives
// it (the S_IFMT bits of st_mode), 0 where the file system does not say.
struct Listed {
    std::string name;
    mode_t type = 0;
};

// The entries of the open folder, "." and ".." left out, read straight from
// its descriptor in large reads: `folder` must be open for reading, and its
// position is used up. 0 or the errno value; entries read before a failure
// stay in `out`.
int list(int folder, std::vector<Listed>& out);

// What entry `name` of the open folder is, without following a link or
// setting off an automount, in one call that asks only for what the walks
// read: type and permissions, owner, link count, inode, device, size,
// allocation, access and modification times. `mountRoot` tells whether
// another mount begins there (a folder mounted a second time keeps its
// device). 0 or the errno value. With `brief`, only the type, device,
// inode, size and modification time are asked for and filled: a walk that
// needs no more spares a file system that fetches each field on its own.
int describe(int folder, const char* name, struct stat& out, bool& mountRoot, bool brief = false);

// The names of the open folder's entries, or nothing when it cannot be listed.
std::optional<std::vector<std::string>> names(int folder);

// Flushes the open folder's entries to disk; 0 or the errno value.
int flushFolder(int folder);

}  // namespace SafeTree
