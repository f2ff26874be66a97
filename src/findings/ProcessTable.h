#pragma once

#include <string>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// The process list of the CPU and memory sections, as the texts it shows.
struct ProcessTable {
    struct Row {
        std::string name;
        std::string pid;
        std::string cpu;
        std::string resident;

        bool operator==(const Row&) const = default;
    };

    // The right-aligned column headings after the title cell, with their widths in points.
    struct Column {
        const char* heading;
        int width;
    };
    static constexpr Column columns[] = {{"PID", 45}, {"CPU · host", 80}, {"Resident", 82}};
    static constexpr std::size_t maxRows = 8;

    std::string title;
    std::vector<Row> rows;

    // "Measured contributors · HH:mm:ss", busiest first.
    static ProcessTable contributors(const Reading& reading);
    // "Process", largest resident first.
    static ProcessTable memory(const Reading& reading);

    bool operator==(const ProcessTable&) const = default;
};

// The reading's processes from high to low by `field`; equal values keep the recorder's order.
std::vector<ProcRow> rankedProcesses(const Reading& reading, double ProcRow::*field);

}  // namespace vantelo
