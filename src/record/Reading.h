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

struct DiskRow {
    std::string name;
    double read = 0;   // bytes per second fetched from storage
    double write = 0;  // bytes per second sent toward storage

    bool operator==(const DiskRow&) const = default;
};

// Who moved the disk's bytes over the interval, by process name, with the same rules for processes
// born or ended within it as processCPU. Writes count when a process hands them to the kernel,
// which may put them on the disk up to half a minute later; direct I/O counts at once.
struct ProcessDisk {
    std::vector<DiskRow> rows;  // names that moved any bytes, busiest (read + write) first, at most 16
    // The machine's disk traffic that no readable process accounts for: other users' processes, the
    // kernel's own writes, writeback of data handed over earlier. Absent with the machine's figure.
    std::optional<double> otherRead;
    std::optional<double> otherWrite;
    int unreadable = 0;  // processes whose disk traffic this user may not read

    bool operator==(const ProcessDisk&) const = default;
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
    std::optional<ProcessDisk> processDisk;

    bool operator==(const Reading&) const = default;
};

}  // namespace vantelo
