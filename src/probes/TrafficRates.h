#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/Date.h"
#include "record/Reading.h"

namespace vantelo {

// Per row key: cumulative (bytes in, bytes out) at one collection.
using TrafficTotals = std::map<std::string, std::pair<double, double>>;

struct TrafficStep {
    TrafficTotals totals;                 // becomes the next collection's previous totals
    std::optional<TrafficSample> sample;  // absent: keep the cached sample as it is

    bool operator==(const TrafficStep&) const = default;
};

// Rows appear only for keys seen at the previous collection.
constexpr double trafficMaxElapsed = 20;
constexpr std::size_t trafficMaxRows = 8;

// One collection: parses the tool's CSV output (a header line, then "key,bytes_in,bytes_out,"
// lines whose key may itself hold commas) and turns the growth since previous, elapsed seconds ago,
// into rates, the busiest rows first.
TrafficStep advanceTraffic(const TrafficTotals& previous, double elapsed, Date now, std::string_view output);

// Per-process totals that never go backwards while the process holds a connection. The helper
// reports each socket ("key,bytes_in,bytes_out,socket," after a header line); a connection that
// closes between two collections takes its bytes with it, which would make the process's sum drop
// and its row vanish while its other connections keep moving. The ledger adds up each socket's
// growth instead, so the bytes of closed connections stay counted.
class TrafficLedger {
public:
    // The collection as per-process lines "key,bytes_in,bytes_out," for advanceTraffic, in the
    // order the keys first appear.
    std::string totals(std::string_view socketOutput);

private:
    struct Process {
        std::pair<double, double> total;
        std::map<std::uint64_t, std::pair<double, double>> sockets;
    };
    std::map<std::string, Process> processes_;
};

}  // namespace vantelo
