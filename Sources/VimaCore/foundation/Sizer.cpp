#include "foundation/Sizer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/ThreadPool.h"
#include "base/UniqueFd.h"
#include "platform/FileSize.h"
#include "platform/MountPoints.h"

namespace {

// A tree stays on the calling thread until this many entries have been
// measured: most items of a scan are small, and the pool would only cost them.
// After that, each walker asks again every so many entries while fewer
// helpers than wanted are at work: a pool that was busy at the first request
// (other items of the same scan) frees workers later, and a large tree would
// otherwise finish on one thread.
constexpr std::int64_t entriesBeforeHelp = 4096;
// ... or sooner when the entries come slowly: from the disk, after the cache
// was emptied, the first few thousand would take the time of the whole walk.
constexpr auto timeBeforeHelp = std::chrono::milliseconds(3);
constexpr std::int64_t entriesBetweenClocks = 64;

// An open folder. Each level of a walk holds one, so the walk never resolves
// a path again and cannot be led through a folder swapped for a link; the
// sub-folders handed to helpers keep their parent open until they are opened.
struct Folder {
    DIR* dir;
    explicit Folder(DIR* dir) : dir(dir) {}
    ~Folder() { ::closedir(dir); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return ::dirfd(dir); }
};

// A folder opened from `parent`, or nothing when it cannot be listed.
std::shared_ptr<Folder> openFolder(int parent, const char* name) {
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<Folder>(dir);
}

struct Task {
    std::shared_ptr<Folder> parent;
    std::string name;
    int depth = 0;  // of the folder named, below the measured one
};

// One folder's walk. Shared with the pool's helpers, which may start only
// after the walk has ended and then find nothing to do.
class Walk : public std::enable_shared_from_this<Walk> {
public:
    explicit Walk(dev_t device) : device_(device) {}

    void run(std::shared_ptr<Folder> top, SizeResult& result) {
        Tally tally;
        tally.onCaller = true;
        tally.start = std::chrono::steady_clock::now();
        walk(std::move(top), 0, tally);
        add(tally);
        if (helped_) {
            {
                std::lock_guard guard(lock_);
                callerDone_ = true;
            }
            wake_.notify_all();
            serve();
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return helping_ == 0; });
            ended_ = true;
        }
        result.bytes += bytes_.load();
        result.unreadable = result.unreadable || unreadable_.load();
        result.crossesMount = result.crossesMount || crossed_.load();
    }

