#include "FuzzTargets.h"
#include "latency/ProbeRoute.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/net/route and /proc/net/ipv6_route, read for the default link and for the latency probe.
void routes(std::string_view input) {
    for (auto route : {parseIpv4DefaultRoute(input), parseIpv6DefaultRoute(input)})
        if (route) require(!route->device.empty(), "a route leaves through a device");
    if (auto probe = ProbeRoute::parse(input)) require(!probe->interface.empty(), "a probe route has an interface");
}

}  // namespace vantelo::fuzz
