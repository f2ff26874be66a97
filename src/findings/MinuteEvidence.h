#pragma once

#include <optional>
#include <string>
#include <vector>

#include "findings/Signal.h"
#include "record/Reading.h"

namespace vantelo {

// The last minute behind "What happened just now?": readings and recorder delays in 30
// two-second slots that share one clock, slot 29 newest.
struct MinuteEvidence {
    static constexpr int slotCount = 30;

    Date end;
    std::vector<std::optional<Reading>> slots = std::vector<std::optional<Reading>>(slotCount);
    // The largest lateness reported for a tick in each slot, in seconds; a tick belongs to the slot
    // of the Reading it produced, a withheld tick to the slot it would have filled.
    std::vector<std::optional<double>> delays = std::vector<std::optional<double>>(slotCount);
    // Per slot, its Reading's date, else where the slot sits.
    std::vector<Date> times = std::vector<Date>(slotCount);

    // frames ascending by date, as the history keeps them.
    static MinuteEvidence from(const std::vector<Reading>& frames, Date end);

    // Slot indexes outside 0…29 are clamped.
    std::optional<double> value(Signal signal, int index) const;
    std::vector<std::optional<double>> values(Signal signal) const;
    double ceiling(Signal signal) const;

    // The time of the reading in the slot, else where the slot sits before `end`.
    Date timeAt(int index) const;
    std::string timeText(int index) const;

    // The slot with the minute's largest delay (the earliest on ties), offered only from 0.1 s up.
    struct PeakDelay {
        int index = 0;
        std::string button;  // "Inspect peak recorder delay · 1.4 s"

        bool operator==(const PeakDelay&) const = default;
    };
    std::optional<PeakDelay> peakDelay() const;

    // The three busiest processes of the slot's reading: "make 48.0% · cc1 12.5%".
    std::string contributors(int index) const;
    // What the lower part says instead of the contributors, if anything.
    std::optional<std::string> contributorsNote(int index) const;
    // Who wrote most to the disk in the slot's reading: "dd 1.5 GB/s", the share no readable
    // process explains included; empty when nothing was written or the reading cannot tell.
    std::string topDiskWriter(int index) const;

    bool operator==(const MinuteEvidence&) const = default;
};

}  // namespace vantelo
