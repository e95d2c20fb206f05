#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Runs `body` in a child process with a mount namespace of its own, so that
// the mounts it makes are seen by nobody else and go with it. Returns what
// `body` returned, or nothing when the namespace cannot be made (it needs
// root, as in CI) or the child failed.
std::optional<std::string> inPrivateMounts(const std::function<std::string()>& body);

// Mounts the folder `from` a second time, at the existing folder `at`.
bool bindMount(const std::filesystem::path& from, const std::filesystem::path& at);

// Mounts a read-only overlay of the folder `from` at the existing folder
// `at`: the same files, shown under a device of the overlay's own, as a
// mirror of a folder (an overlay, a FUSE bind) shows them. `empty` is an
// empty folder, the overlay's second layer.
bool mirrorMount(const std::filesystem::path& from, const std::filesystem::path& at,
                 const std::filesystem::path& empty);

// The same with the child's exit status as the answer: 0 when `body` returned
// true, 1 when it returned false, `cannotMount` when no namespace could be
// made here (no privilege, or the kernel refuses), other values when the
// child failed.
inline constexpr int cannotMount = 77;
int privateMountsStatus(const std::function<bool()>& body);

// Mounts a fresh memory file system of `size` (as mount takes it: "64m",
// "16k") on the existing folder `at`; with `inodes`, it holds no more than
// that many files and folders, its own top folder included.
bool mountMemory(const std::filesystem::path& at, const std::string& size = "64m",
                 std::optional<unsigned> inodes = std::nullopt);

// True when /dev/shm lies on another file system than the temporary folder:
// a move from one to the other crosses volumes without any mount of our own.
bool separateShm();
