#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/SafeTree.h"

class StopFlag;

// The files a threat scan hands the pattern matcher. Folders are walked the
// way the matcher's own recursive walk goes (every entry, hidden ones too;
// regular files only; no link followed, not even one that leads back into
// the folder; files above the size bound passed over), but through open
// folders, so that nothing outside a folder is ever reached through it and a
// name the matcher's list cannot carry is still found.
//
// The walk runs on threads of its own and queues what it finds; the
// matchers take it in batches, one for each run, as they come free. It
// waits while the queue holds a few batches for every matcher, so that a
// scan holds about the same however many files there are; and nothing
// waits for it past the scan's deadline: a listing that never returns holds
// up only the thread that asked for it, which leaves once it does.
namespace ThreatFiles {

// A file system object.
struct Id {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Id&) const = default;
    auto operator<=>(const Id&) const = default;
};

// The object at `path`, a link followed; nothing when it cannot be reached.
std::optional<Id> idOf(const std::string& path);

struct File {
    std::string path;
    std::int64_t bytes = 0;
    Id id;
    // The folder it was found in.
    Id folder;
};

// The files of one run of a matcher.
struct Batch {
    std::vector<File> files;
    // The bytes of their paths, a line each.
    std::size_t listBytes = 0;
    // What reading them costs, in bytes read.
    std::int64_t weight = 0;
};

// The first paths in path order of those added, at most `most` of them,
// and how many were added.
class Named {
public:
    explicit Named(std::size_t most) : most_(most) {}
    void add(const std::string& path);
    // Counted without a name.
    void count(std::int64_t more) { count_ += more; }
    void add(const Named& other);
    std::int64_t count() const { return count_; }
    std::vector<std::string> paths() const { return {first_.begin(), first_.end()}; }

private:
    std::size_t most_;
    std::set<std::string> first_;
    std::int64_t count_ = 0;
};

// Lists the open folder found at `path` into `entries`: 0 or the errno value.
using Lister = std::function<int(int folder, const std::string& path, std::vector<SafeTree::Listed>& entries)>;
int listFolder(int folder, const std::string& path, std::vector<SafeTree::Listed>& entries);

// What each file costs a matcher beyond its bytes (opening, mapping, the
// rules' set-up for each file), as bytes read.
inline constexpr std::int64_t fileWeight = 16 * 1024;

struct Options {
    // Files above this many bytes in a folder are passed over.
    std::int64_t largest = 0;
    // How many matchers take batches at once: each takes its share of what
    // is queued.
    std::size_t takers = 1;
    // Bounds on one batch.
    std::size_t mostFiles = 16384;
    std::size_t mostListBytes = 4 << 20;
    // No batch is handed out after it, and the walk is abandoned at it.
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<StopFlag> stop;
    Lister list = listFolder;
    // The program's own files, never handed over.
    std::function<bool(const File&)> own;
    // How many paths the summary names of each kind.
    std::size_t mostNamed = 1000;
};

struct Summary {
    // Every target was sorted out, every folder listed and every file taken.
    bool whole = false;
    // What is there and could not be read: targets that are neither
    // folders nor regular files (a link to a folder among them), folders
    // that could not be opened or listed, or lie too deep.
    Named unreadable{0};
    // Files found and never taken.
    Named left{0};
    // Folders not listed to their end: still waiting, or being listed when
    // the walk was finished (one whose listing never returns among them).
    Named unlisted{0};
    // The files that targets given as links lead to, each to its link.
    std::map<std::string, std::string> linked;
    // Why the walk could not start.
    std::optional<std::string> failure;
};

// A walk under way, shared by the matchers that take its batches. The last
// one to finish it (or its end) lets the walking threads go.
class Feed {
public:
    struct State;
    explicit Feed(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Feed(Feed&&) noexcept = default;
    Feed& operator=(Feed&&) noexcept = default;
    ~Feed();

    // The next batch, waiting for one; nothing once the walk has ended and
    // every file was taken, once the deadline has passed, or once stopped.
    // Safe to call from several threads. A matcher's first batch, taken
    // after the walk has ended, is an even share among those that have not
    // started yet: what the walk found while the rules were being made
    // ready goes out as one run each, as if shared out in advance.
    std::optional<Batch> take(bool first = false);
    // Ends the walk where it is and tells what it reached.
    Summary finish();

private:
    std::shared_ptr<State> state_;
};

// A target as the matcher is to see it: absolute (a relative one against
// the working folder), without trailing slashes.
std::string absolute(const std::string& target);

// Starts walking `targets` (paths, made absolute against the working
// folder): folders are walked, regular files handed over as they are, a
// link as the file it leads to. A file reached by two targets goes once: a
// folder inside another target's folder (with no link on the way) and one
// reached twice are walked once, and a file given as a target is not taken
// again from a folder. Nothing there is nothing unread.
Feed walk(std::vector<std::string> targets, Options options);

}  // namespace ThreatFiles
