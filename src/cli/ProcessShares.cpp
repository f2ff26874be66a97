#include "cli/ProcessShares.h"

#include <algorithm>
#include <map>

namespace vantelo {

std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count) {
    std::map<std::string, ProcessShare> byName;
    for (const auto& reading : readings) {
        for (const auto& [name, cpu] : reading.processCPU) {
            ProcessShare& share = byName[name];
            share.name = name;
            share.mean += cpu;
            share.peak = std::max(share.peak, cpu);
            ++share.seen;
        }
    }
    std::vector<ProcessShare> ranked;
    ranked.reserve(byName.size());
    for (auto& [name, share] : byName) {
        share.mean /= static_cast<double>(readings.size());
        ranked.push_back(std::move(share));
    }
    // Names come out of the map in order, so a stable sort keeps ties alphabetical.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ProcessShare& a, const ProcessShare& b) { return a.mean > b.mean; });
    if (ranked.size() > count) ranked.resize(count);
    return ranked;
}

}  // namespace vantelo
