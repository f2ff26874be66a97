#pragma once

// The low-level probes: plain functions that read the kernel's cumulative counters into
// caller-owned buffers. They keep no state of their own, allocate nothing per process, and report
// failure only through their result.

#include <cstdint>
#include <vector>

#include "probes/linux/ProbeRoots.h"

namespace vantelo {

class KeptFiles;
class ProcessStatCache;

struct VLProcess {
    std::int32_t pid;
    std::int32_t ppid;          // the parent that will wait for it
    std::uint64_t start;        // start time in clock ticks after boot; tells two users of one pid apart
    std::uint64_t time_ns;      // user + system time since the process started
    std::uint64_t children_ns;  // user + system time of the children it has waited for
    std::uint64_t resident;     // bytes
    // Disk traffic since the process started, its waited-for children included, as last read from
    // /proc/<pid>/io: bytes fetched from storage, and bytes sent toward it less those truncated
    // away before they got there (never decreasing).
    std::uint64_t read_bytes;
    std::uint64_t written_bytes;
    std::int32_t io_known;      // 1 when those could be read, 0 for another user's process
    char name[128];             // zero-terminated
};

struct VLMemory {
    std::uint64_t wired;       // bytes
    std::uint64_t compressed;  // bytes
    std::uint64_t internal;    // bytes
    std::uint64_t swap_used;   // bytes
    std::uint64_t swapouts;    // pages since boot
    std::int32_t ok;           // 1 when swapouts was read (/proc/vmstat pswpout)
    std::int32_t pressure;     // 1 normal, 2 warning, 4 critical, 0 unknown
};

// Four counters per processor in the order user, system, idle, nice; returns the processors
// written, at most maxProcessors, 0 on failure.
// With `kept`, the system files stay open between calls (see KeptFiles).
std::int32_t vl_cpu(const ProbeRoots& roots, std::uint32_t* out, std::uint32_t maxProcessors,
                    KeptFiles* kept = nullptr);

VLMemory vl_memory(const ProbeRoots& roots, KeptFiles* kept = nullptr);

// Fills records from out[0] with every process in ascending pid order and returns how many. `out`
// grows when the machine has more processes than it holds and never shrinks, so a steady machine
// costs no allocation. With a cache, the /proc/<pid>/stat descriptors stay open between calls,
// which makes a call several times cheaper.
std::int32_t vl_processes(const ProbeRoots& roots, std::vector<VLProcess>& out, ProcessStatCache* cache = nullptr);

// A moment given as seconds after boot (CLOCK_BOOTTIME) in the units of VLProcess::start.
std::uint64_t vl_start_units(double secondsAfterBoot);

// The number of processes now; 0 when procfs cannot be listed.
std::int32_t vl_process_count(const ProbeRoots& roots);

// The interface's index with its cumulative byte counters when it is up and running, else 0 with
// the outputs untouched.
std::int32_t vl_network(const ProbeRoots& roots, const char* name, std::uint64_t* received, std::uint64_t* sent,
                        KeptFiles* kept = nullptr);

}  // namespace vantelo
