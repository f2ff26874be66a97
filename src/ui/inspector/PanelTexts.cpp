#include "ui/inspector/PanelTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/TimeFormat.h"

namespace vantelo {

std::string machineCaption(int processors, std::uint64_t memoryBytes) {
    char gib[32];
    std::snprintf(gib, sizeof gib, "%.0f GiB", double(memoryBytes) / std::pow(2.0, 30));
    return std::to_string(processors) + " cores · " + gib;
}

std::string pastMomentText(Date shown, Date latest) {
    const long seconds = std::lround(std::max(latest - shown, 0.0));
    std::string ago;
    if (seconds < 1) {
        ago = "the latest reading, held";
    } else if (seconds < 60) {
        ago = std::to_string(seconds) + " s before the latest reading";
    } else {
        ago = std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s before the latest reading";
    }
    return "Showing " + timeFormat(shown) + " · " + ago;
}

std::optional<std::string> pressureShortcut(const Reading* selected, bool stale, std::string_view view) {
    if (!selected || stale) return std::nullopt;
    const int p = selected->pressure, t = selected->thermal;
    if (p > 1 && (p > 3 || t <= 1)) {
        if (view != "Memory") return "Memory";
        return std::nullopt;
    }
    if (p <= 1 && t >= 2 && view != "Overview") return "Overview";
    return std::nullopt;
}

std::string footerStatus(bool stale, bool hasReading) {
    return stale && hasReading ? "Recorder overdue" : "Local recorder";
}

}  // namespace vantelo
