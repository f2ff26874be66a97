#include "record/RecorderLoop.h"

#include <algorithm>

#include "record/JournalFiles.h"
#include "record/JournalStatus.h"
#include "record/JournalWriter.h"
#include "record/ReadingJson.h"

namespace vantelo {

namespace {

constexpr double tickInterval = 2.0;

}  // namespace

std::optional<PendingDelay> withheldTick(const std::optional<PendingDelay>& pending, Date tickDate, double lateness) {
    if (pending) return lateness > pending->delay ? PendingDelay{tickDate, lateness} : *pending;
    if (lateness > 0) return PendingDelay{tickDate, lateness};
    return std::nullopt;
}

PendingDelay reportedDelay(const std::optional<PendingDelay>& pending, Date tickDate, double lateness) {
    if (pending && lateness < pending->delay) return *pending;
    return PendingDelay{tickDate, lateness};
}

Date RetentionClock::advance(Date wall, double uptime) {
    Date date = wall;
    if (last_) date = std::min(wall, last_->second + std::max(0.0, uptime - last_->first));
    last_ = {uptime, date};
    return date;
}

void runRecorderLoop(std::int32_t parent, const SampleSource& sample, const RecorderPlatform& platform,
                     JournalWriter& journal, JournalStatus& status) {
    double scheduled = platform.uptime();
    std::optional<PendingDelay> pending;
    std::int64_t lastHour = -1;
    RetentionClock retention;
    if (platform.parentProcess() != parent) return;

    while (true) {
        const double now = platform.uptime();
        const double lateness = now - scheduled >= 0 ? now - scheduled : 0;
        const Date tickDate = platform.date();
        // A late tick shifts the schedule rather than being caught up.
        scheduled = now + tickInterval;

        if (auto reading = sample()) {
            const PendingDelay delay = reportedDelay(pending, tickDate, lateness);
            reading->recorderDelayDate = delay.date;
            reading->recorderDelay = delay.delay;
            pending.reset();
            // The warning as it stands before this Reading's own write is queued.
            reading->storageWarning = status.warning();

            if (auto encoded = encodeReading(*reading)) {
                if (!journal.tryWrite(reading->date, *encoded)) status.setWarning(JournalStatus::behindWarning);
                const Date aged = retention.advance(reading->date, now);
                if (const std::int64_t hour = hourIndex(reading->date); hour != lastHour) {
                    lastHour = hour;
                    const std::int64_t cutoff = hourIndex(aged) - journalHoursKept;
                    journal.prune(cutoff);
                    // Closed hours are compressed: this one's predecessor, and at start any left plain.
                    journal.closeHours(hour, cutoff);
                }
                platform.send(*encoded);
            }
        } else {
            pending = withheldTick(pending, tickDate, lateness);
        }

        if (const double rest = scheduled - platform.uptime(); rest > 0) platform.sleep(rest);
        if (platform.parentProcess() != parent) return;
    }
}

}  // namespace vantelo
