#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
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
    // Which of the folders the walk would enter it enters; all when empty.
    std::function<bool(const Entry&)> enter;
    // How many parts are walked at once, as ParallelFor's `most` and `least`.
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

// Walks the entries under `root`, each top-level entry with everything under
// it as one part, the parts on several cores at once. Parts are numbered in
// walk order and each is visited in order on one thread, so the parts'
// findings joined in part order come in walk order. `begin(count)` learns
// the number of parts before any visit. A visit that returns false ends the
// walk: every part stops at its next entry. Returns how many leading parts
// hold the findings of a prefix of the walk: all of them unless the walk was
// ended.
std::size_t walkInParts(const std::filesystem::path& root, const std::function<void(std::size_t count)>& begin,
                        const std::function<bool(std::size_t part, const Entry& entry)>& visit,
                        const Options& options = {});

// The same over several roots one after another: their top-level entries
// are the parts, numbered in root order, all walked side by side.
std::size_t walkInParts(const std::vector<std::filesystem::path>& roots,
                        const std::function<void(std::size_t count)>& begin,
                        const std::function<bool(std::size_t part, const Entry& entry)>& visit,
                        const Options& options = {});

// What `pick(entry, out)` appends to `out` for each entry, in walk order.
// `pick` runs on several threads at once; returning false ends the walk and
// leaves the findings of a prefix of it.
template <class T, class Pick, class Roots>
std::vector<T> collect(const Roots& root, Pick pick, const Options& options = {}) {
    std::vector<std::vector<T>> parts;
    std::size_t keep = walkInParts(
        root, [&](std::size_t count) { parts.resize(count); },
        [&](std::size_t part, const Entry& entry) { return pick(entry, parts[part]); }, options);
    std::vector<T> all;
    for (std::size_t i = 0; i < keep; ++i) {
        all.insert(all.end(), std::make_move_iterator(parts[i].begin()), std::make_move_iterator(parts[i].end()));
    }
    return all;
}
}  // namespace TreeWalk
