#include "protection/ThreatFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "base/StopFlag.h"
#include "base/UniqueFd.h"

namespace fs = std::filesystem;

namespace ThreatFiles {

namespace {

using Clock = std::chrono::steady_clock;

// The matcher cannot open a path this long, nor list one.
constexpr std::size_t kLongestPath = 4095;
// Most of a walk waits on the disk: more walkers than cores keep more
// listings in flight.
constexpr std::size_t kLeastWalkers = 4;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// Files handed over at once from one listing: the records of a folder of
// millions of files are not held whole (its listing still holds every name).
constexpr std::size_t kHandOver = 4096;
// A matcher loads the rules at each run: a batch is not cut before it holds
// this much work, nor grows past the other bound.
constexpr std::int64_t kLeastWeight = 256 * fileWeight;
constexpr std::int64_t kMostWeight = 256LL << 20;

// A folder still to be listed: opened through the folder it was found in,
// which stays open until then.
struct Pending {
    std::shared_ptr<UniqueFd> parent;
    std::string name;
    std::string path;
    int depth = 0;
};

bool within(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::optional<Id> idOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Id{st.st_dev, st.st_ino};
}

std::string absolute(const std::string& target) {
    std::error_code error;
    std::string path = fs::absolute(target, error).string();
    if (error) path = target;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void Named::add(const std::string& path) {
    ++count_;
    if (first_.size() == most_ && (most_ == 0 || path >= *first_.rbegin())) return;
    first_.insert(path);
    if (first_.size() > most_) first_.erase(std::prev(first_.end()));
}

void Named::add(const Named& other) {
    const std::int64_t before = count_;
    for (const auto& path : other.first_) add(path);
    count_ = before + other.count_;
}

int listFolder(int folder, const std::string&, std::vector<SafeTree::Listed>& entries) {
    return SafeTree::list(folder, entries);
}

struct Feed::State {
    explicit State(Options given)
        : options(std::move(given)),
          mostQueuedBytes(std::max<std::size_t>(2, options.takers) * options.mostListBytes),
          mostQueuedFiles(std::max<std::size_t>(2, options.takers) * options.mostFiles),
          unstarted(options.takers),
          unreadable(options.mostNamed) {}

    const Options options;
    // The queue holds at most a batch of the most paths, or of the most
    // files, for every matcher (two for one).
    const std::size_t mostQueuedBytes;
    const std::size_t mostQueuedFiles;
    std::mutex lock;
    // Walkers wait for folders to list and for room among the batches;
    // takers for batches.
    std::condition_variable walkers;
    std::condition_variable takers;
    std::vector<Pending> pending;
    // Folders being listed, and the targets while they are sorted out.
    std::size_t listing = 1;
    // The paths of the folders being listed.
    std::multiset<std::string> inListing;
    std::size_t waitingTakers = 0;
    // Takers that have not taken a batch yet.
    std::size_t unstarted = 0;
    // Every folder was listed.
    bool walked = false;
    // The walk was finished: the walkers leave. Read by a walker at each
    // entry of a listing, without the lock.
    std::atomic<bool> over{false};
    // Files found and not yet taken, oldest first, with their sums.
    std::deque<File> queued;
    std::size_t queuedBytes = 0;
    std::int64_t queuedWeight = 0;
    Named unreadable;
    // The files given as targets, which no folder hands over again; set
    // before any other walker starts, and read only by walkers.
    std::set<Id> given;
    std::map<std::string, std::string> linked;
    std::optional<std::string> failure;
    std::optional<std::uint64_t> stopKey;

    bool stopped() const { return options.stop && options.stop->stopped(); }
    bool leaving() const { return over || stopped(); }

    bool full() const { return queuedBytes >= mostQueuedBytes || queued.size() >= mostQueuedFiles; }

    // Queues the files, waiting while the queue is full.
    void add(std::unique_lock<std::mutex>& hold, std::vector<File>& files) {
        for (auto& file : files) {
            if (full()) {
                takers.notify_all();
                walkers.wait(hold, [&] { return !full() || leaving(); });
            }
            if (leaving()) return;
            queuedWeight += file.bytes + fileWeight;
            queuedBytes += file.path.size() + 1;
            queued.push_back(std::move(file));
        }
        files.clear();
        wakeTakers();
    }

    // Whether a free matcher takes what is queued now rather than wait for
    // more: enough for a run, a full queue the walk waits on, or no folder
    // waits to be listed (the walk is ending, or a slow listing holds it up).
    bool worthTaking() const {
        return !queued.empty() && (queuedWeight >= kLeastWeight || full() || pending.empty());
    }
    void wakeTakers() {
        if (waitingTakers > 0 && worthTaking()) takers.notify_all();
    }

    // The next batch, from the front of the queue: one share among `takers`
    // of what is queued, so that few runs (each loads the rules anew) share
    // a scan out, and the last ones, taken when little is left, end about
    // together.
    Batch cut(std::size_t takers) {
        const std::int64_t share = std::clamp<std::int64_t>(
            queuedWeight / static_cast<std::int64_t>(std::max<std::size_t>(takers, 1)), kLeastWeight, kMostWeight);
        Batch batch;
        while (!queued.empty() && batch.weight < share && batch.files.size() < options.mostFiles &&
               batch.listBytes < options.mostListBytes) {
            File& file = queued.front();
            const std::int64_t weight = file.bytes + fileWeight;
            batch.weight += weight;
            batch.listBytes += file.path.size() + 1;
            queuedWeight -= weight;
            queuedBytes -= file.path.size() + 1;
            batch.files.push_back(std::move(file));
            queued.pop_front();
        }
        walkers.notify_all();
        return batch;
    }
};

namespace {

using State = Feed::State;

// The entries of one folder: files handed over as they are found, folders
// kept to be listed.
void listOne(State& s, const Pending& folder, std::vector<Pending>& inside) {
    auto fd = std::make_shared<UniqueFd>(folder.parent ? ::openat(folder.parent->fd, folder.name.c_str(), kOpenFolder)
                                                       : ::open(folder.path.c_str(), kOpenFolder));
    struct stat self {};
    std::vector<SafeTree::Listed> entries;
    if (fd->fd < 0 || ::fstat(fd->fd, &self) != 0 || s.options.list(fd->fd, folder.path, entries) != 0) {
        std::lock_guard hold(s.lock);
        s.unreadable.add(folder.path);
        return;
    }
    const Id here{self.st_dev, self.st_ino};
    std::vector<File> files;
    std::vector<std::string> unreadable;
    const auto handOver = [&] {
        std::unique_lock hold(s.lock);
        for (const auto& path : unreadable) s.unreadable.add(path);
        unreadable.clear();
        s.add(hold, files);
    };
    for (auto& entry : entries) {
        if (s.over) return;
        if (files.size() >= kHandOver) {
            handOver();
            if (s.leaving()) return;
        }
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
                unreadable.push_back(std::move(path));
                continue;
            }
            inside.push_back({fd, std::move(entry.name), std::move(path), folder.depth + 1});
        } else if (type == S_IFREG && st.st_size <= s.options.largest) {
            if (path.size() > kLongestPath) {
                unreadable.push_back(std::move(path));
                continue;
            }
            File file{std::move(path), st.st_size, {st.st_dev, st.st_ino}, here};
            if (s.given.count(file.id) || (s.options.own && s.options.own(file))) continue;
            files.push_back(std::move(file));
        }
    }
    handOver();
}

// One walker: folders as they come, latest first, so that few folders are
// held open at once, until none is left and none is being listed (which
// could add more), or the walk is finished.
void walkOn(const std::shared_ptr<State>& s) {
    std::unique_lock hold(s->lock);
    for (;;) {
        if (s->leaving()) return;
        if (!s->pending.empty()) {
            Pending folder = std::move(s->pending.back());
            s->pending.pop_back();
            ++s->listing;
            const auto listed = s->inListing.insert(folder.path);
            s->wakeTakers();
            hold.unlock();
            std::vector<Pending> inside;
            listOne(*s, folder, inside);
            hold.lock();
            --s->listing;
            s->inListing.erase(listed);
            if (s->leaving()) {
                // The folders it found are not walked: they close as it
                // leaves, without the lock.
                hold.unlock();
                return;
            }
            for (auto& each : inside) s->pending.push_back(std::move(each));
            s->walkers.notify_all();
            s->wakeTakers();
            continue;
        }
        if (s->listing == 0) {
            s->walked = true;
            s->takers.notify_all();
            s->walkers.notify_all();
            return;
        }
        s->walkers.wait(hold);
    }
}

// The targets as files to hand over and folders to walk.
void sortOut(State& s, const std::vector<std::string>& targets, std::vector<Pending>& roots) {
    struct Folder {
        std::string path;
        Id id;
    };
    std::vector<Folder> folders;
    std::vector<File> files;
    std::vector<std::string> unreadable;
    std::map<std::string, std::string> linked;
    for (const auto& raw : targets) {
        std::string target = absolute(raw);
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) unreadable.push_back(std::move(target));
            continue;
        }
        // A link leads to the file it names; a folder it leads to is not
        // followed, as no link in a folder is.
        if (S_ISLNK(st.st_mode)) {
            std::error_code error;
            std::string resolved = fs::canonical(target, error).string();
            if (error || ::lstat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                unreadable.push_back(std::move(target));
                continue;
            }
            linked.emplace(resolved, target);
            target = std::move(resolved);
        }
        if (S_ISDIR(st.st_mode)) {
            folders.push_back({target, {st.st_dev, st.st_ino}});
        } else if (S_ISREG(st.st_mode)) {
            File file{target, st.st_size, {st.st_dev, st.st_ino}, {}};
            if (auto folder = idOf(fs::path(target).parent_path().string())) file.folder = *folder;
            if ((s.options.own && s.options.own(file)) || !s.given.insert(file.id).second) continue;
            files.push_back(std::move(file));
        } else {
            // A pipe would block the matcher.
            unreadable.push_back(std::move(target));
        }
    }

