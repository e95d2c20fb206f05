#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/SafeTree.h"

namespace FileMove {

// What a move across file systems tells its caller on the way, so that a
// record of it can be kept that survives a kill at any point.
struct Steps {
    // The entry is about to be moved to `to` (each name tried, before
    // anything is done for it). False stops the move untouched.
    std::function<bool(const std::filesystem::path& to)> attempting;
    // Asked between the entries of a copy: true calls the move off, and the
    // copy is taken back.
    std::function<bool()> cancelled;
    // A copy is about to be made under the fresh name `partial` (nothing
    // stands there yet) to arrive as `to`, so that a record of that name can
    // be kept before anything is made. False stops the move untouched.
    std::function<bool(const std::filesystem::path& partial, const std::filesystem::path& to)> preparing;
    // A fresh copy named `partial` (the object `copy`) has been started, to
    // arrive as `to`; the source is untouched. False stops the move, and the
    // copy is taken back.
    std::function<bool(const std::filesystem::path& partial, const struct stat& copy,
                       const std::filesystem::path& to)> copying;
    // The copy is complete, flushed and at `to`; the source is removed next.
    // False stops the move, and the copy is taken back.
    std::function<bool(const std::filesystem::path& to)> copied;
    // Nothing of the source could be removed: the copy at `to` (the object
    // `copy`) is taken back next, and the move fails.
    std::function<void(const std::filesystem::path& to, const struct stat& copy)> revoking;
};

// Moves the reached entry (a file, a link as itself, or a folder) to `name`
// in the open folder `toFolder`, which lies at `toFolderPath`; the name must
// not be taken (EEXIST otherwise, and only then: nothing is ever replaced). Within one file
// system a rename. Across file systems the entry is copied under a fresh
// hidden name (links kept as links, hard links shared, modes, times,
// extended attributes and access lists kept, everything flushed to disk),
// renamed into place once complete, and only then the source removed; an
// attribute that cannot be carried calls the move off (ENOTSUP). What lies on another file system than the entry's
// folder is never carried nor removed (EXDEV, with nothing touched). When the
// source cannot then be removed completely, or something appeared in it that
// the copy does not hold, the copy stays, the rest of the source stays too,
// and the failure is returned, so nothing is lost; when nothing of the
// source could be removed, the copy is taken back and the failure returned. Returns 0 or the errno
// value.
int move(const SafeTree::Entry& from, int toFolder, const std::filesystem::path& toFolderPath, const std::string& name,
         const Steps& steps = {});

// The same from one path to another, the links above each followed.
int move(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes what of the reached entry has a twin at the same place under the
// reached entry `twin`: a file of the same bytes, a link to the same target,
// a folder once all in it went. What differs, or has no twin, stays (and so
// do the folders holding it); so does what is its own twin (the same file
// under both, as a hard link or a mount shows it) or whose twin lies on
// another file system than the folder holding `twin` (a mount point inside
// it counts as another). 0 when the entry went whole, else the errno value of
// the first failure (ENOTEMPTY or EBUSY where something stayed).
int removeTwinned(const SafeTree::Entry& entry, const SafeTree::Entry& twin);

// Gives the owner the right to empty every folder of the reached entry, a
// copy a move made: it kept its source's modes, and a read-only folder of
// it could not be emptied otherwise. Nothing when the entry is no longer
// what was reached.
void openUp(const SafeTree::Entry& copy);

}  // namespace FileMove
