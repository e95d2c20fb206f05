#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/FileLock.h"
#include "base/Progress.h"
#include "base/SafeTree.h"
#include "foundation/ActivityLog.h"
#include "foundation/CleanItem.h"
#include "foundation/SafetyGuard.h"
#include "foundation/TrashJournal.h"

class StopFlag;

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
    // Items carried to another file system whose source could not be removed
    // whole: the copy is in the Trash and in the batch, so that Undo joins
    // it with what stayed (also listed in `skipped`, with that reason).
    std::vector<TrashRecord> partly;
    // Where an earlier journal that could never be settled (or a lock that
    // can never serve, or a folder in the manifest's place) was kept aside.
    std::optional<std::filesystem::path> keptAside;
    // The space freed or made recoverable: moved and removed together.
    std::int64_t bytesMoved() const;
};

// Why the record of the last cleanup keeps a clean or undo from beginning.
struct RecordBlock {
    enum class Kind {
        // Another copy of the program (or another thread) holds its lock.
        busy,
        // An earlier journal cannot be read for now, and may be the only
        // record of what went to the Trash.
        unreadable,
        // The record cannot be written.
        unwritable,
    };
    Kind kind = Kind::busy;
    int error = 0;  // the errno value, for unreadable and unwritable
    bool operator==(const RecordBlock&) const = default;
};

// What settling the journal of an earlier clean or undo came to.
struct Recovery {
    // The history entry it added.
    std::optional<ActivityEntry> told;
    // Where a journal this program could never settle (or a lock that
    // can never serve, or a folder in the manifest's place) now lies, kept aside.
    std::optional<std::filesystem::path> keptAside;
    // Why a journal was left unsettled (none when none is left).
    std::optional<RecordBlock> blocked;
};

struct UndoResult {
    int restored = 0;
    std::vector<std::string> failed;  // original paths, last record first
    // Of `failed`, the records this program did not make in full (no
    // identity, or places that are not the Trash and the item's own), which
    // are never acted on.
    std::vector<std::string> ignored;
    // Why the undo could not go on: with another holding the record, or an
    // earlier one that cannot be read yet, nothing was tried; with its own
    // record unwritable, every record is in `failed`.
    std::optional<RecordBlock> blocked;
    // Where an earlier journal that could never be settled (or a lock that
    // can never serve, or a folder in the manifest's place) was kept aside.
    std::optional<std::filesystem::path> keptAside;
};

// Carries out confirmed removals: asks the guard, deletes caches and logs,
// moves everything else to the Trash and keeps the manifest of the last batch.
//
// Every clean and undo holds a lock beside the manifest from its start to its
// end, so that another (in this process or another) waits for it a while
// (`lockWait`) and, should it still hold the lock then, begins nothing; and
// writes its journal (foundation/TrashJournal.h) step by step, so that wherever it is
// cut short the journal and the disk say what was done. The next clean, undo
// or recover() settles such a journal: a move under way is finished or taken
// back whole, the manifest is written from it, and its history entry, where
// it names one and the history lacks it, is added to `history`. A journal it
// could never have written is kept aside under another name, and so are a
// lock that can never serve (no plain file, or one its user may not open and
// no process holds) and a folder in the manifest's place: left there, either
// would keep every later clean, undo and start from the record.
struct TrashManager {
    SafetyGuard guardrail;
    std::filesystem::path manifest;
    // The activity history that a clean or undo cut short is told to.
    std::optional<ActivityLog> history;
    // How long a clean, undo or settling waits while another holds the lock.
    std::chrono::milliseconds lockWait{3000};

    TrashManager(SafetyGuard guardrail, std::filesystem::path manifest,
                 std::optional<ActivityLog> history = std::nullopt);

    static bool removesDirectly(const CleanItem& item);

    // One clean, recorded from before its first item to after its last.
    class Clean {
    public:
        Clean(Clean&& other) noexcept;
        Clean& operator=(Clean&&) = delete;
        ~Clean();
        // Why nothing may be moved (the record could not be begun); none
        // once it was.
        const std::optional<std::string>& refused() const { return refused_; }
        // Why the record could not be begun. Unless its lock is held and
        // only the journal cannot be written (when caches and logs still
        // go), nothing at all is touched.
        const std::optional<RecordBlock>& blocked() const { return blocked_; }
        // Where an earlier journal that could never be settled (or a lock
        // that can never serve) was kept aside.
        const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }
        // Deletes or trashes the items as TrashManager::trash() tells, each
        // recorded as it goes; from the first item that cannot be recorded,
        // or once `stop` is raised, the rest stay in place, skipped with why.
        void trash(const std::vector<CleanItem>& items, TrashOutcome& outcome, const Progress& progress = {},
                   const StopFlag* stop = nullptr);
        // A removal by other means (special items, the administrator): told
        // before it is tried, false when that cannot be recorded (it must
        // not be tried then), and told again once done.
        bool removing(const std::string& path, std::int64_t bytes);
        void removed(const std::string& path, std::int64_t bytes);
        // The same for a move to the Trash by the administrator, which Undo
        // does not take back.
        bool administratorTrashing(const std::string& original, const std::string& trashed, std::int64_t bytes);
        void administratorMoved(const std::string& original, const std::string& trashed, std::int64_t bytes);
        // Why the record could not be kept up once begun; none while it was.
        std::optional<std::string> failure() const;
        // Ends the record; the manifest then holds this clean's batch when
        // something of it reached the Trash. `stopped` marks it cut short.
        void end(bool stopped);
        // The history entry of what the record holds (its id the one given
        // to begin(), dated now); nothing when no item was cleaned.
        std::optional<ActivityEntry> summary() const;

