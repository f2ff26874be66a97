#include "cli/ProcessShares.h"

#include <algorithm>

namespace vantelo {

namespace {

void count(DiskShare& share, double read, double write) {
    share.read += read;
    share.write += write;
    share.peakRead = std::max(share.peakRead, read);
    share.peakWrite = std::max(share.peakWrite, write);
    if (read > 0 || write > 0) ++share.seen;
}

DiskShare mean(DiskShare share, std::size_t readings) {
    share.read /= static_cast<double>(readings);
    share.write /= static_cast<double>(readings);
    return share;
}

}  // namespace

void ProcessShareTally::add(const Reading& reading) {
    if (reading.processDisk) {
        ++diskReadings_;
        for (const DiskRow& row : reading.processDisk->rows) {
            auto [it, inserted] = diskByName_.try_emplace(row.name);
            if (inserted) it->second.name = row.name;
            count(it->second, row.read, row.write);
        }
        count(other_, reading.processDisk->otherRead.value_or(0), reading.processDisk->otherWrite.value_or(0));
    }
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

std::vector<DiskShare> ProcessShareTally::rankedDisk(std::size_t count) const {
    std::vector<DiskShare> ranked;
    if (diskReadings_ == 0) return ranked;
    for (const auto& [name, share] : diskByName_) ranked.push_back(mean(share, diskReadings_));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const DiskShare& a, const DiskShare& b) { return a.read + a.write > b.read + b.write; });
    if (ranked.size() > count) ranked.resize(count);
    return ranked;
}

std::optional<DiskShare> ProcessShareTally::otherDisk() const {
    if (diskReadings_ == 0) return std::nullopt;
    return mean(other_, diskReadings_);
}

std::vector<ProcessShare> rankProcessShares(const std::vector<Reading>& readings, std::size_t count) {
    ProcessShareTally tally;
    for (const auto& reading : readings) tally.add(reading);
    return tally.ranked(count);
}

}  // namespace vantelo
