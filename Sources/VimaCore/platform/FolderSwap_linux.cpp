#include "platform/FolderSwap.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace FolderSwap {

int swap(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
    // Older kernels and some file systems know no exchange.
    return errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno;
}

}  // namespace FolderSwap
