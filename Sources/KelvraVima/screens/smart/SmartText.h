#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Place.h"
#include "protection/HealthReport.h"

class AppModel;

// What the Smart Vima page and its recommendations say, decided here so that
// the views only lay it out. Sentences are chosen by T() at each call, so a
// later change of language is followed; numbers are plain digits.
namespace SmartText {

// The headline of the running card.
std::string looking(Place card);
// The junk scan's sentence while it measures folders.
std::string measuring();
// The small line under the running card's headline.
std::string phase(const AppModel& model, Place card);

// A finished card's big figure and the short line under it.
struct Value {
    std::string figure;
    std::string line;
    bool operator==(const Value&) const = default;
};
// Nothing when the card's scan left no result to show.
std::optional<Value> value(const AppModel& model, Place card);
// The line of a card once Run is done.
std::string doneWord(const AppModel& model, Place card);
// Whether Run itself took care of what the card found, so that the card
// offers no way to review it: the junk always; the threats only once Run
// removed some and none is left.
bool ranHere(const AppModel& model, Place card);
// The card's switch in the settings.
bool switchedOn(const AppModel& model, Place card);
// The applications not opened for half a year, protected ones aside.
int unusedApps(const AppModel& model);

// What a recommendation's button does.
enum class AdviceAction { go, startSmartVima, openSettings, restartHowTo };
struct Advice {
    std::string sentence;
    std::string button;
    AdviceAction action = AdviceAction::go;
    // Where `go` leads.
    std::optional<Place> place;
};
Advice advice(Factor factor);
// Where the Full Disk Access button leads.
inline constexpr const char* fullDiskAccessAddress =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles";
// "−" and the points, as each row shows them.
std::string pointsLine(Factor factor);
// The factors by points, more first, equal points by name; at most `limit`.
std::vector<Factor> ranked(const std::set<Factor>& factors, int limit);
// What the card lists: nothing while the setting is off or without a report.
std::vector<Factor> recommendations(const AppModel& model, int limit);

}  // namespace SmartText
