#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantelo {

// One logical CPU as the processor's topology places it: the Linux counterpart of a device-tree
// cpu node (logical-cpu-id, logical-cluster-id, cluster-type, die-id).
struct CpuPlacement {
    int id = 0;
    int cluster = 0;   // numbered in hardware order: a cluster's number follows its lowest CPU
    std::string type;  // "E" or "P"
    std::optional<std::int64_t> package;

    bool operator==(const CpuPlacement&) const = default;
};

// The online CPUs below `sysfs`, ascending. Cluster types come from the hybrid PMU lists
// (devices/cpu_core/cpus → "P", devices/cpu_atom/cpus → "E"), else from differing cpu_capacity
// (the highest → "P", lower → "E"); a homogeneous processor is one "P" cluster per package. Within
// a package and type, topology/cluster_id splits clusters only when every resulting cluster holds
// at least two cores: x86 reports each core's own L2 there, which is not a cluster of cores.
std::vector<CpuPlacement> readCpuPlacements(const std::filesystem::path& sysfs);

// The "model name" of cpuinfo text, else its "Hardware", else its "Model"; nothing when none has a value.
std::optional<std::string> processorNameFromCpuinfo(std::string_view cpuinfo);

// The processor's name: cpuinfo, else the device-tree model, else "CPU".
std::string readProcessorName(const std::filesystem::path& procfs, const std::filesystem::path& sysfs);

}  // namespace vantelo
