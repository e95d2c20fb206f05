#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/Progress.h"
#include "base/SafeTree.h"
#include "foundation/CleanItem.h"
#include "foundation/SafetyGuard.h"

// The application data folder: the user's Application Support folder with
// "Kelvra Vima" appended. Only builds the path; the stores create it.
std::filesystem::path appDataDirectory();

struct TrashRecord {
    std::string original;
    std::string trashed;  // empty for an item deleted outright or with no reported location
    std::int64_t bytes = 0;
    bool operator==(const TrashRecord&) const = default;
};

struct CleanupBatch {
    std::chrono::system_clock::time_point date;
    std::vector<TrashRecord> records;
    bool operator==(const CleanupBatch&) const = default;
};

struct SkippedItem {
    std::string path;
    std::string reason;
    // Set when the guard refused the item: callers decide by the value, not
    // by the text, which may change or be translated.
    std::optional<Refusal> refusal;

    SkippedItem() = default;
    SkippedItem(std::string path, std::string reason, std::optional<Refusal> refusal = std::nullopt)
        : path(std::move(path)), reason(std::move(reason)), refusal(refusal) {}
    bool operator==(const SkippedItem&) const = default;
};

struct TrashOutcome {
    std::vector<TrashRecord> moved;
    std::vector<TrashRecord> removed;
    std::vector<SkippedItem> skipped;
    // The space freed or made recoverable: moved and removed together.
    std::int64_t bytesMoved() const;
};

struct UndoResult {
    int restored = 0;
    std::vector<std::string> failed;  // original paths, last record first
};

// Carries out confirmed removals: asks the guard, deletes caches and logs,
// moves everything else to the Trash and keeps the manifest of the last batch.
struct TrashManager {
    SafetyGuard guardrail;
    std::filesystem::path manifest;

    TrashManager(SafetyGuard guardrail, std::filesystem::path manifest);

    static bool removesDirectly(const CleanItem& item);

    // `progress` hears of each item once it is settled, whichever way, with
    // the share of items settled and the item's path.
    TrashOutcome trash(const std::vector<CleanItem>& items, const Progress& progress = {}) const;
    void save(const CleanupBatch& batch) const;
    std::optional<CleanupBatch> lastBatch() const;
    UndoResult undoLast() const;

private:
    // Reaches an item's entry without taking a link inside the home folder.
    int reach(const std::filesystem::path& path, SafeTree::Entry& entry) const;
    // Opens a folder by the same rule, making what is missing of it;
    // `opened` is the path it was opened at.
    int openFolder(const std::filesystem::path& folder, UniqueFd& out, std::filesystem::path& opened) const;
    void removeIfRecorded(const std::string& path, const nlohmann::json& record, const char* device,
                          const char* inode) const;
    // Takes back or finishes a move across file systems that a kill cut short.
    void finishInterruptedMoves() const;
};
