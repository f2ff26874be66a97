#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// One small parser per kernel file. Each takes the file's text and returns a value or nothing;
// a malformed line makes its value absent, never anything worse.

// /proc/stat (Documentation/filesystems/proc.rst, "Miscellaneous kernel statistics"): the lines
// "cpuN user nice system idle iowait irq softirq steal guest guest_nice" in file order, in clock
// ticks. Writes user, system + irq + softirq, idle + iowait, nice per processor (low 32 bits, so
// deltas modulo 2^32 stay right) and returns the processors written; 0 when a cpu line is malformed.
std::int32_t parseProcStatTicks(std::string_view text, std::uint32_t* out, std::uint32_t maxProcessors);

// /proc/meminfo, the fields the memory figures need, converted from kB to bytes.
struct Meminfo {
    std::optional<std::uint64_t> memTotal, memAvailable;
    std::optional<std::uint64_t> kernelStack, pageTables, sUnreclaim;
    std::optional<std::uint64_t> anonPages, shmem, zswap;
    std::optional<std::uint64_t> swapTotal, swapFree;
    bool operator==(const Meminfo&) const = default;
};
Meminfo parseMeminfo(std::string_view text);

// /proc/vmstat: the "name value" line for `name`.
std::optional<std::uint64_t> parseVmstatValue(std::string_view text, std::string_view name);

// /proc/pressure/memory (Documentation/accounting/psi.rst): avg10 of the "some" and "full" lines.
struct MemoryPressure {
    std::optional<double> someAvg10, fullAvg10;
    bool operator==(const MemoryPressure&) const = default;
};
MemoryPressure parsePressure(std::string_view text);

// The kernel's pressure level as the program reports it: 1 normal, 2 warning, 4 critical, 0 unknown.
int pressureLevel(const MemoryPressure& psi, const Meminfo& meminfo);

// /proc/<pid>/stat (proc(5), do_task_stat in fs/proc/array.c): "(1) pid (2) comm (3) state (4) ppid
// ... (14) utime (15) stime (16) cutime (17) cstime ... (22) starttime (23) vsize (24) rss". comm is the
// text between the first "(" and the last ")", since it may itself hold spaces and parentheses.
// cutime and cstime hold the time of the children this process has waited for.
struct PidStat {
    std::int32_t pid = 0;
    std::string_view comm;
    char state = '?';  // R running, S sleeping, D waiting in the kernel (disk), Z zombie, ...
    std::int32_t ppid = 0;
    std::uint64_t utime = 0, stime = 0;    // clock ticks
    std::uint64_t cutime = 0, cstime = 0;  // clock ticks
    std::uint64_t starttime = 0;         // clock ticks after boot
    std::uint64_t rss = 0;               // pages
    bool operator==(const PidStat&) const = default;
};
std::optional<PidStat> parsePidStat(std::string_view text);

// /proc/<pid>/io (Documentation/filesystems/proc.rst, "IO statistics fields"; do_io_accounting in
// fs/proc/base.c): "name: value" lines. read_bytes and write_bytes are what the process caused to be
// fetched from or sent to the storage layer, its waited-for children included; cancelled_write_bytes
// is written data that was truncated away before it reached the disk.
struct ProcIo {
    std::uint64_t readBytes = 0, writeBytes = 0, cancelledWriteBytes = 0;
    bool operator==(const ProcIo&) const = default;
};
std::optional<ProcIo> parseProcIo(std::string_view text);

// One line of /proc/diskstats (Documentation/admin-guide/iostats.rst): "(1) major (2) minor
// (3) name (4) reads completed (5) reads merged (6) sectors read ... (10) sectors written".
struct DiskstatLine {
    std::string_view name;
    std::uint64_t sectorsRead = 0, sectorsWritten = 0;
    bool operator==(const DiskstatLine&) const = default;
};
std::optional<DiskstatLine> parseDiskstatLine(std::string_view line);

// The third field of /sys/block/zram*/mm_stat (Documentation/admin-guide/blockdev/zram.rst):
// mem_used_total, the memory the compressed store occupies, in bytes.
std::optional<std::uint64_t> parseZramMemUsed(std::string_view text);

// The up default route with the lowest metric.
struct DefaultRoute {
    std::string device;
    std::optional<std::string> gateway;  // dotted IPv4 or RFC 5952 IPv6, absent for an on-link route
    bool operator==(const DefaultRoute&) const = default;
};
// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", addresses in
// little-endian hex, a header line first.
std::optional<DefaultRoute> parseIpv4DefaultRoute(std::string_view text);
// /proc/net/ipv6_route: "dest dest_len src src_len next_hop metric refcnt use flags iface", all hex;
// routes on lo are ignored (the kernel parks unreachable defaults there).
std::optional<DefaultRoute> parseIpv6DefaultRoute(std::string_view text);

}  // namespace vantelo
