#include "platform/FileMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/FileIO.h"
#include "base/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// Copies of files with several names, so that they keep sharing their data.
using HardLinks = std::map<std::pair<dev_t, ino_t>, std::string>;

class TreeCopier {
public:
    // Copies entry `name` of folder `srcDir` as `dstName` in folder `dstDir`;
    // `dstPath` is where that copy lies.
    int copy(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath) {
        struct stat st {};
        if (::fstatat(srcDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISLNK(st.st_mode)) return copyLink(srcDir, name, dstDir, dstName, st);
        if (S_ISREG(st.st_mode)) return copyFile(srcDir, name, dstDir, dstName, dstPath, st);
        if (S_ISDIR(st.st_mode)) return copyFolder(srcDir, name, dstDir, dstName, dstPath, st);
        if (S_ISFIFO(st.st_mode)) {
            if (::mkfifoat(dstDir, dstName, st.st_mode & 07777) != 0) return errno;
            return keepTimes(dstDir, dstName, st, AT_SYMLINK_NOFOLLOW);
        }
        // Sockets and devices cannot be carried to another file system.
        return ENOTSUP;
    }

private:
    HardLinks linked_;
    int depth_ = 0;  // folders being copied, one inside the other

    static int keepTimes(int dir, const char* name, const struct stat& st, int flags) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        return ::utimensat(dir, name, times, flags) == 0 ? 0 : errno;
    }

    static int copyLink(int srcDir, const char* name, int dstDir, const char* dstName, const struct stat& st) {
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlinkat(srcDir, name, target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<std::size_t>(n));
        if (::symlinkat(target.c_str(), dstDir, dstName) != 0) return errno;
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
        UniqueFd in(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.fd < 0) return errno;
        UniqueFd out(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return errno;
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
        if (::fchmod(out.fd, st.st_mode & 07777) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd, times);
        if (st.st_nlink > 1) linked_.emplace(key, dstPath);
        return 0;
    }

    int copyFolder(int srcDir, const char* name, int dstDir, const char* dstName, const std::string& dstPath,
                   const struct stat& st) {
        if (depth_ >= FileIO::deepestLevel) return ENAMETOOLONG;
        UniqueFd from(::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (from.fd < 0) return errno;
        if (::mkdirat(dstDir, dstName, 0700) != 0) return errno;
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
        if (::fchmod(to.fd, st.st_mode & 07777) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(to.fd, times);
        return 0;
    }
};

fs::path parentOf(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

int copyAcross(const fs::path& from, const fs::path& to) {
    UniqueFd srcDir(::open(parentOf(from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (srcDir.fd < 0) return errno;
    UniqueFd dstDir(::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dstDir.fd < 0) return errno;
    TreeCopier copier;
    int error = copier.copy(srcDir.fd, from.filename().c_str(), dstDir.fd, to.filename().c_str(), to.string());
    // A half-made copy is ours to take back; the source is untouched.
    if (error != 0 && error != EEXIST) FileIO::removeItem(to);
    return error;
}

}  // namespace

namespace FileMove {

int move(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without no-replace renames.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) return EEXIST;
        if (::rename(from.c_str(), to.c_str()) == 0) return 0;
        error = errno;
    }
    if (error != EXDEV) return error;
    if (int copyError = copyAcross(from, to)) return copyError;
    return FileIO::removeItem(from);
}

}  // namespace FileMove
