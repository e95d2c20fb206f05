#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunFolder.h"
#include "protection/ThreatScanner.h"

class StopFlag;

// Declaration order is the order of allCases.
enum class ScanMode { quick, balanced, deep };
extern const std::array<ScanMode, 3> allScanModes;
std::string_view name(ScanMode mode);
std::optional<ScanMode> scanMode(std::string_view raw);

// The mode's texts in the user's language.
std::string title(ScanMode mode);
std::string speed(ScanMode mode);
std::string depth(ScanMode mode);
std::string purpose(ScanMode mode);
// The mode's folders; `home` is the home folder, the others are absolute.
std::vector<std::filesystem::path> folders(ScanMode mode, const std::filesystem::path& home);

// What a threat scan reads, decided from the user's choices before it runs.
namespace ThreatTargets {
struct Options {
    ScanMode mode;
    bool archives;
    bool dmg;
    bool mail;
    bool usb;
    bool skipICloud;
    bool fullDisk;
};

// Places inside the home Library folder, relative to it, that are left out
// without Full Disk Access.
const std::set<std::string>& guarded();
// Home folders macOS guards with a consent prompt.
extern const std::array<std::string_view, 3> consentFolders;

// Seconds.
double timeLimit(ScanMode mode);

using Lister = std::function<std::optional<std::vector<std::string>>(const std::filesystem::path&)>;
using Volumes = std::function<std::vector<std::string>()>;

// The folder targets of the options, without duplicates and sorted. Links
// among the entries listed are left out: a scan is not led out of its
// places. A place of the mode in the home (Downloads, Application Support)
// that is itself a link is read where it leads; one that is not there is
// no target.
std::vector<std::string> folders(const Options& options, const std::filesystem::path& home, const Lister& list,
                                 const Volumes& removableVolumes);
std::vector<std::string> folders(const Options& options, const std::filesystem::path& home);

// Where a place of the scan lies: the place itself, or the folder it leads
// to when it is a link (a folder moved to another disk and linked back);
// nothing when nothing is there. A link that leads to no folder is the
// place itself, which the scan then names as not read.
std::optional<std::string> place(const std::filesystem::path& path);
// Whether the scan of these options reads the Downloads folder: one is
// there, and the scan may read it.
bool readsDownloads(const Options& options, const std::filesystem::path& home);

// The executables kept from the process list (one per line): path to label.
std::map<std::string, std::string> processes(std::string_view list);
// The same from a list of whole paths, each taken exactly as it is.
std::map<std::string, std::string> processes(const std::vector<std::string>& executables);
// The executables kept from what runs in `env` (its `running` list; nothing
// when it has none).
std::map<std::string, std::string> processes(const Environment& env);

// Bounds on what the archives of one unpacking may unfold into.
struct UnpackLimits {
    std::int64_t bytes = 2LL << 30;
    std::int64_t entries = 50'000;
};

// What one archive unfolded into. `refused` when it broke a rule (a link, a
// device, a name that leaves the folder, a damaged entry) or a bound: the
// extraction ends the moment the bytes written or the entries pass the
// limits, whatever the archive's headers declared.
struct Extraction {
    bool refused = false;
    std::int64_t bytes = 0;
    std::int64_t entries = 0;
};
// Extracts the zip archive `archive` into the empty folder `into`; a raised
// stop refuses it.
Extraction extract(const std::filesystem::path& archive, const std::filesystem::path& into, const UnpackLimits& limits,
                   const std::shared_ptr<StopFlag>& stop = nullptr);

class Unpacked;
// The zip archives and disk images directly in `folders` smaller than
// `limit` bytes; a link among them is not followed. Entries that would land
// outside the work folder, links, and archives beyond `limits` are refused
// whole; a raised stop ends the unpacking early.
Unpacked unpack(const std::vector<std::string>& folders, bool archives, bool dmg, std::int64_t limit,
                const Environment::RunnerFor& runners = Environment::shellRunners(), const std::shared_ptr<StopFlag>& stop = nullptr,
                const UnpackLimits& limits = {});

// Archives and disk images unpacked for a scan, in a private work folder
// that stays until close() runs (or the value goes).
class Unpacked {
public:
    Unpacked() = default;
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;
    Unpacked(Unpacked&& other) noexcept;
    Unpacked& operator=(Unpacked&& other) noexcept;
    ~Unpacked();

    std::vector<std::string> paths;
    // New target to the archive or image it came from.
    std::map<std::string, std::string> owners;

    // Detaches the images and removes the work folder; a second call does
    // nothing.
    void close();

private:
    friend Unpacked unpack(const std::vector<std::string>&, bool, bool, std::int64_t, const Environment::RunnerFor&,
                           const std::shared_ptr<StopFlag>&, const UnpackLimits&);
    Environment::RunnerFor runners_;
    std::optional<RunFolder> work_;
    std::vector<std::string> mounts_;
};

}  // namespace ThreatTargets
