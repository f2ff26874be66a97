/*
 * Discovers the processor's name and core clusters once per process, and turns per-CPU placements
 * into display banks. banksOf groups CPUs by cluster number, titles each cluster by its type, and
 * derives its clock channel from the type and a per-type counter. groups shows those banks only
 * when they cover exactly a Reading's core indices, otherwise it falls back to one bank of all
 * cores.
 */
#include "probes/ChipHardware.h"

#include <algorithm>
#include <map>

#include "probes/linux/ProbeRoots.h"

namespace vantelo {

namespace {

std::string baseTitle(const std::string& type) {
    if (type == "E") return "Efficiency";
    if (type == "P") return "Performance";
    if (type == "S") return "Super";
    return "Cluster";
}

}  // namespace

const ChipHardware& ChipHardware::current() {
    // Function-local static: discovery runs on the first call only, and every later call returns
    // the same object.
    static const ChipHardware hardware = [] {
        ProbeRoots roots = ProbeRoots::fromEnvironment();
        return discover(roots.procfs, roots.sysfs);
    }();
    return hardware;
}

ChipHardware ChipHardware::discover(const std::filesystem::path& procfs, const std::filesystem::path& sysfs) {
    // No Linux interface reports a GPU's core count, so gpuCores stays absent.
    return ChipHardware{readProcessorName(procfs, sysfs), std::nullopt, banksOf(readCpuPlacements(sysfs))};
}

std::vector<CoreBank> ChipHardware::banksOf(const std::vector<CpuPlacement>& cpus) {
    struct Cluster {
        std::string type;
        std::vector<int> ids;
    };
    std::map<int, Cluster> clusters;
    for (const auto& cpu : cpus) {
        // std::map keeps clusters ordered by number, so banks come out in cluster order; if the
        // CPUs of one cluster disagree on type, the last one seen sets it.
        auto& cluster = clusters[cpu.cluster];
        cluster.type = cpu.type;
        cluster.ids.push_back(cpu.id);
    }

    std::map<std::string, int> countOfType;
    for (const auto& [id, cluster] : clusters) ++countOfType[cluster.type];

    std::vector<CoreBank> banks;
    std::map<std::string, int> seenOfType;
    for (auto& [id, cluster] : clusters) {
        // Example: clusters of types E, P, P give "Efficiency" with "ECPU", then "Performance 1"
        // with "PCPU" and "Performance 2" with "PCPU1".
        int k = ++seenOfType[cluster.type];
        CoreBank bank;
        bank.title = baseTitle(cluster.type);
        if (countOfType[cluster.type] >= 2) bank.title.append(" ").append(std::to_string(k));
        // Numbered across packages, so every cluster of a multi-package machine has a clock of its own.
        bank.channel = cluster.type + "CPU" + (k > 1 ? std::to_string(k - 1) : "");
        bank.ids = std::move(cluster.ids);
        std::sort(bank.ids.begin(), bank.ids.end());
        banks.push_back(std::move(bank));
    }
    return banks;
}

std::vector<CoreBank> ChipHardware::groups(std::size_t count) const {
    std::vector<int> all;
    for (const auto& bank : banks) all.insert(all.end(), bank.ids.begin(), bank.ids.end());
    std::sort(all.begin(), all.end());
    // Exact only when the sorted ids are 0 … count − 1 with no gap or repeat; e.g. ids {0,1,3}
    // with count 3 fail and give the single logical bank.
    bool exact = all.size() == count;
    for (std::size_t i = 0; exact && i < all.size(); ++i) exact = all[i] == static_cast<int>(i);
    if (exact && !banks.empty()) return banks;

    CoreBank logical{"Logical cores", std::nullopt, {}};
    for (std::size_t i = 0; i < count; ++i) logical.ids.push_back(static_cast<int>(i));
    return {logical};
}

}  // namespace vantelo
