#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "record/Date.h"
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

}  // namespace vantelo
