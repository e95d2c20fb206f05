#include "platform/FileMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/FileIO.h"
#include "base/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// Copies of files with several names, so that they keep sharing their data.
using HardLinks = std::map<std::pair<dev_t, ino_t>, std::string>;

// Told of the copy's first entry as soon as it exists; false stops the copy.
using RootMade = std::function<bool(const struct stat& copy)>;

// The names of the attributes an open file or folder carries; false when
// they cannot be listed.
bool attributeNames(int fd, std::vector<std::string>& names) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) continue;
            return false;
        }
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            if (end == std::string::npos) break;
            if (end > at) names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
    return false;
}

std::optional<std::string> attribute(int fd, const std::string& name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// The access lists are attributes of their own, set last: setting them
// needs only ownership, where the others need the right to write, and a
// folder's default list must not reach the entries copied into it.
constexpr const char* accessLists[] = {"system.posix_acl_access", "system.posix_acl_default"};

bool isAccessList(const std::string& name) {
    return name == accessLists[0] || name == accessLists[1];
}

// Carries the attributes of `from` onto `to`: the plain ones with
// `lists` false, the access lists with `lists` true (and those the copy got
// from its new folder but the source lacks are taken off). The file
// system's own security label is the target's to give. ENOTSUP, or the
// error, when one cannot be carried.
int carryAttributes(int from, int to, bool lists) {
    std::vector<std::string> names;
    if (!attributeNames(from, names)) return errno != 0 ? errno : ENOTSUP;
    for (const std::string& name : names) {
        if (isAccessList(name) != lists || name.starts_with("security.")) continue;
        const std::optional<std::string> value = attribute(from, name);
        if (!value) {
            // Gone since it was listed: nothing to carry.
            if (errno == ENODATA) continue;
            return errno != 0 ? errno : ENOTSUP;
        }
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return errno;
    }
    if (lists) {
        for (const char* list : accessLists)
            if (std::find(names.begin(), names.end(), list) == names.end() && ::fremovexattr(to, list) != 0 &&
                errno != ENODATA && errno != ENOTSUP)
                return errno;
    }
    return 0;
}

class TreeCopier {
public:
    // Nothing on another mount than `mount` is carried; `cancelled`, asked
    // before each entry, calls the copy off.
    TreeCopier(SafeTree::Mount mount, RootMade rootMade, std::function<bool()> cancelled)
        : mount_(mount), rootMade_(std::move(rootMade)), cancelled_(std::move(cancelled)) {}

    // Copies entry `name` of folder `srcDir` as `dstName` in folder `dstDir`;
    // `dstPath` is where that copy lies.
    int copy(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath) {
        if (cancelled_ && cancelled_()) return ECANCELED;
        struct stat st {};
        const int error = copyEntry(srcDir, name, dstDir, dstName, dstPath, st);
        if (error == 0) carried_.insert_or_assign({st.st_dev, st.st_ino}, Carried{st});
        return error;
    }

private:
    int copyEntry(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath,
                  struct stat& st) {
        if (::fstatat(srcDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        SafeTree::Mount where;
        if (int error = SafeTree::mountOf(srcDir, name, where)) return error;
        if (!SafeTree::sameMount(where, mount_)) return EXDEV;
        if (S_ISLNK(st.st_mode)) return copyLink(srcDir, name, dstDir, dstName, st);
        if (S_ISREG(st.st_mode)) return copyFile(srcDir, name, dstDir, dstName, dstPath, st);
        if (S_ISDIR(st.st_mode)) return copyFolder(srcDir, name, dstDir, dstName, dstPath, st);
        if (S_ISFIFO(st.st_mode)) {
            if (::mkfifoat(dstDir, dstName, st.st_mode & 07777) != 0) return errno;
            if (int error = made(dstDir, dstName)) return error;
            return keepTimes(dstDir, dstName, st, AT_SYMLINK_NOFOLLOW);
        }
        // Sockets and devices cannot be carried to another file system.
        return ENOTSUP;
    }

public:
    // Whether the copy's first entry was made (and so is ours to take back).
    bool started() const { return started_; }
    // That entry, as made.
    const struct stat& root() const { return root_; }
    // Whether a source entry was carried into the copy as it is now, and so
    // may go: a file or link written to, truncated or changed since it was
    // copied may not. A folder's own times change with its entries, which
    // answer for themselves. Once one name of a file went, the others see
    // that removal in the change time.
    bool mayGo(const struct stat& st) {
        const auto it = carried_.find({st.st_dev, st.st_ino});
        if (it == carried_.end()) return false;
        Carried& then = it->second;
        if (S_ISDIR(st.st_mode)) return true;
        if (st.st_size != then.st.st_size || !sameTime(st.st_mtim, then.st.st_mtim) ||
            (!then.going && !sameTime(st.st_ctim, then.st.st_ctim)))
            return false;
        then.going = true;
        return true;
    }

private:
    SafeTree::Mount mount_;
    RootMade rootMade_;
    std::function<bool()> cancelled_;
    bool started_ = false;
    struct stat root_ {};
    HardLinks linked_;
    struct Carried {
        struct stat st;  // as it was when copied
        bool going = false;
    };
    std::map<std::pair<dev_t, ino_t>, Carried> carried_;

    static bool sameTime(const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
    int depth_ = 0;  // folders being copied, one inside the other

    // Called after each entry is created: the first one starts the copy.
    int made(int dir, const char* name) {
        if (started_) return 0;
        started_ = true;
        if (::fstatat(dir, name, &root_, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        return !rootMade_ || rootMade_(root_) ? 0 : ECANCELED;
    }

    static int keepTimes(int dir, const char* name, const struct stat& st, int flags) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        return ::utimensat(dir, name, times, flags) == 0 ? 0 : errno;
    }

    int copyLink(int srcDir, const char* name, int dstDir, const char* dstName, const struct stat& st) {
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlinkat(srcDir, name, target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<std::size_t>(n));
        if (::symlinkat(target.c_str(), dstDir, dstName) != 0) return errno;
        if (int error = made(dstDir, dstName)) return error;
        keepTimes(dstDir, dstName, st, AT_SYMLINK_NOFOLLOW);
        return 0;
    }

    int copyFile(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath,
                 const struct stat& st) {
        const auto key = std::make_pair(st.st_dev, st.st_ino);
        if (st.st_nlink > 1) {
            if (auto it = linked_.find(key); it != linked_.end()) {
                if (::linkat(AT_FDCWD, it->second.c_str(), dstDir, dstName, 0) == 0) return 0;
            }
        }
        // Opened through a descriptor that only names the entry, so that a
        // pipe put in the file's place since it was looked at never keeps
        // the move waiting.
        UniqueFd place(::openat(srcDir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        UniqueFd in = place.fd < 0 ? UniqueFd() : FileIO::openPlain(place.fd, &opened);
        if (in.fd < 0) return errno;
        if (!SafeTree::sameObject(opened, st)) return ESTALE;
        UniqueFd out(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return errno;
        if (int error = made(dstDir, dstName)) return error;
        off_t remaining = st.st_size;
        while (remaining > 0) {
            ssize_t n = ::sendfile(out.fd, in.fd, nullptr, static_cast<std::size_t>(remaining));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            remaining -= n;
        }
        if (int error = carryAttributes(in.fd, out.fd, false)) return error;
        if (::fchmod(out.fd, st.st_mode & 07777) != 0) return errno;
        if (int error = carryAttributes(in.fd, out.fd, true)) return error;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd, times);
        // The copy must be on the disk before the source may go.
        if (::fsync(out.fd) != 0) return errno;
        if (st.st_nlink > 1) linked_.emplace(key, dstPath);
        return 0;
    }

    int copyFolder(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath,
                   const struct stat& st) {
        if (depth_ >= FileIO::deepestLevel) return ENAMETOOLONG;
        UniqueFd from(::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (from.fd < 0) return errno;
        struct stat opened {};
        if (::fstat(from.fd, &opened) != 0) return errno;
        if (!SafeTree::sameObject(st, opened)) return ESTALE;
        if (::mkdirat(dstDir, dstName, 0700) != 0) return errno;
        if (int error = made(dstDir, dstName)) return error;
        UniqueFd to(::openat(dstDir, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (to.fd < 0) return errno;

        int listing = ::dup(from.fd);
        DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0) ::close(listing);
            return errno;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.emplace_back(entryName);
        }
        ::closedir(dir);
        ++depth_;
        for (const std::string& entry : names) {
            if (int error = copy(from.fd, entry.c_str(), to.fd, entry.c_str(), dstPath + "/" + entry)) {
                --depth_;
                return error;
            }
        }
        --depth_;
        // Last, so that a read-only folder could still be filled.
        if (int error = carryAttributes(from.fd, to.fd, false)) return error;
        if (::fchmod(to.fd, st.st_mode & 07777) != 0) return errno;
        if (int error = carryAttributes(from.fd, to.fd, true)) return error;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(to.fd, times);
        return ::fsync(to.fd) == 0 ? 0 : errno;
    }
};

// Renames without ever replacing: RENAME_NOREPLACE, or where the file system
// lacks it, a new link and the removal of the old name for anything but a
// folder (the link fails on a taken name).
int renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
        return ::unlinkat(fromDir, from.c_str(), 0) == 0 ? 0 : errno;
    }
    // A folder only replaces an empty folder; that one check stays.
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0) return 0;
    return errno == ENOTEMPTY ? EEXIST : errno;
}

// Gives the owner the right to empty every folder of a copy this move made,
// which kept the source's modes: a read-only folder of it could not be
// taken back otherwise. `expected`, when given, is what the entry must be.
// A folder on another mount than `mount`, the one the copy lies on, is none
// of the copy's (its removal leaves it too): it is neither opened nor changed.
void openUp(int folder, const std::string& name, const SafeTree::Mount& mount, int depth,
            const struct stat* expected = nullptr) {
    SafeTree::Mount where;
    if (SafeTree::mountOf(folder, name, where) != 0 || !SafeTree::sameMount(where, mount)) return;
    UniqueFd opened(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (opened.fd < 0 || ::fstat(opened.fd, &st) != 0) return;
    if (expected && !SafeTree::sameObject(st, *expected)) return;
    // A mount put in its place between the look and the open.
    if (SafeTree::mountOf(opened.fd, "", where) != 0 || !SafeTree::sameMount(where, mount)) return;
    ::fchmod(opened.fd, (st.st_mode | S_IRWXU) & 07777);
    if (depth >= FileIO::deepestLevel) return;
    std::vector<SafeTree::Listed> entries;
    SafeTree::list(opened.fd, entries);
    for (const SafeTree::Listed& entry : entries)
        if (entry.type == S_IFDIR || entry.type == 0) openUp(opened.fd, entry.name, mount, depth + 1);
}

void openUp(int folder, const std::string& name, const struct stat* expected = nullptr) {
    SafeTree::Mount mount;
    if (SafeTree::mountOf(folder, "", mount) == 0) openUp(folder, name, mount, 0, expected);
}

int takeBack(int folder, const std::string& name) {
    openUp(folder, name);
    return SafeTree::removeAt(folder, name);
}

int moveAcross(const SafeTree::Entry& from, int toFolder, const fs::path& toFolderPath, const std::string& name,
               const FileMove::Steps& steps) {
    struct stat st {};
    if (::fstatat(toFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    SafeTree::Mount sourceMount;
    if (int error = SafeTree::mountOf(from.folder.fd, "", sourceMount)) return error;

    // A name no one else uses, so that whatever the copy leaves behind is its own.
    const std::string partial = ".moving-" + newUuid();
    const fs::path partialPath = toFolderPath / partial;
    const fs::path finalPath = toFolderPath / name;
    if (steps.preparing && !steps.preparing(partialPath, finalPath)) return ECANCELED;
    TreeCopier copier(
        sourceMount,
        [&](const struct stat& copy) { return !steps.copying || steps.copying(partialPath, copy, finalPath); },
        steps.cancelled);
    int error = copier.copy(from.folder.fd, from.name.c_str(), toFolder, partial.c_str(), partialPath.string());
    if (error == 0) error = SafeTree::flushFolder(toFolder);
    if (error == 0) error = renameNoReplace(toFolder, partial, toFolder, name);
    if (error != 0) {
        if (copier.started()) takeBack(toFolder, partial);
        return error;
    }
    SafeTree::flushFolder(toFolder);
    if (steps.copied && !steps.copied(finalPath)) {
        struct stat arrived {};
        if (::fstatat(toFolder, name.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) == 0 &&
            SafeTree::sameObject(arrived, copier.root()))
            takeBack(toFolder, name);
        return ECANCELED;
    }
    // What appeared or changed in the source while it was copied is not (so)
    // in the copy, so it stays where it is.
    UniqueFd sourceRoot(::openat(from.folder.fd, from.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::pair<std::string, ino_t>> going;
    error = SafeTree::remove(from, [&](const std::string& relative, const struct stat& entry) {
        if (!copier.mayGo(entry)) return false;
        going.emplace_back(relative, entry.st_ino);
        return true;
    });
    if (error == 0 || sourceRoot.fd < 0) return error;
    // Nothing of the source went: the copy is only a second copy, and goes.
    const bool whole = std::all_of(going.begin(), going.end(), [&](const auto& entry) {
        struct stat now {};
        const int flags = AT_SYMLINK_NOFOLLOW | (entry.first.empty() ? AT_EMPTY_PATH : 0);
        return ::fstatat(sourceRoot.fd, entry.first.c_str(), &now, flags) == 0 && now.st_ino == entry.second;
    });
    struct stat arrived {};
    if (whole && ::fstatat(toFolder, name.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) == 0 &&
        SafeTree::sameObject(arrived, copier.root())) {
        if (steps.revoking) steps.revoking(finalPath, arrived);
        takeBack(toFolder, name);
        SafeTree::flushFolder(toFolder);
    }
    return error;
}

// Opens what lies at `relative` below the open folder `root` (the entry
// `name` of `folder` itself for an empty one) without following a link on
// the way or leaving the folder.
UniqueFd openBelow(int folder, const std::string& name, int root, const std::string& relative, int flags) {
    if (relative.empty()) return UniqueFd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return UniqueFd(static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how)));
}

bool sameBytes(int a, int b) {
    char left[65536], right[65536];
    for (;;) {
        const ssize_t n = ::read(a, left, sizeof left);
        if (n < 0) return false;
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::read(b, right + got, static_cast<std::size_t>(n - got));
            if (m <= 0) return false;
            got += m;
        }
        if (n == 0) return ::read(b, right, 1) == 0;
        if (std::memcmp(left, right, static_cast<std::size_t>(n)) != 0) return false;
    }
}

std::optional<std::string> linkTarget(int fd) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return target;
}

}  // namespace

namespace FileMove {

int removeTwinned(const SafeTree::Entry& entry, const SafeTree::Entry& twin) {
    UniqueFd root(::openat(entry.folder.fd, entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd twinRoot(::openat(twin.folder.fd, twin.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0 || twinRoot.fd < 0) return errno;
    SafeTree::Mount twinPlace;
    if (int error = SafeTree::mountOf(twin.folder.fd, "", twinPlace)) return error;
    return SafeTree::remove(entry, [&](const std::string& relative, const struct stat& st) {
        UniqueFd mine = openBelow(entry.folder.fd, entry.name, root.fd, relative, O_PATH);
        UniqueFd other = openBelow(twin.folder.fd, twin.name, twinRoot.fd, relative, O_PATH);
        struct stat a {}, b {};
        if (mine.fd < 0 || other.fd < 0 || ::fstat(mine.fd, &a) != 0 || ::fstat(other.fd, &b) != 0) return false;
        if (!SafeTree::sameObject(a, st) || (a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) return false;
        // The entry itself, seen a second time (a hard link of it, or its
        // folder mounted at the twin's place or inside it), is no twin:
        // removed, it would be gone from both.
        SafeTree::Mount there;
        if (SafeTree::sameObject(a, b) || SafeTree::mountOf(other.fd, "", there) != 0 ||
            !SafeTree::sameMount(there, twinPlace))
            return false;
        if (S_ISDIR(a.st_mode) || S_ISFIFO(a.st_mode)) return true;
        if (S_ISLNK(a.st_mode)) {
            const auto left = linkTarget(mine.fd), right = linkTarget(other.fd);
            return left && right && *left == *right;
        }
        if (!S_ISREG(a.st_mode) || a.st_size != b.st_size) return false;
        // Each opened for reading only once it is known to be a plain file.
        struct stat opened {};
        UniqueFd left = FileIO::openPlain(mine.fd, &opened);
        UniqueFd right = FileIO::openPlain(other.fd);
        return left.fd >= 0 && right.fd >= 0 && SafeTree::sameObject(opened, a) && sameBytes(left.fd, right.fd);
    });
}

void openUp(const SafeTree::Entry& copy) { ::openUp(copy.folder.fd, copy.name, &copy.identity); }

int move(const SafeTree::Entry& from, int toFolder, const fs::path& toFolderPath, const std::string& name,
         const Steps& steps) {
    if (!SafeTree::unchanged(from)) return ESTALE;
    if (steps.attempting && !steps.attempting(toFolderPath / name)) return ECANCELED;
    const int error = renameNoReplace(from.folder.fd, from.name, toFolder, name);
    if (error != EXDEV) return error;
    return moveAcross(from, toFolder, toFolderPath, name, steps);
}

int move(const fs::path& from, const fs::path& to) {
    SafeTree::Entry entry;
    if (int error = SafeTree::reach(from, entry, SafeTree::Links::above)) return error;
    fs::path target = to.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    fs::path folderPath = target.parent_path();
    if (folderPath.empty()) folderPath = ".";
    UniqueFd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return errno;
    return move(entry, folder.fd, folderPath, target.filename().string(), {});
}

}  // namespace FileMove
