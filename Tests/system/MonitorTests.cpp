/*
 * Tests Monitor, the health reader. read() samples processor, memory, battery, uptime, disk and
 * Trash figures from a fixture's /proc, /sys and home folder. extras() fills the slower Bluetooth,
 * external drive, SMART and Wi-Fi fields by running ioreg, diskutil and system_profiler. issues()
 * turns a Reading into an ordered list of alerts against trash and free-space limits, and the
 * static parsers are fed captured tool output directly. Monitor keeps its previous processor
 * sample between reads, so processor figures depend on the order of reads on one instance.
 */
#include "system/Monitor.h"

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "support/EnumRoundTrip.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;
using Issue = Monitor::Issue;

namespace {

// The first service names its product and has level 55. The second has a level but no Product, and
// is expected under the name Bluetooth.
const char* ioregSample = R"(+-o AppleDeviceManagementHIDEventService  <class AppleDeviceManagementHIDEventService, id 0x100000a1b, registered, matched, active, busy 0 (0 ms), retain 7>
    {
      "LowBatteryNotificationPercentage" = 2
      "BatteryFaultNotificationType" = "TPBatteryFault"
      "HasBattery" = Yes
      "VendorID" = 76
      "Product" = "Magic Keyboard with Touch ID"
      "SerialNumber" = "F0B3EC123456"
      "Transport" = "Bluetooth"
      "BatteryPercent" = 55
      "BatteryStatusFlags" = 3
    }

+-o AppleDeviceManagementHIDEventService  <class AppleDeviceManagementHIDEventService, id 0x100000c2d, registered, matched, active, busy 0 (0 ms), retain 7>
    {
      "HasBattery" = Yes
      "BatteryPercent" = 80
    }
)";

// Only the SMART Status line, Verified, decides what smartStatus returns here.
const char* diskutilSample = R"(   Device Identifier:         disk0
   Device Node:               /dev/disk0
   Whole:                     Yes
   Part of Whole:             disk0
   Device / Media Name:       APPLE SSD AP0512Q

   Volume Name:               Not applicable (no file system)
   Mounted:                   Not applicable (no file system)
   File System:               None

   Content (IOContent):       GUID_partition_scheme
   Protocol:                  Apple Fabric
   SMART Status:              Verified
   Disk Size:                 500.3 GB (500277792768 Bytes) (exactly 977105064 512-Byte-Units)
   Solid State:               Yes
)";

// The Security line under Current Network Information is the one expected. The Cafe network's
// Security: None under Other Local Wi-Fi Networks must be ignored.
const char* profilerSample = R"(Wi-Fi:

      Software Versions:
          CoreWLAN: 16.0 (1657)
      Interfaces:
        en0:
          Card Type: Wi-Fi  (0x14E4, 0x4387)
          Locale: FCC
          Country Code: US
          Status: Connected
          Current Network Information:
            HomeNet:
              PHY Mode: 802.11ax
              Channel: 149 (5GHz, 80MHz)
              Network Type: Infrastructure
              Security: WPA2 Personal
              Signal / Noise: -52 dBm / -94 dBm
          Other Local Wi-Fi Networks:
            Cafe:
              PHY Mode: 802.11
              Network Type: Infrastructure
              Security: None
)";

// A captured /proc and /sys in a fixture, read instead of the machine's.
class HealthMonitorTest : public ::testing::Test {
protected:
    FakeHome fixture;
    const Environment env = fixture.environment("home");
    void SetUp() override { fixture.folder("home/.Trash"); }