    private:
        friend struct TrashManager;
        explicit Clean(const TrashManager& manager) : manager_(&manager) {}
        const TrashManager* manager_;
        std::optional<FileLock> lock_;
        std::optional<TrashJournal::Writer> journal_;
        std::optional<std::string> refused_;
        std::optional<RecordBlock> blocked_;
        std::optional<std::filesystem::path> keptAside_;
        std::optional<std::string> entry_;
        std::string batch_;
        bool ended_ = false;
        // Caches and logs deleted while the record could not be written.
        std::int64_t unrecordedCount_ = 0;
        std::int64_t unrecordedBytes_ = 0;
    };

    // Settles what an earlier clean or undo left, then begins the record of
    // a clean whose history entry will be `entry` (none: the caller keeps no
    // history of it, and a journal left by this clean tells none).
    Clean begin(std::optional<std::string> entry) const;

    // `progress` hears of each item once it is settled, whichever way, with
    // the share of items settled and the item's path. A whole clean with its
    // record, settled before it returns.
    TrashOutcome trash(const std::vector<CleanItem>& items, const Progress& progress = {},
                       const StopFlag* stop = nullptr) const;
    void save(const CleanupBatch& batch) const;
    std::optional<CleanupBatch> lastBatch() const;
    // The history entry of the clean that made the last batch, where it
    // was kept with it.
    std::optional<std::string> lastEntry() const;
    // With an entry, the journal of the undo stays until recover() settles
    // it, once the caller has added that entry to the history.
    UndoResult undoLast(std::optional<std::string> entry = std::nullopt) const;
    // Settles a journal left by a clean or undo: finishes or takes back a
    // move cut short, writes the manifest from it, adds its history entry
    // where the history lacks it, and removes it. While another holds the
    // lock, waits at most `lockWait` (with Wait::no, not at all), then does
    // nothing.
    Recovery recover(FileLock::Wait wait = FileLock::Wait::yes) const;

private:
    // Reaches an item's entry without taking a link inside the home folder.
    int reach(const std::filesystem::path& path, SafeTree::Entry& entry) const;
    // Opens a folder by the same rule, making what is missing of it;
    // `opened` is the path it was opened at.
    int openFolder(const std::filesystem::path& folder, UniqueFd& out, std::filesystem::path& opened) const;
    // Under the lock: what recover() does.
    Recovery settle() const;
    // Takes the lock as a clean or undo does, waiting at most `patience`;
    // nothing, with `blocked` set, when it cannot be had. What stands in the
    // lock's place and can never serve is kept aside first (`keptAside`).
    std::optional<FileLock> lock(std::optional<RecordBlock>& blocked, std::optional<std::filesystem::path>& keptAside,
                                 std::chrono::milliseconds patience) const;
    // Writes `document` as the manifest; a folder in its place is kept
    // aside first (`keptAside`). False, with errno set, when it cannot be.
    bool writeManifest(const nlohmann::json& document, std::optional<std::filesystem::path>& keptAside) const;
    // What a journal line, or a record of the manifest, says was done once
    // what it left under way is finished or taken back (with `act`; without,
    // only read).
    nlohmann::json resolved(const nlohmann::json& line, bool act) const;
    // Whether a record's places are those this program writes: the Trash
    // entry directly in the Trash under the item's own name (or a numbered
    // one), the item's place one the guard allows, reached through no link.
    bool ownPlaces(const nlohmann::json& line) const;
    // Removes what of the entry at `path` has a twin, byte for byte, at the
    // same place under `twin`; a copy of this program's making is opened up
    // first. With `twinIs`, nothing unless what stands at `twin` is that
    // object, on its file system.
    void removeTwinned(const std::string& path, const std::string& twin, bool ownCopy,
                       const std::optional<FileIdentity>& twinIs = std::nullopt) const;
    void removePartial(const nlohmann::json& line, bool back) const;
};
