/*
 * Finds leftovers outside ordinary app caches: admin-wide folders, the download quarantine log,
 * preference files no property-list reader accepts, iOS device backups, Mail attachment folders,
 * installer images in Downloads and Desktop, and large files anywhere in the home folder. Most
 * methods add sources and candidates to a SizingPlan, and each public method hands its plan method
 * to `planned`, taking the first source for those that plan one. Items that stand for a whole file
 * or backup are added as candidates with stoppable, keepEmpty and marks cleared. largeFiles alone
 * walks the tree itself with TreeWalk rather than through a plan.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cleanup/CacheScanner.h"
#include "base/Text.h"
#include "cleanup/ScanSupport.h"
#include "cleanup/SizingPlan.h"
#include "cleanup/TreeWalk.h"
#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "base/StopFlag.h"
#include "base/UniqueFd.h"
#include "platform/FileFlags.h"
#include "platform/FileSize.h"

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

// Rebases an absolute path under `root` by dropping its leading slashes, e.g. root "/Volumes/X"
// and "/Library/Caches" give "/Volumes/X/Library/Caches".
fs::path under(const fs::path& root, std::string_view absolute) {
    return root / absolute.substr(absolute.find_first_not_of('/'));
}

// How much of a preference file is read before deciding whether any form
// of property list could begin that way.
constexpr std::size_t preferencePrefixBytes = 4096;

// At most `limit` bytes from where the descriptor stands, fewer at its end.
std::optional<std::string> readUpTo(int fd, std::size_t limit) {
    std::string out;
    char buffer[65536];
    // Each read asks for no more than is still wanted, so with a limit of 4096 at most 4096 bytes
    // are taken; an interrupted read is retried, any other error fails the whole read, and end of
    // file ends it early.
    while (out.size() < limit) {
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

std::optional<struct stat> lstatOf(const fs::path& path) {
    struct stat st {};
    // lstat describes a link itself rather than what it points to.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

std::optional<std::string> deviceName(const fs::path& backup) {
    auto info = PropertyList::readDictionary(backup / "Info.plist");
    if (!info) return std::nullopt;
    // A backup without a readable Info.plist or a "Device Name" gives nothing, and the caller
    // falls back to the folder name.
    return info->stringFor("Device Name");
}

// The folder as the user knows it: links resolved, the home folder as "~".
std::string folderLabel(const fs::path& folder, const std::string& home) {
    std::error_code ec;
    std::string resolved = fs::canonical(folder, ec).string();
    if (ec) resolved = folder.string();
    if (resolved == home) return "~";
    // Matching with the trailing slash keeps a sibling such as "/Users/ab" from passing as inside
    // home "/Users/a"; "/Users/a/Movies" becomes "~/Movies".
    if (resolved.starts_with(home + "/")) return "~" + resolved.substr(home.size());
    return resolved;
}

}  // namespace

void CacheScanner::planSystemWide(SizingPlan& plan) const {
    if (!system) return;
    for (const auto& rootText : adminRoots()) {
        const fs::path folder = under(root, rootText);
        auto names = FileIO::names(folder);
        // The source gets the flag only when the folder exists yet cannot be listed; a missing
        // root still adds an empty source, keeping one source per root.
        std::size_t source = plan.addSource(!names && ScanSupport::exists(folder));
        if (!names) continue;
        const bool deletedUsers = rootText == deletedUsersRoot;
        const LeftoverKind kind =
            rootText.ends_with("log") || rootText.ends_with("Logs") ? LeftoverKind::log : LeftoverKind::cache;
        // Items under /Users start unticked, everything else ticked.
        const bool ticked = !rootText.starts_with("/Users");
        std::string group = deletedUsers ? T("Deleted users", "삭제된 사용자") : T("All users", "모든 사용자");
        std::optional<std::string> note;
        if (deletedUsers) {
            note = T("The home folder of a user account that was deleted.", "삭제한 사용자 계정의 홈 폴더입니다.");
        }
        for (const auto& name : *names) {
            // Hidden entries and the system's own "com.apple." entries are never offered.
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
    // Each file is opened and most are read and parsed: hundreds of them keep
    // several threads busy.
    std::vector<char> broken(names->size(), 0);
    // Each task writes only its own slot, and the slots are char rather than bool so that no two
    // threads write into the same byte.
    ParallelFor::run(names->size(),
                     [&](std::size_t i, std::size_t) { broken[i] = isBrokenPreference(folder / (*names)[i]); });
    // Collected afterwards on one thread, so items keep the listing order whatever order the tasks
    // finished in.
    for (std::size_t i = 0; i < names->size(); ++i) {
        if (!broken[i]) continue;
        const std::string& name = (*names)[i];
        const fs::path file = folder / name;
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
    // Lock files are passed over even when they end in ".plist".
    if (file.string().find(".lockfile") != std::string::npos) return false;
    auto st = lstatOf(file);
    // Missing and empty files are never called broken.
    if (!st || st->st_size <= 0) return false;
    if (FileFlags::isImmutable(file)) return false;
    // The file itself is judged: a link is not a preference file, and what
    // it points to belongs to someone else.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    // O_NOFOLLOW makes the open fail on a link and O_NONBLOCK keeps it from waiting on a FIFO; the
    // fstat then checks the very file that will be read, whatever happened to the name since the
    // lstat.
    if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    const auto size = static_cast<std::uintmax_t>(opened.st_size);
    // The first bytes tell most unreadable files apart without reading the
    // rest, however large they are.
    auto bytes = readUpTo(fd.fd, preferencePrefixBytes);
    if (!bytes) return false;
    if (!PropertyList::couldBegin(*bytes)) return true;
    // Too long for any reader: broken without reading it all into memory.
    if (size > UINT32_MAX) return true;
    // Files past the readers' limit but within a 32-bit size are not judged at all.
    if (size > PropertyList::maxFileBytes) return false;
    // One byte beyond the limit is asked for: with limit M and a full 4096-byte prefix, up to M −
    // 4095 more come, so a file that grew past M since the fstat is spotted and left alone.
    auto rest = readUpTo(fd.fd, PropertyList::maxFileBytes - bytes->size() + 1);
    if (!rest || bytes->size() + rest->size() > PropertyList::maxFileBytes) return false;
    *bytes += *rest;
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
    // The missing folder returned above, so the flag here marks only an existing folder that
    // cannot be listed.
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
        // Only the newest backup gets the warning and starts unticked, since ticked is i > 0; with
        // a single backup nothing is ticked.
        if (i == 0) {
            note = T("The latest backup. Without it you will not be able to restore this device.",
                     "가장 최근 백업입니다. 지우면 이 기기를 복원할 수 없습니다.");
        }
        // Labelled by the device name from Info.plist when there is one, otherwise by the folder
        // name.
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
    // One source serves both folders; an unreadable folder only marks it after the loop, so the
    // other folder is still listed.
    std::size_t source = plan.addSource();
    bool unreadable = false;
    for (auto folderName : installerFolders) {
        const std::string name(folderName);
        // Folders named in leaveOut, and missing ones, are passed over without marking the source.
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
            // The dot is dropped and case ignored, so "Setup.DMG" matches "dmg"; names without an
            // extension are passed over.
            extension = Text::lowercased(extension.substr(1));
            if (std::find(installerExtensions.begin(), installerExtensions.end(), extension) ==
                installerExtensions.end()) {
                continue;
            }
            auto st = lstatOf(path);
            // Unticked and grouped by the folder name, with the file's last access time as its
            // date.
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
    // A home folder that cannot be listed ends the search before any walk.
    if (!FileIO::names(home)) return CacheSource{{}, true};
    auto skipped = [&](std::string_view name) {
        return leaveOut.contains(std::string(name)) ||
               std::find(largeFileSkips.begin(), largeFileSkips.end(), name) != largeFileSkips.end();
    };
    std::error_code ec;
    // Canonical home so that folderLabel, which resolves each parent folder, can match it; when
    // canonical fails the path is used as given.
    std::string resolvedHome = fs::canonical(home, ec).string();
    if (ec) resolvedHome = home.string();

    CacheSource result;
    TreeWalk::Options options;
    // After a stop no folder is entered, but the top-level files are still
    // examined: they cost one look each.
    options.enter = [&](const TreeWalk::Entry& entry) {
        if (stopped()) return false;
        // At the top only Library, Applications and leaveOut names are kept out; below it every
        // folder but node_modules is entered.
        return entry.depth == 0 ? !skipped(entry.name) : entry.name != "node_modules";
    };
    // The folders are walked on several threads at once.
    options.most = sizingWorkersMost;
    options.least = sizingWorkersLeast;
    options.unreadable = &result.unreadable;
    result.items = TreeWalk::collect<CleanItem>(
        home,
        [&](const TreeWalk::Entry& entry, std::vector<CleanItem>& out) {
            // Below the top, entries met after a stop are dropped.
            if (entry.depth > 0 && stopped()) return true;
            if (!S_ISREG(entry.st.st_mode) || (entry.depth == 0 && skipped(entry.name))) return true;
            // Size is the allocated size rather than the length, and a file is kept only when that
            // reaches minBytes.
            const std::int64_t bytes = FileSize::allocated(entry.st);
            if (bytes < minBytes) return true;
            out.push_back(CleanItem{entry.path, std::string(entry.name), bytes, LeftoverKind::other, false,
                                    folderLabel(fs::path(entry.path).parent_path(), resolvedHome), std::nullopt,
                                    FileIO::date(entry.st.st_atim)});
            return true;
        },
        options);
    sortLargestFirst(result.items);
    // A negative limit keeps all; otherwise only the `limit` largest are kept, e.g. 20 keeps the
    // first 20 after sorting and 0 keeps none.
    if (limit >= 0 && result.items.size() > static_cast<std::size_t>(limit)) {
        result.items.resize(static_cast<std::size_t>(limit));
    }
    return result;
}

std::vector<CacheSource> CacheScanner::systemWide() const { return planned(&CacheScanner::planSystemWide); }

CacheSource CacheScanner::quarantineLog() const { return planned(&CacheScanner::planQuarantineLog).front(); }

// planBrokenPreferences, planIosBackups and planInstallers add exactly one source on every path,
// so front() takes the only one.
CacheSource CacheScanner::brokenPreferences() const { return planned(&CacheScanner::planBrokenPreferences).front(); }

CacheSource CacheScanner::iosBackups() const { return planned(&CacheScanner::planIosBackups).front(); }

std::vector<CacheSource> CacheScanner::mailAttachments() const { return planned(&CacheScanner::planMailAttachments); }

CacheSource CacheScanner::installers() const { return planned(&CacheScanner::planInstallers).front(); }
