#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/UniqueFd.h"

// A private folder in the system's temporary folder that one run of the
// program keeps for what it hands other programs (a list of targets, a
// sample, an unpacked archive), removed when the value goes. The run holds a
// lock on the folder for as long as it lives, and the system lets go of the
// lock when the run ends however it ends: a later run can tell the folders
// of runs that were killed from those still in use, and removes the former.
class RunFolder {
public:
    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&& other) noexcept;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder();

    // A new folder for this user alone, named `prefix` and random letters,
    // after the folders of that prefix left by runs that are gone were
    // removed. Nothing when none can be made.
    static std::optional<RunFolder> make(std::string_view prefix);
    static std::optional<RunFolder> make(std::string_view prefix, const std::filesystem::path& base);

    // Removes this user's folders named `prefix`... in `base` whose run is gone.
    static void sweep(std::string_view prefix, const std::filesystem::path& base);

    // What the program's own folders are named after, one for each use.
    static constexpr std::string_view privacyPrefix = "kelvra-vima-privacy-";
    static constexpr std::string_view scanPrefix = "kelvra-vima-scan-";
    static constexpr std::string_view unpackPrefix = "kelvra-vima-unpack-";
    static constexpr std::string_view checkPrefix = "kelvra-vima-check-";
    static constexpr std::array<std::string_view, 4> programPrefixes = {privacyPrefix, scanPrefix, unpackPrefix,
                                                                        checkPrefix};

    // Removes this user's folders of every one of those uses in `base` whose
    // run is gone. Each run does so as it starts, so that what a killed run
    // left goes with the next run, whatever that run does.
    static void sweepEarlierRuns(const std::filesystem::path& base = temporary());

    // The system's temporary folder.
    static std::filesystem::path temporary();

    const std::filesystem::path& path() const { return path_; }

    // A new file `name` in the folder holding `data`, written whole but not
    // flushed to the disk: it lives no longer than the run. Its path, or
    // nothing when it cannot be written (or the name is taken).
    std::optional<std::filesystem::path> put(std::string_view name, std::string_view data) const;

    // Removes the folder now; a second call does nothing.
    void remove();

private:
    RunFolder(std::filesystem::path path, UniqueFd lock) : path_(std::move(path)), lock_(std::move(lock)) {}
    std::filesystem::path path_;
    UniqueFd lock_;
};
