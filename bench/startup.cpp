// Starting the program is paid by every headless run: `kelvra-vima
// --clean-dry-run` on an empty home, as a whole process, must end within a
// fixed ceiling (jdupes on an empty folder, a program that starts and finds
// nothing, is timed beside it), and the libraries the headless program loads
// are counted: neither the window toolkit nor a media library or image codec
// may be among them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "fixtures/ScratchFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The whole run, start to end: it writes its report durably and probes the
// system folders, which a smaller program that only starts does not.
constexpr double kCeilingMs = 10.0;
constexpr int kRuns = 9;
// What only a window, a sound or a photo needs.
constexpr const char* kNotForHeadless[] = {"libQt6", "libheif", "libjpeg", "libpng", "libtiff",
                                           "libpulse", "libasound", "libgst", "libavcodec", "libde265",
                                           "libx265", "libdav1d", "libaom"};

// Runs `args` with `extra` added to the environment; standard output into
// `out` when given, else dropped. The exit status, or -1.
int run(const std::vector<std::string>& args, const std::vector<std::string>& extra, std::string* out = nullptr) {
    std::vector<std::string> kept;
    for (char** each = environ; *each; ++each) kept.emplace_back(*each);
    kept.insert(kept.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& each : kept) envp.push_back(each.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    if (out && ::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (out)
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    else
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // jdupes says on standard error that it found nothing.
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(fds[1]);
        char block[4096];
        ssize_t n;
        while (error == 0 && (n = ::read(fds[0], block, sizeof block)) > 0) out->append(block, std::size_t(n));
        ::close(fds[0]);
    }
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
    ScratchFolder scratch("vima-bench-startup");
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "empty");
    const std::string home = "HOME=" + (scratch / "home").string();
    const std::string report = (scratch / "dry.json").string();
    bool ok = true;

    std::string loaded;
    run({VIMA_PROGRAM, "--clean-dry-run", report}, {home, "LD_TRACE_LOADED_OBJECTS=1"}, &loaded);
    int libraries = 0;
    std::string names;
    std::vector<std::string> misplaced;
    for (std::size_t at = 0; at < loaded.size();) {
        const std::size_t end = std::min(loaded.find('\n', at), loaded.size());
        const std::string line = loaded.substr(at, end - at);
        at = end + 1;
        if (line.find("=>") == std::string::npos && line.find("ld-linux") == std::string::npos) continue;
        ++libraries;
        const std::size_t from = line.find_first_not_of(" \t");
        names += " " + line.substr(from, line.find(' ', from) - from);
        for (const char* name : kNotForHeadless)
            if (line.find(name) != std::string::npos) misplaced.push_back(line);
    }
    std::printf("kelvra-vima --clean-dry-run loads %d shared libraries:%s\n", libraries, names.c_str());
    for (const auto& line : misplaced) std::printf("  not for a headless run:%s\n", line.c_str());

    // Each runs once untimed to warm the page cache, then the two take turns.
    const std::vector<std::string> ourRun{VIMA_PROGRAM, "--clean-dry-run", report};
    const std::vector<std::string> peerRun{"jdupes", "-r", (scratch / "empty").string()};
    ok = run(ourRun, {home}) == 0;
    const bool peerOk = run(peerRun, {}) == 0;
    const std::vector<double> best = bench::bestInTurns(
        {[&] { ok = run(ourRun, {home}) == 0 && ok; }, [&] { peerOk ? run(peerRun, {}) : 0; }}, kRuns);
    ok = ok && fs::exists(report);
    bench::figure("start-up: --clean-dry-run, empty home, best of 9", best[0], "ms", kCeilingMs);
    if (peerOk) std::printf("%-44s %10.2f ms   (beside it)\n", "jdupes -r on an empty folder, best of 9", best[1]);
    if (!misplaced.empty()) std::printf("MISSED: the headless program loads what only a window needs\n");
    if (!ok) std::printf("the dry run failed or wrote no report\n");
    return ok ? 0 : 1;
}
