/*
 * Reaches, lists and removes folder trees through descriptors opened one component at a time,
 * checking device and inode so that what is acted on is what was looked at. reach and openFolder
 * build an Entry; each remove variant first checks it with unchanged, then hands it to
 * removeReached, which refuses a mount point and recurses through removeContents. removeContents
 * lists names, looks at each with statx, skips what lies on another mount or what mayGo refuses,
 * and reopens each subfolder, comparing identity again before descending. The first error is kept
 * while the walk goes on, so a single failure does not stop the rest of the removal.
 */
#include "base/SafeTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/FileIO.h"
#include "base/StopFlag.h"

namespace fs = std::filesystem;

namespace {

// O_PATH descriptors serve the *at calls and fstat but cannot list; O_NOFOLLOW with O_DIRECTORY
// makes a link in the way fail instead of being followed.
constexpr int walkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The entry names of an open folder; the descriptor stays the caller's.
std::vector<std::string> entryNames(int folder, int& error) {
    std::vector<std::string> names;
    // Read through a descriptor of its own: the caller's may not list.
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fdopendir owns `listing` and closedir closes it; on failure it is closed by hand.
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        error = errno;
        if (listing >= 0) ::close(listing);
        return names;
    }
    while (true) {
        // readdir returns null both at the end and on failure, so errno is cleared first to tell
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) error = errno;
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// What an entry is and the mount it lies on, in one call, without
// following a link: the fields of `st` that removal needs (type, device,
// inode, allocation, and for its callers' checks size, modification and
// change time) are filled.
int look(int folder, const std::string& name, struct stat& st, SafeTree::Mount& mount) {
    struct statx x {};
    // An empty name with AT_EMPTY_PATH describes the open folder itself, which is how
    // mountOf(folder, "") gets the folder's own mount.
    const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
    constexpr unsigned fields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME |
                                STATX_CTIME | STATX_MNT_ID;
    if (::statx(folder, name.c_str(), flags, fields, &x) != 0) return errno;
    st = {};
    st.st_mode = x.stx_mode;
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_size = static_cast<off_t>(x.stx_size);
    st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    st.st_mtim = {static_cast<time_t>(x.stx_mtime.tv_sec), static_cast<long>(x.stx_mtime.tv_nsec)};
    st.st_ctim = {static_cast<time_t>(x.stx_ctime.tv_sec), static_cast<long>(x.stx_ctime.tv_nsec)};
    mount.device = st.st_dev;
    // A kernel that does not report the mount id leaves it 0, and sameMount then compares devices
    // alone.
    mount.id = (x.stx_mask & STATX_MNT_ID) ? x.stx_mnt_id : 0;
    return 0;
}

// Only the first nonzero error survives; later ones are dropped.
void keepFirst(int& error, int value) {
    if (error == 0) error = value;
}

// Counts an entry that went.
void went(SafeTree::Removal* removal, const struct stat& st) {
    if (!removal) return;
    ++removal->entries;
    // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks count as
    // 4096 bytes.
    removal->bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
}

bool called(const SafeTree::Removal* removal) { return removal && removal->stop && removal->stop->stopped(); }

// Empties the open folder `folder` on mount `mount`, `depth` levels below
// the item; records the first failure in `error`.
void removeContents(int folder, const SafeTree::Mount& mount, const SafeTree::MayGo& mayGo, const std::string& prefix,
                    int& error, int depth, SafeTree::Removal* removal) {
    int listError = 0;
    const std::vector<std::string> names = entryNames(folder, listError);
    // A listing that failed partway still has its names removed; the error is only recorded.
    if (listError != 0) keepFirst(error, listError);
    for (const std::string& name : names) {
        // Checked before each entry, so a raised stop leaves the rest of this folder and, through
        // the callers' loops, the rest of the tree.
        if (called(removal)) {
            keepFirst(error, ECANCELED);
            return;
        }
        struct stat st {};
        SafeTree::Mount where;
        if (int lookError = look(folder, name, st, where)) {
            // An entry gone since the listing is no failure: something else removed it.
            if (lookError != ENOENT) keepFirst(error, lookError);
            continue;
        }
        // Seen from here a mount point is the root of what is mounted on it.
        if (!SafeTree::sameMount(where, mount)) {
            keepFirst(error, EXDEV);
            continue;
        }
        const std::string relative = prefix + name;
        // A refused entry stays, so the folders above it cannot be removed either; ENOTEMPTY tells
        // the caller why.
        if (mayGo && !mayGo(relative, st)) {
            keepFirst(error, ENOTEMPTY);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(folder, name.c_str(), 0) == 0)
                went(removal, st);
            else if (errno != ENOENT)
                keepFirst(error, errno);
            continue;
        }
        // Depth starts at 1 for the item's own contents, so this bounds how deep the recursion
        // goes.
        if (depth >= FileIO::deepestLevel) {
            keepFirst(error, ENAMETOOLONG);
            continue;
        }
        // Opened with walkFlags, so a link put in the folder's place fails here rather than being
        // followed.
        UniqueFd child(::openat(folder, name.c_str(), walkFlags));
        struct stat opened {};
        if (child.fd < 0 || ::fstat(child.fd, &opened) != 0) {
            keepFirst(error, errno);
            continue;
        }
        // Swapped between the look and the open: not what was looked at.
        if (!SafeTree::sameObject(st, opened)) {
            keepFirst(error, ESTALE);
            continue;
        }
        // The prefix grows one name per level: an entry b in folder a is offered to mayGo as
        // "a/b".
        removeContents(child.fd, mount, mayGo, relative + "/", error, depth + 1, removal);
        // Fails with ENOTEMPTY when something inside stayed; that error is kept only when no
        // earlier one was.
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
            went(removal, st);
        else if (errno != ENOENT)
            keepFirst(error, errno);
    }
}

