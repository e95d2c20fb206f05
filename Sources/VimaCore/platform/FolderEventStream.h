#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The bits of one file-system event, numbered as the Mac's event stream
// numbers them.
namespace FolderEventFlag {
inline constexpr std::uint32_t itemCreated = 0x100;
inline constexpr std::uint32_t itemRemoved = 0x200;
inline constexpr std::uint32_t itemInodeMetaMod = 0x400;
inline constexpr std::uint32_t itemRenamed = 0x800;
inline constexpr std::uint32_t itemModified = 0x1000;
inline constexpr std::uint32_t itemIsFile = 0x10000;
inline constexpr std::uint32_t itemIsDir = 0x20000;
inline constexpr std::uint32_t itemIsSymlink = 0x40000;
}  // namespace FolderEventFlag

struct FolderEvent {
    std::string path;
    std::uint32_t flags = 0;
};

// The platform's stream of file-system events under a set of paths, each
// folder with everything below it, folders made later included. A folder
// asked for that is removed, or renamed, is no longer watched under either
// name; when a folder of its name appears again at its path (made anew or
// moved back), it is watched again and what it holds then is reported as
// created. Only the folders themselves come back this way, not their parents.
class FolderEventStream {
public:
    using Deliver = std::function<void(const std::vector<FolderEvent>&)>;

    // Starts watching `paths` (all of which exist). Events are gathered into
    // batches, each closed `latency` seconds after its first event, and
    // handed to `deliver` one batch at a time on a thread of the stream's
    // own. Nothing when the stream cannot be made or no path can be watched.
    // Without `subfolders`, only what arrives in, leaves or changes directly
    // inside each folder is told, and arming it never walks below.
    static std::unique_ptr<FolderEventStream> start(const std::vector<std::string>& paths, double latency,
                                                    Deliver deliver, bool subfolders = true);

    // Stops the stream. Once it returns, `deliver` is not called again; a
    // batch being delivered on another thread is waited for. Also safe from
    // inside `deliver`, which then finishes its batch and is not called again.
    ~FolderEventStream();

    FolderEventStream(const FolderEventStream&) = delete;
    FolderEventStream& operator=(const FolderEventStream&) = delete;

private:
    struct Impl;
    explicit FolderEventStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
