#include <dirent.h>

#include <cstring>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"
#include "probes/linux/Probes.h"

namespace vantelo {

namespace {

// Memory held by zram swap devices: Linux's counterpart of a memory compressor.
std::uint64_t zramBytes(const ProbeRoots& roots) {
    PathBuffer blockPath("%s/block", roots.sysfs.c_str());
    DIR* dir = blockPath.ok() ? ::opendir(blockPath.c_str()) : nullptr;
    if (!dir) return 0;
    std::uint64_t total = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "zram", 4) != 0) continue;
        PathBuffer path("%s/%s/mm_stat", blockPath.c_str(), entry->d_name);
        char buffer[512];
        auto text = path.ok() ? readFileInto(path.c_str(), buffer) : std::nullopt;
        if (auto used = text ? parseZramMemUsed(*text) : std::nullopt) total += *used;
    }
    ::closedir(dir);
    return total;
}

}  // namespace

VLMemory vl_memory(const ProbeRoots& roots) {
    VLMemory memory{};
    char buffer[16 * 1024];

    PathBuffer meminfoPath("%s/meminfo", roots.procfs.c_str());
    auto meminfoText = meminfoPath.ok() ? readFileInto(meminfoPath.c_str(), buffer) : std::nullopt;
    Meminfo info = meminfoText ? parseMeminfo(*meminfoText) : Meminfo{};

    PathBuffer vmstatPath("%s/vmstat", roots.procfs.c_str());
    auto vmstatText = vmstatPath.ok() ? readFileInto(vmstatPath.c_str(), buffer) : std::nullopt;
    auto swapouts = vmstatText ? parseVmstatValue(*vmstatText, "pswpout") : std::nullopt;

    // Each figure stands on its own source: a kernel built without VM event counters has no
    // pswpout, which says nothing about the memory in use.
    if (info.kernelStack && info.pageTables && info.sUnreclaim)
        memory.wired = *info.kernelStack + *info.pageTables + *info.sUnreclaim;
    if (info.anonPages && info.shmem) memory.internal = *info.anonPages + *info.shmem;
    memory.compressed = info.zswap.value_or(0) + zramBytes(roots);
    if (swapouts) {
        memory.ok = 1;
        memory.swapouts = *swapouts;
    }
    if (info.swapTotal && info.swapFree && *info.swapFree <= *info.swapTotal)
        memory.swap_used = *info.swapTotal - *info.swapFree;

    PathBuffer pressurePath("%s/pressure/memory", roots.procfs.c_str());
    auto pressureText = pressurePath.ok() ? readFileInto(pressurePath.c_str(), buffer) : std::nullopt;
    memory.pressure = pressureLevel(pressureText ? parsePressure(*pressureText) : MemoryPressure{}, info);
    return memory;
}

}  // namespace vantelo
