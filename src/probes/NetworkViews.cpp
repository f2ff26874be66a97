#include "probes/NetworkViews.h"

namespace vantelo {

namespace {

const LinkReading* routedLink(const Reading& reading) {
    if (!reading.links || !reading.defaultDevice) return nullptr;
    for (const auto& link : *reading.links)
        if (link.device == *reading.defaultDevice) return &link;
    return nullptr;
}

std::string described(const LinkReading& link) { return link.transport + " (" + link.device + ")"; }

}  // namespace

std::optional<double> combined(const std::vector<LinkReading>& links, std::optional<double> LinkReading::*field) {
    std::optional<double> sum;
    for (const auto& link : links)
        if (const auto& value = link.*field) sum = sum.value_or(0) + *value;
    return sum;
}

std::optional<std::string> networkSymbol(const Reading& reading) {
    if (!reading.defaultDevice || reading.defaultDevice->empty()) return std::nullopt;
    const LinkReading* link = routedLink(reading);
    if (link && link->transport.find("Ethernet") != std::string::npos) return "cable.connector.horizontal";
    if (link && link->transport == "Wi-Fi") return "wifi";
    return "network";
}

std::optional<std::string> routeLabel(const Reading& reading) {
    if (!reading.defaultDevice) return std::nullopt;
    if (reading.defaultDevice->empty()) return "No default route";
    if (const LinkReading* link = routedLink(reading)) return described(*link);
    return *reading.defaultDevice;
}

std::string networkLabel(const Reading& reading) {
    if (reading.links) {
        if (reading.links->empty()) return "No active links";
        std::string label;
        for (const auto& link : *reading.links) {
            if (!label.empty()) label += " + ";
            label += described(link);
        }
        return label;
    }
    return reading.interface.empty() ? "Unavailable" : reading.interface;
}

}  // namespace vantelo
