/*
 * Tests the readers of system figures against proc and sys folders built inside a fake home, so
 * each case controls what the files hold. The figures are processor ticks, memory, memory
 * pressure, power sources, uptime and mounted volumes. Missing files, pipes and files that run on
 * without end must give empty results rather than errors or a hang. Files that are filled in must
 * give the figures worked out below.
 */
#include "platform/HealthSource.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh fake home. fixture is declared before roots, which is built from it, and
// the proc and sys folders stay empty until a test fills them.
class HealthSourceTest : public ::testing::Test {
protected:
    FakeHome fixture;
    const HealthSource::Roots roots{fixture / "proc", fixture / "sys"};
};

// What each reader gives when it finds nothing: nullopt, no value, zero or an empty list.
void expectNoFigures(const HealthSource::Roots& roots) {
    EXPECT_EQ(HealthSource::cpuTicks(roots), std::nullopt);
    EXPECT_FALSE(HealthSource::memoryStats(roots).has_value());
    EXPECT_EQ(HealthSource::memoryPressureLevel(roots), 0);
    EXPECT_TRUE(HealthSource::powerSources(roots).empty());
    EXPECT_EQ(HealthSource::uptime(roots), 0);
    EXPECT_FALSE(HealthSource::mountedVolumes(roots).has_value());
}

}  // namespace

// A capacity asked of a path that doesn't exist has no total.
TEST_F(HealthSourceTest, NothingToReadGivesNothing) {
    expectNoFigures(roots);
    EXPECT_FALSE(HealthSource::volumeCapacity(fixture / "missing").total.has_value());
}

// Figure files that are pipes nobody writes into, or that never end, give
// nothing and keep no reader waiting.
TEST_F(HealthSourceTest, PipesAndEndlessFilesGiveNothing) {
    // The pipes are made where the readers look. None has a writer, so opening one for reading in
    // the usual way would wait for a writer that never comes.
    fixture.folder("proc/pressure");
    fixture.folder("proc/self");
    for (const char* figure : {"proc/stat", "proc/pressure/memory", "proc/self/mounts"})
        ASSERT_EQ(::mkfifo((fixture / figure).c_str(), 0600), 0) << figure;
    // meminfo and uptime link to this process's pagemap, whose reading runs on far past any figure
    // file.
    fixture.link("proc/meminfo", "/proc/self/pagemap");
    fixture.link("proc/uptime", "/proc/self/pagemap");
    // A battery folder whose type file is a pipe lists no power source.
    fixture.folder("sys/class/power_supply/BAT0");
    ASSERT_EQ(::mkfifo((fixture / "sys/class/power_supply/BAT0/type").c_str(), 0600), 0);
    expectNoFigures(roots);
}

// The sums come from the per-core lines, not the summary line of ones. cpu0's first eight sum to
// 100 and cpu1's to 50, so the total is 150. Idle plus iowait is 75 + 40 = 115, so busy, irq and
// softirq included, is 150 − 115 = 35.
TEST_F(HealthSourceTest, TicksCountWaitingForDiskAsIdleAndInterruptsAsBusy) {
    // user nice system idle iowait irq softirq steal
    fixture.text("proc/stat", "cpu  1 1 1 1 1 1 1 1\ncpu0 10 2 8 70 5 1 3 1 0 0\ncpu1 5 0 5 40 0 0 0 0\n");
    EXPECT_EQ(HealthSource::cpuTicks(roots), (HealthSource::CpuTicks{35, 150}));
}

// With no MemAvailable, used = 4000 − 1000 free − 200 buffers − 800 cached = 2000 kB, read as 2000
// × 1024 bytes.
TEST_F(HealthSourceTest, MemoryWithoutAnAvailableFigureCountsCachesAsFree) {
    fixture.text("proc/meminfo", "MemTotal: 4000 kB\nMemFree: 1000 kB\nBuffers: 200 kB\nCached: 800 kB\n");
    auto stats = HealthSource::memoryStats(roots);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->usedBytes, 2000u * 1024);
    EXPECT_EQ(stats->physicalBytes, 4000u * 1024);
}

// mmcblk0's removable flag is reached through the sys/class/block link, so the stick counts as not
// internal. The /boot/efi, squashfs and tmpfs mounts are hidden, which leaves one volume.
TEST_F(HealthSourceTest, VolumesSkipTheHiddenAndTellRemovableDisks) {
    fs::path stick = fixture.folder("run/media/me/STICK");
    fixture.folder("sys/devices/platform/mmc0/block/mmcblk0");
    fixture.text("sys/devices/platform/mmc0/block/mmcblk0/removable", "1\n");
    fixture.link("sys/class/block/mmcblk0", "../../devices/platform/mmc0/block/mmcblk0");
    fixture.text("proc/self/mounts", "/dev/mmcblk0 " + stick.string() +
                                         " vfat rw 0 0\n/dev/mmcblk0 /boot/efi vfat rw 0 0\n"
                                         "/dev/mmcblk0 /snap/core/1 squashfs ro 0 0\ntmpfs /tmp tmpfs rw 0 0\n");
    auto volumes = HealthSource::mountedVolumes(roots);
    ASSERT_TRUE(volumes.has_value());
    ASSERT_EQ(volumes->size(), 1u);
    EXPECT_EQ((*volumes)[0].url, stick);
    EXPECT_EQ((*volumes)[0].isInternal, false);
    // The total is above zero because the stick folder exists on the real disk and its capacity is
    // read from there.
    EXPECT_GT((*volumes)[0].total.value_or(0), 0);
}
