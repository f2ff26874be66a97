#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "record/Uuid.h"

namespace vantelo {

// Fields are declared in the order they are encoded; see ReadingJson.

struct ProcRow {
    std::int32_t pid = 0;
    std::string name;
    double cpu = 0;       // percent of the whole machine, capped at 100
    double resident = 0;  // bytes

    bool operator==(const ProcRow&) const = default;
};

struct LinkReading {
    std::string device;
    std::string transport;
    std::uint64_t received = 0;  // cumulative bytes
    std::uint64_t sent = 0;      // cumulative bytes
    std::optional<double> down;  // bytes per second
    std::optional<double> up;    // bytes per second

    bool operator==(const LinkReading&) const = default;
};

struct TrafficRow {
    std::string name;
    double down = 0;  // bytes per second
    double up = 0;    // bytes per second

    bool operator==(const TrafficRow&) const = default;
};

struct TrafficSample {
    Date date;
    std::vector<TrafficRow> rows;

    bool operator==(const TrafficSample&) const = default;
};

// One sample of the whole machine: the only record that crosses the process boundary.
// Absent optionals mean "not measured", never zero.
struct Reading {
    Date date;
    Uuid session;
    double cpu = 0;
    double user = 0;
    double system = 0;
    std::vector<double> cores;
    std::vector<ProcRow> processes;
    std::map<std::string, double> processCPU;
    double memory = 0;
    double wired = 0;
    double compressed = 0;
    double swap = 0;
    int pressure = 0;
    int thermal = 0;
    std::string interface;
    std::optional<double> received;
    std::optional<double> sent;
    std::optional<double> rx;
    std::optional<double> tx;
    std::optional<std::vector<LinkReading>> links;
    std::optional<std::string> defaultDevice;
    std::optional<std::map<std::string, double>> clusterMHz;
    std::optional<TrafficSample> traffic;
    std::optional<std::map<std::string, double>> external;
    std::optional<Date> recorderDelayDate;
    std::optional<double> recorderDelay;
    std::optional<double> swapOutPagesPerSecond;
    std::optional<std::string> storageWarning;
    std::optional<double> diskCapacity;
    std::optional<double> diskFree;
    std::optional<double> diskRead;
    std::optional<double> diskWrite;
    std::optional<double> gpu;
    std::optional<double> battery;

    bool operator==(const Reading&) const = default;
};

}  // namespace vantelo
