/*
 * Reads the kernel's own files under the given proc and sys roots and turns them into the health
 * figures the header declares. The figures come from per-processor tick sums, memory used as total
 * minus available, memory pressure from pressure-stall averages, statvfs capacity, power_supply
 * entries and the mount table filtered to visible block-device volumes. Each function stands alone
 * and reads its files afresh on every call, through one size-capped reader. A file that cannot be
 * read or parsed gives an absent value, an empty list or zero, never an exception.
 */
#include "platform/HealthSource.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>

#include "base/FileIO.h"
#include "base/Text.h"

namespace fs = std::filesystem;

namespace {

// Pressure stall shares (per cent of the last ten seconds) at which Linux
// memory counts as under pressure: some tasks stalled means "warning", all
// runnable tasks stalled means "critical".
constexpr double warningStallShare = 10.0;
constexpr double criticalStallShare = 10.0;

constexpr int levelNormal = 1;
constexpr int levelWarning = 2;
constexpr int levelCritical = 4;

// Mount points where the system keeps volumes it does not show as drives.
constexpr std::string_view hiddenMountPrefixes[] = {"/boot", "/snap/", "/var/lib/", "/run/", "/sys/", "/proc/",
                                                    "/dev/"};
// Checked before the hidden prefixes, so volumes under /run/media/ stay visible although "/run/"
// would otherwise hide them.
constexpr std::string_view userMediaPrefix = "/run/media/";

// The kernel's figure files are a few lines each; the mount table grows
// with the mounts.
constexpr std::uint64_t figureFileBytes = 16u << 20;

// Every reader below goes through this, so all kernel files share the one size cap.
std::optional<std::string> readFile(const fs::path& path) { return FileIO::read(path, figureFileBytes); }

// The whole trimmed text must be one integer: "85\n" gives 85, while "85%" or an empty file gives
// nothing, as from_chars must consume every character.
std::optional<std::int64_t> readInteger(const fs::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    const std::string_view t = Text::trimmed(*text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

// The value after "key=" in a pressure line such as "some avg10=1.50 ...".
std::optional<double> stallShare(const std::string& text, std::string_view kind) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with(kind)) continue;
        auto at = line.find("avg10=");
        if (at == std::string::npos) return std::nullopt;
        try {
            return std::stod(line.substr(at + 6));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// /proc/self/mounts writes blanks and other separators as octal escapes.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* begin = field.data() + i + 1;
            unsigned value = 0;
            auto [end, ec] = std::from_chars(begin, begin + 3, value, 8);
            if (ec == std::errc() && end == begin + 3) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// "/boot" has no trailing slash, so it hides "/boot" itself as well as "/boot/efi". A last path
// component starting with a dot is hidden too.
bool hiddenMount(const std::string& mountPoint) {
    if (mountPoint.starts_with(userMediaPrefix)) return false;
    for (auto prefix : hiddenMountPrefixes) {
        if (mountPoint.starts_with(prefix)) return true;
    }
    return fs::path(mountPoint).filename().string().starts_with(".");
}

// Internal unless the block device hangs off a USB bus or says it is
// removable; unknown when the kernel has no entry for it.
std::optional<bool> internalDevice(const fs::path& sys, const std::string& device) {
    // A link such as a by-uuid name is first resolved to the real device node, whose file name is
    // then looked up under class/block.
    std::error_code ec;
    fs::path dev = fs::path(device);
    if (fs::is_symlink(dev, ec)) dev = fs::canonical(dev, ec);
    fs::path entry = fs::canonical(sys / "class" / "block" / dev.filename(), ec);
    if (ec) return std::nullopt;
    // The canonical path of a block entry runs through its bus, so a USB-attached disk has "/usb"
    // in it.
    if (entry.string().find("/usb") != std::string::npos) return false;
    // A partition has no removable flag of its own, so the flag is read from its parent disk's
    // entry. A disk without that file counts as internal.
    fs::path disk = fs::exists(entry / "partition", ec) ? entry.parent_path() : entry;
    if (auto removable = readInteger(disk / "removable")) return *removable == 0;
    return true;
}

}  // namespace

namespace HealthSource {

// Busy ticks are user, nice, system, irq, softirq and steal; total adds idle and iowait. For
// example, "cpu0 10 0 5 80 5 0 0 0" gives busy 15 and total 100.
std::optional<CpuTicks> cpuTicks(const Roots& roots) {
    auto text = readFile(roots.proc / "stat");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    CpuTicks sum;
    bool any = false;
    while (std::getline(lines, line)) {
        // Per-processor lines only ("cpu0", "cpu1", ...), as the counters of
        // each processor are summed; "cpu " is the kernel's own total.
        if (!line.starts_with("cpu") || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
        std::istringstream fields(line);
        std::string label;
        std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        fields >> label >> user >> nice >> system >> idle;
        // A line with fewer than four counters is skipped. The later counters stay 0 when a kernel
        // does not write them.
        if (!fields) continue;
        fields >> iowait >> irq >> softirq >> steal;
        std::uint64_t busy = user + nice + system + irq + softirq + steal;
        sum.busy += busy;
        sum.total += busy + idle + iowait;
        any = true;
    }
    if (!any) return std::nullopt;
    return sum;
}

// Figures are in kB and scaled to bytes at the end. MemTotal 8000000 and MemAvailable 3000000 give
// 5000000 × 1024 used bytes.
std::optional<MemoryStats> memoryStats(const Roots& roots) {
    auto text = readFile(roots.proc / "meminfo");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    std::optional<std::uint64_t> total, available, freeKb, buffers, cached;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (!(fields >> key >> value)) continue;
        if (key == "MemTotal:") total = value;
        if (key == "MemAvailable:") available = value;
        if (key == "MemFree:") freeKb = value;
        if (key == "Buffers:") buffers = value;
        if (key == "Cached:") cached = value;
    }
    if (!total) return std::nullopt;
    // Kernels before 3.14 have no MemAvailable.
    if (!available && freeKb) available = *freeKb + buffers.value_or(0) + cached.value_or(0);
    if (!available) return std::nullopt;
    // Floored at zero, so an available figure above the total cannot wrap the unsigned
    // subtraction.
    std::uint64_t used = *total > *available ? *total - *available : 0;
    return MemoryStats{used * 1024, *total * 1024};
}

// The "full" line is checked first, so critical outranks warning. Either line alone is enough, and
// only both missing gives 0.
int memoryPressureLevel(const Roots& roots) {
    auto text = readFile(roots.proc / "pressure" / "memory");
    if (!text) return 0;
    auto some = stallShare(*text, "some");
    auto full = stallShare(*text, "full");
    if (!some && !full) return 0;
    if (full && *full >= criticalStallShare) return levelCritical;
    if (some && *some >= warningStallShare) return levelWarning;
    return levelNormal;
}

Capacity volumeCapacity(const fs::path& path) {
    struct statvfs st {};
    // On failure both figures stay absent. f_bavail counts only blocks open to unprivileged users,
    // and each is scaled by the fragment size.
    if (statvfs(path.c_str(), &st) != 0) return {};
    auto bytes = [&](fsblkcnt_t blocks) { return static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(st.f_frsize); };
    return Capacity{bytes(st.f_bavail), bytes(st.f_blocks)};
}

std::vector<PowerSource> powerSources(const Roots& roots) {
    const fs::path folder = roots.sys / "class" / "power_supply";
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    // Sorted so the order of sources does not depend on directory order.
    std::sort(entries.begin(), entries.end());

    std::vector<PowerSource> sources;
    for (const auto& entry : entries) {
        auto type = readFile(entry / "type");
        if (!type) continue;
        PowerSource source;
        source.type = Text::trimmed(*type);
        // Other types such as "Mains" are kept with the type as read and no figures.
        if (source.type == "Battery") {
            // A mouse or keyboard battery reports the scope "Device".
            auto scope = readFile(entry / "scope");
            source.type = scope && Text::trimmed(*scope) == "Device" ? "Accessory" : "InternalBattery";
            // A percentage is preferred, with a maximum of 100. Otherwise energy, then charge,
            // gives the raw current and full values.
            if (auto capacity = readInteger(entry / "capacity")) {
                source.currentCapacity = capacity;
                source.maxCapacity = 100;
            } else if (auto now = readInteger(entry / "energy_now")) {
                source.currentCapacity = now;
                source.maxCapacity = readInteger(entry / "energy_full");
            } else if (auto charge = readInteger(entry / "charge_now")) {
                source.currentCapacity = charge;
                source.maxCapacity = readInteger(entry / "charge_full");
            }
            // Any other status, such as "Unknown", leaves isCharging absent.
            if (auto status = readFile(entry / "status")) {
                const std::string_view s = Text::trimmed(*status);
                if (s == "Charging") source.isCharging = true;
                if (s == "Discharging" || s == "Not charging" || s == "Full") source.isCharging = false;
            }
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

// The file holds two numbers, and stod reads the first, the seconds since boot.
double uptime(const Roots& roots) {
    auto text = readFile(roots.proc / "uptime");
    if (!text) return 0;
    try {
        return std::stod(*text);
    } catch (...) {
        return 0;
    }
}

std::optional<std::vector<Volume>> mountedVolumes(const Roots& roots) {
    const Roots& r = roots;
    auto text = readFile(r.proc / "self" / "mounts");
    if (!text) return std::nullopt;
    std::vector<Volume> volumes;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        // Each line starts with device and mount point. Later fields are ignored, and the volume's
        // name is left absent.
        if (!(fields >> device >> mountPoint)) continue;
        device = unescapeMountField(device);
        mountPoint = unescapeMountField(mountPoint);
        // Only volumes on block devices; the rest are the kernel's own.
        if (!device.starts_with("/dev/") || hiddenMount(mountPoint)) continue;
        Volume volume;
        volume.url = mountPoint;
        volume.isInternal = internalDevice(r.sys, device);
        // Capacity is asked of the unescaped mount point, so a blank in its name reaches statvfs
        // as a real blank.
        Capacity capacity = volumeCapacity(mountPoint);
        volume.available = capacity.available;
        volume.total = capacity.total;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace HealthSource
