/*
 * Gives each recent-minute evidence row its label, its value from a Reading, its display text, its
 * alert level and its bar geometry. Values pass from signalValue through signalCeiling, which
 * scales a row, into signalBar. Pressure is mapped onto 1…3 and thermal onto 1…4, matching their
 * fixed ceilings, and signalText and signalAlert read those shifted values.
 */
#include "findings/Signal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "findings/SummaryText.h"
#include "record/NumberText.h"

namespace vantelo {

namespace {

// Each row is split into this many equal slots, one bar each; signalBar and cursorX both divide
// the width by it.
constexpr int slotCount = 30;
constexpr double minimumCeiling = 0.001;

// Signals with a known range keep the same scale from minute to minute; the others get nothing
// here and are scaled to the minute's peak.
std::optional<double> fixedCeiling(Signal signal) {
    switch (signal) {
        case Signal::pressure:
            return 3;
        case Signal::thermal:
            return 4;
        case Signal::cpu:
            return 100;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string_view signalLabel(Signal signal) {
    switch (signal) {
        case Signal::delay:
            return "Recorder delay";
        case Signal::pressure:
            return "Memory pressure";
        case Signal::swap:
            return "Swap-outs";
        case Signal::read:
            return "Disk reads";
        case Signal::write:
            return "Disk writes";
        case Signal::thermal:
            return "Thermal state";
        case Signal::cpu:
            return "CPU load";
    }
    return "";
}

std::optional<double> signalValue(Signal signal, const Reading& r) {
    switch (signal) {
        case Signal::delay:
            return std::nullopt;
        case Signal::pressure:
            // The kernel's levels 1, 2 and 4 on an evenly spaced scale; anything else was not measured.
            switch (r.pressure) {
                case 1:
                    return 1;
                case 2:
                    return 2;
                case 4:
                    return 3;
                default:
                    return std::nullopt;
            }
        case Signal::swap:
            return r.swapOutPagesPerSecond;
        case Signal::read:
            return r.diskRead;
        case Signal::write:
            return r.diskWrite;
        case Signal::thermal:
            // Codes 0…3 become 1…4, so even the lowest state draws a quarter-height bar against
            // the ceiling of 4.
            return r.thermal + 1.0;
        case Signal::cpu:
            return r.cpu;
    }
    return std::nullopt;
}

std::string signalText(Signal signal, std::optional<double> value) {
    if (!value) return "\u2014";
    const double v = *value;
    switch (signal) {
        case Signal::delay:
            // A second or more shows one decimal in seconds; 0.35 becomes "350 ms".
            return v >= 1 ? fixedText(v, 1) + " s" : fixedText(v * 1000, 0) + " ms";
        case Signal::pressure:
            return v >= 3 ? "Critical" : v >= 2 ? "Warning" : "Normal";
        case Signal::swap:
            return fixedText(v, 1) + " pages/s";
        case Signal::read:
        case Signal::write:
            return rateText(v);
        case Signal::thermal:
            // Undoes the shift made in signalValue: 3.0 maps back to code 2, "Serious".
            return thermalName(static_cast<int>(std::clamp(v - 1, 0.0, 3.0)));
        case Signal::cpu:
            return percentText(v);
    }
    return "\u2014";
}

Alert signalAlert(Signal signal, std::optional<double> value) {
    if (!value) return Alert::none;
    // At or above, so a state beyond the highest code known today still reads as the worst.
    if (signal == Signal::pressure) return *value >= 3 ? Alert::red : *value >= 2 ? Alert::orange : Alert::none;
    if (signal == Signal::thermal) return *value >= 4 ? Alert::red : *value >= 3 ? Alert::orange : Alert::none;
    return Alert::none;
}

double signalCeiling(Signal signal, std::span<const std::optional<double>> values) {
    if (auto fixed = fixedCeiling(signal)) return *fixed;
    // Starting at the floor keeps the divisor in signalBar above zero when every value is empty or
    // zero.
    double peak = minimumCeiling;
    for (const auto& value : values)
        if (value && *value > peak) peak = *value;
    return peak;
}

std::optional<Bar> signalBar(Signal signal, int slot, std::optional<double> value, double ceiling, double width,
                             double height) {
    if (!value) return std::nullopt;
    const double step = width / slotCount;
    const double share = *value / ceiling;
    Bar bar;
    bar.x = step * slot;
    // One point is left as a gap between neighbours, but a bar is never narrower than one point.
    // Example: width 300 gives step 10 and bar width 9.
    bar.width = std::max(step - 1, 1.0);
    // Values at or above the ceiling are capped at full height; any present value, even zero,
    // still draws at least one point.
    bar.height = share < 1 ? std::max(height * share, 1.0) : std::max(height, 1.0);
    bar.colour = signalAlert(signal, value);
    return bar;
}

// Example: index 0 on width 300 gives x 5, the middle of the first 10-point slot.
double cursorX(int index, double width) { return width / slotCount * (index + 0.5); }

}  // namespace vantelo
