#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "record/Reading.h"
#include "ui/theme/InstrumentTheme.h"

class QWidget;

namespace vantelo {

// What every section of the inspector's column draws with.
struct SectionContext {
    const InstrumentTheme& theme;
    std::span<const Reading> history;
    // Selects the moment of a Reading, as the peak button does.
    std::function<void(Date)> select;
};

// The column's content for one view of the selected Reading; null for a view name the panel does
// not know, so the column stays empty rather than guessing.
QWidget* sectionFor(std::string_view view, const Reading& reading, const SectionContext& context);

// Before the first Reading: a busy indicator over "Waiting for the recorder…".
QWidget* waitingSection(const InstrumentTheme& theme);

}  // namespace vantelo
