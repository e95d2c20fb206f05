#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace {

std::int64_t nanoseconds(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

namespace FileIdentities {

int of(int folder, const std::string& name, FileIdentity& out) {
    struct statx x {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, STATX_TYPE | STATX_INO | STATX_CTIME | STATX_BTIME, &x) != 0)
        return errno;
    out = {};
    out.device = makedev(x.stx_dev_major, x.stx_dev_minor);
    out.inode = x.stx_ino;
    out.folder = S_ISDIR(x.stx_mode);
    // Not every file system keeps a birth time; the kernel says whether it gave one.
    if (x.stx_mask & STATX_BTIME) out.born = nanoseconds(x.stx_btime);
    out.changed = nanoseconds(x.stx_ctime);
    return 0;
}

FileIdentity recorded(FileIdentity now) {
    // Without a birth time an entry keeps its change time, which a number
    // handed out again does not share, at the cost of a look inside a
    // folder (or a new owner) changing it.
    if (now.born) now.changed.reset();
    return now;
}

bool same(const FileIdentity& recorded, const FileIdentity& now) {
    if (recorded.inode == 0 || recorded.device != now.device || recorded.inode != now.inode) return false;
    if (recorded.born && recorded.born != now.born) return false;
    if (recorded.changed && recorded.changed != now.changed) return false;
    return true;
}

}  // namespace FileIdentities
