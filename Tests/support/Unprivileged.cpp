/*
 * Forks to run a test body with root dropped, and reports how the child ended as one integer.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

UserIds unprivilegedUser() {
    const struct passwd* nobody = getpwnam("nobody");
    return nobody ? UserIds{nobody->pw_uid, nobody->pw_gid} : UserIds{65534, 65534};
}

int runUnprivileged(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0) {
            const UserIds user = unprivilegedUser();
            // Supplementary groups go first, then the group, then the user: once setuid drops root
            // the others could no longer be changed. Any failure exits with 3, which a body result
            // never gives.
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(3);
        }
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal maps to 128 plus the signal number, as shells report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool permissionsApply() { return geteuid() != 0; }
