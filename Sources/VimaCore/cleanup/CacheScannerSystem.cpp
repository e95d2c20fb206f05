#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cleanup/CacheScanner.h"
#include "base/ParallelFor.h"
#include "cleanup/ScanSupport.h"
#include "cleanup/SizingPlan.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "base/StopFlag.h"
#include "platform/FileFlags.h"
#include "platform/FileSize.h"
#include "platform/MountPoints.h"
#include "platform/Packages.h"

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

constexpr std::string_view deletedUsersRoot = "/Users/Deleted Users";
constexpr std::array<std::string_view, 3> installerExtensions = {"dmg", "pkg", "mpkg"};
constexpr std::array<std::string_view, 2> installerFolders = {"Downloads", "Desktop"};
// Top-level home folders the large-file search leaves alone: apps and the
// system's own data, not the user's files.
constexpr std::array<std::string_view, 2> largeFileSkips = {"Library", "Applications"};

struct MailFolder {
    std::string_view path;
    std::string_view labelEn, labelKo;
};
constexpr MailFolder mailFolders[] = {
    {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads", "Opened attachments", "열어 본 첨부파일"},
    {"Library/Mail Downloads", "Opened attachments (older Mail)", "열어 본 첨부파일(이전 Mail)"},
};

fs::path under(const fs::path& root, std::string_view absolute) {
    return root / absolute.substr(absolute.find_first_not_of('/'));
}

std::optional<struct stat> lstatOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

std::optional<std::string> deviceName(const fs::path& backup) {
    auto info = PropertyList::readDictionary(backup / "Info.plist");
    if (!info) return std::nullopt;
    return info->stringFor("Device Name");
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The deep walk of one top-level home entry for large files: links are never
// followed, and hidden entries, packages and "node_modules" are not entered.
class LargeFileWalk {
public:
    LargeFileWalk(std::int64_t minBytes, const StopFlag* stop, const std::string& home)
        : minBytes_(minBytes), stop_(stop), home_(home) {}

    std::vector<CleanItem> items;
    bool unreadable = false;

    void examine(const std::string& path, std::string_view name, const struct stat& st) {
        if (!S_ISREG(st.st_mode)) return;
        std::int64_t bytes = FileSize::allocated(st);
        if (bytes < minBytes_) return;
        items.push_back(CleanItem{path, std::string(name), bytes, LeftoverKind::other, false,
                                  group(fs::path(path).parent_path()), std::nullopt, FileIO::date(st.st_atim)});
    }

    void walk(const std::string& top) {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) != 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            unreadable = true;
            return;
        }
        device_ = st.st_dev;
        descend(fd, top);
    }

private:
    // Takes ownership of `fd`, `depth` folders below the home folder. False
    // once the stop flag ended the walk.
    bool descend(int fd, const std::string& folder, int depth = 1) {
        std::vector<std::pair<std::string, unsigned char>> entries;
        {
            int listing = ::dup(fd);
            DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
            if (!dir) {
                if (listing >= 0) ::close(listing);
                ::close(fd);
                unreadable = true;
                return true;
            }
            for (;;) {
                errno = 0;
                const dirent* entry = ::readdir(dir);
                if (!entry) {
                    if (errno != 0) unreadable = true;
                    break;
                }
                std::string_view name(entry->d_name);
                if (name.starts_with('.')) continue;
                entries.emplace_back(std::string(name), entry->d_type);
            }
            ::closedir(dir);
        }
        bool going = true;
        for (const auto& [name, type] : entries) {
            if (stop_ && stop_->stopped()) {
                going = false;
                break;
            }
            if (name == "node_modules") continue;
            const std::string path = folder + "/" + name;
            if (type != DT_REG && type != DT_UNKNOWN && type != DT_DIR) continue;
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            examine(path, name, st);
            if (!S_ISDIR(st.st_mode)) continue;
            // Another file system's files are not the home folder's to offer.
            if (MountPoints::isMountRoot(fd, name.c_str(), st, device_)) continue;
            if (Packages::isPackage(path)) continue;
            // Deeper than a walk may go: that part counts as not listed.
            if (depth + 1 >= FileIO::deepestLevel) {
                unreadable = true;
                continue;
            }
            int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                unreadable = true;
                continue;
            }
            if (!descend(child, path, depth + 1)) {
                going = false;
                break;
            }
        }
        ::close(fd);
        return going;
    }

    // The folder as the user knows it: links resolved, the home folder as "~".
    std::string group(const fs::path& folder) const {
        std::error_code ec;
        std::string resolved = fs::canonical(folder, ec).string();
        if (ec) resolved = folder.string();
        if (resolved == home_) return "~";
        if (resolved.starts_with(home_ + "/")) return "~" + resolved.substr(home_.size());
        return resolved;
    }

    std::int64_t minBytes_;
    dev_t device_ = 0;
    const StopFlag* stop_;
    std::string home_;
};

}  // namespace

