#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ActivityLog.h"

// What My Activity makes of the history: the totals, the sentences and the
// one row that may be undone.
namespace ActivityText {

struct Totals {
    std::int64_t minutes = 0;
    // Never below zero: an undo counts its whole batch, also the part of it
    // that stayed in the Trash.
    std::int64_t cleaned = 0;
    std::int64_t cloud = 0;
    std::int64_t checkups = 0;
    bool operator==(const Totals&) const = default;
};
Totals totals(const std::vector<ActivityEntry>& activity);

// "59 min", "1 h 0 min" / "59분", "1시간 0분", in the language in effect.
std::string time(std::int64_t minutes);
std::string sentence(const ActivityEntry& entry);
std::string icon(ActivityEntry::Kind kind);

// The entry that carries Undo: the cleanup whose batch Undo would take back
// (`batchEntry`), while Undo is possible and no undo came after it.
std::optional<std::string> undoable(const std::vector<ActivityEntry>& activity, bool canUndo,
                                    const std::optional<std::string>& batchEntry);

// The note under the history; it promises Undo only while a row offers it.
std::string footnote(bool undoOffered);

}  // namespace ActivityText
