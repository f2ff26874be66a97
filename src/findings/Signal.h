#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "record/Reading.h"

namespace vantelo {

// One row of the recent-minute evidence, in row order.
enum class Signal { delay, pressure, swap, read, write, thermal, cpu };

inline constexpr std::array<Signal, 7> allSignals{Signal::delay, Signal::pressure, Signal::swap, Signal::read,
                                                  Signal::write, Signal::thermal,  Signal::cpu};

// How loudly a value is shown: `none` draws a bar in the accent colour and the value in regular
// weight; orange and red draw both in that colour, the value semibold.
enum class Alert { none, orange, red };

// "Recorder delay", "Memory pressure", …
std::string_view signalLabel(Signal signal);

// The value a reading gives this signal; `delay` comes from the evidence, never from here.
std::optional<double> signalValue(Signal signal, const Reading& reading);

// The row's value column: "1.4 s", "350 ms", "Critical", "12.0 MB/s", "—", …
std::string signalText(Signal signal, std::optional<double> value);

Alert signalAlert(Signal signal, std::optional<double> value);

// The fixed ceiling, else the minute's peak, and never below 0.001 so bars of a quiet minute stay
// drawable.
double signalCeiling(Signal signal, std::span<const std::optional<double>> values);

// One bar standing on the bottom edge of a row `width` × `height` points.
struct Bar {
    double x = 0;
    double width = 0;
    double height = 0;
    Alert colour = Alert::none;

    bool operator==(const Bar&) const = default;
};

// Nothing for a slot without a value.
std::optional<Bar> signalBar(Signal signal, int slot, std::optional<double> value, double ceiling, double width,
                             double height);

// The centre of slot `index`, where every row draws the shared cursor.
double cursorX(int index, double width);

}  // namespace vantelo
