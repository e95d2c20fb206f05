#include "cleanup/TreeWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "base/UniqueFd.h"
#include "platform/MountPoints.h"
#include "platform/Packages.h"

namespace {

using Visit = std::function<bool(const TreeWalk::Entry&)>;

// The visible names of the open folder `fd`, in name order; nothing when it
// cannot be listed. `fd` stays open.
std::optional<std::vector<std::string>> visibleNames(int fd) {
    std::optional<std::vector<std::string>> names = FileIO::names(fd);
    if (!names) return names;
    std::erase_if(*names, [](const std::string& name) { return name.starts_with('.'); });
    std::sort(names->begin(), names->end());
    return names;
}

class Walker {
public:
    Walker(const TreeWalk::Options& options, dev_t device) : options_(options), device_(device) {}

    std::atomic<bool> unreadable{false};

    // Visits `entry` and, when it is a folder to enter, everything in it.
    // False once a visit ended the walk.
    bool visit(int folder, const TreeWalk::Entry& entry, std::string& path, const Visit& see) {
        if (!see(entry)) return false;
        if (!enters(folder, entry)) return true;
        if (entry.depth + 1 >= FileIO::deepestLevel) {
            unreadable = true;
            return true;
        }
        // O_NOFOLLOW: the entry may have been swapped for a link since its stat.
        UniqueFd child(::openat(folder, std::string(entry.name).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.fd < 0) {
            unreadable = true;
            return true;
        }
        return walkFolder(child.fd, path, see, entry.depth + 1);
    }

    // `depth`: how many folders below the walk's root `fd` lies.
    bool walkFolder(int fd, std::string& path, const Visit& see, int depth) {
        const std::optional<std::vector<std::string>> names = visibleNames(fd);
        if (!names) unreadable = true;
        const std::size_t base = path.size();
        for (const std::string& name : names.value_or(std::vector<std::string>{})) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            path.resize(base);
            path += '/';
            path += name;
            if (!visit(fd, TreeWalk::Entry{path, name, st, depth}, path, see)) return false;
        }
        path.resize(base);
        return true;
    }

private:
    const TreeWalk::Options& options_;
    const dev_t device_;

    // A mounted folder holds another file system's files, which the walk's
    // findings may not offer.
    bool enters(int folder, const TreeWalk::Entry& entry) const {
        if (!S_ISDIR(entry.st.st_mode)) return false;
        if (!options_.enterPackages && Packages::isPackage(entry.path)) return false;
        if (MountPoints::isMountRoot(folder, std::string(entry.name).c_str(), entry.st, device_)) return false;
        return !options_.enter || options_.enter(entry);
    }
};

}  // namespace

namespace TreeWalk {

std::size_t walkInParts(const std::filesystem::path& root, const std::function<void(std::size_t)>& begin,
                        const std::function<bool(std::size_t, const Entry&)>& visit, const Options& options) {
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat top {};
    std::optional<std::vector<std::string>> names;
    if (fd.fd >= 0 && ::fstat(fd.fd, &top) == 0) names = visibleNames(fd.fd);
    if (!names) {
        // A root that is not there holds nothing; one that is, but cannot be
        // listed, holds what nobody saw.
        if (options.unreadable && errno != ENOENT) *options.unreadable = true;
        begin(0);
        return 0;
    }
    std::string base = root.string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    begin(names->size());

    Walker walker(options, top.st_dev);
    std::atomic<bool> ended{false};
    // Parts that stopped early or never ran; the walk's prefix ends at the first.
    std::vector<char> cut(names->size(), 0);
    ParallelFor::run(names->size(), [&](std::size_t part, std::size_t) {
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
        const std::string& name = (*names)[part];
        struct stat st {};
        if (::fstatat(fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        std::string path = base + '/' + name;
        if (!walker.visit(fd.fd, Entry{path, name, st, 0}, path, visitPart)) cut[part] = 1;
    }, options.most, options.least);
    if (options.unreadable && walker.unreadable) *options.unreadable = true;
    auto first = std::find(cut.begin(), cut.end(), 1);
    return first == cut.end() ? names->size() : static_cast<std::size_t>(first - cut.begin()) + 1;
}

}  // namespace TreeWalk
