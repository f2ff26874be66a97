#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "probes/linux/ProbeRoots.h"

namespace vantelo {

// The current default IPv4 route: the interface it leaves through and its gateway, when it has one.
struct ProbeRoute {
    std::string interface;
    std::optional<std::string> gateway;  // dotted IPv4

    bool operator==(const ProbeRoute&) const = default;

    // Reads net/route below the procfs root (VANTELO_PROCFS, else /proc, read once).
    static std::optional<ProbeRoute> current();
    static std::optional<ProbeRoute> current(const ProbeRoots& roots);

    // The up default route with the lowest metric in the text of /proc/net/route. IPv6 routes do
    // not count: both targets are IPv4 addresses.
    static std::optional<ProbeRoute> parse(std::string_view routeTable);
};

}  // namespace vantelo
