#include "latency/ProbeRoute.h"

#include <arpa/inet.h>

#include <array>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo {

std::optional<ProbeRoute> ProbeRoute::parse(std::string_view table) {
    auto route = parseIpv4DefaultRoute(table);
    if (!route) return std::nullopt;
    ProbeRoute probe{route->device, std::nullopt};
    // 0.0.0.0 is the kernel's way of saying "no gateway", whatever the flags say.
    in_addr address{};
    if (route->gateway && ::inet_pton(AF_INET, route->gateway->c_str(), &address) == 1 && address.s_addr != 0) {
        probe.gateway = route->gateway;
    }
    return probe;
}

std::optional<ProbeRoute> ProbeRoute::current(const ProbeRoots& roots) {
    std::array<char, 64 * 1024> buffer;
    PathBuffer path("%s/net/route", roots.procfs.c_str());
    if (!path.ok()) return std::nullopt;
    auto text = readFileInto(path.c_str(), buffer);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<ProbeRoute> ProbeRoute::current() {
    static const ProbeRoots roots = ProbeRoots::fromEnvironment();
    return current(roots);
}

}  // namespace vantelo
