// The cost of one external program run, set against the least any runner
// must do: start the program with its output on a pipe, read the pipe to its
// end into memory and wait for the exit, timed here beside ours on the same
// programs and the same bytes.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "base/FileIO.h"
#include "base/Shell.h"

// posix_spawn is handed this process's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// This is the baseline runner, with no extras. It returns an empty string when the pipe cannot be
// made, and it neither reads nor waits when the spawn fails.
std::string plainRun(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] is used as a path, with no PATH search, so callers pass absolute paths.
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    // The output is read in 64 KiB blocks until end-of-file.
    static char block[64 * 1024];
    ssize_t n;
    while (error == 0 && (n = ::read(fds[0], block, sizeof block)) > 0) out.append(block, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (error == 0) ::waitpid(pid, &status, 0);
    return out;
}

// Lines of tool-like text, `bytes` long.
std::string toolOutput(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    for (long line = 0; text.size() < bytes; ++line)
        text += "/Users/someone/Library/Caches/com.vendor.app/entry-" + std::to_string(line) + "\t4096\tok\n";
    // Whole lines are added until the text reaches `bytes`, then the last line is cut so the
    // length is exact.
    text.resize(bytes);
    return text;
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vima-bench-shell-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, hence the writable buffer.
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path root = pattern;
    const fs::path file = root / "output.txt";
    const std::string bytes = toolOutput(20'000'000);
    if (!FileIO::writeAtomically(file, bytes)) return 2;
    bool ok = true;

    constexpr int runs = 200;
    int wrong = 0;
    auto start = bench::Clock::now();
    // A run counts as wrong when its exit status is not 0.
    for (int i = 0; i < runs; ++i) wrong += Shell::exec("/bin/true", {}, 10, nullptr).status != 0;
    double ours = bench::per<std::milli>(start, runs);
    start = bench::Clock::now();
    for (int i = 0; i < runs; ++i) plainRun({"/bin/true"});
    double peers = bench::per<std::milli>(start, runs);
    // A target of 1.2 allows ours up to 1.2 times the plain spawn's time.
    bench::share("run of /bin/true", ours, peers, "plain spawn", "ms", 1.2);
    ok &= bench::expect(wrong == 0, std::to_string(wrong) + " runs of /bin/true failed");

    // Warm: the file is in the page cache for both.
    std::string collected = Shell::exec("/bin/cat", {file.string()}, 30, nullptr).stdoutText;
    ok &= bench::expect(collected == bytes, "20 MB collected differ from what cat was given");
    ours = bench::bestOf3([&] { collected = Shell::exec("/bin/cat", {file.string()}, 30, nullptr).stdoutText; });
    ok &= bench::expect(collected == bytes, "20 MB collected differ from what cat was given");
    std::string plain;
    peers = bench::bestOf3([&] { plain = plainRun({"/bin/cat", file.string()}); });
    ok &= bench::expect(plain == bytes, "the plain run of cat read other bytes");
    bench::share("run of cat collecting 20 MB of output", ours, peers, "plain read", "ms", 1.2);

    constexpr int lines = 50;
    const ShellRunner runner(10);
    start = bench::Clock::now();
    // Each line must answer exactly "word\n".
    for (int i = 0; i < lines; ++i) wrong += runZshLine(runner, "echo word").stdoutText != "word\n";
    ours = bench::per<std::milli>(start, lines);
    start = bench::Clock::now();
    for (int i = 0; i < lines; ++i) plainRun({"/bin/zsh", "-c", "echo word"});
    peers = bench::per<std::milli>(start, lines);
    bench::share("zsh command line", ours, peers, "plain spawn", "ms", 1.2);
    ok &= bench::expect(wrong == 0, std::to_string(wrong) + " zsh lines answered wrongly");

    // The temporary folder and the 20 MB file in it are removed before the run reports.
    FileIO::removeItem(root);
    return ok ? 0 : 1;
}
