#pragma once

#include <memory>
#include <optional>
#include <string>

class Alerts;
class Settings;

// What moving the running application needs of the system. Each step
// answers the error's description when it fails.
class AppPlacement {
public:
    virtual ~AppPlacement() = default;
    // Where the running application was started from.
    virtual std::string bundle() const = 0;
    virtual bool exists(const std::string& path) const = 0;
    virtual std::optional<std::string> moveToTrash(const std::string& path) = 0;
    virtual std::optional<std::string> copy(const std::string& from, const std::string& to) = 0;
    // Starts the copy as a new process without waiting for it.
    virtual std::optional<std::string> launch(const std::string& path) = 0;
    virtual void terminate() = 0;

    // This process. Here the program is never an application bundle, so the
    // offer is never made and nothing is moved.
    static std::shared_ptr<AppPlacement> running();
};

// Offers once to copy the application into the Applications folder, trash
// the copy it was started from and start again from there. Blocks while the
// question is open.
namespace MoveToApplications {
void offerIfNeeded(Settings& settings, Alerts& alerts, AppPlacement& placement);
}
