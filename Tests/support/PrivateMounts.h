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
