#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"

namespace vantelo {

// The journal keeps the current hour and this many hours before it.
inline constexpr std::int64_t journalHoursKept = 24;

// What a reader takes from the journal. An hour holds 1800 Readings of a few kilobytes; anything
// far beyond that is damage or a planted file, and is refused rather than read. The recorder stops
// growing an hour file at the same size, so every file it writes stays readable.
inline constexpr std::size_t journalFileMaxBytes = 64 * 1024 * 1024;
inline constexpr std::size_t journalLineMaxBytes = 256 * 1024;

// Whole hours since the Unix epoch: whole seconds (fraction dropped) divided by 3600, rounded
// toward zero. 2025-01-01 00:30:00 UTC gives 482136.
std::int64_t hourIndex(Date date);

// The forms an hour takes on disk: the hour being written is plain JSON Lines; a closed hour is
// compressed beside it; a compressed file still being written carries ".partial" until it is whole.
enum class JournalForm { plain, compressed, partial };

// "482136.jsonl", "482136.jsonl.zst", "482136.jsonl.zst.partial"
std::string journalFileName(std::int64_t hour, JournalForm form = JournalForm::plain);

struct JournalName {
    std::int64_t hour = 0;
    JournalForm form = JournalForm::plain;
    bool operator==(const JournalName&) const = default;
};

// The hour and form of a journal file name: one of the three endings above after an optionally
// signed decimal number. Nothing for any other name, which pruning must leave alone.
std::optional<JournalName> parseJournalName(std::string_view fileName);

// The hour of a plain journal file name ("482136.jsonl"); nothing for any other name.
std::optional<std::int64_t> journalHour(std::string_view fileName);

// The names among `fileNames` that a prune with `cutoff` deletes: journal files of an earlier
// hour, in any form.
std::vector<std::string> journalFilesBefore(const std::vector<std::string>& fileNames, std::int64_t cutoff);

}  // namespace vantelo
