#include "foundation/SafetyGuard.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "base/FileIO.h"
#include "base/Text.h"
#include "foundation/AdminTask.h"
#include "foundation/Environment.h"
#include "platform/SystemPaths.h"

namespace fs = std::filesystem;

const std::vector<std::string> SystemFolders::adminRoots = {
    "/Library/Caches",
    "/Library/Logs",
    "/private/var/log",
    "/Users/Deleted Users",
};

namespace {

// In the order of the enumeration. Shown as they are in every language, as
// the skipped items always were.
constexpr std::string_view refusalTexts[] = {
    "protected",
    "top-level folder",
    "already in Trash",
    "outside your home folder",
    "needs administrator",
    "needs administrator to trash",
};

// Sub-folders of the home folder that are never cleaned, whatever lies below.
constexpr std::string_view protectedInHome[] = {"Library/Keychains", "Library/Mobile Documents", "Library/Messages"};

std::optional<std::string> realPath(const fs::path& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// True when `path` lies directly inside `root` (one component more).
bool directlyInside(std::string_view path, const std::string& root) {
    return path.starts_with(root + "/") && FileIO::componentCount(path) == FileIO::componentCount(root) + 1;
}

// True when `path` lies directly inside one of the system folders `roots`.
bool directlyInsideOneOf(std::string_view path, const std::vector<std::string>& roots, const fs::path& base) {
    for (const std::string& root : roots)
        if (directlyInside(path, SystemPaths::under(base, root).string())) return true;
    return false;
}

}  // namespace

std::string refusalText(Refusal reason) { return std::string(refusalTexts[static_cast<std::size_t>(reason)]); }

fs::path SafetyGuard::resolved(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) absolute = path;
    if (auto whole = realPath(absolute)) return *whole;
    // Resolve the longest prefix that exists; the rest is taken as written.
    std::vector<fs::path> parts(absolute.begin(), absolute.end());
    for (std::size_t keep = parts.size(); keep-- > 1;) {
        fs::path prefix;
        for (std::size_t i = 0; i < keep; ++i) prefix /= parts[i];
        if (auto base = realPath(prefix)) {
            fs::path result = *base;
            for (std::size_t i = keep; i < parts.size(); ++i) result /= parts[i];
            return std::string(Text::withoutTrailingSlashes(result.lexically_normal().string()));
        }
    }
    return std::string(Text::withoutTrailingSlashes(absolute.lexically_normal().string()));
}

bool SafetyGuard::reachedThroughLink(const fs::path& path) const {
    const std::string h = home.string();
    auto below = [&h](const std::string& p) { return p.starts_with(h + "/"); };
    const std::vector<fs::path> parts(path.begin(), path.end());
    fs::path prefix;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix /= parts[i];
        struct stat st {};
        // Past a missing or unreadable folder nothing can be reached anyway.
        if (::lstat(prefix.c_str(), &st) != 0) return false;
        if (!S_ISLNK(st.st_mode)) continue;
        // A link that names the home folder itself is only another spelling
        // of it; one that lies in it, or leads below it, is not.
        const std::string where = resolved(prefix.parent_path()).string();
        if (where == h || below(where) || below(resolved(prefix).string())) return true;
    }
    return false;
}

SafetyGuard::SafetyGuard(const fs::path& home, const std::vector<fs::path>& applications, const fs::path& root,
                         const std::optional<fs::path>& darwinCache)
    : home(resolved(home)), root(root) {
    for (const fs::path& folder : applications) this->applications.push_back(resolved(folder));
    if (darwinCache) extraRoots.push_back(resolved(*darwinCache));
}

SafetyGuard::SafetyGuard(const Environment& env, const std::vector<fs::path>& applications)
    : SafetyGuard(env.home, applications, env.root, env.darwinUserCache) {}

std::optional<Refusal> SafetyGuard::refusal(const fs::path& path) const {
    const std::string p = resolved(path).string();
    const std::string h = home.string();
    if (p == h || p == "/") return Refusal::protectedItem;

    if (p.starts_with(h + "/")) {
        const std::string_view rel = std::string_view(p).substr(h.size() + 1);
        const std::size_t n = FileIO::componentCount(rel);
        if (n <= 1) {
            std::error_code ec;
            // Follows links, as the test for a folder does on the Mac.
            const fs::file_status status = fs::status(p, ec);
            if (!fs::exists(status) || fs::is_directory(status) || rel.starts_with(".")) return Refusal::topLevelFolder;
        }
        if (rel.starts_with("Library/") && n <= 2) return Refusal::topLevelFolder;
        if (rel.starts_with(".Trash")) return Refusal::alreadyInTrash;
        for (std::string_view folder : protectedInHome)
            if (rel.starts_with(folder)) return Refusal::protectedItem;
        return std::nullopt;
    }

    for (const fs::path& root : extraRoots)
        if (p.starts_with(root.string() + "/")) return std::nullopt;
    if (directlyInsideOneOf(p, SystemFolders::adminRoots, root)) return Refusal::needsAdministrator;
    if (directlyInsideOneOf(p, AdminTask::trashRoots, root)) return Refusal::needsAdministratorToTrash;
    if (p.ends_with(".app")) {
        for (const fs::path& folder : applications)
            if (directlyInside(p, folder.string())) return std::nullopt;
    }
    return Refusal::outsideHome;
}
