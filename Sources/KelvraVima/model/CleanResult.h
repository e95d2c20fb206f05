#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One item that a clean left in place, with the reason shown beside it.
struct CleanSkip {
    // What the advice under a clean goes by: the item needed an
    // administrator and nobody could be asked, as this system has no prompt
    // or as its prompt could not be shown; or any other reason.
    enum class Cause { other, noPrompt, promptNotShown };
    std::string path;
    std::string reason;
    Cause cause = Cause::other;
    bool operator==(const CleanSkip&) const = default;
};

// The outcome of one clean, one undo or one emptying of the Trash bins; a new
// one replaces the previous one whole.
struct CleanResult {
    // Records moved to the Trash plus records removed outright.
    int moved = 0;
    std::int64_t bytes = 0;
    std::vector<CleanSkip> skipped;
    // Set for an undo only: the number of items put back.
    std::optional<int> restored;
    // For an undo, the items that failed to come back.
    int notRestored = 0;
    // Of `moved`, the items that went to the Trash and can come back; the
    // others were removed for good, or moved by the administrator.
    int trashed = 0;
    // Of `moved`, the items the administrator moved to the Trash: they are
    // there, but Undo does not bring them back.
    int administrator = 0;
    // Of `bytes`, what went to the Trash: still on the disk until the Trash
    // is emptied.
    std::int64_t trashedBytes = 0;
    // What the card says in place of its usual sentence about the record of
    // cleanups: why the clean or undo did not begin, or that an earlier
    // record that could never be read was kept aside.
    std::optional<std::string> note{};
    bool operator==(const CleanResult&) const = default;
};

// How far the clean, undo or emptying under way got: items and bytes settled
// of the whole. A total of 0 is work that is not measured in items.
struct CleanProgress {
    int done = 0;
    int total = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    bool operator==(const CleanProgress&) const = default;
};
