#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// Fifteen minutes at one reading per 2 s, and one spare.
inline constexpr std::size_t journalTailLines = 451;

// The journal file a reading of this date goes to: whole hours since the Unix epoch.
std::int64_t journalHour(Date date);

// One journal line that decoded, with its text as it stands in the file.
struct JournalLine {
    std::string_view text;
    Reading reading;
};

// Every line of a journal file's bytes whose reading is dated from `from` to `until` inclusive, in
// file order, looking at the last `maxLines` non-empty lines only. Lines that are not readings are
// skipped.
std::vector<JournalLine> journalLines(std::string_view bytes, Date from, Date until,
                                      std::size_t maxLines = std::numeric_limits<std::size_t>::max());

// Decodes the last `maxLines` non-empty lines of a journal file's bytes, in file order, keeping
// readings not older than `cutoff`. Lines that are not readings are skipped.
std::vector<Reading> journalTail(std::string_view bytes, Date cutoff, std::size_t maxLines = journalTailLines);

// journalTail of <historyDirectory>/<hour>.jsonl; nothing when the file cannot be read.
std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff);

// The readings of the last fifteen minutes before `now` from the previous and the current hour
// file, the previous hour's first.
std::vector<Reading> readRecentJournal(const std::filesystem::path& historyDirectory, Date now);

}  // namespace vantelo
