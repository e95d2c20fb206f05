#include "foundation/Sizer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSize.h"

namespace {

// Adds up everything below the open folder `fd` (which it closes). Each level
// holds one descriptor, so the walk never resolves a path again and cannot be
// led through a folder swapped for a link.
void addContents(int fd, SizeResult& result) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        result.unreadable = true;
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) result.unreadable = true;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

        struct stat st;
        // An entry that vanished or cannot be examined counts nothing.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        result.bytes += FileSize::allocated(st);
        if (!S_ISDIR(st.st_mode)) continue;

        int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            result.unreadable = true;
            continue;
        }
        addContents(child, result);
    }
    ::closedir(dir);
}

}  // namespace

namespace Sizer {

SizeResult size(const std::filesystem::path& path) {
    SizeResult result;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return result;
    if (!S_ISDIR(st.st_mode)) {
        result.bytes = FileSize::allocated(st);
        return result;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {0, true};
    result.bytes = FileSize::allocated(st);
    addContents(fd, result);
    return result;
}

}  // namespace Sizer
