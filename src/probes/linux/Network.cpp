#include <cstring>
#include <string_view>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/Probes.h"

namespace vantelo {

namespace {

constexpr std::uint64_t interfaceUp = 0x1;  // IFF_UP

// A name that can only ever reach one entry of /sys/class/net (IFNAMSIZ, no path separators).
bool isInterfaceName(std::string_view name) {
    return !name.empty() && name.size() < 16 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

std::optional<std::uint64_t> readNumber(const char* path, bool hex, KeptFiles* kept) {
    char buffer[64];
    auto text = readFileInto(path, buffer, kept);
    if (!text) return std::nullopt;
    return hex ? parseHex(trimmed(*text)) : parseUnsigned(trimmed(*text));
}

}  // namespace

std::int32_t vl_network(const ProbeRoots& roots, const char* name, std::uint64_t* received, std::uint64_t* sent,
                        KeptFiles* kept) {
    if (!name || !isInterfaceName(name)) return 0;
    const char* sys = roots.sysfs.c_str();
    PathBuffer indexPath("%s/class/net/%s/ifindex", sys, name);
    PathBuffer flagsPath("%s/class/net/%s/flags", sys, name);
    PathBuffer statePath("%s/class/net/%s/operstate", sys, name);
    PathBuffer rxPath("%s/class/net/%s/statistics/rx_bytes", sys, name);
    PathBuffer txPath("%s/class/net/%s/statistics/tx_bytes", sys, name);
    if (!indexPath.ok() || !flagsPath.ok() || !statePath.ok() || !rxPath.ok() || !txPath.ok()) return 0;

    auto index = readNumber(indexPath.c_str(), false, kept);
    if (!index || *index == 0 || *index > INT32_MAX) return 0;
    auto flags = readNumber(flagsPath.c_str(), true, kept);
    if (!flags || !(*flags & interfaceUp)) return 0;
    // sysfs flags never carry IFF_RUNNING; the operational state says whether it is running.
    char stateBuffer[32];
    auto state = readFileInto(statePath.c_str(), stateBuffer, kept);
    if (!state || (trimmed(*state) != "up" && trimmed(*state) != "unknown")) return 0;
    auto rx = readNumber(rxPath.c_str(), false, kept);
    auto tx = readNumber(txPath.c_str(), false, kept);
    if (!rx || !tx) return 0;
    *received = *rx;
    *sent = *tx;
    return static_cast<std::int32_t>(*index);
}

}  // namespace vantelo
