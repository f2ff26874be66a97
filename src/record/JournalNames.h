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
// far beyond that is damage or a planted file, and is refused rather than read into memory.
inline constexpr std::size_t journalFileMaxBytes = 64 * 1024 * 1024;
inline constexpr std::size_t journalLineMaxBytes = 256 * 1024;

// Whole hours since the Unix epoch: whole seconds (fraction dropped) divided by 3600, rounded
// toward zero. 2025-01-01 00:30:00 UTC gives 482136.
std::int64_t hourIndex(Date date);

// "482136.jsonl"
std::string journalFileName(std::int64_t hour);

// The hour of a journal file name: extension exactly "jsonl", stem an optionally signed decimal
// number. Nothing for any other name, which pruning must leave alone.
std::optional<std::int64_t> journalHour(std::string_view fileName);

// The names among `fileNames` that a prune with `cutoff` deletes: journal files of an earlier hour.
std::vector<std::string> journalFilesBefore(const std::vector<std::string>& fileNames, std::int64_t cutoff);

}  // namespace vantelo
