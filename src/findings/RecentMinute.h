#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "findings/MinuteEvidence.h"

namespace vantelo {

// The state of the recent-minute view: live evidence that follows new readings, or a minute
// frozen when the user moved the cursor, until "Resume".
class RecentMinute {
public:
    static constexpr std::string_view heading = "Last 60 seconds";
    static constexpr std::string_view help =
        "Bars share a clock. Rate rows scale to their own minute peak. Blank slots have no reading. "
        "Recorder delay measures lateness against the next scheduled tick.";

    // The evidence to draw: the frozen minute, else one rebuilt from the history now.
    MinuteEvidence evidence(const std::vector<Reading>& frames, Date end) const;

    // The slider moved: freeze what is shown, then put the cursor on the nearest slot.
    void inspect(double sliderValue, const MinuteEvidence& shown);
    // The peak-delay button: freeze and put the cursor on the peak; nothing when none is offered.
    void inspectPeak(const MinuteEvidence& shown);
    // Back to live evidence with the cursor on the newest slot.
    void resume();

    bool frozen() const { return frozen_.has_value(); }
    int index() const { return index_; }
    // "Live", or "Latest sample" while frozen, at the newest end of the slider.
    std::string_view latestLabel() const { return frozen() ? "Latest sample" : "Live"; }

private:
    void freeze(const MinuteEvidence& shown);

    std::optional<MinuteEvidence> frozen_;
    int index_ = MinuteEvidence::slotCount - 1;
};

// Where the minute ends: the scrubbed instant, else the chip view's end, else the shown reading.
Date minuteEnd(std::optional<Date> selection, std::optional<Date> chipEnd, Date shown);

}  // namespace vantelo
