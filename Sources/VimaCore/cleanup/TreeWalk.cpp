#include "cleanup/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/ParallelFor.h"
#include "base/FileIO.h"
#include "platform/MountPoints.h"
#include "platform/Packages.h"

namespace {

using Visit = std::function<bool(const TreeWalk::Entry&)>;

// The visible names of the open folder `fd`, in name order; `fd` stays open.
std::vector<std::string> visibleNames(int fd) {
    std::vector<std::string> names = FileIO::names(fd).value_or(std::vector<std::string>{});
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    std::sort(names.begin(), names.end());
    return names;
}

// A mounted folder holds another file system's files, which the walk's
// findings may not offer: it is visited but not entered.
bool enters(int folder, const std::string& name, const std::string& path, const struct stat& st, dev_t device) {
    return S_ISDIR(st.st_mode) && !Packages::isPackage(path) &&
           !MountPoints::isMountRoot(folder, name.c_str(), st, device);
}

// O_NOFOLLOW: the entry may have been swapped for a link since its stat.
int openFolder(int parent, const std::string& name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// `depth`: how many folders below the walk's root `fd` lies.
bool walkFolder(int fd, std::string& path, const Visit& visit, int depth, dev_t device) {
    const std::size_t base = path.size();
    for (const std::string& name : visibleNames(fd)) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        path.resize(base);
        path += '/';
        path += name;
        if (!visit(TreeWalk::Entry{path, name, st})) return false;
        if (!enters(fd, name, path, st, device) || depth + 1 >= FileIO::deepestLevel) continue;
        int child = openFolder(fd, name);
        if (child < 0) continue;
        bool go = walkFolder(child, path, visit, depth + 1, device);
        ::close(child);
        if (!go) return false;
    }
    path.resize(base);
    return true;
}

}  // namespace

namespace TreeWalk {

std::size_t walkInParts(const std::filesystem::path& root, const std::function<void(std::size_t)>& begin,
                        const std::function<bool(std::size_t, const Entry&)>& visit) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat top {};
    if (fd >= 0 && ::fstat(fd, &top) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        begin(0);
        return 0;
    }
    std::string base = root.string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::vector<std::string> names = visibleNames(fd);
    begin(names.size());

    std::atomic<bool> ended{false};
    // Parts that stopped early or never ran; the walk's prefix ends at the first.
    std::vector<char> cut(names.size(), 0);
    ParallelFor::run(names.size(), [&](std::size_t part, std::size_t) {
        if (ended) {
            cut[part] = 1;
            return;
        }
        const Visit visitPart = [&](const Entry& entry) {
            if (ended || !visit(part, entry)) {
                ended = true;
                return false;
            }
            return true;
        };
        const std::string& name = names[part];
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        std::string path = base + '/' + name;
        bool go = visitPart(Entry{path, name, st});
        if (go && enters(fd, name, path, st, top.st_dev)) {
            if (int child = openFolder(fd, name); child >= 0) {
                go = walkFolder(child, path, visitPart, 1, top.st_dev);
                ::close(child);
            }
        }
        if (!go) cut[part] = 1;
    });
    ::close(fd);
    auto first = std::find(cut.begin(), cut.end(), 1);
    return first == cut.end() ? names.size() : static_cast<std::size_t>(first - cut.begin()) + 1;
}

}  // namespace TreeWalk
