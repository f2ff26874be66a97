/*
 * Chooses the one headline of the inspector. finding tries a fixed priority of checks on the
 * selected reading, returns the first that matches and falls back to a plain summary of the
 * reading. Recorder, memory, thermal and storage alarms come before anything tied to a view. The
 * chip and peak rules then apply only in the CPU and Overview views, and after them the Network,
 * Disk Space and Memory views get their own lines. The chip rule reads a ChipFinding built
 * elsewhere, while the peak rule scans the history itself through peakReading.
 */
#include "findings/Finding.h"

#include "base/TimeFormat.h"
#include "findings/SummaryText.h"
#include "probes/Bytes.h"
#include "probes/NetworkViews.h"

namespace vantelo {

namespace {

// Total cpu at or above this puts the top process in the headline in any view, and a selected
// reading below it lets the peak rule look back.
constexpr double busyCpu = 65;
constexpr double peakCpu = 75;
constexpr double peakLead = 25;
constexpr double lowDiskFree = 5'000'000'000;
// Seconds a traffic breakdown may lag its reading and still be shown.
constexpr double freshTraffic = 18;

bool showsCpu(std::string_view view) { return view == "CPU" || view == "Overview"; }

std::optional<Finding> chipRule(const FindingContext& c, const Reading& selected) {
    if (!showsCpu(c.view) || !c.chipFinding) return std::nullopt;
    const ChipFinding& chip = *c.chipFinding;
    // While scrubbing, the chip finding shows only when the selected reading is the one that last
    // confirmed it.
    if (c.selection && chip.sample != selected.date) return std::nullopt;
    std::string detail = timeFormat(chip.sample);
    if (!chip.detail.empty()) detail += " · Top measured CPU · " + chip.detail;
    return Finding{chip.title, detail};
}

std::optional<Finding> peakRule(const FindingContext& c, const Reading& selected) {
    // Only live, with nothing selected, and only when current cpu is under 65; a NaN fails the
    // comparison, so no finding.
    if (!showsCpu(c.view) || c.selection || !(selected.cpu < busyCpu)) return std::nullopt;
    const Reading* peak = peakReading(c.history);
    // The peak must reach 75 and lead the current cpu by more than 25 points: with now at 40, a
    // peak of 70 fails the floor and 80 passes. Its process is the peak reading's first row as the
    // recorder gave it.
    if (!peak || !(peak->cpu >= peakCpu) || !(peak->cpu > selected.cpu + peakLead) || peak->processes.empty())
        return std::nullopt;
    const ProcRow& top = peak->processes.front();
    return Finding{"Recent CPU peak · " + percentText(peak->cpu),
                   timeFormat(peak->date) + " · " + top.name + " measured at " + percentText(top.cpu) +
                       " of this host at the " + percentText(peak->cpu) + " peak · now " + percentText(selected.cpu)};
}

std::optional<Finding> trafficRule(const Reading& selected) {
    if (!selected.traffic || !(selected.date - selected.traffic->date < freshTraffic) || selected.traffic->rows.empty())
        return std::nullopt;
    const TrafficRow& top = selected.traffic->rows.front();
    // A leading row that moved no bytes, or whose sum is NaN, gives no finding.
    if (!(top.down + top.up > 0)) return std::nullopt;
    return Finding{top.name + " leads measured traffic", timeFormat(selected.traffic->date) + " · ↓ " +
                                                             bytes(top.down) + "/s · ↑ " + bytes(top.up) +
                                                             "/s across external interfaces"};
}

Finding networkRule(const Reading& selected, const std::string& time) {
    // A present but empty link list means no links; an absent list still gets the traffic label.
    std::string title =
        selected.links && selected.links->empty() ? "No active network links" : "Traffic on " + networkLabel(selected);
    return Finding{title, time + " · ↓ " + rateText(selected.rx) + " · ↑ " + rateText(selected.tx)};
}

// Ranks by resident size, keeping the first on ties; no processes lets the caller fall through to
// the summary.
std::optional<Finding> residentRule(const Reading& selected, const std::string& time) {
    const ProcRow* largest = nullptr;
    for (const ProcRow& row : selected.processes)
        if (!largest || row.resident > largest->resident) largest = &row;
    if (!largest) return std::nullopt;
    return Finding{largest->name + " leads resident memory", time + " · " + bytes(largest->resident) + " resident"};
}

}  // namespace

// The strict comparison keeps the earliest reading on ties, and a NaN cpu never replaces one
// already held.
const Reading* peakReading(std::span<const Reading> history) {
    const Reading* peak = nullptr;
    for (const Reading& reading : history)
        if (!peak || reading.cpu > peak->cpu) peak = &reading;
    return peak;
}

Finding finding(const FindingContext& c) {
    // Either pointer null means there is nothing to report yet, whatever the view.
    if (!c.selected || !c.latest)
        return {"Collecting first sample", "Measuring two counter readings to calculate rates."};
    // A stale recorder outranks every alarm on the selected reading.
    if (c.stale)
        return {"Recorder overdue", "Last recorded " + timeFormat(c.latest->date) + ". Showing retained evidence."};

    const Reading& r = *c.selected;
    const std::string time = timeFormat(r.date);
    // Memory pressure above 3 ranks before thermal, while a pressure of exactly 2 is checked only
    // after thermal.
    if (r.pressure > 3)
        return {"Critical memory pressure",
                time + " · " + bytes(r.compressed) + " compressed · " + bytes(r.swap) + " swap"};
    // Codes above critical come only from a newer recorder; they are no milder than critical.
    if (r.thermal > 1)
        return {r.thermal >= 3 ? "Critical thermal pressure" : "Serious thermal pressure",
                time + " · Reported by the kernel"};
    if (r.pressure == 2)
        return {"Elevated memory pressure",
                time + " · " + bytes(r.swap) + " swap · " + bytes(r.memory) + " used · CPU " + percentText(r.cpu)};
    if (r.storageWarning) return {"Recording history is incomplete", time};
    if (r.diskFree && *r.diskFree < lowDiskFree)
        return {"Startup disk space is low", time + " · " + bytes(r.diskFree) + " available"};
    // The held chip finding comes before the peak and top-process lines.
    if (auto chip = chipRule(c, r)) return *chip;
    if (auto peak = peakRule(c, r)) return *peak;
    // The first process in recorder order, shown whenever total cpu is at least 65, or always in
    // the CPU and Overview views.
    if (!r.processes.empty() && (r.cpu >= busyCpu || showsCpu(c.view))) {
        const ProcRow& top = r.processes.front();
        return {top.name + " leads measured CPU",
                time + " · " + percentText(top.cpu) + " of this host · " + percentText(r.cpu) + " total"};
    }
    if (c.view == "Network") {
        // Network always ends here, with the traffic leader if fresh, else the interface rates.
        if (auto traffic = trafficRule(r)) return *traffic;
        return networkRule(r, time);
    }
    if (c.view == "Disk Space" && r.diskFree) return {"Startup storage", time + " · " + bytes(r.diskFree) + " free"};
    if (c.view == "Memory")
        if (auto memory = residentRule(r, time)) return *memory;
    // Reached by every view whose own rule declined, including Memory with no processes.
    return {"Latest system reading", time + " · CPU " + percentText(r.cpu) + " · memory " + bytes(r.memory)};
}

}  // namespace vantelo
