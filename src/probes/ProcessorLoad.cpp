/*
 * Turns two snapshots of per-processor tick counters into a busy percentage per processor and
 * user, system and total tick sums over all processors.
 */
#include "probes/ProcessorLoad.h"

namespace vantelo {

ProcessorLoad processorLoad(std::span<const std::uint32_t> previous, std::span<const std::uint32_t> now) {
    ProcessorLoad load;
    const std::size_t processors = now.size() / 4;
    load.cores.reserve(processors);
    for (std::size_t p = 0; p < processors; ++p) {
        double d[4];
        for (std::size_t k = 0; k < 4; ++k)
            d[k] = static_cast<double>(static_cast<std::uint32_t>(now[4 * p + k] - previous[4 * p + k]));
        double sum = d[0] + d[1] + d[2] + d[3];
        // Index 2 is idle, so busy is every other tick; deltas 30, 10, 60, 0 give 100 * (100 - 60)
        // / 100 = 40.
        load.cores.push_back(sum > 0 ? 100 * (sum - d[2]) / sum : 0);
        load.user += d[0] + d[3];
        load.system += d[1];
        load.total += sum;
    }
    return load;
}

}  // namespace vantelo
