#include "probes/LinkRates.h"

#include <algorithm>

namespace vantelo {

namespace {

std::optional<double> rate(std::uint64_t now, std::uint64_t before, double elapsed) {
    if (now < before) return std::nullopt;
    return static_cast<double>(now - before) / elapsed;
}

}  // namespace

std::vector<LinkReading> LinkRates::update(const std::vector<LinkCounter>& counters, double elapsed) {
    const bool validInterval = elapsed > 0 && elapsed < 15;
    std::vector<LinkReading> readings;
    readings.reserve(counters.size());
    for (const auto& counter : counters) {
        LinkReading reading{counter.device, counter.transport, counter.received, counter.sent, {}, {}};
        auto before = previous.find(counter.device);
        if (validInterval && before != previous.end() && before->second.index == counter.index) {
            reading.down = rate(counter.received, before->second.received, elapsed);
            reading.up = rate(counter.sent, before->second.sent, elapsed);
        }
        readings.push_back(std::move(reading));
    }
    std::stable_sort(readings.begin(), readings.end(),
                     [](const LinkReading& a, const LinkReading& b) { return a.device < b.device; });
    previous.clear();
    for (const auto& counter : counters) previous[counter.device] = counter;
    return readings;
}

}  // namespace vantelo
