#pragma once

#include <cstddef>
#include <map>
#include <optional>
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

// A process name's disk traffic over a period of Readings, in bytes per second.
struct DiskShare {
    std::string name;
    double read = 0, write = 0;          // averaged over the Readings that measured disk traffic by process
    double peakRead = 0, peakWrite = 0;  // the highest of any one Reading
    std::size_t seen = 0;                // Readings in which it moved any bytes

    bool operator==(const DiskShare&) const = default;
};

// Sums processCPU and processDisk one Reading at a time, so a long period need not be held in memory.
class ProcessShareTally {
public:
    void add(const Reading& reading);
    // The `count` names with the highest mean, highest first, ties by name.
    std::vector<ProcessShare> ranked(std::size_t count) const;
    // The `count` names that moved the most bytes (read + write), most first, ties by name; nothing
    // when no Reading of the period measured disk traffic by process.
    std::vector<DiskShare> rankedDisk(std::size_t count) const;
    // The share of the disk's traffic no readable process explained, over the same Readings.
    std::optional<DiskShare> otherDisk() const;

private:
    std::map<std::string, ProcessShare> byName_;
    std::size_t readings_ = 0;
    std::map<std::string, DiskShare> diskByName_;
    DiskShare other_;
    std::size_t diskReadings_ = 0;
};

std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count);

}  // namespace vantelo
