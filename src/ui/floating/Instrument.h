#pragma once

#include <string>

#include "gauges/Recipe.h"

namespace vantelo {

// What a floating panel shows: a saved gauge's chart, the processor and GPU (the chip), or the
// network throughput chart.
struct Instrument {
    enum class Kind { gauge, chip, network };

    Kind kind = Kind::chip;
    Recipe recipe;  // gauge only

    static Instrument gauge(Recipe recipe) { return {Kind::gauge, std::move(recipe)}; }
    static Instrument chip() { return {Kind::chip, {}}; }
    static Instrument network() { return {Kind::network, {}}; }

    // The same case, and for gauges equal recipes: a recipe left over in another case never counts.
    bool operator==(const Instrument& other) const {
        return kind == other.kind && (kind != Kind::gauge || recipe == other.recipe);
    }
};

inline constexpr const char* networkInstrumentName = "Network throughput";

// The panel's title: the recipe's title, "Network throughput", or the processor's name.
std::string instrumentTitle(const Instrument& instrument, const std::string& processorName);

}  // namespace vantelo
