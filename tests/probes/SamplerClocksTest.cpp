// The Sampler's cluster clocks: sampled first in every tick, withheld samples included.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "probes/CpuFixture.h"
#include "probes/FakeMachine.h"
#include "probes/Sampler.h"

namespace vantelo::test {
namespace {

using Clocks = std::map<std::string, double>;

constexpr FakeMachine::Ticks idleTick{1, 0, 1, 198};

TEST(SamplerClusterClocks, CarryEachClustersMeanClockSinceThePreviousTick) {
    FakeMachine machine;
    const auto sysfs = machine.dir() / "sys";
    writeThreeClusterMachine(sysfs);
    writeThreeClusterResidencies(sysfs, 100, 10, 0, 0, 5);
    machine.advanceCpus(16, {});
    Sampler sampler = machine.sampler();

    EXPECT_FALSE(sampler.sample());
    machine.uptime += 2;
    machine.advanceCpus(16, idleTick);
    writeThreeClusterResidencies(sysfs, 130, 20, 10, 10, 15);
    auto reading = sampler.sample();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->clusterMHz, (Clocks{{"ECPU", 950}, {"PCPU", 1500}, {"PCPU1", 3500}}));

    // A tick over a long gap is withheld, yet its clocks become the next tick's baseline.
    machine.uptime += 20;
    machine.advanceCpus(16, idleTick);
    writeThreeClusterResidencies(sysfs, 1000, 1000, 1000, 1000, 1000);
    EXPECT_FALSE(sampler.sample());
    machine.uptime += 2;
    machine.advanceCpus(16, idleTick);
    writeThreeClusterResidencies(sysfs, 1000, 1010, 1000, 1000, 1000);
    reading = sampler.sample();
    ASSERT_TRUE(reading);
    // Clusters that spent the interval at no table frequency report nothing: an empty map, not absent.
    EXPECT_EQ(reading->clusterMHz, (Clocks{{"ECPU", 2000}}));
    machine.uptime += 2;
    machine.advanceCpus(16, idleTick);
    reading = sampler.sample();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->clusterMHz, Clocks{});
}

TEST(SamplerClusterClocks, AbsentWithoutCpufreq) {
    FakeMachine machine;
    writeCpus(machine.dir() / "sys", armThreeClusters());
    machine.advanceCpus(16, {});
    Sampler sampler = machine.sampler();
    EXPECT_FALSE(sampler.sample());
    machine.uptime += 2;
    machine.advanceCpus(16, idleTick);
    auto reading = sampler.sample();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->clusterMHz, std::nullopt);
}

TEST(SamplerClusterClocks, OnThisMachinePresentExactlyWhenTheProbeOpens) {
    const bool opens = VLClocksHandle(vl_clocks_open()) != nullptr;
    double uptime = 100;
    Sampler sampler(ProbeRoots::fromEnvironment(), SamplerClock{[&] { return uptime; }, Date::now});
    std::optional<Reading> reading = sampler.sample();
    // The machine's tick counters move every 10 ms; wait only until they have.
    for (int attempt = 0; attempt < 100 && !reading; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        uptime += 0.02;
        reading = sampler.sample();
    }
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->clusterMHz.has_value(), opens);
}

}  // namespace
}  // namespace vantelo::test
