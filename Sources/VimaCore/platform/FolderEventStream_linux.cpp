#include "platform/FolderEventStream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ATTRIB |
                                  IN_EXCL_UNLINK;
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr double kLongestLatency = 86400;

// What each inotify event stands for in the Mac's numbering.
struct Translation {
    std::uint32_t inotify;
    std::uint32_t flag;
};
constexpr Translation kTranslations[] = {
    {IN_CREATE, FolderEventFlag::itemCreated},       {IN_MOVED_FROM, FolderEventFlag::itemRenamed},
    {IN_MOVED_TO, FolderEventFlag::itemRenamed},     {IN_MODIFY, FolderEventFlag::itemModified},
    {IN_DELETE, FolderEventFlag::itemRemoved},       {IN_ATTRIB, FolderEventFlag::itemInodeMetaMod},
};

std::uint32_t kindOf(const std::string& path, bool folder) {
    if (folder) return FolderEventFlag::itemIsDir;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return FolderEventFlag::itemIsSymlink;
    return FolderEventFlag::itemIsFile;
}

std::string child(const std::string& folder, const char* name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct State {
    int inotify = -1;
    int wake = -1;
    std::atomic<bool> stopped{false};
    bool subfolders = true;
    Clock::duration latency{};
    FolderEventStream::Deliver deliver;
    // Watch descriptor to folder path; only the stream's thread touches it
    // once the thread runs.
    std::unordered_map<int, std::string> watched;
    // The folders asked for, and the folders holding them, watched for the
    // asked-for name coming back after it was removed or moved away.
    std::vector<std::string> roots;
    std::unordered_map<int, std::string> parents;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (inotify >= 0) ::close(inotify);
        if (wake >= 0) ::close(wake);
    }

    void add(const std::string& path, std::uint32_t extra) {
        const int wd = ::inotify_add_watch(inotify, path.c_str(), kEvents | extra);
        if (wd >= 0) watched[wd] = path;
    }

    // Watches `folder` and every folder below it. With `found`, also reports
    // what is already inside as created: a folder made a moment ago may have
    // been filled before its watch was in place.
    void addTree(const std::string& folder, bool followLink, std::vector<FolderEvent>* found) {
        add(folder, IN_ONLYDIR | (followLink ? 0 : IN_DONT_FOLLOW) | (isRoot(folder) ? IN_MOVE_SELF : 0));
        if (!subfolders) return;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code statusError;
            const fs::file_status status = it->symlink_status(statusError);
            const std::string path = it->path().string();
            const bool isFolder = fs::is_directory(status);
            if (isFolder) add(path, IN_ONLYDIR | IN_DONT_FOLLOW);
            if (found) {
                const std::uint32_t kind = isFolder                ? FolderEventFlag::itemIsDir
                                           : fs::is_symlink(status) ? FolderEventFlag::itemIsSymlink
                                                                    : FolderEventFlag::itemIsFile;
                found->push_back({path, FolderEventFlag::itemCreated | kind});
            }
        }
    }

    bool isRoot(const std::string& path) const { return std::find(roots.begin(), roots.end(), path) != roots.end(); }

    bool isWatched(const std::string& path) const {
        return std::any_of(watched.begin(), watched.end(), [&](const auto& entry) { return entry.second == path; });
    }

    // Watches a folder asked for, and its parent for the folder's return.
    void addRoot(const std::string& folder) {
        roots.push_back(folder);
        addTree(folder, /*followLink=*/true, nullptr);
        watchParent(folder);
    }

    void watchParent(const std::string& folder) {
        const std::string parent = fs::path(folder).parent_path().string();
        if (parent.empty() || parent == folder) return;
        // Added to whatever the parent is already watched for.
        const int wd = ::inotify_add_watch(inotify, parent.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD);
        if (wd >= 0) parents[wd] = parent;
    }

    // A folder moved away: its old paths are stale, and it is watched anew
    // if it arrives elsewhere in the tree.
    void forgetTree(const std::string& folder) {
        const std::string prefix = child(folder, "");
        for (auto it = watched.begin(); it != watched.end();) {
            if (it->second == folder || it->second.starts_with(prefix)) {
                ::inotify_rm_watch(inotify, it->first);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
    }

    void take(const inotify_event& event, std::vector<FolderEvent>& batch) {
        if (event.mask & IN_IGNORED) {
            watched.erase(event.wd);
            parents.erase(event.wd);
            return;
        }
        if (auto parent = parents.find(event.wd);
            parent != parents.end() && (event.mask & (IN_CREATE | IN_MOVED_TO)) && (event.mask & IN_ISDIR)) {
            // A folder asked for is back: watched again, and what it already
            // holds reported as created.
            const std::string path = child(parent->second, event.name);
            if (isRoot(path) && !isWatched(path)) addTree(path, /*followLink=*/true, &batch);
        }
        auto found = watched.find(event.wd);
        if (found != watched.end() && (event.mask & IN_MOVE_SELF)) {
            // Its paths now name nothing; the folder is watched again if
            // something of its name comes back.
            if (isRoot(found->second)) forgetTree(found->second);
            return;
        }
        if (found == watched.end()) return;
        const std::string path = event.len && event.name[0] ? child(found->second, event.name) : found->second;

        std::uint32_t flags = 0;
        for (const Translation& t : kTranslations)
            if (event.mask & t.inotify) flags |= t.flag;
        if (!flags) return;
        const bool folder = event.mask & IN_ISDIR;
        batch.push_back({path, flags | kindOf(path, folder)});

        if (!folder || !subfolders) return;
        if (event.mask & IN_MOVED_FROM) forgetTree(path);
        if (event.mask & IN_CREATE) addTree(path, false, &batch);
        // A folder moved in reports itself alone, as on the Mac.
        if (event.mask & IN_MOVED_TO) addTree(path, false, nullptr);
    }

    void read(std::vector<FolderEvent>& batch) {
        alignas(inotify_event) char buffer[kReadBytes];
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            take(*event, batch);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
};

int pollTimeout(bool waiting, Clock::time_point deadline) {
    if (!waiting) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void run(const std::shared_ptr<State>& state) {
    std::vector<FolderEvent> batch;
    Clock::time_point deadline;
    while (!state->stopped.load()) {
        pollfd fds[2] = {{state->inotify, POLLIN, 0}, {state->wake, POLLIN, 0}};
        if (::poll(fds, 2, pollTimeout(!batch.empty(), deadline)) < 0 && errno != EINTR) return;
        if (state->stopped.load()) return;
        if (fds[0].revents & POLLIN) {
            const bool first = batch.empty();
            state->read(batch);
            if (first && !batch.empty()) deadline = Clock::now() + state->latency;
        }
        if (!batch.empty() && Clock::now() >= deadline) {
            std::vector<FolderEvent> ready;
            ready.swap(batch);
            state->deliver(ready);
        }
    }
}

}  // namespace

struct FolderEventStream::Impl {
    std::shared_ptr<State> state;
    std::thread thread;
};

FolderEventStream::FolderEventStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<FolderEventStream> FolderEventStream::start(const std::vector<std::string>& paths, double latency,
                                                            Deliver deliver, bool subfolders) {
    auto state = std::make_shared<State>();
    state->subfolders = subfolders;
    state->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->inotify < 0 || state->wake < 0) return nullptr;
    const double seconds = std::isnan(latency) ? 0 : std::clamp(latency, 0.0, kLongestLatency);
    state->latency = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    state->deliver = std::move(deliver);

    for (const std::string& given : paths) {
        const std::string path(Text::withoutTrailingSlashes(given));
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            state->addRoot(path);
        } else {
            state->add(path, 0);
        }
    }
    if (state->watched.empty()) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->state = state;
    try {
        impl->thread = std::thread(run, state);
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::unique_ptr<FolderEventStream>(new FolderEventStream(std::move(impl)));
}

FolderEventStream::~FolderEventStream() {
    State& state = *impl_->state;
    state.stopped.store(true);
    const std::uint64_t one = 1;
    if (::write(state.wake, &one, sizeof one) < 0) {
        // The flag alone stops the thread at its next wake-up.
    }
    if (!impl_->thread.joinable()) return;
    // From inside a delivery the thread cannot wait for itself: it finishes
    // the batch, sees the flag and ends, keeping the state alive till then.
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        impl_->thread.detach();
    } else {
        impl_->thread.join();
    }
}
