/*
 * Takes health samples of the Mac from kernel figures through HealthSource, and parses the output
 * of ioreg, diskutil and system_profiler for the slower additions. read() fills the fast fields
 * and keeps the last processor ticks, so each sample's processor share covers only the time since
 * the previous read() on the same Monitor. extras() then appends the Bluetooth batteries, external
 * drives, SMART status and Wi-Fi security to a Reading. issues() turns a finished Reading into the
 * list of problems to report, with the caller supplying the Trash and free-space limits.
 */
#include "system/Monitor.h"

#include <algorithm>
#include <cctype>

#include "base/Text.h"
#include "base/EnumNames.h"
#include "foundation/Sizer.h"
#include "platform/HealthSource.h"
#include "foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

// Gives each Issue its text form, used both ways by name() and monitorIssue().
constexpr EnumNames<Monitor::Issue> issueNames{
    {Monitor::Issue::lowRAM, "lowRAM"},
    {Monitor::Issue::batteryDrain, "batteryDrain"},
    {Monitor::Issue::trashSize, "trashSize"},
    {Monitor::Issue::lowDiskSpace, "lowDiskSpace"},
    {Monitor::Issue::bluetoothLowBattery, "bluetoothLowBattery"},
    {Monitor::Issue::externalDriveFull, "externalDriveFull"},
    {Monitor::Issue::driveHealth, "driveHealth"},
    {Monitor::Issue::malware, "malware"},
    {Monitor::Issue::weakWiFi, "weakWiFi"},
};

// Levels at or under which a battery counts as low, and the free share under
// which an external drive counts as full.
constexpr std::int64_t lowBatteryPercent = 19;
constexpr double fullDriveFreeShare = 0.1;

// Words in a network's security that mean it is open or barely protected.
constexpr std::string_view weakSecurityWords[] = {"None", "WEP", "Open"};

// memory() reports warning only for a level equal to pressureWarning and critical for any level at
// or above pressureCritical; every other level reads as normal.
constexpr int pressureWarning = 2;
constexpr int pressureCritical = 4;

// Seconds given to the environment's runner for each tool that extras() starts.
constexpr double ioregTimeout = 15;
constexpr double diskutilTimeout = 15;
constexpr double systemProfilerTimeout = 20;

// Blanks and tabs only: a line's own end stays part of it.
std::string_view trimBlanks(std::string_view text) { return Text::trimmed(text, " \t"); }

// An optional sign and decimal digits, nothing else.
std::optional<std::int64_t> decimal(std::string_view text) {
    // At most 18 digits are taken, so value * 10 + digit stays under 10^18 and cannot overflow
    // int64. For example "+42" gives 42 and "-7" gives -7, while "", "-" and "4 2" give nothing.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Keeps only volumes known to be external: one whose isInternal is unknown is skipped. A missing
// name falls back to the last component of its URL, and missing sizes become 0, which issues()
// ignores because it needs a total above zero.
std::vector<Reading::Drive> externalDrives(const HealthSource::Roots& roots) {
    std::vector<Reading::Drive> drives;
    auto volumes = HealthSource::mountedVolumes(roots);
    if (!volumes) return drives;
    for (const auto& volume : *volumes) {
        if (!volume.isInternal || *volume.isInternal) continue;
        drives.push_back(Reading::Drive{volume.name.value_or(volume.url.filename().string()), volume.url.string(),
                                        volume.available.value_or(0), volume.total.value_or(0)});
    }
    return drives;
}

}  // namespace

std::string_view name(Monitor::Issue issue) { return issueNames.name(issue); }

std::optional<Monitor::Issue> monitorIssue(std::string_view raw) { return issueNames.parse(raw); }

// Keeps the home folder for the disk and Trash figures and the roots from which the kernel figures
// are read.
Monitor::Monitor(const Environment& env) : home_(env.home), roots_(env.health) {}

std::optional<Monitor::Ticks> Monitor::cpuTicks(const HealthSource::Roots& roots) {
    auto ticks = HealthSource::cpuTicks(roots);
    if (!ticks) return std::nullopt;
    return Ticks{ticks->busy, ticks->total};
}

