/*
 * Formats byte counts and byte rates in decimal units for display, with an em dash for an absent
 * value; fixedText keeps the digits independent of the locale.
 */
#include "probes/Bytes.h"

#include <array>
#include <charconv>
#include <cmath>

#include "record/NumberText.h"

namespace vantelo {

std::string bytes(std::optional<double> value) {
    if (!value) return "\u2014";
    struct Unit {
        double threshold;
        const char* name;
    };
    static constexpr Unit units[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
    for (const auto& unit : units) {
        // A negated >= lets a NaN fail every threshold and fall through to bytes; e.g. 1,500,000
        // gives q 1.5 and "1.5 MB", and 250,000,000 gives q 250 and "250 MB".
        if (!(*value >= unit.threshold)) continue;
        double q = *value / unit.threshold;
        return fixedText(q, q < 100 ? 1 : 0) + " " + unit.name;
    }
    return fixedText(*value, 0) + " B";
}

std::string rate(std::optional<double> bytesPerSecond) {
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0) return "\u2014";
    static constexpr std::array<const char*, 5> units{"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    double value = *bytesPerSecond;
    std::size_t divisions = 0;
    // The cut-offs sit where rounding would carry over: 999.6 is divided to 0.9996 and, with two
    // decimals, prints "1.00 KB/s" rather than "1000 B/s"; four divisions at most, so TB/s is the
    // largest unit.
    while (value >= 999.5 && divisions < 4) {
        value /= 1000;
        ++divisions;
    }
    const int decimals = (value >= 99.95 || divisions == 0) ? 0 : value >= 9.995 ? 1 : 2;
    // Never the locale the GUI application switches to: always "12.3".
    return fixedText(value, decimals) + " " + units[divisions];
}

}  // namespace vantelo
