#include "probes/Sampler.h"

#include <gtest/gtest.h>

#include <set>

#include "probes/FakeMachine.h"

namespace vantelo::test {
namespace {

constexpr FakeMachine::Ticks idleTick{1, 0, 1, 198};

// Takes the withheld first sample, moves the machine 2 s on with `step`, and returns the second.
template <typename Step>
std::optional<Reading> secondSample(FakeMachine& machine, Sampler& sampler, Step step) {
    EXPECT_FALSE(sampler.sample().has_value()) << "the first sample has nothing to compare with";
    machine.uptime += 2;
    step();
    return sampler.sample();
}

TEST(Sampler, IdleEightProcessorMachineGivesCoresAndRankedProcessesWithoutDuplicates) {
    FakeMachine machine;
    machine.advanceCpus(8, {});
    for (int pid = 1; pid <= 50; ++pid)
        machine.setProcess(pid, {"proc" + std::to_string(pid), 1000, 0, static_cast<std::uint64_t>(pid * 10)});
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(8, idleTick);
        for (int pid = 1; pid <= 50; ++pid)  // the low pids are the busy ones
            machine.setProcess(pid, {"proc" + std::to_string(pid), 1000, static_cast<std::uint64_t>(pid <= 30 ? 31 - pid : 0),
                                     static_cast<std::uint64_t>(pid * 10)});
    });
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->cores.size(), 8u);
    for (double core : reading->cores) EXPECT_DOUBLE_EQ(core, 1.0);
    EXPECT_DOUBLE_EQ(reading->cpu, 1.0);
    EXPECT_DOUBLE_EQ(reading->user, 0.5);
    EXPECT_DOUBLE_EQ(reading->system, 0.5);

    ASSERT_EQ(reading->processes.size(), 36u);
    std::set<std::int32_t> pids;
    for (const auto& row : reading->processes) pids.insert(row.pid);
    EXPECT_EQ(pids.size(), 36u);
    for (int rank = 0; rank < 24; ++rank) EXPECT_EQ(reading->processes[rank].pid, rank + 1);  // busiest first
    for (int rank = 24; rank < 36; ++rank) EXPECT_EQ(reading->processes[rank].pid, 50 - (rank - 24));  // largest
    EXPECT_DOUBLE_EQ(reading->processes[24].resident, 500.0 * static_cast<double>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(reading->processCPU.size(), 30u);
    EXPECT_EQ(reading->session, sampler.session());
    EXPECT_EQ(reading->date, Date{757382400});
}

TEST(Sampler, ProcessUsingThreeOfTenProcessorsShowsThirtyPercent) {
    FakeMachine machine;
    machine.advanceCpus(10, {});
    machine.setProcess(42, {"make", 5000, 1000, 10});
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(10, {60, 0, 0, 140});
        machine.setProcess(42, {"make", 5000, 1000 + static_cast<std::uint64_t>(3 * 2 * clockTicksPerSecond()), 10});
    });
    ASSERT_TRUE(reading);
    ASSERT_FALSE(reading->processes.empty());
    EXPECT_EQ(reading->processes[0].pid, 42);
    EXPECT_EQ(reading->processes[0].name, "make");
    EXPECT_NEAR(reading->processes[0].cpu, 30.0, 1e-9);
    EXPECT_NEAR(reading->processCPU.at("make"), 30.0, 1e-9);
}

TEST(Sampler, ProcessesSharingANameAreSummedAndCpuIsCapped) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    machine.setProcess(10, {"worker", 1, 0, 1});
    machine.setProcess(11, {"worker", 1, 0, 1});
    machine.setProcess(12, {"runaway", 1, 0, 1});
    Sampler sampler = machine.sampler();
    const auto second = static_cast<std::uint64_t>(2 * clockTicksPerSecond());
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(2, {100, 0, 0, 100});
        machine.setProcess(10, {"worker", 1, second / 2, 1});  // half a core of two: 25
        machine.setProcess(11, {"worker", 1, second / 2, 1});
        machine.setProcess(12, {"runaway", 1, 10 * second, 1});  // more than the machine has
    });
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->processCPU.at("worker"), 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(reading->processCPU.at("runaway"), 100.0);
}