    // A folder reached twice, or inside another folder target with no link
    // on the way down to it, is walked once.
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) { return a.path < b.path; });
    std::set<Id> walked;
    std::vector<std::string> kept;
    for (auto& folder : folders) {
        if (!walked.insert(folder.id).second) continue;
        const auto outer = std::find_if(kept.begin(), kept.end(), [&](const std::string& k) { return within(folder.path, k); });
        if (outer != kept.end()) {
            bool reached = true;
            for (auto step = folder.path.find('/', outer->size() + 1); reached && step != std::string::npos;
                 step = folder.path.find('/', step + 1)) {
                struct stat st;
                reached = ::lstat(folder.path.substr(0, step).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (reached) continue;
        }
        kept.push_back(folder.path);
        roots.push_back({nullptr, {}, std::move(folder.path), 0});
    }

    std::unique_lock hold(s.lock);
    for (const auto& path : unreadable) s.unreadable.add(path);
    s.linked = std::move(linked);
    s.add(hold, files);
}

// The first walker: sorts the targets out, then starts the others and walks
// with them.
void begin(const std::shared_ptr<State>& s, const std::vector<std::string>& targets, std::size_t walkers) {
    std::vector<Pending> roots;
    sortOut(*s, targets, roots);
    if (s->leaving()) return;
    {
        std::lock_guard hold(s->lock);
        for (auto& root : roots) s->pending.push_back(std::move(root));
        --s->listing;
    }
    for (std::size_t i = 1; i < walkers; ++i) {
        try {
            std::thread(walkOn, s).detach();
        } catch (const std::system_error&) {
            // Fewer walkers only walk slower.
            break;
        }
    }
    walkOn(s);
}

}  // namespace

