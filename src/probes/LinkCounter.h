#pragma once

#include <cstdint>
#include <string>

namespace vantelo {

// One link's raw counters at one tick.
struct LinkCounter {
    std::string device;
    std::string transport;
    std::uint32_t index = 0;  // the kernel's interface index; a new one means a new interface
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    bool operator==(const LinkCounter&) const = default;
};

}  // namespace vantelo