    fs::path home() const { return fixture / "home"; }
    void stat(std::uint64_t user, std::uint64_t system, std::uint64_t idle) {
        // Two processors share the ticks; the kernel's total line is not summed.
        fixture.text("proc/stat", "cpu  99999 0 99999 99999 0 0 0 0 0 0\ncpu0 " + std::to_string(user) + " 0 " +
                                      std::to_string(system) + " " + std::to_string(idle) +
                                      " 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0 0 0\nintr 1 2 3\n");
    }
    // Writes BAT0 as a Battery supply, plus one file per key=value pair of a semicolon-separated
    // list, each ending in a newline as sysfs files do. The last pair, having no semicolon after
    // it, is written before the loop breaks.
    void battery(std::string_view files) {
        fixture.text("sys/class/power_supply/BAT0/type", "Battery\n");
        std::string list(files);
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find(';', start);
            std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            auto eq = entry.find('=');
            fixture.text("sys/class/power_supply/BAT0/" + entry.substr(0, eq), entry.substr(eq + 1) + "\n");
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
};

// Free space is 10% of the volume and the Trash holds 1,000 bytes, both inside the limits the
// issues tests use, so each case shows only the change it makes.
Reading calmReading() {
    Reading r;
    r.diskFree = 50'000'000'000;
    r.diskTotal = 500'000'000'000;
    r.trashBytes = 1'000;
    return r;
}

}  // namespace

TEST_F(HealthMonitorTest, ProcessorShareCoversTheTimeSinceThePreviousSample) {
    Monitor monitor(env);
    stat(100, 100, 800);
    // The first read has no previous sample, so the share is 0.
    EXPECT_EQ(monitor.read().cpu, 0);
    stat(120, 110, 890);  // 30 busy ticks out of 120
    EXPECT_DOUBLE_EQ(monitor.read().cpu, 0.25);
    EXPECT_EQ(monitor.read().cpu, 0);  // the total did not grow
    stat(100, 100, 1000);              // busy went back: a counter wrapped
    // Busy fell from 230 to 200, so the share is 0, yet this sample replaces the previous one.
    EXPECT_EQ(monitor.read().cpu, 0);
    stat(130, 100, 1070);  // measured from the wrapped sample, which was kept
    // Measured from the kept 100/100/1000 sample: busy 230 - 200 = 30 over a total of 1300 - 1200
    // = 100, which gives 0.3.
    EXPECT_DOUBLE_EQ(monitor.read().cpu, 0.3);

    fs::remove(fixture / "proc/stat");
    // A missing file gives 0 and does not replace the previous sample.
    EXPECT_EQ(monitor.read().cpu, 0);
    stat(160, 100, 1140);  // the last good sample still counts
    // Measured against 130/100/1070: busy 260 - 230 = 30 over 1400 - 1300 = 100.
    EXPECT_DOUBLE_EQ(monitor.read().cpu, 0.3);
}

TEST_F(HealthMonitorTest, MemoryShareAndPressure) {
    struct Case {
        std::string meminfo;
        std::string pressure;
        double used;
        std::string expected;
    };
    // Used is 1 - MemAvailable/MemTotal, for example 1 - 250/1000 = 0.75, with MemFree ignored.
    // Pressure follows the some and full avg10 figures: zeros give normal, 12.50/2.00 gives
    // warning and 60.00/35.00 gives critical. Without MemTotal, even full avg10=90 leaves pressure
    // normal.
    const Case cases[] = {
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n",
         "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 0.75,
         "normal"},
        {"MemTotal: 1000 kB\nMemAvailable: 500 kB\n",
         "some avg10=12.50 avg60=3.00 avg300=1.00 total=9\nfull avg10=2.00 avg60=0.00 avg300=0.00 total=1\n", 0.5,
         "warning"},
        {"MemTotal: 1000 kB\nMemAvailable: 0 kB\n",
         "some avg10=60.00 avg60=0 avg300=0 total=9\nfull avg10=35.00 avg60=0 avg300=0 total=9\n", 1.0, "critical"},
        // No pressure figures: the kernel has none to give.
        {"MemTotal: 1000 kB\nMemAvailable: 900 kB\n", "", 0.1, "normal"},
        // No physical memory figure: nothing is known.
        {"MemFree: 10 kB\n", "full avg10=90.00 avg60=0 avg300=0 total=0\n", 0.0, "normal"},
    };
    for (const auto& c : cases) {
        fixture.text("proc/meminfo", c.meminfo);
        // The pressure file is removed before each case, so a case without figures cannot read the
        // previous case's.
        fs::remove(fixture / "proc/pressure/memory");
        if (!c.pressure.empty()) fixture.text("proc/pressure/memory", c.pressure);
        auto [used, pressure] = Monitor::memory(env.health);
        EXPECT_DOUBLE_EQ(used, c.used) << c.meminfo;
        EXPECT_EQ(pressure, c.expected) << c.pressure;
    }
}

