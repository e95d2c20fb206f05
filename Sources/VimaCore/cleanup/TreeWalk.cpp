#include "cleanup/TreeWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "base/SafeTree.h"
#include "base/UniqueFd.h"
#include "platform/Packages.h"

namespace {

// Where an entry stands in the walk: the indices of its folders and of
// itself in their listings. Keys in text order are entries in walk order.
using Key = std::vector<std::uint32_t>;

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

// A listed folder, shared by the stretches of its entries that different
// threads walk.
struct Folder {
    UniqueFd fd;
    dev_t device = 0;
    std::string path;
    // The depth of its entries: 0 for a root's.
    int depth = 0;
    Key key;
    std::vector<SafeTree::Listed> entries;
};

// A stretch of one folder's entries, each with everything under it.
struct Stretch {
    std::shared_ptr<const Folder> folder;
    std::size_t from = 0;
    std::size_t to = 0;
};

struct Handed {
    Key key;
    std::unique_ptr<TreeWalk::Part> part;
    // Until it was walked to its end without the walk ending.
    bool cut = true;
};

class Walker {
public:
    Walker(const TreeWalk::Options& options, const std::function<std::unique_ptr<TreeWalk::Part>()>& make)
        : options_(options), make_(make) {}

    std::atomic<bool> unreadable{false};

    void handOut(Stretch stretch) {
        {
            std::lock_guard hold(lock_);
            queue_.push_back(record(std::move(stretch)));
            queued_ = queue_.size();
        }
        wake_.notify_one();
    }

    // One thread's share: stretches as they come, until none is left and
    // none is being walked (which could hand out more).
    void work() {
        std::unique_lock hold(lock_);
        for (;;) {
            if (!queue_.empty()) {
                auto [handed, stretch] = std::move(queue_.front());
                queue_.pop_front();
                queued_ = queue_.size();
                ++busy_;
                hold.unlock();
                if (!ended_) handed->cut = !walk(*handed->part, std::move(stretch));
                hold.lock();
                if (--busy_ == 0 && queue_.empty()) wake_.notify_all();
                continue;
            }
            if (busy_ == 0) return;
            ++idle_;
            wake_.wait(hold, [&] { return !queue_.empty() || busy_ == 0; });
            --idle_;
        }
    }

    // The parts in walk order, up to the first that was cut.
    std::vector<std::unique_ptr<TreeWalk::Part>> parts() {
        std::vector<Handed*> order;
        for (auto& handed : handed_) order.push_back(&handed);
        std::sort(order.begin(), order.end(), [](const Handed* a, const Handed* b) { return a->key < b->key; });
        std::vector<std::unique_ptr<TreeWalk::Part>> out;
        for (Handed* handed : order) {
            out.push_back(std::move(handed->part));
            if (handed->cut) break;
        }
        return out;
    }

private:
    struct Level {
        std::shared_ptr<const Folder> folder;
        std::size_t next = 0;
        std::size_t end = 0;
    };

    const TreeWalk::Options& options_;
    const std::function<std::unique_ptr<TreeWalk::Part>()>& make_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::pair<Handed*, Stretch>> queue_;
    // Every part made, in the order made; a deque keeps each in its place.
    std::deque<Handed> handed_;
    std::size_t busy_ = 0;
    // Read without the lock by the walking threads, to see whether another
    // thread waits for work.
    std::atomic<std::size_t> idle_{0};
    std::atomic<std::size_t> queued_{0};
    std::atomic<bool> ended_{false};

    // Called with the lock held.
    std::pair<Handed*, Stretch> record(Stretch stretch) {
        Key key = stretch.folder->key;
        key.push_back(static_cast<std::uint32_t>(stretch.from));
        handed_.push_back({std::move(key), make_(), true});
        return {&handed_.back(), std::move(stretch)};
    }

    // Hands another thread that waits the rest of the shallowest folder that
    // has entries left: what this thread still has to do beneath it comes
    // before that in walk order, so each part stays one stretch of the walk.
    void share(std::vector<Level>& levels) {
        for (std::size_t l = 0; l < levels.size(); ++l) {
            Level& level = levels[l];
            // The deepest level's next entry is this thread's own next step.
            const std::size_t from = l + 1 == levels.size() ? level.next + 1 : level.next;
            if (from >= level.end) continue;
            handOut({level.folder, from, level.end});
            level.end = from;
            return;
        }
    }

