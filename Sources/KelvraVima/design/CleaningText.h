#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CleanItem.h"
#include "model/CleanResult.h"

// What the result card says about one clean or undo, decided apart from how
// it is drawn.
struct ResultCardText {
    std::string icon;
    // The warning look: nothing was cleaned or nothing came back, which must
    // not read as a success.
    bool warning = false;
    std::string title;
    std::optional<std::string> sentence;
    // Where a clean's items went: how many to the Trash, where they can be
    // put back from, and how many were removed for good.
    std::optional<std::string> fate;
    // "Skipped NAME: REASON" for the first five skipped items.
    std::vector<std::string> skippedLines;
    // "and N more skipped." when more than five were skipped.
    std::optional<std::string> more;
    bool viewLog = false;
    bool undo = false;
    bool operator==(const ResultCardText&) const = default;
};

// `canUndo` is whether the Trash manager still holds a batch; `ownsLastBatch`
// whether that batch is the one this result's clean wrote. A clean that moved
// nothing to the Trash wrote none, and its Undo would revert an older clean.
ResultCardText resultCardText(const CleanResult& result, bool canUndo, bool ownsLastBatch);

// The last component of a path, ignoring a trailing slash.
std::string lastComponent(std::string_view path);

// The confirm bar's summary of what is ticked, and its sentence.
std::string selectionSummary(int count, std::int64_t bytes);
std::string selectionSentence();

// "Last opened DATE" of an item row.
std::string lastOpenedText(std::chrono::system_clock::time_point date);

// Whether an item row offers Smart Insights for its item: only for items of
// the kind other that are not a special item (document versions, simulator
// runtimes), which have their own explanation.
bool rowOffersInsights(LeftoverKind kind, std::string_view path);
