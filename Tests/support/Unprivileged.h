#pragma once

#include <sys/types.h>

#include <functional>

// The user and group a test hands files to or drops privileges to: nobody's.
struct UserIds {
    uid_t uid;
    gid_t gid;
};
UserIds unprivilegedUser();

// Runs `body` in a child process that has dropped root to an unprivileged
// user (nobody), so permission bits apply even when the tests run as root.
// Returns the child's exit status: 0 when `body` returned true, 1 when it
// returned false, other values when the child failed. When not root, the
// body runs in a child without a change of user.
int runUnprivileged(const std::function<bool()>& body);

// True when a folder with mode 000 would stop this process from listing it.
bool permissionsApply();
