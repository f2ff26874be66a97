#pragma once

#include <optional>
#include <string>

#include "record/Reading.h"

namespace vantelo {

// What a Reading's meaning allows: percentages from 0 to 100, byte counts and rates neither
// negative nor past 2^64, dates a clock can show (years 1970 to 9999), the kernel's pressure
// levels and thermal states. Every decoded Reading is held to it, so a line that breaks it is a
// damaged line however well-formed its JSON. The first value out of range, in words; nothing
// when all are in range.
std::optional<std::string> readingRangeProblem(const Reading& reading);

}  // namespace vantelo
