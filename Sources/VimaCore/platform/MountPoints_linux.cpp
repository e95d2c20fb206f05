#include "platform/MountPoints.h"

#include <fcntl.h>

namespace MountPoints {

bool isMountRoot(int folder, const char* name, const struct stat& st, dev_t folderDevice) {
    if (st.st_dev != folderDevice) return true;
    // A bind mount keeps the device of what it shows; only the kernel's
    // mount mark tells it apart. Folders only: that is where mounts are met.
    if (!S_ISDIR(st.st_mode)) return false;
    struct statx sx {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &sx) != 0) return false;
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

}  // namespace MountPoints
