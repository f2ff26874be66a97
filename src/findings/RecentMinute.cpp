/*
 * Holds the recent-minute view's state, either live evidence rebuilt on each draw or one minute
 * frozen by the first inspection until resume. inspect and inspectPeak freeze what is shown and
 * move the cursor, and resume clears both.
 */
#include "findings/RecentMinute.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

MinuteEvidence RecentMinute::evidence(const std::vector<Reading>& frames, Date end) const {
    // A frozen minute ignores new frames and end.
    if (frozen_) return *frozen_;
    return MinuteEvidence::from(frames, end);
}

void RecentMinute::inspect(double sliderValue, const MinuteEvidence& shown) {
    freeze(shown);
    const double last = MinuteEvidence::slotCount - 1;
    // A NaN slider goes to the newest slot; otherwise the value rounds half away from zero, so 3.5
    // gives 4, and then clamps to 0 to 29.
    const double slot = std::isnan(sliderValue) ? last : std::clamp(std::round(sliderValue), 0.0, last);
    index_ = static_cast<int>(slot);
}

void RecentMinute::inspectPeak(const MinuteEvidence& shown) {
    auto peak = shown.peakDelay();
    if (!peak) return;
    freeze(shown);
    index_ = peak->index;
}

void RecentMinute::resume() {
    frozen_.reset();
    index_ = MinuteEvidence::slotCount - 1;
}

void RecentMinute::freeze(const MinuteEvidence& shown) {
    // Only the first freeze copies the minute, so later moves browse that same minute.
    if (!frozen_) frozen_ = shown;
}

// A scrubbed instant wins over the chip view's end, which wins over the shown reading.
Date minuteEnd(std::optional<Date> selection, std::optional<Date> chipEnd, Date shown) {
    if (selection) return *selection;
    if (chipEnd) return *chipEnd;
    return shown;
}

}  // namespace vantelo
