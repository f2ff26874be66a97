#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "probes/linux/CpuTopology.h"

namespace vantelo {

// One cluster of cores: its display title, the key of its clock in a Reading's clusterMHz, and the
// logical CPU numbers of its cores (indices into a Reading's cores), ascending.
struct CoreBank {
    std::string title;
    std::optional<std::string> channel;
    std::vector<int> ids;

    bool operator==(const CoreBank&) const = default;
};

// The processor as discovered once per process.
struct ChipHardware {
    std::string name;
    std::optional<int> gpuCores;
    std::vector<CoreBank> banks;

    bool operator==(const ChipHardware&) const = default;

    // The host's processor below VANTELO_PROCFS and VANTELO_SYSFS, discovered on first use.
    static const ChipHardware& current();

    // Discovery below explicit roots; current() applies it once.
    static ChipHardware discover(const std::filesystem::path& procfs, const std::filesystem::path& sysfs);

    // Banks in cluster order: titled by type ("Efficiency", "Performance 2", …), each with its clock
    // channel ("ECPU", "PCPU", "PCPU1", …), numbered on across packages.
    static std::vector<CoreBank> banksOf(const std::vector<CpuPlacement>& cpus);

    // The banks to show for a Reading with `count` cores: the discovered ones when their ids are
    // exactly 0 … count − 1, else a single "Logical cores" bank of every core.
    std::vector<CoreBank> groups(std::size_t count) const;
};

}  // namespace vantelo
