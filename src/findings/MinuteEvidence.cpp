/*
 * Gathers the evidence of the last minute for the recent-minute view. from places the readings
 * with ChipMinute, so its slots and slot times share ChipMinute's clock, and it files each
 * reported recorder delay under the slot of its tick. The other methods read one slot by a clamped
 * index to give signal values, times, the peak-delay button, the top CPU contributors and the top
 * disk writer.
 */
#include "findings/MinuteEvidence.h"

#include <algorithm>
#include <cmath>

#include "base/TimeFormat.h"
#include "findings/ChipMinute.h"
#include "findings/ProcessTable.h"
#include "findings/SummaryText.h"
#include "probes/Bytes.h"

namespace vantelo {

namespace {

// Seconds below which the largest delay is not offered as a peak.
constexpr double minimumPeakDelay = 0.1;
constexpr std::size_t maxContributors = 3;

// Clamps rather than rejects, so -3 reads slot 0 and 40 reads slot 29.
std::size_t slotIndex(int index) {
    return static_cast<std::size_t>(std::clamp(index, 0, MinuteEvidence::slotCount - 1));
}

}  // namespace

MinuteEvidence MinuteEvidence::from(const std::vector<Reading>& frames, Date end) {
    MinuteEvidence evidence;
    evidence.end = end;
    const ChipMinute minute = ChipMinute::frames(frames, end);
    evidence.slots = minute.slots;
    // Empty slots still get a time, placed from the nearest newer reading or from the end.
    for (int slot = 0; slot < slotCount; ++slot) evidence.times[static_cast<std::size_t>(slot)] = minute.timeAt(slot);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // Readings are newest first here, so the first one more than 60 s before the end stops the
        // scan.
        if (it->date < end + -60.0) break;
        // Only readings that carry both a delay and the tick it belongs to count.
        if (!it->recorderDelayDate || !it->recorderDelay) continue;
        // The delay goes to the slot of its tick's date, which may differ from the slot of the
        // reading that reported it.
        const auto slot = minute.slotOf(*it->recorderDelayDate);
        if (!slot) continue;
        auto& delay = evidence.delays[static_cast<std::size_t>(*slot)];
        // Several delays in one slot keep the largest; an empty slot starts from 0.
        delay = std::max(delay.value_or(0), *it->recorderDelay);
    }
    return evidence;
}

std::optional<double> MinuteEvidence::value(Signal signal, int index) const {
    const std::size_t slot = slotIndex(index);
    // Delays live beside the slots, so a slot without a reading can still show one.
    if (signal == Signal::delay) return delays[slot];
    if (!slots[slot]) return std::nullopt;
    return signalValue(signal, *slots[slot]);
}

std::vector<std::optional<double>> MinuteEvidence::values(Signal signal) const {
    std::vector<std::optional<double>> out;
    out.reserve(slotCount);
    for (int index = 0; index < slotCount; ++index) out.push_back(value(signal, index));
    return out;
}

double MinuteEvidence::ceiling(Signal signal) const { return signalCeiling(signal, values(signal)); }

Date MinuteEvidence::timeAt(int index) const { return times[slotIndex(index)]; }

std::string MinuteEvidence::timeText(int index) const { return timeFormat(timeAt(index)); }

std::optional<MinuteEvidence::PeakDelay> MinuteEvidence::peakDelay() const {
    // Missing and NaN delays compare as 0, so they never win the peak.
    auto comparable = [](const std::optional<double>& delay) { return delay && !std::isnan(*delay) ? *delay : 0.0; };
    std::size_t peak = 0;
    // The strict comparison keeps the earliest slot on ties.
    for (std::size_t slot = 1; slot < delays.size(); ++slot)
        if (comparable(delays[slot]) > comparable(delays[peak])) peak = slot;
    const auto& delay = delays[peak];
    // A NaN or too-small winner offers no button.
    if (!delay || !(*delay >= minimumPeakDelay)) return std::nullopt;
    return PeakDelay{static_cast<int>(peak), "Inspect peak recorder delay · " + signalText(Signal::delay, *delay)};
}

std::string MinuteEvidence::contributors(int index) const {
    const auto& slot = slots[slotIndex(index)];
    if (!slot) return "";
    std::string text;
    std::size_t listed = 0;
    for (const ProcRow& row : rankedProcesses(*slot, &ProcRow::cpu)) {
        // Stops at the first row without positive cpu; since rows are ranked, the rest are no
        // busier.
        if (!(row.cpu > 0) || listed == maxContributors) break;
        if (listed++ > 0) text += " · ";
        text += row.name + " " + percentText(row.cpu);
    }
    return text;
}

std::string MinuteEvidence::topDiskWriter(int index) const {
    const auto& slot = slots[slotIndex(index)];
    if (!slot || !slot->processDisk) return "";
    const ProcessDisk& disk = *slot->processDisk;
    std::string name = otherDiskTraffic;
    // Starts from the unexplained share so that a named process must write strictly more to
    // replace it.
    double most = disk.otherWrite.value_or(0);
    for (const DiskRow& row : disk.rows) {
        if (row.write > most) {
            most = row.write;
            name = row.name;
        }
    }
    // Nothing written, or a NaN total, gives an empty text.
    if (!(most > 0)) return "";
    return name + " " + bytes(most) + "/s";
}

std::optional<std::string> MinuteEvidence::contributorsNote(int index) const {
    // A missing reading is reported before a reading without contributors.
    if (!slots[slotIndex(index)]) return "No recorded sample at this time";
    if (contributors(index).empty()) return "No measured CPU contributors";
    return std::nullopt;
}

}  // namespace vantelo
