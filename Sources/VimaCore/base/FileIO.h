#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/UniqueFd.h"

namespace FileIO {
// How many folders deep a walk goes at most: each level holds an open folder
// and a stack frame, and a tree deeper than any path can name must not use
// up either. Deeper parts are left as they are and reported.
inline constexpr int deepestLevel = 256;

// What reading a whole file takes at most where its caller names no bound
// of its own: far more than any file the program reads whole, far less than
// would exhaust memory.
inline constexpr std::uint64_t wholeFileBytes = 256u << 20;

// A plain file opened for reading, links followed; nothing (errno set) for
// anything else. What stands at the path is looked at before it is opened,
// so that a pipe never keeps the caller waiting and a device is never
// opened at all; the descriptor is the file looked at. `status`, when given,
// receives what the opened file is.
UniqueFd openPlain(const std::filesystem::path& file, struct stat* status = nullptr);

// The same for a file already reached: `place` is a descriptor that only
// names it (O_PATH), however it was found; the file is opened through it
// when it is a plain file, and never by its path again.
UniqueFd openPlain(int place, struct stat* status = nullptr);

// The whole file, or nothing when it is no plain file (a folder, a pipe, a
// device), cannot be read to its end, or holds more than `maxBytes`. The
// size the file reports is not trusted either way: the kernel's own files
// report none and may hold more than memory.
std::optional<std::string> read(const std::filesystem::path& file, std::uint64_t maxBytes = wholeFileBytes);

// The rest of an open file, bounded as above; the descriptor stays the
// caller's.
std::optional<std::string> read(int fd, std::uint64_t maxBytes = wholeFileBytes);

// Writes through a temporary file in the same folder, flushed to disk, that
// then replaces `file`: a reader sees the old or the new content, never a
// mix, and a failed write leaves the old file as it was. A new file gets
// the permissions the user's umask leaves, a replaced one keeps its own,
// and its owner and group where this process may give them.
// With `createParent`, missing parent folders are made first.
bool writeAtomically(const std::filesystem::path& file, std::string_view data, bool createParent = true);

// How many links a path a user named may lead through, as the kernel allows.
inline constexpr int mostLinks = 40;

// The descriptors this process has open, in ascending order. Taken before
// the process opens any of its own, they are those it was started with: the
// only ones a path such as /dev/fd/N may name for writeToNamed.
std::vector<int> openDescriptors();

// What writeToNamed did.
struct NamedWrite {
    // What the path led to, when that alone made it refuse.
    enum class Refused { no, folder, disk, loop };
    // 0 when written; else the errno value of the failure (EISDIR, EPERM and
    // ELOOP for the refusals).
    int error = 0;
    Refused refused = Refused::no;
};

// Writes `data` where a path a user named leads, as a shell's redirection
// reaches it: links are followed, never replaced, and at most mostLinks of
// them. A plain file at their end, or nothing yet, is written as
// writeAtomically does (no folder made), keeping an existing file's owner,
// group and mode. An existing file this process may not open for writing
// (by its effective ids, as the system judges a shell's) is refused; one
// that could only be replaced by taking it from its owner, or that cannot be
// replaced for any reason of its folder or its name (a folder that takes no
// new file, a file mounted there, no free inode, a name too long for the
// temporary's), is written into as it is, once there is room for all of it,
// as is a new file whose name is too long for the temporary's. Temporary
// files that earlier writes of the same file left when they were ended on
// their way (those of its own pattern that no writer still holds) are
// removed first. A descriptor named through the kernel's
// folder of them (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written into
// at its own position, whatever it is, so that what the process prints there
// follows rather than overwrites; only one of `inherited` (openDescriptors()
// at the start) counts, any other is EBADF. A pipe, a terminal or another
// character device is written into as it is. A folder and a disk are
// refused, as are links that lead round in a loop.
NamedWrite writeToNamed(const std::filesystem::path& path, std::string_view data, const std::vector<int>& inherited);

// Renames what stands at `file`, whatever it is, to a free name beside it
// that tells it apart ("last-cleanup.journal.unreadable-20260105T102231Z"),
// replacing nothing: a file this program can never use, kept for whoever
// wants to look at it. Its new path, or nothing with `error` set.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, int& error);
// The same, with `put` bringing what stands at `file` to each free name
// tried in turn: 0 once it is there, EEXIST to try the next name, or
// another errno value, which ends the tries.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, int& error,
                                               const std::function<int(const std::filesystem::path& aside)>& put);

// Renames `from` to `to`, replacing nothing: 0, or the errno value (EEXIST
// where `to` is taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether anything stands at `path`, a link that leads nowhere included.
bool entryExists(const std::filesystem::path& path);

// The names of a folder's direct entries in the file system's order, hidden
// ones included; nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> names(const std::filesystem::path& folder);

// The names of the entries of an open folder, in the file system's order;
// nothing when it cannot be listed. The descriptor stays the caller's and
// its reading position is left alone.
std::optional<std::vector<std::string>> names(int folder);

// A time stamp of a file's status (st_mtim, st_atim, ...) as a date.
std::chrono::system_clock::time_point date(const struct timespec& stamp);

// The number of non-empty components of a path's text: "/a//b/" has two.
std::size_t componentCount(std::string_view path);

// Deletes a file, a link (itself, never its target) or a folder with
// everything in it. Links met inside a folder are deleted as links; the walk
// goes through open folder handles, so a folder swapped for a link while it
// runs is never followed, and it never enters another file system (EXDEV,
// with what lies there left in place). Keeps going past entries it cannot
// delete and returns the errno value of the first failure, or 0;
// ENAMETOOLONG when the folder holds more than deepestLevel levels.
int removeItem(const std::filesystem::path& item);

// The system's description of an errno value.
std::string describeError(int error);
}  // namespace FileIO

// A new random UUID in its 36-character upper-case text form.
std::string newUuid();
