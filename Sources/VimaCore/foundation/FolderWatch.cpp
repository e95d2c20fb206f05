#include "foundation/FolderWatch.h"

#include <algorithm>
#include <system_error>

#include "platform/FolderEventStream.h"
#include "foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kChanges =
    FolderEventFlag::itemCreated | FolderEventFlag::itemRenamed | FolderEventFlag::itemModified;
// Folders are reported only when they are application bundles, which keeps
// deliveries small when many files change inside a folder.
constexpr std::string_view kBundleSuffix = ".app";

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> reportable(const std::vector<FolderEvent>& events) {
    std::vector<std::string> paths;
    for (const FolderEvent& event : events) {
        if (!(event.flags & kChanges)) continue;
        if (!(event.flags & FolderEventFlag::itemIsFile) && !event.path.ends_with(kBundleSuffix)) continue;
        // Removals and moves away leave nothing at the path.
        if (exists(event.path)) paths.push_back(event.path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}  // namespace

std::shared_ptr<FolderWatch> FolderWatch::make(const std::vector<std::string>& paths, double latency,
                                               Handler handler, Reach reach) {
    std::vector<std::string> present;
    for (const std::string& path : paths)
        if (exists(path)) present.push_back(path);
    if (present.empty()) return nullptr;

    // The stream owns the handler, so a handler that lets go of its own
    // watch is not destroyed while it runs.
    auto stream = FolderEventStream::start(
        present, latency,
        [handler = std::move(handler)](const auto& events) {
            std::vector<std::string> paths = reportable(events);
            if (!paths.empty()) handler(paths);
        },
        reach == Reach::tree);
    if (!stream) return nullptr;
    return std::shared_ptr<FolderWatch>(new FolderWatch(std::move(stream)));
}

std::vector<std::string> FolderWatch::startupFolders(const Environment& env) {
    return {(env.home / "Library/LaunchAgents").string(), env.under("/Library/LaunchAgents").string(),
            env.under("/Library/LaunchDaemons").string()};
}

FolderWatch::FolderWatch(std::unique_ptr<FolderEventStream> stream) : stream_(std::move(stream)) {}

FolderWatch::~FolderWatch() = default;
