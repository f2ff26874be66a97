#pragma once

#include <QFont>
#include <optional>
#include <string>
#include <vector>

#include "ui/status/TemplateImage.h"

namespace vantelo {

// The two full-width tray images that are more than a symbol and a text: the CPU item (load
// graph and percentage) and the network item (download and upload rows). Both are template
// images 20 points high whose width depends only on fixed sample texts, never on the values,
// so an item keeps its width while the numbers change. Made and rendered on the main thread.
namespace StatusReadout {

inline constexpr double height = 20;

// Made once, on first use, after the GUI application exists.
const QFont& cpuFont();   // monospaced digits, 12 points, semibold
const QFont& rateFont();  // monospaced digits, 9 points, semibold

// text: what to print ("37%", "· 37%" when stale, "…"); points: loads in percent; style:
// "Cores", "Clusters" or "History"; coreCount: logical processors.
TemplateImage cpu(const std::string& text, const std::vector<double>& points, const std::string& style, int coreCount);

// down and up: texts made by rate(); symbol: the Reading's network symbol name, drawn left of
// the arrows when we have a picture for it.
TemplateImage network(const std::string& down, const std::string& up, const std::optional<std::string>& symbol,
                      bool stale);

// Bytes per second as "12.3 MB/s" (decimal units); "—" when absent, not finite or negative.
std::string rate(std::optional<double> bytesPerSecond);

}  // namespace StatusReadout
}  // namespace vantelo
