#pragma once

#include <map>
#include <string>
#include <vector>

#include "probes/LinkCounter.h"
#include "record/Reading.h"

namespace vantelo {

// Turns two successive counter snapshots into per-link download and upload rates.
struct LinkRates {
    std::map<std::string, LinkCounter> previous;

    // Readings sorted by device; a rate is absent outside 0 < elapsed < 15 s, without a previous
    // counter for the device, when its index changed, or when the counter went backwards, each
    // direction judged by itself. Replaces `previous` with these counters.
    std::vector<LinkReading> update(const std::vector<LinkCounter>& counters, double elapsed);

    bool operator==(const LinkRates&) const = default;
};

}  // namespace vantelo
