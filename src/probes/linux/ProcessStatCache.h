#pragma once

#include <cstdint>
#include <vector>

#include "probes/linux/Probes.h"

namespace vantelo {

// Caller-owned state that lets vl_processes keep each /proc/<pid>/stat and /proc/<pid>/io open
// between calls and re-read them with pread: opening is most of what reading a process costs. A
// descriptor belongs to one process, so a pid that was reused fails with ESRCH and is opened
// afresh. Also remembers the full names found for 15-byte kernel names, which otherwise cost two
// more reads per tick, and each process's last io counters, so io is read again only for a
// process that ran since (and for every process now and then). Grows with the machine's process
// count and never shrinks, so a steady machine costs no allocation.
class ProcessStatCache {
public:
    ProcessStatCache();
    ~ProcessStatCache();
    ProcessStatCache(const ProcessStatCache&) = delete;
    ProcessStatCache& operator=(const ProcessStatCache&) = delete;

    std::int32_t openDescriptors() const { return openDescriptors_; }
    // How many io files the last call read.
    std::int32_t ioReads() const { return ioReads_; }

private:
    friend std::int32_t vl_processes(const ProbeRoots&, std::vector<VLProcess>&, ProcessStatCache*);

    struct IoState {
        bool readable = false;
        std::uint64_t read = 0, written = 0;
    };
    struct Entry {
        std::int32_t pid;
        int fd;    // stat, -1 when not kept open
        int ioFd;  // io, -1 when not kept open
        std::uint64_t start;
        std::uint64_t time_ns, children_ns;
        IoState io;
        char comm[16];
        char name[128];

        void close();
    };

    // Lets `wanted` descriptors stay open when the open-file limit can be raised that far.
    void allowDescriptors(std::int32_t wanted);

    std::vector<Entry> entries_, next_;  // ascending pid
    std::int32_t count_ = 0;
    std::vector<std::int32_t> ids_;
    std::int32_t maxDescriptors_ = 0;
    bool limitExhausted_ = false;
    std::int32_t openDescriptors_ = 0;
    std::uint32_t tick_ = 0;
    std::int32_t ioReads_ = 0;
};

}  // namespace vantelo
