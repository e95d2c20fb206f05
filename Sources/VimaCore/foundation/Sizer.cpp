#include "foundation/Sizer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/SafeTree.h"
#include "base/ThreadPool.h"
#include "base/UniqueFd.h"
#include "platform/FileSize.h"

namespace {

using Clock = std::chrono::steady_clock;

// A single tree stays on the calling thread until this many entries have
// been measured: most items of a scan are small, and the pool would only cost
// them. After that, the walk asks again every so many entries while fewer
// helpers than wanted are at work: a pool that was busy at the first request
// (other work of the same scan) frees workers later, and a large tree would
// otherwise finish on one thread.
constexpr std::int64_t entriesBeforeHelp = 4096;
// ... or sooner when the entries come slowly: from the disk, after the cache
// was emptied, the first few thousand would take the time of the whole walk.
constexpr auto timeBeforeHelp = std::chrono::milliseconds(3);
constexpr std::int64_t entriesBetweenClocks = 64;

// An open folder with its entries, listed whole before any is measured. The
// walk looks at each entry through the folder's descriptor, so it never
// resolves a path again and cannot be led through a folder swapped for a
// link; threads that walk parts of one folder share it.
struct Listing {
    UniqueFd fd;
    dev_t device = 0;
    // Of the folder, below the measured one.
    int depth = 0;
    // The measured path it lies under.
    std::size_t item = 0;
    std::vector<SafeTree::Listed> entries;
};

// Entries [from, to) of a folder, each with everything under it.
struct Stretch {
    std::shared_ptr<const Listing> folder;
    std::size_t from = 0;
    std::size_t to = 0;
};

struct Totals {
    std::atomic<std::int64_t> bytes{0};
    std::atomic<bool> unreadable{false};
    std::atomic<bool> crossed{false};
    // Written by the thread that measured the path, read once all are done.
    bool measured = false;
};

// What one thread finds in one stretch, added to its path's totals at once.
struct Tally {
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
    bool unreadable = false;
    bool crossed = false;
};

// One call's walk over all its paths. Every thread at work takes the next
// path not yet begun; a thread that finds none left waits to be handed the
// rest of a folder that another thread has not reached yet, so that the
// threads meet only when one of them has nothing to do. Shared with the
// pool's helpers, which may start only after the walk has ended and then
// find nothing to do.
class Sizing : public std::enable_shared_from_this<Sizing> {
public:
    Sizing(const std::vector<std::filesystem::path>& paths, const std::function<bool(std::size_t)>& begin,
           std::size_t helpers)
        : paths_(paths), begin_(begin), totals_(paths.size()), helpers_(helpers) {}

    std::vector<std::optional<SizeResult>> run() {
        began_ = Clock::now();
        // Many paths keep many threads busy from the start.
        if (paths_.size() > 1) askForHelp(std::min(paths_.size() - 1, helpers_));
        work();
        std::unique_lock hold(lock_);
        ended_ = true;
        wake_.wait(hold, [&] { return helping_ == 0; });
        std::vector<std::optional<SizeResult>> results(paths_.size());
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            const Totals& totals = totals_[i];
            if (totals.measured)
                results[i] = SizeResult{totals.bytes.load(), totals.unreadable.load(), totals.crossed.load()};
        }
        return results;
    }

private:
    struct Level {
        std::shared_ptr<const Listing> folder;
        std::size_t next = 0;
        std::size_t end = 0;
    };

    // Usable until the walk has ended, and only by threads counted in
    // helping_ or the caller.
    const std::vector<std::filesystem::path>& paths_;
    const std::function<bool(std::size_t)>& begin_;
    std::vector<Totals> totals_;
    const std::size_t helpers_;
    Clock::time_point began_;

    std::atomic<std::size_t> next_{0};
    // Threads measuring a path or walking a stretch: only they can hand out more.
    std::atomic<std::size_t> busy_{0};
    std::atomic<std::int64_t> entries_{0};

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Stretch> queue_;
    // Read without the lock by the walking threads, to see whether another
    // thread waits for work.
    std::atomic<std::size_t> idle_{0};
    std::atomic<std::size_t> queued_{0};
    std::size_t helping_ = 0;
    bool ended_ = false;

