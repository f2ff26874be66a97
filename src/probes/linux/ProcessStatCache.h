#pragma once

#include <cstdint>
#include <vector>

#include "probes/linux/Probes.h"

namespace vantelo {

// Caller-owned state that lets vl_processes keep each /proc/<pid>/stat open between calls and
// re-read it with pread: opening is most of what reading a process costs. A descriptor belongs to
// one process, so a pid that was reused fails with ESRCH and is opened afresh. Also remembers the
// full names found for 15-byte kernel names, which otherwise cost two more reads per tick.
// Everything is sized at creation; a call allocates nothing.
class ProcessStatCache {
public:
    // `capacity` processes at most; descriptors are kept open only up to what the open-file
    // limit leaves room for.
    explicit ProcessStatCache(std::int32_t capacity);
    ~ProcessStatCache();
    ProcessStatCache(const ProcessStatCache&) = delete;
    ProcessStatCache& operator=(const ProcessStatCache&) = delete;

    std::int32_t openDescriptors() const { return openDescriptors_; }

private:
    friend std::int32_t vl_processes(const ProbeRoots&, VLProcess*, std::int32_t, ProcessStatCache*);

    struct Entry {
        std::int32_t pid;
        int fd;  // -1 when not kept open
        std::uint64_t start;
        char comm[16];
        char name[128];
    };

    std::vector<Entry> entries_, next_;  // ascending pid
    std::int32_t count_ = 0;
    std::vector<std::int32_t> ids_;
    std::int32_t maxDescriptors_ = 0;
    std::int32_t openDescriptors_ = 0;
};

}  // namespace vantelo
