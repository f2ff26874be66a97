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

// The last minute of the history cut into 30 two-second slots, newest last, one Reading per slot.
// The newest Reading takes the slot nearest to its age; each older one takes the slot as many
// ticks before its newer neighbour as the recorder's 2 s schedule fits between them. Counting
// ticks between neighbours rather than each age from the end keeps the jitter of a real schedule,
// a tick that ran late and a schedule that drifted from shifting after late ticks from opening a
// slot that no missing Reading left blank.
struct ChipMinute {
    static constexpr int slotCount = 30;

    std::vector<std::optional<Reading>> slots = std::vector<std::optional<Reading>>(slotCount);
    // The newest recording gap of 8 s or more that reaches into the minute.
    std::optional<int> missingSeconds;

    // frames ascending by date, as the history keeps them.
    static ChipMinute frames(const std::vector<Reading>& frames, Date end);

    // The number of 2 s ticks between two moments `seconds` apart: a late tick of up to 1.5 s is
    // still the next one.
    static int ticksBetween(double seconds);

    // The slot of a moment by the same rule: counted from the oldest Reading at or after it, else
    // from the end; nothing outside the minute.
    std::optional<int> slotOf(Date moment) const;
    // The Reading's date for a filled slot, else where the slot sits by the same rule.
    Date timeAt(int slot) const;

    // The lowest core held at 99.5 % or more for at least 15 slots of one session, ending with
    // the newest slot.
    std::optional<ChipSaturation> saturated() const;

    bool operator==(const ChipMinute&) const = default;

private:
    struct Anchor {
        Date date;
        int slot;  // below 0 for the first Reading older than the minute

        bool operator==(const Anchor&) const = default;
    };
    Date end_;
    std::vector<Anchor> anchors_;  // newest first, as placed
};

}  // namespace vantelo
