/*
 * Answers the system's path questions from the environment, the password database and the kernel's
 * /proc view of this process. applicationSupport is built on home, which tries HOME first, then
 * the user's password entry, and falls back to "/". under maps an absolute path into a test root,
 * and ownProgram reads the running program's own link.
 */
#include "platform/SystemPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

namespace SystemPaths {

// With root "/tmp/fx" and "/Library", the leading slash is stripped and the result is
// "/tmp/fx/Library". Appending an absolute path unstripped would replace the root instead.
fs::path under(const fs::path& base, std::string_view absolute) {
    if (base == "/") return fs::path(absolute);
    std::string_view rest = absolute;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? base : base / rest;
}

std::optional<fs::path> ownProgram() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program;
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
    // A relative XDG_DATA_HOME is passed over, so the default under home is used.
    if (auto value = environment("XDG_DATA_HOME"); value && fs::path(*value).is_absolute()) return *value;
    return home() / ".local" / "share";
}

// Linux keeps no per-user Darwin cache folder.
std::optional<fs::path> darwinUserCacheDir() { return std::nullopt; }

}  // namespace SystemPaths
