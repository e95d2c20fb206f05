#include "cleanup/ScanSupport.h"

#include <sys/stat.h>

namespace ScanSupport {

bool exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::filesystem::path appended(const std::filesystem::path& home, std::string_view relative) {
    std::string path = home.string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    if (!path.ends_with('/')) path += '/';
    path.append(relative);
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

}  // namespace ScanSupport
