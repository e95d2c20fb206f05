#include "protection/ThreatTargets.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "base/Text.h"
#include "foundation/Localization.h"
#include "platform/RunningPrograms.h"

namespace fs = std::filesystem;

namespace {

struct ModeText {
    ScanMode mode;
    std::string_view raw;
    std::string_view name, nameKo, speed, speedKo, depth, depthKo, purpose, purposeKo;
    double seconds;
};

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

const ModeText& textOf(ScanMode mode) { return modeTexts[static_cast<int>(mode)]; }

// The home folders of each mode, relative to home; the absolute ones come first.
struct ModeFolders {
    std::vector<std::string_view> absolute;
    std::vector<std::string_view> inHome;
};
const ModeFolders modeFolders[] = {
    {{"/Library/Application Support"}, {"Library/Application Support", "Downloads"}},
    {{"/Library", "/Applications"}, {"Library", "Applications", "Downloads"}},
    {{"/Library", "/Applications"}, {"Library", "Applications", "Downloads", "Documents", "Desktop"}},
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Where an archive's entry would land must stay inside its destination.
bool escapes(std::string_view entry) {
    if (entry.empty() || entry.front() == '/' || entry.find('\\') != std::string_view::npos) return true;
    std::size_t start = 0;
    while (start <= entry.size()) {
        std::size_t end = entry.find('/', start);
        if (end == std::string_view::npos) end = entry.size();
        if (entry.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The last line of "unzip -l": the total of the entries' sizes and their number.
std::optional<std::pair<std::int64_t, std::int64_t>> totals(std::string_view listing) {
    const auto all = Text::pieces(listing, '\n');
    if (all.empty()) return std::nullopt;
    auto line = all.back();
    std::int64_t numbers[2] = {0, 0};
    for (auto& number : numbers) {
        const auto begin = line.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        line = line.substr(begin);
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), number);
        if (error != std::errc()) return std::nullopt;
        line = line.substr(static_cast<std::size_t>(rest - line.data()));
    }
    return std::pair(numbers[0], numbers[1]);
}

// A tree that holds a link or more than `budget` bytes after all is refused.
bool plainTree(const fs::path& root, std::int64_t budget) {
    std::error_code error;
    std::int64_t bytes = 0;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const auto status = it->symlink_status(error);
        if (error || fs::is_symlink(status)) return false;
        if (fs::is_regular_file(status)) bytes += static_cast<std::int64_t>(it->file_size(error));
        if (error || bytes > budget) return false;
    }
    return !error;
}

constexpr double commandTime = 60;
constexpr double detachTime = 30;
const std::string unzipTool = "/usr/bin/unzip";
const std::string imageTool = "/usr/bin/hdiutil";

}  // namespace

const std::array<ScanMode, 3> allScanModes = {ScanMode::quick, ScanMode::balanced, ScanMode::deep};

std::string_view name(ScanMode mode) { return textOf(mode).raw; }

std::optional<ScanMode> scanMode(std::string_view raw) {
    for (const auto& text : modeTexts)
        if (text.raw == raw) return text.mode;
    return std::nullopt;
}

std::string title(ScanMode mode) { return T(textOf(mode).name, textOf(mode).nameKo); }
std::string speed(ScanMode mode) { return T(textOf(mode).speed, textOf(mode).speedKo); }
std::string depth(ScanMode mode) { return T(textOf(mode).depth, textOf(mode).depthKo); }
std::string purpose(ScanMode mode) { return T(textOf(mode).purpose, textOf(mode).purposeKo); }

std::vector<fs::path> folders(ScanMode mode, const fs::path& home) {
    const auto& table = modeFolders[static_cast<int>(mode)];
    std::vector<fs::path> out(table.absolute.begin(), table.absolute.end());
    for (auto relative : table.inHome) out.push_back(home / relative);
    return out;
}

namespace ThreatTargets {

const std::array<std::string_view, 3> consentFolders = {"Downloads", "Documents", "Desktop"};

const std::set<std::string>& guarded() {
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

std::vector<std::string> folders(const Options& options, const fs::path& home, const Lister& list,
                                 const Volumes& removableVolumes) {
    const std::string library = (home / "Library").string();
    std::vector<std::string> out;
    for (const auto& folder : ::folders(options.mode, home)) {
        const std::string path = folder.string();
        if (!options.fullDisk &&
            std::any_of(consentFolders.begin(), consentFolders.end(),
                        [&](std::string_view name) { return path == (home / name).string(); }))
            continue;
        if (!startsWith(path, library)) {
            out.push_back(path);
            continue;
        }
        for (const auto& name : list(folder).value_or(std::vector<std::string>{})) {
            const std::string child = path + "/" + name;
            const std::string relative = child.substr(std::min(child.size(), library.size() + 1));
            if (relative == "Mobile Documents" && options.skipICloud) continue;
            if (relative == "Mail") {
                if (options.mail && options.fullDisk) out.push_back(child);
                continue;
            }
            if (!options.fullDisk && guarded().count(relative)) continue;
            const bool holdsGuarded = path == library && std::any_of(guarded().begin(), guarded().end(), [&](const std::string& g) {
                                          return startsWith(g, relative + "/");
                                      });
            if (holdsGuarded && !options.fullDisk) {
                for (const auto& inner : list(child).value_or(std::vector<std::string>{}))
                    if (!guarded().count(relative + "/" + inner)) out.push_back(child + "/" + inner);
                continue;
            }
            out.push_back(child);
        }
    }
    if (options.mode == ScanMode::quick && options.mail && options.fullDisk) out.push_back(library + "/Mail");
    if (options.usb)
        for (auto& volume : removableVolumes()) out.push_back(std::move(volume));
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
        if (path.front() != '/') continue;
        if (startsWith(path, "/System/") || startsWith(path, "/usr/") || startsWith(path, "/bin/") ||
            startsWith(path, "/sbin/"))
            continue;
        out.emplace(path, T("Running: ", "실행 중: ") + fs::path(path).filename().string());
    }
    return out;
}

std::map<std::string, std::string> processes(const Environment& env) {
    return processes(env.running ? env.running() : std::string());
}

Unpacked::Unpacked(Unpacked&& other) noexcept { *this = std::move(other); }

Unpacked& Unpacked::operator=(Unpacked&& other) noexcept {
    if (this != &other) {
        close();
        paths = std::move(other.paths);
        owners = std::move(other.owners);
        runners_ = std::move(other.runners_);
        work_ = std::exchange(other.work_, std::nullopt);
        mounts_ = std::exchange(other.mounts_, {});
    }
    return *this;
}

Unpacked::~Unpacked() { close(); }

void Unpacked::close() {
    for (const auto& mount : mounts_) runners_(detachTime, nullptr)->run(imageTool, {"detach", "-force", mount});
    mounts_.clear();
    if (work_) FileIO::removeItem(*work_);
    work_.reset();
}

Unpacked unpack(const std::vector<std::string>& folders, bool archives, bool dmg, std::int64_t limit,
                const Environment::RunnerFor& runners, const std::shared_ptr<StopFlag>& stop, const UnpackLimits& limits) {
    Unpacked out;
    out.runners_ = runners;
    const auto run = [&](const std::string& path, const std::vector<std::string>& args, double timeout,
                         const std::shared_ptr<StopFlag>& flag) { return runners(timeout, flag)->run(path, args); };
    std::int64_t bytesLeft = limits.bytes;
    std::int64_t entriesLeft = limits.entries;
    // Made on first need, private to this user and named unguessably.
    auto fresh = [&]() -> std::optional<fs::path> {
        if (!out.work_) {
            std::error_code error;
            fs::path base = fs::temp_directory_path(error);
            if (error) base = "/tmp";
            std::string pattern = (base / "kelvra-vima-unpack-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
            out.work_ = pattern;
        }
        fs::path place = *out.work_ / newUuid();
        if (::mkdir(place.c_str(), 0700) != 0) return std::nullopt;
        return place;
    };
    const bool imagesHere = ::access(imageTool.c_str(), X_OK) == 0;

    for (const auto& folder : folders) {
        for (const auto& name : FileIO::names(folder).value_or(std::vector<std::string>{})) {
            if (stop && stop->stopped()) return out;
            const std::string file = folder + "/" + name;
            struct stat st;
            if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (st.st_size <= 0 || st.st_size >= limit) continue;
            const std::string ext = lowerExtension(name);
            if (archives && ext == ".zip") {
                const auto names = run(unzipTool, {"-Z1", file}, commandTime, stop);
                const auto longForm = run(unzipTool, {"-Z", file}, commandTime, stop);
                const auto listing = run(unzipTool, {"-l", file}, commandTime, stop);
                if (names.status != 0 || longForm.status != 0 || listing.status != 0) continue;
                const auto entries = Text::pieces(names.stdoutText, '\n');
                const auto sums = totals(listing.stdoutText);
                // A name with a line feed lists as more lines than entries.
                if (!sums || sums->second != static_cast<std::int64_t>(entries.size())) continue;
                if (std::any_of(entries.begin(), entries.end(), escapes)) continue;
                const auto described = Text::pieces(longForm.stdoutText, '\n');
                if (std::any_of(described.begin(), described.end(), [](std::string_view l) { return l.front() == 'l'; }))
                    continue;
                if (sums->first > bytesLeft || sums->second > entriesLeft) continue;
                const auto destination = fresh();
                if (!destination) continue;
                const auto extracted = run(unzipTool, {"-qq", "-n", file, "-d", destination->string()}, commandTime, stop);
                if (extracted.status != 0 || !plainTree(*destination, sums->first)) {
                    FileIO::removeItem(*destination);
                    continue;
                }
                bytesLeft -= sums->first;
                entriesLeft -= sums->second;
                out.paths.push_back(destination->string());
                out.owners[destination->string()] = file;
            } else if (dmg && ext == ".dmg" && imagesHere) {
                const auto mount = fresh();
                if (!mount) continue;
                const auto attached = run(imageTool,
                                          {"attach", "-readonly", "-nobrowse", "-noautoopen", "-noverify", "-mountpoint",
                                           mount->string(), file},
                                          commandTime, stop);
                // An attach that ran out of time may still have mounted it.
                out.mounts_.push_back(mount->string());
                if (attached.status != 0) continue;
                out.paths.push_back(mount->string());
                out.owners[mount->string()] = file;
            }
        }
    }
    return out;
}

}  // namespace ThreatTargets
