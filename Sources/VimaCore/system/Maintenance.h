#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AdminTask.h"
#include "base/Shell.h"

// The maintenance tasks of the Performance place, in the order they are shown.
enum class MaintenanceTask { freeRAM, purgeable, dns, spotlight, permissions, mail, periodic, timeMachine };

std::string_view name(MaintenanceTask task);
std::optional<MaintenanceTask> maintenanceTask(std::string_view raw);

namespace MaintenanceTasks {
extern const std::array<MaintenanceTask, 8> allCases;

// Title and explanation in the user's language.
std::string title(MaintenanceTask task);
std::string detail(MaintenanceTask task);
// Every task but `mail` runs as an administrator.
bool needsAdmin(MaintenanceTask task);
// The task's shell command line; empty for `mail`, which is run apart.
std::string command(MaintenanceTask task, const std::string& user, std::uint32_t uid);
}  // namespace MaintenanceTasks

namespace Maintenance {

// Runs the tasks in the given order and returns the failed ones with the
// sentence to show. Mail's index is compacted first, as the user; every
// administrator task then runs in one command line behind one administrator
// prompt. `sqlite` runs the compaction; absent, /usr/bin/sqlite3 directly
// with 300 seconds.
std::map<MaintenanceTask, std::string> run(const std::vector<MaintenanceTask>& tasks, bool mailRunning,
                                           const std::filesystem::path& home,
                                           const AdminRunner& admin = AdminTask::standard(),
                                           const CommandRunner* sqlite = nullptr);

// Mail's message index files that exist, the newest Mail data version first.
std::vector<std::filesystem::path> mailIndexes(const std::filesystem::path& home);

}  // namespace Maintenance
