#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace vantelo::test {

inline void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// One logical CPU of a fixture sysfs tree; absent fields leave their file out.
struct FakeCpu {
    int id = 0;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> cluster;
    std::optional<std::int64_t> core;
    std::optional<std::int64_t> package = 0;
};

// A cpu mask as the kernel prints it with "%*pbl": runs of consecutive CPUs as ranges, "0-3,8".
inline std::string rangeList(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    std::string text;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        text += (text.empty() ? "" : ",") + std::to_string(ids[i]);
        if (j > i) text += "-" + std::to_string(ids[j]);
        i = j + 1;
    }
    return text;
}

// Writes devices/system/cpu/cpuN/{cpu_capacity,topology/*} below `sysfs`, and the online mask.
inline void writeCpus(const std::filesystem::path& sysfs, const std::vector<FakeCpu>& cpus,
                      const std::optional<std::string>& online = std::nullopt) {
    std::vector<int> ids;
    for (const auto& cpu : cpus) {
        std::string dir = "devices/system/cpu/cpu" + std::to_string(cpu.id) + "/";
        writeFile(sysfs / (dir + "uevent"), "");
        if (cpu.capacity) writeFile(sysfs / (dir + "cpu_capacity"), std::to_string(*cpu.capacity) + "\n");
        if (cpu.cluster) writeFile(sysfs / (dir + "topology/cluster_id"), std::to_string(*cpu.cluster) + "\n");
        if (cpu.core) writeFile(sysfs / (dir + "topology/core_id"), std::to_string(*cpu.core) + "\n");
        if (cpu.package) writeFile(sysfs / (dir + "topology/physical_package_id"), std::to_string(*cpu.package) + "\n");
        ids.push_back(cpu.id);
    }
    writeFile(sysfs / "devices/system/cpu/online", (online ? *online : rangeList(ids)) + "\n");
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

// A policy governing CPUs first to last. cpufreq_show_cpus() in drivers/cpufreq/cpufreq.c prints
// related_cpus and affected_cpus as "0 1 2 3", never as a range.
inline void writePolicy(const std::filesystem::path& sysfs, const std::string& policy, int first, int last) {
    std::string cpus;
    for (int cpu = first; cpu <= last; ++cpu) cpus += (cpu == first ? "" : " ") + std::to_string(cpu);
    writeFile(sysfs / ("devices/system/cpu/cpufreq/" + policy + "/related_cpus"), cpus + "\n");
    writeFile(sysfs / ("devices/system/cpu/cpufreq/" + policy + "/affected_cpus"), cpus + "\n");
}

inline void writeTimeInState(const std::filesystem::path& sysfs, const std::string& policy, const TimeInState& rows) {
    std::string text;
    for (const auto& [kHz, time] : rows) text += std::to_string(kHz) + " " + std::to_string(time) + "\n";
    writeFile(sysfs / ("devices/system/cpu/cpufreq/" + policy + "/stats/time_in_state"), text);
}

inline void writeCurrent(const std::filesystem::path& sysfs, const std::string& policy, std::uint32_t kHz) {
    writeFile(sysfs / ("devices/system/cpu/cpufreq/" + policy + "/scaling_cur_freq"), std::to_string(kHz) + "\n");
}

// The three-cluster layout with one cpufreq policy per cluster; the second performance cluster can
// also boost to 3.5 GHz, so the performance table has four entries.
inline void writeThreeClusterMachine(const std::filesystem::path& sysfs) {
    writeCpus(sysfs, armThreeClusters());
    writePolicy(sysfs, "policy0", 0, 3);
    writePolicy(sysfs, "policy4", 4, 9);
    writePolicy(sysfs, "policy10", 10, 15);
}

// Cumulative time at some of those frequencies; the others stay fixed.
inline void writeThreeClusterResidencies(const std::filesystem::path& sysfs, std::uint64_t e600, std::uint64_t e2000,
                                         std::uint64_t p1000, std::uint64_t p2000, std::uint64_t p3500) {
    writeTimeInState(sysfs, "policy0", {{600'000, e600}, {1'200'000, 50}, {2'000'000, e2000}});
    writeTimeInState(sysfs, "policy4", {{1'000'000, p1000}, {2'000'000, p2000}, {3'000'000, 0}});
    writeTimeInState(sysfs, "policy10", {{1'000'000, 5}, {2'000'000, 5}, {3'000'000, 5}, {3'500'000, p3500}});
}

}  // namespace vantelo::test
