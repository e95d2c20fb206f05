#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CleanItem.h"
#include "model/Place.h"

class AppModel;
class Alerts;

// The circular button under the page: what the current place offers to do
// next, worked out from the model alone at each change.
struct MainButton {
    std::string title;
    // The share done, 0 to 1, drawn as a ring; none draws no ring.
    std::optional<double> progress;
    bool enabled = true;
    bool busy = false;
    std::function<void()> action;
    // A second, smaller line under the title; empty draws none.
    std::string detail;
};

// The button of the current place, or none where the place has nothing to
// do now. Actions that run long start the operation and return at once.
std::optional<MainButton> mainButton(AppModel& model);

// Start Over of the current place, or none: it throws the place's results
// away, after asking through `alerts` where they would be lost. The alerts
// must outlive the action.
std::optional<std::function<void()>> backAction(AppModel& model, Alerts& alerts);

// The ring of a running checkup: the rules fill half of it, each step after
// them a part more, and it is full only once the checkup has ended.
double checkupProgress(int checked, std::size_t rules, int step);

// The sidebar shrinks to its rail while Smart Vima is past its intro.
bool rail(const AppModel& model);

// The ticked cleanup items that belong to `place` (Cleanup or My Clutter),
// in the order of the model's cleanup selection, which leaves report-only
// categories out.
std::vector<CleanItem> placeTicked(const AppModel& model, Place place);
