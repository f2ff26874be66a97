#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "record/Reading.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

class Model;

// What the inspector shows at one redraw, handed to its sections and to every widget hosted in it.
// The references are valid only during the call that hands it over.
struct PanelMoment {
    const InstrumentTheme& theme;
    // The Model's fifteen minutes, oldest first.
    const std::vector<Reading>& history;
    // The Reading shown: the one scrubbed to, else the latest; null before the first Reading.
    const Reading* selected = nullptr;
    // The scrubbed moment; none while the panel follows the latest Reading.
    std::optional<Date> selection;
    std::optional<Date> chipEnd;
    // "Overview", "CPU", "Network", "Memory" or "Disk Space".
    std::string_view view;
    bool stale = false;
    const Model* model = nullptr;

    bool live() const { return !selection; }
};

}  // namespace vantelo
