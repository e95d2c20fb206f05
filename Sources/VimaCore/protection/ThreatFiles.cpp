#include "protection/ThreatFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "base/SafeTree.h"
#include "base/StopFlag.h"
#include "base/UniqueFd.h"

namespace ThreatFiles {

namespace {

// The matcher cannot open a path this long, nor list one.
constexpr std::size_t kLongestPath = 4095;
// Most of a walk waits on the disk: more walkers than cores keep more
// listings in flight.
constexpr std::size_t kLeastWalkers = 4;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// A folder still to be listed: opened through the folder it was found in,
// which stays open until then.
struct Pending {
    std::shared_ptr<UniqueFd> parent;
    std::string name;
    std::string path;
    int depth = 0;
};

class Walk {
public:
    Walk(std::int64_t largest, const std::shared_ptr<StopFlag>& stop) : largest_(largest), stop_(stop) {}

    void add(Pending folder) { pending_.push_back(std::move(folder)); }

    // One walker's share: folders as they come, latest first, so that few
    // folders are held open at once, until none is left and none is being
    // listed (which could add more).
    void work(std::vector<File>& out) {
        std::unique_lock hold(lock_);
        for (;;) {
            if (!pending_.empty()) {
                Pending folder = std::move(pending_.back());
                pending_.pop_back();
                ++busy_;
                hold.unlock();
                std::vector<Pending> inside;
                list(folder, out, inside);
                hold.lock();
                for (auto& each : inside) pending_.push_back(std::move(each));
                if (--busy_ == 0 || !inside.empty()) wake_.notify_all();
                continue;
            }
            if (busy_ == 0) return;
            wake_.wait(hold, [&] { return !pending_.empty() || busy_ == 0; });
        }
    }

    std::atomic<std::int64_t> unreadable{0};

private:
    void list(const Pending& folder, std::vector<File>& out, std::vector<Pending>& inside) {
        if (stop_ && stop_->stopped()) return;
        auto fd = std::make_shared<UniqueFd>(folder.parent ? ::openat(folder.parent->fd, folder.name.c_str(), kOpenFolder)
                                                           : ::open(folder.path.c_str(), kOpenFolder));
        struct stat self {};
        std::vector<SafeTree::Listed> entries;
        if (fd->fd < 0 || ::fstat(fd->fd, &self) != 0 || SafeTree::list(fd->fd, entries) != 0) {
            ++unreadable;
            return;
        }
        const Id here{self.st_dev, self.st_ino};
        for (auto& entry : entries) {
            std::string path = folder.path;
            if (path.back() != '/') path += '/';
            path += entry.name;
            mode_t type = entry.type;
            struct stat st {};
            if (type == 0 || type == S_IFREG) {
                if (::fstatat(fd->fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = st.st_mode & S_IFMT;
            }
            if (type == S_IFDIR) {
                if (folder.depth + 1 >= FileIO::deepestLevel || path.size() > kLongestPath) {
                    ++unreadable;
                    continue;
                }
                inside.push_back({fd, std::move(entry.name), std::move(path), folder.depth + 1});
            } else if (type == S_IFREG && st.st_size <= largest_) {
                if (path.size() > kLongestPath) {
                    ++unreadable;
                    continue;
                }
                out.push_back({std::move(path), st.st_size, {st.st_dev, st.st_ino}, here});
            }
        }
    }

    const std::int64_t largest_;
    const std::shared_ptr<StopFlag>& stop_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Pending> pending_;
    std::size_t busy_ = 0;
};

}  // namespace

Found walk(const std::vector<std::string>& folders, std::int64_t largest, const std::shared_ptr<StopFlag>& stop) {
    Found found;
    if (folders.empty()) return found;
    Walk walk(largest, stop);
    for (const auto& folder : folders) walk.add({nullptr, {}, folder, 0});
    const std::size_t walkers = ParallelFor::workers(SIZE_MAX, 0, kLeastWalkers);
    std::vector<std::vector<File>> shares(walkers);
    ParallelFor::run(walkers, [&](std::size_t index, std::size_t) { walk.work(shares[index]); }, walkers, walkers);
    for (auto& share : shares) {
        if (found.files.empty()) {
            found.files = std::move(share);
            continue;
        }
        found.files.insert(found.files.end(), std::make_move_iterator(share.begin()), std::make_move_iterator(share.end()));
    }
    found.unreadable = walk.unreadable;
    return found;
}

}  // namespace ThreatFiles
