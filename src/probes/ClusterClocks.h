#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "probes/ClusterReports.h"

namespace vantelo {

// The cluster-clock probe: per cluster, the mean clock in MHz over the time the cluster spent in its
// active performance states between two samples, weighted by residency. Owned by the caller from
// vl_clocks_open until vl_clocks_close; used from one thread.
struct VLClocks {
    std::unique_ptr<ClusterReports> subscription;
    std::vector<std::string> channels;
    std::optional<ReportSample> previous;
    std::optional<FrequencyTable> efficiencyTable;
    std::optional<FrequencyTable> performanceTable;
};

// The probe over the host's cpufreq statistics for the banks of ChipHardware::current(); nothing
// when no bank has a clock to report.
VLClocks* vl_clocks_open();

// The same below another sysfs root, with the banks discovered there.
VLClocks* vl_clocks_open(const std::filesystem::path& sysfs);

// The probe over a given report source; nothing when it has no channels to report on, or has
// residency channels but neither frequency table.
VLClocks* vl_clocks_open(std::unique_ptr<ClusterReports> reports);

// Channel name → MHz since the previous call. Nothing for a missing probe, for the first call after
// open, and when the source cannot be sampled; a channel whose report does not fit its table is
// left out while the others are reported.
std::optional<std::map<std::string, double>> vl_clocks_sample(VLClocks* clocks);

// Releases the probe; a missing probe is fine.
void vl_clocks_close(VLClocks* clocks);

struct VLClocksClose {
    void operator()(VLClocks* clocks) const { vl_clocks_close(clocks); }
};
using VLClocksHandle = std::unique_ptr<VLClocks, VLClocksClose>;

}  // namespace vantelo
