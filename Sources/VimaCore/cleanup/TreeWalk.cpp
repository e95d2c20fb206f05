#include "cleanup/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/Packages.h"

namespace {

// The visible names of the open folder `fd`, in name order; `fd` stays open.
std::vector<std::string> visibleNames(int fd) {
    std::vector<std::string> names;
    int copy = ::dup(fd);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.') continue;  // also "." and ".."
        names.emplace_back(d->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool walkFolder(int fd, std::string& path, const std::function<bool(const TreeWalk::Entry&)>& visit) {
    const std::size_t base = path.size();
    for (const std::string& name : visibleNames(fd)) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        path.resize(base);
        path += '/';
        path += name;
        if (!visit(TreeWalk::Entry{path, name, st})) return false;
        if (!S_ISDIR(st.st_mode) || Packages::isPackage(path)) continue;
        // O_NOFOLLOW: the entry may have been swapped for a link since the stat.
        int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        bool go = walkFolder(child, path, visit);
        ::close(child);
        if (!go) return false;
    }
    path.resize(base);
    return true;
}

}  // namespace

namespace TreeWalk {

bool walk(const std::filesystem::path& root, const std::function<bool(const Entry&)>& visit) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    std::string path = root.string();
    while (!path.empty() && path.back() == '/') path.pop_back();
    bool go = walkFolder(fd, path, visit);
    ::close(fd);
    return go;
}

}  // namespace TreeWalk
