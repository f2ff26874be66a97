#pragma once

#include <QRectF>
#include <string_view>
#include <vector>

namespace vantelo {

// The load bars of the CPU item: how wide the graph is, how many slotCount it has and where each bar
// goes, shared by the full-width image and the square tray icon.
struct CpuGraph {
    static constexpr int historySlots = 20;

    double width = 0;  // points
    int slotCount = 1;
    bool historyMode = false;
    bool coreGaps = false;  // "Cores" leaves one point between bars

    // style is "Cores", "History" or "Clusters"; any other value draws as "Clusters".
    static CpuGraph forStyle(std::string_view style, std::size_t pointCount, int coreCount);

    double step() const { return width / slotCount; }
    // Bars in y-down coordinates over a well whose left edge is `left`, whose bottom edge is
    // `bottom` and which is `wellHeight` tall: a full bar fills the well, every bar is at least
    // 1 point tall, and a negative or not-a-number load draws that 1-point stub.
    std::vector<QRectF> bars(const std::vector<double>& points, double left, double bottom, double wellHeight) const;
};

}  // namespace vantelo
