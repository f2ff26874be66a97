#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "findings/SummaryText.h"
#include "gauges/Recipe.h"
#include "record/Reading.h"

namespace vantelo {

// The texts of the inspector's CPU, memory, disk-space and network sections for one reading.

// CPU section.
// "12.0%  /  3.5%  /  84.5%": user, system, and idle as what the busy share leaves.
std::string userSystemIdle(const Reading& reading);
// "Peak 93.5% at 14:02:10  ›" for the history's peak reading.
std::string peakLabel(const Reading& peak);
// The section's load chart: bars in the "Phosphor" palette, an area in the others.
Recipe cpuLoadRecipe(std::string_view palette);

// Memory section.
Recipe usedMemoryRecipe();
// "Wired / compressed" and "Swap used".
std::vector<SummaryRow> memoryRows(const Reading& reading);

// Disk-space section: how full the startup volume is, when its two sizes make sense together.
struct DiskUsage {
    std::string usedTotal;  // "Used / total" value
    std::string share;      // "%.1f%%" of the used share
    double fraction = 0;    // 0…1, for the gauge

    bool operator==(const DiskUsage&) const = default;
};
inline constexpr std::string_view diskGaugeLabel = "Startup storage used";
std::optional<DiskUsage> diskUsage(const Reading& reading);
// "Disk reads" and "Disk writes".
std::vector<SummaryRow> diskRateRows(const Reading& reading);

// Network section: "Default route" (when known), "Recorded interface", and the cumulative
// "Received / sent on recorded links".
std::vector<SummaryRow> networkRows(const Reading& reading);
// "No active network links" instead of per-link rows when the recorder saw links and none was active.
std::optional<std::string> noLinksText(const Reading& reading);

}  // namespace vantelo
