#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// The current default IPv4 route: the interface it leaves through and its gateway, when it has one.
struct ProbeRoute {
    std::string interface;
    std::optional<std::string> gateway;  // dotted IPv4

    bool operator==(const ProbeRoute&) const = default;

    // Reads net/route below the procfs root (VANTELO_PROCFS, else /proc).
    static std::optional<ProbeRoute> current();
    static std::optional<ProbeRoute> current(const std::filesystem::path& procfs);

    // The up default route with the lowest metric in the text of /proc/net/route.
    static std::optional<ProbeRoute> parse(std::string_view routeTable);
};

// VANTELO_PROCFS when set and not empty, else /proc; read once.
const std::filesystem::path& procfsRoot();

}  // namespace vantelo
