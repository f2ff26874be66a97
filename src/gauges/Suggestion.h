#pragma once

#include <string>
#include <string_view>

#include "gauges/Recipe.h"

namespace vantelo {

// A ready-made gauge offered while the user types a wish.
struct Suggestion {
    std::string text;  // the sentence shown in the list; also the suggestion's identity
    Recipe recipe;

    const std::string& id() const { return text; }

    // Every white-space separated word of the query, ignoring case, occurs somewhere in the text,
    // title, sensor, the sensor's keywords or process names. A query without words matches.
    bool matches(std::string_view query) const;

    bool operator==(const Suggestion&) const = default;
};

// Extra words a sensor answers to when matching; never shown.
std::string_view sensorKeywords(Sensor sensor);

}  // namespace vantelo
