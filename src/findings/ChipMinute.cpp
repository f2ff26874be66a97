#include "findings/ChipMinute.h"

#include <cmath>

namespace vantelo {

namespace {

constexpr double tickSeconds = 2;

// A whole number of slots, far outside the minute when the value is huge or not a number.
int wholeSlots(double slots) {
    constexpr double far = 1e6;
    if (!(slots < far)) return static_cast<int>(far);
    if (!(slots > -far)) return static_cast<int>(-far);
    return static_cast<int>(slots);
}

// Slots back from the end to the one nearest `age` seconds before it; halves go back.
int nearestSlotsBack(double age) { return wholeSlots(std::round(age / tickSeconds)); }

}  // namespace

int ChipMinute::ticksBetween(double seconds) { return wholeSlots(std::floor(seconds / tickSeconds + 0.25)); }

ChipMinute ChipMinute::frames(const std::vector<Reading>& frames, Date end) {
    ChipMinute minute;
    minute.end_ = end;
    const Reading* previous = nullptr;
    int slot = 0;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const Reading& frame = *it;
        if (frame.date > end) continue;
        if (!previous) {
            slot = slotCount - 1 - nearestSlotsBack(end - frame.date);
        } else {
            const int ticks = std::max(ticksBetween(previous->date - frame.date), 1);
            if (!minute.missingSeconds && ticks - 1 >= 3) minute.missingSeconds = (ticks - 1) * 2;
            slot -= ticks;
        }
        minute.anchors_.push_back({frame.date, slot});
        if (slot < 0) break;
        minute.slots[static_cast<std::size_t>(slot)] = frame;
        previous = &frame;
    }
    return minute;
}

std::optional<int> ChipMinute::slotOf(Date moment) const {
    if (moment > end_) return std::nullopt;
    // The oldest anchor at or after the moment: the Reading whose interval holds it.
    const Anchor* after = nullptr;
    for (const Anchor& anchor : anchors_) {
        if (anchor.date < moment) break;
        after = &anchor;
    }
    const int slot = after ? after->slot - ticksBetween(after->date - moment)
                           : slotCount - 1 - nearestSlotsBack(end_ - moment);
    if (slot < 0 || slot >= slotCount) return std::nullopt;
    return slot;
}

Date ChipMinute::timeAt(int slot) const {
    if (slot >= 0 && slot < slotCount && slots[static_cast<std::size_t>(slot)])
        return slots[static_cast<std::size_t>(slot)]->date;
    // From the nearest newer Reading, else from the end.
    const Anchor* newer = nullptr;
    for (const Anchor& anchor : anchors_)
        if (anchor.slot > slot) newer = &anchor;
    if (newer) return newer->date + (slot - newer->slot) * tickSeconds;
    return end_ + (slot - (slotCount - 1)) * tickSeconds;
}

std::optional<ChipSaturation> ChipMinute::saturated() const {
    if (slots.empty() || !slots.back()) return std::nullopt;
    const Reading& last = *slots.back();
    constexpr double busy = 99.5;
    for (std::size_t core = 0; core < last.cores.size(); ++core) {
        if (last.cores[core] < busy) continue;
        int run = 0;
        for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
            const auto& slot = *it;
            if (!slot || slot->session != last.session || slot->cores.size() <= core || slot->cores[core] < busy) break;
            ++run;
        }
        if (run >= 15) return ChipSaturation{static_cast<int>(core), run * 2};
    }
    return std::nullopt;
}

}  // namespace vantelo
