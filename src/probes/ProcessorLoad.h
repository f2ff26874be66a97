#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantelo {

// Processor time between two tick snapshots (user, system, idle, nice per processor).
struct ProcessorLoad {
    std::vector<double> cores;  // busy percent per processor
    double user = 0;            // user + nice ticks
    double system = 0;
    double total = 0;           // every tick

    bool operator==(const ProcessorLoad&) const = default;
};

// Deltas are taken modulo 2^32, so a counter that wrapped still gives its true difference.
// Both spans hold 4 counters per processor and have the same size.
ProcessorLoad processorLoad(std::span<const std::uint32_t> previous, std::span<const std::uint32_t> now);

}  // namespace vantelo
