#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/AdminTask.h"
#include "base/Shell.h"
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

// `shell` runs a user agent's line; absent, /bin/zsh -c with 15 seconds.
bool set(const BackgroundItem& item, bool on, const AdminRunner& admin = AdminTask::standard(),
         const CommandRunner* shell = nullptr);

bool remove(const BackgroundItem& item, const std::filesystem::path& home,
            const AdminRunner& admin = AdminTask::standard(), const CommandRunner* shell = nullptr);

}  // namespace StartupSwitch
