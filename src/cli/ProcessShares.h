#pragma once

#include <cstddef>
#include <map>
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

// Sums processCPU one Reading at a time, so a long period need not be held in memory.
class ProcessShareTally {
public:
    void add(const Reading& reading);
    // The `count` names with the highest mean, highest first, ties by name.
    std::vector<ProcessShare> ranked(std::size_t count) const;

private:
    std::map<std::string, ProcessShare> byName_;
    std::size_t readings_ = 0;
};

std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count);

}  // namespace vantelo
