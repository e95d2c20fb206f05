/*
 * Checks CloudScanner on a FakeHome. roots finds iCloud Drive and the folders under
 * Library/CloudStorage and names each provider, scan(limit) lists the largest files each provider
 * holds locally, and unsync asks the cloud service to free each file's local copy and returns the
 * failures. The fixture forces English so that messages compare as text. Tests swap in lambdas for
 * scanner.cloud.state or scanner.cloud.evict, so no real cloud provider is needed.
 */
#include "cleanup/CloudScanner.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "platform/CloudFiles.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* iCloud = "Library/Mobile Documents/com~apple~CloudDocs";

class CloudScannerTest : public ::testing::Test {
protected:
    // Cleared in TearDown so that later tests see the usual language again.
    void SetUp() override { Lang::setForced(std::string("en")); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    // Files named here answer with their cloud state (nothing: unreadable);
    // every other file is a plain local file.
    void cloudStates(std::map<std::string, std::optional<CloudFiles::State>> states) {
        CloudFiles::Service service;
        service.state = [states](const fs::path& file) -> std::optional<CloudFiles::State> {
            auto it = states.find(file.filename().string());
            if (it == states.end()) return CloudFiles::State{};
            return it->second;
        };
        // Only state is copied across; evict stays as the scanner had it.
        scanner.cloud.state = service.state;
    }

    std::vector<std::string> names(const CloudProvider& provider) {
        std::vector<std::string> out;
        for (const CloudFile& f : provider.files) out.push_back(fs::path(f.path).filename());
        return out;
    }

    FakeHome home;
    // Declared after home, so the home exists when the scanner is built from its environment.
    CloudScanner scanner{home.environment()};
};

// iCloud comes first, then the storage folders in byte order, capitals before lower case. The
// provider comes from the start of the folder name, whatever its case: "googledrive-other" is
// google and "DropboxBusiness" is dropbox. "Box-Box" falls to other with the folder name as its
// title, and ".hidden" is skipped.
TEST_F(CloudScannerTest, RootsNameEachProviderInOrder) {
    home.folder(iCloud);
    for (const char* name : {"OneDrive-Personal", "GoogleDrive-someone@example.com", "Box-Box", "Dropbox",
                             "googledrive-other", ".hidden", "DropboxBusiness"}) {
        home.folder(std::string("Library/CloudStorage/") + name);
    }
    const fs::path storage = home / "Library/CloudStorage";
    EXPECT_EQ(scanner.roots(),
              (std::vector<CloudScanner::Root>{
                  {"icloud", "iCloud Drive", home / iCloud},
                  {"other", "Box-Box", storage / "Box-Box"},
                  {"dropbox", "Dropbox", storage / "Dropbox"},
                  {"dropbox", "Dropbox", storage / "DropboxBusiness"},
                  {"google", "Google Drive", storage / "GoogleDrive-someone@example.com"},
                  {"onedrive", "OneDrive", storage / "OneDrive-Personal"},
                  {"google", "Google Drive", storage / "googledrive-other"},
              }));
}

TEST_F(CloudScannerTest, NoCloudFoldersGiveNoRoots) {
    EXPECT_TRUE(scanner.roots().empty());
    EXPECT_TRUE(scanner.scan(300).empty());
}

// The expected order, traced by size, is big (3 MiB), mid and tie (2 MiB each), kept (12288),
// unknown (8192) and small (4096). Left out are evicted.mov for its state, the empty file, the
// hidden file, the file inside the Keynote.key package and the link, though several of them are
// the largest. A state of nothing counts as local, so unknown.mov stays.
TEST_F(CloudScannerTest, ScanListsTheLargestLocalFiles) {
    home.file(std::string(iCloud) + "/big.mov", 3 * 1048576);
    home.file(std::string(iCloud) + "/docs/mid.pdf", 2 * 1048576);
    home.file(std::string(iCloud) + "/docs/tie.pdf", 2 * 1048576);
    home.file(std::string(iCloud) + "/small.txt", 4096);
    home.file(std::string(iCloud) + "/evicted.mov", 5 * 1048576);
    home.file(std::string(iCloud) + "/unknown.mov", 8192);
    home.file(std::string(iCloud) + "/kept.mov", 12288);
    home.file(std::string(iCloud) + "/empty.txt", 0);
    home.file(std::string(iCloud) + "/.hidden.mov", 9 * 1048576);
    home.file(std::string(iCloud) + "/Keynote.key/Data/huge.bin", 9 * 1048576);
    home.link(std::string(iCloud) + "/link.mov", home / iCloud / "big.mov");
    home.touch(std::string(iCloud) + "/big.mov", 1700000000);
    home.folder("Library/CloudStorage/Dropbox");
    cloudStates({{"evicted.mov", CloudFiles::State{true, false}},
                 {"kept.mov", CloudFiles::State{true, true}},
                 {"unknown.mov", std::nullopt}});

    std::vector<CloudProvider> providers = scanner.scan(300);
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_EQ(names(providers[0]),
              (std::vector<std::string>{"big.mov", "mid.pdf", "tie.pdf", "kept.mov", "unknown.mov", "small.txt"}));
    const CloudFile& big = providers[0].files[0];
    EXPECT_EQ(big.path, home.path(std::string(iCloud) + "/big.mov"));
    // The size is the disk space allocated to the file, not the length written.
    EXPECT_EQ(big.bytes, allocatedSize(home / iCloud / "big.mov"));
    EXPECT_EQ(big.modified, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));

