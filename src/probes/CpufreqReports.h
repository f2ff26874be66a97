#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "probes/ChipHardware.h"
#include "probes/ClusterReports.h"

namespace vantelo {

// stats/time_in_state of a cpufreq policy (Documentation/cpu-freq/cpufreq-stats.rst): one line per
// frequency, "<kHz> <time in 10 ms units>". Nothing when any line is malformed.
std::optional<std::vector<std::pair<std::uint32_t, std::uint64_t>>> parseTimeInState(std::string_view text);

// Cluster residency reports from cpufreq statistics. Every bank with a channel whose policies keep
// time_in_state is one channel; its states are "V<i>P<i>", one per entry of its cluster type's
// frequency table (every frequency of that type's policies, ascending), with the time spent at that
// frequency as residency. A bank whose policies keep no statistics reports the mean of its CPUs'
// scaling_cur_freq instead.
class CpufreqReports : public ClusterReports {
public:
    CpufreqReports(std::filesystem::path sysfs, const std::vector<CoreBank>& banks);

    std::vector<std::string> channels() const override;
    std::optional<FrequencyTable> efficiencyTable() const override;
    std::optional<FrequencyTable> performanceTable() const override;
    std::optional<ReportSample> sample(const std::vector<std::string>& channels) override;
    std::optional<std::vector<ReportChannel>> delta(const ReportSample& earlier,
                                                    const ReportSample& later) const override;
    std::vector<std::string> currentChannels() const override;
    std::map<std::string, double> currentClocks() override;

private:
    struct Channel {
        std::string name;
        std::vector<std::string> policies;  // policy directory names, e.g. "policy4"
    };

    const std::vector<std::uint32_t>& tableFor(const std::string& channel) const;
    // The mean of the channel's CPUs' scaling_cur_freq in MHz, CPUs reading 0 left out.
    std::optional<double> meanCurrentClock(const Channel& channel) const;

    std::filesystem::path cpufreq_;
    std::vector<Channel> residencyChannels_;
    std::vector<Channel> currentChannels_;  // one policy entry per CPU, repeated for shared policies
    std::vector<std::uint32_t> efficiencyKHz_;
    std::vector<std::uint32_t> performanceKHz_;
};

}  // namespace vantelo
