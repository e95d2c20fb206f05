#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FolderEventStream;

// Tells its owner which files appeared or changed in a set of folders and
// everything below them. Runs from construction until the owner lets go.
struct Environment;

class FolderWatch {
public:
    // Receives the paths of one delivery: sorted, each once, each existing
    // when the delivery is made. Runs on the watch's own thread.
    using Handler = std::function<void(const std::vector<std::string>& paths)>;

    // How far below each watched folder changes are told: everything below
    // it, or only what arrives in it and leaves it (arming that never walks
    // the folder, however much it holds).
    enum class Reach { tree, topLevel };

    // Watches those of `paths` that exist, gathering changes for `latency`
    // seconds into one call of `handler`. Nothing when none exists or the
    // platform cannot watch them. A watched folder that is deleted or renamed
    // stops being watched; one made again at its path is watched again and
    // its files reported, so the startup folders stay watched when an
    // installer replaces them. A renamed folder is not followed to its new
    // name.
    static std::shared_ptr<FolderWatch> make(const std::vector<std::string>& paths, double latency, Handler handler,
                                             Reach reach = Reach::tree);

    // The folders from which programs start by themselves: the home's
    // LaunchAgents folder, then the system's LaunchAgents and LaunchDaemons.
    static std::vector<std::string> startupFolders(const Environment& env);

    // Once this returns no handler call runs or starts; letting go from inside
    // the handler is allowed.
    ~FolderWatch();

    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

private:
    explicit FolderWatch(std::unique_ptr<FolderEventStream> stream);
    std::unique_ptr<FolderEventStream> stream_;
};