void CacheScanner::planSystemWide(SizingPlan& plan) const {
    if (!system) return;
    for (const auto& rootText : adminRoots()) {
        const fs::path folder = under(root, rootText);
        auto names = FileIO::names(folder);
        std::size_t source = plan.addSource(!names && ScanSupport::exists(folder));
        if (!names) continue;
        const bool deletedUsers = rootText == deletedUsersRoot;
        const LeftoverKind kind =
            rootText.ends_with("log") || rootText.ends_with("Logs") ? LeftoverKind::log : LeftoverKind::cache;
        const bool ticked = !rootText.starts_with("/Users");
        std::string group = deletedUsers ? T("Deleted users", "삭제된 사용자") : T("All users", "모든 사용자");
        std::optional<std::string> note;
        if (deletedUsers) {
            note = T("The home folder of a user account that was deleted.", "삭제한 사용자 계정의 홈 폴더입니다.");
        }
        for (const auto& name : *names) {
            if (name.starts_with('.') || name.starts_with("com.apple.")) continue;
            plan.add(source, CleanItem{(folder / name).string(), name, 0, kind, ticked, group, note, std::nullopt});
        }
    }
}

void CacheScanner::planQuarantineLog(SizingPlan& plan) const {
    plan.probe(home / "Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2",
               T("Download history (Quarantine log)", "다운로드 기록(격리 로그)"), LeftoverKind::log, true,
               T("System logs", "시스템 로그"));
}

void CacheScanner::planBrokenPreferences(SizingPlan& plan) const {
    const fs::path folder = home / "Library/Preferences";
    auto names = FileIO::names(folder);
    std::size_t source = plan.addSource(!names && ScanSupport::exists(folder));
    if (!names) return;
    const std::string group = T("Broken preferences", "깨진 환경설정");
    for (const auto& name : *names) {
        const fs::path file = folder / name;
        if (!isBrokenPreference(file)) continue;
        SizingPlan::Candidate candidate{
            CleanItem{file.string(), name, 0, LeftoverKind::preferences, true, group, std::nullopt, std::nullopt}};
        candidate.stoppable = false;
        candidate.keepEmpty = true;
        candidate.marks = false;
        plan.add(source, std::move(candidate));
    }
}

bool CacheScanner::isBrokenPreference(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.starts_with('.')) return false;
    if (file.extension() != ".plist") return false;
    if (file.string().find(".lockfile") != std::string::npos) return false;
    auto st = lstatOf(file);
    if (!st || st->st_size <= 0) return false;
    if (FileFlags::isImmutable(file)) return false;
    // Too long for any reader: broken without reading it all into memory.
    if (static_cast<std::uintmax_t>(st->st_size) > UINT32_MAX) return true;
    if (static_cast<std::uintmax_t>(st->st_size) > PropertyList::maxFileBytes) return false;
    auto bytes = FileIO::read(file);
    if (!bytes) return false;
    bool beyondLimits = false;
    if (PropertyList::parse(*bytes, &beyondLimits)) return false;
    // A list refused for its nesting or unfolded size may well be sound; only
    // one that no format reads is broken.
    return !beyondLimits;
}

void CacheScanner::planIosBackups(SizingPlan& plan) const {
    const fs::path folder = home / "Library/Application Support/MobileSync/Backup";
    if (!ScanSupport::exists(folder)) {
        plan.addSource();
        return;
    }
    auto names = FileIO::names(folder);
    std::size_t source = plan.addSource(!names);
    if (!names) return;
    struct Backup {
        std::string name;
        std::optional<Clock::time_point> modified;
    };
    std::vector<Backup> backups;
    for (const auto& name : *names) {
        auto st = lstatOf(folder / name);
        backups.push_back(Backup{name, st ? std::optional(FileIO::date(st->st_mtim)) : std::nullopt});
    }
    // An unknown date sorts as the oldest.
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return a.modified.value_or(Clock::time_point::min()) > b.modified.value_or(Clock::time_point::min());
    });
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const fs::path path = folder / backups[i].name;
        std::optional<std::string> note;
        if (i == 0) {
            note = T("The latest backup. Without it you will not be able to restore this device.",
                     "가장 최근 백업입니다. 지우면 이 기기를 복원할 수 없습니다.");
        }
        SizingPlan::Candidate candidate{CleanItem{path.string(), deviceName(path).value_or(backups[i].name), 0,
                                                  LeftoverKind::other, i > 0, T("Device backups", "기기 백업"), note,
                                                  backups[i].modified}};
        candidate.stoppable = false;
        candidate.keepEmpty = true;
        candidate.marks = false;
        plan.add(source, std::move(candidate));
    }
}

