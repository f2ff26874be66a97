#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// Read-only views over a Reading's network fields, shared by the menu bar and the inspector.

// The sum of the present values of `field` (&LinkReading::down or &LinkReading::up); absent when
// none is present.
std::optional<double> combined(const std::vector<LinkReading>& links, std::optional<double> LinkReading::*field);

// The menu-bar symbol for the routed link: "cable.connector.horizontal", "wifi" or "network".
std::optional<std::string> networkSymbol(const Reading& reading);

// "Wi-Fi (en0)" for the routed link, the bare default device without one, "No default route".
std::optional<std::string> routeLabel(const Reading& reading);

// Every link as "transport (device)" joined with " + ".
std::string networkLabel(const Reading& reading);

}  // namespace vantelo