// The used share is capped at 1, so 9 GiB used of 8 GiB physical reads as 1.0. When there are no
// stats or the physical size is zero, the pressure level is never asked and the result is 0 and
// normal.
std::pair<double, std::string> Monitor::memory(const HealthSource::Roots& roots) {
    auto stats = HealthSource::memoryStats(roots);
    if (!stats || stats->physicalBytes == 0) return {0.0, "normal"};
    double used = std::min(1.0, static_cast<double>(stats->usedBytes) / static_cast<double>(stats->physicalBytes));
    int level = HealthSource::memoryPressureLevel(roots);
    if (level == pressureWarning) return {used, "warning"};
    if (level >= pressureCritical) return {used, "critical"};
    return {used, "normal"};
}

// Only the first power source of type InternalBattery counts. Its percent is worked out with
// integer division, so 4500 of 5000 gives 90, while a maximum of 0 leaves the raw current
// capacity. cycles is never set here.
Monitor::Battery Monitor::battery(const HealthSource::Roots& roots) {
    for (const auto& source : HealthSource::powerSources(roots)) {
        if (source.type != "InternalBattery") continue;
        Battery result;
        if (source.currentCapacity && source.maxCapacity) {
            result.percent = *source.maxCapacity > 0 ? *source.currentCapacity * 100 / *source.maxCapacity
                                                     : *source.currentCapacity;
        }
        result.charging = source.isCharging;
        return result;
    }
    return {};
}

// The first read() leaves cpu at 0 because no earlier ticks exist. After that, busy going from 100
// to 150 while total goes from 1000 to 1200 gives 50 / 200 = 0.25. lastTicks_ is replaced whenever
// ticks can be read, even if no share was given.
Reading Monitor::read() {
    Reading reading;
    if (auto ticks = cpuTicks(roots_)) {
        // A total that did not grow, or busy ticks that went back (a counter
        // wrapped), give no share to report.
        if (lastTicks_ && ticks->total > lastTicks_->total && ticks->busy >= lastTicks_->busy) {
            reading.cpu = static_cast<double>(ticks->busy - lastTicks_->busy) /
                          static_cast<double>(ticks->total - lastTicks_->total);
        }
        lastTicks_ = ticks;
    }
    std::tie(reading.memoryUsed, reading.pressure) = memory(roots_);
    // Disk figures are for the volume that holds home_, and unknown values become 0.
    HealthSource::Capacity capacity = HealthSource::volumeCapacity(home_);
    reading.diskFree = capacity.available.value_or(0);
    reading.diskTotal = capacity.total.value_or(0);
    Battery state = battery(roots_);
    reading.battery = state.percent;
    reading.charging = state.charging;
    reading.cycles = state.cycles;
    reading.uptime = HealthSource::uptime(roots_);
    reading.trashBytes = Sizer::size(home_ / ".Trash").bytes;
    return reading;
}

// A Product line sets the name used by the next BatteryPercent line, and that name is then cleared
// so it serves only one device. A level with no name before it is filed as "Bluetooth". The level
// is the text after the last '=', and lines whose level is not a plain integer are skipped,
// leaving any pending name in place.
std::vector<Reading::Bluetooth> Monitor::bluetoothBatteries(std::string_view ioreg) {
    std::vector<Reading::Bluetooth> found;
    std::optional<std::string> pending;
    for (std::string_view line : Text::pieces(ioreg, '\n')) {
        if (line.find("\"Product\" =") != std::string_view::npos) {
            auto pieces = Text::pieces(line, '"');
            // The fourth piece between double quotes is the value that follows the quoted key.
            if (pieces.size() >= 4) pending = std::string(pieces[3]);
        }
        if (line.find("\"BatteryPercent\" =") != std::string_view::npos) {
            auto pieces = Text::pieces(line, '=');
            std::string_view last = pieces.empty() ? std::string_view() : pieces.back();
            if (auto percent = decimal(trimBlanks(last))) {
                found.push_back({pending.value_or("Bluetooth"), *percent});
                pending.reset();
            }
        }
    }
    return found;
}

// Only the first line that mentions SMART Status decides the result: any wording on it other than
// Verified or Not Supported counts as failing.
std::optional<bool> Monitor::smartStatus(std::string_view diskutil) {
    for (std::string_view line : Text::pieces(diskutil, '\n')) {
        if (line.find("SMART Status") == std::string_view::npos) continue;
        if (line.find("Verified") != std::string_view::npos) return true;
        // A disk without SMART says nothing about its health.
        if (line.find("Not Supported") != std::string_view::npos) return std::nullopt;
        return false;
    }
    return std::nullopt;
}

