#include "probes/NetworkLinks.h"

#include "probes/linux/NetDevices.h"
#include "probes/linux/Probes.h"

namespace vantelo {

namespace {
constexpr double discoveryInterval = 8;
}

NetworkLinks::NetworkLinks(ProbeRoots roots) : roots_(std::move(roots)) {}

NetworkLinks::Sample NetworkLinks::sample(double now, double elapsed, KeptFiles* kept) {
    Sample result;
    if (auto route = defaultRoute(roots_, kept)) result.defaultDevice = route->device;

    if (now >= nextDiscovery_) {
        hardware_ = discoverLinks(roots_);
        nextDiscovery_ = now + discoveryInterval;
    }

    std::vector<LinkCounter> counters;
    for (const auto& [device, transport] : hardware_) {
        if (!linkActive(roots_, device, kept)) continue;
        std::uint64_t received = 0, sent = 0;
        std::int32_t index = vl_network(roots_, device.c_str(), &received, &sent, kept);
        if (index <= 0) continue;
        counters.push_back({device, transport, static_cast<std::uint32_t>(index), received, sent});
    }
    result.links = rates_.update(counters, elapsed);
    return result;
}

}  // namespace vantelo
