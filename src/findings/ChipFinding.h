#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// A core held near 100 % for at least half a minute, with the process most likely behind it.
struct ChipFinding {
    int core = 0;
    std::string title;   // "Core 03 near 100% for 36 s"
    std::string detail;  // "make · 9.0% of host", or empty
    Date date;           // when this core's episode was first raised
    Date sample;         // the reading that last confirmed it

    bool operator==(const ChipFinding&) const = default;
};

// The finding after a merge, given the whole history (ascending) and the finding before it.
// An empty history leaves the finding as it was.
std::optional<ChipFinding> updatedChipFinding(const std::vector<Reading>& history,
                                              const std::optional<ChipFinding>& current);

// The chip view's right-hand end: the latest reading moved forward in whole two-second steps.
Date chipEndFor(Date latest, double age);

}  // namespace vantelo
