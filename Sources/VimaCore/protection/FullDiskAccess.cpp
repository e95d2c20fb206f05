#include "protection/FullDiskAccess.h"

#include <system_error>

#include "base/FileIO.h"

namespace fs = std::filesystem;

namespace DiskAccess {

const std::array<std::string_view, 5> probes = {
    "Library/Application Support/com.apple.TCC",
    "Library/Mail",
    "Library/Safari",
    "Library/Messages",
    "Library/Cookies",
};

Status status(const fs::path& home) {
    int failed = 0;
    for (std::string_view probe : probes) {
        const fs::path folder = home / probe;
        std::error_code ec;
        if (!fs::exists(folder, ec)) continue;
        // A plain file in a probe's place cannot be listed either.
        if (!FileIO::names(folder)) ++failed;
    }
    // A home without any of the protected folders (a system that guards
    // none) has nothing to grant: the program reads all there is.
    return {failed == 0, failed};
}

}  // namespace DiskAccess