TEST(Sampler, ReusedPidOrTimeGoingBackwardsGivesNoRow) {
    FakeMachine machine;
    machine.advanceCpus(4, {});
    machine.setProcess(7, {"old", 1000, 500, 10});
    machine.setProcess(8, {"shrinking", 1000, 500, 10});
    machine.setProcess(9, {"steady", 1000, 500, 10});
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(4, {50, 0, 0, 150});
        machine.setProcess(7, {"new", 2000, 900, 10});  // same pid, another process
        machine.setProcess(8, {"shrinking", 1000, 400, 10});
        machine.setProcess(9, {"steady", 1000, 600, 10});
    });
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->processes.size(), 1u);
    EXPECT_EQ(reading->processes[0].pid, 9);
    EXPECT_FALSE(reading->processCPU.contains("new"));
    EXPECT_FALSE(reading->processCPU.contains("old"));
    EXPECT_FALSE(reading->processCPU.contains("shrinking"));

    // The new process is known from now on.
    machine.uptime += 2;
    machine.advanceCpus(4, {50, 0, 0, 150});
    machine.setProcess(7, {"new", 2000, 1100, 10});
    reading = sampler.sample();
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->processCPU.contains("new"));
}

// A build between two samples: a compiler that was listed ends and its parent waits for it; a
// short job starts and ends unseen; a linker starts. make leads, by what it reaped.
TEST(Sampler, ProcessesBornOrEndedWithinTheIntervalAreExplained) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    const auto hz = static_cast<std::uint64_t>(clockTicksPerSecond());
    machine.setProcess(1, {"systemd", 1, 500, 2000, 0, 9000});
    machine.setProcess(100, {"make", 5000, 20, 300, 1, 400});
    machine.setProcess(101, {"cc1plus", 9000, 50, 9000, 100});
    Sampler sampler = machine.sampler();  // samples at uptime 100
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(2, {150, 0, 50, 0});
        machine.removeProcess(101);
        // cc1plus ended at 130 ticks and a 60-tick job came and went: both waited for by make.
        machine.setProcess(100, {"make", 5000, 21, 300, 1, 400 + 130 + 60});
        machine.setProcess(102, {"ld", 101 * hz, 30, 700, 100});
        machine.setProcess(103, {"bash", 99 * hz, 10, 500, 1});  // older than the last sample, yet unseen
    });
    ASSERT_TRUE(reading);
    const double perTick = 100.0 / static_cast<double>(hz) / 2 / 2;  // percent of a 2-processor machine per tick over 2 s
    ASSERT_GE(reading->processes.size(), 3u);
    EXPECT_EQ(reading->processes[0].pid, 100);
    EXPECT_NEAR(reading->processes[0].cpu, (1 + 80 + 60) * perTick, 1e-9) << "its own tick and what it reaped, less "
                                                                             "what cc1plus had already counted";
    EXPECT_EQ(reading->processes[1].pid, 102);
    EXPECT_NEAR(reading->processCPU.at("ld"), 30 * perTick, 1e-9);
    EXPECT_FALSE(reading->processCPU.contains("cc1plus"));
    EXPECT_FALSE(reading->processCPU.contains("bash"));
    for (const auto& row : reading->processes) EXPECT_NE(row.pid, 103) << "no honest figure for it";
    double attributed = 0;
    for (const auto& [name, cpu] : reading->processCPU) attributed += cpu;
    EXPECT_NEAR(attributed, (1 + 80 + 60 + 30) * perTick, 1e-9);
}

// Disk bytes by name over 2 s: dd writing directly, a tar that reaped a gzip which had read before,
// a process whose io may not be read, and the machine's own figure beside them.
TEST(Sampler, DiskTrafficByNameWithWhatNoReadableProcessExplains) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    const auto hz = static_cast<std::uint64_t>(clockTicksPerSecond());
    machine.setDisk("vda", 0, 0);
    machine.setProcess(1, {"systemd", 1, 500, 2000, 0});
    machine.setIo(1, 0, 0);
    machine.setProcess(200, {"tar", 5000, 10, 300, 1});
    machine.setIo(200, 1'000'000, 0);
    machine.setProcess(201, {"gzip", 6000, 50, 300, 200});
    machine.setIo(201, 3'000'000, 0);
    machine.setProcess(300, {"root-daemon", 4000, 10, 300, 1});  // no io file for us
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(2, {150, 0, 50, 0});
        machine.setDisk("vda", 40'000, 4'687'500);  // 20,480,000 and 2,400,000,000 bytes
        machine.removeProcess(201);                 // gzip read 1 MB more, ended, and tar waited for it
        machine.setProcess(200, {"tar", 5000, 20, 300, 1, 60});
        machine.setIo(200, 1'000'000 + 4'000'000 + 2'000'000, 0);
        machine.setProcess(400, {"dd", 101 * hz, 30, 300, 1});
        machine.setIo(400, 4096, 2'000'000'000 + 8192, 8192);
        machine.setProcess(300, {"root-daemon", 4000, 11, 300, 1});
    });
    ASSERT_TRUE(reading);
    ASSERT_TRUE(reading->processDisk);
    const ProcessDisk& disk = *reading->processDisk;
    ASSERT_EQ(disk.rows.size(), 2u);
    EXPECT_EQ(disk.rows[0], (DiskRow{"dd", 2048, 1e9}));
    EXPECT_EQ(disk.rows[1], (DiskRow{"tar", (4e6 - 3e6 + 2e6) / 2, 0})) << "gzip's last megabyte and tar's own two";
    EXPECT_EQ(disk.unreadable, 1);
    EXPECT_EQ(disk.otherRead, 10'240'000 - 2048 - 1.5e6);
    EXPECT_EQ(disk.otherWrite, 1.2e9 - 1e9);
}

