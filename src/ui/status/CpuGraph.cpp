#include "ui/status/CpuGraph.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

CpuGraph CpuGraph::forStyle(std::string_view style, std::size_t pointCount, int coreCount) {
    const int perPoint = int(std::max<std::size_t>(pointCount, 1));
    if (style == "History") return {.width = 28, .slotCount = historySlots, .historyMode = true};
    if (style == "Cores") return {.width = 3.0 * std::max(coreCount, 0), .slotCount = perPoint, .coreGaps = true};
    return {.width = 18, .slotCount = perPoint};
}

std::vector<QRectF> CpuGraph::bars(const std::vector<double>& points, double left, double bottom,
                                   double wellHeight) const {
    const double s = step();
    const double barWidth = coreGaps ? std::max(s - 1, 1.0) : std::max(s * 0.68, 0.3);
    // A history longer than the graph shows its newest slotCount rather than spilling over the text.
    std::size_t first = 0;
    if (historyMode && points.size() > std::size_t(historySlots)) first = points.size() - historySlots;
    const std::size_t shown = points.size() - first;
    std::vector<QRectF> out;
    out.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const double v = points[first + i];
        std::size_t slot = i;
        if (historyMode) slot = i + (historySlots - shown);
        double h = v >= 0 ? std::round(std::min(v, 100.0) * (wellHeight / 100)) : 0;
        h = std::max(h, 1.0);
        out.emplace_back(left + s * double(slot), bottom - h, barWidth, h);
    }
    return out;
}

}  // namespace vantelo
