// The cluster-clock probe runs first in every recorder tick; these measure one tick's sample and
// the once-per-process discovery over a 16-CPU hybrid laptop tree with a cpufreq policy per CPU and
// 30 frequencies each, the costliest common layout.
#include <benchmark/benchmark.h>

#include <string>

#include "probes/ChipHardware.h"
#include "probes/ClusterClocks.h"
#include "probes/CpufreqReports.h"
#include "support/TempDir.h"

namespace {

using vantelo::test::TempDir;

void writeHybridLaptop(const TempDir& sysfs, std::uint64_t step) {
    sysfs.write("devices/system/cpu/online", "0-15\n");
    sysfs.write("devices/cpu_core/cpus", "0-7\n");
    sysfs.write("devices/cpu_atom/cpus", "8-15\n");
    for (int cpu = 0; cpu < 16; ++cpu) {
        std::string dir = "devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        sysfs.write(dir + "physical_package_id", "0\n");
        sysfs.write(dir + "core_id", std::to_string(cpu < 8 ? cpu / 2 * 4 : cpu + 8) + "\n");
        sysfs.write(dir + "cluster_id", std::to_string(cpu < 8 ? cpu / 2 * 8 : (cpu < 12 ? 64 : 72)) + "\n");
        std::string policy = "devices/system/cpu/cpufreq/policy" + std::to_string(cpu) + "/";
        sysfs.write(policy + "related_cpus", std::to_string(cpu) + "\n");
        std::string table;
        for (int f = 0; f < 30; ++f) {
            table += std::to_string(400'000 + f * 100'000) + " " + std::to_string(step * (f + 1)) + "\n";
        }
        sysfs.write(policy + "stats/time_in_state", table);
    }
}

void BM_ClusterClockSample(benchmark::State& state) {
    TempDir sysfs;
    writeHybridLaptop(sysfs, 1);
    auto banks = vantelo::ChipHardware::discover(sysfs.path(), sysfs.path()).banks;
    vantelo::VLClocksHandle clocks(
        vantelo::vl_clocks_open(std::make_unique<vantelo::CpufreqReports>(sysfs.path(), banks)));
    if (!clocks) {
        state.SkipWithError("the fixture opened no probe");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vantelo::vl_clocks_sample(clocks.get()));
}
BENCHMARK(BM_ClusterClockSample);

void BM_ChipDiscovery(benchmark::State& state) {
    TempDir sysfs;
    writeHybridLaptop(sysfs, 1);
    for (auto _ : state) benchmark::DoNotOptimize(vantelo::ChipHardware::discover(sysfs.path(), sysfs.path()));
}
BENCHMARK(BM_ChipDiscovery);

}  // namespace
