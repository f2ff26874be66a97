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

// The symbol of a built-in status item key: "Memory", "Disk Space", "Overview"; nothing for
// others.
std::optional<std::string> symbolForKey(std::string_view key);

}  // namespace TrayIcon
}  // namespace vantelo
