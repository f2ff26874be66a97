#include "probes/linux/CpuTopology.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "base/Utf8.h"
#include "probes/linux/CpuFiles.h"
#include "probes/linux/KernelFiles.h"

namespace vantelo {

namespace {

namespace fs = std::filesystem;
using cpufiles::parseCpuList;
using cpufiles::readText;

fs::path cpuDirectory(const fs::path& sysfs, int cpu) {
    return sysfs / "devices/system/cpu" / ("cpu" + std::to_string(cpu));
}

std::vector<int> onlineCpus(const fs::path& sysfs) {
    if (auto text = readText(sysfs / "devices/system/cpu/online")) {
        if (auto cpus = parseCpuList(*text)) return *cpus;
    }
    // Without the online mask every cpuN directory counts.
    std::vector<int> cpus;
    std::error_code ec;
    for (fs::directory_iterator it(sysfs / "devices/system/cpu", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0) continue;
        if (auto id = parseUnsigned(std::string_view(name).substr(3)); id && *id < 65536) {
            cpus.push_back(static_cast<int>(*id));
        }
    }
    std::sort(cpus.begin(), cpus.end());
    return cpus;
}

std::optional<std::set<int>> cpuSet(const fs::path& file) {
    auto text = readText(file);
    if (!text) return std::nullopt;
    auto cpus = parseCpuList(*text);
    if (!cpus) return std::nullopt;
    return std::set<int>(cpus->begin(), cpus->end());
}

// Type of every CPU that has one; CPUs left out have no known type.
std::map<int, std::string> clusterTypes(const fs::path& sysfs, const std::vector<int>& cpus) {
    std::map<int, std::string> types;
    auto core = cpuSet(sysfs / "devices/cpu_core/cpus");
    auto atom = cpuSet(sysfs / "devices/cpu_atom/cpus");
    if (core || atom) {
        for (int cpu : cpus) {
            if (core && core->contains(cpu)) {
                types[cpu] = std::string("P");
            } else if (atom && atom->contains(cpu)) {
                types[cpu] = std::string("E");
            }
        }
        return types;
    }

    std::map<int, std::int64_t> capacity;
    for (int cpu : cpus) {
        auto value = readSignedFile((cpuDirectory(sysfs, cpu) / "cpu_capacity").string());
        if (!value) break;
        capacity[cpu] = *value;
    }
    std::int64_t highest = 0;
    std::set<std::int64_t> distinct;
    for (const auto& [cpu, value] : capacity) {
        distinct.insert(value);
        highest = std::max(highest, value);
    }
    bool heterogeneous = capacity.size() == cpus.size() && distinct.size() >= 2;
    for (int cpu : cpus) types[cpu] = std::string((!heterogeneous || capacity[cpu] == highest) ? "P" : "E");
    return types;
}

// Splits one type's CPUs by cluster_id when that names real clusters of several cores.
std::map<int, std::int64_t> subclusters(const fs::path& sysfs, const std::vector<int>& cpus) {
    std::map<int, std::int64_t> cluster;
    std::map<std::int64_t, std::set<std::int64_t>> coresOf;
    for (int cpu : cpus) {
        auto topology = cpuDirectory(sysfs, cpu) / "topology";
        auto id = readSignedFile((topology / "cluster_id").string());
        if (!id) return {};
        cluster[cpu] = *id;
        // Threads of one core share a core_id; without it each CPU counts as a core.
        auto core = readSignedFile((topology / "core_id").string());
        coresOf[*id].insert(core ? *core : -1 - static_cast<std::int64_t>(cpu));
    }
    if (coresOf.size() < 2) return {};
    for (const auto& [id, cores] : coresOf) {
        if (cores.size() < 2) return {};
    }
    return cluster;
}

}  // namespace

std::vector<CpuPlacement> readCpuPlacements(const fs::path& sysfs) {
    std::vector<int> cpus = onlineCpus(sysfs);
    std::map<int, std::string> types = clusterTypes(sysfs, cpus);

    std::set<std::string> typeNames;
    for (const auto& [cpu, type] : types) typeNames.insert(type);
    bool homogeneous = typeNames.size() <= 1;

    std::map<int, std::optional<std::int64_t>> packageOf;
    std::set<std::optional<std::int64_t>> packages;
    for (const auto& [cpu, type] : types) {
        packageOf[cpu] = readSignedFile((cpuDirectory(sysfs, cpu) / "topology/physical_package_id").string());
        packages.insert(packageOf[cpu]);
    }

    // (package, type, cluster id within the type) → its CPUs; ascending CPUs, so front() is the
    // lowest. Cores of two packages never share a cluster: each package has its own clocks.
    std::map<std::tuple<std::optional<std::int64_t>, std::string, std::int64_t>, std::vector<int>> groups;
    for (const auto& package : packages) {
        for (const auto& type : typeNames) {
            std::vector<int> members;
            for (const auto& [cpu, t] : types) {
                if (t == type && packageOf[cpu] == package) members.push_back(cpu);
            }
            auto split = homogeneous ? std::map<int, std::int64_t>{} : subclusters(sysfs, members);
            for (int cpu : members) groups[{package, type, split.empty() ? 0 : split[cpu]}].push_back(cpu);
        }
    }
    std::vector<std::vector<int>> ordered;
    for (auto& [key, members] : groups) ordered.push_back(std::move(members));
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });

    std::vector<CpuPlacement> placements;
    for (std::size_t cluster = 0; cluster < ordered.size(); ++cluster) {
        for (int cpu : ordered[cluster]) placements.push_back({cpu, static_cast<int>(cluster), types[cpu], packageOf[cpu]});
    }
    std::sort(placements.begin(), placements.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return placements;
}

std::optional<std::string> processorNameFromCpuinfo(std::string_view cpuinfo) {
    // "key<tabs>: value" lines; the first processor's entry is the one wanted.
    std::map<std::string_view, std::string_view> firstValue;
    while (!cpuinfo.empty()) {
        auto newline = cpuinfo.find('\n');
        std::string_view line = cpuinfo.substr(0, newline);
        cpuinfo = newline == std::string_view::npos ? std::string_view{} : cpuinfo.substr(newline + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto key = trimmed(line.substr(0, colon));
        auto value = trimmed(line.substr(colon + 1));
        if (!value.empty()) firstValue.try_emplace(key, value);
    }
    for (std::string_view key : {"model name", "Hardware", "Model"}) {
        if (auto it = firstValue.find(key); it != firstValue.end()) return repairedUtf8(it->second);
    }
    return std::nullopt;
}

std::string readProcessorName(const fs::path& procfs, const fs::path& sysfs) {
    if (auto cpuinfo = readText(procfs / "cpuinfo")) {
        if (auto name = processorNameFromCpuinfo(*cpuinfo)) return *name;
    }
    if (auto model = readText(sysfs / "firmware/devicetree/base/model")) {
        // A device-tree string ends at its first NUL.
        auto text = trimmed(std::string_view(*model).substr(0, model->find('\0')));
        if (!text.empty()) return repairedUtf8(text);
    }
    return "CPU";
}

}  // namespace vantelo