TEST(Sampler, TiesKeepListingOrderAndABusyLargeProcessIsListedOnceAtItsCpuRank) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    // Created in a scrambled order: the kernel lists by pid whatever the directory says.
    for (int pid : {300, 100, 250, 200, 150}) machine.setProcess(pid, {"p" + std::to_string(pid), 1, 0, 10});
    machine.setProcess(400, {"big", 1, 0, 5000});
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(2, {10, 0, 0, 190});
        machine.setProcess(400, {"big", 1, 20, 5000});
    });
    ASSERT_TRUE(reading);
    std::vector<std::int32_t> order;
    for (const auto& row : reading->processes) order.push_back(row.pid);
    EXPECT_EQ(order, (std::vector<std::int32_t>{400, 100, 150, 200, 250, 300}));
}

TEST(Sampler, LongGapIsWithheldButBringsRatesUpToDate) {
    FakeMachine machine;
    machine.advanceCpus(4, {});
    machine.setDisk("vda", 1000, 2000);
    Sampler sampler = machine.sampler();
    ASSERT_FALSE(sampler.sample());

    machine.uptime += 16;
    machine.advanceCpus(4, idleTick);
    machine.setDisk("vda", 5000, 6000);
    EXPECT_FALSE(sampler.sample()) << "16 s is not a reliable interval";

    machine.uptime += 2;
    machine.advanceCpus(4, idleTick);
    machine.setDisk("vda", 5400, 6200);
    machine.setMemory("");
    machine.dir().write("proc/vmstat", "pswpout 30\n");
    auto reading = sampler.sample();
    ASSERT_TRUE(reading);
    ASSERT_TRUE(reading->diskRead && reading->diskWrite && reading->swapOutPagesPerSecond);
    EXPECT_DOUBLE_EQ(*reading->diskRead, 400 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(*reading->diskWrite, 200 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(*reading->swapOutPagesPerSecond, 10.0);
}

TEST(Sampler, CountersGoingBackwardsGiveAbsentRatesForOneInterval) {
    FakeMachine machine;
    machine.advanceCpus(4, {});
    machine.setDisk("vda", 1000, 2000);
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(4, idleTick);
        machine.setDisk("vda", 500, 2500);
        machine.dir().write("proc/vmstat", "pswpout 5\n");
    });
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->diskRead);
    EXPECT_FALSE(reading->diskWrite);
    EXPECT_FALSE(reading->swapOutPagesPerSecond);

    machine.uptime += 2;
    machine.advanceCpus(4, idleTick);
    machine.setDisk("vda", 700, 2600);
    machine.dir().write("proc/vmstat", "pswpout 9\n");
    reading = sampler.sample();
    ASSERT_TRUE(reading);
    EXPECT_DOUBLE_EQ(*reading->diskRead, 200 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(*reading->swapOutPagesPerSecond, 2.0);
}

TEST(Sampler, ProcessorCountChangeOrNoTicksWithholdsTheSample) {
    FakeMachine machine;
    machine.advanceCpus(4, {});
    Sampler sampler = machine.sampler();
    ASSERT_FALSE(sampler.sample());
    machine.uptime += 2;
    machine.advanceCpus(3, idleTick);  // a processor went offline
    EXPECT_FALSE(sampler.sample());
    machine.uptime += 2;
    machine.dir().write("proc/stat", "cpu  1 2 3 4 5 6 7 0 0 0\ncpu0 1 2 3 4 5 6 7 0 0 0\n");
    ASSERT_FALSE(sampler.sample());
    machine.uptime += 2;  // no tick moved: nothing to divide by
    EXPECT_FALSE(sampler.sample());
    machine.uptime += 2;
    std::filesystem::remove(machine.dir() / "proc/stat");
    EXPECT_FALSE(sampler.sample());
}

