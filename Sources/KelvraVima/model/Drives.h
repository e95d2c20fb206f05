#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One mounted file system, as the kernel lists it.
struct Mounted {
    std::string mountPoint;
    std::string source;
    std::string type;
    bool operator==(const Mounted&) const = default;
};

// The mounted file systems and which of them are external volumes.
struct Volumes {
    std::vector<Mounted> mounts;
    // The folders external volumes are mounted under.
    std::vector<std::filesystem::path> externalRoots{"/media", "/run/media", "/mnt", "/Volumes"};

    // Parses the text of /proc/self/mountinfo; broken lines are skipped.
    static std::vector<Mounted> parse(std::string_view mountinfo);
    // This process's view.
    static Volumes current();

    // The volume mounted exactly at `path` from a device, below one of the
    // external roots; nothing for any other path.
    std::optional<Mounted> external(const std::filesystem::path& path) const;
};

// Tidies an external volume before it goes: removes this user's Trash folder
// on it and every "._" file or folder, following no link and staying on the
// volume's own file system. A path that is not an external volume's mount
// point is refused (false) and nothing is touched; failures on the way are
// skipped.
bool cleanVolume(const std::filesystem::path& volume, unsigned uid, const Volumes& volumes);

// Ejects a volume; true when it is gone.
class DriveEjector {
public:
    virtual ~DriveEjector() = default;
    virtual bool eject(const std::string& volume) = 0;

    // The disk service on the system bus, given a minute to let go of the
    // volume; false when there is no such service.
    static std::shared_ptr<DriveEjector> diskService();
};
