/*
 * Formats a double with a fixed count of decimals through to_chars, and returns fixed words for
 * NaN and infinities.
 */
#include "record/NumberText.h"

#include <charconv>
#include <cmath>

namespace vantelo {

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Output longer than the buffer gives an empty string.
    if (error != std::errc{}) return "";
    return std::string(buffer, end);
}

}  // namespace vantelo