Feed walk(std::vector<std::string> targets, Options options) {
    auto state = std::make_shared<State>(std::move(options));
    if (const auto& stop = state->options.stop) {
        // A stop wakes whoever waits, walker or taker.
        const auto registered = stop->add([weak = std::weak_ptr<State>(state)] {
            if (auto s = weak.lock()) {
                std::lock_guard hold(s->lock);
                s->walkers.notify_all();
                s->takers.notify_all();
            }
        });
        state->stopKey = registered.key;
    }
    const std::size_t walkers = ParallelFor::workers(SIZE_MAX, 0, kLeastWalkers);
    try {
        std::thread(begin, state, std::move(targets), walkers).detach();
    } catch (const std::system_error& error) {
        std::lock_guard hold(state->lock);
        state->failure = std::string("the folders could not be walked: ") + error.what();
        state->over = true;
    }
    return Feed(std::move(state));
}

Feed::~Feed() {
    if (state_) finish();
}

std::optional<Batch> Feed::take(bool first) {
    State& s = *state_;
    std::unique_lock hold(s.lock);
    for (;;) {
        if (s.leaving() || Clock::now() >= s.options.deadline) return std::nullopt;
        if (s.worthTaking()) {
            const bool even = first && s.walked && s.unstarted > 0;
            if (first && s.unstarted > 0) --s.unstarted;
            return s.cut(even ? s.unstarted + 1 : s.options.takers);
        }
        if (s.walked && s.queued.empty()) return std::nullopt;
        ++s.waitingTakers;
        s.takers.wait_until(hold, s.options.deadline);
        --s.waitingTakers;
    }
}

Summary Feed::finish() {
    Summary out;
    if (!state_) return out;
    const std::shared_ptr<State> s = std::move(state_);
    if (s->stopKey && s->options.stop) s->options.stop->remove(*s->stopKey);
    // A walker held up in a listing keeps the state alive: the folders still
    // to be listed, each holding the one it was found in open, are closed
    // here, without the lock.
    std::vector<Pending> unlisted;
    {
        std::lock_guard hold(s->lock);
        s->over = true;
        out.whole = s->walked && s->queued.empty() && !s->failure;
        out.left = Named(s->options.mostNamed);
        for (const auto& file : s->queued) out.left.add(file.path);
        s->queued.clear();
        unlisted.swap(s->pending);
        out.unlisted = Named(s->options.mostNamed);
        for (const auto& folder : unlisted) out.unlisted.add(folder.path);
        for (const auto& path : s->inListing) out.unlisted.add(path);
        out.unreadable = std::move(s->unreadable);
        out.linked = std::move(s->linked);
        out.failure = s->failure;
        s->walkers.notify_all();
        s->takers.notify_all();
    }
    return out;
}

}  // namespace ThreatFiles
