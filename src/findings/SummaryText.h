#pragma once

#include <optional>
#include <string>

namespace vantelo {

// A label and its value on one line of an inspector section.
struct SummaryRow {
    std::string label;
    std::string value;

    bool operator==(const SummaryRow&) const = default;
};

// "%.1f%%", whatever the process locale.
std::string percentText(double value);

// A byte rate with "/s", or an em dash alone when it was not measured.
std::string rateText(std::optional<double> bytesPerSecond);

// "Nominal", "Fair", "Serious" or "Critical"; codes outside 0…3 are clamped, so a newer
// recorder's higher code still reads as the worst state.
std::string thermalName(int thermal);

}  // namespace vantelo
