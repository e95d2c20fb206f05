#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/StartupFailure.h"
#include "system/BackgroundItem.h"
#include "system/Maintenance.h"

// What the Performance page says and offers, decided here so that the views
// only lay it out. Every sentence is built in English and Korean and chosen
// by T(); numbers are plain digits, never grouped.
namespace PerformanceText {

enum class Face { intro, overview, pane };
enum class Pane { maintenance, items };

// The one place of this page that another screen or a tool may ask to
// scroll to. Other screens' anchors (the Protection cards) are not ours:
// one left over must not take the page away from its overview.
inline constexpr const char* kItemsAnchor = "background";
bool ownAnchor(const std::optional<std::string>& scrollTo);

// No list yet: the intro whatever is asked to open; then a pane while one
// is named (or our anchor is asked for), else the overview.
Face face(bool hasList, const std::optional<std::string>& perfOpen, const std::optional<std::string>& scrollTo);
Pane pane(const std::optional<std::string>& perfOpen);

// The overview's tiles, in their order: "maint", "login", "background".
struct Tile {
    std::string key;
    std::string icon;
    std::string title;
    std::string line;
    // What "Review" puts into the model's open pane.
    std::string opens;
    bool operator==(const Tile&) const = default;
};
std::vector<Tile> tiles(std::size_t ticked, const BackgroundScan& scan);

// A coloured label: "good", "warn" or "ink2".
struct Tag {
    std::string text;
    std::string tone;
    bool operator==(const Tag&) const = default;
};
// The run tag of a maintenance task; none before it ran.
std::optional<Tag> runTag(bool ran, bool failed);
// The failure sentence when there is one, else the task's own detail.
std::string taskDetail(MaintenanceTask task, const std::optional<std::string>& failure);
// The line under the tasks on how the administrator's tasks run, or that
// they cannot where the system has no prompt or its prompt could not be
// shown when last asked for.
std::string maintenanceNote(bool canAsk, bool promptUnshown = false);

std::string summary(const BackgroundScan& scan);
// Scopes in their order; the three launchd scopes even when empty.
std::vector<BackgroundItem::Scope> shownScopes(const BackgroundScan& scan);
std::string scopeIcon(BackgroundItem::Scope scope);
std::string scopeNote(BackgroundItem::Scope scope);
std::optional<Tag> programTag(const BackgroundItem& item);
std::optional<Tag> startTag(const BackgroundItem& item);
// The sentence why the outside lister listed nothing; empty for `ran`.
std::string otherPlacesReason(KnockKnock::State state);
std::string unreadableLine(std::size_t count);
std::string switchLabel(const std::string& label);
// Why the item's last switch or removal did not take effect, from
// `failures`; empty when it did or was never tried.
std::string rowFailure(const BackgroundItem& item, const StartupFailures& failures);

// The buttons of one item row.
struct Actions {
    bool toggle = false;
    bool remove = false;
    bool trash = false;
    bool reveal = false;
    bool operator==(const Actions&) const = default;
};
Actions actions(const BackgroundItem& item);
// An unknown state is shown as on: the item was found to start.
bool shownOn(const BackgroundItem& item);

}  // namespace PerformanceText
