#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gauges/Sensor.h"
#include "record/Reading.h"

namespace vantelo {

// One gauge: what it charts and how. The JSON form is the gauge file format and what a provider
// must answer with.
struct Recipe {
    int version = 1;
    std::string title;
    Sensor sensor = Sensor::cpu;
    std::vector<std::string> processes;  // processCPU and processDiskWrite only
    std::string chart = "line";          // "line", "area" or "bars"
    std::optional<std::string> file;     // fileValue only: absolute path of a JSON file
    std::optional<std::string> field;    // fileValue only: dot-separated path of a number
    std::optional<std::string> unit;     // fileValue only: shown after the value
    std::optional<std::string> pane;     // inspector section the gauge was saved in

    // One JSON object. Unknown members are ignored; a missing required member, a member of the
    // wrong type or an unknown sensor fails, with the reason in *error.
    static std::optional<Recipe> decode(std::string_view json, std::string* error = nullptr);

    // Pretty-printed with members sorted by name; empty when the text cannot be encoded
    // (a string that is not UTF-8).
    std::string json() const;

    // Throw Failure with the sentence the user sees.
    void validate() const;
    void validateFile() const;

    // The key under which the file sampler publishes this recipe's value in Reading::external.
    std::string sourceKey() const;

    std::optional<double> value(const Reading& reading) const;
    std::string display(std::optional<double> value) const;

    bool operator==(const Recipe&) const = default;
};

// The view a saved gauge is listed under: its recipe's pane when that is one of the four
// sections, else "Overview".
std::string gaugeView(const Recipe& recipe);

inline constexpr std::string_view invalidRecipeMessage = "Check the title, sensor, process names and chart style.";
inline constexpr std::string_view invalidFileRecipeMessage = "Choose a JSON file and a numeric field.";

}  // namespace vantelo
