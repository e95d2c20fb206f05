#include "support/KillableWait.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

void waitKillably(int ready) {
    const pid_t parent = ::getpid();
    // Without CLONE_VM the child has a copy of the memory, so it may go on
    // on this stack; the parent waits all the same until it execs or ends.
    const long child = ::syscall(SYS_clone, CLONE_VFORK | SIGCHLD, 0, nullptr, nullptr, 0);
    if (child != 0) return;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) ::_exit(1);
    for (;;) ::pause();
}
