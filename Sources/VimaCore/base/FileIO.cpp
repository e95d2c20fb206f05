#include "base/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "base/SafeTree.h"
#include "base/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

namespace FileIO {

int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // A file system without a rename that never replaces: the name is
    // looked at first.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::optional<fs::path> keepAside(const fs::path& file, int& error) {
    return keepAside(file, error, [&](const fs::path& aside) { return renameNoReplace(file, aside); });
}

std::optional<fs::path> keepAside(const fs::path& file, int& error, const std::function<int(const fs::path&)>& put) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = file.filename().string() + ".unreadable-" + stamp;
    for (int n = 1; n <= 100; ++n) {
        const fs::path aside = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        const int failed = put(aside);
        if (failed == 0) {
            error = 0;
            return aside;
        }
        if (failed != EEXIST) {
            error = failed;
            return std::nullopt;
        }
    }
    error = EEXIST;
    return std::nullopt;
}

bool entryExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string describeError(int error) { return std::generic_category().message(error); }

namespace {

// Reads `dir` to its end; nothing when a read fails.
std::optional<std::vector<std::string>> namesIn(DIR* dir) {
    std::vector<std::string> result;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) return std::nullopt;
            break;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        result.emplace_back(name);
    }
    return result;
}

}  // namespace

std::optional<std::vector<std::string>> names(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    return namesIn(dir.get());
}

std::optional<std::vector<std::string>> names(int folder) {
    // A descriptor of its own: the listing moves its position and closes it.
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
    if (!dir) {
        ::close(copy);
        return std::nullopt;
    }
    return namesIn(dir.get());
}

std::chrono::system_clock::time_point date(const struct timespec& stamp) {
    using Clock = std::chrono::system_clock;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                                         std::chrono::nanoseconds(stamp.tv_nsec)));
}

