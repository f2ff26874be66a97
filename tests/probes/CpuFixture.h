#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace vantelo::test {

// One logical CPU of a fixture sysfs tree; absent fields leave their file out.
struct FakeCpu {
    int id = 0;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> cluster;
    std::optional<std::int64_t> core;
    std::optional<std::int64_t> package = 0;
};

// Writes devices/system/cpu/cpuN/{cpu_capacity,topology/*} below `root`, and the online mask.
inline void writeCpus(const TempDir& root, const std::vector<FakeCpu>& cpus,
                      const std::optional<std::string>& online = std::nullopt) {
    std::string mask;
    for (const auto& cpu : cpus) {
        std::string dir = "devices/system/cpu/cpu" + std::to_string(cpu.id) + "/";
        root.write(dir + "uevent", "");
        if (cpu.capacity) root.write(dir + "cpu_capacity", std::to_string(*cpu.capacity) + "\n");
        if (cpu.cluster) root.write(dir + "topology/cluster_id", std::to_string(*cpu.cluster) + "\n");
        if (cpu.core) root.write(dir + "topology/core_id", std::to_string(*cpu.core) + "\n");
        if (cpu.package) root.write(dir + "topology/physical_package_id", std::to_string(*cpu.package) + "\n");
        mask += (mask.empty() ? "" : ",") + std::to_string(cpu.id);
    }
    root.write("devices/system/cpu/online", (online ? *online : mask) + "\n");
}

// CPUs first … last, each its own core, with one capacity, cluster and package.
inline std::vector<FakeCpu> cpuRange(int first, int last, std::optional<std::int64_t> capacity,
                                     std::optional<std::int64_t> cluster, std::int64_t package = 0) {
    std::vector<FakeCpu> cpus;
    for (int id = first; id <= last; ++id) cpus.push_back({id, capacity, cluster, id, package});
    return cpus;
}

inline std::vector<FakeCpu> joined(std::initializer_list<std::vector<FakeCpu>> parts) {
    std::vector<FakeCpu> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using TimeInState = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

// An Apple-style layout: efficiency cores 0–3 in cluster 0, performance cores 4–9 and 10–15 in
// clusters 1 and 2, told apart by cpu_capacity.
inline std::vector<FakeCpu> armThreeClusters(std::int64_t secondPackage = 0) {
    return joined({cpuRange(0, 3, 459, 0), cpuRange(4, 9, 1024, 1), cpuRange(10, 15, 1024, 2, secondPackage)});
}

inline void writePolicy(const TempDir& sysfs, const std::string& policy, const std::string& cpus) {
    sysfs.write("devices/system/cpu/cpufreq/" + policy + "/related_cpus", cpus + "\n");
}

inline void writeTimeInState(const TempDir& sysfs, const std::string& policy, const TimeInState& rows) {
    std::string text;
    for (const auto& [kHz, time] : rows) text += std::to_string(kHz) + " " + std::to_string(time) + "\n";
    sysfs.write("devices/system/cpu/cpufreq/" + policy + "/stats/time_in_state", text);
}

inline void writeCurrent(const TempDir& sysfs, const std::string& policy, std::uint32_t kHz) {
    sysfs.write("devices/system/cpu/cpufreq/" + policy + "/scaling_cur_freq", std::to_string(kHz) + "\n");
}

}  // namespace vantelo::test
