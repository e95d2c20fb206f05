#pragma once

#include <sys/stat.h>

// Where one mounted file system, or one more mount of a folder, begins.
namespace MountPoints {
// Whether the entry `name` of the open folder `folder` (links not followed)
// is the root of a mount: it lies on another device than `folder`, or it is
// a folder mounted a second time in another place, which keeps its device.
// `st` is the entry's lstat and `folderDevice` the folder's device.
bool isMountRoot(int folder, const char* name, const struct stat& st, dev_t folderDevice);
}  // namespace MountPoints
