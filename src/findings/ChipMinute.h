#pragma once

#include <optional>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

struct ChipSaturation {
    int core = 0;     // index into Reading::cores
    int seconds = 0;  // 30 to 60 in steps of 2

    bool operator==(const ChipSaturation&) const = default;
};

// The last minute of the history cut into 30 two-second slots, newest last.
struct ChipMinute {
    static constexpr int slotCount = 30;

    std::vector<std::optional<Reading>> slots = std::vector<std::optional<Reading>>(slotCount);
    // The newest recording gap of 8 s or more that reaches into the minute.
    std::optional<int> missingSeconds;

    // frames ascending by date, as the history keeps them.
    static ChipMinute frames(const std::vector<Reading>& frames, Date end);

    // The lowest core held at 99.5 % or more for at least 15 slots of one session, ending with
    // the newest slot.
    std::optional<ChipSaturation> saturated() const;

    bool operator==(const ChipMinute&) const = default;
};

}  // namespace vantelo
