#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One application the user has open.
struct RunningApp {
    // Empty when the application has no identifier.
    std::string bundleID;
    // Empty when the system gives no name.
    std::string name;
    std::optional<std::filesystem::path> bundle;
    // An application with a window of its own in the Dock, not a helper or an
    // agent.
    bool regular = true;
    // The processes it runs as; the first is the one the system started.
    std::vector<int> pids;
    bool operator==(const RunningApp&) const = default;
};

// The applications running in the user's session, and asking them to end.
class RunningApps {
public:
    virtual ~RunningApps() = default;
    // In the order the system lists them; this process may be among them.
    virtual std::vector<RunningApp> list() = 0;
    // Asks the application to quit, or with `force` ends it at once. Nothing
    // is reported back: an application may well stay.
    virtual void quit(const RunningApp& app, bool force) = 0;

    // On this system the sandboxed desktop applications, which carry an
    // identifier of the same reverse-domain form, found by their processes.
    static std::shared_ptr<RunningApps> session();
};