TEST_F(HealthMonitorTest, InternalBatteryPercentAndCharging) {
    struct Case {
        std::string files;
        std::optional<std::int64_t> percent;
        std::optional<bool> charging;
    };
    // Capacity is used directly. Without it, energy_now/energy_full gives 45/90 = 50. With
    // charge_full 0, the expected level is charge_now itself, 45, and no figure at all gives none.
    // Charging maps to true, Discharging and Not charging to false, and Unknown to no answer.
    const Case cases[] = {
        {"capacity=87;status=Charging", 87, true},
        {"energy_now=45;energy_full=90;status=Discharging", 50, false},
        {"charge_now=45;charge_full=0;status=Not charging", 45, false},
        {"status=Discharging", std::nullopt, false},
        {"capacity=12;status=Unknown", 12, std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(fixture / "sys/class/power_supply");
        // A Mains supply is present in every case and must not be taken for a battery.
        fixture.text("sys/class/power_supply/AC/type", "Mains\n");
        // A mouse's battery is not the computer's.
        fixture.text("sys/class/power_supply/hid-mouse/type", "Battery\n");
        fixture.text("sys/class/power_supply/hid-mouse/scope", "Device\n");
        fixture.text("sys/class/power_supply/hid-mouse/capacity", "3\n");
        battery(c.files);
        Monitor::Battery b = Monitor::battery(env.health);
        EXPECT_EQ(b.percent, c.percent) << c.files;
        EXPECT_EQ(b.charging, c.charging) << c.files;
        EXPECT_EQ(b.cycles, std::nullopt);
    }

    fs::remove_all(fixture / "sys/class/power_supply/BAT0");
    // With BAT0 gone, only the mouse's Device-scope battery remains, and it yields no figures.
    Monitor::Battery desktop = Monitor::battery(env.health);
    EXPECT_EQ(desktop.percent, std::nullopt);
    EXPECT_EQ(desktop.charging, std::nullopt);
}

TEST_F(HealthMonitorTest, FastReadingFillsEveryFastField) {
    stat(10, 10, 80);
    fixture.text("proc/meminfo", "MemTotal: 2000 kB\nMemAvailable: 1500 kB\n");
    fixture.text("proc/uptime", "3600.25 7000.00\n");
    battery("capacity=15;status=Discharging");
    // One megabyte sits at the top of the Trash and 8 KiB in a subfolder. The total must be at
    // least their allocated sizes, so nested files count.
    fs::path junk = fixture.file("home/.Trash/old.zip", 1 << 20);
    fixture.file("home/.Trash/folder/inner.bin", 8192);

    Monitor monitor(env);
    Reading r = monitor.read();
    // With a single sample the share is 0. Memory is 1 - 1500/2000 = 0.25, and uptime is the first
    // figure of proc/uptime.
    EXPECT_EQ(r.cpu, 0);
    EXPECT_DOUBLE_EQ(r.memoryUsed, 0.25);
    EXPECT_EQ(r.pressure, "normal");
    EXPECT_GT(r.diskTotal, 0);
    EXPECT_GE(r.diskTotal, r.diskFree);
    EXPECT_EQ(r.battery, 15);
    EXPECT_EQ(r.charging, false);
    EXPECT_DOUBLE_EQ(r.uptime, 3600.25);
    EXPECT_GE(r.trashBytes, allocatedSize(junk) + allocatedSize(fixture / "home/.Trash/folder/inner.bin"));
    // read leaves the slow fields to extras, so they keep their defaults.
    EXPECT_TRUE(r.bluetooth.empty());
    EXPECT_TRUE(r.drives.empty());
    EXPECT_EQ(r.smartOK, std::nullopt);
    EXPECT_EQ(r.wifiSecurity, std::nullopt);
    EXPECT_EQ(r.malware, 0);

    // A home folder that does not exist has no volume figures.
    Monitor lost(fixture.environment("nowhere"));
    Reading none = lost.read();
    EXPECT_EQ(none.diskFree, 0);
    EXPECT_EQ(none.diskTotal, 0);
    EXPECT_EQ(none.trashBytes, 0);
}

TEST(HealthMonitorParsers, BluetoothBatteries) {
    using B = std::vector<Reading::Bluetooth>;
    struct Case {
        std::string output;
        B expected;
    };
    // A Product line sets the name for the next BatteryPercent line. A value that is not a plain
    // whole number, such as high or 4 2, is skipped, while +42 is accepted. A level with no name
    // before it is named Bluetooth.
    const Case cases[] = {
        {ioregSample, {{"Magic Keyboard with Touch ID", 55}, {"Bluetooth", 80}}},
        // A level that is no number adds nothing; the name waits for the next.
        {"  \"Product\" = \"Mouse\"\n  \"BatteryPercent\" = high\n  \"BatteryPercent\" = 7\n", {{"Mouse", 7}}},
        {"  \"BatteryPercent\" = +42\n  \"BatteryPercent\" = 4 2\n", {{"Bluetooth", 42}}},
        // Without text before the name there are only three pieces.
        {"\"Product\" = \"Pad\"\n\"BatteryPercent\" = 9\n", {{"Bluetooth", 9}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Monitor::bluetoothBatteries(c.output), c.expected) << c.output;
}

TEST(HealthMonitorParsers, SmartStatus) {
    struct Case {
        std::string output;
        std::optional<bool> expected;
    };
    // Verified gives true, while Failing and About to Fail give false, and a later Verified line
    // does not undo an earlier failing one. Not Supported, or no SMART line at all, gives no
    // answer.
    const Case cases[] = {
        {diskutilSample, true},
        {"   SMART Status:              Failing\n", false},
        {"   SMART Status:              About to Fail\n   SMART Status: Verified\n", false},
        // A disk that cannot report its health is not reported as failing.
        {"   SMART Status:              Not Supported\n", std::nullopt},
        {"   Device Identifier:         disk0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Monitor::smartStatus(c.output), c.expected) << c.output;
}

TEST(HealthMonitorParsers, CurrentWifiSecurity) {
    using Found = std::optional<std::optional<std::string>>;
    struct Case {
        std::string output;
        Found expected;
    };
    const Case cases[] = {
        {profilerSample, Found(std::optional<std::string>("WPA2 Personal"))},
        {"Current Network Information:\n  Net:\n    Security: WEP\n", Found(std::optional<std::string>("WEP"))},
        {"Current Network Information:\n  Net:\n    Channel: 6\n", Found(std::optional<std::string>())},
        {"Wi-Fi:\n  Status: Off\n", Found()},
        {"", Found()},
    };
    for (const auto& c : cases) EXPECT_EQ(Monitor::currentWifiSecurity(c.output), c.expected) << c.output;
}

TEST(HealthMonitorParsers, WeakWifi) {
    struct Case {
        std::optional<std::string> security;
        bool weak;
    };
    // Absent security and the WPA variants are not weak. None, WEP and open are weak in any letter
    // case, and also as part of a longer name such as wep-104 or OPEN SYSTEM.
    const Case cases[] = {
        {std::nullopt, false},  {"WPA2 Personal", false}, {"WPA3 Personal", false}, {"None", true},
        {"WEP", true},          {"open", true},           {"OPEN SYSTEM", true},   {"wep-104", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Monitor::wifiWeak(c.security), c.weak) << c.security.value_or("(absent)");
}

TEST(HealthMonitorIssues, EachConditionAtItsThreshold) {
    // Trash over 5,000 bytes or free space under 10 GB raises an issue, and calmReading sits
    // inside both limits.
    const std::int64_t trashLimit = 5'000, freeLimit = 10'000'000'000;
    struct Case {
        std::string name;
        void (*change)(Reading&);
        std::vector<Issue> expected;
    };
    // The paired cases fix the thresholds. A Bluetooth device at 19 flags but 20 does not, and
    // several low devices raise one issue. A drive at 9% free flags, but one reporting size 0 does
    // not, and unknown SMART does not. The battery flags at 15 only when known to be draining, not
    // at 20. Trash and free space flag only strictly past their limits, and a volume with 0 total
    // raises no low-space issue.
    const Case cases[] = {
        {"calm", [](Reading&) {}, {}},
        {"device at 20", [](Reading& r) { r.bluetooth = {{"Mouse", 20}}; }, {}},
        {"device at 19", [](Reading& r) { r.bluetooth = {{"Mouse", 19}}; }, {Issue::bluetoothLowBattery}},
        {"two low devices", [](Reading& r) { r.bluetooth = {{"Mouse", 5}, {"Pad", 1}}; }, {Issue::bluetoothLowBattery}},
        {"drive 10% free", [](Reading& r) { r.drives = {{"USB", "/Volumes/USB", 10, 100}}; }, {}},
        {"drive 9% free", [](Reading& r) { r.drives = {{"USB", "/Volumes/USB", 9, 100}}; }, {Issue::externalDriveFull}},
        {"drive without size", [](Reading& r) { r.drives = {{"USB", "/Volumes/USB", 0, 0}}; }, {}},
        {"smart unknown", [](Reading& r) { r.smartOK = std::nullopt; }, {}},
        {"smart failing", [](Reading& r) { r.smartOK = false; }, {Issue::driveHealth}},
        {"malware", [](Reading& r) { r.malware = 1; }, {Issue::malware}},
        {"open wifi", [](Reading& r) { r.wifiSecurity = "None"; }, {Issue::weakWiFi}},
        {"pressure", [](Reading& r) { r.pressure = "warning"; }, {Issue::lowRAM}},
        {"battery 15 charging unknown", [](Reading& r) { r.battery = 15; }, {}},
        {"battery 15 charging", [](Reading& r) { r.battery = 15, r.charging = true; }, {}},
        {"battery 20 draining", [](Reading& r) { r.battery = 20, r.charging = false; }, {}},
        {"battery 15 draining", [](Reading& r) { r.battery = 15, r.charging = false; }, {Issue::batteryDrain}},
        {"trash at limit", [](Reading& r) { r.trashBytes = 5'000; }, {}},
        {"trash over limit", [](Reading& r) { r.trashBytes = 5'001; }, {Issue::trashSize}},
        {"free at limit", [](Reading& r) { r.diskFree = 10'000'000'000; }, {}},
        {"free under limit", [](Reading& r) { r.diskFree = 9'999'999'999; }, {Issue::lowDiskSpace}},
        {"volume unknown", [](Reading& r) { r.diskFree = 0, r.diskTotal = 0; }, {}},
    };
    for (const auto& c : cases) {
        Reading r = calmReading();
        c.change(r);
        EXPECT_EQ(Monitor::issues(r, trashLimit, freeLimit), c.expected) << c.name;
    }
}

TEST(HealthMonitorIssues, EveryIssueInItsOrder) {
    Reading r;
    r.bluetooth = {{"Mouse", 3}};
    r.drives = {{"USB", "/Volumes/USB", 1, 100}};
    r.smartOK = false;
    r.malware = 2;
    r.wifiSecurity = "WEP";
    r.pressure = "critical";
    r.battery = 4;
    r.charging = false;
    r.trashBytes = 10;
    r.diskTotal = 100;
    r.diskFree = 1;
    // With every condition present, the issues come out in this one fixed order.
    EXPECT_EQ(Monitor::issues(r, 0, 50),
              (std::vector<Issue>{Issue::bluetoothLowBattery, Issue::externalDriveFull, Issue::driveHealth,
                                  Issue::malware, Issue::weakWiFi, Issue::lowRAM, Issue::batteryDrain,
                                  Issue::trashSize, Issue::lowDiskSpace}));
    // Names round-trip through monitorIssue, and an unknown name such as lowSpace gives no issue.
    expectNamesRoundTrip<Issue>(monitorIssue);
    EXPECT_EQ(name(Issue::externalDriveFull), "externalDriveFull");
    EXPECT_EQ(monitorIssue("lowSpace"), std::nullopt);
}

TEST(HealthMonitorReading, ComparesByTheRedrawnFigures) {
    Reading a = calmReading(), b = calmReading();
    b.pressure = "critical";
    b.battery = 3;
    b.bluetooth = {{"Mouse", 1}};
    // == ignores differences in pressure, battery and Bluetooth, but a one-byte change in
    // trashBytes makes two readings differ.
    EXPECT_EQ(a, b);
    b.trashBytes += 1;
    EXPECT_NE(a, b);
}

TEST_F(HealthMonitorTest, SlowAdditionsRunTheThreeToolsInTurn) {
    // Three partitions are mounted, and one drive is expected: the one under a USB device path.
    // The ATA disk is marked not removable, and the NVMe partition has no entry under
    // sys/class/block.
    fs::path usb = fixture.folder("media/BACKUP DRIVE");
    fs::path internal = fixture.folder("data");
    fixture.folder("sys/devices/pci0000:00/usb2/2-1/block/sdb/sdb1");
    fixture.text("sys/devices/pci0000:00/usb2/2-1/block/sdb/sdb1/partition", "1\n");
    fixture.folder("sys/devices/pci0000:00/ata1/block/sda/sda2");
    fixture.text("sys/devices/pci0000:00/ata1/block/sda/sda2/partition", "2\n");
    fixture.text("sys/devices/pci0000:00/ata1/block/sda/removable", "0\n");
    fixture.link("sys/class/block/sdb1", "../../devices/pci0000:00/usb2/2-1/block/sdb/sdb1");
    fixture.link("sys/class/block/sda2", "../../devices/pci0000:00/ata1/block/sda/sda2");
    auto escaped = [](std::string path) {
        for (auto at = path.find(' '); at != std::string::npos; at = path.find(' ')) path.replace(at, 1, "\\040");
        return path;
    };
    // Mount points in /proc/self/mounts encode a space as \040, so the USB path must be decoded to
    // match the BACKUP DRIVE folder.
    fixture.text("proc/self/mounts", "proc /proc proc rw 0 0\n/dev/sda2 " + internal.string() +
                                         " ext4 rw 0 0\n/dev/sdb1 " + escaped(usb.string()) +
                                         " exfat rw 0 0\n/dev/nvme9n1p1 " + internal.string() + " ext4 rw 0 0\n");

    ScriptedRunner runner;
    runner.on("/usr/sbin/ioreg", ioregSample).on("/usr/sbin/diskutil", diskutilSample);
    runner.on("/usr/sbin/system_profiler", profilerSample);
    Reading r;
    // The existing Bluetooth entry is expected to stay first, with the new devices appended after
    // it.
    r.bluetooth = {{"Earlier", 90}};
    Environment scripted = env;
    scripted.runnerFor = runner.maker();
    Monitor::extras(r, scripted);

    // The three tools run in this order with exactly these arguments.
    EXPECT_EQ(runner.lines(), (std::vector<std::string>{"/usr/sbin/ioreg -r -k BatteryPercent -l",
                                                        "/usr/sbin/diskutil info disk0",
                                                        "/usr/sbin/system_profiler SPAirPortDataType"}));
    EXPECT_EQ(r.bluetooth, (std::vector<Reading::Bluetooth>{
                               {"Earlier", 90}, {"Magic Keyboard with Touch ID", 55}, {"Bluetooth", 80}}));
    ASSERT_EQ(r.drives.size(), 1u);
    EXPECT_EQ(r.drives[0].name, "BACKUP DRIVE");
    EXPECT_EQ(r.drives[0].path, usb.string());
    EXPECT_GT(r.drives[0].total, 0);
    EXPECT_EQ(r.smartOK, true);
    EXPECT_EQ(r.wifiSecurity, "WPA2 Personal");
}

TEST_F(HealthMonitorTest, ToolsThatFailLeaveWhatTheyCannotTell) {
    ScriptedRunner runner;  // every program fails with no output
    Reading r;
    r.smartOK = true;
    r.wifiSecurity.emplace("WPA2 Personal");
    Environment scripted = env;
    scripted.runnerFor = runner.maker();
    Monitor::extras(r, scripted);
    // When every tool fails, Bluetooth and drives stay empty and the previous SMART answer is
    // cleared to unknown, while the previous Wi-Fi security is kept as it was.
    EXPECT_TRUE(r.bluetooth.empty());
    EXPECT_TRUE(r.drives.empty());  // no list of mounts
    EXPECT_EQ(r.smartOK, std::nullopt);
    ASSERT_TRUE(r.wifiSecurity.has_value());
    EXPECT_EQ(*r.wifiSecurity, "WPA2 Personal");
}
