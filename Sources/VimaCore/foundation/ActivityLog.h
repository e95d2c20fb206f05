#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ActivityEntry {
    enum class Kind { checkup, cleanup, undo, maintenance, cloud, count_ };

    std::string id;  // upper-case UUID text
    std::chrono::system_clock::time_point date;
    Kind kind = Kind::cleanup;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    // For a cleanup: how many of its `count` items went to the Trash, the
    // others being removed for good; none where that was not recorded.
    std::optional<std::int64_t> trashed;
    // For a cleanup: how many of its `count` items the administrator moved
    // to the Trash, which Undo does not bring back; none where there were none.
    std::optional<std::int64_t> administrator;
    // For a cleanup: how many of its `count` items were removed only in
    // part, the program having ended while it deleted them (their `bytes`
    // are what went); none where there were none.
    std::optional<std::int64_t> partly;
    // The cleanup or undo was cut short (the program ended, or its record
    // could not be written): the entry tells what was done until then.
    bool stopped = false;
    // For a checkup that scanned for threats but could judge no setting, so
    // had no score: `count` then holds nothing.
    bool unscored = false;
    // For a maintenance run: how many of its tasks could not run because
    // the system has no administrator prompt; none where there were none.
    std::optional<std::int64_t> notRunHere;

    // A new entry with a fresh UUID.
    ActivityEntry(std::chrono::system_clock::time_point date, Kind kind, std::int64_t count, std::int64_t bytes);
    ActivityEntry() = default;

    bool operator==(const ActivityEntry&) const = default;
};

std::string_view name(ActivityEntry::Kind kind);
std::optional<ActivityEntry::Kind> activityKind(std::string_view raw);

// The activity history in "activity.json", newest first, at most 200 entries.
struct ActivityLog {
    static constexpr std::size_t limit = 200;
    std::filesystem::path file;
    // How long an addition waits for another process to let the history go.
    std::chrono::milliseconds lockWait{3000};

    explicit ActivityLog(std::filesystem::path file) : file(std::move(file)) {}

    std::vector<ActivityEntry> load() const;
    std::vector<ActivityEntry> add(const ActivityEntry& entry) const;
};