void CacheScanner::planMailAttachments(SizingPlan& plan) const {
    for (const auto& folder : mailFolders) {
        plan.probe(home / folder.path, T(folder.labelEn, folder.labelKo), LeftoverKind::cache, true, "Mail");
    }
}

void CacheScanner::planInstallers(SizingPlan& plan) const {
    std::size_t source = plan.addSource();
    bool unreadable = false;
    for (auto folderName : installerFolders) {
        const std::string name(folderName);
        if (leaveOut.contains(name)) continue;
        const fs::path folder = home / name;
        if (!ScanSupport::exists(folder)) continue;
        auto entries = FileIO::names(folder);
        if (!entries) {
            unreadable = true;
            continue;
        }
        for (const auto& entry : *entries) {
            const fs::path path = folder / entry;
            std::string extension = path.extension().string();
            if (extension.empty()) continue;
            extension = lowercased(extension.substr(1));
            if (std::find(installerExtensions.begin(), installerExtensions.end(), extension) ==
                installerExtensions.end()) {
                continue;
            }
            auto st = lstatOf(path);
            SizingPlan::Candidate candidate{CleanItem{path.string(), entry, 0, LeftoverKind::other, false, name,
                                                      std::nullopt,
                                                      st ? std::optional(FileIO::date(st->st_atim)) : std::nullopt}};
            candidate.stoppable = false;
            candidate.keepEmpty = true;
            candidate.marks = false;
            plan.add(source, std::move(candidate));
        }
    }
    if (unreadable) plan.markUnreadable(source);
}

CacheSource CacheScanner::largeFiles(std::int64_t minBytes, int limit) const {
    auto names = FileIO::names(home);
    if (!names) return CacheSource{{}, true};
    std::vector<std::string> tops;
    for (const auto& name : *names) {
        if (name.starts_with('.') || leaveOut.contains(name)) continue;
        if (std::find(largeFileSkips.begin(), largeFileSkips.end(), name) != largeFileSkips.end()) continue;
        tops.push_back(name);
    }
    std::error_code ec;
    std::string resolvedHome = fs::canonical(home, ec).string();
    if (ec) resolvedHome = home.string();

    // Top-level folders are independent: walk them side by side and merge in
    // listing order, so the found order is that of a one-by-one walk.
    std::vector<LargeFileWalk> walks(tops.size(), LargeFileWalk(minBytes, stop.get(), resolvedHome));
    ParallelFor::run(tops.size(), [&](std::size_t i, std::size_t) {
        const std::string path = (home / tops[i]).string();
        auto st = lstatOf(path);
        if (!st) return;
        walks[i].examine(path, tops[i], *st);
        if (S_ISDIR(st->st_mode) && !Packages::isPackage(path)) walks[i].walk(path);
    }, sizingWorkersMost, sizingWorkersLeast);

    CacheSource result;
    for (auto& walk : walks) {
        result.unreadable = result.unreadable || walk.unreadable;
        for (auto& item : walk.items) result.items.push_back(std::move(item));
    }
    sortLargestFirst(result.items);
    if (limit >= 0 && result.items.size() > static_cast<std::size_t>(limit)) {
        result.items.resize(static_cast<std::size_t>(limit));
    }
    return result;
}

std::vector<CacheSource> CacheScanner::systemWide() const { return planned(&CacheScanner::planSystemWide); }

CacheSource CacheScanner::quarantineLog() const { return planned(&CacheScanner::planQuarantineLog).front(); }

CacheSource CacheScanner::brokenPreferences() const { return planned(&CacheScanner::planBrokenPreferences).front(); }

CacheSource CacheScanner::iosBackups() const { return planned(&CacheScanner::planIosBackups).front(); }

std::vector<CacheSource> CacheScanner::mailAttachments() const { return planned(&CacheScanner::planMailAttachments); }

CacheSource CacheScanner::installers() const { return planned(&CacheScanner::planInstallers).front(); }
