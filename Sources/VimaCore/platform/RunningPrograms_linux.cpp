#include "platform/RunningPrograms.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <thread>

#include "base/FileIO.h"

namespace RunningPrograms {

// ps -axo comm= gives names only here, so the paths come from each process's
// exe link, read whole; processes of other users hide it and are left out.
std::vector<std::string> executables() {
    std::vector<std::string> out;
    const auto names = FileIO::names("/proc");
    if (!names) return out;
    for (const auto& name : *names) {
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
        char target[PATH_MAX];
        const std::string link = "/proc/" + name + "/exe";
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        out.emplace_back(target, static_cast<std::size_t>(length));
    }
    return out;
}

std::size_t cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::string> onCore(std::size_t index) {
    static const char* const tool = "/usr/bin/taskset";
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::access(tool, X_OK) != 0 || ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) == 0) return {};
    std::size_t skip = index % static_cast<std::size_t>(CPU_COUNT(&set));
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        if (skip-- == 0) return {tool, "--cpu-list", std::to_string(cpu)};
    }
    return {};
}

// Linux gives no removable flag that matches a Mac's external volumes.
std::vector<std::string> removableVolumes() { return {}; }

// A bundle here has its helpers beside its resources; without one, the
// system's copy of the program is used.
std::optional<std::filesystem::path> helper(const std::string& name, const std::filesystem::path& resources) {
    for (const auto& candidate : {resources.parent_path() / "Helpers" / name, std::filesystem::path("/usr/bin") / name}) {
        std::error_code error;
        if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace RunningPrograms
