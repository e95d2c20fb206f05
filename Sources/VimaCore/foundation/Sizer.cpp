#include "foundation/Sizer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/FileIO.h"
#include "platform/FileSize.h"

namespace {

// A tree stays on the calling thread until this many entries have been
// measured: most items of a scan are small, and threads would only cost them.
constexpr std::int64_t entriesBeforeHelp = 4096;
// Helper threads of all walks together, so that parallel scans that each
// size a large tree do not pile threads on the cores.
std::atomic<int> helpersInUse{0};

int helperBudget() {
    static const int budget = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)) - 1;
    return budget;
}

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

class Walk {
public:
    explicit Walk(std::shared_ptr<Folder> top) : top_(std::move(top)) {}

    void run(SizeResult& result) {
        Tally tally;
        tally.onCaller = true;
        walk(std::move(top_), 0, tally);
        add(tally);
        if (!helpers_.empty()) {
            {
                std::lock_guard guard(lock_);
                callerDone_ = true;
            }
            wake_.notify_all();
            serve();
            for (std::thread& helper : helpers_) helper.join();
            helpersInUse -= static_cast<int>(helpers_.size());
        }
        result.bytes += bytes_.load();
        result.unreadable = result.unreadable || unreadable_.load();
    }

private:
    struct Tally {
        std::int64_t bytes = 0;
        std::int64_t entries = 0;
        bool unreadable = false;
        bool onCaller = false;
    };

    std::shared_ptr<Folder> top_;
    std::atomic<std::int64_t> bytes_{0};
    std::atomic<bool> unreadable_{false};
    std::vector<std::thread> helpers_;
    // Sub-folders are handed out while fewer than this wait; 0 until helpers run.
    std::atomic<std::size_t> queueLimit_{0};
    std::atomic<std::size_t> queued_{0};

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::size_t outstanding_ = 0;  // tasks queued or being walked
    bool callerDone_ = false;

    void add(const Tally& tally) {
        bytes_ += tally.bytes;
        if (tally.unreadable) unreadable_ = true;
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
            tally.bytes += FileSize::allocated(st);
            if (tally.onCaller && ++tally.entries == entriesBeforeHelp) startHelpers();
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

    void startHelpers() {
        int wanted = helperBudget();
        int granted = 0;
        for (int inUse = helpersInUse.load(); inUse < wanted;) {
            if (helpersInUse.compare_exchange_weak(inUse, wanted)) {
                granted = wanted - inUse;
                break;
            }
        }
        for (int i = 0; i < granted; ++i) {
            try {
                helpers_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                helpersInUse -= granted - i;
                break;
            }
        }
        queueLimit_ = 2 * helpers_.size();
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
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return result;
    if (!S_ISDIR(st.st_mode)) {
        result.bytes = FileSize::allocated(st);
        return result;
    }
    std::shared_ptr<Folder> top = openFolder(AT_FDCWD, path.c_str());
    if (!top) return {0, true};
    result.bytes = FileSize::allocated(st);
    Walk(std::move(top)).run(result);
    return result;
}

}  // namespace Sizer
