#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/Date.h"
#include "record/Reading.h"
#include "record/RecorderPlatform.h"

namespace vantelo {

class JournalStatus;
class JournalWriter;

// Gives a Reading, or nothing when it cannot measure over a reliable interval.
using SampleSource = std::function<std::optional<Reading>()>;

// The worst lateness of ticks that produced no Reading since the last one emitted.
struct PendingDelay {
    Date date;
    double delay = 0;

    bool operator==(const PendingDelay&) const = default;
};

// A tick without a Reading keeps its lateness when it is worse than what is pending.
std::optional<PendingDelay> withheldTick(const std::optional<PendingDelay>& pending, Date tickDate, double lateness);
// The lateness an emitted Reading reports: the pending one only when strictly worse than its own.
PendingDelay reportedDelay(const std::optional<PendingDelay>& pending, Date tickDate, double lateness);

// Samples on a 2 s schedule while `parent` is our parent process, sending each Reading live and
// handing it to the journal. Returns when the parent has gone; does not wait for the journal.
void runRecorderLoop(std::int32_t parent, const SampleSource& sample, const RecorderPlatform& platform,
                     JournalWriter& journal, JournalStatus& status);

}  // namespace vantelo