    // False when the walk ended in this stretch.
    bool walk(TreeWalk::Part& part, Stretch stretch) {
        std::vector<Level> levels;
        levels.push_back({std::move(stretch.folder), stretch.from, stretch.to});
        std::string path;
        while (!levels.empty()) {
            if (ended_) return false;
            if (levels.back().next >= levels.back().end) {
                levels.pop_back();
                continue;
            }
            if (idle_.load(std::memory_order_relaxed) > 0 && queued_.load(std::memory_order_relaxed) == 0)
                share(levels);
            // The level holds the folder for as long as this step needs it.
            const Folder* folder = levels.back().folder.get();
            const std::size_t index = levels.back().next++;
            const SafeTree::Listed& listed = folder->entries[index];
            // A file the visits cannot want costs no look at all: the
            // listing already tells its type.
            const bool folderLike = listed.type == 0 || listed.type == S_IFDIR;
            if (!folderLike && options_.wanted && !options_.wanted(listed.name, listed.type)) continue;
            struct stat st {};
            bool mountRoot = false;
            if (SafeTree::describe(folder->fd.fd, listed.name.c_str(), st, mountRoot, options_.brief) != 0) continue;
            if (listed.type == 0 && !S_ISDIR(st.st_mode) && options_.wanted &&
                !options_.wanted(listed.name, st.st_mode & S_IFMT))
                continue;
            path.assign(folder->path);
            path += '/';
            path += listed.name;
            const TreeWalk::Entry entry{path, listed.name, st, folder->depth};
            if (!part.visit(entry)) {
                ended_ = true;
                return false;
            }
            if (!enters(entry, folder->device, mountRoot)) continue;
            if (auto inside = open(*folder, index, entry)) {
                const std::size_t count = inside->entries.size();
                levels.push_back({std::move(inside), 0, count});
            }
        }
        return true;
    }

    std::shared_ptr<const Folder> open(const Folder& parent, std::size_t index, const TreeWalk::Entry& entry) {
        if (entry.depth + 1 >= FileIO::deepestLevel) {
            unreadable = true;
            return nullptr;
        }
        auto folder = std::make_shared<Folder>();
        // O_NOFOLLOW: the entry may have been swapped for a link since it
        // was looked at.
        folder->fd = UniqueFd(::openat(parent.fd.fd, std::string(entry.name).c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (folder->fd.fd < 0) {
            unreadable = true;
            return nullptr;
        }
        if (visibleEntries(folder->fd.fd, folder->entries) != 0) {
            unreadable = true;
            return nullptr;
        }
        folder->device = entry.st.st_dev;
        folder->path = entry.path;
        folder->depth = entry.depth + 1;
        folder->key = parent.key;
        folder->key.push_back(static_cast<std::uint32_t>(index));
        return folder;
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

}  // namespace

namespace TreeWalk {

std::vector<std::unique_ptr<Part>> walk(const std::vector<std::filesystem::path>& roots,
                                        const std::function<std::unique_ptr<Part>()>& make, const Options& options) {
    Walker walker(options, make);
    bool anyEntries = false;
    for (std::size_t r = 0; r < roots.size(); ++r) {
        auto root = std::make_shared<Folder>();
        root->fd = UniqueFd(::open(roots[r].c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        int error = root->fd.fd < 0 ? errno : 0;
        struct stat st {};
        if (error == 0 && ::fstat(root->fd.fd, &st) != 0) error = errno;
        if (error == 0) error = visibleEntries(root->fd.fd, root->entries);
        if (error != 0) {
            // A root that is not there holds nothing; one that is, but cannot
            // be listed, holds what nobody saw.
            if (options.unreadable && error != ENOENT) *options.unreadable = true;
            continue;
        }
        root->device = st.st_dev;
        root->path = roots[r].string();
        while (!root->path.empty() && root->path.back() == '/') root->path.pop_back();
        root->key = {static_cast<std::uint32_t>(r)};
        const std::size_t count = root->entries.size();
        if (count > 0) walker.handOut({std::move(root), 0, count});
        anyEntries = anyEntries || count > 0;
    }
    // Each thread takes stretches until all are walked; one that waits for
    // work is handed some by a thread that has more, so a thread wakes only
    // for a whole stretch, never for each folder.
    // Roots that are all missing or empty start no thread: in a short run
    // starting them costs more than the walk.
    const std::size_t threads =
        anyEntries ? ParallelFor::workers(std::size_t(-1), options.most, options.least) : std::size_t(0);
    if (threads > 0) ParallelFor::run(threads, [&](std::size_t, std::size_t) { walker.work(); }, threads, threads);
    if (options.unreadable && walker.unreadable) *options.unreadable = true;
    return walker.parts();
}

void walk(const std::filesystem::path& root, const std::function<bool(const Entry&)>& visit, const Options& options) {
    struct Visiting final : Part {
        const std::function<bool(const Entry&)>& see;
        explicit Visiting(const std::function<bool(const Entry&)>& see) : see(see) {}
        bool visit(const Entry& entry) override { return see(entry); }
    };
    walk(std::vector<std::filesystem::path>{root}, [&] { return std::make_unique<Visiting>(visit); }, options);
}

}  // namespace TreeWalk
