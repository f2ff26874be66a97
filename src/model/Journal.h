#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "record/Reading.h"

namespace vantelo {

// Fifteen minutes at one reading per 2 s, and one spare.
inline constexpr std::size_t journalTailLines = 451;

// Each line decoded as a Reading (nothing for a line that is none), in order. Decoding dominates
// restoring the history and reading a day's journal, so a second thread shares it on two cores;
// both take blocks of lines as they go, so neither waits on the other when the machine is busy.
std::vector<std::optional<Reading>> decodeLines(std::span<const std::string_view> lines);

// Only the date of each line that decodes, for readers that print lines as they stand: each
// Reading is dropped on the thread that decoded it.
std::vector<std::optional<Date>> decodedDates(std::span<const std::string_view> lines);

// The readings of an hour of the journal, in either form, dated from `cutoff` on, from the last
// journalTailLines lines at most.
std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff);

// The readings of the last fifteen minutes before `now` from the previous and the current hour,
// the previous hour's first.
std::vector<Reading> readRecentJournal(const std::filesystem::path& historyDirectory, Date now);

}  // namespace vantelo
