#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantelo {

// One performance state of a channel in a report delta: its name ("V0P0", "IDLE", …; absent when
// the report has none) and the time spent in it, in units whose ratios are all that matters.
struct ReportState {
    std::optional<std::string> name;
    std::int64_t residency = 0;

    bool operator==(const ReportState&) const = default;
};

// One cluster's residency report: the channel name ("ECPU", "PCPU1", …) and its states in order.
struct ReportChannel {
    std::optional<std::string> name;
    std::vector<ReportState> states;

    bool operator==(const ReportChannel&) const = default;
};

// A report source's cumulative counters at one moment. The keys belong to the source that took the
// sample; only its own `delta` reads them.
struct ReportSample {
    std::map<std::string, std::uint64_t> counters;

    bool operator==(const ReportSample&) const = default;
};

// A frequency table: 8-byte entries whose first 4 bytes are a little-endian frequency (hertz above
// 99,999,999, else kilohertz); the rest of each entry is unused.
using FrequencyTable = std::vector<std::uint8_t>;

// A table of kilohertz values in that byte form.
FrequencyTable encodeFrequencyTable(const std::vector<std::uint32_t>& kilohertz);

// Entry `index` of a table in MHz; the caller checks the index against the table's length.
double frequencyTableMHz(const FrequencyTable& table, std::size_t index);

// The cluster performance-state reports the clock probe reads: one channel per cluster, and the
// frequency tables of efficiency and performance clusters that the channels' active states index.
class ClusterReports {
public:
    virtual ~ClusterReports() = default;

    // The channels to sample; none means there is nothing to report on.
    virtual std::vector<std::string> channels() const = 0;
    virtual std::optional<FrequencyTable> efficiencyTable() const = 0;
    virtual std::optional<FrequencyTable> performanceTable() const = 0;

    // Cumulative counters of the given channels now, or nothing when they cannot be read.
    virtual std::optional<ReportSample> sample(const std::vector<std::string>& channels) = 0;
    // Each channel's residencies between two samples, or nothing when they cannot be compared.
    virtual std::optional<std::vector<ReportChannel>> delta(const ReportSample& earlier,
                                                            const ReportSample& later) const = 0;

    // Clusters that keep no residencies but do report their present clock: the channels, and their
    // clocks in MHz now. Reported alongside the residency means.
    virtual std::vector<std::string> currentChannels() const { return {}; }
    virtual std::map<std::string, double> currentClocks() { return {}; }
};

}  // namespace vantelo
