#pragma once

#include <map>
#include <optional>
#include <string>

#include "probes/linux/ProbeRoots.h"

namespace vantelo {

// GPU utilisation in percent, the highest over all cards. amdgpu reports it directly; i915 only
// reports the time spent idle in RC6, so its busy share needs the previous reading.
class GpuBusy {
public:
    explicit GpuBusy(ProbeRoots roots);

    // `now` and `elapsed` are the sampler's uptime and interval; an invalid interval gives no
    // figure for cards that need one, but still records their counters.
    std::optional<double> sample(double now, bool validInterval);

private:
    ProbeRoots roots_;
    struct Residency {
        double uptime;
        std::uint64_t milliseconds;
    };
    std::map<std::string, Residency> previous_;
};

}  // namespace vantelo
