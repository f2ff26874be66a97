#include "cli/ProcessShares.h"

#include <algorithm>

namespace vantelo {

void ProcessShareTally::add(const Reading& reading) {
    ++readings_;
    for (const auto& [name, cpu] : reading.processCPU) {
        auto [it, inserted] = byName_.try_emplace(name);
        ProcessShare& share = it->second;
        if (inserted) share.name = name;
        share.mean += cpu;
        share.peak = std::max(share.peak, cpu);
        ++share.seen;
    }
}

std::vector<ProcessShare> ProcessShareTally::ranked(std::size_t count) const {
    std::vector<ProcessShare> ranked;
    ranked.reserve(byName_.size());
    for (const auto& [name, share] : byName_) {
        ranked.push_back(share);
        ranked.back().mean /= static_cast<double>(readings_);
    }
    // Names come out of the map in order, so a stable sort keeps ties alphabetical.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ProcessShare& a, const ProcessShare& b) { return a.mean > b.mean; });
    if (ranked.size() > count) ranked.resize(count);
    return ranked;
}

std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count) {
    ProcessShareTally tally;
    for (const auto& reading : readings) tally.add(reading);
    return tally.ranked(count);
}

}  // namespace vantelo