std::size_t componentCount(std::string_view path) {
    std::size_t count = 0;
    bool inComponent = false;
    for (char c : path) {
        if (c == '/') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

namespace {

// `place` opened for reading through the kernel's folder of descriptors,
// so that what is opened is the file it names; without that folder (ENOENT)
// nothing is opened here.
UniqueFd reopened(int place) {
    const std::string same = "/proc/self/fd/" + std::to_string(place);
    return UniqueFd(::open(same.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Whether `named` is a plain file, errno set when not.
bool plain(const struct stat& named) {
    if (S_ISREG(named.st_mode)) return true;
    errno = S_ISDIR(named.st_mode) ? EISDIR : EINVAL;
    return false;
}

// The opened file when it is the one looked at.
UniqueFd checked(UniqueFd fd, const struct stat& named, struct stat* status) {
    struct stat opened {};
    if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0) return UniqueFd();
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        errno = ESTALE;
        return UniqueFd();
    }
    if (status) *status = opened;
    return fd;
}

}  // namespace

UniqueFd openPlain(const fs::path& file, struct stat* status) {
    // A descriptor that only names the file: opening a pipe would wait for
    // a writer, and opening a device may already act on it.
    UniqueFd place(::open(file.c_str(), O_PATH | O_CLOEXEC));
    struct stat named {};
    if (place.fd < 0 || ::fstat(place.fd, &named) != 0 || !plain(named)) return UniqueFd();
    // Opened again through that descriptor, so that what is read is the file
    // looked at, whatever stands at the path by now. Without the kernel's
    // folder of descriptors the path is opened, never blocking, and must
    // still lead to the same file.
    UniqueFd fd = reopened(place.fd);
    if (fd.fd < 0 && errno == ENOENT)
        fd = UniqueFd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return checked(std::move(fd), named, status);
}

UniqueFd openPlain(int place, struct stat* status) {
    struct stat named {};
    if (::fstat(place, &named) != 0 || !plain(named)) return UniqueFd();
    return checked(reopened(place), named, status);
}

namespace {

std::optional<std::string> readOpen(int fd, const struct stat& st, std::uint64_t maxBytes) {
    // Read straight into the text, sized to the file and a byte more so that
    // the end shows without growing it: a buffer between them would cost a
    // short run its own fresh pages and a copy. A file that grows meanwhile
    // is read to its new end, and one that goes past the bound is not read
    // further, whatever its size said.
    const std::uint64_t most = std::min<std::uint64_t>(maxBytes, SIZE_MAX - 1) + 1;
    const std::uint64_t claimed = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) + 1 : 65536;
    std::string content(static_cast<std::size_t>(std::min(claimed, most)), '\0');
    std::size_t have = 0;
    while (true) {
        if (have == content.size()) {
            if (have >= most) return std::nullopt;
            content.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * std::uint64_t(have), most)));
        }
        ssize_t n = ::read(fd, content.data() + have, content.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    content.resize(have);
    return content;
}

}  // namespace

std::optional<std::string> read(const fs::path& file, std::uint64_t maxBytes) {
    struct stat st {};
    UniqueFd fd = openPlain(file, &st);
    if (fd.fd < 0) return std::nullopt;
    return readOpen(fd.fd, st, maxBytes);
}

std::optional<std::string> read(int fd, std::uint64_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return readOpen(fd, st, maxBytes);
}

namespace {

// What replaced() answers when the file it would replace has an owner or a
// group that the new one cannot be given.
constexpr int kOwnerNotKept = -1;

// A temporary file beside `file` is named a dot, the file's name, a dot and
// this many upper-case hexadecimal digits.
constexpr std::size_t kTemporaryDigits = 8;

std::string temporaryName(const fs::path& file) {
    return "." + file.filename().string() + "." + newUuid().substr(0, kTemporaryDigits);
}

bool isTemporaryOf(std::string_view name, const std::string& fileName) {
    const std::size_t prefix = fileName.size() + 2;
    if (name.size() != prefix + kTemporaryDigits || name[0] != '.' || name.substr(1, fileName.size()) != fileName ||
        name[prefix - 1] != '.')
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Removes from `folder` the temporary files that earlier writes of `file`
// left when they were ended on their way. A writer holds a lock on its
// temporary from the moment it has made it until it is renamed or removed;
// only plain files of the temporaries' pattern that nobody holds go, and
// only while this process holds them itself. One it cannot open or lock
// stays.
void sweptLeftovers(const fs::path& folder, const fs::path& file) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return;
    const std::string fileName = file.filename().string();
    for (const std::string& name : names(dir.fd).value_or(std::vector<std::string>())) {
        if (!isTemporaryOf(name, fileName)) continue;
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        UniqueFd fd(::openat(dir.fd, name.c_str(), O_RDONLY | flags));
        if (fd.fd < 0 && errno == EACCES) fd = UniqueFd(::openat(dir.fd, name.c_str(), O_WRONLY | flags));
        struct stat held {}, named {};
        if (fd.fd < 0 || ::fstat(fd.fd, &held) != 0 || !S_ISREG(held.st_mode)) continue;
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file locked: a writer that finished meanwhile has renamed it.
        if (::fstatat(dir.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino)
            continue;
        ::unlinkat(dir.fd, name.c_str(), 0);
    }
}

// A new temporary file beside `file`, its name in `temp`, locked for as
// long as the descriptor is open so that no sweep of leftovers takes it.
// Created with 0666 for the kernel to apply the user's umask, as for any
// file the user's programs make (mkstemp would always give 0600).
int madeTemporary(const fs::path& folder, const fs::path& file, std::string& temp, UniqueFd& fd) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = (folder / temporaryName(file)).string();
        UniqueFd made(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (made.fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // A sweep that came upon it before it was locked has it or has
        // removed it: it is the sweep's, and another name is taken. Where
        // the file system keeps no locks, no sweep removes it either.
        if (::flock(made.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        struct stat st {};
        if (::fstat(made.fd, &st) == 0 && st.st_nlink == 0) continue;
        fd = std::move(made);
        return 0;
    }
    return EEXIST;
}

// writeAtomically, with the errno value of a failure; with `ownerRequired`,
// kOwnerNotKept rather than replacing a file whose owner would change. With
// `sweep`, the temporaries that earlier writes of the file left go first.
int replaced(const fs::path& file, std::string_view data, bool createParent, bool ownerRequired, bool sweep = false) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    if (createParent) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    if (sweep) sweptLeftovers(folder, file);
    std::string temp;
    UniqueFd fd;
    if (const int error = madeTemporary(folder, file, temp, fd); error != 0) return error;

    // The file being replaced keeps its owner, group and permissions, as
    // writing into it would; the owner first, as a change of owner drops
    // the set-id bits.
    int error = 0;
    struct stat old {}, made {};
    if (::stat(file.c_str(), &old) == 0 && ::fstat(fd.fd, &made) == 0) {
        const bool sameOwner = old.st_uid == made.st_uid && old.st_gid == made.st_gid;
        if (!sameOwner && ::fchown(fd.fd, old.st_uid, old.st_gid) != 0 && ownerRequired) error = kOwnerNotKept;
        if (error == 0 && ::fchmod(fd.fd, old.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0 && !(writeAll(fd.fd, data) && ::fsync(fd.fd) == 0)) error = errno;
    // Renamed or removed while it is still locked: the lock goes with the
    // descriptor.
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk only with its folder.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return 0;
}

}  // namespace

bool writeAtomically(const fs::path& file, std::string_view data, bool createParent) {
    const int error = replaced(file, data, createParent, false);
    if (error != 0) errno = error;
    return error == 0;
}

std::vector<int> openDescriptors() {
    std::vector<int> open;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), ::closedir);
    if (!dir) return open;
    // The listing's own descriptor is no descriptor of the process.
    const int listing = ::dirfd(dir.get());
    for (const std::string& name : namesIn(dir.get()).value_or(std::vector<std::string>())) {
        int fd = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (error == std::errc() && end == name.data() + name.size() && fd != listing) open.push_back(fd);
    }
    std::sort(open.begin(), open.end());
    return open;
}

namespace {

using Refused = NamedWrite::Refused;

// Whether the link `link` is one the kernel keeps for an open file or a
// process (its folder of descriptors, a process's own folder): its text is
// no path to follow, and only opening it reaches what it stands for.
bool keptByKernel(const fs::path& link) {
    fs::path folder = link.parent_path();
    if (folder.empty()) folder = ".";
    struct statfs system {};
    return ::statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// The descriptor of this process that `path` names, whether or not it is
// open, or -1 when it names none of them.
int ownDescriptor(const fs::path& path) {
    const std::string name = path.filename().string();
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size()) return -1;
    fs::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    struct stat folder {}, own {};
    if (::stat(parent.c_str(), &folder) != 0 || ::stat("/proc/self/fd", &own) != 0) return -1;
    return folder.st_dev == own.st_dev && folder.st_ino == own.st_ino ? number : -1;
}

// Nothing refused when a file of this kind takes the bytes as they are; a
// folder cannot, and a disk would lose what it holds.
NamedWrite refusal(const struct stat& file) {
    if (S_ISDIR(file.st_mode)) return {EISDIR, Refused::folder};
    if (S_ISBLK(file.st_mode)) return {EPERM, Refused::disk};
    return {};
}

NamedWrite writtenInto(int fd, std::string_view data) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) return {errno};
    if (const NamedWrite refused = refusal(file); refused.error != 0) return refused;
    return {writeAll(fd, data) ? 0 : errno};
}

// Into descriptor `own` at its own position, when it is one the process was
// started with and it takes writing.
NamedWrite writtenIntoOwn(int own, const std::vector<int>& inherited, std::string_view data) {
    if (!std::binary_search(inherited.begin(), inherited.end(), own)) return {EBADF};
    const int flags = ::fcntl(own, F_GETFL);
    if (flags < 0) return {errno};
    if ((flags & O_ACCMODE) == O_RDONLY) return {EBADF};
    return writtenInto(own, data);
}

// Through a link the kernel keeps for something other than a descriptor of
// this process: opened as the link reaches it, never made, and a plain file
// there is emptied first.
NamedWrite writtenThroughKernel(const fs::path& link, std::string_view data) {
    UniqueFd place(::open(link.c_str(), O_PATH | O_CLOEXEC));
    struct stat file {};
    if (place.fd < 0 || ::fstat(place.fd, &file) != 0) return {errno};
    if (const NamedWrite refused = refusal(file); refused.error != 0) return refused;
    const std::string same = "/proc/self/fd/" + std::to_string(place.fd);
    UniqueFd fd(::open(same.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(file.st_mode) ? O_TRUNC : 0)));
    if (fd.fd < 0) return {errno};
    return writtenInto(fd.fd, data);
}

// Into the plain file open for writing at `fd`, as it is: its owner, group,
// mode and other names stay. The room for all of it is taken first, so that
// a full disk refuses the write before a byte of the earlier content goes.
int writtenInPlace(int fd, std::string_view data) {
    const auto size = static_cast<off_t>(data.size());
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP) return errno;
    if (!writeAll(fd, data) || ::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) return errno;
    return 0;
}

