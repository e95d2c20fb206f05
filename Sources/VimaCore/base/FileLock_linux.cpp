#include "base/FileLock.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

bool FileLock::lockedByAny(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    std::ifstream table("/proc/locks");
    if (!table) return true;
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10954013 0 EOF" (a waiter's line
    // has "->" after its number): the file is named by its device's numbers
    // and its inode. The device is the file system's own, which is not
    // always the one a look at the file gives (a subvolume, an overlay):
    // the inode alone decides, and a lock on another file system's file of
    // the same number only makes this one wait.
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            unsigned deviceMajor = 0, deviceMinor = 0;
            unsigned long long inode = 0;
            char rest = 0;
            if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &deviceMajor, &deviceMinor, &inode, &rest) != 3) continue;
            if (inode == st.st_ino) return true;
            break;
        }
    }
    return !table.eof();
}
