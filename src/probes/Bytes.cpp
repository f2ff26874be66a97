#include "probes/Bytes.h"

#include <charconv>
#include <cmath>

namespace vantelo {

namespace {

// Locale-independent, so the figures look the same whatever LC_NUMERIC says.
std::string fixed(double value, int precision) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (ec != std::errc()) return "?";
    return std::string(buffer, end);
}

}  // namespace

std::string bytes(std::optional<double> value) {
    if (!value) return "\u2014";
    struct Unit {
        double threshold;
        const char* name;
    };
    static constexpr Unit units[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
    for (const auto& unit : units) {
        if (!(*value >= unit.threshold)) continue;
        double q = *value / unit.threshold;
        return fixed(q, q < 100 ? 1 : 0) + " " + unit.name;
    }
    return fixed(*value, 0) + " B";
}

}  // namespace vantelo
