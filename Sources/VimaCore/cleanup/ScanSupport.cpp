#include "cleanup/ScanSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace ScanSupport {

bool exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::vector<std::string>> names(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<std::string> result;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return std::nullopt;
            break;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        result.emplace_back(name);
    }
    return result;
}

std::filesystem::path appended(const std::filesystem::path& home, std::string_view relative) {
    std::string path = home.string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    if (!path.ends_with('/')) path += '/';
    path.append(relative);
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

}  // namespace ScanSupport
