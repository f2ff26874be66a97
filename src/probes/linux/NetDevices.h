#pragma once

#include <map>
#include <optional>
#include <string>

#include "probes/linux/KernelParsers.h"
#include "probes/linux/ProbeRoots.h"

namespace vantelo {

class KeptFiles;

// Every network link under /sys/class/net with its transport label ("Wi-Fi", "Ethernet",
// "USB Ethernet", "Cellular", "Bluetooth", "FireWire"). Loopback, bridges, veth, tun/tap and other
// virtual devices are not links and are left out.
std::map<std::string, std::string> discoverLinks(const ProbeRoots& roots);

// False only when the link says it is not active: operstate "down" or "dormant", or carrier 0.
// With `kept`, the files stay open between calls (see KeptFiles).
bool linkActive(const ProbeRoots& roots, const std::string& device, KeptFiles* kept = nullptr);

// The default route: IPv4 when there is one, else IPv6.
std::optional<DefaultRoute> defaultRoute(const ProbeRoots& roots, KeptFiles* kept = nullptr);

}  // namespace vantelo
