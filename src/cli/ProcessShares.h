#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// A process name's CPU over a period of Readings.
struct ProcessShare {
    std::string name;
    double mean = 0;        // percent, averaged over every Reading of the period (absent counts as idle)
    double peak = 0;        // the highest percent of any one Reading
    std::size_t seen = 0;   // Readings in which it used any CPU

    bool operator==(const ProcessShare&) const = default;
};

// The `count` names with the highest mean processCPU over the readings, highest first, ties by name.
std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count);

}  // namespace vantelo
