#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/CacheCategory.h"
#include "foundation/CleanItem.h"
#include "foundation/Sizer.h"

class StopFlag;

// A scan's walks wait on the disk as much as on the processor: at least this
// many threads, however few the cores, and at most the second figure.
inline constexpr std::size_t sizingWorkersLeast = 4;
inline constexpr std::size_t sizingWorkersMost = 16;

// Sizes already measured during one scan, by path: a folder reached by two
// sources is walked once.
class SizeMemo {
public:
    std::optional<SizeResult> find(const std::string& path);
    void keep(const std::string& path, const SizeResult& size);

private:
    std::mutex lock_;
    std::map<std::string, SizeResult> sizes_;
};

// The work of one or more scan steps: sources whose candidate items still
// need their sizes. Candidates are sized on a few threads at once; the
// results keep source order and candidate order, and a stop cuts them exactly
// where a one-by-one run would have stopped.
class SizingPlan {
public:
    struct Candidate {
        CleanItem item;  // everything but `bytes`
        // Not sized once the stop flag is raised, and neither is any later
        // stoppable candidate.
        bool stoppable = true;
        // An item even when it takes no space.
        bool keepEmpty = false;
        // The sizer's partial-read mark goes into the source's mark.
        bool marks = true;
    };

    // A new source, already unreadable when its folder could not be listed.
    std::size_t addSource(bool unreadable = false);
    void markUnreadable(std::size_t source) { sources_[source].unreadable = true; }
    void add(std::size_t source, Candidate candidate);
    // The plain case: a stoppable candidate made into an item from one byte.
    void add(std::size_t source, CleanItem item);

    // A source listing `folder`: each entry that `keep` accepts is a
    // candidate. With `mustExist` false a missing folder counts as unreadable.
    void entries(const std::filesystem::path& folder, LeftoverKind kind, bool ticked,
                 const std::optional<std::string>& group, const std::optional<std::string>& note,
                 const std::function<bool(const std::string&)>& keep = {}, bool mustExist = true);
    // A source of one path, when something exists there.
    void probe(const std::filesystem::path& path, std::string label, LeftoverKind kind, bool ticked,
               std::optional<std::string> group, std::optional<std::string> note = std::nullopt);

    std::size_t sourceCount() const { return sources_.size(); }

    std::vector<CacheSource> run(const std::shared_ptr<StopFlag>& stop, SizeMemo* memo = nullptr) const;

private:
    struct Planned {
        std::size_t source;
        Candidate candidate;
    };
    std::vector<Planned> planned_;
    std::vector<CacheSource> sources_;
};
