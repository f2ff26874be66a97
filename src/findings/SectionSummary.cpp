/*
 * Builds the display strings, rows and chart recipes of the inspector's CPU, memory, disk and
 * network sections from one Reading, formatting through percentText, rateText and bytes. Each
 * function stands alone and keeps no state; parts that may have nothing to show return
 * std::optional.
 */
#include "findings/SectionSummary.h"

#include <algorithm>

#include "base/TimeFormat.h"
#include "probes/Bytes.h"
#include "probes/NetworkViews.h"

namespace vantelo {

std::string userSystemIdle(const Reading& r) {
    // Idle is 100 minus the total CPU share, floored at zero, so a reading of 100.4 shows 0.0%
    // rather than a negative share.
    return percentText(r.user) + "  /  " + percentText(r.system) + "  /  " + percentText(std::max(100 - r.cpu, 0.0));
}

std::string peakLabel(const Reading& peak) {
    return "Peak " + percentText(peak.cpu) + " at " + timeFormat(peak.date) + "  ›";
}

Recipe cpuLoadRecipe(std::string_view palette) {
    Recipe recipe;
    recipe.title = "CPU load";
    recipe.sensor = Sensor::cpu;
    recipe.chart = palette == "Phosphor" ? "bars" : "area";
    return recipe;
}

Recipe usedMemoryRecipe() {
    Recipe recipe;
    recipe.title = "Used memory";
    recipe.sensor = Sensor::memory;
    recipe.chart = "area";
    return recipe;
}

std::vector<SummaryRow> memoryRows(const Reading& r) {
    return {{"Wired / compressed", bytes(r.wired) + " / " + bytes(r.compressed)}, {"Swap used", bytes(r.swap)}};
}

std::optional<DiskUsage> diskUsage(const Reading& r) {
    if (!r.diskCapacity || !r.diskFree) return std::nullopt;
    const double capacity = *r.diskCapacity;
    const double free = *r.diskFree;
    // The negated comparisons also reject NaN sizes; zero capacity or free above capacity would
    // give an undefined or negative share. Example: capacity 500 GB and free 125 GB give used 375
    // GB, "75.0%" and fraction 0.75.
    if (!(capacity > 0) || !(free > 0) || !(free <= capacity)) return std::nullopt;
    const double used = capacity - free;
    return DiskUsage{bytes(used) + " / " + bytes(capacity), percentText(used * 100 / capacity), used / capacity};
}

std::vector<SummaryRow> diskRateRows(const Reading& r) {
    return {{"Disk reads", rateText(r.diskRead)}, {"Disk writes", rateText(r.diskWrite)}};
}

std::vector<SummaryRow> networkRows(const Reading& r) {
    std::vector<SummaryRow> rows;
    if (auto route = routeLabel(r)) rows.push_back({"Default route", *route});
    rows.push_back({"Recorded interface", networkLabel(r)});
    rows.push_back({"Received / sent on recorded links", bytes(r.received) + " / " + bytes(r.sent)});
    return rows;
}

std::optional<std::string> noLinksText(const Reading& r) {
    // A links list that was never recorded gives nothing; only a present but empty list yields the
    // text.
    if (r.links && r.links->empty()) return "No active network links";
    return std::nullopt;
}

}  // namespace vantelo
