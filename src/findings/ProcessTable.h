#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// A process list of the inspector's sections, as the texts it shows: a title cell, right-aligned
// columns after it, and at most eight rows of a name and one cell per column.
struct ProcessTable {
    struct Column {
        std::string heading;
        int width;           // points
        std::string spoken;  // said before the cell's figure to a screen reader: "process ", "read "

        bool operator==(const Column&) const = default;
    };
    struct Row {
        std::string name;
        std::vector<std::string> cells;

        bool operator==(const Row&) const = default;
    };
    static constexpr std::size_t maxRows = 8;

    std::string title;
    std::vector<Column> columns;
    std::vector<Row> rows;

    // "Measured contributors · HH:mm:ss" with "PID", "CPU · host", "Resident", busiest first.
    static ProcessTable contributors(const Reading& reading);
    // "Process" with the same columns, largest resident first.
    static ProcessTable memory(const Reading& reading);
    // "Measured contributors · HH:mm:ss" of the disk with "Read" and "Write" per second, busiest
    // first, then what no readable process explains; nothing when the Reading has no such record.
    static std::optional<ProcessTable> disk(const Reading& reading);

    bool operator==(const ProcessTable&) const = default;
};

// The name of the disk table's last row: the machine's disk traffic no readable process explains.
inline constexpr const char* otherDiskTraffic = "Other users and the kernel";
// What the disk section says when no process and nothing else moved the disk's bytes.
inline constexpr const char* noDiskContributors = "No measured disk contributors";

// The reading's processes from high to low by `field`; equal values keep the recorder's order.
std::vector<ProcRow> rankedProcesses(const Reading& reading, double ProcRow::*field);

}  // namespace vantelo
