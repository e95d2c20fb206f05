/*
 * Lists the cloud folders of a home folder and the files in them whose content is on this
 * computer, and asks the cloud service to free chosen copies. `roots` finds iCloud Drive and each
 * visible folder of Library/CloudStorage. `scan` walks each root, keeps regular local files with
 * allocated blocks, sorts them largest first and cuts the list to the limit. `unsync` evicts each
 * file and collects the reasons for any failures.
 */
#include "cleanup/CloudScanner.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "base/FileIO.h"
#include "cleanup/TreeWalk.h"
#include "base/StopFlag.h"
#include "platform/CloudFiles.h"
#include "platform/FileSize.h"
#include "foundation/Localization.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view iCloudFolder = "Library/Mobile Documents/com~apple~CloudDocs";
constexpr std::string_view storageFolder = "Library/CloudStorage";

struct ProviderRow {
    std::string_view prefix;  // of the lowercased folder name
    std::string_view id;
    std::string_view name;
};
// First match wins; a folder of any other service is "other" under its own name.
constexpr ProviderRow providerRows[] = {
    {"googledrive", "google", "Google Drive"},
    {"onedrive", "onedrive", "OneDrive"},
    {"dropbox", "dropbox", "Dropbox"},
};

// The no-service case gets a localized text; every other failure passes the service's own
// description through.
std::string evictReason(const CloudFiles::EvictFailure& failure) {
    if (failure.kind == CloudFiles::EvictFailure::Kind::noCloudService)
        return T("This computer has no cloud service that can free the local copy.",
                 "이 컴퓨터에는 로컬 사본을 비울 수 있는 클라우드 서비스가 없습니다.");
    return failure.description;
}

std::string lowercased(std::string text) {
    // The cast to unsigned char keeps bytes of UTF-8 names from reaching tolower as negative
    // values, which is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}


}  // namespace

// Sums only the files left after `scan` cut the list, so it can be less than all local content.
std::int64_t CloudProvider::downloaded() const {
    std::int64_t total = 0;
    for (const CloudFile& f : files) total += f.bytes;
    return total;
}

CloudScanner::CloudScanner(fs::path home) : home(std::move(home)) {}

std::vector<CloudScanner::Root> CloudScanner::roots() const {
    std::vector<Root> roots;
    std::error_code error;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    if (fs::path icloud = home / iCloudFolder; fs::exists(icloud, error)) roots.push_back({"icloud", "iCloud Drive", icloud});

    const fs::path storage = home / storageFolder;
    // A missing or unreadable CloudStorage folder gives no names, leaving at most the iCloud root.
    std::vector<std::string> names = FileIO::names(storage).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.starts_with('.')) continue;
        const std::string lower = lowercased(name);
        // For example, "OneDrive-Personal" lowercases to "onedrive-personal", matches the
        // "onedrive" prefix and becomes id "onedrive" with name "OneDrive".
        Root root{"other", name, storage / name};
        for (const ProviderRow& row : providerRows) {
            if (lower.starts_with(row.prefix)) {
                root.id = row.id;
                root.name = row.name;
                break;
            }
        }
        roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<CloudProvider> CloudScanner::scan(int limit) const {
    std::vector<CloudProvider> providers;
    for (const Root& root : roots()) {
        CloudProvider provider{root.id, root.name, root.url, {}};
        provider.files = TreeWalk::collect<CloudFile>(root.url, [&](const TreeWalk::Entry& entry, std::vector<CloudFile>& out) {
            // Returning false ends the walk once the stop flag is set.
            if (stop && stop->stopped()) return false;
            if (!S_ISREG(entry.st.st_mode) || !isLocal(entry.path)) return true;
            // An evicted file keeps its entry but has no blocks on disk.
            std::int64_t bytes = FileSize::allocated(entry.st);
            // Files with no allocated blocks, such as empty ones, are dropped.
            if (bytes >= 1) out.push_back({entry.path, bytes, FileIO::date(entry.st.st_mtim)});
            return true;
        });
        std::stable_sort(provider.files.begin(), provider.files.end(),
                         [](const CloudFile& a, const CloudFile& b) { return a.bytes > b.bytes; });
        // A negative limit counts as zero, so `scan(-3)` returns every provider with no files.
        if (provider.files.size() > static_cast<std::size_t>(std::max(limit, 0))) {
            provider.files.resize(static_cast<std::size_t>(std::max(limit, 0)));
        }
        providers.push_back(std::move(provider));
    }
    return providers;
}

bool CloudScanner::isLocal(const fs::path& file) {
    std::optional<CloudFiles::State> state = CloudFiles::state(file);
    // A file whose state cannot be read, or that no service manages, counts as local.
    if (!state || !state->ubiquitous) return true;
    return state->downloaded;
}

std::vector<std::pair<std::string, std::string>> CloudScanner::unsync(const std::vector<CloudFile>& files) {
    std::vector<std::pair<std::string, std::string>> failures;
    for (const CloudFile& file : files) {
        std::optional<CloudFiles::EvictFailure> failure = CloudFiles::evict(file.path);
        // A failure does not stop the loop; the remaining files are still tried.
        if (failure) failures.emplace_back(file.path, evictReason(*failure));
    }
    return failures;
}
