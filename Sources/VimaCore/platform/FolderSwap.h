#pragma once

#include <filesystem>

// Two entries of one file system trading places in one step, so that no
// reader ever finds either name missing.
namespace FolderSwap {
// 0, or the errno value; ENOTSUP where the system cannot swap in one step.
int swap(const std::filesystem::path& a, const std::filesystem::path& b);
}  // namespace FolderSwap
