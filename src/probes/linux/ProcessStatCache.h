#pragma once

#include <cstdint>
#include <vector>

#include "probes/linux/Probes.h"

namespace vantelo {

// Caller-owned state that lets vl_processes keep each /proc/<pid>/stat open between calls and
// re-read it with pread: opening is most of what reading a process costs. A descriptor belongs to
// one process, so a pid that was reused fails with ESRCH and is opened afresh. Also remembers the
// full names found for 15-byte kernel names, which otherwise cost two more reads per tick.
// Grows with the machine's process count and never shrinks, so a steady machine costs no
// allocation.
class ProcessStatCache {
public:
    ProcessStatCache();
    ~ProcessStatCache();
    ProcessStatCache(const ProcessStatCache&) = delete;
    ProcessStatCache& operator=(const ProcessStatCache&) = delete;

    std::int32_t openDescriptors() const { return openDescriptors_; }

private:
    friend std::int32_t vl_processes(const ProbeRoots&, std::vector<VLProcess>&, ProcessStatCache*);

    struct Entry {
        std::int32_t pid;
        int fd;  // -1 when not kept open
        std::uint64_t start;
        char comm[16];
        char name[128];
    };

    // Lets `wanted` descriptors stay open when the open-file limit can be raised that far.
    void allowDescriptors(std::int32_t wanted);

    std::vector<Entry> entries_, next_;  // ascending pid
    std::int32_t count_ = 0;
    std::vector<std::int32_t> ids_;
    std::int32_t maxDescriptors_ = 0;
    bool limitExhausted_ = false;
    std::int32_t openDescriptors_ = 0;
};

}  // namespace vantelo
