#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "probes/ClusterClocks.h"
#include "probes/NetworkLinks.h"
#include "probes/ProcessAttribution.h"
#include "probes/ProcessRanking.h"
#include "probes/linux/GpuBusy.h"
#include "probes/linux/ProbeRoots.h"
#include "probes/linux/Probes.h"
#include "record/Reading.h"

namespace vantelo {

class FileSampler;
class KeptFiles;
class ProcessStatCache;
class TrafficSampler;

// The clocks a Sampler reads; tests replace them.
struct SamplerClock {
    std::function<double()> uptime;  // seconds, counting through suspend (CLOCK_BOOTTIME)
    std::function<Date()> wallClock;

    static SamplerClock system();
};

// Measures the whole machine once per recorder tick and assembles a Reading. Withholds the first
// sample and any sample over an implausible interval, so every Reading it returns has its rates.
// Used from one thread only.
class Sampler {
public:
    // Reads VANTELO_PROCFS and VANTELO_SYSFS once and uses the system clocks.
    Sampler();
    // `dataVolume` is the path whose file system reports disk capacity and free space.
    Sampler(ProbeRoots roots, SamplerClock clock, std::string dataVolume = "/");
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    std::optional<Reading> sample();

    const Uuid& session() const { return session_; }

private:
    // The cluster-clock probe, the per-process traffic sampler and the file-value sampler; each
    // leaves its Reading fields absent when its source is missing.
    void openClusterClocks();
    std::optional<std::map<std::string, double>> sampleClusterClocks();
    void startTrafficSampler();
    std::optional<TrafficSample> latestTraffic() const;
    void startFileSampler();
    std::optional<std::map<std::string, double>> latestFileValues() const;

    void sampleProcesses(double now, bool valid, double elapsed, std::int32_t processors, Reading& reading);
    // The disk traffic of the processes just sampled, set beside the machine's own figures.
    std::optional<ProcessDisk> processDisk(const Reading& reading, double elapsed) const;

    ProbeRoots roots_;
    SamplerClock clock_;
    VLClocksHandle clocks_;  // nothing when the machine reports no cluster clocks
    std::string dataVolume_;

    std::vector<std::uint32_t> previousTicks_;
    double previousTime_ = 0;
    // Every process seen at the previous sample, with what it had counted.
    ProcessAttribution processTimes_{processorTime};
    ProcessAttribution bytesRead_{bytesRead};
    ProcessAttribution bytesWritten_{bytesWritten};
    NetworkLinks network_;
    std::optional<std::uint64_t> previousSwapouts_;
    std::optional<std::pair<double, double>> previousDisk_;
    Uuid session_;
    std::unique_ptr<TrafficSampler> traffic_;
    std::unique_ptr<FileSampler> files_;
    GpuBusy gpu_;
    std::vector<VLProcess> raw_;  // grows with the machine's process count
    std::span<const VLProcess> records_;  // the part of raw_ the last listing filled
    std::unique_ptr<ProcessStatCache> statCache_;
    std::unique_ptr<KeptFiles> systemFiles_;

    // Scratch reused every tick so a tick allocates nothing per process.
    std::vector<std::size_t> rowRecords_;
    std::vector<RankedProcess> rows_;
};

}  // namespace vantelo
