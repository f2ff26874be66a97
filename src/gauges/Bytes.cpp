/*
 * Formats an optional byte count in the largest decimal unit it reaches, with one decimal below
 * 100 of that unit.
 */
#include "gauges/Bytes.h"

#include "gauges/NumberText.h"

namespace vantelo {

std::string bytes(std::optional<double> value) {
    if (!value) return "\u2014";
    struct Unit {
        double threshold;
        const char* name;
    };
    // Largest first, so the first threshold reached wins: 1500 gives "1.5 KB" and 250000 gives
    // "250 KB".
    static constexpr Unit units[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
    for (const Unit& unit : units) {
        if (*value >= unit.threshold) {
            double q = *value / unit.threshold;
            return fixedText(q, q < 100 ? 1 : 0) + " " + unit.name;
        }
    }
    return fixedText(*value, 0) + " B";
}

}  // namespace vantelo
