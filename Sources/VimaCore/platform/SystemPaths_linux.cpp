#include "platform/SystemPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Overrides {
    std::mutex lock;
    std::optional<fs::path> root;
    std::optional<fs::path> darwinCache;
};

Overrides& overrides() {
    static Overrides instance;
    return instance;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

namespace SystemPaths {

fs::path root() {
    auto& o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.root.value_or(fs::path("/"));
}

void setRoot(std::optional<fs::path> root) {
    auto& o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.root = std::move(root);
}

fs::path under(std::string_view absolute) {
    const fs::path base = root();
    if (base == "/") return fs::path(absolute);
    std::string_view rest = absolute;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? base : base / rest;
}

fs::path home() {
    if (auto value = environment("HOME")) return *value;
    // getpwuid_r: other threads may be looking up users at the same time.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

fs::path applicationSupport() {
    if (auto value = environment("XDG_DATA_HOME"); value && fs::path(*value).is_absolute()) return *value;
    return home() / ".local" / "share";
}

std::optional<fs::path> darwinUserCacheDir() {
    auto& o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.darwinCache;
}

void setDarwinUserCacheDirOverride(std::optional<fs::path> directory) {
    auto& o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.darwinCache = std::move(directory);
}

}  // namespace SystemPaths
