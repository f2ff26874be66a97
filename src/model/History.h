#pragma once

#include <optional>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// How far back the in-memory history reaches.
inline constexpr double historySpan = 900;

// Merges a batch into the history (strictly ascending by date, unique dates) and drops readings
// older than now − 900 s. One reading newer than all others is appended in place; anything else
// is keyed by date, the batch winning over the history and later entries over earlier ones.
void mergeReadings(std::vector<Reading>& history, std::vector<Reading> batch, Date now);

// The reading shown for a scrubbed instant: the last one not after `selection`, else the first;
// the latest when nothing is selected. Null for an empty history.
const Reading* selectedReading(const std::vector<Reading>& history, std::optional<Date> selection);

}  // namespace vantelo
