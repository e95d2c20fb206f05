#include "cleanup/TreeWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "base/SafeTree.h"
#include "base/UniqueFd.h"
#include "platform/Packages.h"

namespace {

using Visit = std::function<bool(const TreeWalk::Entry&)>;

// The visible entries of the open folder `fd`, in name order; 0 or the
// errno value when it cannot be listed whole. `fd` is used up for listing
// but stays open.
int visibleEntries(int fd, std::vector<SafeTree::Listed>& out) {
    const int error = SafeTree::list(fd, out);
    std::erase_if(out, [](const SafeTree::Listed& entry) { return entry.name.starts_with('.'); });
    std::sort(out.begin(), out.end(),
              [](const SafeTree::Listed& a, const SafeTree::Listed& b) { return a.name < b.name; });
    return error;
}

class Walker {
public:
    explicit Walker(const TreeWalk::Options& options) : options_(options) {}

    std::atomic<bool> unreadable{false};

    // Looks at entry `listed` of the open folder `folder` (on device
    // `device`), visits it and, when it is a folder to enter, everything in
    // it. False once a visit ended the walk.
    bool visit(int folder, dev_t device, const SafeTree::Listed& listed, std::string& path, const Visit& see,
               int depth) {
        // A file the visits cannot want costs no look at all: the listing
        // already tells its type.
        const bool folderLike = listed.type == 0 || listed.type == S_IFDIR;
        if (!folderLike && options_.wanted && !options_.wanted(listed.name, listed.type)) return true;
        struct stat st {};
        bool mountRoot = false;
        if (SafeTree::describe(folder, listed.name.c_str(), st, mountRoot) != 0) return true;
        if (listed.type == 0 && !S_ISDIR(st.st_mode) && options_.wanted &&
            !options_.wanted(listed.name, st.st_mode & S_IFMT))
            return true;
        const std::size_t base = path.size();
        path += '/';
        path += listed.name;
        const TreeWalk::Entry entry{path, listed.name, st, depth};
        bool going = see(entry);
        if (going && enters(entry, device, mountRoot)) going = walkInto(folder, entry, path, see);
        path.resize(base);
        return going;
    }

    // `depth`: how many folders below the walk's root `fd` lies.
    bool walkFolder(int fd, dev_t device, std::string& path, const Visit& see, int depth) {
        std::vector<SafeTree::Listed> entries;
        if (visibleEntries(fd, entries) != 0) {
            unreadable = true;
            entries.clear();
        }
        for (const SafeTree::Listed& listed : entries)
            if (!visit(fd, device, listed, path, see, depth)) return false;
        return true;
    }

private:
    const TreeWalk::Options& options_;

    bool walkInto(int folder, const TreeWalk::Entry& entry, std::string& path, const Visit& see) {
        if (entry.depth + 1 >= FileIO::deepestLevel) {
            unreadable = true;
            return true;
        }
        // O_NOFOLLOW: the entry may have been swapped for a link since it
        // was looked at.
        UniqueFd child(::openat(folder, std::string(entry.name).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (child.fd < 0) {
            unreadable = true;
            return true;
        }
        return walkFolder(child.fd, entry.st.st_dev, path, see, entry.depth + 1);
    }

    // A mounted folder holds another file system's files, which the walk's
    // findings may not offer.
    bool enters(const TreeWalk::Entry& entry, dev_t device, bool mountRoot) const {
        if (!S_ISDIR(entry.st.st_mode)) return false;
        if (entry.st.st_dev != device || mountRoot) return false;
        if (!options_.enterPackages && Packages::isPackage(entry.path)) return false;
        return !options_.enter || options_.enter(entry);
    }
};

// One root of a walk: its folder open, what it is, its visible entries.
struct Root {
    UniqueFd fd;
    struct stat st {};
    std::string path;
    std::vector<SafeTree::Listed> entries;
};

}  // namespace

namespace TreeWalk {

std::size_t walkInParts(const std::filesystem::path& root, const std::function<void(std::size_t)>& begin,
                        const std::function<bool(std::size_t, const Entry&)>& visit, const Options& options) {
    return walkInParts(std::vector<std::filesystem::path>{root}, begin, visit, options);
}

std::size_t walkInParts(const std::vector<std::filesystem::path>& roots, const std::function<void(std::size_t)>& begin,
                        const std::function<bool(std::size_t, const Entry&)>& visit, const Options& options) {
    std::vector<Root> opened(roots.size());
    // Each part: which root, which of its entries.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (std::size_t r = 0; r < roots.size(); ++r) {
        Root& root = opened[r];
        root.fd = UniqueFd(::open(roots[r].c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        int error = root.fd.fd < 0 ? errno : 0;
        if (error == 0 && ::fstat(root.fd.fd, &root.st) != 0) error = errno;
        if (error == 0) error = visibleEntries(root.fd.fd, root.entries);
        if (error != 0) {
            // A root that is not there holds nothing; one that is, but cannot
            // be listed, holds what nobody saw.
            if (options.unreadable && error != ENOENT) *options.unreadable = true;
            root.entries.clear();
            continue;
        }
        root.path = roots[r].string();
        while (!root.path.empty() && root.path.back() == '/') root.path.pop_back();
        for (std::size_t e = 0; e < root.entries.size(); ++e) parts.emplace_back(r, e);
    }
    begin(parts.size());

    Walker walker(options);
    std::atomic<bool> ended{false};
    // Parts that stopped early or never ran; the walk's prefix ends at the first.
    std::vector<char> cut(parts.size(), 0);
    ParallelFor::run(parts.size(), [&](std::size_t part, std::size_t) {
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
        const Root& root = opened[parts[part].first];
        std::string path = root.path;
        if (!walker.visit(root.fd.fd, root.st.st_dev, root.entries[parts[part].second], path, visitPart, 0))
            cut[part] = 1;
    }, options.most, options.least);
    if (options.unreadable && walker.unreadable) *options.unreadable = true;
    auto first = std::find(cut.begin(), cut.end(), 1);
    return first == cut.end() ? parts.size() : static_cast<std::size_t>(first - cut.begin()) + 1;
}

}  // namespace TreeWalk
