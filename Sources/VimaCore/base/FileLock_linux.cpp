#include "base/FileLock.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Calls `each` with the inode and the process of every lock in the system's
// table, and whether that process only waits for it; false when the table
// cannot be read to its end.
bool eachLock(const std::function<void(unsigned long long inode, pid_t process, bool waits)>& each) {
    std::ifstream table("/proc/locks");
    if (!table) return false;
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10954013 0 EOF" (a waiter's line
    // has "->" after its number): the file is named by its device's numbers
    // and its inode, after the process.
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string before;
        bool waits = false;
        for (std::string field; fields >> field; before = field) {
            unsigned deviceMajor = 0, deviceMinor = 0;
            unsigned long long inode = 0;
            char rest = 0;
            waits = waits || field == "->";
            if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &deviceMajor, &deviceMinor, &inode, &rest) != 3) continue;
            each(inode, pid_t(std::atol(before.c_str())), waits);
            break;
        }
    }
    return table.eof();
}

}  // namespace

// The device in the table is the file system's own, which is not always the
// one a look at the file gives (a subvolume, an overlay): the inode alone
// decides, and a lock on another file system's file of the same number only
// makes this one wait.
bool FileLock::lockedByAny(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    bool found = false;
    const bool read = eachLock([&](unsigned long long inode, pid_t, bool) { found = found || inode == st.st_ino; });
    return found || !read;
}

std::vector<pid_t> FileLock::holders(const std::filesystem::path& file) {
    struct stat st {};
    std::vector<pid_t> found;
    if (::lstat(file.c_str(), &st) != 0) return found;
    // A process the table cannot name in this one's view of the system is
    // given as 0 or less.
    eachLock([&](unsigned long long inode, pid_t process, bool waits) {
        if (inode == st.st_ino && process > 0 && !waits) found.push_back(process);
    });
    return found;
}
