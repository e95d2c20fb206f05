#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/AdminTask.h"
#include "platform/LaunchServices.h"

struct Environment;
struct SqliteCalls;

// One grant read from a privacy database.
struct AppPermission {
    std::string service;
    std::string client;
    bool allowed = false;
    std::optional<std::chrono::system_clock::time_point> changed;
    std::string appName;

    std::string id() const { return service + ":" + client; }
    bool operator==(const AppPermission&) const = default;
};

// What reading both privacy databases gave.
struct PermissionScan {
    // read: at least one database was read (`databases` of them), whatever
    // the other is. needsFullDiskAccess: none was read and the system
    // refused to open one. failed: none was read and the system refused
    // neither: both are missing, or what is there is no database that can
    // be read (a pipe, a device, a damaged file), or SQLite could not be
    // loaded.
    enum class State { read, needsFullDiskAccess, failed };

    State state = State::failed;
    std::vector<AppPermission> grants;
    int databases = 0;
    // A database held more rows than are read: the grants are those of its
    // first rows only.
    bool cut = false;

    // The allowed grants of one service, in the order of `grants`.
    std::vector<AppPermission> allowed(std::string_view service) const;
    bool operator==(const PermissionScan&) const = default;
};

std::string_view name(PermissionScan::State state);
std::optional<PermissionScan::State> permissionScanState(std::string_view raw);

void to_json(nlohmann::json& j, const AppPermission& grant);
void from_json(const nlohmann::json& j, AppPermission& grant);
void to_json(nlohmann::json& j, const PermissionScan& scan);
void from_json(const nlohmann::json& j, PermissionScan& scan);

namespace Permissions {

struct Service {
    std::string key;
    std::string title;
    std::string why;
    std::string pane;
};

// The privacy services worth showing, in the order the checkup shows them.
// Their texts are in the language of the first use and stay so.
const std::vector<Service>& services();

// Where the databases lie: the user's below the home folder, the system's
// below the system root ("/" on a Mac).
std::filesystem::path userDatabase(const std::filesystem::path& home);
std::filesystem::path systemDatabase(const std::filesystem::path& root = "/");

// The "file:" address with which SQLite opens a database: the path
// percent-encoded, so that a "?" or "#" in a folder's name stays part of
// the path.
std::string databaseUri(const std::filesystem::path& database);

// The most rows read of one database. Real ones hold hundreds; a database of
// millions would otherwise take minutes and gigabytes, and fill a report.
inline constexpr std::size_t kMostRows = 10'000;

// The grants of the first `most` rows of one database, in the order of its
// rows; nothing when it cannot be opened or queried (missing, closed, not a
// database). The database is opened once, checked to be a plain file, and
// SQLite reads a private copy of what was opened, so that nothing put at its
// path meanwhile can keep the reading waiting. `cut`, when given, says
// whether rows were left unread.
std::optional<std::vector<AppPermission>> rows(const std::filesystem::path& database,
                                               const LaunchServices::Lookup& lookup = LaunchServices::applications,
                                               std::size_t most = kMostRows, bool* cut = nullptr);

// Both databases, the user's first, each read to `most` rows; never fails.
PermissionScan read(const std::filesystem::path& user, const std::filesystem::path& system,
                    const LaunchServices::Lookup& lookup = LaunchServices::applications,
                    std::size_t most = kMostRows);
// The same through the given calls into SQLite. Without them (the library
// could not be loaded) no database can be read, whatever its access, and
// the reading fails.
PermissionScan read(const SqliteCalls* sql, const std::filesystem::path& user, const std::filesystem::path& system,
                    const LaunchServices::Lookup& lookup = LaunchServices::applications,
                    std::size_t most = kMostRows);

// Resets one grant: first as the user through tccutil, run by the
// environment's runner with 15 seconds, then through its administrator
// closure. Refuses, running nothing, a service outside the table and
// a client that is a program's path or holds anything but letters, digits,
// ".", "-" and "_".
bool revoke(const std::string& service, const std::string& client, const Environment& env);

// The System Settings address of a service's privacy page.
std::string settingsURL(const Service& service);

}  // namespace Permissions
