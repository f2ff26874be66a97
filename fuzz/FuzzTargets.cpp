#include "FuzzTargets.h"

#include <array>

namespace vantelo::fuzz {

namespace {

constexpr std::array<Target, 18> all = {{
    {"reading", reading},
    {"reading_fields", readingFields},
    {"journal", journal},
    {"compressed_hour", compressedHour},
    {"recipe", recipe},
    {"provider_reply", providerReply},
    {"json_file", jsonFile},
    {"traffic", traffic},
    {"ping", ping},
    {"folder_cache", folderCache},
    {"proc_stat", procStat},
    {"memory", memory},
    {"pid_stat", pidStat},
    {"proc_io", procIo},
    {"diskstats", diskstats},
    {"routes", routes},
    {"cpu_lists", cpuLists},
    {"sysfs_values", sysfsValues},
}};

}  // namespace

std::span<const Target> targets() { return all; }

const Target* targetNamed(std::string_view name) {
    for (const Target& target : all)
        if (target.name == name) return &target;
    return nullptr;
}

}  // namespace vantelo::fuzz
