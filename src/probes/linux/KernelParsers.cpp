/*
 * Turns the text of procfs files into typed values, each parser walking the text once with
 * nextLine and nextField. Numbers go through the strict whole-field parsers, so a field with stray
 * characters skips its line or leaves its value absent rather than yielding a partial number.
 * PidStat::comm and DiskstatLine::name are views into the caller's text, which must outlive them.
 * pressureLevel combines the results of parsePressure and parseMeminfo into one level, and uses
 * the pressure figures whenever either is present.
 */
#include "probes/linux/KernelParsers.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <limits>

#include "probes/linux/KernelFiles.h"

namespace vantelo {

std::int32_t parseProcStatTicks(std::string_view text, std::uint32_t* out, std::uint32_t maxProcessors) {
    std::int32_t written = 0;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view label = nextField(line);
        // Only per-processor lines pass: "cpu" alone is the total, and a label whose rest is not a
        // number fails the check below.
        if (!label.starts_with("cpu") || label.size() == 3) continue;  // "cpu" alone is the total
        if (!parseUnsigned(label.substr(3))) continue;
        std::uint64_t v[7];
        for (auto& value : v) {
            auto parsed = parseUnsigned(nextField(line));
            // One malformed processor line discards every processor, so callers never get a
            // partial set.
            if (!parsed) return 0;
            value = *parsed;
        }
        // Lines past maxProcessors are still checked, so a malformed one still yields 0, but
        // nothing is written beyond out + 4 * maxProcessors.
        if (static_cast<std::uint32_t>(written) >= maxProcessors) continue;
        // v: user nice system idle iowait irq softirq. Steal is time we were not given and guest
        // is already inside user, so neither is counted.
        std::uint32_t* ticks = out + 4 * written;
        ticks[0] = static_cast<std::uint32_t>(v[0]);
        // Worked: user 100, nice 5, system 20, idle 900, iowait 10, irq 2, softirq 3 give {100,
        // 25, 910, 5}.
        ticks[1] = static_cast<std::uint32_t>(v[2] + v[5] + v[6]);
        ticks[2] = static_cast<std::uint32_t>(v[3] + v[4]);
        ticks[3] = static_cast<std::uint32_t>(v[1]);
        ++written;
    }
    return written;
}

Meminfo parseMeminfo(std::string_view text) {
    Meminfo info;
    // Keys map to member pointers, so one loop fills any of the ten fields.
    const std::array<std::pair<std::string_view, std::optional<std::uint64_t> Meminfo::*>, 10> keys{{
        {"MemTotal:", &Meminfo::memTotal},
        {"MemAvailable:", &Meminfo::memAvailable},
        {"KernelStack:", &Meminfo::kernelStack},
        {"PageTables:", &Meminfo::pageTables},
        {"SUnreclaim:", &Meminfo::sUnreclaim},
        {"AnonPages:", &Meminfo::anonPages},
        {"Shmem:", &Meminfo::shmem},
        {"Zswap:", &Meminfo::zswap},
        {"SwapTotal:", &Meminfo::swapTotal},
        {"SwapFree:", &Meminfo::swapFree},
    }};
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view key = nextField(line);
        for (const auto& [name, field] : keys) {
            if (key != name) continue;
            auto value = parseUnsigned(nextField(line));
            std::string_view unit = nextField(line);
            // Only kB values are taken, and the bound keeps value * 1024 within 64 bits.
            // "MemTotal: 16384 kB" gives 16777216; another unit or an oversized value leaves the
            // field as it was.
            if (value && unit == "kB" && *value <= std::numeric_limits<std::uint64_t>::max() / 1024)
                info.*field = *value * 1024;
            // A key matches at most one entry; a later line with the same key and a valid value
            // overwrites the earlier one.
            break;
        }
    }
    return info;
}

std::optional<std::uint64_t> parseVmstatValue(std::string_view text, std::string_view name) {
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        if (nextField(line) != name) continue;
        // The first line naming `name` decides, even when its value does not parse.
        return parseUnsigned(nextField(line));
    }
    return std::nullopt;
}

MemoryPressure parsePressure(std::string_view text) {
    MemoryPressure psi;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view kind = nextField(line);
        std::string_view avg10 = nextField(line);
        // Lines whose second field is not avg10 are skipped. A malformed number after "avg10="
        // sets that kind to absent.
        if (!avg10.starts_with("avg10=")) continue;
        auto value = parseDouble(avg10.substr(6));
        if (kind == "some") psi.someAvg10 = value;
        if (kind == "full") psi.fullAvg10 = value;
    }
    return psi;
}

