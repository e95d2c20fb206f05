#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Checkup rules ignored for a time or for good, in "ignored-checks.json".
struct IgnoreList {
    struct Entry {
        std::string id;
        std::optional<std::chrono::system_clock::time_point> until;  // absent: for good
        bool operator==(const Entry&) const = default;
    };

    std::filesystem::path file;
    explicit IgnoreList(std::filesystem::path file) : file(std::move(file)) {}

    std::vector<Entry> load() const;
    // The ids still in force at `now`; drops expired entries from the file.
    std::set<std::string> active(std::chrono::system_clock::time_point now) const;
    void save(const std::vector<Entry>& entries) const;
    void ignore(const std::string& id, std::optional<std::chrono::system_clock::time_point> until) const;
    void stopIgnoring(const std::string& id) const;
};
