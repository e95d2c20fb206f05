#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/AdminTask.h"
#include "foundation/Environment.h"
#include "system/BackgroundItem.h"

// Switches a launchd agent or daemon off or on through launchctl, and removes
// one by switching it off and moving its property list to the user's Trash.
// User agents run as the user; system agents and daemons go through the
// administrator closure.
namespace StartupSwitch {

// Only launchd items with a label can be addressed through launchctl.
bool canSwitch(const BackgroundItem& item);

// "system" for a system daemon, "gui/<uid>" for everything else.
std::string domain(const BackgroundItem& item, std::uint32_t uid);

// The shell line that switches the item. Its exit status is that of
// launchctl enable/disable: loading or unloading the job right away is
// attempted only after that, and its failure (already loaded, not loaded)
// does not count, since the switch itself took effect.
std::string lines(const BackgroundItem& item, bool on, std::uint32_t uid);

// A user agent's line runs as /bin/zsh -c through the environment's runner
// with 15 seconds; the others through its administrator closure.
bool set(const BackgroundItem& item, bool on, const Environment& env);

// The same, saying why a switch did not take effect, in words for the user
// (launchctl's own message when it gave one); nothing when it did.
std::optional<std::string> trySet(const BackgroundItem& item, bool on, const Environment& env);

// Moves a user agent's property list out of its folder; true when it went.
using UserTrash = std::function<bool(const std::string& path)>;

// The property list goes to the environment's home folder's Trash: a user
// agent's through `trash` (straight into the Trash when not given), the
// others' through the administrator closure. Done when it went; not shown
// when the administrator's prompt could not be shown.
AdminAnswer remove(const BackgroundItem& item, const Environment& env, const UserTrash& trash = {});

// Why a switch or removal did not take effect when the administrator's
// prompt could not be shown, as a sentence for the user.
std::string promptNotShown();

}  // namespace StartupSwitch
