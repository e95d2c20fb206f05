/*
 * Finds the user's own sandboxed applications by walking /proc. Each numeric directory the user
 * owns has its environment read for an application identifier, and process ids are grouped under
 * that identifier, lowest first. quit sends a terminate or kill signal to every process of an
 * application and reports nothing back.
 */
#include "model/RunningApps.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "base/FileIO.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view appIdKey = "FLATPAK_ID=";

// The application identifier in a process's environment, empty when it has
// none or the environment cannot be read (another user's process).
std::string appId(const fs::path& process) {
    // The environment file holds entries separated by NUL bytes.
    const std::optional<std::string> environment = FileIO::read(process / "environ");
    if (!environment) return {};
    std::string_view rest = *environment;
    // Walks the entries one at a time, so "A=1\0FLATPAK_ID=a.b.C\0" yields "a.b.C".
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        if (entry.starts_with(appIdKey)) return std::string(entry.substr(appIdKey.size()));
        // A final entry without a trailing NUL ends the walk.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

class SessionApps final : public RunningApps {
public:
    std::vector<RunningApp> list() override {
        std::map<int, std::string> ids;
        std::error_code ec;
        const uid_t me = ::getuid();
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            int pid = 0;
            // Only numeric names are processes. Entries such as "self" fail the parse and are
            // skipped.
            if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
            struct stat st {};
            // The owner of the process directory decides membership, so other users' processes are
            // left out before their environment is read.
            if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
            if (std::string id = appId(entry.path()); !id.empty()) ids.emplace(pid, std::move(id));
        }
        // Process order, so an application's first process leads its list.
        std::vector<RunningApp> apps;
        // The std::map orders by process id, so the lowest id of each application comes first.
        for (const auto& [pid, id] : ids) {
            auto same = std::find_if(apps.begin(), apps.end(), [&wanted = id](const RunningApp& a) { return a.bundleID == wanted; });
            if (same == apps.end()) {
                // The name is the part after the last dot, so "a.b.C" gives "C". With no dot,
                // rfind gives npos, npos + 1 wraps to 0, and the whole identifier becomes the
                // name.
                const std::string last = id.substr(id.rfind('.') + 1);
                apps.push_back(RunningApp{id, last, std::nullopt, true, {pid}});
            } else {
                same->pids.push_back(pid);
            }
        }
        return apps;
    }

    void quit(const RunningApp& app, bool force) override {
        // SIGTERM asks the process to end and SIGKILL ends it. Failures of kill are ignored.
        for (int pid : app.pids) ::kill(pid, force ? SIGKILL : SIGTERM);
    }
};

}  // namespace

std::shared_ptr<RunningApps> RunningApps::session() { return std::make_shared<SessionApps>(); }
