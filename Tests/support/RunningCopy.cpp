/*
 * Writes /bin/sleep's bytes plus the tail to the path, makes it executable and spawns it as "sleep
 * 600"; the destructor kills and reaps it.
 */
#include "support/RunningCopy.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "base/FileIO.h"

extern char** environ;

RunningCopy::RunningCopy(const std::filesystem::path& path, std::string_view tail) {
    const auto sleep = FileIO::read("/bin/sleep");
    if (!sleep || !FileIO::writeAtomically(path, *sleep + std::string(tail), true) || ::chmod(path.c_str(), 0755) != 0)
        return;
    char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return;
    pid_ = pid;
    // Running once its image is the copy, not the program that started it.
    const std::filesystem::path image = "/proc/" + std::to_string(pid) + "/exe";
    // Until the child has exec'd, /proc/<pid>/exe still names the test program; a failed read
    // gives an empty path and the loop goes on.
    for (std::error_code error; std::filesystem::read_symlink(image, error) != path;) std::this_thread::yield();
}

RunningCopy::~RunningCopy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
