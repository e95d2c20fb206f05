#pragma once

// Holds the calling thread in a wait of the kernel that no handled signal
// ends, only one that ends the process, as a read of a network volume that
// went away, or of a stalled FUSE folder, does: the wait of a parent for a
// child started with CLONE_VFORK, which never execs. The child writes a byte
// to `ready` once the thread waits, and goes with the thread that started it.
// Returns only when the child could not be started.
void waitKillably(int ready);
