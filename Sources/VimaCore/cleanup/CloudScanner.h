#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CloudFiles.h"

class StopFlag;
struct Environment;

// A file of a cloud folder whose content is held on this computer.
struct CloudFile {
    std::string path;
    std::int64_t bytes = 0;  // allocated on disk
    std::optional<std::chrono::system_clock::time_point> modified;

    const std::string& id() const { return path; }
    bool operator==(const CloudFile&) const = default;
};

// One cloud service's folder and its largest local files.
struct CloudProvider {
    std::string id;  // "icloud", "google", "onedrive", "dropbox" or "other"
    std::string name;
    std::filesystem::path root;
    std::vector<CloudFile> files;  // largest first

    // The listed files only, not every local file of the provider.
    std::int64_t downloaded() const;
    bool operator==(const CloudProvider&) const = default;
};

// Finds the cloud folders of a home folder, lists the local copies in them
// and frees chosen copies; the files stay in the cloud.
struct CloudScanner {
    struct Root {
        std::string id;
        std::string name;
        std::filesystem::path url;

        bool operator==(const Root&) const = default;
    };

    std::filesystem::path home;
    std::shared_ptr<StopFlag> stop;
    // The system's cloud-sync service.
    CloudFiles::Service cloud;

    // The environment's home folder and cloud service.
    explicit CloudScanner(const Environment& env);

    // iCloud Drive first, then the folders of Library/CloudStorage by name.
    std::vector<Root> roots() const;

    // One provider per root, each with at most `limit` files.
    std::vector<CloudProvider> scan(int limit) const;

    // True unless the file is managed by a cloud service and its content is
    // not on this computer.
    bool isLocal(const std::filesystem::path& file) const;

    // Frees the local copy of each file. Returns (path, reason) for each file
    // that could not be freed, in input order.
    std::vector<std::pair<std::string, std::string>> unsync(const std::vector<CloudFile>& files) const;
};
