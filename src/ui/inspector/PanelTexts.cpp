#include "ui/inspector/PanelTexts.h"

#include <cmath>
#include <cstdio>

namespace vantelo {

std::string machineCaption(int processors, std::uint64_t memoryBytes) {
    char gib[32];
    std::snprintf(gib, sizeof gib, "%.0f GiB", double(memoryBytes) / std::pow(2.0, 30));
    return std::to_string(processors) + " cores · " + gib;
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
