/*
 * Collects scan sources and the candidate paths under each, then sizes every candidate in one call
 * to Sizer::sizes and files the measured items back under their sources. Callers build the plan
 * with addSource, add, entries and probe, and each candidate records the index of its source. run
 * copies the source list, reuses and fills an optional SizeMemo shared between plans, and appends
 * the items that survive in candidate order. A raised stop flag drops the stoppable candidates
 * from the first one that saw it onward.
 */
#include "cleanup/SizingPlan.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

#include "cleanup/ScanSupport.h"
#include "base/FileIO.h"
#include "base/StopFlag.h"

// Lookups and inserts share one mutex, so sizing threads may call both at once; a hit returns a
// copy of the stored result.
std::optional<SizeResult> SizeMemo::find(const std::string& path) {
    std::lock_guard lock(lock_);
    auto it = sizes_.find(path);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

void SizeMemo::keep(const std::string& path, const SizeResult& size) {
    std::lock_guard lock(lock_);
    // emplace leaves an existing entry alone, so when two threads size the same path the first
    // size kept wins.
    sizes_.emplace(path, size);
}

std::size_t SizingPlan::addSource(bool unreadable) {
    sources_.push_back(CacheSource{{}, unreadable});
    // The returned index is what add takes as `source`; indices count up from zero in call order.
    return sources_.size() - 1;
}

void SizingPlan::add(std::size_t source, Candidate candidate) {
    planned_.push_back(Planned{source, std::move(candidate)});
}

void SizingPlan::add(std::size_t source, CleanItem item) { add(source, Candidate{std::move(item)}); }

void SizingPlan::entries(const std::filesystem::path& folder, LeftoverKind kind, bool ticked,
                         const std::optional<std::string>& group, const std::optional<std::string>& note,
                         const std::function<bool(const std::string&)>& keep, bool mustExist) {
    // A missing folder still takes a source index, readable and empty, so source numbering stays
    // the same whether or not the folder exists.
    if (mustExist && !ScanSupport::exists(folder)) {
        addSource();
        return;
    }
    auto names = FileIO::names(folder);
    std::size_t source = addSource(!names);
    if (!names) return;
    for (const auto& name : *names) {
        if (keep && !keep(name)) continue;
        // bytes stays 0 here; run fills in the measured size.
        add(source, CleanItem{(folder / name).string(), name, 0, kind, ticked, group, note, std::nullopt});
    }
}

void SizingPlan::probe(const std::filesystem::path& path, std::string label, LeftoverKind kind, bool ticked,
                       std::optional<std::string> group, std::optional<std::string> note) {
    // The source is added before the existence check so every probe call takes one index.
    std::size_t source = addSource();
    if (!ScanSupport::exists(path)) return;
    add(source,
        CleanItem{path.string(), std::move(label), 0, kind, ticked, std::move(group), std::move(note), std::nullopt});
}

std::vector<CacheSource> SizingPlan::run(const std::shared_ptr<StopFlag>& stop, SizeMemo* memo) const {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::filesystem::path> paths;
    paths.reserve(planned_.size());
    for (const Planned& p : planned_) paths.emplace_back(p.candidate.item.path);
    std::vector<std::optional<SizeResult>> remembered(planned_.size());
    // The first stoppable candidate that found the flag raised. The sizer
    // begins the paths in order, so every candidate before it was begun
    // before the stop, and cutting there matches a one-by-one run.
    std::atomic<std::size_t> cut{none};
    // The filter returns true for each path Sizer should measure; a false leaves that size empty.
    std::vector<std::optional<SizeResult>> sizes = Sizer::sizes(paths, [&](std::size_t i) {
        const Planned& p = planned_[i];
        if (p.candidate.stoppable) {
            if (i > cut.load()) return false;
            if (stop && stop->stopped()) {
                std::size_t seen = cut.load();
                // Lowers cut to the smallest index that saw the flag, whatever order threads
                // arrive in: if candidates 5 and 3 both see it, cut ends at 3.
                while (i < seen && !cut.compare_exchange_weak(seen, i)) {
                }
                return false;
            }
        }
        // The memo is asked only after the stop check passes; a hit spares the walk.
        if (memo) remembered[i] = memo->find(p.candidate.item.path);
        return !remembered[i];
    });
    // Memo hits fill their slots, and only freshly measured sizes are stored, so nothing is
    // written back twice.
    for (std::size_t i = 0; i < planned_.size(); ++i) {
        if (remembered[i])
            sizes[i] = remembered[i];
        else if (memo && sizes[i])
            memo->keep(planned_[i].candidate.item.path, *sizes[i]);
    }

    std::vector<CacheSource> result = sources_;
    for (std::size_t i = 0; i < planned_.size(); ++i) {
        const Planned& p = planned_[i];
        // Stoppable candidates at or past the cut are dropped even if they were sized;
        // non-stoppable ones are kept on either side.
        if (p.candidate.stoppable && i >= cut.load()) continue;
        if (!sizes[i]) continue;
        CacheSource& source = result[p.source];
        // The unreadable mark is copied before the mount and empty checks, so a skipped item can
        // still mark its source.
        if (p.candidate.marks && sizes[i]->unreadable) source.unreadable = true;
        // A mounted folder (a disk, or Documents mounted once more inside a
        // cache) is not junk, and neither is a folder holding one.
        if (sizes[i]->crossesMount) continue;
        // Zero or negative sizes are dropped unless the candidate asked to be kept when empty.
        if (sizes[i]->bytes < 1 && !p.candidate.keepEmpty) continue;
        CleanItem item = p.candidate.item;
        item.bytes = sizes[i]->bytes;
        source.items.push_back(std::move(item));
    }
    return result;
}
