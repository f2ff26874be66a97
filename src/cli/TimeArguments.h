#pragma once

#include <optional>
#include <string_view>

#include "record/Date.h"

namespace vantelo {

// "30s", "15m", "2h", "1d" or a run of them ("1h30m"): seconds. Nothing for anything else,
// including a bare number, whose unit would be a guess.
std::optional<double> parseDuration(std::string_view text);

// A local wall-clock time: "now", "HH:MM[:SS]" (the latest such time not after `now`) or
// "YYYY-MM-DD HH:MM[:SS]" (a "T" may stand for the space). Nothing when it does not parse.
std::optional<Date> parseClockTime(std::string_view text, Date now);

}  // namespace vantelo
