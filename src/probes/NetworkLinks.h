#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "probes/LinkRates.h"
#include "probes/linux/ProbeRoots.h"
#include "record/Reading.h"

namespace vantelo {

class KeptFiles;

// Finds the machine's network links, reads their counters each tick and turns them into rates.
class NetworkLinks {
public:
    struct Sample {
        std::vector<LinkReading> links;  // sorted by device
        std::optional<std::string> defaultDevice;
        bool operator==(const Sample&) const = default;
    };

    explicit NetworkLinks(ProbeRoots roots);

    // `now` is the uptime of this tick, `elapsed` the seconds since the previous one. Rediscovers
    // the links when `now` has reached the next discovery time, every 8 s. With `kept`, the
    // links' files stay open between calls.
    Sample sample(double now, double elapsed, KeptFiles* kept = nullptr);

    const std::map<std::string, std::string>& hardware() const { return hardware_; }

private:
    ProbeRoots roots_;
    std::map<std::string, std::string> hardware_;  // device to transport label
    double nextDiscovery_ = 0;
    LinkRates rates_;
};

}  // namespace vantelo