int removeReached(int folder, const std::string& name, const struct stat& st, const SafeTree::MayGo& mayGo,
                  SafeTree::Removal* removal = nullptr) {
    SafeTree::Mount parent, item;
    if (int error = SafeTree::mountOf(folder, "", parent)) return error;
    if (int error = SafeTree::mountOf(folder, name, item)) return error;
    // The item is itself mounted on this spot when its mount differs from its folder's, and it is
    // left untouched.
    if (!SafeTree::sameMount(parent, item)) return EXDEV;
    if (!S_ISDIR(st.st_mode)) {
        struct stat now {};
        // A file is judged on what stands there now, as ""; a failed look counts as a refusal.
        if (mayGo && (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !mayGo("", now)))
            return EBUSY;
        if (::unlinkat(folder, name.c_str(), 0) != 0) return errno;
        went(removal, st);
        return 0;
    }
    int error = 0;
    {
        UniqueFd opened(::openat(folder, name.c_str(), walkFlags));
        struct stat now {};
        if (opened.fd < 0 || ::fstat(opened.fd, &now) != 0) return errno;
        if (!SafeTree::sameObject(st, now)) return ESTALE;
        // The parent's mount is passed down, so anything found on another mount stays and yields
        // EXDEV.
        removeContents(opened.fd, parent, mayGo, "", error, 1, removal);
    }
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        went(removal, st);
    else
        keepFirst(error, errno);
    return error;
}

bool validName(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

// Opens a folder component by component, following no link; with `create`,
// missing folders are made on the way.
int walk(const fs::path& normal, UniqueFd& out, bool create) {
    // Relative paths start at the current folder, absolute ones at the root.
    UniqueFd current(::open(normal.is_absolute() ? "/" : ".", walkFlags));
    if (current.fd < 0) return errno;
    for (const fs::path& component : normal.relative_path()) {
        if (component.empty() || component == ".") continue;
        // Going up would leave the path that was judged.
        if (component == "..") return EINVAL;
        UniqueFd next(::openat(current.fd, component.c_str(), walkFlags));
        if (next.fd < 0 && errno == ENOENT && create) {
            // EEXIST is tolerated so that a folder made by someone else in between is simply
            // opened; the 0777 mode is narrowed by the umask.
            if (::mkdirat(current.fd, component.c_str(), 0777) != 0 && errno != EEXIST) return errno;
            next = UniqueFd(::openat(current.fd, component.c_str(), walkFlags));
        }
        if (next.fd < 0) return errno;
        current = std::move(next);
    }
    out = std::move(current);
    return 0;
}

}  // namespace

