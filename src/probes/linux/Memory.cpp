#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"
#include "probes/linux/Probes.h"

namespace vantelo {

namespace {

// Memory held by zram swap devices: Linux's counterpart of a memory compressor.
std::vector<std::string> zramDevices(const char* blockPath) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(blockPath);
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, "zram", 4) == 0) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

std::uint64_t zramBytes(const ProbeRoots& roots, KeptFiles* kept) {
    PathBuffer blockPath("%s/block", roots.sysfs.c_str());
    if (!blockPath.ok()) return 0;
    auto list = [&] { return zramDevices(blockPath.c_str()); };
    std::vector<std::string> listedNow;
    const std::vector<std::string>& names = kept ? kept->listing("zram", list) : (listedNow = list());
    std::uint64_t total = 0;
    for (const std::string& name : names) {
        PathBuffer path("%s/%s/mm_stat", blockPath.c_str(), name.c_str());
        char buffer[512];
        auto text = path.ok() ? readFileInto(path.c_str(), buffer, kept) : std::nullopt;
        if (auto used = text ? parseZramMemUsed(*text) : std::nullopt) total += *used;
    }
    return total;
}

}  // namespace

VLMemory vl_memory(const ProbeRoots& roots, KeptFiles* kept) {
    VLMemory memory{};
    char buffer[16 * 1024];

    PathBuffer meminfoPath("%s/meminfo", roots.procfs.c_str());
    auto meminfoText = meminfoPath.ok() ? readFileInto(meminfoPath.c_str(), buffer, kept) : std::nullopt;
    Meminfo info = meminfoText ? parseMeminfo(*meminfoText) : Meminfo{};

    PathBuffer vmstatPath("%s/vmstat", roots.procfs.c_str());
    auto vmstatText = vmstatPath.ok() ? readFileInto(vmstatPath.c_str(), buffer, kept) : std::nullopt;
    auto swapouts = vmstatText ? parseVmstatValue(*vmstatText, "pswpout") : std::nullopt;

    // Each figure stands on its own source: a kernel built without VM event counters has no
    // pswpout, which says nothing about the memory in use.
    if (info.kernelStack && info.pageTables && info.sUnreclaim)
        memory.wired = *info.kernelStack + *info.pageTables + *info.sUnreclaim;
    if (info.anonPages && info.shmem) memory.internal = *info.anonPages + *info.shmem;
    memory.compressed = info.zswap.value_or(0) + zramBytes(roots, kept);
    if (swapouts) {
        memory.ok = 1;
        memory.swapouts = *swapouts;
    }
    if (info.swapTotal && info.swapFree && *info.swapFree <= *info.swapTotal)
        memory.swap_used = *info.swapTotal - *info.swapFree;

    PathBuffer pressurePath("%s/pressure/memory", roots.procfs.c_str());
    auto pressureText = pressurePath.ok() ? readFileInto(pressurePath.c_str(), buffer, kept) : std::nullopt;
    memory.pressure = pressureLevel(pressureText ? parsePressure(*pressureText) : MemoryPressure{}, info);
    return memory;
}

}  // namespace vantelo