// Searches only the text after the marker and takes the first Security line there. The text after
// that line's last ':' is trimmed, so "Security: WPA2 Personal" gives "WPA2 Personal".
std::optional<std::optional<std::string>> Monitor::currentWifiSecurity(std::string_view systemProfiler) {
    constexpr std::string_view marker = "Current Network Information:";
    auto at = systemProfiler.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    for (std::string_view line : Text::pieces(systemProfiler.substr(at + marker.size()), '\n')) {
        if (line.find("Security:") == std::string_view::npos) continue;
        auto pieces = Text::pieces(line, ':');
        return std::optional<std::string>(std::string(trimBlanks(pieces.back())));
    }
    return std::optional<std::optional<std::string>>(std::in_place, std::nullopt);
}

// Adds to what the Reading already holds and does not clear it, so it should run once per Reading.
// A tool that fails or times out leaves empty stdout, which gives no batteries, an absent SMART
// status, and wifiSecurity left untouched.
void Monitor::extras(Reading& reading, const Environment& env) {
    ShellResult ioreg =
        env.runner(ioregTimeout)->run("/usr/sbin/ioreg", {"-r", "-k", "BatteryPercent", "-l"});
    auto batteries = bluetoothBatteries(ioreg.stdoutText);
    reading.bluetooth.insert(reading.bluetooth.end(), batteries.begin(), batteries.end());

    auto drives = externalDrives(env.health);
    reading.drives.insert(reading.drives.end(), drives.begin(), drives.end());

    ShellResult diskutil = env.runner(diskutilTimeout)->run("/usr/sbin/diskutil", {"info", "disk0"});
    reading.smartOK = smartStatus(diskutil.stdoutText);

    ShellResult profiler =
        env.runner(systemProfilerTimeout)->run("/usr/sbin/system_profiler", {"SPAirPortDataType"});
    if (auto security = currentWifiSecurity(profiler.stdoutText)) reading.wifiSecurity = *security;
}

std::vector<Reading::Drive> Monitor::drives(const Environment& env) { return externalDrives(env.health); }

// The test is a case-insensitive substring match, so "WEP" and "open" are weak, "WPA2 Personal" is
// not, and an absent security is never weak.
bool Monitor::wifiWeak(const std::optional<std::string>& security) {
    if (!security) return false;
    return std::any_of(std::begin(weakSecurityWords), std::end(weakSecurityWords),
                       [&](std::string_view word) { return Text::containsIgnoringCase(*security, word); });
}

// The Trash must exceed trashLimit, but free space only needs to fall under freeLimit. Disk space
// is judged only when a disk total is known.
std::vector<Monitor::Issue> Monitor::issues(const Reading& r, std::int64_t trashLimit, std::int64_t freeLimit) {
    std::vector<Issue> found;
    auto lowDevice = [](const Reading::Bluetooth& b) { return b.percent <= lowBatteryPercent; };
    if (std::any_of(r.bluetooth.begin(), r.bluetooth.end(), lowDevice)) found.push_back(Issue::bluetoothLowBattery);
    auto fullDrive = [](const Reading::Drive& d) {
        // For example, 50 free of 1000 is 0.05, which is under the 0.1 share and so counts as
        // full.
        return d.total > 0 && static_cast<double>(d.free) / static_cast<double>(d.total) < fullDriveFreeShare;
    };
    if (std::any_of(r.drives.begin(), r.drives.end(), fullDrive)) found.push_back(Issue::externalDriveFull);
    if (r.smartOK == false) found.push_back(Issue::driveHealth);
    if (r.malware > 0) found.push_back(Issue::malware);
    if (wifiWeak(r.wifiSecurity)) found.push_back(Issue::weakWiFi);
    if (r.pressure != "normal") found.push_back(Issue::lowRAM);
    // An unknown charging state raises no drain issue; only a known "not charging" does.
    if (r.battery && *r.battery <= lowBatteryPercent && r.charging == false) found.push_back(Issue::batteryDrain);
    if (r.trashBytes > trashLimit) found.push_back(Issue::trashSize);
    if (r.diskTotal > 0 && r.diskFree < freeLimit) found.push_back(Issue::lowDiskSpace);
    return found;
}
