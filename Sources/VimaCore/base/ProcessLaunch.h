#pragma once

#include <spawn.h>
#include <sys/types.h>

// The parts of starting and watching a program that differ between systems.
namespace ProcessLaunch {
// A pipe whose two ends are marked close-on-exec from the start, so that a
// program started by another thread at the same moment cannot inherit them.
// False, with errno set, on failure.
bool makePipe(int fds[2]);

// Makes the program started with `actions` and `attributes` inherit only
// descriptors 0, 1 and 2. Call after adding the other file actions.
// False, with errno set, when the system cannot arrange it.
bool inheritOnlyStandardDescriptors(posix_spawn_file_actions_t* actions,
                                    posix_spawnattr_t* attributes);

// Asks for a pipe of at least `bytes`, so that a program writing much output
// is woken less often; best effort, the pipe keeps its size where the system
// refuses.
void widenPipe(int fd, int bytes);

// A descriptor that polls readable once the child `pid` has ended, or -1
// where the system offers none (callers then poll waitpid). The caller
// closes it.
int exitDescriptor(pid_t pid);
}  // namespace ProcessLaunch
