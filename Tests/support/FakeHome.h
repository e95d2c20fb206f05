#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A temporary folder shaped by the test: a Mac-like home folder, a system
// root, or both. Removed with everything in it when the object goes.
class FakeHome {
public:
    FakeHome();
    // The folder made inside `parent` (another file system, say) instead of
    // the temporary folder.
    explicit FakeHome(const std::filesystem::path& parent);
    ~FakeHome();
    FakeHome(const FakeHome&) = delete;
    FakeHome& operator=(const FakeHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }
    std::string path(std::string_view relative) const { return (root_ / relative).string(); }

    // A file with `bytes` allocated for real (fallocate), parents created.
    std::filesystem::path file(std::string_view relative, std::int64_t bytes = 0);
    // A file holding exactly `content`.
    std::filesystem::path text(std::string_view relative, std::string_view content);
    std::filesystem::path folder(std::string_view relative);
    // A symbolic link at `relative` pointing to `target` (taken as given:
    // relative targets stay relative).
    std::filesystem::path link(std::string_view relative, const std::filesystem::path& target);
    // Sets access and modification times, seconds since the epoch.
    void touch(std::string_view relative, std::int64_t secondsSinceEpoch);

private:
    std::filesystem::path root_;
};

// The allocated size of one entry (lstat's st_blocks × 512), for expectations.
std::int64_t allocatedSize(const std::filesystem::path& path);
