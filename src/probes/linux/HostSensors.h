#pragma once

#include <optional>
#include <string>
#include <utility>

#include "probes/linux/ProbeRoots.h"

namespace vantelo {

class KeptFiles;

// Summed bytes read and written by the whole disks that have hardware behind them (not loop, ram,
// zram, device-mapper or md devices); nothing when there is no such disk.
// With `kept`, each of these keeps its files open and its folder listing between calls (see
// KeptFiles).
std::optional<std::pair<double, double>> diskBytes(const ProbeRoots& roots, KeptFiles* kept = nullptr);

struct VolumeSpace {
    std::optional<double> capacity, free;  // bytes
    bool operator==(const VolumeSpace&) const = default;
};
VolumeSpace volumeSpace(const std::string& path);

// Charge in percent of the first system battery that reports both its level and its full level.
std::optional<double> batteryLevel(const ProbeRoots& roots, KeptFiles* kept = nullptr);

// 0 nominal, 1 fair (a passive trip reached), 2 serious (hot), 3 critical; the worst thermal zone.
int thermalState(const ProbeRoots& roots, KeptFiles* kept = nullptr);

}  // namespace vantelo
