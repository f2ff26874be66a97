#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gauges/SavedGauge.h"
#include "probes/ChipHardware.h"
#include "record/Reading.h"

namespace vantelo {

// The texts and numbers the tray items are made of, apart from any drawing.
namespace StatusTexts {

inline constexpr const char* stalePrefix = "· ";

// Saved gauge ids, then "CPU", "Network", "Memory", "Disk Space".
std::vector<std::string> allowedKeys(const std::vector<SavedGauge>& recipes);
// The pins that are allowed keys, in pin order; ["Overview"] when none is.
std::vector<std::string> order(const std::vector<std::string>& pins, const std::vector<SavedGauge>& recipes);

// "37%", or "…" before the first reading.
std::string cpuText(const std::optional<Reading>& latest);
// The loads the CPU picture draws for the menu style ("Cores", "History", else "Clusters").
std::vector<double> cpuPoints(const std::string& style, const std::optional<Reading>& latest,
                              const std::vector<Reading>& history,
                              const std::function<std::vector<CoreBank>(std::size_t)>& banks);

struct NetworkRates {
    std::string down;  // "1.2 MB/s" or "—"
    std::string up;
    // "↓ 1.2 MB/s", a line break, "↑ 30 KB/s".
    std::string plain() const { return "↓ " + down + "\n↑ " + up; }
    bool operator==(const NetworkRates&) const = default;
};
NetworkRates networkRates(const std::optional<Reading>& latest);

// The default route and one line per link; absent when there is nothing to say.
std::optional<std::string> networkDetail(const Reading& reading);

// The text of a symbol or gauge item: memory, free disk, the gauge's title and value, "" for
// "Overview" and for a gauge that no longer exists.
std::string itemText(const std::string& key, const std::optional<Reading>& latest,
                     const std::vector<SavedGauge>& recipes);

// "Vantelo · key[ · figure][ · detail][ · awaiting fresh readings]"; an empty figure is left out.
std::string toolTip(const std::string& key, const std::string& figure, const std::optional<std::string>& detail,
                    bool stale);

// A figure cut down for a 22-pixel icon: "7.8" and "GB" from "7.8 GB", "412" and "GB" from
// "412.4 GB", "62" and "°C" from "62 °C". Below ten it keeps one decimal, otherwise none.
// Text without a number is kept whole as the number ("—").
struct Figure {
    std::string number;
    std::string unit;
    bool operator==(const Figure&) const = default;
};
Figure compactFigure(const std::string& text);

// A rate in at most four characters, decimal thousands: "512", "1.2K", "45M", "999K", "1.0M";
// "—" when absent, not finite or negative.
std::string compactRate(std::optional<double> bytesPerSecond);

// The value part of a gauge item's text (its display without the title).
std::string gaugeFigure(const std::string& key, const std::optional<Reading>& latest,
                        const std::vector<SavedGauge>& recipes);
// "Vantelo key text[ · detail]".
std::string accessibleText(const std::string& key, const std::string& text, const std::optional<std::string>& detail);

// The section the inspector opens on for a key, and the gauge it starts with.
struct Section {
    std::string view;
    std::optional<std::string> gauge;
    bool operator==(const Section&) const = default;
};
Section sectionFor(const std::string& key, const std::vector<SavedGauge>& recipes);

// The saved gauge with this id, if any.
const SavedGauge* gaugeNamed(const std::string& id, const std::vector<SavedGauge>& recipes);

}  // namespace StatusTexts
}  // namespace vantelo