    // Helpers offered to the pool and not yet started or dropped, and those at
    // work: together never more than wanted.
    std::atomic<std::size_t> coming_{0};
    std::atomic<std::size_t> working_{0};
    std::atomic<bool> asked_{false};
    std::atomic<bool> asking_{false};

    void work() {
        for (;;) {
            busy_.fetch_add(1);
            const std::size_t i = next_.fetch_add(1);
            const bool more = i < paths_.size();
            if (more && (!begin_ || begin_(i))) measure(i);
            release();
            if (!more) break;
        }
        std::unique_lock hold(lock_);
        for (;;) {
            if (!queue_.empty()) {
                Stretch stretch = std::move(queue_.front());
                queue_.pop_front();
                queued_ = queue_.size();
                busy_.fetch_add(1);
                hold.unlock();
                walk(std::move(stretch));
                hold.lock();
                if (busy_.fetch_sub(1) == 1) wake_.notify_all();
                continue;
            }
            // Every path is begun and nobody walks: nothing more can come.
            if (busy_.load() == 0) return;
            ++idle_;
            wake_.wait(hold, [&] { return !queue_.empty() || busy_.load() == 0; });
            --idle_;
        }
    }

    void release() {
        if (busy_.fetch_sub(1) == 1) {
            std::lock_guard hold(lock_);
            wake_.notify_all();
        }
    }

    void measure(std::size_t i) {
        Totals& totals = totals_[i];
        totals.measured = true;
        // The last component is examined from its folder, so that "x/" for a
        // link x measures the link: a path ending in a slash makes the system
        // follow it.
        std::string text = paths_[i].string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        if (text.empty()) return;
        const std::filesystem::path path(text);
        std::string name = path.filename().string();
        std::filesystem::path parentPath = path.parent_path();
        if (name.empty() || name == "." || name == "..") {
            // The root, or a name that only a resolved path can place.
            parentPath = path;
            name = ".";
        } else if (parentPath.empty()) {
            parentPath = ".";
        }
        UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat folder;
        struct stat st;
        bool mountRoot = false;
        if (parent.fd < 0 || ::fstat(parent.fd, &folder) != 0 ||
            SafeTree::describe(parent.fd, name.c_str(), st, mountRoot) != 0)
            return;
        // A mounted folder is not entered: its content is another file system's.
        const bool crosses = name != "." && (st.st_dev != folder.st_dev || (S_ISDIR(st.st_mode) && mountRoot));
        totals.crossed = crosses;
        if (!S_ISDIR(st.st_mode) || crosses) {
            totals.bytes = FileSize::allocated(st);
            return;
        }
        Tally tally;
        auto top = open(parent.fd, name.c_str(), st.st_dev, 0, i, tally);
        if (!top) {
            totals.unreadable = true;
            return;
        }
        tally.bytes += FileSize::allocated(st);
        add(totals, tally);
        const std::size_t count = top->entries.size();
        if (count > 0) walk({std::move(top), 0, count});
    }

