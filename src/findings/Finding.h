#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "findings/ChipFinding.h"
#include "record/Reading.h"

namespace vantelo {

// The one plain-language line that heads every inspector view.
struct Finding {
    std::string title;
    std::string detail;

    bool operator==(const Finding&) const = default;
};

// What the Model holds that the finding depends on. The pointers may be null (no reading yet);
// `history` is ascending by date.
struct FindingContext {
    const Reading* selected = nullptr;
    const Reading* latest = nullptr;
    bool stale = true;
    std::string_view view;
    std::optional<Date> selection;
    std::span<const Reading> history;
    const ChipFinding* chipFinding = nullptr;
};

// The first of fifteen rules that matches, from a stale recorder down to the latest reading.
Finding finding(const FindingContext& context);

// The reading with the highest cpu, the earliest on ties; null for an empty history.
const Reading* peakReading(std::span<const Reading> history);

}  // namespace vantelo