int pressureLevel(const MemoryPressure& psi, const Meminfo& meminfo) {
    if (psi.someAvg10 || psi.fullAvg10) {
        double some = psi.someAvg10.value_or(0), full = psi.fullAvg10.value_or(0);
        // Pressure figures take precedence, and a missing one counts as 0: some 15 with full 2
        // gives 2, while full 12 gives 4 whatever some is.
        if (full >= 10 || some >= 40) return 4;
        if (some >= 10) return 2;
        return 1;
    }
    // The fallback uses the available share of total memory, and the zero check guards the
    // division: 1 GiB available of 16 GiB is 0.0625, which is below 0.15 and gives 2.
    if (meminfo.memTotal && meminfo.memAvailable && *meminfo.memTotal > 0) {
        double share = static_cast<double>(*meminfo.memAvailable) / static_cast<double>(*meminfo.memTotal);
        if (share < 0.05) return 4;
        if (share < 0.15) return 2;
        return 1;
    }
    return 0;
}

namespace {

bool isFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<PidStat> parsePidStat(std::string_view text) {
    // Read for every process on every tick: the closing parenthesis is found with memrchr and the
    // fields are walked once in place, converting only the ones that matter.
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* open = static_cast<const char*>(std::memchr(begin, '(', text.size()));
    // The first '(' and the last ')' bound comm, so a name such as "a) b" is kept whole; a missing
    // or reversed pair rejects the text.
    const char* close = text.empty() ? nullptr : static_cast<const char*>(::memrchr(begin, ')', text.size()));
    if (!open || !close || close < open) return std::nullopt;
    auto pid = parseSigned(trimmed(std::string_view(begin, static_cast<std::size_t>(open - begin))));
    if (!pid || *pid <= 0 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    PidStat stat;
    stat.pid = static_cast<std::int32_t>(*pid);
    stat.comm = std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
    // Fields 3 to 24 follow the name, separated by white space.
    std::string_view fields[25];
    const char* at = close + 1;
    for (int field = 3; field <= 24; ++field) {
        while (at < end && isFieldSpace(*at)) ++at;
        const char* start = at;
        while (at < end && !isFieldSpace(*at)) ++at;
        // Fewer than 24 fields rejects the whole line; this also guarantees fields[3] is not empty
        // for front() below.
        if (at == start) return std::nullopt;
        fields[field] = std::string_view(start, static_cast<std::size_t>(at - start));
    }
    stat.state = fields[3].front();
    auto ppid = parseSigned(fields[4]);
    auto utime = parseUnsigned(fields[14]);
    auto stime = parseUnsigned(fields[15]);
    auto cutime = parseSigned(fields[16]);  // printed as signed clock_t
    auto cstime = parseSigned(fields[17]);
    auto start = parseUnsigned(fields[22]);
    auto rss = parseSigned(fields[24]);
    if (!ppid || *ppid < 0 || *ppid > std::numeric_limits<std::int32_t>::max() || !utime || !stime || !cutime ||
        !cstime || !start || !rss)
        return std::nullopt;
    stat.ppid = static_cast<std::int32_t>(*ppid);
    stat.utime = *utime;
    stat.stime = *stime;
    // The kernel prints these as signed values; negative ones become 0 instead of wrapping to huge
    // unsigned counts, and rss is treated the same way.
    stat.cutime = *cutime > 0 ? static_cast<std::uint64_t>(*cutime) : 0;
    stat.cstime = *cstime > 0 ? static_cast<std::uint64_t>(*cstime) : 0;
    stat.starttime = *start;
    stat.rss = *rss > 0 ? static_cast<std::uint64_t>(*rss) : 0;
    return stat;
}

std::optional<ProcIo> parseProcIo(std::string_view text) {
    std::optional<std::uint64_t> read, write, cancelled;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view name = nextField(line);
        if (name == "read_bytes:") read = parseUnsigned(nextField(line));
        if (name == "write_bytes:") write = parseUnsigned(nextField(line));
        if (name == "cancelled_write_bytes:") cancelled = parseUnsigned(nextField(line));
    }
    // All three lines are required; any one missing or malformed gives nothing.
    if (!read || !write || !cancelled) return std::nullopt;
    return ProcIo{*read, *write, *cancelled};
}

std::optional<DiskstatLine> parseDiskstatLine(std::string_view line) {
    std::string_view fields[10];
    for (auto& field : fields) {
        field = nextField(line);
        if (field.empty()) return std::nullopt;
    }
    // Documented field numbers minus one: field 6 is sectors read and field 10 is sectors written.
    auto read = parseUnsigned(fields[6 - 1]);
    auto written = parseUnsigned(fields[10 - 1]);
    // major and minor must be numbers, which rejects a line that merely has ten fields.
    if (!parseUnsigned(fields[0]) || !parseUnsigned(fields[1]) || !read || !written) return std::nullopt;
    return DiskstatLine{fields[2], *read, *written};
}

std::optional<std::uint64_t> parseZramMemUsed(std::string_view text) {
    // Skips the first two fields; if the text runs out, an empty field reaches parseUnsigned and
    // is rejected.
    nextField(text);
    nextField(text);
    return parseUnsigned(nextField(text));
}

namespace {

constexpr std::uint64_t routeUp = 0x1;       // RTF_UP
constexpr std::uint64_t routeGateway = 0x2;  // RTF_GATEWAY

std::optional<std::string> ipv4FromKernelHex(std::string_view hex) {
    auto value = parseHex(hex);
    if (!value || hex.size() != 8) return std::nullopt;
    // The kernel prints the address as a host-order word of a network-order value.
    std::uint32_t word = static_cast<std::uint32_t>(*value);
    return std::to_string(word & 0xFF) + "." + std::to_string((word >> 8) & 0xFF) + "." +
           std::to_string((word >> 16) & 0xFF) + "." + std::to_string(word >> 24);
}

std::optional<std::string> ipv6FromKernelHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    in6_addr address{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Each pair of hex digits is one address byte in network order; inet_ntop then gives the
        // compressed text form.
        auto byte = parseHex(hex.substr(2 * i, 2));
        if (!byte) return std::nullopt;
        address.s6_addr[i] = static_cast<std::uint8_t>(*byte);
    }
    char text[INET6_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET6, &address, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::optional<DefaultRoute> parseIpv4DefaultRoute(std::string_view text) {
    // The header line is dropped before the loop, whatever it holds.
    nextLine(text);  // header
    std::optional<DefaultRoute> best;
    std::uint64_t bestMetric = 0;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view f[8];
        bool complete = true;
        for (auto& field : f) {
            field = nextField(line);
            complete = complete && !field.empty();
        }
        if (!complete) continue;
        auto destination = parseHex(f[1]);
        auto flags = parseHex(f[3]);
        auto metric = parseUnsigned(f[6]);
        auto mask = parseHex(f[7]);
        if (!destination || !flags || !metric || !mask) continue;
        // A default route has zero destination and zero mask and must be flagged up.
        if (*destination != 0 || *mask != 0 || !(*flags & routeUp)) continue;
        // Only a strictly lower metric replaces the best route, so among equal metrics the first
        // in file order wins.
        if (best && *metric >= bestMetric) continue;
        DefaultRoute route{std::string(f[0]), std::nullopt};
        // Without the gateway flag the route is on-link and gateway stays absent.
        if (*flags & routeGateway) route.gateway = ipv4FromKernelHex(f[2]);
        best = std::move(route);
        bestMetric = *metric;
    }
    return best;
}

std::optional<DefaultRoute> parseIpv6DefaultRoute(std::string_view text) {
    std::optional<DefaultRoute> best;
    std::uint64_t bestMetric = 0;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        std::string_view f[10];
        bool complete = true;
        for (auto& field : f) {
            field = nextField(line);
            complete = complete && !field.empty();
        }
        if (!complete || f[9] == "lo") continue;
        auto prefix = parseHex(f[1]);
        // The IPv6 table prints its metric in hex, unlike the decimal metric of the IPv4 table.
        auto metric = parseHex(f[5]);
        auto flags = parseHex(f[8]);
        if (!prefix || !metric || !flags) continue;
        // A default route has an all-zero destination with prefix length 0, and must be flagged
        // up.
        if (f[0] != std::string_view("00000000000000000000000000000000") || *prefix != 0 || !(*flags & routeUp))
            continue;
        if (best && *metric >= bestMetric) continue;
        DefaultRoute route{std::string(f[9]), std::nullopt};
        if (*flags & routeGateway) route.gateway = ipv6FromKernelHex(f[4]);
        best = std::move(route);
        bestMetric = *metric;
    }
    return best;
}

}  // namespace vantelo
