#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/status/TemplateImage.h"

namespace vantelo {

// Square template icons for trays that show one square picture per item (and at most a short
// text beside it). Each is designed on a 22-point square and scaled to the requested side.
namespace TrayIcon {

inline constexpr double designSide = 22;
// The readouts also carry a design of their own on a 16-point square (`TemplateImage::compact`),
// one pixel per unit at 1×, for trays that draw icons that small.
inline constexpr double compactSide = 16;

// The well and bars of the CPU item's style, without the percentage.
TemplateImage cpu(const std::vector<double>& points, const std::string& style, int coreCount, double side = designSide);

// Two bars, download above and upload below, each filled to its latest value against the peak
// of its own recent values. Without a latest rate in either row it shows the link symbol instead.
TemplateImage network(const std::vector<std::optional<double>>& recentDown,
                      const std::vector<std::optional<double>>& recentUp, const std::optional<std::string>& symbol,
                      double side = designSide);

// The named symbol ("memorychip", "internaldrive", …) fitted into the square; empty for an
// unknown name.
TemplateImage symbol(const std::string& name, double side = designSide);

// A sparkline of a gauge's recent values, scaled between their own lowest and highest; absent
// values break the line.
TemplateImage gauge(const std::vector<std::optional<double>>& recent, double side = designSide);

// The readouts: the item's figure drawn into the square, for the many trays that show no text
// beside an icon. Figures use a pixel font so they stay sharp at 22 pixels, 1× and 2×; a stale
// readout is drawn at reduced strength, so a silent recorder shows without hovering.

// The CPU percentage ("37%", "100%", "…") in large figures above the style's bars.
TemplateImage cpuReadout(const std::string& percent, const std::vector<double>& points, const std::string& style,
                         int coreCount, bool stale, double side = designSide);

// Two rows, download above upload: an arrow, the compact rate ("1.2M") and under it a bar filled
// to the latest value against the recent peak, as in `network`.
TemplateImage networkReadout(const std::string& down, const std::string& up,
                             const std::vector<std::optional<double>>& recentDown,
                             const std::vector<std::optional<double>>& recentUp, bool stale,
                             double side = designSide);

// A number in large figures (small when it does not fit) over the unit, beside the named symbol
// (memory, disk) or a sparkline of recent values (a gauge) when there are any.
TemplateImage figureReadout(const std::string& number, const std::string& unit,
                            const std::optional<std::string>& symbolName,
                            const std::vector<std::optional<double>>& recent, bool stale, double side = designSide);

// The symbol of a built-in status item key: "Memory", "Disk Space", "Overview"; nothing for
// others.
std::optional<std::string> symbolForKey(std::string_view key);

}  // namespace TrayIcon
}  // namespace vantelo
