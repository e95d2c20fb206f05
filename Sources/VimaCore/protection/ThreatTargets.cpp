/*
 * Describes the scan modes and turns a mode and its options into the list of places to scan. It
 * also reads the running programs into targets and unpacks zip archives and disk images so their
 * contents can be scanned. The per-mode texts, time limits and folders all come from tables
 * indexed by the mode's integer value, so their rows must stay in the same order as allScanModes.
 * folders() starts from the mode's folder table and applies the consent, Mail, iCloud and USB
 * options and the guarded Library names. unpack() uses extractFrom() for zips and the image tool
 * for disk images, and it gathers everything it makes into an Unpacked, whose close() or
 * destruction detaches the images and removes the work folder.
 */
#include "protection/ThreatTargets.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "base/ArchiveCalls.h"
#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "base/StopFlag.h"
#include "base/Text.h"
#include "foundation/Localization.h"
#include "platform/RunningPrograms.h"

namespace fs = std::filesystem;

namespace {

struct ModeText {
    ScanMode mode;
    // The mode's plain name, which name() returns and scanMode() matches.
    std::string_view raw;
    std::string_view name, nameKo, speed, speedKo, depth, depthKo, purpose, purposeKo;
    // The mode's time limit in seconds, as timeLimit() returns it.
    double seconds;
};

// Rows in the order quick, balanced, deep, because textOf() indexes this array by the mode's
// integer value.
const ModeText modeTexts[] = {
    {ScanMode::quick, "quick", "Quick Scan", "빠른 스캔", "Fastest", "가장 빠름", "Surface-level", "표면",
     "Looks where Mac malware usually settles: Application Support folders and Downloads. For a quick daily check.",
     "Mac 악성 코드가 주로 자리 잡는 곳을 살펴봅니다: Application Support 폴더와 다운로드. 매일 빠르게 확인할 때 씁니다.",
     300},
    {ScanMode::balanced, "balanced", "Balanced Scan", "균형 스캔", "Moderate", "보통", "Intermediate", "중간",
     "Adds the Library folders and every app. For a regular check that does not take long.",
     "Library 폴더와 모든 앱을 더합니다. 오래 걸리지 않는 정기 확인에 씁니다.", 900},
    {ScanMode::deep, "deep", "Deep Scan", "정밀한 스캔", "Slowest", "가장 느림", "Comprehensive", "종합적",
     "Goes through the whole system, every file and folder you own included. For when something looks wrong or you "
     "want the strongest check.",
     "내 파일과 폴더를 모두 포함해 시스템 전체를 살펴봅니다. 무언가 이상해 보이거나 가장 강력한 확인이 필요할 때 씁니다.",
     1800},
};

// There is no bounds check, so this relies on the mode's value being 0, 1 or 2.
const ModeText& textOf(ScanMode mode) { return modeTexts[static_cast<int>(mode)]; }

// The home folders of each mode, relative to home; the absolute ones come first.
struct ModeFolders {
    std::vector<std::string_view> absolute;
    std::vector<std::string_view> inHome;
};
// Indexed like modeTexts: each row only ever adds places to the one before it.
const ModeFolders modeFolders[] = {
    {{"/Library/Application Support"}, {"Library/Application Support", "Downloads"}},
    {{"/Library", "/Applications"}, {"Library", "Applications", "Downloads"}},
    {{"/Library", "/Applications"}, {"Library", "Applications", "Downloads", "Documents", "Desktop"}},
};

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and is
// not read past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A link found among the scan's places is not followed out of them: one to
// "/" would make the scan read the whole machine, other users' homes too.
bool isLink(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, and a path that cannot be examined counts as no link.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isSystemProgram(std::string_view path) {
    // The trailing slash keeps a prefix from matching a sibling name: "/usrlocal/x" is not a
    // system program.
    return startsWith(path, "/System/") || startsWith(path, "/usr/") || startsWith(path, "/bin/") ||
           startsWith(path, "/sbin/");
}

std::string lowerExtension(const fs::path& file) {
    // extension() keeps the dot, so "A.ZIP" becomes ".zip".
    std::string ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Where an archive's entry would land must stay inside its destination.
bool escapes(std::string_view entry) {
    // Empty names, absolute names and names with a backslash are refused outright before the parts
    // are looked at.
    if (entry.empty() || entry.front() == '/' || entry.find('\\') != std::string_view::npos) return true;
    std::size_t start = 0;
    // Walks every slash-separated part, including the empty one after a trailing slash: "a/../b"
    // fails at its second part, while "a/b/" passes.
    while (start <= entry.size()) {
        std::size_t end = entry.find('/', start);
        if (end == std::string_view::npos) end = entry.size();
        if (entry.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// A descriptor closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int fd) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // A moved-from Fd holds -1, so its destructor closes nothing.
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // Swapping means the descriptor this one held is closed when `other` is destroyed.
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens (making it when missing) each folder of `parts` below `root`, never
// through a link; the last one stays open.
std::optional<Fd> folderBelow(int root, const std::vector<std::string_view>& parts) {
    // A duplicate is taken so that the caller's root stays open whatever happens here; with no
    // parts, that duplicate is what gets returned.
    Fd current(::dup(root));
    if (current.fd < 0) return std::nullopt;
    for (auto part : parts) {
        const std::string name(part);
        // EEXIST is accepted because an earlier entry may already have made the folder.
        if (::mkdirat(current.fd, name.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
        // O_NOFOLLOW together with O_DIRECTORY makes opening fail on a link or a file already
        // using that name, so the walk never leaves root.
        Fd next(::openat(current.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return std::nullopt;
        current = std::move(next);
    }
    return current;
}

std::vector<std::string_view> partsOf(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Empty and "." parts are dropped: "./a//b/" gives {a, b}.
        if (end > start && name.substr(start, end - start) != ".") parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        // A write interrupted by a signal is tried again, and a zero-byte write counts as failure
        // so the loop cannot spin.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Removing the work folder enters folders down to deepestLevel - 1 levels
// below it, and an archive's own folder is the first of those levels: its
// entries may make no deeper folders than this, or the work folder would
// outlive close().
constexpr std::size_t deepestEntryFolders = FileIO::deepestLevel - 2;

// Seconds an image attach may take.
constexpr double commandTime = 60;
// Seconds each forced detach may take in close().
constexpr double detachTime = 30;
// Bytes per read that the archive reader asks for from the descriptor.
constexpr std::size_t readBlock = 64 * 1024;
const std::string imageTool = "/usr/bin/hdiutil";

}  // namespace

// Same order as the rows of modeTexts and modeFolders.
const std::array<ScanMode, 3> allScanModes = {ScanMode::quick, ScanMode::balanced, ScanMode::deep};

std::string_view name(ScanMode mode) { return textOf(mode).raw; }

// A raw name that is not in the table gives nothing, and "deep" gives ScanMode::deep.
std::optional<ScanMode> scanMode(std::string_view raw) {
    for (const auto& text : modeTexts)
        if (text.raw == raw) return text.mode;
    return std::nullopt;
}

// Each text is passed to T together with its Korean form.
std::string title(ScanMode mode) { return T(textOf(mode).name, textOf(mode).nameKo); }
std::string speed(ScanMode mode) { return T(textOf(mode).speed, textOf(mode).speedKo); }
std::string depth(ScanMode mode) { return T(textOf(mode).depth, textOf(mode).depthKo); }
std::string purpose(ScanMode mode) { return T(textOf(mode).purpose, textOf(mode).purposeKo); }

// No consent, link or option filtering is done here: quick mode with home /Users/a gives
// /Library/Application Support, /Users/a/Library/Application Support and /Users/a/Downloads.
std::vector<fs::path> folders(ScanMode mode, const fs::path& home) {
    const auto& table = modeFolders[static_cast<int>(mode)];
    std::vector<fs::path> out(table.absolute.begin(), table.absolute.end());
    for (auto relative : table.inHome) out.push_back(home / relative);
    return out;
}

namespace ThreatTargets {

// Home folders that are only read when options.fullDisk is set.
const std::array<std::string_view, 3> consentFolders = {"Downloads", "Documents", "Desktop"};

const std::set<std::string>& guarded() {
    // Names relative to the home Library folder; the two-part ones lie under Application Support
    // and are matched by folders() as whole relative names.
    static const std::set<std::string> names = {
        "Containers", "Group Containers", "Mail", "Messages", "Safari", "Cookies", "Suggestions", "Metadata",
        "Accounts", "HomeKit", "IdentityServices", "Calendars", "Reminders", "Sharing", "Biome",
        "Daemon Containers", "PersonalizationPortrait", "Mobile Documents", "CloudStorage",
        "Application Support/AddressBook", "Application Support/CallHistoryDB", "Application Support/com.apple.TCC",
        "Application Support/FileProvider", "Application Support/Knowledge", "Autosave Information", "Photos",
        "Trial"};
    return names;
}

double timeLimit(ScanMode mode) { return textOf(mode).seconds; }

std::optional<std::string> place(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // A path that is not there, or that runs through a non-folder, is no place at all; any
        // other failure keeps the path so that it is still listed.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        return path.string();
    }
    // Only a link that leads to a folder is resolved; files, plain folders and links to anything
    // else are listed as given.
    if (!S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path.string();
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path.string() : resolved.string();
}

bool readsDownloads(const Options& options, const fs::path& home) {
    struct stat st;
    // stat follows links, so a Downloads link to a folder counts.
    return options.fullDisk && ::stat((home / "Downloads").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> folders(const Options& options, const fs::path& home, const Lister& list,
                                 const Volumes& removableVolumes) {
    const std::string library = (home / "Library").string();
    const auto& table = modeFolders[static_cast<int>(options.mode)];
    std::vector<std::string> out(table.absolute.begin(), table.absolute.end());
    // Home places outside Library are listed whole, while Library places are opened one level down
    // so that guarded names can be left out.
    for (const auto relative : table.inHome) {
        const fs::path folder = home / relative;
        const std::string path = folder.string();
        if (!options.fullDisk && std::find(consentFolders.begin(), consentFolders.end(), relative) != consentFolders.end())
            continue;
        const auto real = place(folder);
        if (!real) continue;
        if (!startsWith(path, library)) {
            out.push_back(*real);
            continue;
        }
        // What lies in the place is judged by where it is in the home, and
        // read where it lies.
        for (const auto& name : list(*real).value_or(std::vector<std::string>{})) {
            // For Library itself the substr is empty and relativeName is just the child's name;
            // for Library/Application Support a child X becomes "Application Support/X", which is
            // the form the guarded list uses.
            const std::string relativeName = path.substr(std::min(path.size(), library.size() + 1)) +
                                             (path == library ? "" : "/") + name;
            // Only true for the Library child whose name starts some guarded two-part name,
            // meaning Application Support seen from Library in balanced and deep modes.
            const bool holdsGuarded =
                path == library && std::any_of(guarded().begin(), guarded().end(), [&](const std::string& g) {
                    return startsWith(g, relativeName + "/");
                });
            std::string child = *real + "/" + name;
            // Application Support is a place of the mode itself; any other
            // link is not followed.
            if (holdsGuarded) {
                // That folder may be a link to one, which is then followed the same way as a mode
                // place.
                const auto at = place(child);
                if (!at) continue;
                child = *at;
            } else if (isLink(child)) {
                continue;
            }
            if (relativeName == "Mobile Documents" && options.skipICloud) continue;
            // Mail is listed only when both mail and fullDisk are on; otherwise it is dropped even
            // with fullDisk.
            if (relativeName == "Mail") {
                if (options.mail && options.fullDisk) out.push_back(child);
                continue;
            }
            if (!options.fullDisk && guarded().count(relativeName)) continue;
            // Without full disk access, Application Support is opened one more level so that its
            // guarded entries and links can be skipped while the rest stays in.
            if (holdsGuarded && !options.fullDisk) {
                for (const auto& inner : list(child).value_or(std::vector<std::string>{}))
                    if (!guarded().count(relativeName + "/" + inner) && !isLink(child + "/" + inner))
                        out.push_back(child + "/" + inner);
                continue;
            }
            out.push_back(child);
        }
    }
    // Quick mode never lists Library itself, so the Mail folder has to be added here.
    if (options.mode == ScanMode::quick && options.mail && options.fullDisk) out.push_back(library + "/Mail");
    if (options.usb)
        for (auto& volume : removableVolumes()) out.push_back(std::move(volume));
    // Sorting and then removing duplicates means a place reached twice, for example through a
    // resolved link, is listed only once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> folders(const Options& options, const fs::path& home) {
    return folders(
        options, home, [](const fs::path& folder) { return FileIO::names(folder); }, RunningPrograms::removableVolumes);
}

std::map<std::string, std::string> processes(std::string_view list) {
    std::map<std::string, std::string> out;
    for (auto line : Text::pieces(list, '\n')) {
        const auto begin = line.find_first_not_of(" \t");
        if (begin == std::string_view::npos) continue;
        const auto end = line.find_last_not_of(" \t");
        const std::string path(line.substr(begin, end - begin + 1));
        // A line made only of blanks was skipped above, so path has at least one character here.
        if (path.front() != '/' || isSystemProgram(path)) continue;
        // emplace keeps the first label when a path appears twice;
        // "/Applications/X.app/Contents/MacOS/X" is labelled "Running: X".
        out.emplace(path, T("Running: ", "실행 중: ") + fs::path(path).filename().string());
    }
    return out;
}

std::map<std::string, std::string> processes(const std::vector<std::string>& executables) {
    std::map<std::string, std::string> out;
    for (const auto& path : executables) {
        if (path.empty() || path.front() != '/' || isSystemProgram(path)) continue;
        out.emplace(path, T("Running: ", "실행 중: ") + fs::path(path).filename().string());
    }
    return out;
}

std::map<std::string, std::string> processes(const Environment& env) {
    // An Environment without a running callback gives no processes.
    return processes(env.running ? env.running() : std::vector<std::string>{});
}

namespace {

// The zip archive open at `archive` unfolded into `into`, as extract() says.
Extraction extractFrom(int archive, const fs::path& into, const UnpackLimits& limits,
                       const std::shared_ptr<StopFlag>& stop) {
    Extraction out;
    // The refusal keeps the counts reached so far, and whatever was already written stays in
    // `into`.
    auto refuse = [&] {
        out.refused = true;
        return out;
    };
    const ArchiveCalls* unzip = archiveCalls();
    if (!unzip || archive < 0) return refuse();
    // The reader is freed through the library's own free call whichever way this function returns.
    std::unique_ptr<struct archive, decltype(unzip->readFree)> reader(unzip->readNew(), unzip->readFree);
    if (!reader || unzip->readSupportFormatZip(reader.get()) != ARCHIVE_OK ||
        unzip->readOpenFd(reader.get(), archive, readBlock) != ARCHIVE_OK)
        return refuse();
    // O_NOFOLLOW keeps a destination that is a link from sending the entries somewhere else.
    const Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0) return refuse();
    struct archive_entry* entry = nullptr;
    while (true) {
        const int next = unzip->readNextHeader(reader.get(), &entry);
        // Reaching the end of the archive is the only successful way out of this function.
        if (next == ARCHIVE_EOF) return out;
        // Entries are counted before they are handled: with a limit of 3, the fourth header
        // refuses the archive.
        if (next != ARCHIVE_OK || (stop && stop->stopped()) || ++out.entries > limits.entries) return refuse();
        const char* raw = unzip->entryPathname(entry);
        std::string_view name = raw ? raw : "";
        const auto type = unzip->entryFiletype(entry);
        if (type == AE_IFDIR)
            while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
        if (escapes(name)) return refuse();
        auto parts = partsOf(name);
        // A name that reduces to no parts, such as "./", is refused. A file's own name does not
        // count toward the depth, but all of a folder's parts do.
        if (parts.empty() || parts.size() - (type == AE_IFDIR ? 0 : 1) > deepestEntryFolders) return refuse();
        if (type == AE_IFDIR) {
            if (!folderBelow(root.fd, parts)) return refuse();
            continue;
        }
        // Links, devices and pipes have no place in what is scanned.
        if (type != AE_IFREG) return refuse();
        const std::string leaf(parts.back());
        parts.pop_back();
        const auto folder = folderBelow(root.fd, parts);
        if (!folder) return refuse();
        // O_EXCL refuses an entry whose name is already taken by an earlier file or folder, so
        // nothing gets written twice or through a link.
        const Fd file(::openat(folder->fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd < 0) return refuse();
        // Counted as inflated, before each block is written: a header that
        // understates the size cannot carry the extraction past the bound.
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        std::int64_t written = 0;
        while (true) {
            const int read = unzip->readDataBlock(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) break;
            // Each block has to continue exactly where the previous one ended, so sparse or
            // out-of-order data is refused.
            if (read != ARCHIVE_OK || offset != written || (stop && stop->stopped())) return refuse();
            // The check compares against the room left rather than adding, so it cannot overflow:
            // with a limit of 100, 90 bytes written and a 20-byte block, 20 > 10 refuses.
            if (static_cast<std::int64_t>(size) > limits.bytes - out.bytes) return refuse();
            if (!writeAll(file.fd, static_cast<const char*>(block), size)) return refuse();
            out.bytes += static_cast<std::int64_t>(size);
            written += static_cast<std::int64_t>(size);
        }
    }
}

}  // namespace

Extraction extract(const fs::path& archive, const fs::path& into, const UnpackLimits& limits,
                   const std::shared_ptr<StopFlag>& stop) {
    // The temporary returned by openPlain lives until the end of the full expression, so its
    // descriptor stays open for the whole extraction.
    return extractFrom(FileIO::openPlain(archive).fd, into, limits, stop);
}

// Members start empty, so the assignment's close() has nothing of this object's own to release.
Unpacked::Unpacked(Unpacked&& other) noexcept { *this = std::move(other); }

Unpacked& Unpacked::operator=(Unpacked&& other) noexcept {
    if (this != &other) {
        // This object's own mounts and work folder are released before taking over other's.
        close();
        paths = std::move(other.paths);
        owners = std::move(other.owners);
        runners_ = std::move(other.runners_);
        // Other is left holding no work folder and no mounts, so its destructor releases nothing
        // that now belongs here.
        work_ = std::exchange(other.work_, std::nullopt);
        mounts_ = std::exchange(other.mounts_, {});
    }
    return *this;
}

Unpacked::~Unpacked() { close(); }

void Unpacked::close() {
    // Detaching goes first because the images are mounted inside the work folder that reset()
    // removes; each detach is forced and its result ignored.
    for (const auto& mount : mounts_) runners_(detachTime, nullptr)->run(imageTool, {"detach", "-force", mount});
    mounts_.clear();
    work_.reset();
}

Unpacked unpack(const std::vector<std::string>& folders, bool archives, bool dmg, std::int64_t limit,
                const Environment::RunnerFor& runners, const std::shared_ptr<StopFlag>& stop, const UnpackLimits& limits) {
    Unpacked out;
    out.runners_ = runners;
    const auto run = [&](const std::string& path, const std::vector<std::string>& args, double timeout,
                         const std::shared_ptr<StopFlag>& flag) { return runners(timeout, flag)->run(path, args); };
    // These budgets are shared across every archive in the call, so each zip gets only what the
    // earlier ones left.
    std::int64_t bytesLeft = limits.bytes;
    std::int64_t entriesLeft = limits.entries;
    // Made on first need, private to this user and named unguessably.
    auto fresh = [&]() -> std::optional<fs::path> {
        // The work folder is made at most once and shared; every archive or image gets its own
        // subfolder inside it.
        if (!out.work_) out.work_ = RunFolder::make(RunFolder::unpackPrefix);
        if (!out.work_) return std::nullopt;
        fs::path place = out.work_->path() / newUuid();
        if (::mkdir(place.c_str(), 0700) != 0) return std::nullopt;
        return place;
    };
    const bool imagesHere = ::access(imageTool.c_str(), X_OK) == 0;

    for (const auto& folder : folders) {
        for (const auto& name : FileIO::names(folder).value_or(std::vector<std::string>{})) {
            // A stop returns whatever has been unpacked so far, still owned by the result.
            if (stop && stop->stopped()) return out;
            const std::string file = folder + "/" + name;
            // A link is never followed out of the folder.
            struct stat named {};
            // lstat rejects links and anything that is not a regular file without following them.
            if (::lstat(file.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
            const std::string ext = lowerExtension(name);
            // A zip is only read when archives is set, and an image only when dmg is set and the
            // image tool is executable.
            if (!(archives && ext == ".zip") && !(dmg && ext == ".dmg" && imagesHere)) continue;
            // Measured and read through one descriptor: what is unpacked is
            // the plain file whose size was checked.
            struct stat st {};
            const UniqueFd opened = FileIO::openPlain(file, &st);
            // Matching device and inode shows that the opened file is the one lstat saw; an empty
            // file, or one at or over `limit` bytes, is skipped.
            if (opened.fd < 0 || st.st_dev != named.st_dev || st.st_ino != named.st_ino || st.st_size <= 0 ||
                st.st_size >= limit)
                continue;
            if (ext == ".zip") {
                const auto destination = fresh();
                if (!destination) continue;
                const auto done = extractFrom(opened.fd, *destination, UnpackLimits{bytesLeft, entriesLeft}, stop);
                if (done.refused) {
                    // A refused archive's partial output is removed and its counts are not taken
                    // out of the budgets.
                    FileIO::removeItem(*destination);
                    continue;
                }
                bytesLeft -= done.bytes;
                entriesLeft -= done.entries;
                out.paths.push_back(destination->string());
                // Each unpacked place is owned by its archive, so matches inside it are named
                // after that file.
                out.owners[destination->string()] = file;
            } else {
                const auto mount = fresh();
                if (!mount) continue;
                const auto attached = run(imageTool,
                                          {"attach", "-readonly", "-nobrowse", "-noautoopen", "-noverify", "-mountpoint",
                                           mount->string(), file},
                                          commandTime, stop);
                // An attach that ran out of time may still have mounted it.
                out.mounts_.push_back(mount->string());
                // A failed or timed-out attach is not scanned.
                if (attached.status != 0) continue;
                out.paths.push_back(mount->string());
                out.owners[mount->string()] = file;
            }
        }
    }
    return out;
}

}  // namespace ThreatTargets