    // A provider with nothing local is still there.
    EXPECT_EQ(providers[1].id, "dropbox");
    EXPECT_TRUE(providers[1].files.empty());
    // downloaded sums the listed files, so an empty list gives 0.
    EXPECT_EQ(providers[1].downloaded(), 0);
}

// With a limit of 2, a (1 MiB) is dropped and b and c remain, largest first; downloaded adds their
// allocated sizes.
TEST_F(CloudScannerTest, LimitKeepsTheLargestAndDownloadedSumsThem) {
    home.file(std::string(iCloud) + "/a", 1048576);
    home.file(std::string(iCloud) + "/b", 3 * 1048576);
    home.file(std::string(iCloud) + "/c", 2 * 1048576);
    std::vector<CloudProvider> providers = scanner.scan(2);
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(names(providers[0]), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(providers[0].downloaded(),
              allocatedSize(home / iCloud / "b") + allocatedSize(home / iCloud / "c"));
}

// The stop is raised before the scan. Both providers are still found from their folders, but
// neither lists any files.
TEST_F(CloudScannerTest, RaisedStopLeavesProvidersEmpty) {
    home.file(std::string(iCloud) + "/a", 8192);
    home.file("Library/CloudStorage/OneDrive/b", 8192);
    scanner.stop = std::make_shared<StopFlag>();
    scanner.stop->stop();
    std::vector<CloudProvider> providers = scanner.scan(300);
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_TRUE(providers[0].files.empty());
    EXPECT_TRUE(providers[1].files.empty());
}

// The fake evict refuses files that do not exist. unsync tries each file in turn, goes on after a
// failure, and returns each failure as its path and message.
TEST_F(CloudScannerTest, UnsyncReturnsTheFailuresInOrder) {
    CloudFiles::Service service;
    std::vector<std::string> evicted;
    service.evict = [&](const fs::path& file) -> std::optional<CloudFiles::EvictFailure> {
        if (!fs::exists(file)) return CloudFiles::EvictFailure{CloudFiles::EvictFailure::Kind::refused, "The file doesn't exist."};
        evicted.push_back(file.filename());
        return std::nullopt;
    };
    scanner.cloud.evict = service.evict;
    home.file("a", 10);
    home.file("c", 10);
    std::vector<CloudFile> files = {{home.path("a"), 4096, std::nullopt},
                                    {home.path("gone"), 4096, std::nullopt},
                                    {home.path("c"), 4096, std::nullopt}};

    EXPECT_EQ(scanner.unsync(files),
              (std::vector<std::pair<std::string, std::string>>{{home.path("gone"), "The file doesn't exist."}}));
    EXPECT_EQ(evicted, (std::vector<std::string>{"a", "c"}));
    // No files, no failures.
    EXPECT_TRUE(scanner.unsync({}).empty());
}

// With no cloud service set, every path counts as local, even a missing one, yet unsync frees
// nothing. An existing file fails with a fixed message and a missing one with the system's error
// text, and the file stays on disk.
TEST_F(CloudScannerTest, WithoutACloudServiceFilesAreLocalAndCannotBeFreed) {
    fs::path file = home.file("a", 10);
    EXPECT_TRUE(scanner.isLocal(file));
    EXPECT_TRUE(scanner.isLocal(home / "missing"));
    auto failures = scanner.unsync({{file.string(), 4096, std::nullopt}, {home.path("missing"), 0, std::nullopt}});
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].second, "This computer has no cloud service that can free the local copy.");
    EXPECT_EQ(failures[1].second, "No such file or directory");
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
