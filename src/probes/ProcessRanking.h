#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantelo {

struct RankedProcess {
    std::int32_t pid = 0;
    double cpu = 0;
    double resident = 0;
    bool operator==(const RankedProcess&) const = default;
};

// Positions (into `rows`, which are in the kernel's listing order) of the `busiest` highest cpu
// values followed by the `largest` highest resident sizes whose pid is not already listed. Equal
// values keep the listing order.
std::vector<std::size_t> rankProcesses(std::span<const RankedProcess> rows, std::size_t busiest = 24,
                                       std::size_t largest = 12);

}  // namespace vantelo
