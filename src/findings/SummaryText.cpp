/*
 * Shared text formatters for inspector rows: one-decimal percentages, byte rates with "/s" or an
 * em dash, and thermal state names.
 */
#include "findings/SummaryText.h"

#include <algorithm>
#include <array>

#include "record/NumberText.h"
#include "probes/Bytes.h"

namespace vantelo {

std::string percentText(double value) { return fixedText(value, 1) + "%"; }

std::string rateText(std::optional<double> bytesPerSecond) {
    if (!bytesPerSecond) return "\u2014";
    return bytes(bytesPerSecond) + "/s";
}

std::string thermalName(int thermal) {
    static const std::array<const char*, 4> names{"Nominal", "Fair", "Serious", "Critical"};
    // Clamping before indexing keeps every code inside the four names.
    return names[static_cast<std::size_t>(std::clamp(thermal, 0, 3))];
}

}  // namespace vantelo
