/*
 * Path helpers for the scan: an existence check by stat, which follows links, and a string join of
 * `home` and a relative path, with trailing slashes trimmed before and after the join.
 */
#include "cleanup/ScanSupport.h"

#include <sys/stat.h>

#include "base/Text.h"

namespace ScanSupport {

bool exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::filesystem::path appended(const std::filesystem::path& home, std::string_view relative) {
    std::string path(Text::withoutTrailingSlashes(home.string()));
    if (!path.ends_with('/')) path += '/';
    path.append(relative);
    return std::string(Text::withoutTrailingSlashes(path));
}

}  // namespace ScanSupport
