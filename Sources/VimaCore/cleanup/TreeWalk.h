#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one deep walk of the scans that list what a user sees in the Finder
// (clutter, cloud files, large files, document versions), no more. Walk
// order is depth first, a folder's entries in name order with each
// sub-folder's entries right after it. Hidden entries are skipped, links are
// visited but never followed, and folders where another file system (or
// another mount of a folder) begins are visited but not entered, as are
// packages unless asked for. Folders that cannot be read, or lie deeper than
// FileIO::deepestLevel, are passed over and counted as unreadable.
namespace TreeWalk {
struct Entry {
    const std::string& path;  // absolute
    std::string_view name;
    const struct stat& st;    // the entry itself, links not followed
    int depth;                // 0 for the root's own entries
};

struct Options {
    // Packages are entered too: a document package holds documents of its own.
    bool enterPackages = false;
    // Only the type, device, size and modification time of each entry are
    // read (the rest of `st` is zero): the walk asks the system for no more.
    bool brief = false;
    // Which of the folders the walk would enter it enters; all when empty.
    std::function<bool(const Entry&)> enter;
    // How many threads walk at once, as ParallelFor's `most` and `least`.
    std::size_t most = 0;
    std::size_t least = 1;
    // Set when a folder on the way could not be listed or lay too deep.
    bool* unreadable = nullptr;
    // Which entries other than folders the visits need, by name and by the
    // type the folder listing gives (the S_IFMT bits; 0 when the file
    // system does not say, and then asked again with the type looked up).
    // The others are passed over without a look at them. All when empty.
    std::function<bool(std::string_view name, mode_t type)> wanted;
};

// What one part of a walk finds. A part is a stretch of the walk that one
// thread visits in walk order; it is made when the walk hands the stretch
// out and never visited by two threads at once.
class Part {
public:
    virtual ~Part() = default;
    // False ends the walk: every part stops at its next entry.
    virtual bool visit(const Entry& entry) = 0;
};

// Walks the entries under the roots, one after another in walk order, on
// several cores at once: a thread that runs out of work is handed the rest
// of a folder another thread has not reached yet, so that one large folder
// does not leave the others idle. Each stretch so handed out gets its own
// Part from `make` (called one at a time). Returns the parts in walk order,
// their findings joined in that order coming in walk order: all of them, or
// when a visit ended the walk, those up to the part where it ended (holding
// a prefix of the walk).
std::vector<std::unique_ptr<Part>> walk(const std::vector<std::filesystem::path>& roots,
                                        const std::function<std::unique_ptr<Part>()>& make,
                                        const Options& options = {});

// Visits every entry under `root` with `visit`, which may run on several
// threads at once unless `options.most` is 1; false ends the walk.
void walk(const std::filesystem::path& root, const std::function<bool(const Entry& entry)>& visit,
          const Options& options = {});

// What `pick(entry, out)` appends to `out` for each entry, in walk order.
// `pick` runs on several threads at once; returning false ends the walk and
// leaves the findings of a prefix of it.
template <class T, class Pick>
std::vector<T> collect(const std::vector<std::filesystem::path>& roots, Pick pick, const Options& options = {}) {
    struct Found final : Part {
        Pick& pick;
        std::vector<T> out;
        explicit Found(Pick& pick) : pick(pick) {}
        bool visit(const Entry& entry) override { return pick(entry, out); }
    };
    auto parts = walk(roots, [&] { return std::make_unique<Found>(pick); }, options);
    std::vector<T> all;
    for (auto& part : parts) {
        auto& found = static_cast<Found&>(*part).out;
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return all;
}

template <class T, class Pick>
std::vector<T> collect(const std::filesystem::path& root, Pick pick, const Options& options = {}) {
    return collect<T>(std::vector<std::filesystem::path>{root}, std::move(pick), options);
}
}  // namespace TreeWalk
