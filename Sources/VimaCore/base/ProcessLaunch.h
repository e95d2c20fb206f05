#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

// The parts of starting and watching a program that differ between systems.
namespace ProcessLaunch {
// A pipe whose two ends are marked close-on-exec from the start, so that a
// program started by another thread at the same moment cannot inherit them.
// False, with errno set, on failure.
bool makePipe(int fds[2]);

// What a program is started with.
struct Start {
    const char* path;
    // Each list ends with a null pointer.
    char* const* argv;
    char* const* envp;
    // Its standard output and error; its standard input is /dev/null.
    int out;
    int err;
};

// Starts the program with default signal handling and nothing blocked, in a
// process group of its own (numbered by its id), inheriting no descriptor
// but the three standard ones. Where the system can, it is also killed the
// moment the thread that started it ends, and with it this whole process:
// a run that is killed leaves none of its programs behind. 0 with `pid` set,
// or the errno value of what failed (the program's own start included).
int start(const Start& program, pid_t& pid);

// Asks for a pipe of at least `bytes`, so that a program writing much output
// is woken less often; best effort, the pipe keeps its size where the system
// refuses.
void widenPipe(int fd, int bytes);

// A descriptor that polls readable once the child `pid` has ended, or -1
// where the system offers none (callers then poll waitpid). The caller
// closes it.
int exitDescriptor(pid_t pid);

// The time process `pid` has been on a processor, all its threads together,
// in the system's clock ticks: a number that grows while it works. Nothing
// when there is no such process.
std::optional<std::uint64_t> processorTime(pid_t pid);
}  // namespace ProcessLaunch
