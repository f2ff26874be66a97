#pragma once

#include <optional>
#include <string_view>

#include "base/Date.h"

namespace vantelo {

// "30s", "15m", "2h", "1d" or a run of them ("1h30m"): seconds. Nothing for anything else,
// including a bare number, whose unit would be a guess.
std::optional<double> parseDuration(std::string_view text);

// A moment as --since and --until take it, in the local zone: "now"; a duration back from `now`
// ("90m"); "HH:MM[:SS]", today's even when still to come, as journalctl reads it; "YYYY-MM-DD"
// with an optional " HH:MM[:SS]" (a "T" may stand for the space); "today" or "yesterday", their
// midnight. Nothing when it does not parse.
std::optional<Date> parseTimePoint(std::string_view text, Date now);

// The forms parseTimePoint reads, for a complaint.
inline constexpr const char* timePointForms =
    "a duration (90m, 2h), a time (14:05), a date (2026-12-12 14:05), today, yesterday or now";

}  // namespace vantelo