TEST(Sampler, MachineWithoutDisksBatteryGpuOrSwapLeavesThoseAbsent) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    machine.setMemory("", false);
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] { machine.advanceCpus(2, idleTick); });
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->diskRead);
    EXPECT_FALSE(reading->diskWrite);
    EXPECT_FALSE(reading->battery);
    EXPECT_FALSE(reading->gpu);
    EXPECT_FALSE(reading->clusterMHz);
    EXPECT_FALSE(reading->traffic);
    EXPECT_FALSE(reading->external);
    EXPECT_FALSE(reading->processDisk) << "no process's io could be read";
    EXPECT_EQ(reading->swap, 0);
    EXPECT_EQ(reading->thermal, 0);
    ASSERT_TRUE(reading->links);
    EXPECT_TRUE(reading->links->empty());
    EXPECT_FALSE(reading->received);
    EXPECT_FALSE(reading->rx);
    EXPECT_EQ(reading->interface, "");
    // The data volume is the fixture's own file system: some capacity, some free space.
    ASSERT_TRUE(reading->diskCapacity && reading->diskFree);
    EXPECT_GT(*reading->diskCapacity, 0);
    EXPECT_LE(*reading->diskFree, *reading->diskCapacity);
}

TEST(Sampler, MemoryFiguresComeFromMeminfo) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    machine.setMemory("Zswap:              5000 kB\n");
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] { machine.advanceCpus(2, idleTick); });
    ASSERT_TRUE(reading);
    EXPECT_DOUBLE_EQ(reading->wired, (1000 + 2000 + 3000) * 1024.0);
    EXPECT_DOUBLE_EQ(reading->compressed, 5000 * 1024.0);
    EXPECT_DOUBLE_EQ(reading->memory, (6000 + 400000 + 20000 + 5000) * 1024.0);
    EXPECT_DOUBLE_EQ(reading->swap, 100000 * 1024.0);
    EXPECT_EQ(reading->pressure, 1);
}

TEST(Sampler, HardwareSensorsFillGpuBatteryThermalAndNetwork) {
    FakeMachine machine;
    machine.advanceCpus(2, {});
    const auto& dir = machine.dir();
    dir.write("sys/class/drm/card0/device/gpu_busy_percent", "12\n");
    dir.write("sys/class/drm/card1/device/gpu_busy_percent", "40\n");
    dir.write("sys/class/drm/card1-DP-1/device/gpu_busy_percent", "99\n");  // a connector, not a card
    dir.write("sys/class/power_supply/AC/type", "Mains\n");
    dir.write("sys/class/power_supply/BAT0/type", "Battery\n");
    dir.write("sys/class/power_supply/BAT0/energy_now", "30000000\n");
    dir.write("sys/class/power_supply/BAT0/energy_full", "40000000\n");
    dir.write("sys/class/thermal/thermal_zone0/temp", "95000\n");
    dir.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    dir.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
    dir.write("sys/class/thermal/thermal_zone0/trip_point_1_type", "critical\n");
    dir.write("sys/class/thermal/thermal_zone0/trip_point_1_temp", "105000\n");
    machine.setLink("eth0", {.index = 2, .rx = 1000, .tx = 500, .device = "pci0000:00/0000:00:03.0"});
    machine.setDefaultRoute("eth0");
    Sampler sampler = machine.sampler();
    auto reading = secondSample(machine, sampler, [&] {
        machine.advanceCpus(2, idleTick);
        machine.setLink("eth0", {.index = 2, .rx = 3000, .tx = 900, .device = "pci0000:00/0000:00:03.0"});
    });
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->gpu, 40.0);
    EXPECT_EQ(reading->battery, 75.0);
    EXPECT_EQ(reading->thermal, 1);
    EXPECT_EQ(reading->interface, "eth0");
    EXPECT_EQ(reading->defaultDevice, "eth0");
    EXPECT_EQ(reading->received, 3000.0);
    EXPECT_EQ(reading->sent, 900.0);
    EXPECT_EQ(reading->rx, 1000.0);
    EXPECT_EQ(reading->tx, 200.0);
}

}  // namespace
}  // namespace vantelo::test