    // A folder opened from `parent` and listed, or nothing when it cannot be
    // opened; one that fails part way keeps what was listed and marks the tally.
    static std::shared_ptr<Listing> open(int parent, const char* name, dev_t device, int depth, std::size_t item,
                                         Tally& tally) {
        UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.fd < 0) return nullptr;
        auto listing = std::make_shared<Listing>();
        if (SafeTree::list(fd.fd, listing->entries) != 0) tally.unreadable = true;
        listing->fd = std::move(fd);
        listing->device = device;
        listing->depth = depth;
        listing->item = item;
        return listing;
    }

    static void add(Totals& totals, const Tally& tally) {
        totals.bytes += tally.bytes;
        if (tally.unreadable) totals.unreadable = true;
        if (tally.crossed) totals.crossed = true;
    }

    void walk(Stretch stretch) {
        Totals& totals = totals_[stretch.folder->item];
        Tally tally;
        std::vector<Level> levels;
        levels.push_back({std::move(stretch.folder), stretch.from, stretch.to});
        while (!levels.empty()) {
            if (levels.back().next >= levels.back().end) {
                levels.pop_back();
                continue;
            }
            // One piece for each thread that waits, without waiting for the
            // one handed the last piece to wake: on a busy machine that can
            // take a while.
            if (queued_.load(std::memory_order_relaxed) < idle_.load(std::memory_order_relaxed)) share(levels);
            // The level holds the folder for as long as this step needs it.
            const Listing& folder = *levels.back().folder;
            const SafeTree::Listed& listed = folder.entries[levels.back().next++];
            struct stat st;
            bool mountRoot = false;
            // An entry that vanished or cannot be examined counts nothing.
            if (SafeTree::describe(folder.fd.fd, listed.name.c_str(), st, mountRoot) != 0) continue;
            // What is mounted here belongs to another file system; a folder
            // mounted a second time keeps its device, and only folders are
            // where mounts are met.
            if (st.st_dev != folder.device || (S_ISDIR(st.st_mode) && mountRoot)) {
                tally.crossed = true;
                continue;
            }
            tally.bytes += FileSize::allocated(st);
            if (++tally.entries % entriesBetweenClocks == 0) maybeAskForHelp();
            if (!S_ISDIR(st.st_mode)) continue;
            // Deeper than a walk may go: that part counts as not listed.
            if (folder.depth + 1 >= FileIO::deepestLevel) {
                tally.unreadable = true;
                continue;
            }
            auto inside = open(folder.fd.fd, listed.name.c_str(), st.st_dev, folder.depth + 1, folder.item, tally);
            if (!inside) {
                tally.unreadable = true;
                continue;
            }
            const std::size_t count = inside->entries.size();
            if (count > 0) levels.push_back({std::move(inside), 0, count});
        }
        add(totals, tally);
    }

    // Hands a thread that waits the rest of the shallowest folder that has
    // entries left: the largest piece of work at hand, so that threads seldom
    // need to meet again.
    void share(std::vector<Level>& levels) {
        for (std::size_t l = 0; l < levels.size(); ++l) {
            Level& level = levels[l];
            // The deepest level's next entry is this thread's own next step.
            const std::size_t from = l + 1 == levels.size() ? level.next + 1 : level.next;
            if (from >= level.end) continue;
            {
                std::lock_guard hold(lock_);
                queue_.push_back({level.folder, from, level.end});
                queued_ = queue_.size();
            }
            wake_.notify_one();
            level.end = from;
            return;
        }
    }

    void maybeAskForHelp() {
        const std::int64_t seen = entries_.fetch_add(entriesBetweenClocks, std::memory_order_relaxed) +
                                  entriesBetweenClocks;
        if (coming_.load(std::memory_order_relaxed) + working_.load(std::memory_order_relaxed) >= helpers_) return;
        const bool due = asked_.load(std::memory_order_relaxed)
                             ? seen % entriesBeforeHelp == 0
                             : seen >= entriesBeforeHelp || Clock::now() - began_ >= timeBeforeHelp;
        if (due) askForHelp(helpers_);
    }

    // Counts an offered helper as coming until it starts or the pool drops
    // it, however often the pool copies the task holding it.
    struct Coming {
        std::shared_ptr<Sizing> sizing;
        explicit Coming(std::shared_ptr<Sizing> sizing) : sizing(std::move(sizing)) { ++this->sizing->coming_; }
        ~Coming() { --sizing->coming_; }
    };

    void askForHelp(std::size_t wanted) {
        if (asking_.exchange(true)) return;
        asked_ = true;
        for (std::size_t have = coming_.load() + working_.load(); have < wanted; ++have) {
            auto coming = std::make_shared<Coming>(shared_from_this());
            if (!ThreadPool::offer([coming]() mutable {
                    std::shared_ptr<Sizing> self = coming->sizing;
                    self->working_.fetch_add(1);
                    coming.reset();
                    self->help();
                    self->working_.fetch_sub(1);
                }))
                break;
        }
        asking_ = false;
    }

    void help() {
        {
            std::lock_guard hold(lock_);
            if (ended_) return;
            ++helping_;
        }
        work();
        std::lock_guard hold(lock_);
        if (--helping_ == 0) wake_.notify_all();
    }
};

}  // namespace

namespace Sizer {

SizeResult size(const std::filesystem::path& path) {
    return sizes({path}).front().value_or(SizeResult{});
}

std::vector<std::optional<SizeResult>> sizes(const std::vector<std::filesystem::path>& paths,
                                             const std::function<bool(std::size_t)>& begin) {
    if (paths.empty()) return {};
    // Every worker the pool may run: more walkers than cores keep more reads
    // in flight while the folders come from the disk.
    return std::make_shared<Sizing>(paths, begin, ThreadPool::capacity() - 1)->run();
}

}  // namespace Sizer
