/*
 * Reads the entry's immutable flag through statx without following a link; a failed look answers
 * false.
 */
#include "platform/FileFlags.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace FileFlags {

bool isImmutable(const std::filesystem::path& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) return false;
    // The flag counts only where the mask shows that the file system reports it.
    return (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
}

}  // namespace FileFlags
