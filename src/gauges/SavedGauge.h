#pragma once

#include <string>

#include "gauges/Recipe.h"

namespace vantelo {

// A recipe stored as <id>.json in the gauge folder; the id is the gauge's identity.
struct SavedGauge {
    std::string id;
    Recipe recipe;

    bool operator==(const SavedGauge&) const = default;
};

}  // namespace vantelo