namespace SafeTree {

bool sameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int mountOf(int folder, const std::string& name, Mount& out) {
    struct stat st {};
    return look(folder, name, st, out);
}

bool sameMount(const Mount& a, const Mount& b) {
    // An unknown id on either side lets the devices decide alone.
    return a.device == b.device && (a.id == 0 || b.id == 0 || a.id == b.id);
}

int openFolder(const fs::path& folder, UniqueFd& out, Links links) {
    const fs::path normal = folder.lexically_normal();
    if (normal.empty()) return ENOENT;
    if (links == Links::above) {
        fs::path name = normal.filename();
        fs::path above = normal.parent_path();
        if (!validName(name)) {
            // "/" or a path ending in a separator: the folder is its parent part.
            name = above.filename();
            above = above.parent_path();
        }
        // Still no usable name (the path is "/" or climbs with ".."): the full walk handles it,
        // returning EINVAL for "..".
        if (!validName(name)) return openFolder(normal, out, Links::none);
        // The part above is opened by the system, links and all; only the last component is opened
        // without following.
        UniqueFd parent(::open(above.empty() ? "." : above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd < 0) return errno;
        out = UniqueFd(::openat(parent.fd, name.c_str(), walkFlags));
        return out.fd < 0 ? errno : 0;
    }
    return walk(normal, out, false);
}

int makeFolder(const fs::path& folder, UniqueFd& out) {
    const fs::path normal = folder.lexically_normal();
    if (normal.empty()) return ENOENT;
    return walk(normal, out, true);
}

int reach(const fs::path& path, Entry& out, Links links) {
    fs::path normal = path.lexically_normal();
    // "a/b/" normalizes with an empty filename; its parent part "a/b" names the entry.
    if (!normal.has_filename()) normal = normal.parent_path();
    const fs::path name = normal.filename();
    if (!validName(name)) return EINVAL;
    const fs::path parent = normal.parent_path();
    Entry entry;
    // A bare name lies in the current folder.
    if (int error = openFolder(parent.empty() ? fs::path(".") : parent, entry.folder, links)) return error;
    entry.name = name.string();
    if (::fstatat(entry.folder.fd, entry.name.c_str(), &entry.identity, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    out = std::move(entry);
    return 0;
}

bool unchanged(const Entry& entry) {
    struct stat now {};
    return entry.folder.fd >= 0 && ::fstatat(entry.folder.fd, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameObject(now, entry.identity);
}

// An empty MayGo lets everything go.
int remove(const Entry& entry) { return remove(entry, {}); }

int remove(const Entry& entry, const MayGo& mayGo) {
    if (!unchanged(entry)) return ESTALE;
    return removeReached(entry.folder.fd, entry.name, entry.identity, mayGo);
}

int remove(const Entry& entry, Removal& removal) {
    if (!unchanged(entry)) return ESTALE;
    return removeReached(entry.folder.fd, entry.name, entry.identity, {}, &removal);
}

int removeAt(int folder, const std::string& name) {
    if (!validName(name)) return EINVAL;
    struct stat st {};
    // The identity is taken now, so whatever stands at the name is removed; only the descent below
    // it is guarded by identity checks.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return removeReached(folder, name, st, {});
}

int list(int folder, std::vector<Listed>& out) {
    // Large reads: a folder of thousands of entries costs a few calls, and
    // each walking thread keeps its buffer.
    constexpr std::size_t bufferBytes = 128 * 1024;
    // One buffer per thread, kept for the thread's life, so walks on several threads never share
    // it.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer.reset(new char[bufferBytes]);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer.get(), bufferBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A read of 0 bytes is the end of the folder.
        if (got == 0) return 0;
        for (long at = 0; at < got;) {
            // The record's fields: inode (8), offset (8), length (2), type (1), name.
            unsigned short length = 0;
            // Copied rather than read through a cast, since a record's length field need not be
            // aligned.
            std::memcpy(&length, buffer.get() + at + 16, sizeof length);
            const unsigned char type = static_cast<unsigned char>(buffer[static_cast<std::size_t>(at) + 18]);
            const char* name = buffer.get() + at + 19;
            // Records vary in length; d_reclen gives the step to the next one.
            at += length;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            // DTTOIF turns the listing's DT_ type into S_IFMT bits; DT_UNKNOWN becomes 0 so the
            // caller knows to look itself.
            out.push_back({name, type == DT_UNKNOWN ? mode_t(0) : mode_t(DTTOIF(type))});
        }
    }
}

int describe(int folder, const char* name, struct stat& out, bool& mountRoot, bool brief) {
    constexpr unsigned all = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_INO |
                             STATX_SIZE | STATX_BLOCKS | STATX_ATIME | STATX_MTIME;
    constexpr unsigned few = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
    const unsigned fields = brief ? few : all;
    struct statx x {};
    // AT_NO_AUTOMOUNT keeps a walk from mounting what it only looks at.
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, fields, &x) != 0) return errno;
    out = {};
    out.st_mode = x.stx_mode;
    out.st_ino = x.stx_ino;
    out.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    out.st_size = static_cast<off_t>(x.stx_size);
    out.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    // True only when the kernel both supports the attribute and sets it.
    mountRoot = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (x.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    // With brief, every field below stays zero.
    if (brief) return 0;
    out.st_nlink = x.stx_nlink;
    out.st_uid = x.stx_uid;
    out.st_gid = x.stx_gid;
    out.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    out.st_blksize = static_cast<blksize_t>(x.stx_blksize);
    out.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    return 0;
}

std::optional<std::vector<std::string>> names(int folder) {
    int error = 0;
    std::vector<std::string> result = entryNames(folder, error);
    // Any listing error discards what was read before it.
    if (error != 0) return std::nullopt;
    return result;
}

int flushFolder(int folder) {
    // fsync needs a real descriptor; an O_PATH one cannot be flushed.
    UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.fd < 0) return errno;
    return ::fsync(readable.fd) == 0 ? 0 : errno;
}

}  // namespace SafeTree
