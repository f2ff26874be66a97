#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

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

// The clock the journal ages by: the wall clock, but never running ahead of the time that passed
// since the previous Reading of this run. A wall clock stepped a day forward would otherwise make
// the next prune delete the whole journal; counting suspend as the uptime does, a machine that
// really slept a day still ages its journal by that day.
class RetentionClock {
public:
    Date advance(Date wall, double uptime);

private:
    std::optional<std::pair<double, Date>> last_;  // uptime and date of the previous call
};

// Samples on a 2 s schedule while `parent` is our parent process, sending each Reading live and
// handing it to the journal. Returns when the parent has gone; does not wait for the journal.
void runRecorderLoop(std::int32_t parent, const SampleSource& sample, const RecorderPlatform& platform,
                     JournalWriter& journal, JournalStatus& status);

}  // namespace vantelo
