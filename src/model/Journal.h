#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "base/RegularFile.h"
#include "record/Reading.h"

namespace vantelo {

// Fifteen minutes at one reading per 2 s, and one spare.
inline constexpr std::size_t journalTailLines = 451;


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

// A journal line that decoded, with its date only.
struct DatedLine {
    std::string_view text;
    Date date;
};

// Like journalLines over all of the bytes, for a reader that needs no more than each line's date.
std::vector<DatedLine> journalLineDates(std::string_view bytes, Date from, Date until);

// The lines of a journal file, each with its line feed (the last one may lack it), leaving out any
// line longer than journalLineMaxBytes. The file is read a piece at a time, so such a line is never
// held whole. A file over journalFileMaxBytes is refused like readRegularFile refuses it.
FileText readJournalFile(const char* path);

// Decodes the last `maxLines` non-empty lines of a journal file's bytes, in file order, keeping
// readings not older than `cutoff`. Lines that are not readings are skipped.
std::vector<Reading> journalTail(std::string_view bytes, Date cutoff, std::size_t maxLines = journalTailLines);

// journalTail of <historyDirectory>/<hour>.jsonl; nothing when the file cannot be read.
std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff);

// The readings of the last fifteen minutes before `now` from the previous and the current hour
// file, the previous hour's first.
std::vector<Reading> readRecentJournal(const std::filesystem::path& historyDirectory, Date now);

}  // namespace vantelo