// A plain file looked at as `named`, written as a shell's redirection would
// write it: refused when this process may not open it for writing (judged
// as the system judges, with its effective user and groups), else replaced
// whole, keeping its owner, or, where it cannot be replaced so for any
// reason of its folder or its name (taking it from its owner, a folder that
// takes no new file or no rename, no room for a second copy), written into
// as it is. A failing disk (EIO) or the file-size limit (EFBIG) would
// strike that write as well, after its first bytes: the earlier file stays.
int writtenOver(const fs::path& file, const struct stat& named, std::string_view data) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0) return errno;
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return ESTALE;
    const int error = replaced(file, data, false, true, true);
    if (error == 0 || error == EIO || error == EFBIG) return error;
    return writtenInPlace(fd.fd, data);
}

// A new file where nothing stands yet, made whole beside it and renamed into
// place; made at its place and written into only when its name leaves no
// room for the longer name of a temporary beside it.
int writtenNew(const fs::path& file, std::string_view data) {
    const int error = replaced(file, data, false, false, true);
    if (error != ENAMETOOLONG) return error;
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.fd < 0) return errno;
    const int failed = writtenInPlace(fd.fd, data);
    if (failed != 0) ::unlink(file.c_str());
    return failed;
}

}  // namespace

NamedWrite writeToNamed(const fs::path& path, std::string_view data, const std::vector<int>& inherited) {
    fs::path at = path;
    struct stat entry {};
    // The links passed, by what they are, so that one met again is a loop
    // however its path was spelt.
    std::vector<std::pair<dev_t, ino_t>> passed;
    for (;;) {
        if (const int own = ownDescriptor(at); own >= 0) return writtenIntoOwn(own, inherited, data);
        if (::lstat(at.c_str(), &entry) != 0) return {errno == ENOENT ? writtenNew(at, data) : errno};
        if (!S_ISLNK(entry.st_mode)) break;
        if (keptByKernel(at)) return writtenThroughKernel(at, data);
        const std::pair link{entry.st_dev, entry.st_ino};
        if (std::find(passed.begin(), passed.end(), link) != passed.end()) return {ELOOP, Refused::loop};
        if (passed.size() == mostLinks) return {ELOOP};
        passed.push_back(link);
        std::error_code error;
        const fs::path target = fs::read_symlink(at, error);
        if (error) return {error.value()};
        // A relative link leads on from its own folder.
        at = at.parent_path() / target;
    }
    if (S_ISREG(entry.st_mode)) return {writtenOver(at, entry, data)};
    if (const NamedWrite refused = refusal(entry); refused.error != 0) return refused;
    // A pipe, a terminal or a device: opened as it is, never made, and no
    // link that took its place meanwhile is followed.
    UniqueFd fd(::open(at.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return {errno};
    return writtenInto(fd.fd, data);
}

int removeItem(const fs::path& item) {
    const fs::path name = item.filename();
    if (item.empty() || name.empty() || name == "." || name == "..") return EINVAL;
    fs::path parentPath = item.parent_path();
    if (parentPath.empty()) parentPath = ".";
    UniqueFd parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) return errno;
    return SafeTree::removeAt(parent.fd, name.string());
}

}  // namespace FileIO

std::string newUuid() {
    // Drawn from the system's entropy at each call, so forked processes
    // never repeat each other's identifiers.
    std::random_device device;
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4) {
        std::uint32_t word = device();
        for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}