private:
    struct Tally {
        std::int64_t bytes = 0;
        std::int64_t entries = 0;
        bool unreadable = false;
        bool crossed = false;
        bool onCaller = false;
        std::chrono::steady_clock::time_point start{};
    };

    const dev_t device_;
    std::atomic<std::int64_t> bytes_{0};
    std::atomic<bool> unreadable_{false};
    std::atomic<bool> crossed_{false};
    std::atomic<bool> helped_{false};
    // Sub-folders are handed out while fewer than this wait; 0 until helpers are asked for.
    std::atomic<std::size_t> queueLimit_{0};
    std::atomic<std::size_t> queued_{0};
    // Helpers offered to the pool and not yet started or dropped, and those at
    // work: together never more than the pool may run.
    std::atomic<std::size_t> coming_{0};
    std::atomic<std::size_t> working_{0};

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::size_t outstanding_ = 0;  // tasks queued or being walked
    std::size_t helping_ = 0;      // helpers at work
    bool callerDone_ = false;
    bool ended_ = false;

    void add(const Tally& tally) {
        bytes_ += tally.bytes;
        if (tally.unreadable) unreadable_ = true;
        if (tally.crossed) crossed_ = true;
    }

    void walk(std::shared_ptr<Folder> folder, int depth, Tally& tally) {
        const int fd = folder->fd();
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(folder->dir);
            if (!entry) {
                if (errno != 0) tally.unreadable = true;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

            struct stat st;
            // An entry that vanished or cannot be examined counts nothing.
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // What is mounted here belongs to another file system.
            if (MountPoints::isMountRoot(fd, name, st, device_)) {
                tally.crossed = true;
                continue;
            }
            tally.bytes += FileSize::allocated(st);
            if (++tally.entries % entriesBetweenClocks == 0) maybeAskForHelp(tally);
            if (!S_ISDIR(st.st_mode)) continue;
            // Deeper than a walk may go: that part counts as not listed.
            if (depth + 1 >= FileIO::deepestLevel) {
                tally.unreadable = true;
                continue;
            }

            if (queued_.load(std::memory_order_relaxed) < queueLimit_.load(std::memory_order_relaxed)) {
                share({folder, name, depth + 1});
                continue;
            }
            if (auto child = openFolder(fd, name))
                walk(std::move(child), depth + 1, tally);
            else
                tally.unreadable = true;
        }
    }

    // Counts an offered helper as coming until it starts or the pool drops
    // it, however often the pool copies the task holding it.
    struct Coming {
        std::shared_ptr<Walk> walk;
        explicit Coming(std::shared_ptr<Walk> walk) : walk(std::move(walk)) { ++this->walk->coming_; }
        ~Coming() { --walk->coming_; }
    };

    void maybeAskForHelp(const Tally& tally) {
        if (tally.entries % entriesBeforeHelp == 0) {
            if (tally.onCaller || helped_.load(std::memory_order_relaxed)) askForHelp();
        } else if (tally.onCaller && !helped_.load(std::memory_order_relaxed) &&
                   std::chrono::steady_clock::now() - tally.start >= timeBeforeHelp) {
            askForHelp();
        }
    }

    void askForHelp() {
        // Every worker the pool may run: more walkers than cores keep more
        // reads in flight while the folders come from the disk.
        const std::size_t wanted = ThreadPool::capacity();
        std::size_t have = coming_.load() + working_.load();
        for (; have < wanted; ++have) {
            auto coming = std::make_shared<Coming>(shared_from_this());
            if (!ThreadPool::offer([coming]() mutable {
                    std::shared_ptr<Walk> self = coming->walk;
                    self->working_.fetch_add(1);
                    coming.reset();
                    self->help();
                    self->working_.fetch_sub(1);
                }))
                break;
            helped_ = true;
        }
        if (helped_.load()) queueLimit_ = 2 * wanted;
    }

    void help() {
        {
            std::lock_guard guard(lock_);
            if (ended_) return;
            ++helping_;
        }
        serve();
        std::lock_guard guard(lock_);
        if (--helping_ == 0) wake_.notify_all();
    }

    void share(Task task) {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(task));
            ++outstanding_;
            ++queued_;
        }
        wake_.notify_one();
    }

    // Walks shared sub-folders until every one is done and the caller has
    // finished its own part.
    void serve() {
        while (true) {
            Task task;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [&] { return !queue_.empty() || (outstanding_ == 0 && callerDone_); });
                if (queue_.empty()) return;
                task = std::move(queue_.front());
                queue_.pop_front();
                --queued_;
            }
            Tally tally;
            if (auto child = openFolder(task.parent->fd(), task.name.c_str()))
                walk(std::move(child), task.depth, tally);
            else
                tally.unreadable = true;
            task.parent.reset();
            add(tally);
            bool finished = false;
            {
                std::lock_guard guard(lock_);
                finished = --outstanding_ == 0 && callerDone_;
            }
            if (finished) wake_.notify_all();
        }
    }
};

}  // namespace

namespace Sizer {

SizeResult size(const std::filesystem::path& path) {
    SizeResult result;
    // The last component is examined from its folder, so that "x/" for a
    // link x measures the link: a path ending in a slash makes the system
    // follow it.
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty()) return result;
    const std::filesystem::path item(text);
    std::string name = item.filename().string();
    std::filesystem::path parentPath = item.parent_path();
    if (name.empty() || name == "." || name == "..") {
        // The root, or a name that only a resolved path can place.
        parentPath = item;
        name = ".";
    } else if (parentPath.empty()) {
        parentPath = ".";
    }
    UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folder;
    struct stat st;
    if (parent.fd < 0 || ::fstat(parent.fd, &folder) != 0 ||
        ::fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return result;
    result.crossesMount = name != "." && MountPoints::isMountRoot(parent.fd, name.c_str(), st, folder.st_dev);
    // A mounted folder is not entered: its content is another file system's.
    if (!S_ISDIR(st.st_mode) || result.crossesMount) {
        result.bytes = FileSize::allocated(st);
        return result;
    }
    std::shared_ptr<Folder> top = openFolder(parent.fd, name.c_str());
    if (!top) return {0, true, false};
    result.bytes = FileSize::allocated(st);
    std::make_shared<Walk>(st.st_dev)->run(std::move(top), result);
    return result;
}

}  // namespace Sizer
